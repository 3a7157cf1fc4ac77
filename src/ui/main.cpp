// The program's entry: the application object, the start-up of every module, the windows in
// their order, the message loop, then the windows and modules ended in reverse. The main
// window runs the rest of the start-up at its first activation; with the switch "co" (any
// spelling) it writes the update control file of a release beside the program and ends.
#include <QApplication>
#include <QIcon>

#include <cstdlib>

#include "AlbarixForms.h"
#include "AlbarixStartup.h"
#include "F_Main.h"
#include "TerminationSignals.h"
#include "U_CmdLine.h"

namespace {

// A release script writes the control file on a machine without a display: the window that
// is never seen then needs none either.
void UseOffscreenWithoutDisplay(const std::vector<std::string>& parameters)
{
    if (!TCmdLine(parameters).FindSwitch("co") || std::getenv("QT_QPA_PLATFORM") != nullptr)
        return;
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr)
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> parameters = ProcessParameters();
    UseOffscreenWithoutDisplay(parameters);
    QApplication application(argc, argv);
    // Caught from here on, so that a session ending while the program starts still closes it as
    // Exit does once the main window stands.
    termination::CatchTerminationSignals();
    QApplication::setApplicationName(QStringLiteral("Albarix"));
    QApplication::setApplicationDisplayName(QStringLiteral("Albarix"));
    QApplication::setDesktopFileName(QStringLiteral("albarix"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("albarix"),
        QIcon(QApplication::applicationDirPath() + QStringLiteral("/data/icons/albarix.png"))));
    AlbarixInit();
    int result = 0;
    {
        forms::ApplicationForms windows(parameters);
        termination::CloseOnTerminationSignals(&windows.Main());
        windows.Main().show();
        result = QApplication::exec();
        if (windows.Main().TerminateRequested())
            result = windows.Main().ExitCode();
    }
    AlbarixDone();
    return result;
}
