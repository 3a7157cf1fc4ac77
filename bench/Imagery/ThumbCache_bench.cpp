// The grid of a large album fills from the thumbnail cache. A folder of camera-sized JPEGs
// (4000x3000, written once by cjpeg) is thumbnailed to 512 pixels: the first run builds every
// cache file from its picture, the second reads the cache files back. vipsthumbnail makes the
// same 512-pixel thumbnails of the same folder in the same run, in one process for the whole
// folder. Counters: milliseconds per picture of each side and `ratio` = our time /
// vipsthumbnail's (below 1: ours is faster).
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "AlbarixStartup.h"
#include "BenchSupport.h"
#include "U_Bitmap32.h"
#include "U_ImageLoader.h"
#include "U_ThumbCache.h"

namespace {

constexpr int kWidth = 4000, kHeight = 3000;
constexpr int kPictures = 12;

struct Album {
    std::string folder, cache, vipsOut;
    std::vector<std::string> pictures;
    bool ready = false;
    Album()
    {
        AlbarixInit();
        char pattern[] = "/tmp/albarix-thumb-bench-XXXXXX";
        if (::mkdtemp(pattern) == nullptr)
            return;
        folder = pattern;
        cache = folder + "/cache/";
        vipsOut = folder + "/vips";
        ThumbPath = cache;
        ShellThumbCache()->SetProvider(thumbs::NullThumbProvider());
        benchsupport::Run({ "mkdir", "-p", folder + "/album", vipsOut });
        ready = true;
        for (int i = 0; i < kPictures && ready; ++i)
            ready = benchsupport::MakeCameraPicture(folder, i, kWidth, kHeight, pictures);
    }
    ~Album()
    {
        if (!folder.empty())
            benchsupport::Run({ "rm", "-rf", folder });
        AlbarixDone();
    }
    bool Vips() const
    {
        std::vector<std::string> args
            = { "vipsthumbnail", "--size", "512", "-o", vipsOut + "/%s.jpg[Q=92]" };
        args.insert(args.end(), pictures.begin(), pictures.end());
        return benchsupport::Run(args);
    }
};

Album& Shared()
{
    static Album album;
    return album;
}

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Each iteration: (when `fresh`) an empty cache, every picture's thumbnail, then vipsthumbnail
// over the same folder.
void Thumbnails(benchmark::State& state, bool fresh)
{
    Album& album = Shared();
    if (!album.ready) {
        state.SkipWithError("cjpeg could not make the album");
        return;
    }
    TBitmap32 thumb;
    if (!fresh) // the cache filled once before timing
        for (const std::string& p : album.pictures)
            LoadCachedThumbnail(&thumb, nullptr, p);
    double ours = 0, vips = 0;
    for (auto _ : state) {
        if (fresh) {
            state.PauseTiming();
            benchsupport::Run({ "rm", "-rf", album.cache });
            state.ResumeTiming();
        }
        const auto t0 = std::chrono::steady_clock::now();
        for (const std::string& p : album.pictures)
            if (LoadCachedThumbnail(&thumb, nullptr, p) != LOAD_SUCCESS
                || std::max(thumb.Width(), thumb.Height()) != 512) {
                state.SkipWithError("a thumbnail failed");
                return;
            }
        const auto t1 = std::chrono::steady_clock::now();
        if (!album.Vips()) {
            state.SkipWithError("vipsthumbnail failed (install-deps --bench)");
            return;
        }
        const auto t2 = std::chrono::steady_clock::now();
        ours += Seconds(t1 - t0);
        vips += Seconds(t2 - t1);
        state.SetIterationTime(Seconds(t1 - t0));
    }
    const double n = double(state.iterations()) * kPictures;
    state.counters["ours_ms_per_picture"] = 1000 * ours / n;
    state.counters["vips_ms_per_picture"] = 1000 * vips / n;
    state.counters["ratio"] = ours / vips;
}

void FirstRun(benchmark::State& state)
{
    Thumbnails(state, true);
}

void SecondRun(benchmark::State& state)
{
    Thumbnails(state, false);
}

} // namespace

BENCHMARK(FirstRun)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(SecondRun)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);
