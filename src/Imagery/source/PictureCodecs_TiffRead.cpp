// TIFF reading through libtiff's RGBA interface, from memory: any photometric, depth and
// compression that libtiff turns into 8-bit RGBA, one directory (page) at a time. libtiff's
// messages go to the call's own record through its per-handle hooks, never to stderr, and its
// single allocations are capped, so a damaged file fails with a cause instead of exhausting
// memory.
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "PictureCodecs.h"
#include "U_Bitmap32.h"

namespace codec {
namespace {

struct TiffSource {
    std::string_view data;
    std::size_t pos = 0;
    char message[200] = {};
};

tmsize_t SrcRead(thandle_t h, void* buf, tmsize_t size)
{
    auto* s = static_cast<TiffSource*>(h);
    if (size <= 0 || s->pos >= s->data.size())
        return 0;
    const std::size_t n = std::min<std::size_t>(std::size_t(size), s->data.size() - s->pos);
    std::memcpy(buf, s->data.data() + s->pos, n);
    s->pos += n;
    return static_cast<tmsize_t>(n);
}

tmsize_t SrcWrite(thandle_t, void*, tmsize_t)
{
    return -1;
}

toff_t SrcSeek(thandle_t h, toff_t offset, int whence)
{
    auto* s = static_cast<TiffSource*>(h);
    const std::uint64_t base = whence == SEEK_SET ? 0
        : whence == SEEK_CUR                      ? s->pos
                                                  : s->data.size();
    const std::uint64_t target = base + offset;
    if (target < base || target > s->data.size())
        return static_cast<toff_t>(-1);
    s->pos = static_cast<std::size_t>(target);
    return target;
}

int SrcClose(thandle_t)
{
    return 0;
}

toff_t SrcSize(thandle_t h)
{
    return static_cast<TiffSource*>(h)->data.size();
}

int SrcMap(thandle_t, void**, toff_t*)
{
    return 0;
}

void SrcUnmap(thandle_t, void*, toff_t) { }

int OnTiffError(TIFF*, void* user, const char*, const char* fmt, va_list ap)
{
    auto* s = static_cast<TiffSource*>(user);
    if (s->message[0] == '\0')
        std::vsnprintf(s->message, sizeof s->message, fmt, ap);
    return 1;
}

int OnTiffWarning(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

struct TiffReadGuard {
    TIFF* tif = nullptr;
    TIFFOpenOptions* options = nullptr;
    ~TiffReadGuard()
    {
        if (tif != nullptr)
            TIFFClose(tif);
        if (options != nullptr)
            TIFFOpenOptionsFree(options);
    }
};

TIFF* OpenTiff(TiffSource& source, TiffReadGuard& guard)
{
    guard.options = TIFFOpenOptionsAlloc();
    if (guard.options == nullptr)
        return nullptr;
    TIFFOpenOptionsSetMaxSingleMemAlloc(
        guard.options, static_cast<tmsize_t>(kMaxPicturePixels * 4 + 1024));
    TIFFOpenOptionsSetErrorHandlerExtR(guard.options, OnTiffError, &source);
    TIFFOpenOptionsSetWarningHandlerExtR(guard.options, OnTiffWarning, &source);
    // "m": no memory mapping, the data is ours.
    guard.tif = TIFFClientOpenExt("memory", "rm", &source, SrcRead, SrcWrite, SrcSeek, SrcClose,
        SrcSize, SrcMap, SrcUnmap, guard.options);
    return guard.tif;
}

bool Fail(std::string& error, const TiffSource& source, const char* cause)
{
    error = source.message[0] != '\0' ? std::string(cause) + ": " + source.message : cause;
    return false;
}

} // namespace

bool IsTiff(std::string_view d)
{
    // Each signature with its length: "MM\0*" as a C string would end at its NUL.
    const std::string_view head = d.substr(0, 4);
    return head == std::string_view("II*\0", 4) || head == std::string_view("MM\0*", 4)
        || head == std::string_view("II+\0", 4) || head == std::string_view("MM\0+", 4);
}

bool DecodeTiff(std::string_view data, TBitmap32& bitmap, std::string& error, int page)
{
    if (!IsTiff(data)) {
        error = "not a TIFF picture";
        return false;
    }
    TiffSource source { data };
    TiffReadGuard guard;
    TIFF* tif = OpenTiff(source, guard);
    if (tif == nullptr)
        return Fail(error, source, "the TIFF header is damaged");
    if (page < 0 || (page > 0 && TIFFSetDirectory(tif, static_cast<tdir_t>(page)) != 1))
        return Fail(error, source, "the TIFF has no such picture");
    std::uint32_t w = 0, h = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    if (!PlausibleSize(w, h, data.size()))
        return Fail(error, source, "the picture size is damaged or too large");
    char why[1024] = {};
    if (TIFFRGBAImageOK(tif, why) != 1) {
        error = std::string("this kind of TIFF is not read: ") + why;
        return false;
    }
    TBitmap32 out;
    if (!out.SetSize(static_cast<int>(w), static_cast<int>(h)))
        return Fail(error, source, "not enough memory for the picture");
    std::uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
    if (orientation < ORIENTATION_TOPLEFT || orientation > ORIENTATION_LEFTBOT)
        orientation = ORIENTATION_TOPLEFT;
    auto* raster = reinterpret_cast<std::uint32_t*>(out.Bits());
    if (TIFFReadRGBAImageOriented(tif, w, h, raster, orientation, 0) != 1)
        return Fail(error, source, "the TIFF picture is damaged");
    // libtiff hands out R, G, B, A bytes with the colours multiplied by alpha; the bitmap
    // keeps B, G, R, A with straight alpha.
    const std::size_t count = std::size_t { w } * h;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t v = raster[i];
        unsigned r = TIFFGetR(v), g = TIFFGetG(v), b = TIFFGetB(v);
        const unsigned a = TIFFGetA(v);
        if (a != 0 && a != 255) {
            r = std::min(255u, (r * 255 + a / 2) / a);
            g = std::min(255u, (g * 255 + a / 2) / a);
            b = std::min(255u, (b * 255 + a / 2) / a);
        }
        raster[i] = (a << 24) | (r << 16) | (g << 8) | b;
    }
    // The rows as stored, turned and mirrored upright here for all eight orientations
    // (libtiff's own turning reads 5 to 8 as if they were 1 to 4).
    if (!ApplyOrientation(out, orientation))
        return Fail(error, source, "not enough memory for the picture");
    if (!bitmap.Assign(out))
        return Fail(error, source, "not enough memory for the picture");
    return true;
}

} // namespace codec
