// Every slot of every line-filter table against one slow model of what that slot must give
// (rounding term, 16-bit wrap, clamping, lanes per descriptor), on random clusters and lines of
// awkward lengths at awkward addresses, with guard bytes around every output.
#include "U_CpuFeatures.h"
#include "U_TeskResamplersLowLevel.h"
#include "U_TeskResamplersLowLevel_simd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using u8 = std::uint8_t;
using i16 = std::int16_t;

// What one slot of a table computes.
struct Form {
    int r = 0; // rounding term
    // The sum is cut to its low 16 bits and read back as signed before the shift, which is what
    // adding in 16-bit lanes leaves.
    bool wrap = false; // 16-bit lanes
    bool saturate = false; // 0..255 instead of ClipL..ClipH
    int lanes = 1; // outputs per width descriptor
};

enum class Table { H8, H24, H32, V8, V24, V32 };

int Samples(Table t)
{
    return t == Table::H8 || t == Table::V8 ? 1 : t == Table::H24 || t == Table::V24 ? 3 : 4;
}

// Slot 0 is judged by the form of whichever slot SelectedDispatchSlot names, so its expectation
// follows the processor the test runs on. Slots 1 and 2 keep the default form: exact sum, no
// rounding, one lane, the caller's clip limits.
Form SlotForm(Table table, int slot)
{
    if (slot == 0)
        slot = SelectedDispatchSlot();
    if (slot <= 2)
        return {};
    const bool mmx = slot <= 6, sse41 = slot >= 10;
    // The same slot rounds differently from table to table: slot 5 adds 32 in H32, V24 and V32 but
    // nothing in H8, H24 and V8, while slot 10 adds it in H8 alone.
    switch (table) {
    case Table::H8:
        return { sse41 ? 32 : 0, true };
    case Table::H24:
        return { 0, true };
    case Table::H32:
        return { mmx ? 32 : 0, true };
    case Table::V8:
        return { 0, true, false, mmx ? 4 : 8 };
    case Table::V24:
    case Table::V32:
        return { mmx ? 32 : 0, true, true, mmx ? 1 : 2 };
    }
    return {};
}

// Rounds, optionally wraps, then divides by 64 towards minus infinity. With wrap and r = 0 a sum
// of 40000 becomes -25536 and gives -399, where the exact form gives 625. The addition is done
// unsigned so that wrapping is well defined.
int Shift(std::int64_t s, const Form& f)
{
    if (f.wrap) {
        const std::uint16_t low = std::uint16_t(std::uint64_t(s) + std::uint64_t(f.r));
        return std::int16_t(low) >> 6;
    }
    return int((s + f.r) >> 6);
}

// A bank block made by hand: per output a list of (position, weight).
struct Tap {
    int pos, weight;
};

// Owns the filter bank from construction to destruction. Each tap takes 2 * lanes integers: first
// the positions of all lanes, then their weights. With two lanes, output 3 is lane 1 of descriptor
// 1, and its tap 1 has its position at index 5 and its weight at index 7.
struct Bank {
    TFilterBank bank;
    Bank(const std::vector<std::vector<Tap>>& outputs, int lanes)
    {
        // Starts at one so that a bank without outputs (width 0) still asks for a valid tap count.
        int taps = 1;
        for (const auto& o : outputs)
            taps = std::max<int>(taps, int(o.size()));
        EXPECT_TRUE(InitFilterBank(bank, int(outputs.size()), taps, lanes, true));
        for (std::size_t i = 0; i < outputs.size(); ++i) {
            TFilterDescriptor* d = bank.filters + i / lanes;
            std::int32_t* data = DescriptorData(d);
            const int k = int(i % lanes);
            for (std::size_t t = 0; t < outputs[i].size(); ++t) {
                data[t * 2 * lanes + k] = outputs[i][t].pos;
                data[t * 2 * lanes + lanes + k] = outputs[i][t].weight;
            }
            // Lanes of a descriptor share one tap count, that of the longest list. The entries a
            // shorter lane leaves unwritten must add nothing, since the model sums just the listed
            // taps.
            d->max_tap = std::max<int>(d->max_tap, int(outputs[i].size()));
        }
    }
    ~Bank() { FreeFilterBank(bank); }
};

