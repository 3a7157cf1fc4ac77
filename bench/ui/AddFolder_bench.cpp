// "Add folder" over a folder of 500 and of 5,000 small JPEGs, into the bound album of a project
// shown in the structure tree and the thumbnail panel: each file is probed by the loaders, read
// for its metadata and added as one undoable command, and the run pumps events after each
// file. Reported per picture; the goal is that the time per picture does not grow with the
// count (the tree's layout, the panel's prerender and the command state run once per run, not
// per file).
#include <QApplication>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "File.h"
#include "KivoScrollPanel.h"
#include "MainNodeViews.h"
#include "PictureCommands.h"
#include "StructTreeSupport.h"
#include "U_AlbarixEngine.h"
#include "U_Bitmap32.h"
#include "U_GDIPLoader.h"
#include "U_Morb3_StructView.h"

namespace {

namespace fs = std::filesystem;

// A folder of `count` copies of one 32 x 32 JPEG, made once per count.
std::string PictureFolder(int count)
{
    const std::string folder
        = (fs::temp_directory_path() / ("albarix-addfolder-" + std::to_string(count))).string();
    if (fs::exists(folder)
        && static_cast<int>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()))
            == count)
        return folder;
    fs::remove_all(folder);
    fs::create_directories(folder);
    TBitmap32 bitmap;
    bitmap.SetSize(32, 32);
    std::mt19937 noise(7);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            bitmap.SetPixel(x, y, 0xFF000000u | (noise() & 0xFFFFFFu));
    std::string bytes;
    TTeskGDIPLoader().SaveToStream(bitmap, nullptr, bytes);
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "/p%05d.jpg", i);
        platform::ReplaceFile(folder + name, bytes);
    }
    return folder;
}

void BM_AddFolder(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const std::string folder = PictureFolder(count);
    for (auto _ : state) {
        state.PauseTiming();
        {
            treetest::AlbumRegistry registry;
            TKivo_AlbarixEngine engine;
            TKivo_Project* project = engine.AddProject();
            engine.BindProject(project);
            std::unique_ptr<TKivo_Clip> clip = New<TKivo_Server>();
            auto* target = static_cast<TKivo_Server*>(clip.get());
            project->AddClip(clip);
            TKivo_Album* album = treetest::Put<TKivo_Album>(target, "Album");
            T_Morb3_StructView tree;
            TKivoScrollPanel panel;
            tree.resize(300, 600);
            panel.resize(600, 400);
            tree.show();
            binding::NodeViews views(engine, tree, panel);
            views.Attach();
            views.SetCurrentProject(project);
            pictures::PictureCommands commands(engine, views, tree, panel);
            QApplication::processEvents();
            state.ResumeTiming();
            const auto start = std::chrono::steady_clock::now();
            commands.AddFolder(folder);
            QApplication::processEvents();
            const std::chrono::duration<double, std::micro> spent
                = std::chrono::steady_clock::now() - start;
            state.PauseTiming();
            state.counters["us_per_picture"] = spent.count() / count;
            if (album->GetChildCount() != count)
                state.SkipWithError("pictures went missing");
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_AddFolder)->Arg(500)->Arg(5000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
