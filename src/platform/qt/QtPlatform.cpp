#include "QtPlatform.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

#include <exception>
#include <memory>

#include "Dispatcher.h"
#include "QtPrompter.h"
#include "U_Log.h"

namespace qtplatform {
namespace {

namespace dispatcher = platform::dispatcher;

struct Installed {
    std::unique_ptr<QtPrompter> prompter;
    RunModalHook runModal;
};

Installed& State()
{
    static Installed state; // main thread only
    return state;
}

constexpr const char* kCallFailedBecause = "A call on the main thread failed: %s";
constexpr const char* kCallFailed = "A call on the main thread failed";

// A call queued for the main thread that throws must not unwind through the Qt loop: it is
// logged, and the calls queued behind it run on the next wake.
void PumpFromLoop()
{
    try {
        dispatcher::Pump();
    } catch (const std::exception& e) {
        GlobalAddLogFmt(LK_ERROR, kCallFailedBecause, { std::string(e.what()) });
    } catch (...) {
        GlobalAddLog(LK_ERROR, kCallFailed);
    }
}

// Keeps painting and timers alive while the main thread waits for a worker, but lets no click
// or key reach a window that the waiting code does not expect to change under it. The events
// are processed here rather than by a local QEventLoop: once the application was asked to quit,
// a local loop returns at once, and the wait would end before the worker did.
void WaitInLocalLoop(const std::function<bool()>& done, std::chrono::milliseconds recheck)
{
    PumpFromLoop();
    if (done())
        return;
    // The timer wakes the wait to look at `done` again; the wake hook's queued pump does too.
    QTimer timer;
    timer.setInterval(int(recheck.count() > 0 ? recheck.count() : 1));
    timer.start();
    do {
        QCoreApplication::processEvents(
            QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
        PumpFromLoop();
    } while (!done());
}

bool HasScreen()
{
    const QString name = QGuiApplication::platformName();
    return name != QLatin1String("offscreen") && name != QLatin1String("minimal");
}

} // namespace

bool InstallQtPlatform()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (qobject_cast<QApplication*>(app) == nullptr)
        return false;
    QPointer<QCoreApplication> target(app);
    dispatcher::SetWakeHook([target] {
        // Safe from any thread: the call is queued to the application object's thread.
        if (QCoreApplication* a = target.data())
            QMetaObject::invokeMethod(a, &PumpFromLoop, Qt::QueuedConnection);
    });
    dispatcher::SetWaitHook(&WaitInLocalLoop);
    State().prompter = std::make_unique<QtPrompter>();
    platform::SetPrompter(State().prompter.get());
    // Calls queued before the loop could be woken.
    QMetaObject::invokeMethod(app, &PumpFromLoop, Qt::QueuedConnection);
    return true;
}

void RemoveQtPlatform()
{
    dispatcher::SetWakeHook({});
    dispatcher::SetWaitHook({});
    if (State().prompter) {
        if (&platform::CurrentPrompter() == State().prompter.get())
            platform::SetPrompter(nullptr);
        State().prompter.reset();
    }
}

int RunModal(QDialog& dialog)
{
    if (const RunModalHook hook = State().runModal)
        return hook(dialog);
    if (!HasScreen()) {
        dialog.setResult(QDialog::Rejected);
        return QDialog::Rejected;
    }
    return dialog.exec();
}

RunModalHook SetRunModalHook(RunModalHook hook)
{
    RunModalHook old = std::move(State().runModal);
    State().runModal = std::move(hook);
    return old;
}

localisation::InCodeTexts InCodeTexts()
{
    static constexpr localisation::InCodeText kTexts[] = {
        { kCallFailedBecause, 1, "log" },
        { kCallFailed, 1, "log" },
    };
    return kTexts;
}

} // namespace qtplatform
