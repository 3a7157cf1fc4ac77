/*
 * Loads pictures and camera values from Canon raw files by calling the SDK through the Eds
 * function table. CanonLoaderInit must run first: it binds the table, makes the lock and starts
 * the SDK, and CanonLoaderDone undoes this in reverse. Both load methods take CanonSdkLock, check
 * CanonSdkAvailable, open the file into a TSdkRefs and let its destructor release what was opened.
 * Pixels go through CopyOriented into a private bitmap and then to the caller's. Camera values go
 * through AddCanonProperty, which turns the SDK's bytes into a tag and the tag into an ExifData
 * field.
 */
#include "U_CanonLoader.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "CanonSdk.h"
#include "StrUtils.h"
#include "U_Bitmap32.h"
#include "U_Log.h"
#include "U_UniFile.h"

using namespace canonsdk;

namespace {

// Module state, made by CanonLoaderInit before any loading thread exists.
std::unique_ptr<std::recursive_mutex> CanonSdkLock;
bool CanonSdkPresent = false; // the SDK lies beside the program
bool CanonSdkStarted = false; // guarded by CanonSdkLock

constexpr int kThumbnailLimit = 256;

// One row of the camera properties copied into EXIF tags.
struct TCanonProperty {
    std::uint32_t Id;
    std::int32_t ExifTag;
};
// One property may fill several tags: the date goes to 306 and 36867, the Av value to 33437 and
// 37378. Each row is read from the SDK separately, so one that fails does not stop the others.
constexpr TCanonProperty kCanonProperties[] = {
    { kEdsPropMakerName, 271 },
    { kEdsPropProductName, 272 },
    { kEdsPropDateTime, 306 },
    { kEdsPropDateTime, 36867 },
    { kEdsPropOrientation, 274 },
    { kEdsPropIsoSpeed, 34855 },
    { kEdsPropAv, 33437 },
    { kEdsPropAv, 37378 },
    { kEdsPropTv, 37377 },
    { kEdsPropFocalLength, 37386 },
    { kEdsPropWhiteBalance, 41987 },
    { kEdsPropColorSpace, 40961 },
    { kEdsPropFlashOn, 37385 },
    { kEdsPropPictureStyle, 41990 },
};

// True for an SDK success; any other code is traced.
bool Ok(TEdsError code)
{
    if (code == kEdsOk)
        return true;
    LoaderLog("TeskCanonLoader: Error " + std::to_string(code));
    return false;
}

// Releases the references made during one operation, in the order they must go.
struct TSdkRefs {
    TEdsRef File = nullptr, Image = nullptr, Memory = nullptr;
    ~TSdkRefs()
    {
        // Null members are skipped, so an operation that stopped halfway releases just what it had
        // opened.
        for (TEdsRef ref : { Memory, Image, File })
            if (ref != nullptr && Eds.EdsRelease != nullptr)
                Eds.EdsRelease(ref);
    }
};

// Stores each reference in refs as soon as it is made. If the image cannot be created after the
// stream was opened, the caller's TSdkRefs still releases the stream.
bool OpenImage(const std::string& filename, TSdkRefs& refs)
{
    return Ok(Eds.EdsCreateFileStreamEx(
               filename.c_str(), kEdsOpenExisting, kEdsAccessRead, &refs.File))
        && Ok(Eds.EdsCreateImageRef(refs.File, &refs.Image));
}

// Both thumbnail modes share one source; the size limit of the exclusive one is applied by the
// loader. A mode without a case of its own gets the full view.
std::uint32_t SourceOf(E_LOAD_MODE mode)
{
    switch (mode) {
    case LM_FULLVIEW:
        return kEdsSourceRawFullView;
    case LM_PREVIEW:
        return kEdsSourcePreview;
    case LM_THUMBNAIL:
    case LM_EXCLUSIVE_THUMBNAIL:
        return kEdsSourceThumbnail;
    default:
        return kEdsSourceFullView;
    }
}

// The image's orientation property, 1 when it cannot be read.
std::uint32_t ImageOrientation(TEdsRef image)
{
    // The codes are compared directly instead of through Ok, so a picture without this property
    // leaves no error in the log. A size other than four bytes also counts as unreadable.
    TEdsDataType type {};
    std::uint32_t size = 0, value = 1;
    if (Eds.EdsGetPropertySize(image, kEdsPropOrientation, 0, &type, &size) != kEdsOk
        || size != sizeof value
        || Eds.EdsGetPropertyData(image, kEdsPropOrientation, 0, size, &value) != kEdsOk)
        return 1;
    return value;
}

// Reads four bytes in the machine's byte order, or gives 0 when fewer remain at that offset. The
// memcpy is needed because the bytes need not be aligned for an int.
std::int32_t ReadInt32(std::string_view bytes, std::size_t at = 0)
{
    std::int32_t v = 0;
    if (bytes.size() >= at + 4)
        std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

// The first number divided by the second: { 28, 10 } gives 2.8. The second is taken as unsigned,
// so a value with the top bit set does not turn the result negative. ok is false for another value
// type, fewer than two numbers or a zero divisor.
double RationalValue(const TExifTag& tag, bool& ok)
{
    const auto* r = std::get_if<std::vector<std::int32_t>>(&tag.Value);
    ok = r != nullptr && r->size() >= 2 && (*r)[1] != 0;
    return ok ? double((*r)[0]) / double(std::uint32_t((*r)[1])) : 0;
}

} // namespace

// ---- pixels and properties ----

namespace canonloader {

// Reads the source once from start to end and computes where each pixel lands, so pixels must hold
// width * height * bytesPerPixel bytes with no padding between rows. The bitmap is sized first,
// with the sides swapped for orientations 6 and 8.
bool CopyOriented(const std::uint8_t* pixels, int width, int height, unsigned bytesPerPixel,
    int orientation, TBitmap32& bitmap)
{
    const bool quarter = orientation == 6 || orientation == 8;
    if (!bitmap.SetSize(quarter ? height : width, quarter ? width : height))
        return false;
    // The high byte of a 16-bit little-endian sample is its second.
    const unsigned step = bytesPerPixel / 3, high = step - 1;
    const std::uint8_t* p = pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, p += bytesPerPixel) {
            const TColor32 c = 0xFF000000u | TColor32 { p[high] } << 16
                | TColor32 { p[step + high] } << 8 | p[2 * step + high];
            // For a picture 4 wide and 3 high, pixel (0, 0) goes to (3, 2) under orientation 3.
            // Under 6 it goes to (2, 0), the top right of a 3 x 4 bitmap, and under 8 to (0, 3),
            // its bottom left.
            switch (orientation) {
            case 3:
                bitmap.PixelPtr(width - 1 - x, height - 1 - y)[0] = c;
                break;
            case 6:
                bitmap.PixelPtr(height - 1 - y, x)[0] = c;
                break;
            case 8:
                bitmap.PixelPtr(y, width - 1 - x)[0] = c;
                break;
            default:
                bitmap.PixelPtr(x, y)[0] = c;
                break;
            }
        }
    return true;
}

bool PropertyToTag(std::uint32_t id, std::uint32_t dataType, std::string_view bytes,
    std::int32_t exifTag, TExifTag& tag)
{
    // The tag is reset and partly filled before the type is looked at, so its content means
    // nothing when the result is false. Length is the size of the SDK's data, not of the converted
    // value.
    tag = {};
    tag.TagId = exifTag;
    tag.Length = static_cast<std::int32_t>(bytes.size());
    tag.Ifd = (exifTag == 271 || exifTag == 272 || exifTag == 306 || exifTag == 274)
        ? TExifIfd::Primary
        : TExifIfd::Exif;
    switch (dataType) {
    case kEdsDataString: {
        // Takes at most 256 bytes and stops at the first zero byte. Without one, find gives npos
        // and the whole piece is kept.
        const std::string_view text = bytes.substr(0, 256);
        tag.TagType = ettASCII;
        tag.Value = std::string(text.substr(0, text.find('\0')));
        return true;
    }
    case kEdsDataInt32:
    case kEdsDataUInt32: {
        if (bytes.size() < 4)
            return false;
        // The unsigned type goes through uint32 before widening, so the bytes FF FF FF FF become
        // 4294967295 and not -1.
        std::int64_t v = dataType == kEdsDataInt32
            ? std::int64_t { ReadInt32(bytes) }
            : std::int64_t { std::uint32_t(ReadInt32(bytes)) };
        // Maps the style to the numbers ApplyPropertyTag expects for tag 41990: 129 gives 0
        // (Standard), 130 gives 2 (Portrait), 131 gives 1 (Landscape), and any other style 0.
        if (id == kEdsPropPictureStyle)
            v = v == 129 ? 0 : v == 130 ? 2 : v == 131 ? 1 : 0;
        tag.TagType = ettShort;
        tag.Value = v;
        return true;
    }
    // Just the first pair of an array is kept, since RationalValue needs no more than two numbers.
    case kEdsDataRational:
    case kEdsDataRationalArray:
        if (bytes.size() < 8)
            return false;
        tag.TagType = ettRational;
        tag.Value = std::vector<std::int32_t> { ReadInt32(bytes), ReadInt32(bytes, 4) };
        return true;
    // Six 32-bit numbers from year to second: 2021, 3, 7, 9, 5, 2 become "2021:03:07 09:05:02".
    case kEdsDataTime: {
        if (bytes.size() < 6 * 4)
            return false;
        // Zero-padded, as EXIF dates are written and read back.
        char text[64];
        std::snprintf(text, sizeof text, "%04u:%02u:%02u %02u:%02u:%02u",
            std::uint32_t(ReadInt32(bytes, 0)), std::uint32_t(ReadInt32(bytes, 4)),
            std::uint32_t(ReadInt32(bytes, 8)), std::uint32_t(ReadInt32(bytes, 12)),
            std::uint32_t(ReadInt32(bytes, 16)), std::uint32_t(ReadInt32(bytes, 20)));
        tag.TagType = ettASCII;
        tag.Value = std::string(text);
        return true;
    }
    default:
        return false;
    }
}

// Each get_if gives null when the tag holds another type, so a value of an unexpected type leaves
// its field unchanged. Tag 271 has no case: the maker is kept in the tag list but sets no field.
void ApplyPropertyTag(TTeskMetaData& MetaData, const TExifTag& tag)
{
    TExifData& e = MetaData.ExifData;
    const auto* text = std::get_if<std::string>(&tag.Value);
    const auto* number = std::get_if<std::int64_t>(&tag.Value);
    bool ok = false;
    const double ratio = RationalValue(tag, ok);
    switch (tag.TagId) {
    case 272:
        if (text != nullptr)
            e.CameraModel = "Canon " + *text;
        break;
    case 306:
        if (text != nullptr)
            e.Date = ExifDateToDateTime(*text);
        break;
    case 36867:
        if (text != nullptr)
            e.DateOriginal = ExifDateToDateTime(*text);
        break;
    case 274:
        if (number != nullptr)
            e.OrgOrientation = static_cast<std::int32_t>(*number);
        break;
    case 34855:
        if (number != nullptr)
            e.IsoSpeed = static_cast<std::int32_t>(*number);
        break;
    case 33437:
        if (ok)
            e.FNumber = ratio;
        break;
    case 37378:
        if (ok)
            e.Aperture = ratio;
        break;
    case 37377:
        if (ok)
            e.ShutterSpeed = ratio;
        break;
    case 37386:
        if (ok)
            e.FocalLength = ratio;
        break;
    case 41987:
        if (number != nullptr)
            e.WhiteBalance = *number == 1 ? "Manual" : "Auto";
        break;
    case 40961:
        if (number != nullptr)
            e.ColorSpace = static_cast<std::int32_t>(*number);
        break;
    case 37385:
        if (number != nullptr)
            e.Flash = *number == 1;
        break;
    case 41990:
        if (number != nullptr)
            e.SceneCapture = *number == 1 ? "Landscape"
                : *number == 2            ? "Portrait"
                : *number == 3            ? "Night Scene"
                                          : "Standard";
        break;
    default:
        break;
    }
}

} // namespace canonloader

