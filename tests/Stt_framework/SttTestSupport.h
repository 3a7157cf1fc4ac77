// Shared set-up of the subtitle tests: one GUI application per test program (fonts and text need
// it; CTest runs it on the offscreen platform) and the library's start-ups.
#pragma once

#include "SttFramework.h"
#include "U_CpuFeatures.h"
#include "U_LineRoutines.h"
#include "U_SrtTagParser.h"
#include "U_TypeSetting.h"
#include "U_UniFile.h"

#include <QGuiApplication>

#include <string>

namespace stt_test {

inline void StartSubtitleLibrary()
{
    static int argc = 1;
    static char name[] = "tests_Stt_framework";
    static char* argv[] = { name, nullptr };
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
    static bool started = [] {
        UniFileInit();
        InitCpuFeatures();
        InitLineRoutines();
        SttFrameworkInit();
        return true;
    }();
    (void)started;
}

// A font file of the Debian package fonts-dejavu-core.
inline const std::string kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

} // namespace stt_test
