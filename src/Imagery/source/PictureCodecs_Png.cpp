// PNG through libpng: every colour type expanded to 8-bit B, G, R, A and read straight into
// the bitmap's rows; written straight from them. libpng reports errors by longjmp; the calls
// that may jump live in RunDecode and RunEncode, whose frames hold no object with a destructor.
#include "PictureCodecs.h"

#include <png.h>

#include <cstring>
#include <vector>

#include "U_Bitmap32.h"

namespace codec {
namespace {

// A read cursor over bytes it does not own. pos never passes data.size(), and ReadFromMemory
// relies on that when it subtracts the two.
struct PngSource {
    std::string_view data;
    std::size_t pos = 0;
};

struct PngErrors {
    char message[200] = {};
};

// libpng requires that an error handler never returns, so this one jumps to the setjmp of
// whichever Run function is active. The text is cut to 199 characters; the zeroed last byte of
// message keeps it terminated.
[[noreturn]] void OnPngError(png_structp png, png_const_charp text)
{
    auto* errors = static_cast<PngErrors*>(png_get_error_ptr(png));
    std::strncpy(errors->message, text, sizeof errors->message - 1);
    png_longjmp(png, 1);
}

// An empty handler silences warnings; a null one would make libpng print them to stderr.
void OnPngWarning(png_structp, png_const_charp) { }

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count)
{
    auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
    // Comparing with the bytes left avoids an overflow of pos + count. With 100 bytes and pos at
    // 90, a request for 20 exceeds the 10 left, and png_error jumps away before the copy.
    if (count > src->data.size() - src->pos)
        png_error(png, "the file ends inside the picture");
    std::memcpy(out, src->data.data() + src->pos, count);
    src->pos += count;
}

// Owns a read or write struct with its info; releasing twice is harmless.
struct PngGuard {
    png_structp png = nullptr;
    png_infop info = nullptr;
    // Selects the matching destroy function, so it has to be set before the guard can release a
    // write struct.
    bool writing = false;
    // libpng holds this member's address as its error pointer, so the guard must stay in place
    // while png lives.
    PngErrors errors;
    ~PngGuard() { Release(); }
    void Release()
    {
        // info may still be null here, when only the info struct could not be created; both
        // destroy functions accept that.
        if (png != nullptr && writing)
            png_destroy_write_struct(&png, &info);
        else if (png != nullptr)
            png_destroy_read_struct(&png, &info, nullptr);
        png = nullptr;
        info = nullptr;
    }
};

enum Code { kDone, kFailed, kTooLarge, kNoMemory };

// Everything that must outlive a jump sits here, in the caller's frame: longjmp would skip the
// destructor of a vector local to RunDecode. A header-only job leaves bitmap and rows null.
struct DecodeJob {
    PngSource source;
    TBitmap32* bitmap = nullptr;
    std::vector<png_bytep>* rows = nullptr; // caller's
    bool headerOnly = false;
    png_uint_32 width = 0, height = 0;
};

int RunDecode(PngGuard& g, DecodeJob& job)
{
    // Has to come before the first libpng call that can fail, since OnPngError jumps to this
    // point.
    if (setjmp(png_jmpbuf(g.png)) != 0)
        return kFailed;
    png_set_read_fn(g.png, &job.source, ReadFromMemory);
    // Lifts libpng's own default limits to the largest size PNG allows, leaving the judgement to
    // PlausibleSize. Both sides still fit an int, which the later casts need.
    png_set_user_limits(g.png, 0x7FFFFFFF, 0x7FFFFFFF);
    png_read_info(g.png, g.info);
    int depth = 0, colour = 0, interlace = 0;
    png_get_IHDR(
        g.png, g.info, &job.width, &job.height, &depth, &colour, &interlace, nullptr, nullptr);
    // Comes before the header-only return, so a size query is refused on the same terms as a
    // decode. job.width and job.height are already filled in for the caller's message.
    if (!PlausibleSize(job.width, job.height, job.source.data.size()))
        return kTooLarge;
    if (job.headerOnly)
        return kDone;
    // These calls bring every colour type to 8-bit colour: expand turns palettes and low-depth
    // greys into full samples and tRNS into an alpha channel. An opaque 8-bit grey 0x40 ends up as
    // 40 40 40 FF.
    png_set_expand(g.png);
    png_set_strip_16(g.png);
    png_set_gray_to_rgb(g.png);
    png_set_bgr(g.png);
    // Only pictures with neither an alpha channel nor tRNS need the filler; the others already
    // have a fourth byte by now.
    if ((colour & PNG_COLOR_MASK_ALPHA) == 0 && !png_get_valid(g.png, g.info, PNG_INFO_tRNS))
        png_set_filler(g.png, 0xFF, PNG_FILLER_AFTER);
    // Lets png_read_image combine the passes of an interlaced file into whole rows. It must
    // precede png_read_update_info, which settles the row layout.
    png_set_interlace_handling(g.png);
    png_read_update_info(g.png, g.info);
    // libpng writes straight into the bitmap's rows, so a longer row would overrun them. A width
    // of 100 must give exactly 400 bytes.
    if (png_get_rowbytes(g.png, g.info) != std::size_t { job.width } * 4)
        png_error(g.png, "unexpected row layout");
    if (!job.bitmap->SetSize(static_cast<int>(job.width), static_cast<int>(job.height)))
        return kNoMemory;
    job.rows->resize(job.height);
    for (png_uint_32 y = 0; y < job.height; ++y)
        (*job.rows)[y] = reinterpret_cast<png_bytep>(job.bitmap->ScanLine(static_cast<int>(y)));
    png_read_image(g.png, job.rows->data());
    // Reads on to the end chunk, so a file cut off after its pixels still fails.
    png_read_end(g.png, nullptr);
    return kDone;
}

void WriteToString(png_structp png, png_bytep data, png_size_t count)
{
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    bool failed = false;
    // A C++ exception must not travel through libpng's C frames, so it is caught here. png_error
    // is called only after the handler has ended, because jumping out of a catch block would skip
    // the exception's cleanup.
    try {
        out->append(reinterpret_cast<const char*>(data), count);
    } catch (...) {
        failed = true;
    }
    if (failed)
        png_error(png, "no memory for the PNG");
}

// With a null flush function libpng would fall back to its stdio one and treat the string pointer
// as a FILE.
void FlushNothing(png_structp) { }

struct EncodeJob {
    const TBitmap32* bitmap = nullptr;
    std::string* out = nullptr;
    std::vector<png_bytep>* rows = nullptr; // caller's
    bool opaque = true;
};

int RunEncode(PngGuard& g, EncodeJob& job)
{
    if (setjmp(png_jmpbuf(g.png)) != 0)
        return kFailed;
    png_set_write_fn(g.png, job.out, WriteToString, FlushNothing);
    png_set_IHDR(g.png, g.info, static_cast<png_uint_32>(job.bitmap->Width()),
        static_cast<png_uint_32>(job.bitmap->Height()), 8,
        job.opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
        PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The transformations follow this call because png_set_filler goes by the colour type that
    // writing the header puts in place.
    png_write_info(g.png, g.info);
    png_set_bgr(g.png);
    if (job.opaque)
        png_set_filler(g.png, 0, PNG_FILLER_AFTER); // drops the alpha byte of each pixel
    png_write_image(g.png, job.rows->data());
    png_write_end(g.png, nullptr);
    return kDone;
}

// The bit depths a colour type allows; anything else is a damaged header that no reader may
// compute with (a depth of 0 would divide by zero).
bool ValidDepth(unsigned colourType, unsigned depth)
{
    // PNG's colour types: 0 grey, 2 RGB, 3 palette, 4 grey with alpha, 6 RGB with alpha.
    switch (colourType) {
    case 0:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6:
        return depth == 8 || depth == 16;
    default:
        return false;
    }
}

} // namespace

// A refused size leaves the caller's bitmap as it was, since RunDecode returns before SetSize.
// Failures reported by RunDecode as kFailed or kNoMemory empty the bitmap, so no half-decoded
// picture remains.
bool DecodePng(std::string_view data, TBitmap32& bitmap, std::string& error)
{
    PngGuard g;
    g.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &g.errors, OnPngError, OnPngWarning);
    g.info = g.png != nullptr ? png_create_info_struct(g.png) : nullptr;
    if (g.info == nullptr) {
        error = "no memory for the PNG reader";
        return false;
    }
    std::vector<png_bytep> rows;
    DecodeJob job { { data }, &bitmap, &rows };
    switch (RunDecode(g, job)) {
    case kDone:
        return true;
    case kTooLarge:
        error = "declared size " + std::to_string(job.width) + " x " + std::to_string(job.height)
            + " is beyond what the file can hold";
        return false;
    case kNoMemory:
        error = "no memory for the picture";
        break;
    default:
        error = g.errors.message;
        break;
    }
    bitmap.SetSize(0, 0);
    return false;
}

