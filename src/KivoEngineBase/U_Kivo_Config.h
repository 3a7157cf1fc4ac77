// The engine's configuration: the process-wide adapter object, the engine log, the device
// format checks and the choice of the depth-stencil format.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "IKivoDevice.h"

struct TKivo_FormatName {
    kivo3d::Format format;
    const char* name;
};
// The depth formats in the order they are tried (12 entries).
extern const std::array<TKivo_FormatName, 12> KivoDepthFormats;
// The adapter formats in the order they are tried (23 entries); textures choose from it too.
extern const std::array<TKivo_FormatName, 23> KivoAdapterFormats;
// The table name of a format ("D3DFMT_A8R8G8B8"); empty for one in neither table.
std::string KivoFormatName(kivo3d::Format format);

// The process-wide adapter object; nil before KivoConfigInit, after KivoConfigDone, or when
// none could be made.
IKivoD3D* EngineD3D();
// Puts `d3d` in its place (nil for none) and returns the previous one: tests set up adapters
// that lack formats. Only while no thread renders.
std::unique_ptr<IKivoD3D> SetEngineD3D(std::unique_ptr<IKivoD3D> d3d);

// The engine log: lines from the engine's device set-up and the album's off-screen renderers.
// It keeps lines only while EngineLogEnabled is true, which nothing in the program sets; the
// list is not locked, as nothing appends to it while it is off.
extern bool EngineLogEnabled;
void EngineLog(const std::string& text);
const std::vector<std::string>& EngineLogLines();

// The format checks on EngineD3D for the default adapter: a depth-stencil surface, and a
// texture with automatic reduced levels. Negative (kInvalidCall) without EngineD3D.
kivo3d::Result CheckDepthStencilFormat(kivo3d::Format CheckFormat, kivo3d::Format AdapterFormat);
kivo3d::Result CheckAutoGenMipMapFormat(kivo3d::Format CheckFormat, kivo3d::Format AdapterFormat);
// Chooses the depth format for the display's format, or else the first depth and adapter
// format pair that passes, adapter-major. False without EngineD3D (outputs untouched) or when
// no pair passes (outputs hold the last pair tried).
bool SelectDepthStencilFormat(kivo3d::Format& DepthFormat, kivo3d::Format& AdapterFormat);

// Start-up (main thread, before any window): the adapter object, then the engine log. Done
// saves the log when it is on, then frees both.
void KivoConfigInit();
void KivoConfigDone();
