// The thumbnail cache as the grid uses it: `thumb` builds a picture's cached thumbnail, or reads
// it when the cache already has it, and tells where it lies and how large it is.
#include <cstdio>
#include <string>

#include "U_Bitmap32.h"
#include "U_ImageLoader.h"
#include "U_ThumbCache.h"
#include "U_UniFile.h"
#include "harness.h"

int HarnessThumb(int argc, char** argv)
{
    if (argc != 1) {
        std::fprintf(stderr, "usage: albarix-harness thumb FILE\n");
        return 2;
    }
    const std::string cacheFile = ThumbFileName(argv[0]);
    const bool cached = !cacheFile.empty() && UniFileExists(cacheFile);
    TBitmap32 thumb;
    const E_LOAD_RESULT result = LoadCachedThumbnail(&thumb, nullptr, argv[0]);
    std::printf("result: %s\n", LoadResultToString(result));
    std::printf("cache file: %s\n", cacheFile.empty() ? "(none)" : cacheFile.c_str());
    std::printf("from: %s\n", cached ? "cache" : "picture");
    std::printf("size: %d x %d\n", thumb.Width(), thumb.Height());
    return result == LOAD_SUCCESS ? 0 : 1;
}
