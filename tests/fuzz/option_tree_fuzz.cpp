// The option tree read from a settings hive of any content, as the program reads it at its first
// activation: the options come back whole (every option reference names a node of its class on
// the option clip), and what is then saved reads back and saves again to the same hive.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "AlbarixStartup.h"
#include "U_AlbarixData.h"
#include "U_KivoZarn_FTPServers.h"
#include "U_KivoZarn_ImagePanel.h"
#include "U_KivoZarn_ImportOption.h"
#include "U_KivoZarn_LangOption.h"
#include "U_KivoZarn_Options.h"
#include "U_KivoZarn_PublishOption.h"
#include "U_KivoZarn_WindowsEditorOption.h"
#include "U_Kivo_Project.h"

namespace {

std::string gHive;

std::string ReadHive()
{
    std::ifstream in(gHive, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A new file in place of the old one: the settings store takes it for another version.
void WriteHive(const std::uint8_t* data, size_t size)
{
    const std::string temporary = gHive + ".new";
    FILE* f = std::fopen(temporary.c_str(), "wb");
    if (f == nullptr)
        std::abort();
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    if (std::rename(temporary.c_str(), gHive.c_str()) != 0)
        std::abort();
}

template <class T> void ExpectChildOfClip(const TAlbarixData& data, T* node)
{
    if (node == nullptr || data.Options() == nullptr)
        std::abort();
    for (int i = 0; i < data.Options()->GetChildCount(); ++i)
        if (data.Options()->GetChild(i) == node)
            return;
    std::abort(); // a reference into nothing
}

void ExpectWhole(const TAlbarixData& data)
{
    if (data.Data() == nullptr || data.Data()->GetChildCount() < 1
        || data.Options() != data.Data()->GetChild(0))
        std::abort();
    ExpectChildOfClip(data, data.FTPServers());
    ExpectChildOfClip(data, data.PublishOption());
    ExpectChildOfClip(data, data.ImportOption());
    ExpectChildOfClip(data, data.ImagePanel());
    ExpectChildOfClip(data, data.WindowsEditorOption());
    ExpectChildOfClip(data, data.LangOption());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    gHive = "/tmp/albarix-option-tree-fuzz-" + std::to_string(::getpid()) + ".reg";
    ::setenv("ALBARIX_REGISTRY_USER", gHive.c_str(), 1);
    AlbarixInit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    WriteHive(data, size);
    std::string first;
    {
        TAlbarixData options;
        options.LoadReg();
        ExpectWhole(options);
        if (!options.SaveReg())
            return 0; // a hive that cannot be written is not ours to judge
        first = ReadHive();
    }
    TAlbarixData again;
    again.LoadReg();
    ExpectWhole(again);
    if (!again.SaveReg() || ReadHive() != first)
        std::abort(); // what was saved does not read back the same
    return 0;
}
