// The processor's instruction-set level, worked out once at start-up from CPUID, and the slot
// convention of the processor-dependent routine tables: slot 0 the member chosen for this
// processor, slot 1 the portable member, slots 2 to 12 the members per level.
#pragma once

#include <cstdint>
#include <functional>

// An ordinal, not a capability order between vendors.
enum TInstructionSetLevel : std::uint8_t {
    ISL_NONE = 0,
    ISL_MMX = 1,
    ISL_3DNOW = 2,
    ISL_3DNOWEXT = 3,
    ISL_SSE = 4,
    ISL_SSE2 = 5,
    ISL_SSE3 = 6,
    ISL_SSSE3 = 7,
    ISL_SSE4A = 8,
    ISL_SSE41 = 9,
    ISL_SSE42 = 10,
    ISL_SSE5 = 11,
};

inline constexpr int kDispatchSlots = 13;

// The level of this processor; ISL_NONE until InitCpuFeatures ran. Written only by it, during
// start-up; everything else reads it through this const view.
extern const TInstructionSetLevel& InstructionSetLevel;

struct TCpuIdRegs {
    std::uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};
// Reads one CPUID leaf; tests give other processors through it.
using TCpuIdReader = std::function<TCpuIdRegs(std::uint32_t leaf)>;

// Whether the CPUID instruction can be used (always on x86-64, never off x86).
bool IsCpuIdAvailable();
// The level of this processor.
TInstructionSetLevel DetectInstructionSet();
// The level of the processor that `read` describes (ISL_NONE when CPUID is not available).
TInstructionSetLevel DetectInstructionSet(bool cpuid_available, const TCpuIdReader& read);

// Environment variable that makes every table run its portable member (slot 1), and the
// colour code its portable path (the level reads as ISL_NONE), whatever the processor.
inline constexpr const char* kPortableRoutinesVariable = "ALBARIX_PORTABLE_ROUTINES";
// Whether the variable was set when InitCpuFeatures ran.
bool PortableRoutinesForced();

// Reads the variable, detects the level and stores it in InstructionSetLevel (ISL_NONE when
// portable routines are forced). Runs once at start-up (AlbarixInit) before any imaging thread
// exists.
void InitCpuFeatures();

// The slot of a level (of InstructionSetLevel without argument).
int CpuDispatchSlot(TInstructionSetLevel level);
int CpuDispatchSlot();
// The slot that SelectCpuProc copies into slot 0: 1 when portable routines are forced.
int SelectedDispatchSlot();

// Copies the selected member into slot 0 of a unit's own table (start-up only).
template <class Proc> void SelectCpuProc(Proc (&table)[kDispatchSlots])
{
    table[0] = table[SelectedDispatchSlot()];
}
