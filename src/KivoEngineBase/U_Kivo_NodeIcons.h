// The 32 x 32 icons of the engine's node types, built into the program and loaded by one
// start-up step before the node types are registered.
#pragma once

#include <memory>
#include <string_view>

class TBitmap32;

// Loads the icons in their order ("BM_VIDEO", "BM_Menu", "BM_GROUP", "BM_TRANSFORM",
// "BM_TEXTURETRANSFORM", "BM_SHAPE", "BM_TEXTURE", "BM_BOX", "BM_PLANE", "BM_SWITCH",
// "BM_AUDIO", "BM_TIMER", "BM_FONTSTYLE", "BM_TEXT"). The step is guarded as a whole: an icon
// that fails to load ends it, and that icon and the ones after it stay nil.
void LoadKivoNodeIcons();
// Frees every icon (program shut-down).
void FreeKivoNodeIcons();
// The icon of that name; nil before the start-up step, for a name not in the list and for an
// icon that did not load. Shared by every node of the type; not owned by the caller.
TBitmap32* KivoNodeIcon(std::string_view name);

namespace kivoicons {

// A 32 x 32 icon built into the program, as a new bitmap; nil when there is none of that name.
// For the node types whose modules load and free their own icon.
std::unique_ptr<TBitmap32> LoadBuiltInIcon(std::string_view name);

} // namespace kivoicons
