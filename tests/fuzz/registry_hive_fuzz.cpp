// The settings store reading a hive file of any content, then writing to it.
#include "Registry.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// Writes the input to the hive file, opens the store on it, asks the type of each value in the
// keys directly below the root, then opens another key and writes a string there.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/albarix-hive-fuzz-" + std::to_string(::getpid()) + ".reg";
    ::setenv("ALBARIX_REGISTRY_USER", path.c_str(), 1);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return 0;
    std::fwrite(data, 1, size, f);
    // Closing flushes the buffered bytes, so the store opened next finds the whole input.
    std::fclose(f);
    platform::Registry reg;
    if (reg.OpenKey("", false)) {
        for (const std::string& key : reg.GetKeyNames()) {
            platform::Registry sub;
            if (!sub.OpenKey(key, false))
                continue;
            for (const std::string& name : sub.GetValueNames())
                (void)sub.GetDataType(name);
        }
    }
    if (reg.OpenKey("Fuzz\\Key", true))
        reg.WriteString("v", "x");
    return 0;
}
