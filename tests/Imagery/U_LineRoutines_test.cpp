// Every slot of every line routine against one slow scalar model of what that slot must give,
// on random lines of awkward lengths at awkward addresses, with guard bytes around them.
#include "U_CpuFeatures.h"
#include "U_LineRoutines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using u8 = std::uint8_t;

// The two blend forms, written the obvious way.
int RefForm(int s, int d, int a)
{
    // The two products are rounded separately and the weights add up to 255, not 256. So alpha 0
    // does not keep d (255 becomes 254) and alpha 255 does not give s (255 over 0 becomes 254).
    // Models that need an exact skip or copy must branch before calling this.
    return ((a * s + 128) >> 8) + (((255 - a) * d + 128) >> 8);
}

int VecForm(int s, int d, int a)
{
    // One rounding, with weights a and 256 - a. Alpha 0 returns d exactly, so skipping such a
    // pixel changes nothing, but alpha 255 still leaves 1/256 of d: 255 over 0 gives (65025 + 128)
    // >> 8 = 254.
    return (d * 256 + (s - d) * a + 128) >> 8;
}

// What a slot does with a family. Slot 0 does what the slot it was copied from does.
enum class Form { Ref, PerPixel, Pairs, Group4, Group8, Group16, Vector, Integer };

// The form functions below pass their slot through here first, so slot 0 is held to the model of
// the slot chosen at start-up.
int SourceSlot(int slot)
{
    return slot == 0 ? SelectedDispatchSlot() : slot;
}

#if defined(__x86_64__)
constexpr bool kVectorSlots = true;
#else
constexpr bool kVectorSlots = false;
#endif

// BlendLineAlpha, BlendLineAlphaMaster: reference, per-pixel vector, pair-wise vector.
Form PixelBlendForm(int slot)
{
    // Slots 1 and 2 follow the reference form, 3 to 6 the per-pixel form, and 7 upwards the pair
    // form. Without vector slots the reference form holds throughout.
    slot = SourceSlot(slot);
    if (!kVectorSlots || slot <= 2)
        return Form::Ref;
    return slot <= 6 ? Form::PerPixel : Form::Pairs;
}

Form BytesForm(int slot)
{
    // Group4 is borrowed here to mean 8 bytes; ModelBlendBytesConst does that translation. In
    // PlaneForm the same value really means four samples.
    slot = SourceSlot(slot);
    if (!kVectorSlots || slot <= 2)
        return Form::Ref;
    return slot <= 6 ? Form::Group4 /* 8 bytes */ : Form::Group16;
}

Form PlaneForm(int slot)
{
    slot = SourceSlot(slot);
    if (!kVectorSlots || slot <= 2)
        return Form::Ref;
    return slot <= 6 ? Form::Group4 : Form::Group8;
}

Form ConstForm(int slot)
{
    // Also used for ScaleAlphaLine, where any result other than Ref selects the integer formula.
    slot = SourceSlot(slot);
    return (!kVectorSlots || slot <= 2) ? Form::Ref : Form::Vector;
}

// Slots whose members need more than this processor has are not run here.
bool SlotRunsHere(int slot, bool subsample)
{
#if defined(__x86_64__)
    // The subsample table needs SSSE3 from slot 9 on, the other tables SSE4.1 from slot 10 on, so
    // callers must say which table they are about to run. Calling a member the processor lacks
    // would end the test program with an illegal instruction.
    if (subsample && slot >= 9)
        return __builtin_cpu_supports("ssse3");
    if (!subsample && slot >= 10)
        return __builtin_cpu_supports("sse4.1");
#endif
    return true;
}

// ---- models ----

