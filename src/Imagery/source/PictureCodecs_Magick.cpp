// GraphicsMagick as the reader of last resort for the formats no other decoder here takes
// (Photo CD, DICOM, and the odd variants of the common ones). Outside bytes never choose the
// coder: the caller names the format and GraphicsMagick is told that the name is certain, so
// a file cannot steer it to a coder that runs a helper program or reads other files. Its
// picture size limits follow ours. Calls are serialised: some coders keep global state.
#include <magick/api.h>

#include <cstring>
#include <memory>
#include <mutex>

#include "PictureCodecs.h"
#include "U_Bitmap32.h"

namespace codec {
namespace {

std::mutex gMagickLock; // held around every GraphicsMagick call; any thread
bool gMagickStarted = false; // guarded by gMagickLock

struct ImageInfoFree {
    void operator()(ImageInfo* info) const { DestroyImageInfo(info); }
};
struct ImageFree {
    void operator()(Image* image) const { DestroyImageList(image); }
};

// Reads (or only pings) the data as `format`; null with the cause.
std::unique_ptr<Image, ImageFree> ReadAs(
    std::string_view data, const char* format, bool ping, std::string& error)
{
    if (!gMagickStarted || format == nullptr || std::strlen(format) > 16 || data.empty()) {
        error = "the catch-all reader is not available";
        return nullptr;
    }
    std::unique_ptr<ImageInfo, ImageInfoFree> info(CloneImageInfo(nullptr));
    if (info == nullptr) {
        error = "not enough memory for the catch-all reader";
        return nullptr;
    }
    // "FORMAT:" in front of the name makes the format certain: no guessing from the bytes.
    std::snprintf(info->filename, sizeof info->filename, "%s:picture", format);
    std::snprintf(info->magick, sizeof info->magick, "%s", format);
    info->subimage = 0;
    info->subrange = 1;
    ExceptionInfo exception;
    GetExceptionInfo(&exception);
    Image* image = ping ? PingBlob(info.get(), data.data(), data.size(), &exception)
                        : BlobToImage(info.get(), data.data(), data.size(), &exception);
    if (image == nullptr || exception.severity >= ErrorException) {
        error = std::string("GraphicsMagick cannot read it as ") + format;
        if (exception.reason != nullptr)
            error += std::string(": ") + exception.reason;
        if (image != nullptr)
            DestroyImageList(image);
        image = nullptr;
    }
    DestroyExceptionInfo(&exception);
    return std::unique_ptr<Image, ImageFree>(image);
}

} // namespace

void MagickInit()
{
    std::lock_guard lock(gMagickLock);
    if (gMagickStarted)
        return;
    // The program handles its own termination signals; the library's handlers would end it
    // from inside a signal handler without closing its windows.
    ExceptionInfo exception;
    GetExceptionInfo(&exception);
    InitializeMagickEx(nullptr, MAGICK_OPT_NO_SIGNAL_HANDER, &exception);
    DestroyExceptionInfo(&exception);
    SetMagickResourceLimit(PixelsResource, kMaxPicturePixels);
    SetMagickResourceLimit(WidthResource, INT32_MAX);
    SetMagickResourceLimit(HeightResource, INT32_MAX);
    gMagickStarted = true;
}

void MagickDone()
{
    std::lock_guard lock(gMagickLock);
    if (!gMagickStarted)
        return;
    DestroyMagick();
    gMagickStarted = false;
}

bool ReadMagickSize(std::string_view data, const char* format, int& width, int& height)
{
    std::lock_guard lock(gMagickLock);
    std::string error;
    auto image = ReadAs(data, format, true, error);
    if (image == nullptr || !PlausibleSize(image->columns, image->rows, data.size()))
        return false;
    width = static_cast<int>(image->columns);
    height = static_cast<int>(image->rows);
    return true;
}

bool DecodeWithMagick(
    std::string_view data, const char* format, TBitmap32& bitmap, std::string& error)
{
    std::lock_guard lock(gMagickLock);
    auto image = ReadAs(data, format, false, error);
    if (image == nullptr)
        return false;
    if (!PlausibleSize(image->columns, image->rows, data.size())) {
        error = "the picture size is damaged or too large";
        return false;
    }
    TBitmap32 out;
    if (!out.SetSize(static_cast<int>(image->columns), static_cast<int>(image->rows))) {
        error = "not enough memory for the picture";
        return false;
    }
    ExceptionInfo exception;
    GetExceptionInfo(&exception);
    const bool ok = DispatchImage(image.get(), 0, 0, image->columns, image->rows, "BGRA", CharPixel,
                        out.Bits(), &exception)
        == MagickPass;
    DestroyExceptionInfo(&exception);
    if (!ok) {
        error = "GraphicsMagick cannot hand over the picture";
        return false;
    }
    // Without a matte channel GraphicsMagick reports full transparency as its opacity.
    if (!image->matte)
        out.ResetAlpha(255);
    if (!bitmap.Assign(out)) {
        error = "not enough memory for the picture";
        return false;
    }
    return true;
}

} // namespace codec
