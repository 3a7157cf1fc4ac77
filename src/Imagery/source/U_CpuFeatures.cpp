/*
 * Finds out at start-up how far the processor's instruction set reaches and turns that level into
 * a slot number for tables of routines. InitCpuFeatures must run first: it reads an environment
 * variable that can force the portable routines, and otherwise asks DetectInstructionSet, which
 * picks a per-vendor test by the CPUID vendor text. The tests get CPUID through a reader passed
 * in, so they also work on supplied register values. The result sits in two process-wide variables
 * that the slot functions read.
 */
#include "U_CpuFeatures.h"

#include <cstdlib>
#include <cstring>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#define ALBARIX_X86 1
#endif

namespace {

// The process-wide settings of the routine tables: written by InitCpuFeatures during start-up,
// before any imaging thread exists, and only read afterwards.
TInstructionSetLevel gInstructionSetLevel = ISL_NONE;
// Kept apart from the level, because a forced run and a processor without extensions both have
// ISL_NONE yet get different slots, 1 and 2.
bool gPortableForced = false;

// The five vendor identifiers, as one run of text.
constexpr char kVendors[] = "GenuineIntelCyrixInsteadAuthenticAMDGenuineTMx86CentaurHauls";

// Each identifier is 12 characters long, so index 2 compares with the run from offset 24,
// "AuthenticAMD".
bool VendorIs(const char (&id)[12], int index)
{
    return std::memcmp(id, kVendors + index * 12, 12) == 0;
}

bool Bit(std::uint32_t reg, int bit)
{
    return (reg >> bit) & 1u;
}

// `highest` is the largest standard leaf, from EAX of leaf 0; below 1 the feature leaf is not
// read. Each bit is tested on its own, so the last one set decides even if an earlier one is
// clear.
TInstructionSetLevel IntelLevel(std::uint32_t highest, const TCpuIdReader& read)
{
    TInstructionSetLevel level = ISL_NONE;
    if (highest < 1)
        return level;
    const TCpuIdRegs r = read(1);
    // Each test that holds overwrites the earlier ones.
    if (Bit(r.edx, 23))
        level = ISL_MMX;
    if (Bit(r.edx, 25))
        level = ISL_SSE;
    if (Bit(r.edx, 26))
        level = ISL_SSE2;
    if (Bit(r.ecx, 0))
        level = ISL_SSE3;
    if (Bit(r.ecx, 9))
        level = ISL_SSSE3;
    if (Bit(r.ecx, 19))
        level = ISL_SSE41;
    if (Bit(r.ecx, 20))
        level = ISL_SSE42;
    return level;
}

TInstructionSetLevel AmdLevel(std::uint32_t highest, const TCpuIdReader& read)
{
    TCpuIdRegs std1, ext1;
    if (highest >= 1)
        std1 = read(1);
    // Leaf 0x80000000 reports the largest extended leaf, so the extended feature bits are read
    // only where they exist.
    if (read(0x80000000u).eax >= 0x80000001u)
        ext1 = read(0x80000001u);
    TInstructionSetLevel level = ISL_NONE;
    if (Bit(std1.edx, 23))
        level = ISL_MMX;
    if (Bit(ext1.edx, 31))
        level = ISL_3DNOW;
    if (Bit(ext1.edx, 30))
        level = ISL_3DNOWEXT;
    // Tested after the 3DNow! bits, so a processor with both counts as SSE.
    if (Bit(std1.edx, 25))
        level = ISL_SSE;
    if (Bit(std1.edx, 26))
        level = ISL_SSE2;
    if (Bit(std1.ecx, 0))
        level = ISL_SSE3;
    if (Bit(ext1.ecx, 6))
        level = ISL_SSE4A;
    if (Bit(ext1.ecx, 11))
        level = ISL_SSE5;
    return level;
}

TInstructionSetLevel CentaurLevel(std::uint32_t highest, const TCpuIdReader& read)
{
    TInstructionSetLevel level = ISL_NONE;
    if (highest < 1)
        return level;
    const TCpuIdRegs r = read(1);
    if (Bit(r.edx, 23))
        level = ISL_MMX;
    if (Bit(r.edx, 31))
        level = ISL_3DNOW;
    if (Bit(r.edx, 25))
        level = ISL_SSE;
    return level;
}

TInstructionSetLevel TransmetaLevel(std::uint32_t highest, const TCpuIdReader& read)
{
    // The short circuit keeps leaf 1 from being read when the processor does not report it.
    if (highest >= 1 && Bit(read(1).edx, 23))
        return ISL_MMX;
    return ISL_NONE;
}

TCpuIdRegs ReadProcessor(std::uint32_t leaf)
{
    TCpuIdRegs r;
#ifdef ALBARIX_X86
    __cpuid_count(leaf, 0, r.eax, r.ebx, r.ecx, r.edx);
#else
    (void)leaf;
#endif
    return r;
}

} // namespace

