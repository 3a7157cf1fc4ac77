// Windows bitmaps and icons, read and written by our own code: BMP files with 1, 4, 8, 16,
// 24 or 32 bits per pixel (uncompressed, bit fields, RLE4 and RLE8), and icon files whose
// entries hold a device-independent bitmap with its mask or a PNG. Every offset and count
// read from the file is checked against the bytes that are there.
#include "PictureCodecs.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "U_Bitmap32.h"

namespace codec {
namespace {

// Does not check the length; callers compare the offset with the data's size first.
std::uint32_t U16(std::string_view d, std::size_t at)
{
    return static_cast<unsigned char>(d[at]) | static_cast<unsigned char>(d[at + 1]) << 8;
}
std::uint32_t U32(std::string_view d, std::size_t at)
{
    // U16 returns an unsigned 32-bit value, so shifting the upper half by 16 cannot run into a
    // sign bit.
    return U16(d, at) | U16(d, at + 2) << 16;
}
void Put16(std::string& out, std::uint32_t v)
{
    // Written low byte first whatever the machine's own order; bits above the sixteenth are
    // dropped.
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& out, std::uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// Values of the header's compression field. ReadDibHeader refuses the others, among them 4 and 5,
// which stand for embedded JPEG and PNG data.
constexpr std::uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3,
                        kBiAlphaBitfields = 6;

// One colour channel described by a bit mask, scaled to 8 bits.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;
    // A zero mask means the channel is absent and must skip countr_zero, which would return 32, a
    // shift too far for a 32-bit value. The green mask 0x07E0 gives shift 5 and 6 bits.
    explicit Channel(std::uint32_t m = 0)
        : mask(m)
        , shift(m ? std::countr_zero(m) : 0)
        , bits(m ? std::popcount(m) : 0)
    {
    }
    std::uint32_t Get(std::uint32_t pixel) const
    {
        if (bits == 0)
            return 0;
        const std::uint32_t v = (pixel & mask) >> shift;
        // Shifting 1u by 32 is undefined, so a mask of all 32 bits gets its maximum directly.
        const std::uint32_t max = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
        // Half the maximum is added to round to nearest: a 5-bit 16 becomes (4080 + 15) / 31 =
        // 132, and 31 becomes 255. The product needs 64 bits because a wide channel times 255
        // exceeds 32.
        return static_cast<std::uint32_t>((std::uint64_t { v } * 255 + max / 2) / max);
    }
};

// What a DIB header says about its pixels.
struct Dib {
    int width = 0, height = 0;
    // Set when the file's height is negative; height itself is stored positive.
    bool topDown = false;
    unsigned bpp = 0;
    std::uint32_t compression = kBiRgb;
    // Filled for 16, 24 and 32 bits. An alpha channel with no bits makes PixelAt return opaque
    // pixels.
    Channel r, g, b, a;
    // For palette depths it has a full 2^bpp entries however few the file holds, so PixelAt can
    // index it without a range check.
    std::vector<TColor32> palette;
};

// Reads the header at `at` and the palette after it. `icon`: the height counts the mask too.
bool ReadDibHeader(
    std::string_view d, std::size_t at, bool icon, Dib& dib, std::size_t& after, std::string& error)
{
    if (d.size() < at + 4) {
        error = "the bitmap header is cut short";
        return false;
    }
    const std::uint32_t headerSize = U32(d, at);
    // The old 12-byte header has unsigned 16-bit sizes, no compression field and palette entries
    // of 3 bytes instead of 4.
    const bool core = headerSize == 12;
    // Together with the next check this guarantees the fields read below, the last of which is the
    // colour count at offset 32.
    if (!core && headerSize < 40) {
        error = "unknown bitmap header";
        return false;
    }
    if (headerSize > d.size() - at) {
        error = "the bitmap header is cut short";
        return false;
    }
    // 64 bits wide so that the lowest 32-bit height, -2147483648, can be negated; the result is
    // clipped to INT32_MAX below.
    std::int64_t h = 0;
    if (core) {
        dib.width = static_cast<int>(U16(d, at + 4));
        h = U16(d, at + 6);
        dib.bpp = U16(d, at + 10);
    } else {
        dib.width = static_cast<std::int32_t>(U32(d, at + 4));
        h = static_cast<std::int32_t>(U32(d, at + 8));
        dib.bpp = U16(d, at + 14);
        dib.compression = U32(d, at + 16);
    }
    // The sign must be taken before llabs removes it. A 12-byte header has an unsigned height and
    // is therefore never top-down.
    dib.topDown = h < 0;
    h = std::llabs(h);
    // An icon of 32 x 32 declares a height of 64: the colour rows and the mask rows together.
    if (icon)
        h /= 2;
    dib.height = static_cast<int>(std::min<std::int64_t>(h, INT32_MAX));
    std::size_t pos = at + headerSize;
    std::uint32_t masks[4] = { 0, 0, 0, 0 };
    if (dib.compression == kBiBitfields || dib.compression == kBiAlphaBitfields) {
        const int count = dib.compression == kBiAlphaBitfields ? 4 : 3;
        // Longer headers contain the masks at offset 40. After a 40-byte header they follow as
        // separate data, and pos must then move past them or they would be read as pixels.
        const bool inHeader = headerSize >= 52;
        const std::size_t m = inHeader ? at + 40 : pos;
        if (d.size() < m + 4 * std::size_t(count)) {
            error = "the bit masks are cut short";
            return false;
        }
        for (int i = 0; i < count; ++i)
            masks[i] = U32(d, m + 4 * std::size_t(i));
        // With plain bit fields only three masks were read above, so the alpha mask of a longer
        // header is fetched here, from offset 40 + 3 * 4 = 52.
        if (headerSize >= 56)
            masks[3] = U32(d, at + 52);
        if (!inHeader)
            pos += 4 * std::size_t(count);
    } else if (dib.bpp == 16) {
        // Without masks 16-bit pixels are 5-5-5 with the top bit unused, so white is 0x7FFF.
        masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    } else if (dib.bpp == 24 || dib.bpp == 32) {
        masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
        // An icon's 32-bit pixels carry alpha; a plain BMP's fourth byte is padding.
        if (icon && dib.bpp == 32)
            masks[3] = 0xFF000000u;
    }
    dib.r = Channel(masks[0]), dib.g = Channel(masks[1]), dib.b = Channel(masks[2]);
    dib.a = Channel(masks[3]);
    if (dib.bpp <= 8) {
        const std::uint32_t used = core ? 0 : U32(d, at + 32);
        // Zero or an impossible count means the full table. An 8-bit picture that declares 16
        // colours has its pixels 16 * 4 = 64 bytes after the palette's start.
        const std::size_t count = used == 0 || used > (1u << dib.bpp) ? 1u << dib.bpp : used;
        const std::size_t entry = core ? 3 : 4;
        // The min keeps the subtraction from wrapping when pos is already past the end; avail is
        // then 0.
        const std::size_t avail = (d.size() - std::min(d.size(), pos)) / entry;
        // Entries the file does not supply stay opaque black.
        dib.palette.assign(1u << dib.bpp, 0xFF000000u);
        for (std::size_t i = 0; i < std::min(count, avail); ++i) {
            const std::size_t p = pos + i * entry;
            dib.palette[i] = 0xFF000000u | std::uint32_t(static_cast<unsigned char>(d[p + 2])) << 16
                | std::uint32_t(static_cast<unsigned char>(d[p + 1])) << 8
                | static_cast<unsigned char>(d[p]);
        }
        // Moves by the declared count even when the palette is cut short; the pixel reading then
        // finds pos beyond the data.
        pos += count * entry;
    }
    after = pos;
    // PixelAt unpacks just these depths. Each RLE kind goes with its own depth, and masks make
    // sense only for 16 and 32 bits, so other combinations are refused.
    const bool depthOk = dib.bpp == 1 || dib.bpp == 4 || dib.bpp == 8 || dib.bpp == 16
        || dib.bpp == 24 || dib.bpp == 32;
    const bool rle = (dib.compression == kBiRle8 && dib.bpp == 8)
        || (dib.compression == kBiRle4 && dib.bpp == 4);
    const bool fields = (dib.compression == kBiBitfields || dib.compression == kBiAlphaBitfields)
        && (dib.bpp == 16 || dib.bpp == 32);
    if (!depthOk || !(dib.compression == kBiRgb || rle || fields)) {
        error = "bitmap of " + std::to_string(dib.bpp) + " bits with compression "
            + std::to_string(dib.compression) + " is not read";
        return false;
    }
    // Catches negative widths, and also an icon whose declared height of 1 was halved to 0.
    if (dib.width <= 0 || dib.height <= 0) {
        error = "the bitmap has no pixels";
        return false;
    }
    return true;
}

std::size_t RowBytes(int width, unsigned bpp)
{
    // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes and are stored
    // in 16.
    return (std::size_t(width) * bpp + 31) / 32 * 4;
}

TColor32 PixelAt(const Dib& dib, const unsigned char* row, int x)
{
    switch (dib.bpp) {
    case 1:
        // The leftmost pixel is in the highest bit: x = 10 is in byte 1, shifted down by 5. With 4
        // bits the even x has the high half of the byte.
        return dib.palette[(row[x >> 3] >> (7 - (x & 7))) & 1];
    case 4:
        return dib.palette[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF];
    case 8:
        return dib.palette[row[x]];
    default:
        break;
    }
    const unsigned char* p = row + std::size_t(x) * (dib.bpp / 8);
    // The fourth byte is widened to unsigned before its shift, since 128 or more shifted by 24
    // would not fit a signed int.
    std::uint32_t v = dib.bpp == 16 ? p[0] | p[1] << 8
        : dib.bpp == 24             ? p[0] | p[1] << 8 | p[2] << 16
                                    : p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24;
    const std::uint32_t alpha = dib.a.bits ? dib.a.Get(v) : 255;
    return alpha << 24 | dib.r.Get(v) << 16 | dib.g.Get(v) << 8 | dib.b.Get(v);
}

// Row y of the file (bottom-up unless topDown) is row `Target(y)` of the picture.
int TargetRow(const Dib& dib, int fileRow)
{
    return dib.topDown ? fileRow : dib.height - 1 - fileRow;
}

void DecodeRle(const Dib& dib, std::string_view d, std::size_t pos, TBitmap32& out)
{
    // Pixels the stream skips stay transparent black, as other readers show them.
    int x = 0, y = 0;
    // Draws at the current position in file rows and advances in any case; pixels beyond the right
    // edge or the last row are dropped, so a run that is too long does no more than move x.
    auto put = [&](unsigned index) {
        if (x < dib.width && y < dib.height)
            out.SetPixel(x, TargetRow(dib, y), dib.palette[index & (dib.palette.size() - 1)]);
        ++x;
    };
    const bool four = dib.compression == kBiRle4;
    // Each step takes a pair of bytes. A stream that ends early is no error: what has been drawn
    // so far is the picture.
    while (pos + 1 < d.size() && y < dib.height) {
        const unsigned count = static_cast<unsigned char>(d[pos]);
        const unsigned value = static_cast<unsigned char>(d[pos + 1]);
        pos += 2;
        // A run repeats its value; in RLE4 the two halves of the byte alternate, so count 5 with
        // value 0x12 draws 1, 2, 1, 2, 1.
        if (count > 0) {
            for (unsigned i = 0; i < count; ++i)
                put(four ? (i & 1 ? value & 0xF : value >> 4) : value);
        } else if (value == 0) {
            x = 0, ++y;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            if (pos + 1 >= d.size())
                break;
            // The next two bytes move the position right and on to later file rows, leaving the
            // pixels between untouched.
            x += static_cast<unsigned char>(d[pos]);
            y += static_cast<unsigned char>(d[pos + 1]);
            pos += 2;
        } else {
            // Values from 3 up announce that many literal pixels. Five RLE4 pixels occupy 3 bytes,
            // and since literal data is padded to an even length, pos advances by 4 below.
            const std::size_t bytes = four ? (value + 1) / 2 : value;
            if (pos + bytes > d.size())
                break;
            for (unsigned i = 0; i < value; ++i) {
                const unsigned b = static_cast<unsigned char>(d[pos + (four ? i / 2 : i)]);
                put(four ? (i & 1 ? b & 0xF : b >> 4) : b);
            }
            pos += (bytes + 1) & ~std::size_t { 1 };
        }
    }
}

// Pixels from `pos`; for an icon, the AND mask after them makes masked pixels transparent.
bool DecodeDibPixels(const Dib& dib, std::string_view d, std::size_t pos, bool icon,
    TBitmap32& bitmap, std::string& error)
{
    // Comes before SetSize so that a small file declaring a huge picture is refused before memory
    // is taken for it.
    if (!PlausibleSize(dib.width, dib.height, d.size())) {
        error = "declared size " + std::to_string(dib.width) + " x " + std::to_string(dib.height)
            + " is beyond what the file can hold";
        return false;
    }
    const bool rle = dib.compression == kBiRle8 || dib.compression == kBiRle4;
    const std::size_t stride = RowBytes(dib.width, dib.bpp);
    // Dividing the remaining bytes by the stride avoids a product that could overflow. RLE data is
    // exempt, as its length does not follow from the size; DecodeRle checks as it goes.
    if (!rle && (pos > d.size() || (d.size() - pos) / stride < std::size_t(dib.height))) {
        error = "the file ends inside the pixels";
        return false;
    }
    // Decoding goes into a local picture, so the caller's bitmap is untouched by an error on the
    // way.
    TBitmap32 picture;
    if (!picture.SetSize(dib.width, dib.height)) {
        error = "no memory for the picture";
        return false;
    }
    if (rle) {
        DecodeRle(dib, d, pos, picture);
    } else {
        for (int y = 0; y < dib.height; ++y) {
            const auto* row
                = reinterpret_cast<const unsigned char*>(d.data() + pos) + std::size_t(y) * stride;
            TColor32* target = picture.ScanLine(TargetRow(dib, y));
            for (int x = 0; x < dib.width; ++x)
                target[x] = PixelAt(dib, row, x);
        }
        // Bit fields that name an alpha channel nobody filled: the picture is opaque.
        if (dib.a.bits != 0 && !icon) {
            bool anyAlpha = false;
            for (int y = 0; y < dib.height && !anyAlpha; ++y)
                for (int x = 0; x < dib.width && !anyAlpha; ++x)
                    anyAlpha = (picture.ScanLine(y)[x] >> 24) != 0;
            if (!anyAlpha)
                picture.ResetAlpha(255);
        }
    }
    if (icon && dib.bpp < 32) {
        // The mask has 1 bit per pixel, with its own row padding and the same row order as the
        // colours. For 16 x 16 at 4 bits it starts 8 * 16 = 128 bytes after the pixels and takes 4
        // * 16 = 64.
        const std::size_t maskPos = pos + stride * std::size_t(dib.height);
        const std::size_t maskStride = RowBytes(dib.width, 1);
        // A missing or shortened mask is not an error; the icon is then left opaque.
        if (maskPos <= d.size() && (d.size() - maskPos) / maskStride >= std::size_t(dib.height))
            for (int y = 0; y < dib.height; ++y) {
                const auto* row = reinterpret_cast<const unsigned char*>(d.data() + maskPos)
                    + std::size_t(y) * maskStride;
                TColor32* target = picture.ScanLine(TargetRow(dib, y));
                for (int x = 0; x < dib.width; ++x)
                    if ((row[x >> 3] >> (7 - (x & 7))) & 1)
                        target[x] = 0;
            }
    }
    return bitmap.Assign(picture);
}

} // namespace

bool DecodeBmp(std::string_view d, TBitmap32& bitmap, std::string& error)
{
    // The 14-byte file header and the shortest bitmap header, 12 bytes, must be there before the
    // fields are read.
    if (d.size() < 14 + 12 || d[0] != 'B' || d[1] != 'M') {
        error = "not a BMP file";
        return false;
    }
    Dib dib;
    std::size_t after = 0;
    if (!ReadDibHeader(d, 14, false, dib, after, error))
        return false;
    const std::uint32_t offBits = U32(d, 10);
    // Writers that leave the offset 0 mean "right after the palette".
    return DecodeDibPixels(dib, d, offBits != 0 ? offBits : after, false, bitmap, error);
}

// Looks at the header alone: neither the presence of the pixels nor the plausibility of the size
// is checked, so a size can be returned for a file that DecodeBmp refuses. On failure width and
// height keep their values.
bool ReadBmpSize(std::string_view d, int& width, int& height)
{
    Dib dib;
    std::size_t after = 0;
    std::string error;
    if (d.size() < 26 || d[0] != 'B' || d[1] != 'M'
        || !ReadDibHeader(d, 14, false, dib, after, error))
        return false;
    width = dib.width;
    height = dib.height;
    return true;
}

bool DecodeIco(std::string_view d, TBitmap32& bitmap, std::string& error)
{
    if (d.size() < 6 || U16(d, 0) != 0 || (U16(d, 2) != 1 && U16(d, 2) != 2)) {
        error = "not an icon file";
        return false;
    }
    const std::size_t count = U16(d, 4);
    // The largest entry, the deepest among equals: the picture an icon means at its best.
    std::size_t best = 0;
    std::int64_t bestScore = -1;
    // The count is not trusted: the loop also ends at the first entry that does not lie wholly in
    // the data.
    for (std::size_t i = 0; i < count && 6 + 16 * (i + 1) <= d.size(); ++i) {
        const std::size_t e = 6 + 16 * i;
        // A side is stored in one byte, in which 0 stands for 256.
        const int w = static_cast<unsigned char>(d[e]) ? static_cast<unsigned char>(d[e]) : 256;
        const int h
            = static_cast<unsigned char>(d[e + 1]) ? static_cast<unsigned char>(d[e + 1]) : 256;
        // The factor 64 is above an icon's deepest 32 bits, so area decides first: 48 x 48 at 4
        // bits scores 147460, 32 x 32 at 32 bits only 65568.
        const std::int64_t score = std::int64_t(w) * h * 64 + U16(d, e + 6);
        // Strictly greater, so the first of several equal entries is taken.
        if (score > bestScore)
            bestScore = score, best = e;
    }
    if (bestScore < 0) {
        error = "the icon has no pictures";
        return false;
    }
    const std::size_t size = U32(d, best + 8), offset = U32(d, best + 12);
    if (offset > d.size() || size > d.size() - offset || size < 8) {
        error = "an icon entry lies outside the file";
        return false;
    }
    // Cutting out the entry makes the later length checks stop at its end instead of the file's.
    const std::string_view entry = d.substr(offset, size);
    if (entry.substr(0, 8) == "\x89PNG\r\n\x1a\n")
        return DecodePng(entry, bitmap, error);
    Dib dib;
    std::size_t after = 0;
    // The bitmap in an icon has no 14-byte file header, so its own header starts at 0 and the
    // pixels follow the palette directly.
    if (!ReadDibHeader(entry, 0, true, dib, after, error))
        return false;
    return DecodeDibPixels(dib, entry, after, true, bitmap, error);
}

bool EncodeBmp(const TBitmap32& bitmap, float dpi, std::string& out, std::string& error)
{
    if (bitmap.Empty()) {
        error = "an empty picture cannot be written as BMP";
        return false;
    }
    bool opaque = true;
    for (int y = 0; y < bitmap.Height() && opaque; ++y)
        for (int x = 0; x < bitmap.Width() && opaque; ++x)
            opaque = (bitmap.ScanLine(y)[x] >> 24) == 0xFF;
    // Opaque pictures as 24 bits, others as 32 bits with an alpha mask (a version 4 header).
    const unsigned bpp = opaque ? 24 : 32;
    const std::uint32_t headerSize = opaque ? 40 : 108;
    const std::size_t stride = RowBytes(bitmap.Width(), bpp);
    const std::uint64_t imageBytes = std::uint64_t(stride) * std::uint64_t(bitmap.Height());
    // Added up in 64 bits because the file stores its size in 32; a larger result is refused
    // before anything is appended to out.
    const std::uint64_t fileBytes = 14 + headerSize + imageBytes;
    if (fileBytes > 0xFFFFFFFFu) {
        error = "the picture is too large for a BMP file";
        return false;
    }
    // Dots per inch become pixels per metre: 96 / 0.0254 rounds to 3780. A dpi of -1 or less
    // writes 0, for no stated resolution.
    const std::uint32_t ppm
        = dpi > -1 ? static_cast<std::uint32_t>(std::lround(std::max(dpi, 0.0f) / 0.0254)) : 0;
    std::string h;
    h += "BM";
    Put32(h, static_cast<std::uint32_t>(fileBytes));
    Put32(h, 0);
    // Where the pixels start: byte 54 for 24 bits, 122 for 32.
    Put32(h, 14 + headerSize);
    Put32(h, headerSize);
    Put32(h, static_cast<std::uint32_t>(bitmap.Width()));
    Put32(h, static_cast<std::uint32_t>(bitmap.Height())); // bottom-up
    Put16(h, 1);
    Put16(h, bpp);
    Put32(h, opaque ? kBiRgb : kBiBitfields);
    Put32(h, static_cast<std::uint32_t>(imageBytes));
    Put32(h, ppm);
    Put32(h, ppm);
    Put32(h, 0);
    Put32(h, 0);
    if (!opaque) {
        // These masks describe TColor32 as it lies in memory, which lets the 32-bit rows below be
        // copied unchanged. They belong to the 108 bytes: 40 + 16 for masks + 4 + 48.
        Put32(h, 0x00FF0000u);
        Put32(h, 0x0000FF00u);
        Put32(h, 0x000000FFu);
        Put32(h, 0xFF000000u);
        h += "BGRs"; // LCS_sRGB, little-endian
        h.append(48, '\0'); // end points and gamma, unused for sRGB
    }
    const std::size_t base = out.size();
    out.reserve(base + static_cast<std::size_t>(fileBytes));
    out += h;
    // Starts as zeros, and the loop below never writes past 3 bytes per pixel, so the padding at
    // the end of a 24-bit row stays 0.
    std::string row(stride, '\0');
    // The positive height in the header promises the bottom row first.
    for (int y = bitmap.Height() - 1; y >= 0; --y) {
        const TColor32* line = bitmap.ScanLine(y);
        if (bpp == 32) {
            std::memcpy(row.data(), line, std::size_t(bitmap.Width()) * 4);
        } else {
            for (int x = 0; x < bitmap.Width(); ++x) {
                row[3 * std::size_t(x)] = static_cast<char>(line[x] & 0xFF);
                row[3 * std::size_t(x) + 1] = static_cast<char>((line[x] >> 8) & 0xFF);
                row[3 * std::size_t(x) + 2] = static_cast<char>((line[x] >> 16) & 0xFF);
            }
        }
        out += row;
    }
    return true;
}

} // namespace codec
