// The component paths that the translation by component path leaves alone: controls whose
// texts the code sets itself (through Localise on a language change, from a node, from data),
// menu items that repeat another item, whole windows whose captions the code names. Without
// them the localiser would write a catalogue text over what the code put there.
// Main thread only.
#pragma once

#include <span>
#include <string_view>

class Tsaved_props;

namespace uikit {

// The dialogs whose "bt_ok" and "bt_cancel" take the shared translated texts on a language
// change (LocaliseFormButtons), by class.
std::span<const std::string_view> ButtonDialogs();
// The editor frames whose shared controls LocaliseFrame translates, by class.
std::span<const std::string_view> SharedTextFrames();

// Puts the exclusions into the localiser's property list: whole paths into its excluded list,
// and paths refused for one property only (a toolbar button whose hint repeats a menu item,
// a title whose font the code chooses) into that property's row.
void ExcludeCodeSetTexts(Tsaved_props& props);

} // namespace uikit
