// The system colours the option defaults start from. This program has no system colour
// scheme of its own: the values name entries of the fixed classic scheme that ColorToColor4b
// resolves (the index in the low byte, the high bit set).
#pragma once

#include <cstdint>

namespace syscolors {

inline constexpr std::uint32_t kActiveCaption = 0x80000002u;
inline constexpr std::uint32_t kBtnFace = 0x8000000Fu;

} // namespace syscolors
