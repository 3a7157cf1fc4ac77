// Picture files of any content through the program's loader list, in every load mode, with
// every metadata part asked for; the same bytes through the JPEG loader's own EXIF and JFIF
// thumbnail readers.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "PictureCodecs.h"
#include "U_Bitmap32.h"
#include "U_GDIPLoader.h"
#include "U_IJL2Loader.h"
#include "U_ImageLoader.h"

namespace {

std::string gFolder;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    LoadJpegCodecLibrary();
    ImageLoadersInit();
    RegisterImageLoader(std::make_unique<TTeskIJL2Loader>(), false);
    RegisterImageLoader(std::make_unique<TTeskGDIPLoader>(), true);
    char pattern[] = "/tmp/albarix-loadpicture-fuzz-XXXXXX";
    if (const char* made = ::mkdtemp(pattern))
        gFolder = made;
    // Small previews, so that the reduced decodes are reached by small inputs.
    PreviewRefWidth = 16;
    PreviewRefHeight = 8;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size == 0 || gFolder.empty())
        return 0;
    // The first byte picks the name's extension and the load mode; the rest is the file.
    static const char* const kExtensions[]
        = { ".jpg", ".JPEG", ".png", ".gif", ".bmp", ".ico", ".wmf", ".emf" };
    const std::uint8_t pick = data[0];
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string file = gFolder + "/picture" + kExtensions[pick & 7];
    if (FILE* f = std::fopen(file.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    const auto mode = static_cast<E_LOAD_MODE>((pick >> 3) % 5);
    TBitmap32 bitmap;
    TTeskMetaData meta;
    const TMetaDataType all { mtSystem, mtImage, mtTesk, mtExif, mtIPTC, mtXMP, mtOrientation,
        mtICC };
    if (LoadPictureFile(&bitmap, &meta, file, all, mode) != LOAD_SUCCESS && !bitmap.Empty())
        __builtin_trap(); // a failed load leaves no picture behind
    TTeskIJL2Loader jpegLoader;
    TMetaDataType wanted = all;
    jpegLoader.LoadMetaDataFromFile(&meta, file, wanted);

    TBitmap32 thumbnail;
    std::string error;
    codec::DecodeJfifThumbnail(bytes, thumbnail, error);
    std::vector<std::string> lines;
    ReadExifTags(bytes, lines);
    return 0;
}
