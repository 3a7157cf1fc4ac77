// Photoshop documents: the merged picture that Photoshop stores after the layers (written when
// "maximise compatibility" is on, which is the default). Layers themselves are not composed.
// Bitmap, grey, indexed, RGB, CMYK, duotone and multichannel pictures of 1, 8 or 16 bits per
// channel are read, raw or PackBits-compressed; a fourth colour channel of an RGB picture (a
// second of a grey one) is its transparency.
#include <algorithm>
#include <array>
#include <vector>

#include "PictureCodecs.h"
#include "PictureCodecs_Bytes.h"
#include "U_Bitmap32.h"

namespace codec {
namespace {

// Vets the header first, steps over the sections ahead of the raster, unpacks the wanted channels
// one by one into 8-bit planes, and then weaves those planes into 32-bit pixels. The file stores a
// channel's whole plane before the next begins, so no colour pixel can be built until the planes
// are in memory. IsPsd and ReadPsdSize stop after the header, while DecodePsd carries the same
// cursor on through the file, which makes the order of its reads part of the format. The mode
// numbers here decide the permitted depth and how many planes count as colour. The caller's bitmap
// is assigned last, after the checks have passed.
enum PsdMode : unsigned {
    kBitmap = 0,
    kGrey = 1,
    kIndexed = 2,
    kRgb = 3,
    kCmyk = 4,
    kMultichannel = 7,
    kDuotone = 8,
};

struct PsdHeader {
    unsigned version = 0, channels = 0, depth = 0, mode = 0;
    std::uint32_t width = 0, height = 0;
};

// Leaves the cursor just behind the 26 header bytes, where DecodePsd goes on reading. Version 2 is
// the large-document form with wider length fields. Width and height are passed on unjudged, so a
// caller that uses them has to check them itself.
bool ReadPsdHeader(TByteCursor& c, PsdHeader& hd)
{
    if (c.Take(4) != "8BPS")
        return false;
    hd.version = c.U16BE();
    c.Skip(6);
    hd.channels = c.U16BE();
    // Height stands before width in the file; swapping these two reads would still succeed but
    // turn the picture's shape round.
    hd.height = c.U32BE();
    hd.width = c.U32BE();
    hd.depth = c.U16BE();
    hd.mode = c.U16BE();
    // One test after all the reads covers a file that ends anywhere in the header, before the mode
    // and depth are relied on.
    if (c.Failed() || (hd.version != 1 && hd.version != 2) || hd.channels < 1 || hd.channels > 56)
        return false;
    switch (hd.mode) {
    case kBitmap:
        return hd.depth == 1;
    case kGrey:
    case kIndexed:
    case kRgb:
    case kCmyk:
    case kMultichannel:
    case kDuotone:
        // An indexed sample is a one-byte palette index, so 16 bits are taken only for the other
        // modes.
        return hd.depth == 8 || (hd.depth == 16 && hd.mode != kIndexed);
    default:
        return false;
    }
}

// Unpacks one PackBits row into `row`; false when the data is cut short or overfills the row.
bool UnpackBits(std::string_view packed, std::vector<std::uint8_t>& row)
{
    TByteCursor c(packed);
    std::size_t x = 0;
    while (x < row.size() && !c.AtEnd()) {
        // The control byte is signed. A 2 announces 2 + 1 = 3 literal bytes; 0xFE is -2 and
        // repeats the next byte 1 - (-2) = 3 times. -128 carries no data and is passed over.
        const int n = static_cast<std::int8_t>(c.U8());
        if (n == -128)
            continue;
        if (n >= 0) {
            std::string_view lit = c.Take(static_cast<unsigned>(n) + 1);
            // x never passes row.size(), so the subtraction cannot wrap, and testing before the
            // copy keeps the write inside the row.
            if (c.Failed() || lit.size() > row.size() - x)
                return false;
            std::copy(lit.begin(), lit.end(), row.begin() + static_cast<std::ptrdiff_t>(x));
            x += lit.size();
        } else {
            const std::size_t count = static_cast<std::size_t>(1 - n);
            const std::uint8_t v = c.U8();
            if (c.Failed() || count > row.size() - x)
                return false;
            std::fill_n(row.begin() + static_cast<std::ptrdiff_t>(x), count, v);
            x += count;
        }
    }
    // Running out of packed bytes leaves x short and fails; bytes left over once the row is full
    // are ignored.
    return x == row.size();
}

bool Fail(std::string& error, const char* cause)
{
    error = cause;
    return false;
}

} // namespace

bool ReadPsdSize(std::string_view d, int& width, int& height)
{
    TByteCursor c(d);
    PsdHeader hd;
    // The upper bounds keep the casts to int below from changing the value. On failure width and
    // height stay as the caller left them.
    if (!ReadPsdHeader(c, hd) || hd.width == 0 || hd.height == 0 || hd.width > INT32_MAX
        || hd.height > INT32_MAX)
        return false;
    width = static_cast<int>(hd.width);
    height = static_cast<int>(hd.height);
    return true;
}

bool IsPsd(std::string_view d)
{
    TByteCursor c(d);
    PsdHeader hd;
    return ReadPsdHeader(c, hd);
}

bool DecodePsd(std::string_view d, TBitmap32& bitmap, std::string& error)
{
    TByteCursor c(d);
    PsdHeader hd;
    if (!ReadPsdHeader(c, hd))
        return Fail(error, "not a Photoshop picture this reader takes");
    if (!PlausibleSize(hd.width, hd.height, d.size()))
        return Fail(error, "the picture size is damaged or too large");
    // Version 2 widens the layer section's length to 64 bits and each packed row size to 32; the
    // wrong width would shift every later read.
    const bool large = hd.version == 2;
    // Colour mode data: the palette of an indexed picture.
    std::string_view modeData = c.Take(c.U32BE());
    c.Skip(c.U32BE()); // image resources
    c.Skip(large ? c.U64BE() : c.U32BE()); // layers and masks
    const unsigned compression = c.U16BE();
    if (c.Failed())
        return Fail(error, "the Photoshop file is cut short");
    if (compression > 1)
        return Fail(error, "the merged picture of this Photoshop file is ZIP-compressed");
    // The palette is three runs of 256 bytes. Checking it here lets the pixel loop index it
    // without further tests.
    if (hd.mode == kIndexed && modeData.size() < 768)
        return Fail(error, "the Photoshop palette is missing");

    // Modes other than RGB and CMYK are shown from one plane, as grey or through the palette.
    const unsigned colours = hd.mode == kRgb ? 3 : hd.mode == kCmyk ? 4 : 1;
    const unsigned used = std::min(hd.channels, colours + 1); // colours and transparency
    // Rows are padded to whole bytes: 10 pixels of 1 bit take (10 + 7) / 8 = 2 bytes, 10 of 16
    // bits take 20.
    const std::uint64_t rowBytes = (std::uint64_t { hd.width } * hd.depth + 7) / 8;
    // Counts the rows of all channels, shown or not, because the table of packed sizes lists them
    // all before the first packed byte.
    const std::uint64_t rows = std::uint64_t { hd.channels } * hd.height;
    std::vector<std::uint64_t> packedSizes;
    if (compression == 1) {
        const unsigned entry = large ? 4 : 2;
        if (rows * entry > c.Left())
            return Fail(error, "the Photoshop file is cut short");
        packedSizes.resize(rows);
        for (auto& n : packedSizes)
            n = large ? c.U32BE() : c.U16BE();
    } else if (rows * rowBytes > c.Left()) {
        return Fail(error, "the Photoshop file is cut short");
    }

    // Channel planes of 8-bit samples (16-bit samples keep their high byte).
    std::vector<std::vector<std::uint8_t>> planes(used);
    std::vector<std::uint8_t> row(rowBytes);
    for (unsigned ch = 0; ch < used; ++ch) {
        planes[ch].resize(std::size_t { hd.width } * hd.height);
        for (std::uint32_t y = 0; y < hd.height; ++y) {
            if (compression == 1) {
                std::string_view packed = c.Take(packedSizes[std::size_t { ch } * hd.height + y]);
                if (c.Failed() || !UnpackBits(packed, row))
                    return Fail(error, "a row of the Photoshop picture is damaged");
            } else {
                std::string_view raw = c.Take(rowBytes);
                if (c.Failed())
                    return Fail(error, "the Photoshop file is cut short");
                std::copy(raw.begin(), raw.end(), row.begin());
            }
            std::uint8_t* out = planes[ch].data() + std::size_t { y } * hd.width;
            for (std::uint32_t x = 0; x < hd.width; ++x) {
                if (hd.depth == 1)
                    out[x] = ((row[x / 8] >> (7 - x % 8)) & 1) ? 0 : 255; // 1 is black
                else
                    out[x] = row[std::size_t { x } * (hd.depth / 8)];
            }
        }
    }

    TBitmap32 out;
    if (!out.SetSize(static_cast<int>(hd.width), static_cast<int>(hd.height)))
        return Fail(error, "not enough memory for the picture");
    const auto* palette = reinterpret_cast<const std::uint8_t*>(modeData.data());
    for (std::uint32_t y = 0; y < hd.height; ++y) {
        TColor32* line = out.ScanLine(static_cast<int>(y));
        for (std::uint32_t x = 0; x < hd.width; ++x) {
            const std::size_t i = std::size_t { y } * hd.width + x;
            unsigned r, g, b;
            // An RGB or CMYK picture with too few channels fails these tests and ends in the grey
            // branch, so no missing plane is read.
            if (hd.mode == kRgb && used >= 3) {
                r = planes[0][i];
                g = planes[1][i];
                b = planes[2][i];
            } else if (hd.mode == kCmyk && used >= 4) {
                // Photoshop stores ink inverted: 255 is no ink.
                const unsigned k = planes[3][i];
                // With inverted ink the product gives the light left over: 128 with k = 200
                // becomes 128 * 200 / 255 = 100.
                r = planes[0][i] * k / 255;
                g = planes[1][i] * k / 255;
                b = planes[2][i] * k / 255;
            } else if (hd.mode == kIndexed) {
                const unsigned v = planes[0][i];
                // The palette is stored by component: all reds, then all greens from 256, then all
                // blues from 512.
                r = palette[v];
                g = palette[256 + v];
                b = palette[512 + v];
            } else {
                r = g = b = planes[0][i];
            }
            // The plane right after the colours is the alpha, so colours doubles as its index;
            // without one the pixel is opaque.
            const unsigned a = used > colours ? planes[colours][i] : 255;
            line[x] = (TColor32 { a } << 24) | (r << 16) | (g << 8) | b;
        }
    }
    if (!bitmap.Assign(out))
        return Fail(error, "not enough memory for the picture");
    return true;
}

} // namespace codec