// Once the reader exists, width and height are written even on failure, with the header's values
// or 0 if it was not reached. Callers must go by the result.
bool ReadPngSize(std::string_view data, int& width, int& height)
{
    PngGuard g;
    g.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &g.errors, OnPngError, OnPngWarning);
    g.info = g.png != nullptr ? png_create_info_struct(g.png) : nullptr;
    if (g.info == nullptr)
        return false;
    DecodeJob job { { data } };
    job.headerOnly = true;
    const int code = RunDecode(g, job);
    width = static_cast<int>(job.width);
    height = static_cast<int>(job.height);
    return code == kDone;
}

// Appends to out; a failed encode cuts the string back to its former length, so earlier content
// survives.
bool EncodePng(const TBitmap32& bitmap, std::string& out, std::string& error)
{
    if (bitmap.Empty()) {
        error = "an empty picture cannot be written as PNG";
        return false;
    }
    PngGuard g;
    g.writing = true;
    g.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &g.errors, OnPngError, OnPngWarning);
    g.info = g.png != nullptr ? png_create_info_struct(g.png) : nullptr;
    if (g.info == nullptr) {
        error = "no memory for the PNG writer";
        return false;
    }
    std::vector<png_bytep> rows(static_cast<std::size_t>(bitmap.Height()));
    bool opaque = true;
    for (int y = 0; y < bitmap.Height(); ++y) {
        const TColor32* line = bitmap.ScanLine(y);
        // The const_cast only satisfies libpng's signature: it transforms a copy of each row, not
        // the bitmap.
        rows[static_cast<std::size_t>(y)]
            = reinterpret_cast<png_bytep>(const_cast<TColor32*>(line));
        // Stops testing at the first pixel whose top byte, the alpha, is not 255, while the outer
        // loop goes on collecting row pointers.
        for (int x = 0; opaque && x < bitmap.Width(); ++x)
            opaque = (line[x] >> 24) == 0xFF;
    }
    const std::size_t base = out.size();
    EncodeJob job { &bitmap, &out, &rows, opaque };
    if (RunEncode(g, job) == kDone)
        return true;
    error = g.errors.message;
    out.resize(base);
    return false;
}

