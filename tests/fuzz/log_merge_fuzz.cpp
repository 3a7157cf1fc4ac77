// A main log file of any content (damaged, another encoding, huge lines) merged with this run's
// block in each append style, with and without a line limit.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "U_LogComponent.h"

namespace {

struct Fixture {
    std::string dir;
    std::unique_ptr<Tlog> log;
    TLogFile* file = nullptr;

    Fixture()
    {
        char tmpl[] = "/tmp/albarix-log-fuzz-XXXXXX";
        if (mkdtemp(tmpl) == nullptr)
            std::abort();
        dir = tmpl;
        log = std::make_unique<Tlog>();
        log->Files().Clear();
        file = &log->Files().Add();
        file->SetFqFileName(dir + "/fuzz.log");
        file->set_save_localised(false);
        log->Start();
        log->AddLog(LK_INFO, "one line");
        log->AddLog(LK_WARNING, "two\nlines");
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    static Fixture f;
    if (size < 1)
        return 0;
    const std::uint8_t mode = data[0];
    std::ofstream(f.dir + "/fuzz.log", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    f.file->set_storage_style((mode & 1) != 0 ? LSS_APPEND_BOTTOM : LSS_APPEND_TOP);
    f.file->set_max_line((mode & 2) != 0 ? (mode >> 2) : 0);
    f.file->DoSave();
    f.file->DoSave(); // the second save replaces the block the first one wrote
    return 0;
}
