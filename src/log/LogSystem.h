// What the log needs of the running system beyond the system utilities: the default languages.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace logsys {

// Display names of the user's and the system's default language ("English (United States)").
std::string UserLanguageName();
std::string SystemLanguageName();

} // namespace logsys
