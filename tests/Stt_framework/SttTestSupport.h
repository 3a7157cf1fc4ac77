// Shared set-up of the subtitle tests: one GUI application per test program (fonts and text need
// it; CTest runs it on the offscreen platform). The library's start-up runs in AlbarixInit.
#pragma once

#include <QGuiApplication>

#include <string>

namespace stt_test {

inline void StartGuiApplication()
{
    static int argc = 1;
    static char name[] = "tests_Stt_framework";
    static char* argv[] = { name, nullptr };
    // Never destroyed: the shut-down after the tests still takes the private fonts out of Qt.
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}

// A font file of the Debian package fonts-dejavu-core.
inline const std::string kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

} // namespace stt_test
