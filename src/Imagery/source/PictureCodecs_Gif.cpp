// GIF through giflib: the first picture of the file on its logical screen (transparent where
// it does not cover the screen or where its transparent index is), read row by row so that a
// declared size is checked before anything is allocated; written with a palette of at most
// 255 colours that giflib's median-cut quantiser picks, one more entry for transparency.
#include "PictureCodecs.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "U_Bitmap32.h"

namespace codec {
namespace {

// Reads and writes GIF data wholly in memory by handing giflib callbacks in place of a file.
// Reading opens a handle over a cursor, walks the records until the first image descriptor, then
// turns each row of palette indices into 32-bit pixels. Writing splits the bitmap into colour
// planes, has them quantised to indices, and puts out screen, optional transparency block, picture
// and rows in that order, which the format fixes. The handle keeps a raw pointer to the cursor or
// output string, so these must outlive it; guard objects release handles and palettes on every
// return.
struct GifSource {
    std::string_view data;
    std::size_t pos = 0;
};

// giflib's read callback. A short count is how it learns that the data has ended: with 3 bytes
// left and 10 asked for, it copies 3 and returns 3. `pos` never passes the end, so the subtraction
// cannot wrap.
int ReadFromMemory(GifFileType* gif, GifByteType* out, int count)
{
    auto* src = static_cast<GifSource*>(gif->UserData);
    const std::size_t n = std::min<std::size_t>(
        static_cast<std::size_t>(std::max(count, 0)), src->data.size() - src->pos);
    std::memcpy(out, src->data.data() + src->pos, n);
    src->pos += n;
    return static_cast<int>(n);
}

// Owns a decoder or encoder handle; closing twice is harmless.
struct GifGuard {
    GifFileType* gif = nullptr;
    bool writing = false;
    ~GifGuard() { Close(); }
    // Returns the library's result, because closing an encoder still writes the trailer byte and
    // can fail. Clearing `gif` makes the destructor's later call do nothing.
    int Close()
    {
        int error = 0;
        int result = GIF_OK;
        if (gif != nullptr)
            result = writing ? EGifCloseFile(gif, &error) : DGifCloseFile(gif, &error);
        gif = nullptr;
        return result;
    }
};

struct MapGuard {
    ColorMapObject* map = nullptr;
    ~MapGuard()
    {
        if (map != nullptr)
            GifFreeMapObject(map);
    }
};

// giflib returns null for codes it has no text for, so the number itself is reported then.
std::string GifError(int code)
{
    const char* text = GifErrorString(code);
    return text != nullptr ? text : "GIF error " + std::to_string(code);
}

// DGifOpen already reads the signature and the screen descriptor, so SWidth and SHeight are valid
// on success. Callers declare `source` before `guard`, so the handle is closed while its cursor
// still exists.
bool OpenGif(std::string_view data, GifSource& source, GifGuard& guard, std::string& error)
{
    source.data = data;
    int code = 0;
    guard.gif = DGifOpen(&source, ReadFromMemory, &code);
    if (guard.gif == nullptr) {
        error = GifError(code);
        return false;
    }
    return true;
}

} // namespace

bool ReadGifSize(std::string_view data, int& width, int& height)
{
    GifSource source;
    GifGuard guard;
    std::string error;
    if (!OpenGif(data, source, guard, error))
        return false;
    width = guard.gif->SWidth;
    height = guard.gif->SHeight;
    return width > 0 && height > 0;
}

bool DecodeGif(std::string_view data, TBitmap32& bitmap, std::string& error)
{
    GifSource source;
    GifGuard guard;
    if (!OpenGif(data, source, guard, error))
        return false;
    GifFileType* gif = guard.gif;
    // Stays at this value, outside 0 to 255, unless a graphics control block names an index. Such
    // blocks come before the picture they apply to, and a later one replaces an earlier one.
    int transparent = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) != GIF_OK) {
            error = GifError(gif->Error);
            return false;
        }
        if (type == TERMINATE_RECORD_TYPE) {
            error = "the GIF holds no picture";
            return false;
        }
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif, &code, &ext) != GIF_OK) {
                error = GifError(gif->Error);
                return false;
            }
            // The first byte of an extension block is its length and the payload follows, hence
            // ext[0] and ext + 1. A block that does not parse leaves the index as it was.
            GraphicsControlBlock gcb {};
            if (code == GRAPHICS_EXT_FUNC_CODE && ext != nullptr
                && DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK)
                transparent = gcb.TransparentColor;
            // An extension is a chain of sub-blocks that ends with a null pointer. All must be
            // consumed, or the next record type would be read from the middle of the extension's
            // data.
            while (ext != nullptr)
                if (DGifGetExtensionNext(gif, &ext) != GIF_OK) {
                    error = GifError(gif->Error);
                    return false;
                }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE)
            continue;
        if (DGifGetImageDesc(gif) != GIF_OK) {
            error = GifError(gif->Error);
            return false;
        }
        break;
    }
    const GifImageDesc& d = gif->Image;
    // A picture's own colour table takes precedence over the one shared by the file.
    const ColorMapObject* map = d.ColorMap != nullptr ? d.ColorMap : gif->SColorMap;
    int w = gif->SWidth, h = gif->SHeight;
    // Without a usable screen size, the screen is taken as just large enough for the picture at
    // its offset: Left 10 and Width 20 give 30.
    if (w <= 0 || h <= 0)
        w = d.Left + d.Width, h = d.Top + d.Height;
    // Both sizes are checked, since the screen sets the bitmap's size and the picture's width sets
    // the row buffer, and the picture may be larger than the screen.
    if (map == nullptr || !PlausibleSize(w, h, data.size())
        || !PlausibleSize(d.Width, d.Height, data.size())) {
        error = map == nullptr ? "the GIF has no colour table"
                               : "declared size " + std::to_string(w) + " x " + std::to_string(h)
                + " is beyond what the file can hold";
        return false;
    }
    // A full 256 entries whatever the table's length, so every possible index byte is a valid
    // subscript. Indices beyond the file's table come out as 0, fully transparent.
    std::vector<TColor32> colours(256, 0);
    for (int i = 0; i < std::min(map->ColorCount, 256); ++i) {
        const GifColorType& c = map->Colors[i];
        colours[static_cast<std::size_t>(i)]
            = 0xFF000000u | std::uint32_t(c.Red) << 16 | std::uint32_t(c.Green) << 8 | c.Blue;
    }
    if (transparent >= 0 && transparent < 256)
        colours[static_cast<std::size_t>(transparent)] = 0;
    // Rows go into a local bitmap, so a file that breaks off halfway leaves the caller's bitmap
    // untouched.
    TBitmap32 picture;
    if (!picture.SetSize(w, h)) {
        error = "no memory for the picture";
        return false;
    }
    std::vector<GifPixelType> line(static_cast<std::size_t>(d.Width));
    // Interlaced rows come in four passes.
    static constexpr int kStart[4] = { 0, 4, 2, 1 }, kStep[4] = { 8, 8, 4, 2 };
    // For a height of 10 the passes deliver rows 0 and 8, then 4, then 2 and 6, then 1, 3, 5, 7
    // and 9.
    const int passes = d.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass)
        for (int y = d.Interlace ? kStart[pass] : 0; y < d.Height;
             y += d.Interlace ? kStep[pass] : 1) {
            if (DGifGetLine(gif, line.data(), d.Width) != GIF_OK) {
                error = GifError(gif->Error);
                return false;
            }
            const int ty = d.Top + y;
            // The row is skipped only after it was read, because the compressed data is sequential
            // and later rows depend on it being consumed.
            if (ty < 0 || ty >= h)
                continue;
            TColor32* target = picture.ScanLine(ty);
            // Columns are clipped in the same way: with Left 10, Width 20 and a screen 25 wide, x
            // from 0 to 14 is stored and the rest dropped.
            for (int x = 0; x < d.Width; ++x)
                if (d.Left + x >= 0 && d.Left + x < w)
                    target[d.Left + x] = colours[line[static_cast<std::size_t>(x)]];
        }
    return bitmap.Assign(picture);
}

