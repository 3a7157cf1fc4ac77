// The desktop colours the program borrows: the cells' borders, the rubber band, the option
// defaults. Settings made on Windows name a system colour by a value with the high bit set and
// the colour's index in the low byte; this program resolves every such value, its own defaults
// included, through the one classic scheme below, so that a border keeps its colour whether it
// comes from a new album or from the options.
#pragma once

#include <cstddef>
#include <cstdint>

#include "U_Kivo_Node.h"

namespace syscolors {

// The classic scheme by index, as R, G, B.
inline constexpr std::uint8_t kClassicScheme[][3] = {
    { 0xC8, 0xC8, 0xC8 }, // scroll bar
    { 0x00, 0x00, 0x00 }, // background
    { 0x99, 0xB4, 0xD1 }, // active caption
    { 0xBF, 0xCD, 0xDB }, // inactive caption
    { 0xF0, 0xF0, 0xF0 }, // menu
    { 0xFF, 0xFF, 0xFF }, // window
    { 0x64, 0x64, 0x64 }, // window frame
    { 0x00, 0x00, 0x00 }, // menu text
    { 0x00, 0x00, 0x00 }, // window text
    { 0x00, 0x00, 0x00 }, // caption text
    { 0xB4, 0xB4, 0xB4 }, // active border
    { 0xF4, 0xF7, 0xFC }, // inactive border
    { 0xAB, 0xAB, 0xAB }, // application workspace
    { 0x33, 0x99, 0xFF }, // highlight
    { 0xFF, 0xFF, 0xFF }, // highlight text
    { 0xF0, 0xF0, 0xF0 }, // button face
    { 0xA0, 0xA0, 0xA0 }, // button shadow
    { 0x6D, 0x6D, 0x6D }, // grey text
    { 0x00, 0x00, 0x00 }, // button text
    { 0x43, 0x4E, 0x54 }, // inactive caption text
    { 0xFF, 0xFF, 0xFF }, // button highlight
    { 0x69, 0x69, 0x69 }, // 3D dark shadow
    { 0xE3, 0xE3, 0xE3 }, // 3D light
    { 0x00, 0x00, 0x00 }, // info text
    { 0xFF, 0xFF, 0xE1 }, // info background
    { 0x00, 0x00, 0x00 }, // (unused)
    { 0x00, 0x66, 0xCC }, // hot light
    { 0xB9, 0xD1, 0xEA }, // gradient active caption
    { 0xD7, 0xE4, 0xF2 }, // gradient inactive caption
    { 0x33, 0x99, 0xFF }, // menu highlight
    { 0xF0, 0xF0, 0xF0 }, // menu bar
};

// The values that name the two colours the grid uses.
inline constexpr std::uint32_t kActiveCaption = 0x80000002u;
inline constexpr std::uint32_t kBtnFace = 0x8000000Fu;

// An opaque colour: a system colour value through the scheme (black for an index past it),
// any other value as red in the low byte, then green, then blue.
constexpr TColor4b Resolve(std::uint32_t color)
{
    if (color & 0x80000000u) {
        const std::size_t index = color & 0xFFu;
        if (index >= std::size(kClassicScheme))
            return TColor4b { 0, 0, 0, 255 };
        const auto& rgb = kClassicScheme[index];
        return TColor4b { rgb[0], rgb[1], rgb[2], 255 };
    }
    return TColor4b { std::uint8_t(color & 0xFF), std::uint8_t((color >> 8) & 0xFF),
        std::uint8_t((color >> 16) & 0xFF), 255 };
}

// The caption bar of an active window: what is focused or selected.
inline constexpr TColor4b clActiveCaption = Resolve(kActiveCaption);
// The face of a push button: the borders of the other cells.
inline constexpr TColor4b clBtnFace = Resolve(kBtnFace);

} // namespace syscolors
