// Picture loading and writing as a user's files show it: `load` reads a file through the
// program's loader list and tells what came; `jpeg` re-encodes a picture the way a published
// picture is written, carrying the metadata the loaders delivered (nothing read besides them).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "U_Bitmap32.h"
#include "U_GDIPLoader.h"
#include "U_ImageLoader.h"
#include "harness.h"

namespace {

// Both commands ask for the same eight parts, so load reports and jpeg carries over whatever a
// file delivers of them.
const TMetaDataType kAllParts
    = { mtSystem, mtImage, mtTesk, mtExif, mtIPTC, mtXMP, mtOrientation, mtICC };

std::string PartNames(TMetaDataType parts)
{
    // The loop index is the numeric value of a TMetaDataTypeItem, so the names must stand in the
    // order of those values and the bound 8 must match their number. A set holding the values 0
    // and 3 gives "mtSystem mtExif"; an empty set gives an empty text.
    static constexpr const char* kNames[] = { "mtSystem", "mtImage", "mtTesk", "mtExif", "mtIPTC",
        "mtXMP", "mtOrientation", "mtICC" };
    std::string text;
    for (int i = 0; i < 8; ++i)
        if (parts.Contains(static_cast<TMetaDataTypeItem>(i)))
            text += std::string(text.empty() ? "" : " ") + kNames[i];
    return text;
}

} // namespace

int HarnessLoad(int argc, char** argv)
{
    if (argc != 1) {
        std::fprintf(stderr, "usage: albarix-harness load FILE\n");
        return 2;
    }
    TBitmap32 bitmap;
    TTeskMetaData meta;
    // The monotonic clock keeps a change of the system time out of the measurement, which spans
    // the load call alone.
    const auto start = std::chrono::steady_clock::now();
    const E_LOAD_RESULT result = LoadPictureFile(&bitmap, &meta, argv[0], kAllParts, LM_FULLVIEW);
    const auto took = std::chrono::steady_clock::now() - start;
    // The report is printed for a failed load too; only the result line and the exit code tell the
    // two apart.
    std::printf("result: %s\n", LoadResultToString(result));
    std::printf("size: %d x %d\n", bitmap.Width(), bitmap.Height());
    std::printf("parts: %s\n", PartNames(meta.MetaDataType).c_str());
    // The orientation is shown only when the loaders marked that part as delivered.
    if (meta.MetaDataType.Contains(mtOrientation))
        std::printf("orientation: %d\n", meta.ExifData.Orientation);
    std::printf("milliseconds: %lld\n",
        static_cast<long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
    return result == LOAD_SUCCESS ? 0 : 1;
}

int HarnessJpeg(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: albarix-harness jpeg IN OUT QUALITY\n");
        return 2;
    }
    const int quality = std::atoi(argv[2]);
    TBitmap32 bitmap;
    TTeskMetaData meta;
    const E_LOAD_RESULT loaded
        = LoadPictureOriented(bitmap, meta, argv[0], kAllParts, "Invalid file format", LM_PREVIEW);
    // Returning here leaves OUT untouched when the input does not load.
    if (loaded != LOAD_SUCCESS) {
        std::fprintf(stderr, "albarix-harness: %s: %s\n", argv[0], LoadResultToString(loaded));
        return 1;
    }
    const TTeskGDIPLoader writer;
    const E_LOAD_RESULT saved = writer.SaveToJpgFile(bitmap, &meta, argv[1], quality, -1);
    std::printf("result: %s\n", LoadResultToString(saved));
    // This is the size of the bitmap in memory; the written file is not read back.
    std::printf("size: %d x %d\n", bitmap.Width(), bitmap.Height());
    return saved == LOAD_SUCCESS ? 0 : 1;
}
