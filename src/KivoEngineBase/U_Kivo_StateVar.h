// The render state that travels with every prerender, render, audio, idle and input call, the
// level record of a prerender with progress, and the post-render levels.
#pragma once

#include <cstdint>
#include <functional>

#include "IKivoDevice.h"
#include "U_Kivo_Node.h"

class TKivo_AudioBuffer;

// The largest Integer: "everything prepared" as a prerender level, "prepare everything" as a
// requested level.
constexpr std::int32_t KIVO_MAX_LEVEL = 2147483647;

// Keys and buttons held during an input event.
using TShiftState = std::uint32_t;
namespace shift {
enum : TShiftState {
    Shift = 1,
    Alt = 2,
    Ctrl = 4,
    Left = 8,
    Right = 16,
    Middle = 32,
    Double = 64,
};
} // namespace shift

// Passed by value into prerender, render, post-render and audio calls (a node that changes it
// hands a private copy to its children) and by reference into idle and input calls, whose
// changes to Animated, Refresh, OffsetX and OffsetY the panel reads back.
struct TKivo_StateVar {
    IKivoD3D* D3D = nullptr; // the process-wide object (EngineD3D)
    IKivoDevice* D3DD = nullptr; // the device to draw with; nil when there is none
    kivo3d::Viewport ViewPort; // the viewport of the current pass
    float Alpha = 1.0f; // opacity factor; groups multiply it for their children
    double Time = 0; // the panel's time in seconds
    TKivo_AudioBuffer* Buffer = nullptr; // the panel's audio buffer
    bool Synchronize = false; // true only while a render panel prerenders its loader node
    TKivo_Font Font; // the font of text nodes
    float OffsetX = 0; // scroll position, 0 to 1 of the scrollable range
    float OffsetY = 0;
    std::int32_t Animated = 0; // nodes still animating add 1 during idle and input passes
    std::int32_t MouseX = 0; // cursor in the panel's client coordinates
    std::int32_t MouseY = 0;
    bool Refresh = false; // a node that needs a repaint sets it during an input pass
    std::int32_t LightOn = 0; // no node reads it
    float AspectRatio = 1.0f; // width / height of the panel
    std::int32_t PrerenderLevel = KIVO_MAX_LEVEL; // the highest level a node may reach now
};

// Progress of a prerender: the node's share of the range starts at Level and is LevelScale wide.
using TKivoStateLevelEvent = std::function<void(float level)>;
struct TKivo_LevelVar {
    TKivoStateLevelEvent OnLevel; // may be unassigned
    float Level = 0;
    float LevelScale = 1.0f;
    std::int64_t MemoryLimit = 0; // set by a project; no node reads it
};

// How thoroughly a post-render releases: PRL_LOW only the device resources, PRL_HIGH also the
// bitmaps that wait to be uploaded.
enum KIVO_POSTRENDER_LEVEL : std::int32_t { PRL_LOW = 0, PRL_HIGH = 1 };