// Counted in elements: 32 samples (64 bytes) in CheckHeight, 32 bytes in CheckWidth.
constexpr int kGuard = 32;
constexpr u8 kGuardByte = 0xA5;

// The seed is fixed but the generator is shared, so the data a test sees depends on which tests
// drew from it before.
std::mt19937 gRng(20261217);

int Rand(int lo, int hi)
{
    return std::uniform_int_distribution<int>(lo, hi)(gRng);
}

// Weights of `count` taps summing to 64 (kind 0), or anything within -256..256 so that the
// 16-bit sums wrap (kind 1).
std::vector<int> Weights(int count, int kind)
{
    std::vector<int> w(count);
    int sum = 0;
    for (int& v : w) {
        v = kind == 0 ? Rand(-20, 40) : Rand(-256, 256);
        sum += v;
    }
    if (kind == 0) {
        // The middle weight takes up the difference: 10, 5, -3 sums to 12, so 5 becomes 57 and the
        // total is 64. With many taps the correction grows (about -640 for 70 taps averaging 10),
        // and once it leaves -256..256 the cluster falls back to one weight of 64 followed by
        // zeros.
        w[count / 2] += 64 - sum;
        if (std::abs(w[count / 2]) > 256)
            w.assign(count, 0), w[0] = 64;
    }
    return w;
}

// Lengths on either side of 8, 16 and 32 exercise both whole vector blocks and leftover samples;
// zero must write nothing at all.
const int kWidths[] = { 0, 1, 2, 3, 7, 8, 9, 15, 16, 17, 31, 33, 100, 1001 };
const int kTapCounts[] = { 1, 2, 3, 5, 6, 14, 16, 17, 24, 25, 32, 33, 48, 70 };

const THLineProc* HTable(Table t)
{
    return t == Table::H8 ? HFilterLine8 : t == Table::H24 ? HFilterLine24 : HFilterLine32;
}

const TVLineProc* VTable(Table t)
{
    return t == Table::V8 ? VFilterLine8 : t == Table::V24 ? VFilterLine24 : VFilterLine32;
}

// Runs one height member on random clusters and checks it against the model.
void CheckHeight(THLineProc proc, int samples_per_pixel, const Form& form, const std::string& what)
{
    // A tap position is a whole number of rows, so every tap of a cluster reads the same column.
    // The largest offset, row 79 plus a shift of 7 plus the samples, stays inside the buffer
    // thanks to the row slack and the 64 spare bytes.
    constexpr int kRows = 80, kStride = 1040;
    std::vector<u8> source(kRows * kStride + 64);
    for (u8& b : source)
        b = u8(Rand(0, 255));
    for (int width : kWidths) {
        const int samples = width * samples_per_pixel;
        // Drops width 1001 for three and four samples a pixel, whose lines would not fit a row;
        // with one sample, 1017 still fits.
        if (samples + 16 > kStride)
            continue;
        for (int taps : kTapCounts) {
            for (int kind = 0; kind < 2; ++kind) {
                const std::vector<int> w = Weights(taps, kind);
                std::vector<Tap> cluster;
                for (int t = 0; t < taps; ++t)
                    cluster.push_back({ Rand(0, kRows - 1) * kStride, w[t] });
                Bank bank({ cluster }, 1);
                const int shift = Rand(0, 7); // source and destination at any address
                const u8* src = source.data() + shift;
                std::vector<i16> out(samples + 2 * kGuard + 8);
                std::memset(out.data(), kGuardByte, out.size() * 2);
                // An odd shift moves the destination by one sample, so it is no longer aligned for
                // vectors but stays aligned for 16-bit values.
                i16* dst = out.data() + kGuard + (shift & 1);
                proc(src, dst, width, bank.bank.filters);
                for (int i = 0; i < samples; ++i) {
                    // The exact sum is kept and wrapped once in Shift; modulo 65536 this equals
                    // wrapping after each addition, in whatever order a member adds its taps.
                    std::int64_t s = 0;
                    for (const Tap& t : cluster)
                        s += std::int64_t(src[i + t.pos]) * t.weight;
                    // The unwrapped form may exceed 16 bits too, as 70 taps of 255 * 256 give
                    // 71400, so the expectation is narrowed just as the stored sample is.
                    ASSERT_EQ(dst[i], i16(Shift(s, form)))
                        << what << " width " << width << " taps " << taps << " sample " << i;
                }
                const u8* bytes = reinterpret_cast<const u8*>(out.data());
                const std::size_t first = std::size_t(dst - out.data()) * 2;
                for (std::size_t b = 0; b < out.size() * 2; ++b)
                    if (b < first || b >= first + std::size_t(samples) * 2) {
                        ASSERT_EQ(bytes[b], kGuardByte)
                            << what << " wrote outside, width " << width;
                    }
            }
        }
    }
}

