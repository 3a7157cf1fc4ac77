// The update checker reading a control file that a web server sent: any bytes, split into
// lines as a reply body is, then compared with a version as a check does.
#include "C_NetUpdater.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= body.size()) {
        const size_t end = body.find_first_of("\r\n", start);
        lines.emplace_back(body.substr(start, end - start));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    platform::TDateTime date = 0;
    std::string version;
    ParseControlFile(lines, date, version);
    (void)CompareVersions(version, "1.0.0.1");
    (void)CompareVersions(body, version);
    return 0;
}