// Asks for the size first, then reads into a buffer of exactly that size; nothing, or more than
// 65536 bytes, is turned down. The tag joins the list before the field is set, so a value that
// cannot be parsed, such as a bad date, still shows up as a tag.
void AddCanonProperty(void* image, std::uint32_t id, TTeskMetaData& MetaData, std::int32_t exifTag)
{
    TEdsDataType type {};
    std::uint32_t size = 0;
    if (!Ok(Eds.EdsGetPropertySize(image, id, 0, &type, &size)) || size == 0 || size > 65536)
        return;
    std::string bytes(size, '\0');
    if (!Ok(Eds.EdsGetPropertyData(image, id, 0, size, bytes.data())))
        return;
    TExifTag tag;
    if (!canonloader::PropertyToTag(id, type, bytes, exifTag, tag))
        return;
    const TExifTag& added = MetaData.ExifList.Add(tag);
    try {
        canonloader::ApplyPropertyTag(MetaData, added);
    } catch (const std::exception&) {
        // The tag stays; the field keeps its value.
    }
}

// ---- the loader ----

bool CanonSdkAvailable()
{
    // Lists the SDK functions the load and metadata paths call, because those paths do not test
    // the pointers again. A newly used function belongs in this list. The lock is not taken here,
    // so callers in this file hold it already.
    return CanonSdkStarted && Eds.EdsRelease != nullptr && Eds.EdsGetPropertySize != nullptr
        && Eds.EdsGetPropertyData != nullptr && Eds.EdsCreateFileStreamEx != nullptr
        && Eds.EdsCreateMemoryStream != nullptr && Eds.EdsGetPointer != nullptr
        && Eds.EdsGetLength != nullptr && Eds.EdsCreateImageRef != nullptr
        && Eds.EdsGetImageInfo != nullptr && Eds.EdsGetImage != nullptr;
}

