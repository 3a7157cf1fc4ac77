// A 4000x3000 BGRA picture reduced to 1024x768 (and to a thumbnail) with the Lanczos kernel: the
// resampler in one stripe (as every caller of the program asks), against libswscale's Lanczos on
// the same input in the same run. Both sides are prepared once (banks, swscale context) and timed
// per picture. Counters: ms per picture of each side and `ratio` = resampler time / libswscale time
// (below 1: the resampler is faster), against libswscale's default and its full-chroma RGB path,
// and the mean difference between the two pictures per byte.
#include "U_CpuFeatures.h"
#include "U_LineRoutines.h"
#include "U_TeskKernels.h"
#include "U_TeskPicture.h"
#include "U_TeskResampler.h"
#include "U_TeskResamplersLowLevel.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <chrono>
#include <cmath>
#include <cstring>
#include <random>

namespace {

constexpr int kSrcW = 4000, kSrcH = 3000;

struct Picture {
    TTeskPictureBase p {};
    Picture(int w, int h)
    {
        ClearPicture(p);
        AllocatePicture(p, w, h, PFMT_BGRA32, false, false);
    }
    ~Picture() { FreePicture(p); }
};

struct Pictures {
    TTeskPictureBase src {};
    Pictures()
    {
        InitCpuFeatures();
        InitLineRoutines();
        InitLineFilters();
        InitResampler();
        ClearPicture(src);
        AllocatePicture(src, kSrcW, kSrcH, PFMT_BGRA32, false, false);
        // A photograph-like picture: smooth shading, edges and some grain.
        std::mt19937 rng(4);
        for (int y = 0; y < kSrcH; ++y) {
            std::uint8_t* row = src.data[0] + std::ptrdiff_t(y) * src.linesize[0];
            for (int x = 0; x < kSrcW; ++x) {
                const int grain = int(rng() % 9) - 4;
                const int edge = ((x / 97 + y / 61) & 1) * 40;
                row[4 * x] = std::uint8_t(std::clamp(x * 200 / kSrcW + edge + grain, 0, 255));
                row[4 * x + 1] = std::uint8_t(std::clamp(y * 200 / kSrcH + grain, 0, 255));
                row[4 * x + 2] = std::uint8_t(
                    std::clamp(int(128 + 100 * std::sin(x * 0.01 + y * 0.02)), 0, 255));
                row[4 * x + 3] = 255;
            }
        }
    }
    ~Pictures() { FreePicture(src); }
};

Pictures& Shared()
{
    static Pictures p;
    return p;
}

double Ms(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Swscale {
    SwsContext* ctx;
    Swscale(int w, int h, int flags)
        : ctx(sws_getContext(
            kSrcW, kSrcH, AV_PIX_FMT_BGRA, w, h, AV_PIX_FMT_BGRA, flags, nullptr, nullptr, nullptr))
    {
    }
    ~Swscale() { sws_freeContext(ctx); }
    void Run(const TTeskPictureBase& src, TTeskPictureBase& dst) const
    {
        const std::uint8_t* in[4] = { src.data[0], nullptr, nullptr, nullptr };
        const int in_stride[4] = { src.linesize[0], 0, 0, 0 };
        std::uint8_t* out[4] = { dst.data[0], nullptr, nullptr, nullptr };
        const int out_stride[4] = { dst.linesize[0], 0, 0, 0 };
        sws_scale(ctx, in, in_stride, 0, kSrcH, out, out_stride);
    }
};

// Both sides each iteration; the iteration time is the resampler's alone. Arguments: the
// destination's width and height.
void LanczosAgainstSwscale(benchmark::State& state, int sws_flags)
{
    Pictures& p = Shared();
    const int w = int(state.range(0)), h = int(state.range(1));
    Picture dst(w, h), sws_dst(w, h);
    TTeskLanczosKernel lanczos;
    TResampler_Context ctx({ 0, 0, kSrcW, kSrcH }, { 0, 0, w, h }, &lanczos, 1);
    ctx.Scale(p.src, dst.p); // prepares banks and buffers
    Swscale sws(w, h, sws_flags);
    if (!sws.ctx || !ctx.Initialized()) {
        state.SkipWithError("could not prepare");
        return;
    }
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        ctx.Scale(p.src, dst.p);
        const auto t1 = std::chrono::steady_clock::now();
        sws.Run(p.src, sws_dst.p);
        const auto t2 = std::chrono::steady_clock::now();
        ours += Ms(t1 - t0);
        theirs += Ms(t2 - t1);
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    const double n = double(state.iterations());
    state.counters["resampler_ms"] = ours / n;
    state.counters["swscale_ms"] = theirs / n;
    state.counters["ratio"] = ours / theirs;
    // How far apart the two pictures are, on average per byte: a sanity check, not a goal.
    double diff = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < 4 * w; ++x)
            diff += std::abs(int(dst.p.data[0][std::ptrdiff_t(y) * dst.p.linesize[0] + x])
                - int(sws_dst.p.data[0][std::ptrdiff_t(y) * sws_dst.p.linesize[0] + x]));
    state.counters["mean_abs_diff"] = diff / (double(h) * 4 * w);
    state.SetLabel("slot " + std::to_string(ResamplerSlot));
}

// 1024x768, and a 160x120 thumbnail (clusters of about 150 taps).
void Lanczos_4000x3000_vs_swscale(benchmark::State& state)
{
    LanczosAgainstSwscale(state, SWS_LANCZOS);
}
BENCHMARK(Lanczos_4000x3000_vs_swscale)
    ->Args({ 1024, 768 })
    ->Args({ 160, 120 })
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void Lanczos_4000x3000_vs_swscale_full_chroma(benchmark::State& state)
{
    LanczosAgainstSwscale(state, SWS_LANCZOS | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP);
}
BENCHMARK(Lanczos_4000x3000_vs_swscale_full_chroma)
    ->Args({ 1024, 768 })
    ->Args({ 160, 120 })
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The resampler in the portable slot, for scale.
void Lanczos_4000x3000_to_1024x768_portable(benchmark::State& state)
{
    Pictures& p = Shared();
    const int saved = ResamplerSlot;
    SetResamplerSlot(2);
    TTeskLanczosKernel lanczos;
    Picture dst(1024, 768);
    TResampler_Context ctx({ 0, 0, kSrcW, kSrcH }, { 0, 0, 1024, 768 }, &lanczos, 1);
    for (auto _ : state)
        ctx.Scale(p.src, dst.p);
    SetResamplerSlot(saved);
}
BENCHMARK(Lanczos_4000x3000_to_1024x768_portable)->Unit(benchmark::kMillisecond);

} // namespace
