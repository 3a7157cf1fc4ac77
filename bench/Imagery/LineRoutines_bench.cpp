// Fills and blends of one 1920-pixel line per dispatch slot: slot 1 the portable reference,
// slot 3 the per-pixel vector members, slot 7 the SSE2 members, slot 10 the SSE4.1 members, and
// slot 0 what this processor runs. Throughput counts the destination bytes written.
#include "U_CpuFeatures.h"
#include "U_LineRoutines.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr int kPixels = 1920;

// Each benchmark run builds its own copy from a fixed seed, so every slot works on identical
// bytes. The buffers hold four bytes per pixel, the widest format used here, plus 16 spare bytes.
struct Line {
    std::vector<std::uint8_t> src, dst, alpha;
    Line()
        : src(kPixels * 4 + 16)
        , dst(kPixels * 4 + 16)
        , alpha(kPixels * 4 + 16)
    {
        // A picture with soft edges: runs of transparent, opaque and partly covered pixels.
        std::mt19937 rng(1);
        std::uint8_t run = 0;
        for (std::size_t i = 0; i < src.size(); ++i) {
            src[i] = std::uint8_t(rng());
            dst[i] = std::uint8_t(rng());
            // A new run starts every 64 bytes, which is 16 four-byte pixels. A draw of 2 picks a
            // random value that may itself be 0 or 255, and then the run is uniform as well.
            if (i % 64 == 0) {
                const unsigned r = rng() % 3;
                run = r == 0 ? 0 : r == 1 ? 255 : std::uint8_t(rng());
            }
            // In a partly covered run the value of `run` is only a marker: each byte gets a fresh
            // random alpha.
            alpha[i] = run == 0 || run == 255 ? run : std::uint8_t(rng());
        }
        // The fourth byte of each source pixel takes the alpha at that pixel's first byte, so i =
        // 7 reads alpha[4]. The per-pixel blends thus see the same runs as the separate alpha
        // plane.
        for (std::size_t i = 3; i < src.size(); i += 4)
            src[i] = alpha[i / 4 * 4];
    }
};

bool SlotRuns(int slot)
{
#if defined(__x86_64__)
    // SSE2 belongs to the x86-64 baseline, so slots below 10 need no check.
    if (slot >= 10)
        return __builtin_cpu_supports("sse4.1");
#endif
    return true;
}

template <class Body> void Run(benchmark::State& state, std::int64_t bytes_per_call, Body body)
{
    // The static belongs to one instantiation of the template, so this runs once for each
    // benchmark's lambda, before that lambda first indexes a slot table.
    static const bool init = [] {
        InitCpuFeatures();
        InitLineRoutines();
        return true;
    }();
    (void)init;
    const int slot = int(state.range(0));
    if (!SlotRuns(slot)) {
        state.SkipWithError("processor lacks this slot's instructions");
        return;
    }
    // Built outside the timed loop. The destination is not reset between iterations, so a blend
    // works on its own previous output.
    Line line;
    for (auto _ : state) {
        body(slot, line);
        // Makes the compiler treat the written line as observed, so the stores cannot be dropped.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * bytes_per_call);
}

void BM_Fill32Line(benchmark::State& s)
{
    Run(s, kPixels * 4,
        [](int slot, Line& l) { Fill32Line[slot](l.dst.data(), kPixels, 0xFF336699u); });
}
void BM_Fill24Line(benchmark::State& s)
{
    Run(s, kPixels * 3,
        [](int slot, Line& l) { Fill24Line[slot](l.dst.data(), kPixels, 0x336699u); });
}
void BM_Fill16Line(benchmark::State& s)
{
    Run(s, kPixels * 2,
        [](int slot, Line& l) { Fill16Line[slot](l.dst.data(), kPixels, 0x3366u); });
}
void BM_BlendBytesConst(benchmark::State& s)
{
    // This routine is given a count of bytes, 1920 * 4 = 7680, where the line routines are given
    // pixels.
    Run(s, kPixels * 4, [](int slot, Line& l) {
        BlendBytesConst[slot](l.src.data(), l.dst.data(), kPixels * 4, 100);
    });
}
void BM_BlendLineAlpha(benchmark::State& s)
{
    Run(s, kPixels * 4,
        [](int slot, Line& l) { BlendLineAlpha[slot](l.src.data(), l.dst.data(), kPixels); });
}
void BM_BlendLineAlphaMaster(benchmark::State& s)
{
    Run(s, kPixels * 4, [](int slot, Line& l) {
        BlendLineAlphaMaster[slot](l.src.data(), l.dst.data(), kPixels, 200);
    });
}
void BM_BlendLineConst(benchmark::State& s)
{
    Run(s, kPixels * 4,
        [](int slot, Line& l) { BlendLineConst[slot](l.src.data(), l.dst.data(), kPixels, 100); });
}
void BM_BlendPlaneAlpha(benchmark::State& s)
{
    // One byte per pixel here, so a call counts 1920 bytes, with the coverage read from the
    // separate alpha buffer.
    Run(s, kPixels, [](int slot, Line& l) {
        BlendPlaneAlpha[slot](l.src.data(), l.dst.data(), kPixels, l.alpha.data());
    });
}
void BM_BlendPlaneAlphaMaster(benchmark::State& s)
{
    Run(s, kPixels, [](int slot, Line& l) {
        BlendPlaneAlphaMaster[slot](l.src.data(), l.dst.data(), kPixels, 200, l.alpha.data());
    });
}

void Slots(benchmark::internal::Benchmark* b)
{
    // Each value becomes state.range(0) in Run.
    for (int slot : { 0, 1, 3, 7, 10 })
        b->Arg(slot);
    b->ArgName("slot");
}

} // namespace

BENCHMARK(BM_Fill32Line)->Apply(Slots);
BENCHMARK(BM_Fill24Line)->Apply(Slots);
BENCHMARK(BM_Fill16Line)->Apply(Slots);
BENCHMARK(BM_BlendBytesConst)->Apply(Slots);
BENCHMARK(BM_BlendLineAlpha)->Apply(Slots);
BENCHMARK(BM_BlendLineAlphaMaster)->Apply(Slots);
BENCHMARK(BM_BlendLineConst)->Apply(Slots);
BENCHMARK(BM_BlendPlaneAlpha)->Apply(Slots);
BENCHMARK(BM_BlendPlaneAlphaMaster)->Apply(Slots);