bool TTeskCanonLoader::IsValidFormat(const std::string& filename) const
{
    return platform::UpperCase(UniExtractFileExt(filename)) == ".CR2";
}

E_LOAD_RESULT TTeskCanonLoader::LoadFromValidFile(
    TBitmap32& bitmap, const std::string& filename, E_LOAD_MODE LoadMode) const
{
    // The lock exists only between CanonLoaderInit and CanonLoaderDone; outside that span every
    // load fails here.
    if (CanonSdkLock == nullptr)
        return LOAD_ERROR;
    std::lock_guard lock(*CanonSdkLock);
    if (!CanonSdkAvailable())
        return LOAD_ERROR;
    LoaderLog("TeskCanonLoader: Loading \"" + filename + "\" (" + LoadModeToString(LoadMode) + ")");
    try {
        // Declared after the lock guard, so the references are released while the SDK lock is
        // still held, on every return and on an exception.
        TSdkRefs refs;
        if (!OpenImage(filename, refs))
            return LOAD_ERROR;
        const std::uint32_t source = SourceOf(LoadMode);
        TEdsImageInfo info;
        if (!Ok(Eds.EdsGetImageInfo(refs.Image, source, &info)))
            return LOAD_ERROR;
        // Checked against the reported size, before any pixels are decoded.
        if (LoadMode == LM_EXCLUSIVE_THUMBNAIL
            && (info.width > kThumbnailLimit || info.height > kThumbnailLimit))
            return LOAD_ERROR;
        const std::int32_t w = std::int32_t(info.width), h = std::int32_t(info.height);
        if (w <= 0 || h <= 0 || info.numOfComponents != 3)
            return LOAD_ERROR;
        const bool eight = info.componentDepth == 8;
        const unsigned pixelBytes = eight ? 3 : 6;
        if (eight) {
            // Rounds the pixel size up to a multiple of four: 3 * 8 / 8 = 3 bytes become 4. This
            // only sizes the stream; the pixels are read back at 3 bytes each.
            const std::uint64_t perPixel
                = (info.numOfComponents * info.componentDepth / 8 + 3) / 4 * 4;
            if (!Ok(Eds.EdsCreateMemoryStream(
                    std::uint64_t(w) * std::uint64_t(h) * perPixel, &refs.Memory))
                || !Ok(Eds.EdsGetImage(
                    refs.Image, source, kEdsTargetRGB, { 0, 0, w, h }, { w, h }, refs.Memory)))
                return LOAD_ERROR;
        } else {
            if (!Ok(Eds.EdsCreateMemoryStream(0, &refs.Memory)))
                return LOAD_ERROR;
            // Four horizontal bands, each of them needed.
            const std::int32_t band = (h + 3) / 4;
            // The height is divided rounding up, so the last bands may be short or missing. A
            // height of 10 gives bands of 3, 3, 3 and 1 rows; a height of 5 gives 2, 2 and 1, and
            // the fourth is skipped. They share one stream and must be fetched from top to bottom
            // for the rows to follow one another.
            for (std::int32_t i = 0; i < 4; ++i) {
                const std::int32_t top = i * band, bottom = std::min((i + 1) * band, h);
                if (bottom <= top)
                    continue;
                if (!Ok(Eds.EdsGetImage(refs.Image, source, kEdsTargetRGB16,
                        { 0, top, w, bottom - top }, { w, bottom - top }, refs.Memory)))
                    return LOAD_ERROR;
            }
        }
        const std::uint32_t orientation = ImageOrientation(refs.Image);
        void* pointer = nullptr;
        std::uint64_t length = 0;
        // CopyOriented does not check the length of its input, so a stream shorter than the whole
        // picture has to be refused here.
        const std::uint64_t needed = std::uint64_t(w) * std::uint64_t(h) * pixelBytes;
        if (!Ok(Eds.EdsGetPointer(refs.Memory, &pointer)) || pointer == nullptr
            || !Ok(Eds.EdsGetLength(refs.Memory, &length)) || length < needed)
            return LOAD_ERROR;
        // Decoding into a local bitmap leaves the caller's untouched if any step up to here fails.
        TBitmap32 picture;
        if (!canonloader::CopyOriented(static_cast<const std::uint8_t*>(pointer), w, h, pixelBytes,
                int(orientation), picture))
            return LOAD_ERROR;
        // The bitmap's lock is taken inside the SDK lock and just for this copy. Assign also
        // brings over the local bitmap's master alpha of 255 and its opaque draw mode.
        std::lock_guard bitmapLock(bitmap);
        return bitmap.Assign(picture) ? LOAD_SUCCESS : LOAD_ERROR;
    } catch (const std::exception&) {
        LoaderLog("TeskCanonLoader: Exception during load");
        return LOAD_ERROR;
    }
}