void ModelBlendLineAlpha(Form form, int alpha_byte, const u8* s, u8* d, int count)
{
    // Alpha 0 and 255 are handled apart from the formulas: the reference form would darken bright
    // bytes at 0, and neither form gives an exact copy at 255. The alpha byte is blended like the
    // colour bytes.
    auto per_pixel = [&](int i, bool vector) {
        const int a = s[4 * i + alpha_byte];
        if (a == 0)
            return;
        for (int k = 0; k < 4; ++k)
            d[4 * i + k] = a == 255 ? s[4 * i + k]
                : vector            ? VecForm(s[4 * i + k], d[4 * i + k], a)
                                    : RefForm(s[4 * i + k], d[4 * i + k], a);
    };
    if (form != Form::Pairs) {
        for (int i = 0; i < count; ++i)
            per_pixel(i, form == Form::PerPixel);
        return;
    }
    int i = 0;
    for (; i + 1 < count; i += 2) {
        // The pair path reads alpha at bytes 3 and 7 whatever alpha_byte says, so Form::Pairs is
        // valid only for lines with alpha in the last byte.
        const int a0 = s[4 * i + 3], a1 = s[4 * i + 7];
        if (a0 == 0 && a1 == 0)
            continue;
        // The exact copy needs both pixels opaque. If just one is, it goes through VecForm with
        // 255, and a 255 over 0 ends as 254. A transparent pixel beside a visible one is left
        // unchanged by VecForm with alpha 0.
        for (int k = 0; k < 8; ++k) {
            const int a = k < 4 ? a0 : a1;
            d[4 * i + k]
                = (a0 == 255 && a1 == 255) ? s[4 * i + k] : VecForm(s[4 * i + k], d[4 * i + k], a);
        }
    }
    // An odd last pixel has no partner and is judged alone, so here a single opaque pixel is
    // copied exactly.
    if (i < count)
        per_pixel(i, true);
}

void ModelBlendLineAlphaMaster(Form form, const u8* s, u8* d, int count, int master)
{
    auto per_pixel_vector = [&](int i) {
        // 65280 is 255 * 256, the largest value p can have, so the copy happens only when master
        // and pixel alpha are both 255. A zero alpha needs no branch: p is then at most 255, p >>
        // 8 is 0, and VecForm returns d.
        const int p = master * (s[4 * i + 3] + 1);
        for (int k = 0; k < 4; ++k)
            d[4 * i + k] = p >= 65280 ? s[4 * i + k] : VecForm(s[4 * i + k], d[4 * i + k], p >> 8);
    };
    if (form == Form::Ref) {
        for (int i = 0; i < count; ++i) {
            const int a = s[4 * i + 3];
            if (a == 0)
                continue;
            // A visible pixel can still scale to 0, for example master 1 and alpha 100: 101 >> 8 =
            // 0. It is blended all the same, and the reference form then lowers a destination byte
            // of 255 to 254. ModelBlendLineAlphaMasterLsb skips this case, so the two models
            // cannot be merged.
            const int scaled = (master * (a + 1)) >> 8;
            for (int k = 0; k < 4; ++k)
                d[4 * i + k]
                    = scaled == 255 ? s[4 * i + k] : RefForm(s[4 * i + k], d[4 * i + k], scaled);
        }
        return;
    }
    if (form == Form::PerPixel) {
        for (int i = 0; i < count; ++i)
            per_pixel_vector(i);
        return;
    }
    int i = 0;
    for (; i + 1 < count; i += 2) {
        if (s[4 * i + 3] == 0 && s[4 * i + 7] == 0)
            continue;
        // Pairs have no copy branch: even with master and alpha at 255 the bytes pass through
        // VecForm, so 255 over 0 gives 254. The odd last pixel below does get the exact copy.
        for (int k = 0; k < 8; ++k) {
            const int a = s[4 * i + (k < 4 ? 3 : 7)];
            d[4 * i + k] = VecForm(s[4 * i + k], d[4 * i + k], (master * (a + 1)) >> 8);
        }
    }
    if (i < count)
        per_pixel_vector(i);
}

void ModelBlendLineAlphaMasterLsb(const u8* s, u8* d, int count, int master)
{
    for (int i = 0; i < count; ++i) {
        const int a = s[4 * i];
        const int scaled = (master * (a + 1)) >> 8;
        // Both tests matter. An alpha of 0 is skipped, and so is a product that scales to 0, which
        // leaves the destination untouched where the reference form would have changed bright
        // bytes.
        if (a == 0 || scaled == 0)
            continue;
        for (int k = 0; k < 4; ++k)
            d[4 * i + k]
                = scaled == 255 ? s[4 * i + k] : RefForm(s[4 * i + k], d[4 * i + k], scaled);
    }
}