bool IsCpuIdAvailable()
{
#ifdef ALBARIX_X86
    // <cpuid.h> tests whether the ID flag of EFLAGS can be toggled where that can fail (i386).
    return __get_cpuid_max(0, nullptr) != 0;
#else
    return false;
#endif
}

TInstructionSetLevel DetectInstructionSet(bool cpuid_available, const TCpuIdReader& read)
{
    if (!cpuid_available)
        return ISL_NONE;
    const TCpuIdRegs r0 = read(0);
    char id[12];
    // The vendor text comes in the order EBX, EDX, ECX: "Genu", "ineI", "ntel".
    std::memcpy(id, &r0.ebx, 4);
    std::memcpy(id + 4, &r0.edx, 4);
    std::memcpy(id + 8, &r0.ecx, 4);
    if (VendorIs(id, 0))
        return IntelLevel(r0.eax, read);
    if (VendorIs(id, 2))
        return AmdLevel(r0.eax, read);
    if (VendorIs(id, 4))
        return CentaurLevel(r0.eax, read);
    if (VendorIs(id, 3))
        return TransmetaLevel(r0.eax, read);
    return ISL_NONE; // "CyrixInstead" and every other vendor
}

TInstructionSetLevel DetectInstructionSet()
{
    return DetectInstructionSet(IsCpuIdAvailable(), &ReadProcessor);
}

// A read-only view of the private variable, so it shows the new level once InitCpuFeatures has run
// and ISL_NONE before.
const TInstructionSetLevel& InstructionSetLevel = gInstructionSetLevel;

bool PortableRoutinesForced()
{
    return gPortableForced;
}

void InitCpuFeatures()
{
    const char* v = std::getenv(kPortableRoutinesVariable);
    // Unset, empty and exactly "0" leave detection on; any other text, even "00" or "no", forces
    // the portable routines, and CPUID is then not queried.
    gPortableForced = v != nullptr && *v != '\0' && std::strcmp(v, "0") != 0;
    gInstructionSetLevel = gPortableForced ? ISL_NONE : DetectInstructionSet();
}

// Levels without a case of their own, ISL_NONE among them, get slot 2. Slot 1 is not given here,
// only by SelectedDispatchSlot.
int CpuDispatchSlot(TInstructionSetLevel level)
{
    switch (level) {
    case ISL_MMX:
        return 3;
    case ISL_3DNOW:
        return 4;
    case ISL_3DNOWEXT:
        return 5;
    case ISL_SSE:
        return 6;
    case ISL_SSE2:
        return 7;
    case ISL_SSE3:
        return 8;
    case ISL_SSSE3:
        return 9;
    case ISL_SSE4A:
        return 8; // the SSE3 members
    case ISL_SSE41:
        return 10;
    case ISL_SSE42:
        return 11;
    case ISL_SSE5:
        return 12;
    default:
        return 2;
    }
}

int CpuDispatchSlot()
{
    return CpuDispatchSlot(InstructionSetLevel);
}

int SelectedDispatchSlot()
{
    return PortableRoutinesForced() ? 1 : CpuDispatchSlot();
}
