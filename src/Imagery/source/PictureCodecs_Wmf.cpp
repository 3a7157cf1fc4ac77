// Windows metafiles through libwmf: the metafile is played onto libwmf's own true-colour
// canvas at its declared size (72 dpi for a metafile without a placeable header) and the
// canvas is copied into the bitmap. libwmf keeps font and module state that is not known to
// be safe for concurrent players, so one mutex serialises every metafile decode.
#include "PictureCodecs.h"

#include <libwmf/api.h>
#include <libwmf/gd.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "U_Bitmap32.h"

namespace codec {
namespace {

// A metafile is a drawing: its declared size says little about its bytes, so the limit is on
// the canvas. A larger declared size is drawn scaled down to fit this side.
constexpr unsigned kMaxMetafileSide = 4096;

std::mutex gWmfMutex; // held for a whole libwmf session; any decoding thread

// Owns one libwmf session; releasing twice is harmless.
struct WmfSession {
    wmfAPI* api = nullptr;
    bool memOpen = false;
    ~WmfSession() { Release(); }
    void Release()
    {
        if (api != nullptr) {
            if (memOpen)
                wmf_mem_close(api);
            wmf_api_destroy(api);
        }
        api = nullptr;
        memOpen = false;
    }
};

// gd's true-colour pixel: 7-bit alpha (0 opaque, 127 clear) over R, G, B.
TColor32 GdToColor32(int gd)
{
    const auto p = static_cast<std::uint32_t>(gd);
    const std::uint32_t clear = (p >> 24) & 0x7F;
    const std::uint32_t alpha = 255 - (clear * 255 + 63) / 127;
    return (alpha << 24) | (p & 0x00FFFFFFu);
}

// Fits (w, h) into the canvas limit keeping its proportions.
void FitCanvas(unsigned& w, unsigned& h)
{
    const unsigned side = std::max(w, h);
    if (side <= kMaxMetafileSide)
        return;
    const double s = static_cast<double>(kMaxMetafileSide) / side;
    w = std::max(1u, static_cast<unsigned>(std::lround(w * s)));
    h = std::max(1u, static_cast<unsigned>(std::lround(h * s)));
}

} // namespace

bool DecodeWmf(std::string_view data, TBitmap32& bitmap, std::string& error)
{
    std::lock_guard lock(gWmfMutex);
    WmfSession session;
    wmfAPI_Options options {};
    options.function = wmf_gd_function;
    const unsigned long flags
        = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    if (wmf_api_create(&session.api, flags, &options) != wmf_E_None) {
        session.api = nullptr; // a failed create frees what it made
        error = "the metafile player could not start";
        return false;
    }
    // libwmf reads through a non-const pointer but does not write the buffer.
    auto* bytes = reinterpret_cast<unsigned char*>(const_cast<char*>(data.data()));
    if (wmf_mem_open(session.api, bytes, static_cast<long>(data.size())) != wmf_E_None) {
        error = "not a metafile libwmf reads";
        return false;
    }
    session.memOpen = true;
    wmfD_Rect bbox {};
    unsigned width = 0, height = 0;
    if (wmf_scan(session.api, 0, &bbox) != wmf_E_None
        || wmf_display_size(session.api, &width, &height, 72, 72) != wmf_E_None || width == 0
        || height == 0) {
        error = "the metafile is damaged or draws nothing";
        return false;
    }
    FitCanvas(width, height);
    wmf_gd_t* gd = WMF_GD_GetData(session.api);
    gd->type = wmf_gd_image;
    gd->bbox = bbox;
    gd->width = width;
    gd->height = height;
    if (wmf_play(session.api, 0, &bbox) != wmf_E_None || gd->gd_image == nullptr) {
        error = "the metafile could not be drawn";
        return false;
    }
    const int* pixels = wmf_gd_image_pixels(gd->gd_image);
    if (pixels == nullptr || !bitmap.SetSize(static_cast<int>(width), static_cast<int>(height))) {
        error = "no memory for the picture";
        return false;
    }
    for (unsigned y = 0; y < height; ++y) {
        TColor32* row = bitmap.ScanLine(static_cast<int>(y));
        const int* in = pixels + std::size_t { y } * width;
        for (unsigned x = 0; x < width; ++x)
            row[x] = GdToColor32(in[x]);
    }
    return true;
}

} // namespace codec