// Walks the chunks by hand, without libpng or CRC checks. True means the header was readable, not
// that transparency was found; false leaves info reset.
bool ReadPngTransparency(std::string_view data, TPngTransparencyInfo& info)
{
    info = {};
    if (data.substr(0, 8) != "\x89PNG\r\n\x1a\n")
        return false;
    std::string_view ihdr, plte, trns;
    // Chunks up to the first picture data: the header, palette and transparency come first.
    for (std::size_t pos = 8; pos + 12 <= data.size();) {
        const auto* p = reinterpret_cast<const unsigned char*>(data.data()) + pos;
        const std::uint32_t length = (std::uint32_t { p[0] } << 24) | (std::uint32_t { p[1] } << 16)
            | (std::uint32_t { p[2] } << 8) | p[3];
        // A chunk is 4 bytes of length, 4 of type, the body and 4 of CRC. The loop condition keeps
        // this subtraction from wrapping. The 13-byte IHDR at 8 has its body at 16 and the next
        // chunk at 33.
        if (length > data.size() - pos - 12)
            return false;
        const std::string_view type = data.substr(pos + 4, 4);
        const std::string_view body = data.substr(pos + 8, length);
        if (type == "IHDR")
            ihdr = body;
        else if (type == "PLTE")
            plte = body;
        else if (type == "tRNS")
            trns = body;
        else if (type == "IDAT" || type == "IEND")
            break;
        pos += std::size_t { length } + 12;
    }
    if (ihdr.size() != 13)
        return false;
    const auto* h = reinterpret_cast<const unsigned char*>(ihdr.data());
    const unsigned depth = h[8];
    if (!ValidDepth(h[9], depth))
        return false;
    info.ColourType = h[9];
    const auto* t = reinterpret_cast<const unsigned char*>(trns.data());
    // A sample of the file's depth as the 8 bits the decoder gives it.
    auto to8 = [depth](unsigned v) {
        // Depth 16 keeps the high byte, as png_set_strip_16 does: 0x1234 gives 0x12. Lower depths
        // are stretched to the full range: 2 at depth 2 gives 2 * 255 / 3 = 170.
        return depth == 16 ? v >> 8 : depth < 8 ? v * 255 / ((1u << depth) - 1) : v & 0xFF;
    };
    switch (info.ColourType) {
    case 4:
    case 6:
        // An alpha channel counts as partial without a look at the pixels.
        info.Mode = TPngTransparency::Partial;
        break;
    case 0:
        // tRNS stores each sample in two bytes, high byte first, whatever the depth. A chunk too
        // short for that is ignored and the mode stays at its default.
        if (trns.size() >= 2) {
            const unsigned g = to8((unsigned { t[0] } << 8 | t[1]) & 0xFFFF);
            info.Mode = TPngTransparency::Bit;
            info.TransparentColour = 0xFF000000u | (g << 16) | (g << 8) | g;
        }
        break;
    case 2:
        if (trns.size() >= 6) {
            const unsigned r = to8(unsigned { t[0] } << 8 | t[1]);
            const unsigned g = to8(unsigned { t[2] } << 8 | t[3]);
            const unsigned b = to8(unsigned { t[4] } << 8 | t[5]);
            info.Mode = TPngTransparency::Bit;
            info.TransparentColour = 0xFF000000u | (r << 16) | (g << 8) | b;
        }
        break;
    case 3: {
        // A palette whose transparency is all or nothing has one transparent colour, that of
        // its first fully transparent entry; any other alpha makes it partial.
        bool partial = false;
        int first = -1;
        // tRNS may list fewer entries than the palette; the rest are opaque and need no look.
        // Alphas 255, 0, 0 give first = 1, hence the colour at palette bytes 3 to 5; 255, 128, 0
        // is partial.
        for (std::size_t i = 0; i < trns.size(); ++i) {
            partial = partial || (t[i] != 0 && t[i] != 255);
            if (t[i] == 0 && first < 0)
                first = static_cast<int>(i);
        }
        if (partial) {
            info.Mode = TPngTransparency::Partial;
        } else if (first >= 0 && std::size_t(first) * 3 + 3 <= plte.size()) {
            const auto* c = reinterpret_cast<const unsigned char*>(plte.data()) + first * 3;
            info.Mode = TPngTransparency::Bit;
            info.TransparentColour
                = 0xFF000000u | (unsigned { c[0] } << 16) | (unsigned { c[1] } << 8) | c[2];
        }
        break;
    }
    default:
        break;
    }
    return true;
}

} // namespace codec
