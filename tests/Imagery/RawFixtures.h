// A small synthetic camera raw file for the raw loaders' tests: an uncompressed DNG whose
// colour filter array pattern is RGGB, written with libtiff, optionally with a grey RGB
// thumbnail as its first picture (the raw data then sits in a sub-directory, as cameras write
// it). LibRaw develops pictures of at least 22 x 22 photosites, so the default is a little
// larger, with a height that is no multiple of 4.
#pragma once

#include <tiffio.h>

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

struct TRawFixture {
    int Width = 34, Height = 26;
    int Orientation = 1;
    const char* Make = "Canon";
    const char* Model = "Canon EOS Test";
    const char* DateTime = "2011:07:09 10:20:30";
    int ThumbWidth = 0, ThumbHeight = 0; // 0: no thumbnail
};

// The tags of the first directory: the camera's and the DNG's own.
inline void SetCameraTags(TIFF* t, const TRawFixture& f)
{
    TIFFSetField(t, TIFFTAG_MAKE, f.Make);
    TIFFSetField(t, TIFFTAG_MODEL, f.Model);
    TIFFSetField(t, TIFFTAG_ORIENTATION, f.Orientation);
    TIFFSetField(t, TIFFTAG_DATETIME, f.DateTime);
    std::uint8_t version[4] = { 1, 4, 0, 0 };
    TIFFSetField(t, TIFFTAG_DNGVERSION, version);
    TIFFSetField(t, TIFFTAG_UNIQUECAMERAMODEL, f.Model);
}

// Writes the DNG to `path`; false when libtiff could not.
inline bool WriteRawFixture(const std::string& path, const TRawFixture& f = {})
{
    TIFF* t = TIFFOpen(path.c_str(), "w");
    if (t == nullptr)
        return false;
    bool ok = true;
    if (f.ThumbWidth > 0) {
        TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_REDUCEDIMAGE);
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, f.ThumbWidth);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, f.ThumbHeight);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, f.ThumbHeight);
        SetCameraTags(t, f);
        toff_t sub[1] = { 0 };
        TIFFSetField(t, TIFFTAG_SUBIFD, 1, sub);
        std::vector<std::uint8_t> grey(std::size_t(f.ThumbWidth) * 3, 128);
        for (int y = 0; y < f.ThumbHeight && ok; ++y)
            ok = TIFFWriteScanline(t, grey.data(), std::uint32_t(y), 0) == 1;
        ok = ok && TIFFWriteDirectory(t) == 1;
    }
    TIFFSetField(t, TIFFTAG_SUBFILETYPE, 0);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, f.Width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, f.Height);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_CFA);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, f.Height);
    if (f.ThumbWidth == 0)
        SetCameraTags(t, f);
    const std::uint16_t dim[2] = { 2, 2 };
    TIFFSetField(t, TIFFTAG_CFAREPEATPATTERNDIM, dim);
    std::uint8_t pattern[4] = { 0, 1, 1, 2 };
    TIFFSetField(t, TIFFTAG_CFAPATTERN, 4, pattern);
    std::vector<std::uint16_t> row(std::size_t(f.Width));
    for (int y = 0; y < f.Height && ok; ++y) {
        // Bright on the left half, dark on the right: a picture whose turn can be seen.
        for (int x = 0; x < f.Width; ++x)
            row[std::size_t(x)] = x < f.Width / 2 ? 50000 : 2000;
        ok = TIFFWriteScanline(t, row.data(), std::uint32_t(y), 0) == 1;
    }
    TIFFClose(t);
    return ok;
}

} // namespace fixtures
