/*
 * Picks a depth-stencil format the default adapter supports, and owns the adapter object and the
 * log that this work writes to. KivoConfigInit creates both; until then the format checks fail and
 * logged lines are dropped. SelectDepthStencilFormat walks the two format tables, asks the adapter
 * through CheckDepthStencilFormat and logs each outcome. KivoConfigDone writes the log out before
 * it frees the two objects.
 */
#include "U_Kivo_Config.h"

#include "File.h"
#include "KivoPainterDevice.h"
#include "U_SysUtils.h"
#include "U_UniFile.h"
#include "XdgFolders.h"

using namespace kivo3d;

// Order is preference: SelectDepthStencilFormat stops at the first entry that passes, so moving a
// row can change the format chosen.
const std::array<TKivo_FormatName, 12> KivoDepthFormats = { {
    { FMT_D32, "D3DFMT_D32" },
    { FMT_D16, "D3DFMT_D16" },
    { FMT_D32F_LOCKABLE, "D3DFMT_D32F_LOCKABLE" },
    { FMT_D24X8, "D3DFMT_D24X8" },
    { FMT_D24X4S4, "D3DFMT_D24X4S4" },
    { FMT_D24S8, "D3DFMT_D24S8" },
    { FMT_D24FS8, "D3DFMT_D24FS8" },
    { FMT_D16_LOCKABLE, "D3DFMT_D16_LOCKABLE" },
    { FMT_D15S1, "D3DFMT_D15S1" },
    { FMT_INDEX32, "D3DFMT_INDEX32" },
    { FMT_INDEX16, "D3DFMT_INDEX16" },
    { FMT_VERTEXDATA, "D3DFMT_VERTEXDATA" },
} };

const std::array<TKivo_FormatName, 23> KivoAdapterFormats = { {
    { FMT_A8R8G8B8, "D3DFMT_A8R8G8B8" },
    { FMT_A8B8G8R8, "D3DFMT_A8B8G8R8" },
    { FMT_R8G8B8, "D3DFMT_R8G8B8" },
    { FMT_R5G6B5, "D3DFMT_R5G6B5" },
    { FMT_A1R5G5B5, "D3DFMT_A1R5G5B5" },
    { FMT_X1R5G5B5, "D3DFMT_X1R5G5B5" },
    { FMT_A4R4G4B4, "D3DFMT_A4R4G4B4" },
    { FMT_R3G3B2, "D3DFMT_R3G3B2" },
    { FMT_A8, "D3DFMT_A8" },
    { FMT_A8R3G3B2, "D3DFMT_A8R3G3B2" },
    { FMT_X4R4G4B4, "D3DFMT_X4R4G4B4" },
    { FMT_A2B10G10R10, "D3DFMT_A2B10G10R10" },
    { FMT_X8B8G8R8, "D3DFMT_X8B8G8R8" },
    { FMT_G16R16, "D3DFMT_G16R16" },
    { FMT_A2R10G10B10, "D3DFMT_A2R10G10B10" },
    { FMT_A16B16G16R16, "D3DFMT_A16B16G16R16" },
    { FMT_X8R8G8B8, "D3DFMT_X8R8G8B8" },
    { FMT_A8P8, "D3DFMT_A8P8" },
    { FMT_P8, "D3DFMT_P8" },
    { FMT_L8, "D3DFMT_L8" },
    { FMT_L16, "D3DFMT_L16" },
    { FMT_A8L8, "D3DFMT_A8L8" },
    { FMT_A4L4, "D3DFMT_A4L4" },
} };

// Read at each EngineLog call and again in KivoConfigDone: lines kept while it was on are not
// saved if it is off by then.
bool EngineLogEnabled = false;

namespace {

// Set and cleared on the main thread at start-up and shut-down; read by any thread between.
std::unique_ptr<IKivoD3D> gEngineD3D;
std::unique_ptr<std::vector<std::string>> gEngineLog;

// The log as a text file named after the executable, in the folder "Tesk" of the user's
// application data.
void SaveEngineLog()
{
    const std::string exe = platform::ExecutablePath();
    // An executable "Tool.exe" gives the log name "Tool.log".
    const std::string name = UniChangeFileExt(UniExtractFileName(exe), ".log");
    const std::string path = GetSpecialPath(SP_APPDATA, "Tesk", name);
    if (exe.empty() || path.empty())
        return;
    std::string text;
    // Dereferences the list unchecked; KivoConfigDone tests it before calling.
    for (const std::string& line : *gEngineLog)
        text += line + "\n";
    platform::ReplaceFile(path, text);
}

} // namespace

