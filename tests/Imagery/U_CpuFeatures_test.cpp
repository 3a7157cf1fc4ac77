/*
 * Checks how a processor's CPUID answers turn into an instruction set level, and how a level turns
 * into a dispatch slot. The first test hands DetectInstructionSet a reader backed by a table
 * instead of the real instruction, so processors of several vendors can be played on one machine.
 * The second goes through the slot numbers, and the last compares the values set at start-up with
 * a new detection on the machine that runs the tests.
 */
#include "U_CpuFeatures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

namespace {

// A processor played through its CPUID answers; unknown leaves read as zero.
struct FakeProcessor {
    std::map<std::uint32_t, TCpuIdRegs> leaves;
    // Detect notes each leaf it is asked for, so a test can check which questions were put as well
    // as the result.
    std::set<std::uint32_t> read;

    FakeProcessor(const char* vendor, std::uint32_t highest)
    {
        TCpuIdRegs r0;
        r0.eax = highest;
        // CPUID returns the vendor text in the order EBX, EDX, ECX: "GenuineIntel" is split into
        // "Genu", "ineI" and "ntel". The text must therefore have at least 12 characters.
        std::memcpy(&r0.ebx, vendor, 4);
        std::memcpy(&r0.edx, vendor + 4, 4);
        std::memcpy(&r0.ecx, vendor + 8, 4);
        leaves[0] = r0;
    }
    // Returns the object itself so that calls can be chained. ECX comes before EDX and EAX last,
    // as only the leaf that reports the highest extended leaf needs EAX. Giving a leaf twice
    // replaces the first answer.
    FakeProcessor& Leaf(
        std::uint32_t leaf, std::uint32_t ecx, std::uint32_t edx, std::uint32_t eax = 0)
    {
        leaves[leaf] = TCpuIdRegs { eax, 0, ecx, edx };
        return *this;
    }
    TInstructionSetLevel Detect(bool available = true)
    {
        return DetectInstructionSet(available, [this](std::uint32_t leaf) {
            read.insert(leaf);
            auto it = leaves.find(leaf);
            return it == leaves.end() ? TCpuIdRegs {} : it->second;
        });
    }
};

constexpr std::uint32_t B(int bit)
{
    // The unsigned 1 keeps B(31) well defined; bit must lie between 0 and 31.
    return 1u << bit;
}

} // namespace

