// screenshot OUT.png: grabs the whole X screen named by DISPLAY into a PNG, so that a test that
// runs the program under a virtual X server can keep what the user would have seen.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <cstdio>
#include <cstdlib>

#include "harness.h"

int HarnessScreenshot(int argc, char** argv)
{
    if (argc != 1) {
        std::fprintf(stderr, "usage: albarix-harness screenshot OUT.png\n");
        return 2;
    }
    if (std::getenv("DISPLAY") == nullptr) {
        std::fprintf(stderr, "screenshot: no X display (DISPLAY is not set)\n");
        return 1;
    }
    // The screen of the X server, whatever platform the caller's environment names.
    qputenv("QT_QPA_PLATFORM", "xcb");
    int qtArgc = 1;
    char name[] = "albarix-harness";
    char* qtArgv[] = { name, nullptr };
    QGuiApplication app(qtArgc, qtArgv);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        std::fprintf(stderr, "screenshot: the display has no screen\n");
        return 1;
    }
    const QImage shot = screen->grabWindow(0).toImage();
    if (shot.isNull() || !shot.save(QString::fromLocal8Bit(argv[0]), "PNG")) {
        std::fprintf(stderr, "screenshot: cannot write %s\n", argv[0]);
        return 1;
    }
    std::printf("%d %d\n", shot.width(), shot.height());
    return 0;
}