std::string KivoFormatName(Format format)
{
    for (const auto& entry : KivoAdapterFormats)
        if (entry.format == format)
            return entry.name;
    for (const auto& entry : KivoDepthFormats)
        if (entry.format == format)
            return entry.name;
    return std::string();
}

IKivoD3D* EngineD3D()
{
    return gEngineD3D.get();
}

std::unique_ptr<IKivoD3D> SetEngineD3D(std::unique_ptr<IKivoD3D> d3d)
{
    // After the swap the parameter holds the previous adapter, whose ownership passes to the
    // caller; dropping the result destroys it.
    std::swap(d3d, gEngineD3D);
    return d3d;
}

void EngineLog(const std::string& text)
{
    if (EngineLogEnabled && gEngineLog)
        gEngineLog->push_back(text);
}

const std::vector<std::string>& EngineLogLines()
{
    // Gives the returned reference something to bind to when there is no log. A reference to the
    // real list, by contrast, dangles once KivoConfigDone has run.
    static const std::vector<std::string> none;
    return gEngineLog ? *gEngineLog : none;
}

Result CheckDepthStencilFormat(Format CheckFormat, Format AdapterFormat)
{
    if (!gEngineD3D)
        return kInvalidCall;
    return gEngineD3D->CheckDeviceFormat(kDefaultAdapter, DEVTYPE_HAL, AdapterFormat,
        USAGE_DEPTHSTENCIL, RTYPE_SURFACE, CheckFormat);
}

Result CheckAutoGenMipMapFormat(Format CheckFormat, Format AdapterFormat)
{
    if (!gEngineD3D)
        return kInvalidCall;
    return gEngineD3D->CheckDeviceFormat(kDefaultAdapter, DEVTYPE_HAL, AdapterFormat,
        USAGE_AUTOGENMIPMAP, RTYPE_TEXTURE, CheckFormat);
}

bool SelectDepthStencilFormat(Format& DepthFormat, Format& AdapterFormat)
{
    if (!gEngineD3D)
        return false;
    DisplayMode mode;
    if (Succeeded(gEngineD3D->GetAdapterDisplayMode(kDefaultAdapter, mode))) {
        EngineLog("GetAdapterDisplayMode : OK");
        AdapterFormat = mode.Format;
    } else {
        // A desktop display's usual format when the adapter cannot tell.
        EngineLog("GetAdapterDisplayMode : ERROR");
        AdapterFormat = FMT_X8R8G8B8;
    }
    // First pass: the adapter format stays fixed and only the depth format varies. If D32 fails
    // and D16 passes, DepthFormat becomes D16 after one error line and one "selected" line.
    for (const auto& depth : KivoDepthFormats) {
        if (Failed(CheckDepthStencilFormat(depth.format, AdapterFormat))) {
            EngineLog(std::string("Check Depht format ") + depth.name + " : ERROR");
            continue;
        }
        DepthFormat = depth.format;
        EngineLog(std::string("selected Format: ") + depth.name + ", default");
        return true;
    }
    // Fallback over up to 23 * 12 = 276 pairs, which gives up the display's format: all twelve
    // depth formats are tried with A8R8G8B8 before A8B8G8R8 is considered.
    for (const auto& adapter : KivoAdapterFormats)
        for (const auto& depth : KivoDepthFormats) {
            // Assigned before the check, so when every pair fails the outputs are left at
            // VERTEXDATA and A4L4.
            DepthFormat = depth.format;
            AdapterFormat = adapter.format;
            if (Failed(CheckDepthStencilFormat(depth.format, adapter.format))) {
                EngineLog(std::string("Check Depht format ") + depth.name + ", " + adapter.name
                    + " : ERROR");
                continue;
            }
            EngineLog(std::string("selected Format: ") + depth.name + ", " + adapter.name);
            return true;
        }
    return false;
}

void KivoConfigInit()
{
    gEngineD3D = std::make_unique<TPainterD3D>();
    gEngineLog = std::make_unique<std::vector<std::string>>();
}

void KivoConfigDone()
{
    // Must come before the resets, since saving reads the list. A second call finds no list and
    // skips the save.
    if (gEngineLog && EngineLogEnabled)
        SaveEngineLog();
    gEngineLog.reset();
    gEngineD3D.reset();
}
