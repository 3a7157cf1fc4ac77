// A project of many photo albums of one picture each, opened and saved as the program opens
// and saves projects: 500 and 2,000 albums on one publish target. Each iteration opens the
// file into a fresh engine, saves it under another name and closes it again. Counters:
// `peak_MB`, the process's resident peak while the case runs (its high-water mark is reset
// before each case, so it holds what the program itself would need), and `us_per_album`.
// Goal: 2,000 albums opened and saved in under a second and under 200 MB.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "File.h"
#include "FileResult.h"
#include "U_Bitmap32.h"
#include "U_GDIPLoader.h"
#include "U_Kivo_AlbumKinds.h"
#include "U_Kivo_Album_Reg.h"
#include "U_Kivo_FTPExportable.h"
#include "U_Kivo_ManagedEngine.h"
#include "U_Kivo_Server.h"

namespace {

namespace fs = std::filesystem;

std::string TempName(const std::string& what)
{
    return (fs::temp_directory_path()
        / ("albarix-albums-bench-" + std::to_string(::getpid()) + "-" + what))
        .string();
}

// The one picture every album shows: a small JPEG, so that opening finds its file.
std::string Picture()
{
    TBitmap32 bitmap;
    bitmap.SetSize(64, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            bitmap.SetPixel(x, y, 0xFF000000u | std::uint32_t(x * 4) << 16 | std::uint32_t(y * 5));
    std::string bytes;
    TTeskGDIPLoader().SaveToStream(bitmap, nullptr, bytes);
    const std::string path = TempName("picture.jpg");
    platform::ReplaceFile(path, bytes);
    return path;
}

// Writes a project of `albums` albums of one picture, as the program saves one.
bool WriteProject(const std::string& path, int albums, const std::string& picture)
{
    TKivo_ManagedEngine kivo;
    TKivo_Project* project = kivo.AddProject();
    kivo.BindProject(project);
    project->SetName("Albums");
    std::unique_ptr<TKivo_Clip> clip = New<TKivo_Server>();
    TKivo_Clip* target = clip.get();
    target->SetName("Target");
    project->AddClip(clip);
    for (int a = 0; a < albums; ++a) {
        std::unique_ptr<TKivo_Node> album = New<TKivo_Album>();
        album->SetName("Album " + std::to_string(a + 1));
        std::unique_ptr<TKivo_Node> item = New<TKivo_PhotoAlbum>();
        item->SetName("IMG_0001.JPG");
        static_cast<TKivo_PhotoAlbum*>(item.get())->SetFileName(picture);
        album->Add(item);
        target->Add(album);
    }
    return kivo.Save(path);
}

// The resident peak in MB since the last reset; -1 when the system does not tell.
double PeakMB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return -1;
}

// Starts the resident peak afresh from what the process holds now.
void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

void BM_OpenAndSaveAlbums(benchmark::State& state)
{
    static const bool registered = (RegisterAlbumNodeTypes(), true);
    (void)registered;
    const int albums = static_cast<int>(state.range(0));
    const std::string picture = Picture();
    const std::string source = TempName("source.zarn");
    const std::string saved = TempName("saved.zarn");
    if (!WriteProject(source, albums, picture)) {
        state.SkipWithError("the project could not be written");
        return;
    }
    ResetPeak();
    std::chrono::steady_clock::duration spent {};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        {
            TKivo_ManagedEngine kivo;
            TXMLParserInfo info;
            platform::FileResult result;
            if (kivo.Load(source, info, &result) == nullptr || !kivo.Save(saved, &result)) {
                state.SkipWithError(result.message.c_str());
                break;
            }
        }
        spent += std::chrono::steady_clock::now() - start;
    }
    state.counters["peak_MB"] = PeakMB();
    if (state.iterations() > 0)
        state.counters["us_per_album"] = std::chrono::duration<double, std::micro>(spent).count()
            / double(state.iterations()) / albums;
    fs::remove(source);
    fs::remove(saved);
    fs::remove(picture);
}
BENCHMARK(BM_OpenAndSaveAlbums)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace
