// Windows metafiles through libwmf: the metafile is played onto libwmf's own true-colour
// canvas at its declared size (72 dpi for a metafile without a placeable header), which
// libwmf hands over as a PNG (its canvas itself cannot be freed from outside the library) and
// the PNG decoder reads into the bitmap. libwmf keeps font and module state that is not known
// to be safe for concurrent players, so one mutex serialises every metafile decode.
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
// the canvas (a few lines can fill any canvas). A larger declared size is drawn scaled down to
// fit this side.
constexpr unsigned kMaxMetafileSide = 2048;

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

// libwmf allocates a buffer for the largest record the header declares before it reads any
// record, so a few bytes could ask for gigabytes: that size is checked against the file first.
bool PlausibleHeader(std::string_view data)
{
    const std::size_t header = data.substr(0, 4) == "\xD7\xCD\xC6\x9A" ? 22 : 0;
    if (data.size() < header + 18)
        return false;
    auto byte = [&](std::size_t i) {
        return std::uint32_t(static_cast<unsigned char>(data[header + i]));
    };
    const std::uint32_t headerWords = byte(2) | byte(3) << 8;
    const std::uint32_t maxRecordWords = byte(12) | byte(13) << 8 | byte(14) << 16 | byte(15) << 24;
    return headerWords == 9 && maxRecordWords >= 3
        && std::uint64_t { maxRecordWords } * 2 <= data.size();
}

// libwmf's output sink: appends the PNG it writes.
int AppendToString(void* context, char* buffer, int length)
{
    try {
        static_cast<std::string*>(context)->append(buffer, static_cast<std::size_t>(length));
        return length;
    } catch (...) {
        return 0; // no memory: libwmf sees a short write
    }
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

// Opens a session on the metafile and scans it for its canvas size (fitted into the limit).
// Call with gWmfMutex held.
bool OpenAndScan(std::string_view data, WmfSession& session, wmfD_Rect& bbox, unsigned& width,
    unsigned& height, std::string& error)
{
    if (!PlausibleHeader(data)) {
        error = "the metafile's header is damaged";
        return false;
    }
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
    if (wmf_scan(session.api, 0, &bbox) != wmf_E_None
        || wmf_display_size(session.api, &width, &height, 72, 72) != wmf_E_None || width == 0
        || height == 0) {
        error = "the metafile is damaged or draws nothing";
        return false;
    }
    FitCanvas(width, height);
    return true;
}

} // namespace

bool ReadWmfSize(std::string_view data, int& width, int& height)
{
    std::lock_guard lock(gWmfMutex);
    WmfSession session;
    wmfD_Rect bbox {};
    unsigned w = 0, h = 0;
    std::string error;
    if (!OpenAndScan(data, session, bbox, w, h, error))
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

bool DecodeWmf(std::string_view data, TBitmap32& bitmap, std::string& error)
{
    std::lock_guard lock(gWmfMutex);
    WmfSession session;
    wmfD_Rect bbox {};
    unsigned width = 0, height = 0;
    if (!OpenAndScan(data, session, bbox, width, height, error))
        return false;
    wmf_gd_t* gd = WMF_GD_GetData(session.api);
    if ((gd->flags & WMF_GD_SUPPORTS_PNG) == 0) {
        error = "libwmf was built without PNG output";
        return false;
    }
    std::string png;
    gd->type = wmf_gd_png;
    gd->flags |= WMF_GD_OUTPUT_MEMORY | WMF_GD_OWN_BUFFER; // "own buffer": through our sink
    gd->sink.context = &png;
    gd->sink.function = AppendToString;
    gd->bbox = bbox;
    gd->width = width;
    gd->height = height;
    if (wmf_play(session.api, 0, &bbox) != wmf_E_None) {
        error = "the metafile could not be drawn";
        return false;
    }
    if (!DecodePng(png, bitmap, error)) {
        error = "the metafile could not be drawn: " + error;
        return false;
    }
    return true;
}

} // namespace codec