E_LOAD_RESULT TTeskCanonLoader::DoLoadMetaData(
    TTeskMetaData& MetaData, const std::string& FileName, TMetaDataType& MetaDataType) const
{
    // The base class goes first, and its result is what the early returns below hand back. Kinds
    // of data delivered here are taken out of MetaDataType, so the caller can see what is still
    // wanted.
    E_LOAD_RESULT result = TTeskImageLoader::DoLoadMetaData(MetaData, FileName, MetaDataType);
    if (CanonSdkLock == nullptr)
        return result;
    std::lock_guard lock(*CanonSdkLock);
    if (!CanonSdkAvailable())
        return result;
    try {
        const bool wantsExif
            = MetaDataType.Contains(mtExif) || MetaDataType.Contains(mtOrientation);
        if (!wantsExif && !MetaDataType.Contains(mtImage))
            return result;
        TSdkRefs refs;
        if (!OpenImage(FileName, refs))
            return result;
        if (MetaDataType.Contains(mtImage)) {
            TEdsImageInfo info;
            // The size is stored as the SDK reports it, not swapped for a turned picture. mtImage
            // stays in the set when the query fails.
            if (Ok(Eds.EdsGetImageInfo(refs.Image, kEdsSourceRawFullView, &info))) {
                MetaData.ImageData.Width = std::int32_t(info.width);
                MetaData.ImageData.Height = std::int32_t(info.height);
                MetaDataType.Exclude(mtImage);
            }
        }
        if (!wantsExif)
            return result;
        // From here on the result is LOAD_INCOMPLETE, even if single properties cannot be read;
        // only an exception changes it.
        result = LOAD_INCOMPLETE;
        // The loads already turn the picture; the camera's orientation is kept for reference.
        MetaData.ExifData.Orientation = 0;
        for (const TCanonProperty& row : kCanonProperties)
            AddCanonProperty(refs.Image, row.Id, MetaData, row.ExifTag);
        MetaData.HasEXIF = MetaData.ExifList.Count() > 0;
        MetaDataType.Exclude(mtExif);
        MetaDataType.Exclude(mtOrientation);
        TEdsDataType type {};
        std::uint32_t size = 0;
        char lens[256] = {};
        // The size query only tells whether the property exists. The read always asks for the full
        // buffer, and the last byte is then forced to zero so that the text ends inside it.
        if (Eds.EdsGetPropertySize(refs.Image, kEdsPropLensName, 0, &type, &size) == kEdsOk
            && Ok(Eds.EdsGetPropertyData(refs.Image, kEdsPropLensName, 0, sizeof lens, lens))) {
            lens[sizeof lens - 1] = '\0';
            MetaData.ExifData.LensName = lens;
        }
        std::uint32_t mode = 0;
        if (Eds.EdsGetPropertySize(refs.Image, kEdsPropAEMode, 0, &type, &size) == kEdsOk
            && size == sizeof mode
            && Ok(Eds.EdsGetPropertyData(refs.Image, kEdsPropAEMode, 0, sizeof mode, &mode))) {
            // Indexed by the camera's mode: 0 gives 2, 1 gives 4, 2 gives 3 and 3 gives 1. Higher
            // modes leave ExposureProgram as it was.
            static const std::int32_t kPrograms[] = { 2, 4, 3, 1 };
            if (mode < 4)
                MetaData.ExifData.ExposureProgram = kPrograms[mode];
        }
        return result;
    } catch (const std::exception& e) {
        LoaderLog(
            "TeskCanonLoader: Exception when loading Metadata \"" + FileName + "\" - " + e.what());
        return LOAD_ERROR;
    }
}

