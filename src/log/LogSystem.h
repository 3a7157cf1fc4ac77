// What the log needs of the running system beyond the system utilities: the default languages,
// and the name guard that tells whether another running process owns a crash-log name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace logsys {

// Display names of the user's and the system's default language ("English (United States)").
std::string UserLanguageName();
std::string SystemLanguageName();

// A process-wide name that at most one running process holds (an abstract local socket, so the
// system releases it when the process ends, however it ends). -1 when another process holds it.
int AcquireProcessName(std::string_view name);
void ReleaseProcessName(int handle);

} // namespace logsys