// Runs one width member on random banks and checks it against the model.
void CheckWidth(TVLineProc proc, int c, const Form& form, const std::string& what)
{
    constexpr int kLine = 700; // intermediate samples
    std::vector<i16> line(kLine + 16);
    for (i16& v : line)
        v = i16(Rand(0, 9) == 0 ? Rand(-32768, 32767) : Rand(-300, 600));
    for (int width : kWidths) {
        for (int taps : kTapCounts) {
            // Leaves out width 1001 with 48 and 70 taps, the costliest runs of the grid.
            if (taps > 33 && width > 100)
                continue;
            for (int kind = 0; kind < 2; ++kind) {
                std::vector<std::vector<Tap>> outputs(width);
                for (auto& o : outputs) {
                    const int n = Rand(1, taps); // lanes of one descriptor differ in taps
                    const std::vector<int> w = Weights(n, kind);
                    // Positions are multiples of c, so adding ch in the model stays within one
                    // pixel. For c = 3 the last start is 232 * 3 = 696, which keeps all three
                    // channels inside the line.
                    for (int t = 0; t < n; ++t)
                        o.push_back({ Rand(0, kLine / c - 1) * c, w[t] });
                }
                Bank bank(outputs, form.lanes);
                // Saturating slots are called with 0 and 255, the limits they have anyway. The
                // others get a narrower range, so a slot that failed to apply its arguments would
                // show.
                const int clip_l = form.saturate ? 0 : 16, clip_h = form.saturate ? 255 : 235;
                std::vector<u8> out(std::size_t(width) * c + 2 * kGuard + 8, kGuardByte);
                u8* dst = out.data() + kGuard + Rand(0, 7);
                proc(line.data(), dst, width, bank.bank.filters, clip_l, clip_h);
                for (int x = 0; x < width; ++x)
                    for (int ch = 0; ch < c; ++ch) {
                        std::int64_t s = 0;
                        for (const Tap& t : outputs[x])
                            s += std::int64_t(line[t.pos + ch]) * t.weight;
                        // Clamping comes after the wrap, so a sum of 40000 in a wrapping slot ends
                        // at clip_l, not clip_h.
                        const int expected = std::clamp(Shift(s, form), clip_l, clip_h);
                        ASSERT_EQ(dst[x * c + ch], expected)
                            << what << " width " << width << " taps " << taps << " pixel " << x;
                    }
                const std::size_t first = std::size_t(dst - out.data());
                for (std::size_t b = 0; b < out.size(); ++b)
                    if (b < first || b >= first + std::size_t(width) * c) {
                        ASSERT_EQ(out[b], kGuardByte) << what << " wrote outside, width " << width;
                    }
            }
        }
    }
}

