// TIFF writing through libtiff, into memory: one strip-organised RGB or RGBA directory
// (unassociated alpha, LZW), the resolution when one is given and the texts of the main
// directory that the picture's EXIF carries.
#include "PictureCodecs.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "U_Bitmap32.h"

namespace codec {
namespace {

// The file libtiff writes into: the output string from `base` on, with a position.
struct TiffMemory {
    // The string belongs to the caller and may already hold data: with 10 bytes in it, base is 10,
    // and position 0 of the TIFF is byte 10 of the string.
    std::string* out = nullptr;
    std::size_t base = 0;
    std::size_t pos = 0; // relative to base
};

// Reads stop at the end of what has been written: with 100 bytes written and the position at 96, a
// request for 10 returns 4, and one at the end returns 0.
tmsize_t MemRead(thandle_t h, void* buf, tmsize_t size)
{
    auto* m = static_cast<TiffMemory*>(h);
    const std::size_t have = m->out->size() - m->base;
    const std::size_t n
        = m->pos < have ? std::min<std::size_t>(std::size_t(size), have - m->pos) : 0;
    std::memcpy(buf, m->out->data() + m->base + m->pos, n);
    m->pos += n;
    return static_cast<tmsize_t>(n);
}

tmsize_t MemWrite(thandle_t h, void* buf, tmsize_t size)
{
    auto* m = static_cast<TiffMemory*>(h);
    const std::size_t end = m->base + m->pos + std::size_t(size);
    // The string can throw when it grows, and an exception must not travel through libtiff's C
    // code, so lack of memory is reported as a failed write.
    try {
        // The string only grows here. A write at an earlier position, such as libtiff patching an
        // offset, overwrites bytes in place.
        if (m->out->size() < end)
            m->out->resize(end);
    } catch (...) {
        return -1;
    }
    std::memcpy(m->out->data() + m->base + m->pos, buf, std::size_t(size));
    m->pos += std::size_t(size);
    return size;
}

// A position past the end is accepted. The next MemWrite then enlarges the string, and the gap is
// filled with zero bytes.
toff_t MemSeek(thandle_t h, toff_t offset, int whence)
{
    auto* m = static_cast<TiffMemory*>(h);
    const std::size_t size = m->out->size() - m->base;
    std::size_t target = whence == SEEK_SET ? std::size_t(offset)
        : whence == SEEK_CUR                ? m->pos + std::size_t(offset)
                                            : size + std::size_t(offset);
    m->pos = target;
    return target;
}

// Nothing to release, since the string outlives the TIFF handle.
int MemClose(thandle_t)
{
    return 0;
}

toff_t MemSize(thandle_t h)
{
    auto* m = static_cast<TiffMemory*>(h);
    return m->out->size() - m->base;
}

// Zero tells libtiff that no mapping is available, so it goes through the read callback.
int MemMap(thandle_t, void**, toff_t*)
{
    return 0;
}
void MemUnmap(thandle_t, void*, toff_t) { }

// Owns a TIFF handle; closing twice is harmless.
struct TiffGuard {
    TIFF* tif = nullptr;
    ~TiffGuard() { Close(); }
    void Close()
    {
        if (tif != nullptr)
            TIFFClose(tif);
        tif = nullptr;
    }
};

// An empty text leaves its tag out of the directory altogether.
void SetText(TIFF* tif, ttag_t tag, const std::string& text)
{
    if (!text.empty())
        TIFFSetField(tif, tag, text.c_str());
}

} // namespace

bool EncodeTiff(const TBitmap32& bitmap, float dpi, const TTiffTexts& texts, std::string& out,
    std::string& error)
{
    if (bitmap.Empty()) {
        error = "an empty picture cannot be written as TIFF";
        return false;
    }
    const int w = bitmap.Width(), h = bitmap.Height();
    // Alpha is the top byte of a pixel. The first one that is not 0xFF ends the scan and selects
    // four samples instead of three.
    bool opaque = true;
    for (int y = 0; y < h && opaque; ++y)
        for (int x = 0; x < w && opaque; ++x)
            opaque = (bitmap.ScanLine(y)[x] >> 24) == 0xFF;
    // Declared before the guard, so it is destroyed after it: closing the handle can still call
    // the callbacks with this address.
    TiffMemory memory { &out, out.size(), 0 };
    TiffGuard guard;
    guard.tif = TIFFClientOpen(
        "memory", "w", &memory, MemRead, MemWrite, MemSeek, MemClose, MemSize, MemMap, MemUnmap);
    if (guard.tif == nullptr) {
        error = "the TIFF writer could not start";
        return false;
    }
    TIFF* tif = guard.tif;
    const int samples = opaque ? 3 : 4;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(w));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(h));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    // libtiff derives the default strip height from the row size, so width, bits, samples and
    // compression have to be set before this.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    // Declares the fourth sample as straight alpha, because the colours are written without being
    // multiplied by it.
    if (!opaque) {
        const std::uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    if (dpi > -1) {
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, std::max(dpi, 0.0f));
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, std::max(dpi, 0.0f));
    }
    SetText(tif, TIFFTAG_IMAGEDESCRIPTION, texts.Description);
    SetText(tif, TIFFTAG_MAKE, texts.Make);
    SetText(tif, TIFFTAG_MODEL, texts.Model);
    SetText(tif, TIFFTAG_SOFTWARE, texts.Software);
    SetText(tif, TIFFTAG_DATETIME, texts.DateTime);
    SetText(tif, TIFFTAG_ARTIST, texts.Artist);
    SetText(tif, TIFFTAG_COPYRIGHT, texts.Copyright);
    // The pixels are written unturned and the tag leaves the turning to the reader. Values outside
    // 1 to 8 are not written.
    if (texts.Orientation >= 1 && texts.Orientation <= 8)
        TIFFSetField(tif, TIFFTAG_ORIENTATION, static_cast<std::uint16_t>(texts.Orientation));
    std::vector<unsigned char> row(std::size_t(w) * std::size_t(samples));
    bool ok = true;
    for (int y = 0; ok && y < h; ++y) {
        const TColor32* line = bitmap.ScanLine(y);
        for (int x = 0; x < w; ++x) {
            unsigned char* p = row.data() + std::size_t(x) * std::size_t(samples);
            // Written out byte by byte to get R, G, B, A order: pixel 0x80FF4020 becomes FF 40 20
            // 80, or FF 40 20 without the alpha sample.
            p[0] = static_cast<unsigned char>(line[x] >> 16);
            p[1] = static_cast<unsigned char>(line[x] >> 8);
            p[2] = static_cast<unsigned char>(line[x]);
            if (samples == 4)
                p[3] = static_cast<unsigned char>(line[x] >> 24);
        }
        ok = TIFFWriteScanline(tif, row.data(), static_cast<std::uint32_t>(y), 0) == 1;
    }
    // Called explicitly because it reports failure, whereas TIFFClose returns nothing.
    ok = ok && TIFFWriteDirectory(tif) == 1;
    // The handle is closed before the string is cut back, as closing may still write into it. On
    // failure the caller gets back just the bytes that were there before.
    guard.Close();
    if (!ok) {
        error = "the TIFF could not be written";
        out.resize(memory.base);
    }
    return ok;
}

} // namespace codec