TEST(CpuFeatures, FakeProcessors)
{
    // Extended leaves are numbered from 0x80000000, and EAX of that first one reports the highest
    // of them, just as leaf 0 does for the standard leaves.
    const std::uint32_t kExtended = 0x80000000u, kExtended1 = 0x80000001u;
    // Some cases fill in a leaf that the reported maximum excludes, and its bits must then be
    // ignored. "Intel, no leaf 1" sets bits in leaf 1 while leaf 0 reports 0, so the level is
    // ISL_NONE; "AMD, no extended leaf 1" reports only kExtended, so bit 31 of kExtended1 is
    // passed over and MMX remains.
    struct Case {
        const char* what;
        FakeProcessor cpu;
        TInstructionSetLevel level;
    } cases[] = {
        { "Intel, everything",
            FakeProcessor("GenuineIntel", 1)
                .Leaf(1, B(0) | B(9) | B(19) | B(20), B(23) | B(25) | B(26)),
            ISL_SSE42 },
        { "Intel, MMX and SSE", FakeProcessor("GenuineIntel", 2).Leaf(1, 0, B(23) | B(25)),
            ISL_SSE },
        { "Intel, SSSE3 without SSE3",
            FakeProcessor("GenuineIntel", 1).Leaf(1, B(9), B(23) | B(26)), ISL_SSSE3 },
        { "Intel, SSE4.1", FakeProcessor("GenuineIntel", 1).Leaf(1, B(0) | B(9) | B(19), B(26)),
            ISL_SSE41 },
        { "Intel, no leaf 1", FakeProcessor("GenuineIntel", 0).Leaf(1, B(20), B(23)), ISL_NONE },
        { "AMD, 3DNow! and SSE, no SSE2",
            FakeProcessor("AuthenticAMD", 1)
                .Leaf(1, 0, B(23) | B(25))
                .Leaf(kExtended, 0, 0, kExtended1)
                .Leaf(kExtended1, 0, B(31) | B(30)),
            ISL_SSE },
        { "AMD, SSE4a without SSSE3",
            FakeProcessor("AuthenticAMD", 1)
                .Leaf(1, B(0), B(23) | B(25) | B(26))
                .Leaf(kExtended, 0, 0, kExtended1)
                .Leaf(kExtended1, B(6), 0),
            ISL_SSE4A },
        { "AMD, SSE5",
            FakeProcessor("AuthenticAMD", 1)
                .Leaf(1, B(0), B(26))
                .Leaf(kExtended, 0, 0, kExtended1)
                .Leaf(kExtended1, B(6) | B(11), 0),
            ISL_SSE5 },
        { "AMD, extended 3DNow! only",
            FakeProcessor("AuthenticAMD", 1)
                .Leaf(1, 0, B(23))
                .Leaf(kExtended, 0, 0, kExtended1)
                .Leaf(kExtended1, 0, B(31) | B(30)),
            ISL_3DNOWEXT },
        { "AMD, no extended leaf 1",
            FakeProcessor("AuthenticAMD", 1)
                .Leaf(1, 0, B(23))
                .Leaf(kExtended, 0, 0, kExtended)
                .Leaf(kExtended1, 0, B(31)),
            ISL_MMX },
        { "AMD, no standard leaf 1",
            FakeProcessor("AuthenticAMD", 0)
                .Leaf(1, 0, B(26))
                .Leaf(kExtended, 0, 0, kExtended1)
                .Leaf(kExtended1, 0, B(31)),
            ISL_3DNOW },
        { "Centaur, 3DNow!", FakeProcessor("CentaurHauls", 1).Leaf(1, 0, B(23) | B(31)),
            ISL_3DNOW },
        { "Centaur, SSE after 3DNow!",
            FakeProcessor("CentaurHauls", 1).Leaf(1, B(0), B(23) | B(31) | B(25) | B(26)),
            ISL_SSE },
        { "Transmeta", FakeProcessor("GenuineTMx86", 1).Leaf(1, 0, B(23) | B(25) | B(26)),
            ISL_MMX },
        { "Cyrix", FakeProcessor("CyrixInstead", 1).Leaf(1, 0, B(23) | B(25) | B(26)), ISL_NONE },
        { "other vendor", FakeProcessor("HygonGenuine", 1).Leaf(1, B(0), B(23) | B(25) | B(26)),
            ISL_NONE },
        { "vendor text shifted", FakeProcessor("enuineIntelC", 1).Leaf(1, 0, B(23)), ISL_NONE },
    };
    // The reference is not const because Detect records the leaves it reads.
    for (Case& c : cases)
        EXPECT_EQ(c.cpu.Detect(), c.level) << c.what;

    FakeProcessor intel("GenuineIntel", 1);
    intel.Leaf(1, 0, B(26));
    EXPECT_EQ(intel.Detect(false), ISL_NONE);
    EXPECT_TRUE(intel.read.empty()) << "no CPUID may be read without CPUID";

    FakeProcessor no_leaf1("GenuineIntel", 0);
    no_leaf1.Detect();
    // Leaf 0 says that nothing follows it, so neither leaf 1 nor an extended leaf may be asked
    // for.
    EXPECT_EQ(no_leaf1.read, std::set<std::uint32_t> { 0 });
}

TEST(CpuFeatures, DispatchSlots)
{
    // The index is the level. Levels 0 to 7 map to level + 2, level 8 shares slot 8 with level 6,
    // and from level 9 on the slot is level + 1, so 11 gives 12.
    const int expected[] = { 2, 3, 4, 5, 6, 7, 8, 9, 8, 10, 11, 12 };
    for (int level = 0; level <= 11; ++level)
        EXPECT_EQ(CpuDispatchSlot(TInstructionSetLevel(level)), expected[level]) << level;
    // Values past the last level fall back to slot 2, the slot of level 0.
    EXPECT_EQ(CpuDispatchSlot(TInstructionSetLevel(12)), 2);
    EXPECT_EQ(CpuDispatchSlot(TInstructionSetLevel(200)), 2);
}

// The level as the test executable's start-up set it.
TEST(CpuFeatures, ThisProcessor)
{
    // Forced portable routines have slot 1 to themselves; ISL_NONE reached by detection gives slot
    // 2 instead.
    if (PortableRoutinesForced()) {
        EXPECT_EQ(InstructionSetLevel, ISL_NONE);
        EXPECT_EQ(SelectedDispatchSlot(), 1);
        return;
    }
    EXPECT_EQ(InstructionSetLevel, DetectInstructionSet());
    EXPECT_EQ(SelectedDispatchSlot(), CpuDispatchSlot(InstructionSetLevel));
#if defined(__x86_64__)
    EXPECT_TRUE(IsCpuIdAvailable());
    // The level never promises what the processor lacks.
    if (InstructionSetLevel == ISL_SSE41 || InstructionSetLevel == ISL_SSE42) {
        EXPECT_TRUE(__builtin_cpu_supports("sse4.1"));
    }
    if (InstructionSetLevel == ISL_SSSE3) {
        EXPECT_TRUE(__builtin_cpu_supports("ssse3"));
    }
#endif
}
