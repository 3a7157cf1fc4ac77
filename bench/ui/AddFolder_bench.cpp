// "Add folder" over a folder of 500 and of 5,000 small JPEGs, into the bound album of a project
// shown in the structure tree and the thumbnail panel: each file is probed by the loaders, read
// for its metadata and added as one undoable command, and the run pumps events after each
// file. Reported per picture; the goal is that the time per picture does not grow with the
// count (the tree's layout, the panel's prerender and the command state run once per run, not
// per file). Then a folder of 200 TIFFs of 24 megapixels against one of 200 JPEGs as large:
// a TIFF's size and tags come from its directory, so the TIFFs take at most twice as long.
#include <QApplication>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "BenchSupport.h"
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

// Adds the folder's pictures into a fresh project's bound album, with the structure tree and
// the thumbnail panel attached, as "Add folder" does; the time of the add alone, in
// microseconds. False (error set) when pictures went missing.
bool AddFolder(const std::string& folder, int count, double& microseconds, std::string& error)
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
    const auto start = std::chrono::steady_clock::now();
    commands.AddFolder(folder);
    QApplication::processEvents();
    microseconds
        = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
              .count();
    if (album->GetChildCount() != count) {
        error = "pictures went missing";
        return false;
    }
    return true;
}

void BM_AddFolder(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const std::string folder = PictureFolder(count);
    for (auto _ : state) {
        state.PauseTiming();
        double spent = 0;
        std::string error;
        if (!AddFolder(folder, count, spent, error))
            state.SkipWithError(error.c_str());
        state.counters["us_per_picture"] = spent / count;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_AddFolder)->Arg(500)->Arg(5000)->Iterations(1)->Unit(benchmark::kMillisecond);

// Two folders of 200 pictures of 24 megapixels each, one of JPEGs and one of uncompressed TIFFs
// (GraphicsMagick's layout: the directory after 72 MB of picture data, rewritten there by
// libtiff's tiffset with the camera and date), each picture a link to one file of its folder
// so that the folders cost no more than two pictures' room. Made once and kept.
constexpr int kLargeCount = 200;
constexpr int kLargeWidth = 6000, kLargeHeight = 4000;

bool LargeFolders(std::string& jpegs, std::string& tiffs)
{
    const std::string top = (fs::temp_directory_path() / "albarix-addfolder-24mp").string();
    jpegs = top + "/jpeg";
    tiffs = top + "/tiff";
    const std::string done = top + "/complete";
    if (fs::exists(done))
        return true;
    fs::remove_all(top);
    fs::create_directories(top + "/album");
    std::vector<std::string> made;
    if (!benchsupport::MakeCameraPicture(top, 0, kLargeWidth, kLargeHeight, made))
        return false;
    const std::string jpeg = made.front(), tiff = top + "/album/IMG_1000.tif";
    const bool written
        = benchsupport::Run({ "exiftool", "-q", "-overwrite_original", "-Make=Camerist",
              "-Model=Model 7", "-DateTimeOriginal=2011:07:09 10:20:30", jpeg })
        && benchsupport::Run(
            { "gm", "convert", top + "/source.ppm", "-depth", "8", "-compress", "None", tiff })
        && benchsupport::Run({ "tiffset", "-s", "271", "Camerist", tiff })
        && benchsupport::Run({ "tiffset", "-s", "272", "Model 7", tiff })
        && benchsupport::Run({ "tiffset", "-s", "306", "2011:07:09 10:20:30", tiff });
    fs::remove(top + "/source.ppm");
    if (!written)
        return false;
    fs::create_directories(jpegs);
    fs::create_directories(tiffs);
    for (int i = 0; i < kLargeCount; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/p%04d", i);
        fs::create_hard_link(jpeg, jpegs + name + ".jpg");
        fs::create_hard_link(tiff, tiffs + name + ".tif");
    }
    std::ofstream(done) << "made\n";
    return true;
}

// Adding a folder of large TIFFs reads their headers (the directory after the picture data),
// never their pictures: within twice the time of adding as many JPEGs of the same size. Both
// folders are added in one run; tiff_to_jpeg is the ratio (goal: at most 2).
void BM_AddFolderOfLargePictures(benchmark::State& state)
{
    std::string jpegs, tiffs;
    if (!LargeFolders(jpegs, tiffs)) {
        state.SkipWithError("the 24 megapixel pictures could not be made (cjpeg, exiftool, gm, "
                            "tiffset)");
        return;
    }
    for (auto _ : state) {
        double jpeg = 0, tiff = 0;
        std::string error;
        if (!AddFolder(jpegs, kLargeCount, jpeg, error)
            || !AddFolder(tiffs, kLargeCount, tiff, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        state.SetIterationTime((jpeg + tiff) / 1e6);
        state.counters["jpeg_ms"] = jpeg / 1000;
        state.counters["tiff_ms"] = tiff / 1000;
        state.counters["tiff_to_jpeg"] = tiff / jpeg;
    }
}
BENCHMARK(BM_AddFolderOfLargePictures)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