// ---- module start and end ----

void CanonLoaderInit()
{
    // The table is bound and the lock made before the first early return, so without an SDK later
    // loads still find the lock and are turned away by CanonSdkAvailable.
    BindCanonSdk();
    CanonSdkLock = std::make_unique<std::recursive_mutex>();
    std::lock_guard lock(*CanonSdkLock);
    CanonSdkPresent = CanonSdkFileBesideProgram();
    CanonSdkStarted = false;
    if (!CanonSdkPresent)
        return;
    try {
        CanonSdkStarted = Eds.EdsInitializeSDK() == kEdsOk;
    } catch (const std::exception& e) {
        // An SDK that is there but cannot be loaded must not stop the program: it counts as
        // absent, and the imaging-pack loader reads Canon raw files.
        GlobalAddLog(LK_ERROR, e.what());
        CanonSdkPresent = false;
    }
}

void CanonLoaderDone()
{
    // The inner block matters: the guard must unlock before reset destroys the mutex. The SDK is
    // stopped before UnbindCanonSdk because the call goes through the bound table. No load may be
    // running or waiting for the lock by now.
    if (CanonSdkLock != nullptr) {
        std::lock_guard lock(*CanonSdkLock);
        if (CanonSdkPresent && CanonSdkStarted) {
            try {
                Eds.EdsTerminateSDK();
            } catch (const std::exception&) {
                // Stopping an SDK that never loaded has nothing to undo.
            }
        }
        CanonSdkStarted = false;
        CanonSdkPresent = false;
    }
    CanonSdkLock.reset();
    UnbindCanonSdk();
}