void ModelBlendLineConst(Form form, const u8* s, u8* d, int count, int alpha)
{
    // The two branches treat the ends of the range differently. The reference form copies at 255
    // but still runs the formula at 0, lowering bright bytes by one; the vector form returns at 0
    // but has no copy at 255.
    if (form == Form::Ref) {
        for (int k = 0; k < 4 * count; ++k)
            d[k] = alpha >= 255 ? s[k] : RefForm(s[k], d[k], alpha);
        return;
    }
    if (alpha == 0)
        return;
    for (int k = 0; k < 4 * count; ++k)
        d[k] = VecForm(s[k], d[k], alpha);
}

void ModelBlendBytesConst(Form form, const u8* s, u8* d, int count, int alpha)
{
    if (alpha == 0)
        return;
    const int group = form == Form::Group4 ? 8 : form == Form::Group16 ? 16 : 1;
    // Only whole groups use the vector form and the remaining bytes use the reference form. With
    // 15 bytes, groups of 8 give 8 vector and 7 reference bytes, while groups of 16 give 15
    // reference bytes. The boundary counts from the start of the line, not from an aligned
    // address.
    const int vector_part = form == Form::Ref ? 0 : count - count % group;
    for (int k = 0; k < count; ++k)
        d[k] = alpha >= 255   ? s[k]
            : k < vector_part ? VecForm(s[k], d[k], alpha)
                              : RefForm(s[k], d[k], alpha);
}

// Plane blends: `scaled(a)` is the alpha the group formula uses, `ref(i)` the reference sample.
void ModelBlendPlane(
    Form form, const u8* s, u8* d, const u8* a, int count, int master, bool with_master)
{
    // Judges one sample on its own, and uses VecForm even for the reference slots. With a master,
    // p < 256 means the scaled alpha is 0, so the early return leaves d as VecForm would; p >=
    // 65280 is the exact copy.
    auto ref = [&](int i) {
        if (!with_master) {
            if (a[i] != 0)
                d[i] = a[i] == 255 ? s[i] : VecForm(s[i], d[i], a[i]);
            return;
        }
        const int p = master * (a[i] + 1);
        if (a[i] == 0 || p < 256)
            return;
        d[i] = p >= 65280 ? s[i] : VecForm(s[i], d[i], p >> 8);
    };
    const int group = form == Form::Group4 ? 4 : form == Form::Group8 ? 8 : 0;
    // Without a group size nothing is grouped, and the last loop handles the entire line sample by
    // sample.
    const int grouped = group ? count - count % group : 0;
    for (int g = 0; g < grouped; g += group) {
        bool all_zero = true;
        for (int i = g; i < g + group; ++i)
            all_zero = all_zero && a[i] == 0;
        if (all_zero)
            continue;
        // The group formula adds one to the master, the single-sample one adds it to the alpha.
        // For master 128 and alpha 1 the group gives 129 >> 8 = 0, while a single sample gives 256
        // >> 8 = 1. Groups have no copy branch either, so an alpha of 255 still mixes in a little
        // of d.
        for (int i = g; i < g + group; ++i)
            d[i] = VecForm(s[i], d[i], with_master ? ((master + 1) * a[i]) >> 8 : a[i]);
    }
    for (int i = grouped; i < count; ++i)
        ref(i);
}

void ModelScaleAlpha(bool integer_form, int alpha_byte, const u8* s, u8* d, int count, int master)
{
    for (int i = 0; i < count; ++i) {
        for (int k = 0; k < 4; ++k)
            d[4 * i + k] = s[4 * i + k];
        // Only the alpha byte is scaled; the colour bytes are copied as they are. The forms differ
        // at full strength: 255 with master 255 stays 255 in the reference form, but becomes 65025
        // >> 8 = 254 in the integer form.
        const int a = s[4 * i + alpha_byte];
        d[4 * i + alpha_byte]
            = integer_form ? ((master * a) & 0xFFFF) >> 8 : (master * (a + 1)) >> 8;
    }
}

// ---- random lines with guard bytes ----

