#include "U_Log.h"

// Until the log component exists, records are dropped.
void GlobalAddLog(TLog_Kind, std::string_view) {}

void GlobalAddLogFmt(TLog_Kind, std::string_view, std::initializer_list<platform::TVarRec>) {}
