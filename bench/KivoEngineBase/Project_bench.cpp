// A project of 10,000 pictures (ten albums of 1,000 items, each with a text, a flag, a number,
// a count, a colour, a position and a rotation, about what a picture node carries) saved to a
// file and opened again, as the program saves and opens projects, each timed in milliseconds;
// the goal is both together under half a second.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>

#include "KivoProjectNodes.h"
#include "U_Kivo_Command.h"

namespace {

constexpr int kAlbums = 10;
constexpr int kPicturesPerAlbum = 1000;

std::unique_ptr<TKivo_Project> BigProject()
{
    RegisterProjectTestTypes();
    auto project = New<TKivo_Project>();
    project->SetName("Ten thousand pictures");
    std::unique_ptr<TKivo_Clip> clip = New<TKivo_Clip>();
    clip->SetName("Server");
    TKivo_Clip* target = clip.get();
    project->AddClip(clip);
    for (int a = 0; a < kAlbums; ++a) {
        auto* album = AddTestChild<TKivo_Group>(target, "Album " + std::to_string(a));
        for (int p = 0; p < kPicturesPerAlbum; ++p) {
            auto* item = AddTestChild<TKivoTest_Item>(album, "IMG_" + std::to_string(p) + ".JPG");
            item->s = "/home/me/Pictures/2026/Trip/IMG_" + std::to_string(a * kPicturesPerAlbum + p)
                + ".JPG";
            item->b = p % 2 == 0;
            item->d = p * 0.37;
            item->i = p % 4 * 90;
            item->c = MakeColor4b(127, 127, 127, 255);
            item->v = MakeVector3f(p * 0.1f, -0.5f, 0);
            item->r = MakeRotationf(0, 0, 1, p * 0.01f);
        }
    }
    project->SetProperties(New<TKivoTest_Properties>());
    return project;
}

std::string BenchFile()
{
    return (std::filesystem::temp_directory_path()
        / ("albarix-project-bench-" + std::to_string(::getpid()) + ".zarn"))
        .string();
}

void BM_SaveProject(benchmark::State& state)
{
    const auto project = BigProject();
    const std::string path = BenchFile();
    for (auto _ : state)
        if (!project->Save(path))
            state.SkipWithError("the project could not be saved");
    std::filesystem::remove(path);
}
BENCHMARK(BM_SaveProject)->Unit(benchmark::kMillisecond);

void BM_OpenProject(benchmark::State& state)
{
    const std::string path = BenchFile();
    if (!BigProject()->Save(path)) {
        state.SkipWithError("the project could not be saved");
        return;
    }
    for (auto _ : state) {
        auto project = New<TKivo_Project>();
        TXMLParserInfo info;
        if (!project->Load(path, info))
            state.SkipWithError("the project could not be opened");
        benchmark::DoNotOptimize(project->Count());
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_OpenProject)->Unit(benchmark::kMillisecond);

} // namespace