constexpr int kGuard = 24;
// Count 0 must write nothing; the others fall below, on and just past group sizes, so whole groups
// and leftovers both occur.
const int kCounts[] = { 0, 1, 2, 3, 7, 15, 16, 17, 33 };
// The largest offset is 7, which fits into the 8 spare bytes that Check asks for, so a shifted
// line still ends before the rear guard.
const int kOffsets[] = { 0, 1, 4, 7 };

struct Buffers {
    std::vector<u8> src, dst, model, alpha;
};

// Alphas are often exactly 0 or 255, and often in runs, so every special path is taken.
u8 RandomAlpha(std::mt19937& rng)
{
    // Three in ten are 0, three in ten are 255, and the rest are random bytes, which may hit
    // either end too.
    const unsigned r = rng() % 10;
    return r < 3 ? 0 : r < 6 ? 255 : u8(rng());
}

Buffers MakeBuffers(std::mt19937& rng, std::size_t bytes, int pixel_alpha_byte)
{
    Buffers b;
    const std::size_t total = bytes + 2 * kGuard;
    b.src.resize(total);
    b.dst.resize(total);
    b.alpha.resize(total);
    for (auto& v : b.src)
        v = u8(rng());
    for (auto& v : b.dst)
        v = u8(rng());
    // The previous alpha is kept about two times in three, which makes whole groups of zeros or
    // opaque samples common.
    u8 run = RandomAlpha(rng);
    for (auto& v : b.alpha) {
        if (rng() % 3 == 0)
            run = RandomAlpha(rng);
        v = run;
    }
    if (pixel_alpha_byte >= 0) {
        // Positions count from the start of the buffer, guard included. kGuard is a multiple of 4,
        // so these bytes fall on the pixels' alpha at source offsets 0 and 4; at offsets 1 and 7
        // the alpha read is an ordinary random byte.
        for (std::size_t i = pixel_alpha_byte; i < total; i += 4) {
            if (rng() % 3 == 0)
                run = RandomAlpha(rng);
            b.src[i] = run;
        }
    }
    // The model must start from the same destination as the routine, so this copy comes after dst
    // is filled and before either one runs.
    b.model = b.dst;
    return b;
}

const int kMasters[] = { 0, 1, 127, 128, 254, 255 };
const int kConstAlphas[] = { 0, 1, 100, 128, 254, 255 };

// The tables are chosen by the test executable's start-up, as in the program.
class LineRoutines : public ::testing::Test {
protected:
    // The fixed seed makes failures repeatable. GoogleTest builds a new fixture for each test, so
    // the lines do not depend on which tests ran before.
    std::mt19937 rng { 20240611 };

    // Runs `run(src, dst, count)` and `model(src, model, count)` on every count and offset
    // pair and compares whole buffers, guards included.
    template <class Run, class Model>
    void Check(const std::string& what, int bytes_per_item, int alpha_byte, Run run, Model model)
    {
        for (int count : kCounts) {
            for (int so : kOffsets) {
                for (int doff : kOffsets) {
                    Buffers b
                        = MakeBuffers(rng, std::size_t(count) * bytes_per_item + 8, alpha_byte);
                    const u8* s = b.src.data() + kGuard + so;
                    run(s, b.dst.data() + kGuard + doff, b.alpha.data() + kGuard, count);
                    model(s, b.model.data() + kGuard + doff, b.alpha.data() + kGuard, count);
                    // Comparing whole vectors also catches a write before or after the line, since
                    // the model leaves the guards alone. A failure leaves only this Check call;
                    // the calling test goes on with its next one.
                    ASSERT_EQ(b.dst, b.model)
                        << what << " count " << count << " offsets " << so << "," << doff;
                }
            }
        }
    }
};

} // namespace

