// `scale IN OUT SCALER WxH`: resizes a picture file with a scaler of the table, the way the
// publication engine does (a library row whose library is missing falls back to its own row),
// and writes it in the format OUT's extension names.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "U_Bitmap32.h"
#include "U_GDIPLoader.h"
#include "U_ImageLoader.h"
#include "U_TeskPicture.h"
#include "U_TeskScaler.h"
#include "harness.h"

namespace {

// Largest side the harness makes.
constexpr long kMaxSide = 20000;

std::string Upper(std::string text)
{
    // The cast matters for bytes above 127: toupper is undefined for negative values other than
    // EOF, and char may be signed.
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// A member name (the "SCALER_" prefix may be left out) or a table index.
bool ParseScaler(const std::string& text, EScaler& scaler)
{
    // Names are tried before numbers: "abc" is looked up as "ABC", then as "SCALER_ABC", and only
    // then read as an index.
    const std::string name = Upper(text);
    for (const std::string& candidate : { name, "SCALER_" + name })
        if (const auto member = scalerlib::ScalerFromMemberName(candidate)) {
            scaler = *member;
            return true;
        }
    char* end = nullptr;
    const long index = std::strtol(text.c_str(), &end, 10);
    // The test for an empty text is needed because strtol would leave end at the terminator and
    // return 0, which would pass as index 0. The range is checked before the cast, so the enum
    // gets only values from 0 to kScalerCount - 1.
    if (text.empty() || *end != 0 || index < 0 || index >= kScalerCount)
        return false;
    scaler = EScaler(index);
    return true;
}

// Splits at the first x, so "800x600x2" leaves "600x2" as the height, which fails the digit test.
// On failure the outputs may already be changed: "0x5" sets width to 0 and returns false, so a
// caller must not use them then.
bool ParseSize(const std::string& text, int& width, int& height)
{
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string::npos)
        return false;
    const std::string w = text.substr(0, x), h = text.substr(x + 1);
    // Only digits pass, which rules out signs and blanks. Six digits at most keep the value within
    // 999999, so neither strtol nor the conversion to int can overflow before the range is
    // checked.
    auto number = [](const std::string& s, int& out) {
        if (s.empty() || s.size() > 6
            || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        const long v = std::strtol(s.c_str(), nullptr, 10);
        out = int(v);
        return v >= 1 && v <= kMaxSide;
    };
    return number(w, width) && number(h, height);
}

enum class TWriter { None, Jpeg, Png, Bmp, Gif, Tiff };

TWriter WriterFor(const std::string& file)
{
    const std::size_t dot = file.rfind('.');
    // A slash behind the last dot means the dot belongs to a folder: "out.d/picture" has no
    // extension, while "out.d/picture.tif" gives Tiff. A name ending in a dot has an empty
    // extension and also gets None.
    if (dot == std::string::npos || file.find('/', dot) != std::string::npos)
        return TWriter::None;
    const std::string ext = Upper(file.substr(dot + 1));
    if (ext == "JPG" || ext == "JPEG")
        return TWriter::Jpeg;
    if (ext == "PNG")
        return TWriter::Png;
    if (ext == "BMP")
        return TWriter::Bmp;
    if (ext == "GIF")
        return TWriter::Gif;
    if (ext == "TIF" || ext == "TIFF")
        return TWriter::Tiff;
    return TWriter::None;
}

// The null argument stands where the metadata would go, so the output carries none from the
// source. HarnessScale turns None away beforehand; here it would end in LOAD_ERROR.
E_LOAD_RESULT Write(TWriter writer, const TBitmap32& bitmap, const std::string& file)
{
    const TTeskGDIPLoader codecs;
    switch (writer) {
    case TWriter::Jpeg:
        return codecs.SaveToJpgFile(bitmap, nullptr, file, 92, -1);
    case TWriter::Png:
        return codecs.SaveToPngFile(bitmap, nullptr, file);
    case TWriter::Bmp:
        return codecs.SaveToBmpFile(bitmap, nullptr, file, -1);
    case TWriter::Gif:
        return codecs.SaveToGifFile(bitmap, nullptr, file);
    case TWriter::Tiff:
        return codecs.SaveToTiffFile(bitmap, nullptr, file, -1);
    case TWriter::None:
        break;
    }
    return LOAD_ERROR;
}

} // namespace

int HarnessScale(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: albarix-harness scale IN OUT SCALER WxH\n");
        return 2;
    }
    const std::string in = argv[0], out = argv[1];
    EScaler scaler {};
    int width = 0, height = 0;
    // The writer is chosen from the name alone, so an unsupported extension is refused with exit
    // code 2 before any picture is read. Failures from the loading onwards give exit code 1.
    const TWriter writer = WriterFor(out);
    if (!ParseScaler(argv[2], scaler)) {
        std::fprintf(stderr, "albarix-harness: unknown scaler '%s'\n", argv[2]);
        return 2;
    }
    if (!ParseSize(argv[3], width, height)) {
        std::fprintf(
            stderr, "albarix-harness: size '%s' is not WxH (1 to %ld)\n", argv[3], kMaxSide);
        return 2;
    }
    if (writer == TWriter::None) {
        std::fprintf(
            stderr, "albarix-harness: %s: no picture writer for this extension\n", out.c_str());
        return 2;
    }
    TBitmap32 source;
    TTeskMetaData meta;
    // The empty set asks for no metadata parts, since none are written. A load that reports
    // success but leaves an empty bitmap is treated as a failure as well.
    const E_LOAD_RESULT loaded = LoadPictureFile(&source, &meta, in, {}, LM_FULLVIEW);
    if (loaded != LOAD_SUCCESS || source.Empty()) {
        std::fprintf(stderr, "albarix-harness: %s: %s\n", in.c_str(), LoadResultToString(loaded));
        return 1;
    }
    TBitmap32 scaled;
    // The target needs its final size before it is described to the scaler below, because the
    // scaler takes its output dimensions from that description.
    if (!scaled.SetSize(width, height)) {
        std::fprintf(stderr, "albarix-harness: no memory for %d x %d\n", width, height);
        return 1;
    }
    TTeskPictureBase s {}, d {};
    // Both descriptions are made from the bitmaps, and the result is later written from scaled
    // itself, so the bitmaps must stay in place and keep their size until the scaling is done.
    PictureFromBitmap32(source, s);
    PictureFromBitmap32(scaled, d);
    TTeskScaler scale(s, d, scaler, 1);
    if (!scale.Initialized()) {
        std::fprintf(stderr, "albarix-harness: scaler %s could not be prepared\n",
            scalerlib::ScalerMemberName(scaler));
        return 1;
    }
    if (!scale.scale(nullptr, nullptr)) {
        // From here on the scaler object is asked for its row, as it may have fallen back to
        // another than the one requested; the message above names the requested one.
        std::fprintf(stderr, "albarix-harness: scaler %s could not scale the picture\n",
            scalerlib::ScalerMemberName(scale.Scaler()));
        return 1;
    }
    const E_LOAD_RESULT saved = Write(writer, scaled, out);
    // These lines are printed even when the write failed; the exit code follows the result of the
    // write.
    std::printf("result: %s\n", LoadResultToString(saved));
    std::printf("scaler: %s\n", scalerlib::ScalerMemberName(scale.Scaler()));
    std::printf("size: %d x %d\n", scaled.Width(), scaled.Height());
    return saved == LOAD_SUCCESS ? 0 : 1;
}