class LineFilters : public ::testing::Test { };

TEST_F(LineFilters, HeightMembersGiveTheirSlotsResults)
{
    for (Table t : { Table::H8, Table::H24, Table::H32 })
        for (int slot = 0; slot < kDispatchSlots; ++slot)
            CheckHeight(HTable(t)[slot], Samples(t), SlotForm(t, slot),
                "table " + std::to_string(int(t)) + " slot " + std::to_string(slot));
}

TEST_F(LineFilters, WidthMembersGiveTheirSlotsResults)
{
    for (Table t : { Table::V8, Table::V24, Table::V32 })
        for (int slot = 0; slot < kDispatchSlots; ++slot) {
            const Form f = SlotForm(t, slot);
            // The banks in CheckWidth are laid out for f.lanes, so that number has to agree with
            // what the program itself uses for this slot.
            EXPECT_EQ(WidthLanes(Samples(t), slot), f.lanes) << "slot " << slot;
            CheckWidth(VTable(t)[slot], Samples(t), f,
                "table " + std::to_string(int(t)) + " slot " + std::to_string(slot));
        }
}

#ifdef ALBARIX_LINE_SIMD
// The members that the tables hold only on some processors, each checked where it runs.
TEST_F(LineFilters, VectorMembersOfEveryProcessor)
{
    struct Member {
        void (*proc)(const u8*, i16*, int, const TFilterDescriptor*);
        int r;
        const char* isa;
    };
    const Member members[] = {
        { lines::HFilterSse2R0, 0, "sse2" },
        { lines::HFilterSse2R32, 32, "sse2" },
        { lines::HFilterSse41R0, 0, "sse4.1" },
        { lines::HFilterSse41R32, 32, "sse4.1" },
        { lines::HFilterAvx2R0, 0, "avx2" },
        { lines::HFilterAvx2R32, 32, "avx2" },
    };
    for (const Member& m : members) {
        // Running an unsupported instruction would kill the test program, hence the query. The
        // builtin wants a string literal, which is why m.isa is compared instead of passed on.
        const bool runs = std::string(m.isa) == "sse2" ? true
            : std::string(m.isa) == "sse4.1"           ? __builtin_cpu_supports("sse4.1")
                                                       : __builtin_cpu_supports("avx2");
        if (!runs)
            continue;
        // The member takes samples: run it as a one-sample-a-pixel member.
        static void (*current)(const u8*, i16*, int, const TFilterDescriptor*);
        // Being static, this can be used by the lambda without a capture, and a lambda without
        // captures converts to a plain function pointer. It must be set before each CheckHeight
        // call.
        current = m.proc;
        CheckHeight(
            [](const u8* s, i16* d, int w, const TFilterDescriptor* c) { current(s, d, w, c); }, 1,
            Form { m.r, true }, std::string(m.isa) + " R " + std::to_string(m.r));
    }
    CheckWidth(lines::VFilter8Sse2, 1, Form { 0, true, false, 8 }, "VFilter8Sse2");
    CheckWidth(lines::VFilter24Sse2, 3, Form { 0, true, true, 2 }, "VFilter24Sse2");
    CheckWidth(lines::VFilter32Sse2, 4, Form { 0, true, true, 2 }, "VFilter32Sse2");
}
#endif