TEST(LineRoutinesForms, BothBlendFormsOverEveryTriple)
{
    // Every (s, d) pair once per line: s the low byte of the index, d the high byte.
    constexpr int kPairs = 65536;
    std::vector<u8> src(kPairs), base(kPairs), dst(kPairs);
    // Index 0x1234 stands for s = 0x34 and d = 0x12, so 65536 bytes cover all pairs. Passing them
    // as 16384 pixels works because the constant blend treats the four bytes of a pixel alike.
    for (int i = 0; i < kPairs; ++i) {
        src[i] = u8(i);
        base[i] = u8(i >> 8);
    }
    const int vector_slot = kVectorSlots ? 7 : 1;
    long mismatches = 0;
    for (int a = 0; a < 256; ++a) {
        // Slot 1 copies at alpha 255 instead of using the formula, so that value is left out here.
        // The vector slot has no such copy and is compared over the full range.
        if (a < 255) {
            dst = base;
            BlendLineConst[1](src.data(), dst.data(), kPairs / 4, a);
            for (int i = 0; i < kPairs; ++i)
                mismatches += dst[i] != RefForm(src[i], base[i], a);
        }
        if (kVectorSlots) {
            dst = base;
            BlendLineConst[vector_slot](src.data(), dst.data(), kPairs / 4, a);
            for (int i = 0; i < kPairs; ++i)
                mismatches += dst[i] != VecForm(src[i], base[i], a);
        }
    }
    EXPECT_EQ(mismatches, 0);
    // The two forms part on the darkest step.
    EXPECT_EQ(RefForm(0, 255, 1), 253);
    // Here 65280 - 255 + 128 = 65153, and >> 8 gives 254. The reference form gets 254 * 255 + 128
    // = 64898, which shifts down to 253.
    EXPECT_EQ(VecForm(0, 255, 1), 254);
}

TEST_F(LineRoutines, SlotZeroIsTheSelectedSlot)
{
    // Start-up chose the members; everyone else reads the tables and the level, never writes.
    static_assert(!std::is_assignable_v<decltype((Fill32Line[0])), TFillLineProc>);
    // The double parentheses make decltype yield a reference to the element, so the assertion asks
    // whether the element itself can be assigned. Dropping them would test a temporary of the
    // declared type instead.
    static_assert(!std::is_assignable_v<decltype((SubSampleLine[0])), TSubSampleProc>);
    static_assert(!std::is_assignable_v<decltype((InstructionSetLevel)), TInstructionSetLevel>);
    const bool forced = PortableRoutinesForced();
    EXPECT_EQ(SelectedDispatchSlot(), forced ? 1 : CpuDispatchSlot());
    if (forced) {
        EXPECT_EQ(InstructionSetLevel, ISL_NONE);
    }
    const int slot = SelectedDispatchSlot();
    EXPECT_EQ(Fill32Line[0], Fill32Line[slot]);
    EXPECT_EQ(Fill24Line[0], Fill24Line[slot]);
    EXPECT_EQ(Fill16Line[0], Fill16Line[slot]);
    EXPECT_EQ(BlendBytesConst[0], BlendBytesConst[slot]);
    EXPECT_EQ(BlendLineAlpha[0], BlendLineAlpha[slot]);
    EXPECT_EQ(BlendLineAlphaLsb[0], BlendLineAlphaLsb[slot]);
    EXPECT_EQ(BlendLineConst[0], BlendLineConst[slot]);
    EXPECT_EQ(BlendLineAlphaMaster[0], BlendLineAlphaMaster[slot]);
    EXPECT_EQ(BlendLineAlphaMasterLsb[0], BlendLineAlphaMasterLsb[slot]);
    EXPECT_EQ(ScaleAlphaLine[0], ScaleAlphaLine[slot]);
    EXPECT_EQ(ScaleAlphaLineLsb[0], ScaleAlphaLineLsb[slot]);
    EXPECT_EQ(BlendPlaneAlpha[0], BlendPlaneAlpha[slot]);
    EXPECT_EQ(BlendPlaneAlphaMaster[0], BlendPlaneAlphaMaster[slot]);
    EXPECT_EQ(SubSampleLine[0], SubSampleLine[slot]);
}

