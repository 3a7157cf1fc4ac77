// The desktop colours the engine's cells and markers borrow. Linux desktops publish no
// system colour table a program without a window can read, so these are fixed values picked
// to sit well on a current light desktop theme (accent blue for what is active or selected,
// a light neutral grey for button faces). Everything that needs such a colour reads it here.
#pragma once

#include "U_Kivo_Node.h"

namespace syscolors {

// The caption bar of an active window: the desktop's accent colour.
inline constexpr TColor4b clActiveCaption { 53, 132, 228, 255 };
// The face of a push button: the light neutral grey behind controls.
inline constexpr TColor4b clBtnFace { 246, 245, 244, 255 };

} // namespace syscolors
