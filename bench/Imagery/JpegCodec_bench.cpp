// JPEG decoding and encoding, the publication's hot path, against libjpeg-turbo's own djpeg and
// cjpeg on the same files in the same run. A 4000x3000 photograph-like picture is written once
// as a PPM and, by cjpeg at quality 92, as a JPEG; each iteration times our side, then the tool
// on the same file (a process of its own writing to /dev/null, so its time includes its start,
// about a millisecond, and its PPM output). Counters: megapixels per second of each side and
// `ratio` = our time / the tool's time (below 1: ours is faster).
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "PictureCodecs.h"
#include "U_Bitmap32.h"
#include "U_GDIPLoader.h"
#include "U_IJL2Loader.h"

namespace {

constexpr int kWidth = 4000, kHeight = 3000;
constexpr double kMegapixels = kWidth * kHeight / 1e6;

struct Files {
    TBitmap32 picture { kWidth, kHeight };
    std::string folder, ppm, jpeg;
    bool ready = false;
    Files()
    {
        char pattern[] = "/tmp/albarix-jpeg-bench-XXXXXX";
        if (::mkdtemp(pattern) == nullptr)
            return;
        folder = pattern;
        ppm = folder + "/picture.ppm";
        jpeg = folder + "/picture.jpg";
        // Smooth shading, edges and some grain, as a photograph has.
        std::mt19937 rng(4);
        std::string pixels
            = "P6\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n255\n";
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const int grain = int(rng() % 9) - 4;
                const int edge = ((x / 97 + y / 61) & 1) * 40;
                const auto r = std::uint8_t(std::clamp(x * 200 / kWidth + edge + grain, 0, 255));
                const auto g = std::uint8_t(std::clamp(y * 200 / kHeight + grain, 0, 255));
                const auto b = std::uint8_t(
                    std::clamp(int(128 + 100 * std::sin(x * 0.01 + y * 0.02)), 0, 255));
                picture.SetPixel(x, y, 0xFF000000u | TColor32(r) << 16 | TColor32(g) << 8 | b);
                pixels += char(r);
                pixels += char(g);
                pixels += char(b);
            }
        if (FILE* f = std::fopen(ppm.c_str(), "wb")) {
            std::fwrite(pixels.data(), 1, pixels.size(), f);
            std::fclose(f);
        }
        ready = benchsupport::Run({ "cjpeg", "-quality", "92", "-outfile", jpeg, ppm });
    }
    ~Files()
    {
        if (!folder.empty())
            benchsupport::Run({ "rm", "-rf", folder });
    }
};

Files& Shared()
{
    static Files files;
    return files;
}

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Times `ours`, then the tool, each iteration; the iteration time is ours alone.
template <class Ours>
void AgainstTool(
    benchmark::State& state, Ours ours, const std::vector<std::string>& tool, double megapixels)
{
    if (!Shared().ready) {
        state.SkipWithError("cjpeg could not make the test picture");
        return;
    }
    double oursTime = 0, toolTime = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!ours()) {
            state.SkipWithError("our side failed");
            return;
        }
        const auto t1 = std::chrono::steady_clock::now();
        if (!benchsupport::Run(tool)) {
            state.SkipWithError("the tool failed");
            return;
        }
        const auto t2 = std::chrono::steady_clock::now();
        oursTime += Seconds(t1 - t0);
        toolTime += Seconds(t2 - t1);
        state.SetIterationTime(Seconds(t1 - t0));
    }
    const double n = double(state.iterations());
    state.counters["ours_MPps"] = megapixels * n / oursTime;
    state.counters[tool[0] + "_MPps"] = megapixels * n / toolTime;
    state.counters["ratio"] = oursTime / toolTime;
}

// The picture file read and decoded into a bitmap, as the loader list does.
void Decode(benchmark::State& state)
{
    const TTeskGDIPLoader loader;
    TBitmap32 bitmap;
    AgainstTool(
        state,
        [&] {
            return loader.LoadFromValidFile(bitmap, Shared().jpeg, LM_FULLVIEW) == LOAD_SUCCESS;
        },
        { "djpeg", "-outfile", "/dev/null", Shared().jpeg }, kMegapixels);
}

// A preview at half size through the DCT scaling, against djpeg -scale 1/2 (megapixels of
// the source picture per second).
void DecodeHalf(benchmark::State& state)
{
    LoadJpegCodecLibrary();
    const TTeskIJL2Loader loader;
    TBitmap32 bitmap;
    AgainstTool(
        state,
        [&] { return loader.LoadFromValidFile(bitmap, Shared().jpeg, LM_PREVIEW) == LOAD_SUCCESS; },
        { "djpeg", "-scale", "1/2", "-outfile", "/dev/null", Shared().jpeg }, kMegapixels);
}

// The bitmap encoded at quality 92 as a published picture is, against cjpeg on the PPM.
void Encode(benchmark::State& state)
{
    const TTeskGDIPLoader loader;
    TPictureStream stream;
    AgainstTool(
        state,
        [&] {
            return loader.SaveToJpgStream(Shared().picture, nullptr, stream, 92, -1)
                == LOAD_SUCCESS;
        },
        { "cjpeg", "-quality", "92", "-outfile", "/dev/null", Shared().ppm }, kMegapixels);
}

} // namespace

BENCHMARK(Decode)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(DecodeHalf)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(Encode)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);