TEST_F(LineRoutines, Fills)
{
    for (int slot = 0; slot < kDispatchSlots; ++slot) {
        if (!SlotRunsHere(slot, false))
            continue;
        // Four different bytes make a wrong byte order visible. The low byte goes first: D4 C3 B2
        // A1 for 32 bits, D4 C3 B2 for 24 and D4 C3 for 16.
        const std::uint32_t value = 0xA1B2C3D4u;
        const std::string at = " slot " + std::to_string(slot);
        struct Fill {
            const char* name;
            const TFillLineProc* table;
            int size;
        } fills[] = { { "Fill32Line", Fill32Line, 4 }, { "Fill24Line", Fill24Line, 3 },
            { "Fill16Line", Fill16Line, 2 } };
        for (const Fill& f : fills) {
            Check(
                f.name + at, f.size, -1,
                [&](const u8*, u8* d, const u8*, int n) { f.table[slot](d, n, value); },
                [&](const u8*, u8* d, const u8*, int n) {
                    for (int i = 0; i < n; ++i)
                        for (int k = 0; k < f.size; ++k)
                            d[f.size * i + k] = u8(value >> (8 * k));
                });
        }
    }
}

TEST_F(LineRoutines, BlendsByPixelAlpha)
{
    for (int slot = 0; slot < kDispatchSlots; ++slot) {
        if (!SlotRunsHere(slot, false))
            continue;
        const std::string at = " slot " + std::to_string(slot);
        Check(
            "BlendLineAlpha" + at, 4, 3,
            [&](const u8* s, u8* d, const u8*, int n) { BlendLineAlpha[slot](s, d, n); },
            [&](const u8* s, u8* d, const u8*, int n) {
                ModelBlendLineAlpha(PixelBlendForm(slot), 3, s, d, n);
            });
        Check(
            "BlendLineAlphaLsb" + at, 4, 0,
            [&](const u8* s, u8* d, const u8*, int n) { BlendLineAlphaLsb[slot](s, d, n); },
            [&](const u8* s, u8* d, const u8*, int n) {
                // The alpha-first routines are held to the reference form in every slot, unlike
                // BlendLineAlpha.
                ModelBlendLineAlpha(Form::Ref, 0, s, d, n);
            });
        for (int master : kMasters) {
            const std::string m = at + " master " + std::to_string(master);
            Check(
                "BlendLineAlphaMaster" + m, 4, 3,
                [&](const u8* s, u8* d, const u8*, int n) {
                    BlendLineAlphaMaster[slot](s, d, n, master);
                },
                [&](const u8* s, u8* d, const u8*, int n) {
                    ModelBlendLineAlphaMaster(PixelBlendForm(slot), s, d, n, master);
                });
            Check(
                "BlendLineAlphaMasterLsb" + m, 4, 0,
                [&](const u8* s, u8* d, const u8*, int n) {
                    BlendLineAlphaMasterLsb[slot](s, d, n, master);
                },
                [&](const u8* s, u8* d, const u8*, int n) {
                    ModelBlendLineAlphaMasterLsb(s, d, n, master);
                });
            Check(
                "ScaleAlphaLine" + m, 4, 3,
                [&](const u8* s, u8* d, const u8*, int n) {
                    ScaleAlphaLine[slot](s, d, n, master);
                },
                [&](const u8* s, u8* d, const u8*, int n) {
                    ModelScaleAlpha(ConstForm(slot) != Form::Ref, 3, s, d, n, master);
                });
            Check(
                "ScaleAlphaLineLsb" + m, 4, 0,
                [&](const u8* s, u8* d, const u8*, int n) {
                    ScaleAlphaLineLsb[slot](s, d, n, master);
                },
                [&](const u8* s, u8* d, const u8*, int n) {
                    ModelScaleAlpha(false, 0, s, d, n, master);
                });
        }
    }
}

TEST_F(LineRoutines, BlendsWithOneAlpha)
{
    for (int slot = 0; slot < kDispatchSlots; ++slot) {
        if (!SlotRunsHere(slot, false))
            continue;
        for (int alpha : kConstAlphas) {
            const std::string at
                = " slot " + std::to_string(slot) + " alpha " + std::to_string(alpha);
            Check(
                "BlendLineConst" + at, 4, -1,
                [&](const u8* s, u8* d, const u8*, int n) { BlendLineConst[slot](s, d, n, alpha); },
                [&](const u8* s, u8* d, const u8*, int n) {
                    ModelBlendLineConst(ConstForm(slot), s, d, n, alpha);
                });
            Check(
                "BlendBytesConst" + at, 1, -1,
                [&](const u8* s, u8* d, const u8*, int n) {
                    BlendBytesConst[slot](s, d, n, alpha);
                },
                [&](const u8* s, u8* d, const u8*, int n) {
                    ModelBlendBytesConst(BytesForm(slot), s, d, n, alpha);
                });
        }
    }
}

