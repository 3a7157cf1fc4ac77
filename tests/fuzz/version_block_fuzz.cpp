// The version reader on any file: ELF headers, section table and version data as found.
#include "U_VersionInfo.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/albarix-version-fuzz-" + std::to_string(::getpid());
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    TVersionInfo v;
    v.SetFileName(path);
    (void)v.FileVersion();
    (void)v.GetInfoVersionSubKey("ProductName");
    (void)VersionToFloat(std::string(reinterpret_cast<const char*>(data), size < 64 ? size : 64));
    return 0;
}