TEST_F(LineFilters, ClampOnlyCopiesClampEverySampleInEverySlot)
{
    const i16 values[] = { -5, 0, 128, 250, 300 };
    const u8 expected[] = { 16, 16, 128, 235, 235 };
    for (int c : { 1, 3, 4 }) {
        const TVLineProc* table = c == 1 ? VClampLine8 : c == 3 ? VClampLine24 : VClampLine32;
        for (int slot = 0; slot < kDispatchSlots; ++slot) {
            ASSERT_NE(table[slot], nullptr) << "C " << c << " slot " << slot;
            for (int width : kWidths) {
                std::vector<i16> src(std::size_t(width) * c + 1);
                for (std::size_t i = 0; i < src.size(); ++i)
                    src[i] = values[i % 5];
                std::vector<u8> out(std::size_t(width) * c + 2 * kGuard, kGuardByte);
                // Reading starts at the second source sample, so output 0 comes from values[1] and
                // expected is indexed by i + 1. No descriptor is needed, and the limits passed in
                // hold even for three and four channels, whose filtering slots may saturate at
                // 0..255 instead.
                table[slot](src.data() + 1, out.data() + kGuard, width, nullptr, 16, 235);
                for (int i = 0; i < width * c; ++i)
                    ASSERT_EQ(out[kGuard + i], expected[(i + 1) % 5]) << "slot " << slot;
                for (int i = 0; i < kGuard; ++i) {
                    ASSERT_EQ(out[i], kGuardByte);
                    ASSERT_EQ(out[kGuard + std::size_t(width) * c + i], kGuardByte);
                }
            }
        }
    }
}

TEST_F(LineFilters, RoundingTermDecidesAHalf)
{
    // Sample 3 at weight 32: S = 96 gives 1 with R = 0 and 2 with R = 32; S = 95 gives 1.
    const u8 src[16] = { 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3 };
    Bank half({ { { 0, 32 } } }, 1);
    // Starts at slot 1 because slot 0 stands for a processor-dependent slot and has no fixed
    // answer here.
    for (int slot = 1; slot < kDispatchSlots; ++slot) {
        i16 out[16];
        HFilterLine8[slot](src, out, 16, half.bank.filters);
        EXPECT_EQ(out[15], slot >= 10 ? 2 : 1) << "slot " << slot;
    }
    const u8 odd[1] = { 95 };
    Bank one({ { { 0, 1 } } }, 1);
    for (int slot = 1; slot < kDispatchSlots; ++slot) {
        i16 out[1];
        HFilterLine8[slot](odd, out, 1, one.bank.filters);
        EXPECT_EQ(out[0], 1) << "slot " << slot;
    }
}

TEST_F(LineFilters, ConstantSourceKeepsItsValueInEverySlot)
{
    const std::vector<u8> src(64 * 4 * 8, 77);
    // The weights sum to 64, so the sum is 77 * 64 = 4928 and the shift gives 77 back; adding 32
    // first makes 4960, which still gives 77. Rows lie 256 bytes apart, room for 64 pixels of four
    // samples.
    Bank rows({ { { 0, -6 }, { 256, 38 }, { 512, 38 }, { 768, -6 } } }, 1);
    for (Table t : { Table::H8, Table::H24, Table::H32 })
        for (int slot = 0; slot < kDispatchSlots; ++slot) {
            std::vector<i16> out(64 * 4);
            HTable(t)[slot](src.data(), out.data(), 64, rows.bank.filters);
            for (int i = 0; i < 64 * Samples(t); ++i)
                ASSERT_EQ(out[i], 77) << "slot " << slot;
        }
}

TEST_F(LineFilters, WeightLanesHoldEveryWeightFourTimes)
{
    const std::uint64_t* table = WeightLanesTable();
    ASSERT_NE(table, nullptr);
    // The table begins at weight -256 and WeightLanes points at its zero entry, so a signed weight
    // can be used directly as the index. Negative weights are stored in two's complement, -256
    // being 0xFF00 in each lane.
    EXPECT_EQ(WeightLanes(), table + 256);
    EXPECT_EQ(table[0], 0xFF00FF00FF00FF00ull);
    EXPECT_EQ(WeightLanes()[0], 0u);
    EXPECT_EQ(WeightLanes()[256], 0x0100010001000100ull);
    EXPECT_EQ(WeightLanes()[-1], 0xFFFFFFFFFFFFFFFFull);
    EXPECT_EQ(WeightLanes()[3], 0x0003000300030003ull);
}

} // namespace