TEST_F(LineRoutines, PlaneBlends)
{
    for (int slot = 0; slot < kDispatchSlots; ++slot) {
        if (!SlotRunsHere(slot, false))
            continue;
        const std::string at = " slot " + std::to_string(slot);
        Check(
            "BlendPlaneAlpha" + at, 1, -1,
            [&](const u8* s, u8* d, const u8* a, int n) { BlendPlaneAlpha[slot](s, d, n, a); },
            [&](const u8* s, u8* d, const u8* a, int n) {
                // The master of 0 is a filler that the model ignores when with_master is false.
                ModelBlendPlane(PlaneForm(slot), s, d, a, n, 0, false);
            });
        for (int master : kMasters) {
            Check(
                "BlendPlaneAlphaMaster" + at + " master " + std::to_string(master), 1, -1,
                [&](const u8* s, u8* d, const u8* a, int n) {
                    BlendPlaneAlphaMaster[slot](s, d, n, master, a);
                },
                [&](const u8* s, u8* d, const u8* a, int n) {
                    ModelBlendPlane(PlaneForm(slot), s, d, a, n, master, true);
                });
        }
    }
}

TEST_F(LineRoutines, SubSampling)
{
    // Only the low two bits of each number count: 4,5 must act as 0,1 and 6,6 as 2,2. The routine
    // gets the raw pair, while the model uses the masked shifts.
    const int pairs[][2]
        = { { 0, 0 }, { 0, 1 }, { 1, 0 }, { 1, 1 }, { 2, 0 }, { 2, 2 }, { 4, 5 }, { 6, 6 } };
    for (int slot = 0; slot < kDispatchSlots; ++slot) {
        if (!SlotRunsHere(slot, true))
            continue;
        for (const auto& p : pairs) {
            const int xs = p[0] & 3, ys = p[1] & 3;
            // Four source lines (the source block spans up to four), stride not a multiple of 16.
            const int stride = 4 * 33 + 5;
            Check(
                "SubSampleLine slot " + std::to_string(slot) + " pair " + std::to_string(p[0]) + ","
                    + std::to_string(p[1]),
                1, -1,
                [&](const u8*, u8* d, const u8*, int n) {
                    // Check sizes its source for one byte per item, too little for up to 4 x 4
                    // source bytes per output, so both lambdas build this same pattern themselves.
                    // The last byte read is at most 3 + 3 * 137 + 131 = 545, inside the 556
                    // allocated.
                    std::vector<u8> lines(stride * 4 + 8);
                    for (std::size_t i = 0; i < lines.size(); ++i)
                        lines[i] = u8(i * 37 + n);
                    SubSampleLine[slot](lines.data() + 3, d, n, stride, p[0], p[1]);
                },
                [&](const u8*, u8* d, const u8*, int n) {
                    std::vector<u8> lines(stride * 4 + 8);
                    for (std::size_t i = 0; i < lines.size(); ++i)
                        lines[i] = u8(i * 37 + n);
                    const u8* src = lines.data() + 3;
                    for (int j = 0; j < n; ++j) {
                        int sum = 0;
                        for (int y = 0; y < (1 << ys); ++y)
                            for (int x = 0; x < (1 << xs); ++x)
                                sum += src[y * stride + (j << xs) + x];
                        // The average is cut off, not rounded.
                        d[j] = u8(sum >> (xs + ys));
                    }
                });
        }
    }
}

