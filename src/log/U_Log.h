// Log record kinds and the two entry points through which any module and any thread logs.
// Both are silent no-ops while no log component exists.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "Format.h"

enum TLog_Kind : std::uint8_t {
    LK_DECORATION,
    LK_VERBOSE,
    LK_INFO,
    LK_IMPORTANT,
    LK_HINT,
    LK_WARNING,
    LK_ERROR,
    LK_CRITICAL,
    LK_DBG_1,
    LK_DBG_2,
    LK_DBG_3,
    LK_DBG_4,
    LK_DBG_5,
};

void GlobalAddLog(TLog_Kind kind, std::string_view text);
void GlobalAddLogFmt(TLog_Kind kind, std::string_view fmt,
                     std::initializer_list<platform::TVarRec> args);
