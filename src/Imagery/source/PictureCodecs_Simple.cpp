// Readers of the older simple formats that no Debian library decodes for us: Netpbm (PBM, PGM,
// PPM), SGI images, Truevision TGA, ZSoft PCX and Dr. Halo CUT. Every count, offset and run
// length comes from the file, so each is checked against the bytes really there; a picture is
// decoded into a bitmap of its own and handed over only when it is complete.
#include <algorithm>
#include <array>
#include <vector>

#include "PictureCodecs.h"
#include "PictureCodecs_Bytes.h"
#include "U_Bitmap32.h"

namespace codec {
namespace {

// Decodes five unrelated formats on one common plan: a strict header reader, a bitmap sized by
// StartPicture, a raster loop that tests lengths before using the data, and Finish, which alone
// assigns the caller's bitmap. The Is functions and size readers share the header checks with the
// decoders, so a picture refused by one is refused by the other at that stage. Pixels are built as
// 32-bit values with alpha in the top byte, then red, green and blue, which is what this helper
// packs. Its arguments must already lie within 0 to 255, because nothing is masked.
constexpr TColor32 Px(unsigned r, unsigned g, unsigned b, unsigned a = 255)
{
    return (TColor32 { a } << 24) | (TColor32 { r } << 16) | (TColor32 { g } << 8) | b;
}

bool Fail(std::string& error, const char* cause)
{
    error = cause;
    return false;
}

// Sizes the decoder's own bitmap after the usual checks.
bool StartPicture(
    TBitmap32& out, std::int64_t w, std::int64_t h, std::size_t fileBytes, std::string& error)
{
    // The size is judged in 64 bits before the casts to int and before any memory is asked for.
    if (!PlausibleSize(w, h, fileBytes))
        return Fail(error, "the picture size is damaged or too large");
    if (!out.SetSize(static_cast<int>(w), static_cast<int>(h)))
        return Fail(error, "not enough memory for the picture");
    return true;
}

// Last step of each decoder in this file. Returning earlier on an error leaves the caller's
// picture as it was.
bool Finish(TBitmap32& decoded, TBitmap32& bitmap, std::string& error)
{
    if (!bitmap.Assign(decoded))
        return Fail(error, "not enough memory for the picture");
    return true;
}

// ---- Netpbm ----

bool IsPnmSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Reads one unsigned decimal number of a Netpbm header or text raster, passing over white
// space and comments. False at the end of the data or on a number above `limit`.
void SkipPnmSpace(std::string_view d, std::size_t& pos)
{
    while (pos < d.size()) {
        if (d[pos] == '#') {
            // The line end itself stays unread here and is passed over as white space on the next
            // turn.
            while (pos < d.size() && d[pos] != '\n' && d[pos] != '\r')
                ++pos;
        } else if (IsPnmSpace(d[pos])) {
            ++pos;
        } else {
            break;
        }
    }
}

// Stops on the first character that is not a digit and leaves `pos` there, so the single
// white-space byte ahead of a binary raster is still unread. `value` is set on success only.
bool PnmNumber(std::string_view d, std::size_t& pos, std::uint32_t limit, std::uint32_t& value)
{
    SkipPnmSpace(d, pos);
    if (pos >= d.size() || d[pos] < '0' || d[pos] > '9')
        return false;
    std::uint64_t v = 0;
    while (pos < d.size() && d[pos] >= '0' && d[pos] <= '9') {
        v = v * 10 + static_cast<unsigned>(d[pos++] - '0');
        // Testing after each digit stops a long number early, so the 64-bit sum cannot overflow
        // however many digits follow.
        if (v > limit)
            return false;
    }
    value = static_cast<std::uint32_t>(v);
    return true;
}

} // namespace

// The white space after the digit is required too, which keeps text that merely starts with P and
// a digit from matching.
bool IsPnm(std::string_view d)
{
    return d.size() >= 3 && d[0] == 'P' && d[1] >= '1' && d[1] <= '6' && IsPnmSpace(d[2]);
}

bool ReadPnmSize(std::string_view d, int& width, int& height)
{
    // Starts behind the two signature characters. The INT32_MAX limit makes the later casts to int
    // exact.
    std::size_t pos = 2;
    std::uint32_t w = 0, h = 0;
    if (!IsPnm(d) || !PnmNumber(d, pos, INT32_MAX, w) || !PnmNumber(d, pos, INT32_MAX, h) || w == 0
        || h == 0)
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

bool DecodePnm(std::string_view d, TBitmap32& bitmap, std::string& error)
{
    if (!IsPnm(d))
        return Fail(error, "not a Netpbm picture");
    // Kinds 1 to 3 are text and 4 to 6 their binary twins, in the order bitmap, grey, colour.
    const int kind = d[1] - '0';
    const bool bits = kind == 1 || kind == 4;
    const bool text = kind <= 3;
    const unsigned samples = (kind == 3 || kind == 6) ? 3 : 1;
    std::size_t pos = 2;
    // Bitmaps have no maximum in the header, so the preset 1 stays and passes the zero test below,
    // which guards the division in scale.
    std::uint32_t w = 0, h = 0, maxval = 1;
    if (!PnmNumber(d, pos, INT32_MAX, w) || !PnmNumber(d, pos, INT32_MAX, h)
        || (!bits && !PnmNumber(d, pos, 65535, maxval)))
        return Fail(error, "the Netpbm header is damaged");
    if (maxval == 0)
        return Fail(error, "the Netpbm header is damaged");
    TBitmap32 out;
    if (!StartPicture(out, w, h, d.size(), error))
        return false;
    const std::uint64_t pixels = std::uint64_t { w } * h;
    // Maps 0..maxval to 0..255, rounding down: with maxval 100, a 50 becomes 50 * 255 / 100 = 127.
    // Samples above the maximum are held at 255. Since v is below 65535 here, the product fits 32
    // bits.
    auto scale = [maxval](std::uint32_t v) {
        return v >= maxval ? 255u : static_cast<unsigned>(v * 255u / maxval);
    };
    if (text) {
        // Each text sample takes at least one character, so this cheap test refuses a hopelessly
        // short file before the loop starts.
        if (pixels * samples > d.size() - pos)
            return Fail(error, "the Netpbm picture is cut short");
        for (std::uint32_t y = 0; y < h; ++y) {
            TColor32* row = out.ScanLine(static_cast<int>(y));
            for (std::uint32_t x = 0; x < w; ++x) {
                std::uint32_t v[3] = { 0, 0, 0 };
                for (unsigned s = 0; s < samples; ++s) {
                    if (kind == 1) {
                        // A plain bitmap's digits need no space between them.
                        SkipPnmSpace(d, pos);
                        if (pos >= d.size() || (d[pos] != '0' && d[pos] != '1'))
                            return Fail(error, "the Netpbm picture is cut short");
                        // In a bitmap a 1 is black, so the digit is turned round: v becomes the
                        // brightness.
                        v[s] = d[pos++] == '1' ? 0 : 1;
                    } else if (!PnmNumber(d, pos, 65535, v[s])) {
                        return Fail(error, "the Netpbm picture is cut short");
                    }
                }
                if (kind == 1)
                    row[x] = v[0] ? Px(255, 255, 255) : Px(0, 0, 0);
                else if (samples == 1)
                    row[x] = Px(scale(v[0]), scale(v[0]), scale(v[0]));
                else
                    row[x] = Px(scale(v[0]), scale(v[1]), scale(v[2]));
            }
        }
        return Finish(out, bitmap, error);
    }
    // A binary raster starts after exactly one white-space byte.
    if (pos >= d.size() || !IsPnmSpace(d[pos]))
        return Fail(error, "the Netpbm header is damaged");
    ++pos;
    // A maximum above 255 means two bytes per sample, high byte first.
    const unsigned bytes = maxval > 255 ? 2 : 1;
    // Bitmap rows are padded to whole bytes, so 10 pixels take 2 bytes; the other kinds have no
    // padding.
    const std::uint64_t rowBytes
        = bits ? (std::uint64_t { w } + 7) / 8 : std::uint64_t { w } * samples * bytes;
    if (rowBytes * h > d.size() - pos)
        return Fail(error, "the Netpbm picture is cut short");
    const auto* p = reinterpret_cast<const std::uint8_t*>(d.data() + pos);
    for (std::uint32_t y = 0; y < h; ++y, p += rowBytes) {
        TColor32* row = out.ScanLine(static_cast<int>(y));
        for (std::uint32_t x = 0; x < w; ++x) {
            if (bits) {
                // The leftmost pixel is the top bit: pixel 10 is in byte 1, shifted down by 7 - 2
                // = 5.
                const bool black = (p[x / 8] >> (7 - x % 8)) & 1;
                row[x] = black ? Px(0, 0, 0) : Px(255, 255, 255);
                continue;
            }
            unsigned v[3];
            for (unsigned s = 0; s < samples; ++s) {
                const std::uint8_t* q = p + (std::size_t { x } * samples + s) * bytes;
                v[s] = scale(bytes == 2 ? (unsigned { q[0] } << 8 | q[1]) : q[0]);
            }
            row[x] = samples == 1 ? Px(v[0], v[0], v[0]) : Px(v[0], v[1], v[2]);
        }
    }
    return Finish(out, bitmap, error);
}

// ---- SGI ----

namespace {

struct SgiHeader {
    unsigned storage = 0, bpc = 0, dimension = 0, xsize = 0, ysize = 0, zsize = 0;
    std::uint32_t colormap = 0;
};

// Accepts raw or run-length storage of 1 or 2 bytes per sample without a colour map. The header
// fills 512 bytes, and requiring them here lets the decoder subtract 512 from the file size
// without wrapping.
bool ReadSgiHeader(std::string_view d, SgiHeader& hd)
{
    if (d.size() < 512)
        return false;
    TByteCursor c(d);
    if (c.U16BE() != 474)
        return false;
    hd.storage = c.U8();
    hd.bpc = c.U8();
    hd.dimension = c.U16BE();
    hd.xsize = c.U16BE();
    hd.ysize = c.U16BE();
    hd.zsize = c.U16BE();
    c.Skip(4 + 4 + 4 + 80);
    hd.colormap = c.U32BE();
    // With fewer dimensions the unused size fields may hold anything, so they are set to 1 before
    // they are tested or multiplied.
    if (hd.dimension == 1)
        hd.ysize = 1;
    if (hd.dimension < 3)
        hd.zsize = 1;
    return hd.storage <= 1 && (hd.bpc == 1 || hd.bpc == 2) && hd.dimension >= 1 && hd.dimension <= 3
        && hd.zsize >= 1 && hd.colormap == 0;
}

// Expands one RLE row of an SGI channel into `row` (xsize samples). False on a run that leaves
// the row or the data.
bool SgiRleRow(std::string_view d, std::uint32_t offset, std::uint32_t length, unsigned bpc,
    std::vector<std::uint16_t>& row)
{
    if (offset > d.size() || length > d.size() - offset)
        return false;
    // The cursor sees just this row's bytes, so a damaged run cannot read on into its neighbour.
    TByteCursor c(d.substr(offset, length));
    std::size_t x = 0;
    // The count word is as wide as a sample: with 2 bytes per sample it is read as 16 bits, and
    // its low byte holds the flag and count.
    auto sample = [&]() -> std::uint16_t { return bpc == 2 ? c.U16BE() : c.U8(); };
    while (!c.AtEnd()) {
        const unsigned head = sample();
        const unsigned count = head & 0x7F;
        if (c.Failed())
            return false;
        // A zero count ends the row. A row may stop early; the samples not reached keep what the
        // caller put there.
        if (count == 0)
            break;
        if (count > row.size() - x)
            return false;
        // A set high bit means literal samples here, the opposite of TGA and CUT. 0x83 copies
        // three samples, while 0x03 repeats the next one three times.
        if (head & 0x80) {
            for (unsigned i = 0; i < count; ++i)
                row[x++] = sample();
        } else {
            const std::uint16_t v = sample();
            std::fill_n(row.begin() + static_cast<std::ptrdiff_t>(x), count, v);
            x += count;
        }
        if (c.Failed())
            return false;
    }
    return true;
}

} // namespace

bool IsSgi(std::string_view d)
{
    SgiHeader hd;
    return ReadSgiHeader(d, hd);
}

bool DecodeSgi(std::string_view d, TBitmap32& bitmap, std::string& error)
{
    SgiHeader hd;
    if (!ReadSgiHeader(d, hd))
        return Fail(error, "not an SGI picture this reader takes");
    TBitmap32 out;
    if (!StartPicture(out, hd.xsize, hd.ysize, d.size(), error))
        return false;
    // Channels beyond the fourth carry nothing shown.
    const unsigned channels = std::min(hd.zsize, 4u);
    // Uses the file's full channel count, not the capped one, since the tables and the raw size
    // cover channels that are not shown.
    const std::uint64_t rows = std::uint64_t { hd.ysize } * hd.zsize;
    std::vector<std::uint32_t> starts, lengths;
    if (hd.storage == 1) {
        // Two tables of 32-bit entries follow the header, 8 bytes per row in all: first every
        // start, then every length.
        if (rows * 8 > d.size() - 512)
            return Fail(error, "the SGI row tables are cut short");
        TByteCursor c(d, 512);
        starts.resize(rows);
        lengths.resize(rows);
        for (auto& s : starts)
            s = c.U32BE();
        for (auto& l : lengths)
            l = c.U32BE();
    } else if (rows * hd.xsize * hd.bpc > d.size() - 512) {
        return Fail(error, "the SGI picture is cut short");
    }
    std::vector<std::uint16_t> row(hd.xsize);
    // 16-bit samples keep their high byte, so 0xABCD becomes 0xAB.
    const unsigned shift = hd.bpc == 2 ? 8 : 0;
    for (unsigned z = 0; z < channels; ++z) {
        for (unsigned y = 0; y < hd.ysize; ++y) {
            // Rows are numbered channel by channel: with 100 rows, row 5 of channel 2 is entry
            // 205.
            const std::size_t index = std::size_t { z } * hd.ysize + y;
            if (hd.storage == 1) {
                // `row` is reused, so without the clearing a row that ends early would show
                // remains of the one before.
                std::fill(row.begin(), row.end(), 0);
                if (!SgiRleRow(d, starts[index], lengths[index], hd.bpc, row))
                    return Fail(error, "an SGI row is damaged");
            } else {
                TByteCursor c(d, 512 + index * hd.xsize * hd.bpc);
                for (auto& v : row)
                    v = hd.bpc == 2 ? c.U16BE() : c.U8();
            }
            // Rows are stored from the bottom up.
            TColor32* line = out.ScanLine(static_cast<int>(hd.ysize - 1 - y));
            for (unsigned x = 0; x < hd.xsize; ++x) {
                const TColor32 v = static_cast<std::uint8_t>(row[x] >> shift);
                TColor32& p = line[x];
                // Each channel pass replaces its own byte and keeps the others. With one or two
                // channels, z = 0 is grey for all three colours and z = 1 is alpha.
                if (channels <= 2 && z == 0)
                    p = (p & 0xFF000000u) | (v << 16) | (v << 8) | v;
                else if (channels <= 2 || z == 3)
                    p = (p & 0x00FFFFFFu) | (v << 24);
                else
                    p = (p & ~(0xFFu << (8 * (2 - z)))) | (v << (8 * (2 - z)));
            }
        }
    }
    // With one or three channels no pass has written the alpha byte, so it is set to opaque here.
    if (channels == 1 || channels == 3)
        out.ResetAlpha(255);
    return Finish(out, bitmap, error);
}

// ---- TGA ----

namespace {

struct TgaHeader {
    unsigned idLength = 0, mapType = 0, type = 0, mapFirst = 0, mapLength = 0, mapBits = 0;
    unsigned width = 0, height = 0, depth = 0, descriptor = 0;
};

// TGA has no signature at its start, so the header fields have to agree closely with one another
// before the data is taken for one.
bool ReadTgaHeader(std::string_view d, TgaHeader& hd)
{
    if (d.size() < 18)
        return false;
    TByteCursor c(d);
    hd.idLength = c.U8();
    hd.mapType = c.U8();
    hd.type = c.U8();
    hd.mapFirst = c.U16LE();
    hd.mapLength = c.U16LE();
    hd.mapBits = c.U8();
    c.Skip(4); // origin
    hd.width = c.U16LE();
    hd.height = c.U16LE();
    hd.depth = c.U8();
    hd.descriptor = c.U8();
    // The low three bits give the kind: 1 mapped, 2 true colour, 3 grey. Adding 8 marks the
    // run-length form, so 10 is compressed true colour, and 17 is refused although its low bits
    // are 1.
    const unsigned base = hd.type & 7;
    const bool mapped = base == 1;
    if (hd.mapType > 1 || (hd.type != base && hd.type != base + 8) || base < 1 || base > 3)
        return false;
    if (hd.width == 0 || hd.height == 0 || (hd.descriptor & 0xC0) != 0)
        return false;
    if (mapped)
        return hd.mapType == 1 && hd.depth == 8 && hd.mapLength > 0
            && (hd.mapBits == 15 || hd.mapBits == 16 || hd.mapBits == 24 || hd.mapBits == 32);
    // A map that the pixels do not use still lies ahead of the raster, and DecodeTga reads it as
    // well, so its entry size must be a known one.
    if (hd.mapType == 1 && hd.mapBits != 15 && hd.mapBits != 16 && hd.mapBits != 24
        && hd.mapBits != 32)
        return false;
    if (base == 3)
        return hd.depth == 8 || hd.depth == 16;
    return hd.depth == 15 || hd.depth == 16 || hd.depth == 24 || hd.depth == 32;
}

// Reads (bits + 7) / 8 bytes from `p`, stored blue first, and the caller has to make sure they are
// there. `alpha` tells whether the spare bits mean transparency; if not, the colour is opaque.
TColor32 TgaColour(const std::uint8_t* p, unsigned bits, bool alpha)
{
    switch (bits) {
    case 15:
    case 16: {
        const unsigned v = p[0] | (unsigned { p[1] } << 8);
        // Five bits widen to eight by repeating their top bits, as every other reader does.
        const auto wide = [](unsigned five) { return (five << 3) | (five >> 2); };
        const unsigned r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
        const unsigned a = (bits == 16 && alpha) ? ((v & 0x8000) ? 255 : 0) : 255;
        return Px(wide(r), wide(g), wide(b), a);
    }
    case 24:
        return Px(p[2], p[1], p[0]);
    default:
        return Px(p[2], p[1], p[0], alpha ? p[3] : 255);
    }
}

} // namespace

bool IsTga(std::string_view d)
{
    TgaHeader hd;
    return ReadTgaHeader(d, hd);
}

bool ReadTgaSize(std::string_view d, int& width, int& height)
{
    TgaHeader hd;
    if (!ReadTgaHeader(d, hd))
        return false;
    width = static_cast<int>(hd.width);
    height = static_cast<int>(hd.height);
    return true;
}

bool DecodeTga(std::string_view d, TBitmap32& bitmap, std::string& error)
{
    TgaHeader hd;
    if (!ReadTgaHeader(d, hd))
        return Fail(error, "not a TGA picture this reader takes");
    TByteCursor c(d, 18);
    // The identification text has a length of its own; the colour map, if any, begins right behind
    // it.
    c.Skip(hd.idLength);
    // Entries take whole bytes: 15 and 16 bits need 2, 24 bits 3 and 32 bits 4.
    const unsigned mapEntry = (hd.mapBits + 7) / 8;
    // The low four descriptor bits count the alpha bits per pixel; at zero, a fourth byte or top
    // bit is ignored.
    const bool alpha = (hd.descriptor & 0x0F) != 0;
    std::vector<TColor32> palette;
    if (hd.mapType == 1) {
        // Taken even for unmapped pictures, so that the cursor ends up at the first pixel.
        std::string_view map = c.Take(std::uint64_t { hd.mapLength } * mapEntry);
        if (c.Failed())
            return Fail(error, "the TGA colour map is cut short");
        palette.resize(hd.mapLength);
        for (unsigned i = 0; i < hd.mapLength; ++i)
            palette[i] = TgaColour(reinterpret_cast<const std::uint8_t*>(map.data()) + i * mapEntry,
                hd.mapBits, alpha);
    }
    TBitmap32 out;
    if (!StartPicture(out, hd.width, hd.height, d.size(), error))
        return false;
    const unsigned base = hd.type & 7;
    const bool rle = hd.type > 8;
    const unsigned bytes = (hd.depth + 7) / 8;
    // Turns one file pixel into a colour and returns false for an index outside the map. The map
    // may start above zero: with mapFirst 8, index 10 is palette entry 2. Mapped pixels are one
    // byte wide by the header check, so p[0] is the whole index.
    auto colour = [&](const std::uint8_t* p, TColor32& px) {
        if (base == 1) {
            const unsigned index = p[0];
            if (index < hd.mapFirst || index - hd.mapFirst >= palette.size())
                return false;
            px = palette[index - hd.mapFirst];
        } else if (base == 3) {
            px = Px(p[0], p[0], p[0], hd.depth == 16 && alpha ? p[1] : 255);
        } else {
            px = TgaColour(p, hd.depth, alpha);
        }
        return true;
    };
    // Pixels in file order; runs may cross rows.
    const std::uint64_t total = std::uint64_t { hd.width } * hd.height;
    std::vector<TColor32> pixels(total);
    std::uint64_t n = 0;
    while (n < total) {
        unsigned count = 1;
        bool run = false;
        if (rle) {
            const unsigned head = c.U8();
            // The count is stored less one: 0x83 is a run of 4 equal pixels, 0x03 is 4 separate
            // ones.
            count = (head & 0x7F) + 1;
            run = head & 0x80;
        }
        // n stays below total here, so the difference cannot wrap, and the writes to `pixels` stay
        // inside it.
        if (count > total - n)
            return Fail(error, "a TGA run leaves the picture");
        for (unsigned i = 0; i < count; ++i) {
            // A run reads its colour once, at i = 0, and then copies the pixel before; that one
            // exists because n is at least 1 by then.
            if (i == 0 || !run) {
                std::string_view p = c.Take(bytes);
                if (c.Failed())
                    return Fail(error, "the TGA picture is cut short");
                if (!colour(reinterpret_cast<const std::uint8_t*>(p.data()), pixels[n]))
                    return Fail(error, "a TGA pixel names a colour outside its map");
            } else {
                pixels[n] = pixels[n - 1];
            }
            ++n;
        }
        // The first pixel has been read by the loop above; this takes what is left and brings n to
        // total, which ends the outer loop.
        if (!rle) {
            // Uncompressed: the rest of the raster in one go.
            std::string_view p = c.Take((total - n) * bytes);
            if (c.Failed())
                return Fail(error, "the TGA picture is cut short");
            for (std::size_t i = 0; n < total; ++n, i += bytes)
                if (!colour(reinterpret_cast<const std::uint8_t*>(p.data()) + i, pixels[n]))
                    return Fail(error, "a TGA pixel names a colour outside its map");
        }
    }
    // Both flags place the finished pixels instead of changing how they are read. With neither
    // set, the first row in the file is the bottom one, read from left to right.
    const bool topDown = hd.descriptor & 0x20;
    const bool rightToLeft = hd.descriptor & 0x10;
    for (unsigned y = 0; y < hd.height; ++y) {
        TColor32* line = out.ScanLine(static_cast<int>(topDown ? y : hd.height - 1 - y));
        const TColor32* src = pixels.data() + std::size_t { y } * hd.width;
        for (unsigned x = 0; x < hd.width; ++x)
            line[rightToLeft ? hd.width - 1 - x : x] = src[x];
    }
    return Finish(out, bitmap, error);
}

// ---- PCX ----

namespace {

struct PcxHeader {
    unsigned version = 0, encoding = 0, bpp = 0, planes = 0, bytesPerLine = 0;
    int width = 0, height = 0;
};

// Checks the layout as well as the first byte, since a single signature byte would match far too
// much.
bool ReadPcxHeader(std::string_view d, PcxHeader& hd)
{
    if (d.size() < 128)
        return false;
    TByteCursor c(d);
    if (c.U8() != 0x0A)
        return false;
    hd.version = c.U8();
    hd.encoding = c.U8();
    hd.bpp = c.U8();
    const int xmin = c.U16LE(), ymin = c.U16LE(), xmax = c.U16LE(), ymax = c.U16LE();
    c.Skip(4 + 48 + 1);
    hd.planes = c.U8();
    hd.bytesPerLine = c.U16LE();
    // The corners are inclusive, so 0 and 639 give 640. Reversed corners come out at zero or less
    // and are refused below.
    hd.width = xmax - xmin + 1;
    hd.height = ymax - ymin + 1;
    // Allows one plane of 1, 2, 4 or 8 bits, two to four 1-bit planes, or three or four 8-bit
    // planes. The pixel loop has a branch for each of these groups.
    const bool layout
        = (hd.planes == 1 && (hd.bpp == 1 || hd.bpp == 2 || hd.bpp == 4 || hd.bpp == 8))
        || (hd.bpp == 1 && hd.planes >= 2 && hd.planes <= 4)
        || (hd.bpp == 8 && (hd.planes == 3 || hd.planes == 4));
    // A stored line must hold the full width: 10 pixels of 1 bit need at least 2 bytes. The pixel
    // loop indexes `line` on the strength of this.
    return hd.version <= 5 && hd.encoding <= 1 && layout && hd.width > 0 && hd.height > 0
        && std::uint64_t { hd.bytesPerLine } * 8 >= std::uint64_t(hd.width) * hd.bpp;
}

} // namespace

bool IsPcx(std::string_view d)
{
    PcxHeader hd;
    return ReadPcxHeader(d, hd);
}

bool ReadPcxSize(std::string_view d, int& width, int& height)
{
    PcxHeader hd;
    if (!ReadPcxHeader(d, hd))
        return false;
    width = hd.width;
    height = hd.height;
    return true;
}

bool DecodePcx(std::string_view d, TBitmap32& bitmap, std::string& error)
{
    PcxHeader hd;
    if (!ReadPcxHeader(d, hd))
        return Fail(error, "not a PCX picture this reader takes");
    TBitmap32 out;
    if (!StartPicture(out, hd.width, hd.height, d.size(), error))
        return false;
    std::array<TColor32, 256> palette {};
    // The header holds 16 colours of three bytes from offset 16; the 128 bytes demanded by
    // ReadPcxHeader cover them.
    for (unsigned i = 0; i < 16; ++i) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(d.data()) + 16 + i * 3;
        palette[i] = Px(p[0], p[1], p[2]);
    }
    // Two-colour pictures are shown in black and white, whatever the header's palette says.
    if (hd.planes == 1 && hd.bpp == 1) {
        palette[0] = Px(0, 0, 0);
        palette[1] = Px(255, 255, 255);
    }
    if (hd.planes == 1 && hd.bpp == 8) {
        // The 256-colour palette follows the raster behind a 12; without one, grey steps.
        const bool tail = d.size() >= 128 + 769 && d[d.size() - 769] == 0x0C;
        const auto* map
            = reinterpret_cast<const std::uint8_t*>(d.data()) + d.size() - (tail ? 768 : 0);
        for (unsigned i = 0; i < 256; ++i)
            palette[i] = tail ? Px(map[i * 3], map[i * 3 + 1], map[i * 3 + 2]) : Px(i, i, i);
    }
    // One line holds all its planes one after another, and a run may pass from one plane into the
    // next, so they are unpacked together.
    const std::size_t lineBytes = std::size_t { hd.planes } * hd.bytesPerLine;
    std::vector<std::uint8_t> line(lineBytes);
    TByteCursor c(d, 128);
    for (int y = 0; y < hd.height; ++y) {
        // A run may not carry on into the next line (ZSoft's own rule), but some writers do
        // so: the rest of such a run is dropped at the line's end.
        for (std::size_t i = 0; i < lineBytes;) {
            unsigned b = c.U8();
            unsigned count = 1;
            // Both top bits set mark a run: 0xC5 repeats the next byte 5 times. Any other byte
            // stands for itself, and with encoding 0 all of them do.
            if (hd.encoding == 1 && (b & 0xC0) == 0xC0) {
                count = b & 0x3F;
                b = c.U8();
            }
            if (c.Failed())
                return Fail(error, "the PCX picture is cut short");
            for (; count > 0 && i < lineBytes; --count)
                line[i++] = static_cast<std::uint8_t>(b);
        }
        TColor32* row = out.ScanLine(y);
        for (int x = 0; x < hd.width; ++x) {
            // The planes are red, green, blue and, if there is a fourth, alpha. They lie
            // bytesPerLine apart, not width apart, as lines may carry padding.
            if (hd.bpp == 8 && hd.planes >= 3) {
                const std::size_t s = hd.bytesPerLine;
                row[x] = Px(
                    line[x], line[s + x], line[2 * s + x], hd.planes == 4 ? line[3 * s + x] : 255);
            } else if (hd.planes == 1) {
                const unsigned perByte = 8 / hd.bpp;
                // The leftmost pixel sits in the top bits. At 2 bits, pixel 1 is shifted down by 8
                // - 2 * 2 = 4 and masked with 3.
                const unsigned shift = 8 - hd.bpp * (1 + x % perByte);
                row[x] = palette[(line[x / perByte] >> shift) & ((1u << hd.bpp) - 1)];
            } else {
                unsigned index = 0;
                for (unsigned p = 0; p < hd.planes; ++p)
                    index |= ((line[p * hd.bytesPerLine + x / 8] >> (7 - x % 8)) & 1u) << p;
                row[x] = palette[index];
            }
        }
    }
    return Finish(out, bitmap, error);
}

// ---- Dr. Halo CUT ----

namespace {

// Walks (or with `out`, draws) the rows of a CUT picture: each row is a 16-bit byte count and
// runs up to a 0. False when a row leaves the data or holds more than `width` pixels.
bool WalkCut(std::string_view d, unsigned width, unsigned height, TBitmap32* out)
{
    // The rows begin behind three 16-bit header words.
    TByteCursor c(d, 6);
    for (unsigned y = 0; y < height; ++y) {
        const unsigned count = c.U16LE();
        // The row gets a cursor of its own, so a run cannot stray into the next row, and `c` moves
        // to the next count however early the row ends.
        TByteCursor r(c.Take(count));
        if (c.Failed())
            return false;
        unsigned x = 0;
        TColor32* line = out != nullptr ? out->ScanLine(static_cast<int>(y)) : nullptr;
        while (true) {
            const unsigned head = r.U8();
            // The byte count alone does not end a row: if it runs out before the closing 0, the
            // picture is refused.
            if (r.Failed())
                return false;
            if (head == 0)
                break;
            const unsigned n = head & 0x7F;
            // x never exceeds width, so the subtraction cannot wrap, and the test also guards the
            // writes to `line`.
            if (n > width - x)
                return false;
            // The high bit marks a run here: 0x85 paints five pixels with the next byte, 0x05
            // takes five bytes as they come.
            const bool run = head & 0x80;
            unsigned v = run ? r.U8() : 0;
            for (unsigned i = 0; i < n; ++i, ++x) {
                if (!run)
                    v = r.U8();
                if (line != nullptr)
                    line[x] = Px(v, v, v);
            }
            if (r.Failed())
                return false;
        }
    }
    return true;
}

} // namespace

// The format has no signature, so the whole picture is walked without drawing, and a match means
// that the rows hold together. Eight bytes are the header plus the first row's byte count.
bool IsCut(std::string_view d)
{
    if (d.size() < 8)
        return false;
    TByteCursor c(d);
    const unsigned w = c.U16LE(), h = c.U16LE(), reserved = c.U16LE();
    // The size is judged before the walk, and the reserved word must be zero.
    return w > 0 && h > 0 && reserved == 0 && PlausibleSize(w, h, d.size())
        && WalkCut(d, w, h, nullptr);
}

bool DecodeCut(std::string_view d, TBitmap32& bitmap, std::string& error)
{
    if (!IsCut(d))
        return Fail(error, "not a CUT picture, or a damaged one");
    TByteCursor c(d);
    const unsigned w = c.U16LE(), h = c.U16LE();
    TBitmap32 out;
    // The palette of a CUT picture lives in a file of its own; without it, indices are grey.
    if (!StartPicture(out, w, h, d.size(), error))
        return false;
    // A row may end before the full width, and drawing leaves the rest untouched, so the
    // background has to be set first.
    out.Clear(Px(0, 0, 0));
    // The result can be passed over because IsCut has already walked the same bytes with the same
    // size and found them sound.
    WalkCut(d, w, h, &out);
    return Finish(out, bitmap, error);
}

} // namespace codec