TEST_F(LineRoutines, UnsupportedSubsamplePair)
{
    u8 src[64] = {}, dst[8];
    // Slot 0 is left out because what it does here depends on the slot it was copied from: slot 1
    // throws, the others return without writing. In both cases the destination must keep its 0x5A
    // bytes.
    for (int slot = 1; slot < kDispatchSlots; ++slot) {
        if (!SlotRunsHere(slot, true))
            continue;
        std::memset(dst, 0x5A, sizeof dst);
        if (slot == 1) {
            try {
                SubSampleLine[1](src, dst, 4, 16, 2, 1);
                ADD_FAILURE() << "no failure for an unsupported pair";
            } catch (const std::logic_error& e) {
                EXPECT_STREQ(e.what(), "unsupported subsample");
            }
        } else {
            SubSampleLine[slot](src, dst, 4, 16, 2, 1);
        }
        for (u8 v : dst)
            ASSERT_EQ(v, 0x5A) << "slot " << slot;
    }
}

TEST_F(LineRoutines, KnownPixels)
{
    // Half-transparent white over opaque black, reference member: each byte by the reference form.
    const std::uint32_t src = 0x80FFFFFFu;
    std::uint32_t dst = 0xFF000000u;
    BlendLineAlpha[1](&src, &dst, 1);
    // The colour is (32640 + 128) >> 8 = 128 plus 0. The alpha is 64 + 127 = 191, so the expected
    // pixel is 0xBF808080.
    const std::uint32_t b = u8(RefForm(255, 0, 128)), a = u8(RefForm(128, 255, 128));
    EXPECT_EQ(dst, (a << 24) | (b << 16) | (b << 8) | b);
    // Master 255 on an opaque pixel copies it, in every slot.
    for (int slot = 1; slot < kDispatchSlots; ++slot) {
        if (!SlotRunsHere(slot, false))
            continue;
        const std::uint32_t opaque[2] = { 0xFF123456u, 0xFF654321u };
        std::uint32_t out[2] = { 0xFF000000u, 0xFF000000u };
        BlendLineAlphaMaster[slot](opaque, out, 2, 255);
        if (PixelBlendForm(slot) == Form::Pairs)
            continue; // pairs take the vector form, which may differ by one
        EXPECT_EQ(out[0], opaque[0]) << "slot " << slot;
    }
    // Subsample examples: a 4x4 block of 255 gives 255; 1, 2 / 3, 4 gives 2.
    u8 full[4 * 8];
    std::memset(full, 255, sizeof full);
    u8 out = 0;
    SubSampleLine[1](full, &out, 1, 8, 2, 2);
    EXPECT_EQ(out, 255);
    // With a stride of 4 the second row starts at the 3, and the two zeros are padding that must
    // not be summed. The result is 10 >> 2 = 2.
    const u8 block[] = { 1, 2, 0, 0, 3, 4 };
    SubSampleLine[1](block, &out, 1, 4, 1, 1);
    EXPECT_EQ(out, 2);
}

TEST_F(LineRoutines, ConstantTables)
{
    const std::uint64_t* lanes = AlphaLanesTable();
    for (int i = 0; i < 256; ++i) {
        // Each entry repeats its index in four 16-bit lanes, so entry 5 is 0x0005000500050005.
        std::uint16_t l[4];
        std::memcpy(l, &lanes[i], 8);
        for (std::uint16_t v : l)
            ASSERT_EQ(v, i);
    }
    const u8* c = BlendConstants();
    // SSE instructions that require aligned memory operands fault on any other address, so the
    // alignment is part of the table's contract.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(c) % 16, 0u);
    std::uint16_t w[32];
    std::memcpy(w, c, 64);
    // The 64 bytes form four 16-byte rows. Words 0 to 7 are the first row, holding the 128 both
    // blend forms add for rounding; words 24 to 31 are the last.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(w[i], 128);
        EXPECT_EQ(w[24 + i], 1);
    }
    std::uint64_t q[8];
    std::memcpy(q, c, 64);
    // q[2] and q[3] are the second row: a mask for byte 3 of two pixels, with the upper half zero.
    // q[4] and q[5] are the third, with a 1 in the top 16-bit lane of each half.
    EXPECT_EQ(q[2], 0xFF000000FF000000ull);
    EXPECT_EQ(q[3], 0u);
    EXPECT_EQ(q[4], 0x0001000000000000ull);
    EXPECT_EQ(q[5], 0x0001000000000000ull);
}