namespace {

int WriteToString(GifFileType* gif, const GifByteType* data, int count)
{
    auto* out = static_cast<std::string*>(gif->UserData);
    // An exception must not pass through giflib's C frames, so a failed append is reported as zero
    // bytes written.
    try {
        out->append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(count));
    } catch (...) {
        return 0;
    }
    return count;
}

} // namespace

bool EncodeGif(const TBitmap32& bitmap, std::string& out, std::string& error)
{
    const int w = bitmap.Width(), h = bitmap.Height();
    // GIF stores width and height in 16-bit fields.
    if (bitmap.Empty() || w > 0xFFFF || h > 0xFFFF) {
        error = "a GIF cannot hold a picture of " + std::to_string(w) + " x " + std::to_string(h);
        return false;
    }
    const std::size_t n = std::size_t(w) * std::size_t(h);
    // The quantiser takes each channel as a separate plane and fills `index` with one palette
    // entry per pixel.
    std::vector<GifByteType> red(n), green(n), blue(n), index(n);
    bool anyTransparent = false;
    for (int y = 0; y < h; ++y) {
        const TColor32* line = bitmap.ScanLine(y);
        for (int x = 0; x < w; ++x) {
            const std::size_t i = std::size_t(y) * std::size_t(w) + std::size_t(x);
            red[i] = static_cast<GifByteType>(line[x] >> 16);
            green[i] = static_cast<GifByteType>(line[x] >> 8);
            blue[i] = static_cast<GifByteType>(line[x]);
            // GIF transparency is on or off, so alpha is cut at half: 127 becomes transparent, 128
            // opaque. Opaque pixels keep their colour unblended.
            anyTransparent = anyTransparent || (line[x] >> 24) < 128;
        }
    }
    MapGuard map;
    // The map is made with 256 entries even when fewer are used, as giflib accepts only powers of
    // two.
    map.map = GifMakeMapObject(256, nullptr);
    if (map.map == nullptr) {
        error = "no memory for the palette";
        return false;
    }
    // With transparency the quantiser may use entries 0 to 254 only, which keeps 255 free for the
    // transparent index.
    int colours = anyTransparent ? 255 : 256;
    if (GifQuantizeBuffer(static_cast<unsigned>(w), static_cast<unsigned>(h), &colours, red.data(),
            green.data(), blue.data(), index.data(), map.map->Colors)
        != GIF_OK) {
        error = "the palette could not be chosen";
        return false;
    }
    constexpr int kTransparentIndex = 255;
    if (anyTransparent) {
        map.map->Colors[kTransparentIndex] = GifColorType { 0, 0, 0 };
        // Transparent pixels took part in quantisation and got an ordinary index, which is
        // overwritten here.
        for (int y = 0; y < h; ++y) {
            const TColor32* line = bitmap.ScanLine(y);
            for (int x = 0; x < w; ++x)
                if ((line[x] >> 24) < 128)
                    index[std::size_t(y) * std::size_t(w) + std::size_t(x)] = kTransparentIndex;
        }
    }
    // Output is appended, so whatever `out` held before is kept, and a failure cuts back to this
    // length.
    const std::size_t base = out.size();
    GifGuard guard;
    guard.writing = true;
    int code = 0;
    guard.gif = EGifOpen(&out, WriteToString, &code);
    if (guard.gif == nullptr) {
        error = GifError(code);
        return false;
    }
    GifFileType* gif = guard.gif;
    // Selects GIF89a, the version that defines the graphics control extension. It must be set
    // before the screen descriptor, which writes the signature.
    EGifSetGifVersion(gif, true);
    bool ok = EGifPutScreenDesc(gif, w, h, 8, 0, map.map) == GIF_OK;
    if (ok && anyTransparent) {
        GraphicsControlBlock gcb {};
        gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
        gcb.TransparentColor = kTransparentIndex;
        GifByteType ext[4];
        const std::size_t len = EGifGCBToExtension(&gcb, ext);
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(len), ext) == GIF_OK;
    }
    // The null map makes the picture use the global palette given with the screen.
    ok = ok && EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < h; ++y)
        ok = EGifPutLine(gif, index.data() + std::size_t(y) * std::size_t(w), w) == GIF_OK;
    // The code has to be fetched before Close, which frees the handle.
    if (!ok)
        error = GifError(gif->Error);
    // Close stands first so that it runs even after an earlier failure; the trailer it writes must
    // succeed too.
    ok = guard.Close() == GIF_OK && ok;
    if (!ok) {
        if (error.empty())
            error = "the GIF could not be written";
        out.resize(base);
    }
    return ok;
}

} // namespace codec
