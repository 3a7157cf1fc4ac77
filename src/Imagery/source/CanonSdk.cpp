/*
 * Implements a small part of the EDSDK interface in-process, on top of the raw codec. BindCanonSdk
 * fills the Eds table with these functions by name, and callers go through that table. The usual
 * path is to initialise, open a file stream, make an image from it, then ask for properties or let
 * GetImage append pixels to a memory stream whose pointer and length are read afterwards. Handles
 * are plain object addresses, checked against a live set, and one mutex guards the objects, the
 * start count and the install state.
 */
#include "CanonSdk.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>

#include "File.h"
#include "PictureCodecs.h"
#include "StrUtils.h"
#include "U_Bitmap32.h"
#include "U_ExifProperties.h"

namespace canonsdk {

// BindCanonSdk walks this list. To add a function, give it a row in kExports and a branch in
// BindCanonSdk as well; a name found here alone is passed over without effect.
const char* const kEdsEntryNames[52] = { "EdsInitializeSDK", "EdsTerminateSDK", "EdsRetain",
    "EdsRelease", "EdsGetChildCount", "EdsGetChildAtIndex", "EdsGetParent", "EdsGetPropertySize",
    "EdsGetPropertyData", "EdsSetPropertyData", "EdsGetPropertyDesc", "EdsGetCameraList",
    "EdsGetDeviceInfo", "EdsOpenSession", "EdsCloseSession", "EdsSendCommand",
    "EdsSendStatusCommand", "EdsSetCapacity", "EdsGetVolumeInfo", "EdsFormatVolume",
    "EdsGetDirectoryItemInfo", "EdsDeleteDirectoryItem", "EdsDownload", "EdsDownloadComplete",
    "EdsDownloadCancel", "EdsDownloadThumbnail", "EdsGetAttribute", "EdsSetAttribute",
    "EdsCreateFileStream", "EdsCreateMemoryStream", "EdsCreateFileStreamEx",
    "EdsCreateMemoryStreamFromPointer", "EdsGetPointer", "EdsRead", "EdsWrite", "EdsSeek",
    "EdsGetPosition", "EdsGetLength", "EdsCopyData", "EdsSetProgressCallback", "EdsCreateImageRef",
    "EdsGetImageInfo", "EdsGetImage", "EdsSaveImage", "EdsCacheImage", "EdsReflectImageProperty",
    "EdsCreateEvfImageRef", "EdsDownloadEvfImage", "EdsSetCameraAddedHandler",
    "EdsSetPropertyEventHandler", "EdsSetObjectEventHandler", "EdsSetCameraStateEventHandler" };

TEdsEntries Eds;

namespace {

// ---- our SDK ----

// Objects handed out as references; a reference is checked against the live set before use,
// so a stale or made-up one is an error rather than a crash.
struct TSdkObject {
    enum Kind { FileStream, MemoryStream, Image } kind;
    // The one initial reference belongs to whoever receives the handle, who gives it back through
    // Release.
    std::uint32_t refs = 1;
    explicit TSdkObject(Kind k)
        : kind(k)
    {
    }
    // Virtual because Release deletes file streams, memory streams and images through this base
    // type.
    virtual ~TSdkObject() = default;
};

// Holds the whole file, read when the stream is created, so later changes on disk do not show in
// it.
struct TFileStreamObject : TSdkObject {
    TFileStreamObject()
        : TSdkObject(FileStream)
    {
    }
    std::string data;
};

struct TMemoryStreamObject : TSdkObject {
    TMemoryStreamObject()
        : TSdkObject(MemoryStream)
    {
    }
    std::string bytes;
    std::uint64_t capacity = 0; // 0: grows as written
};

// One property value as raw memory: the bytes of a number or struct, or a text without its closing
// NUL, which is added when the value is handed out.
struct TProperty {
    TEdsDataType type = kEdsDataString;
    std::string bytes;
};

struct TImageObject : TSdkObject {
    TImageObject()
        : TSdkObject(Image)
    {
    }
    // Kept for the image's lifetime, because pictures and thumbnails are decoded from it only when
    // asked for.
    std::string data; // the file's bytes
    codec::TRawInfo info;
    std::map<std::uint32_t, TProperty> properties;
    // Developed pictures by source and depth, made on first use.
    std::map<std::pair<std::uint32_t, unsigned>, codec::TRawRgb> developed;
};

std::mutex gSdkLock; // guards everything below; any thread
std::set<TSdkObject*> gLive;
// Initialise calls not yet matched by a terminate; while it is 0, no new stream is handed out.
int gStarted = 0;
TCanonSdkInstall gInstall = TCanonSdkInstall::Beside;

// Turns a handle into an object of the wanted kind, or null. The caller must hold gSdkLock and
// keep holding it while using the result, since another thread's Release could delete the object.
template <class T> T* Find(TEdsRef ref, TSdkObject::Kind kind)
{
    auto* object = static_cast<TSdkObject*>(ref);
    // The set is searched by address first, so kind is read only from an object known to be alive.
    if (gLive.count(object) == 0 || object->kind != kind)
        return nullptr;
    return static_cast<T*>(object);
}

// Passes ownership to the live set and returns the address as the handle. The caller must hold
// gSdkLock.
TEdsRef Hand(std::unique_ptr<TSdkObject> object)
{
    TSdkObject* raw = object.release();
    gLive.insert(raw);
    return raw;
}

TEdsError InitializeSDK()
{
    std::lock_guard lock(gSdkLock);
    ++gStarted;
    return kEdsOk;
}

// Surplus calls leave the count at 0. Objects still alive are not touched; each one needs its own
// Release.
TEdsError TerminateSDK()
{
    std::lock_guard lock(gSdkLock);
    if (gStarted > 0)
        --gStarted;
    return kEdsOk;
}

// Returns the references left, 0 when the object was deleted, or 0xFFFFFFFF for a handle that is
// not alive, null included.
std::uint32_t Release(TEdsRef ref)
{
    std::lock_guard lock(gSdkLock);
    auto* object = static_cast<TSdkObject*>(ref);
    if (gLive.count(object) == 0)
        return 0xFFFFFFFFu;
    if (--object->refs > 0)
        return object->refs;
    // The address has to leave the set along with the object, or Find would go on accepting a
    // deleted one.
    gLive.erase(object);
    delete object;
    return 0;
}

TEdsError CreateFileStreamEx(
    const char* path, std::uint32_t disposition, std::uint32_t access, TEdsRef* stream)
{
    if (path == nullptr || stream == nullptr || disposition != kEdsOpenExisting
        || access != kEdsAccessRead)
        return kEdsErrInvalidParameter;
    // The file is read before the lock is taken, so a slow disk does not hold up other threads. If
    // the SDK turns out not to be started, the unique_ptr drops the data again.
    auto object = std::make_unique<TFileStreamObject>();
    if (!platform::ReadRegularFile(path, object->data, codec::kMaxPictureFileBytes))
        return kEdsErrFile;
    std::lock_guard lock(gSdkLock);
    if (gStarted == 0)
        return kEdsErrNotStarted;
    *stream = Hand(std::move(object));
    return kEdsOk;
}

TEdsError CreateMemoryStream(std::uint64_t capacity, TEdsRef* stream)
{
    // Eight bytes for each pixel of the largest picture is more than enough for 16-bit RGB, which
    // needs six.
    if (stream == nullptr || capacity > std::uint64_t(codec::kMaxPicturePixels) * 8)
        return kEdsErrInvalidParameter;
    auto object = std::make_unique<TMemoryStreamObject>();
    object->capacity = capacity;
    try {
        // Reserving everything now reports a lack of memory here and keeps the buffer in place
        // while GetImage appends up to the capacity.
        object->bytes.reserve(static_cast<std::size_t>(capacity));
    } catch (const std::bad_alloc&) {
        return kEdsErrNoMemory;
    }
    std::lock_guard lock(gSdkLock);
    if (gStarted == 0)
        return kEdsErrNotStarted;
    *stream = Hand(std::move(object));
    return kEdsOk;
}

// The pointer leads into the stream's own buffer and ends with the stream. With a capacity of 0
// the buffer may move when GetImage appends, so fetch the pointer again after each write.
TEdsError GetPointer(TEdsRef stream, void** pointer)
{
    std::lock_guard lock(gSdkLock);
    auto* s = Find<TMemoryStreamObject>(stream, TSdkObject::MemoryStream);
    if (s == nullptr || pointer == nullptr)
        return kEdsErrInvalidHandle;
    *pointer = s->bytes.data();
    return kEdsOk;
}

// Gives the bytes written so far, not the capacity; a new stream has length 0.
TEdsError GetLength(TEdsRef stream, std::uint64_t* length)
{
    std::lock_guard lock(gSdkLock);
    auto* s = Find<TMemoryStreamObject>(stream, TSdkObject::MemoryStream);
    if (s == nullptr || length == nullptr)
        return kEdsErrInvalidHandle;
    *length = s->bytes.size();
    return kEdsOk;
}

// ---- image properties ----

template <class T> TProperty Value(TEdsDataType type, const T& value)
{
    TProperty p;
    p.type = type;
    // Copies the value's memory as it is, so T must be a plain type without pointers to data of
    // its own, and the reader must use the same layout.
    p.bytes.assign(reinterpret_cast<const char*>(&value), sizeof value);
    return p;
}

TEdsRational Rational(double value)
{
    TEdsRational r;
    if (value > 0 && value < 1) {
        r.numerator = 1;
        r.denominator = static_cast<std::uint32_t>(std::lround(1 / value));
    } else {
        r.numerator = static_cast<std::int32_t>(std::lround(value * 10));
        r.denominator = 10;
    }
    return r;
}

// Looks in the Exif directory first, then in the primary one, and skips a tag whose value is not
// an integer. When it returns false, out is unchanged.
bool ExifNumber(const TExifList& tags, std::int32_t id, std::int64_t& out)
{
    for (TExifIfd ifd : { TExifIfd::Exif, TExifIfd::Primary })
        if (const TExifTag* t = tags.GetTagById(ifd, id))
            if (const auto* v = std::get_if<std::int64_t>(&t->Value)) {
                out = *v;
                return true;
            }
    return false;
}

// What the camera wrote, as the SDK's properties.
void ReadProperties(TImageObject& image)
{
    const codec::TRawInfo& info = image.info;
    auto& p = image.properties;
    if (!info.Make.empty())
        p[kEdsPropMakerName] = { kEdsDataString, info.Make };
    std::string model = info.Model;
    // Drops the maker's prefix whatever its case: "Canon EOS 5D" becomes "EOS 5D". A shorter name
    // cannot match and stays whole.
    if (platform::UpperCase(model.substr(0, 6)) == "CANON ")
        model.erase(0, 6);
    if (!model.empty())
        p[kEdsPropProductName] = { kEdsDataString, model };
    if (info.Timestamp > 0) {
        const std::time_t t = static_cast<std::time_t>(info.Timestamp);
        std::tm parts {};
        // The time is split in the process's local time zone. tm_year counts from 1900 and tm_mon
        // from 0, hence the additions below.
        if (localtime_r(&t, &parts) != nullptr) {
            TEdsTime time;
            time.year = std::uint32_t(parts.tm_year + 1900);
            time.month = std::uint32_t(parts.tm_mon + 1);
            time.day = std::uint32_t(parts.tm_mday);
            time.hour = std::uint32_t(parts.tm_hour);
            time.minute = std::uint32_t(parts.tm_min);
            time.second = std::uint32_t(parts.tm_sec);
            p[kEdsPropDateTime] = Value(kEdsDataTime, time);
        }
    }
    // Flip 3 and 6 pass unchanged, 5 becomes 8, and any other value becomes 1, so unlike the other
    // properties this one is set for every image.
    const std::uint32_t orientation = info.Flip == 3 ? 3
        : info.Flip == 5                             ? 8
        : info.Flip == 6                             ? 6
                                                     : 1;
    p[kEdsPropOrientation] = Value(kEdsDataUInt32, orientation);
    if (info.IsoSpeed > 0)
        p[kEdsPropIsoSpeed] = Value(kEdsDataUInt32, std::uint32_t(std::lround(info.IsoSpeed)));
    if (info.Aperture > 0)
        p[kEdsPropAv] = Value(kEdsDataRational, Rational(info.Aperture));
    if (info.Shutter > 0)
        p[kEdsPropTv] = Value(kEdsDataRational, Rational(info.Shutter));
    if (info.FocalLength > 0)
        p[kEdsPropFocalLength] = Value(kEdsDataRationalArray, Rational(info.FocalLength));
    if (!info.Lens.empty())
        p[kEdsPropLensName] = { kEdsDataString, info.Lens };
    // The remaining properties come from the file's EXIF tags; a tag that is absent leaves its
    // property out, and GetPropertySize then reports it as unavailable.
    TExifList tags;
    ReadTiffExifProperties(image.data, tags);
    std::int64_t v = 0;
    if (ExifNumber(tags, 0xA403, v))
        p[kEdsPropWhiteBalance] = Value(kEdsDataInt32, std::int32_t(v == 1 ? 1 : 0));
    if (ExifNumber(tags, 0xA001, v))
        p[kEdsPropColorSpace] = Value(kEdsDataUInt32, std::uint32_t(v));
    // Bit 0 of the EXIF flash value tells whether the flash fired; the higher bits describe its
    // mode. 0x19 gives 1 and 0x10 gives 0.
    if (ExifNumber(tags, 0x9209, v))
        p[kEdsPropFlashOn] = Value(kEdsDataUInt32, std::uint32_t(v & 1));
    // The camera's exposure program as the SDK's shooting mode.
    static const std::map<std::int64_t, std::uint32_t> kModes { { 2, 0 }, { 4, 1 }, { 3, 2 },
        { 1, 3 } };
    // EXIF programs map as normal 2 to 0, shutter priority 4 to 1, aperture priority 3 to 2 and
    // manual 1 to 3. Any other program leaves the property out.
    if (ExifNumber(tags, 0x8822, v) && kModes.count(v) != 0)
        p[kEdsPropAEMode] = Value(kEdsDataUInt32, kModes.at(v));
}

TEdsError CreateImageRef(TEdsRef stream, TEdsRef* image)
{
    std::string data;
    {
        std::lock_guard lock(gSdkLock);
        auto* s = Find<TFileStreamObject>(stream, TSdkObject::FileStream);
        if (s == nullptr || image == nullptr)
            return kEdsErrInvalidHandle;
        // The bytes are copied so that parsing can run without the lock, and so that the stream
        // may be released while the image lives on.
        data = s->data;
    }
    auto object = std::make_unique<TImageObject>();
    std::string error;
    if (!codec::ReadRawInfo(data, object->info, error))
        return kEdsErrNotSupported;
    object->data = std::move(data);
    // No lock is needed here: the object is not in the live set yet, so no other thread can reach
    // it.
    ReadProperties(*object);
    std::lock_guard lock(gSdkLock);
    *image = Hand(std::move(object));
    return kEdsOk;
}

// Tells the type and the buffer size to pass to GetPropertyData. The unnamed index parameter is
// ignored.
TEdsError GetPropertySize(
    TEdsRef ref, std::uint32_t id, std::int32_t, TEdsDataType* type, std::uint32_t* size)
{
    std::lock_guard lock(gSdkLock);
    auto* image = Find<TImageObject>(ref, TSdkObject::Image);
    if (image == nullptr || type == nullptr || size == nullptr)
        return kEdsErrInvalidHandle;
    const auto found = image->properties.find(id);
    if (found == image->properties.end())
        return kEdsErrPropertyUnavailable;
    *type = found->second.type;
    // Texts are handed out with their closing NUL.
    *size = std::uint32_t(found->second.bytes.size() + (*type == kEdsDataString ? 1 : 0));
    return kEdsOk;
}

TEdsError GetPropertyData(
    TEdsRef ref, std::uint32_t id, std::int32_t, std::uint32_t size, void* data)
{
    std::lock_guard lock(gSdkLock);
    auto* image = Find<TImageObject>(ref, TSdkObject::Image);
    if (image == nullptr || data == nullptr)
        return kEdsErrInvalidHandle;
    const auto found = image->properties.find(id);
    if (found == image->properties.end())
        return kEdsErrPropertyUnavailable;
    const std::string& bytes = found->second.bytes;
    if (found->second.type == kEdsDataString) {
        if (size == 0)
            return kEdsErrInvalidParameter;
        // A text is cut to fit and still closed with NUL: "EOS 5D" with a size of 4 gives "EOS".
        // Values of other types are refused below when the buffer is too small, since part of a
        // number is useless.
        const std::size_t n = std::min<std::size_t>(bytes.size(), size - 1);
        std::memcpy(data, bytes.data(), n);
        static_cast<char*>(data)[n] = '\0';
        return kEdsOk;
    }
    if (size < bytes.size())
        return kEdsErrInvalidParameter;
    std::memcpy(data, bytes.data(), bytes.size());
    return kEdsOk;
}

// ---- pictures ----

bool IsFullView(std::uint32_t source)
{
    return source == kEdsSourceFullView || source == kEdsSourceRawFullView;
}

// The picture of the source at the depth, developed once per image.
const codec::TRawRgb* Developed(TImageObject& image, std::uint32_t source, unsigned bits)
{
    // Both full-view sources share one cache entry, so asking for one after the other develops the
    // picture once. The depth is part of the key, so 8 and 16 bits are developed separately. The
    // caller must hold gSdkLock.
    const auto key
        = std::make_pair(IsFullView(source) ? std::uint32_t(kEdsSourceFullView) : source, bits);
    if (const auto found = image.developed.find(key); found != image.developed.end())
        return &found->second;
    codec::TRawRgb rgb;
    std::string error;
    if (IsFullView(source) || source == kEdsSourcePreview) {
        codec::TRawOptions options;
        // The preview is the raw picture developed at half size, not a picture stored in the file.
        options.HalfSize = source == kEdsSourcePreview;
        options.SixteenBit = bits == 16;
        // A failure is not cached, so the next request tries to decode again.
        if (!codec::DecodeRawRgb(image.data, options, rgb, error))
            return nullptr;
    } else if (source == kEdsSourceThumbnail) {
        TBitmap32 thumb;
        if (!codec::DecodeRawThumbnail(image.data, thumb, error))
            return nullptr;
        rgb.Width = thumb.Width();
        rgb.Height = thumb.Height();
        rgb.Bits = bits;
        const std::size_t n = std::size_t(rgb.Width) * rgb.Height;
        rgb.Pixels.resize(n * 3 * (bits / 8));
        auto* out = reinterpret_cast<std::uint8_t*>(rgb.Pixels.data());
        for (std::size_t i = 0; i < n; ++i) {
            // The thumbnail is read as one run of Width times Height pixels, without padding
            // between rows. Red sits in bits 16 to 23, green in 8 to 15, blue in 0 to 7; alpha is
            // dropped.
            const TColor32 c = thumb.Bits()[i];
            const std::uint8_t v[3]
                = { std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c) };
            for (int s = 0; s < 3; ++s) {
                if (bits == 16) {
                    // Multiplying by 257 repeats the byte in both halves, so the full range is
                    // kept: 0xFF becomes 0xFFFF and 0x80 becomes 0x8080. The sample is stored in
                    // the machine's byte order, which GetImage expects.
                    const std::uint16_t wide = std::uint16_t(v[s] * 257);
                    std::memcpy(out, &wide, 2);
                    out += 2;
                } else {
                    *out++ = v[s];
                }
            }
        }
    } else {
        return nullptr;
    }
    // Map entries do not move when others are added, so the pointer holds until the image is
    // deleted.
    return &image.developed.emplace(key, std::move(rgb)).first->second;
}

// For a preview or thumbnail the size is known only after decoding, so the first call does that
// work; an 8-bit GetImage of the same source then reuses the result.
TEdsError GetImageInfo(TEdsRef ref, std::uint32_t source, TEdsImageInfo* info)
{
    std::lock_guard lock(gSdkLock);
    auto* image = Find<TImageObject>(ref, TSdkObject::Image);
    if (image == nullptr || info == nullptr)
        return kEdsErrInvalidHandle;
    *info = {};
    if (IsFullView(source)) {
        // The header tells the full size; nothing is developed for it.
        info->width = std::uint32_t(std::max(image->info.Width, 0));
        info->height = std::uint32_t(std::max(image->info.Height, 0));
        info->componentDepth = 16;
    } else {
        const codec::TRawRgb* rgb = Developed(*image, source, 8);
        // A known source that fails to decode is reported as unavailable, an unknown source as a
        // bad parameter.
        if (rgb == nullptr)
            return source == kEdsSourceThumbnail || source == kEdsSourcePreview
                ? kEdsErrPropertyUnavailable
                : kEdsErrInvalidParameter;
        info->width = std::uint32_t(rgb->Width);
        info->height = std::uint32_t(rgb->Height);
        info->componentDepth = 8;
    }
    info->numOfComponents = 3;
    info->effectiveRect = { 0, 0, std::int32_t(info->width), std::int32_t(info->height) };
    return info->width > 0 && info->height > 0 ? kEdsOk : kEdsErrNotSupported;
}

// Cuts the rectangle out of the developed picture and appends its rows, without padding, to the
// memory stream. Nothing is rewound: a second call writes after the first one's bytes.
TEdsError GetImage(TEdsRef ref, std::uint32_t source, std::uint32_t target, TEdsRect rect,
    TEdsSize size, TEdsRef streamRef)
{
    std::lock_guard lock(gSdkLock);
    auto* image = Find<TImageObject>(ref, TSdkObject::Image);
    auto* stream = Find<TMemoryStreamObject>(streamRef, TSdkObject::MemoryStream);
    if (image == nullptr || stream == nullptr)
        return kEdsErrInvalidHandle;
    if (target != kEdsTargetRGB && target != kEdsTargetRGB16)
        return kEdsErrNotSupported;
    // This SDK does not scale: the destination is the rectangle's size.
    if (size.width != rect.width || size.height != rect.height || rect.x < 0 || rect.y < 0
        || rect.width < 0 || rect.height < 0)
        return kEdsErrNotSupported;
    const unsigned bits = target == kEdsTargetRGB16 ? 16 : 8;
    const codec::TRawRgb* rgb = Developed(*image, source, bits);
    if (rgb == nullptr)
        return kEdsErrInternal;
    // The sums are made in 64 bits, because x plus width may exceed a 32-bit integer. Passing this
    // check also keeps the loop bound and offsets below inside the picture.
    if (std::int64_t(rect.x) + rect.width > rgb->Width
        || std::int64_t(rect.y) + rect.height > rgb->Height)
        return kEdsErrInvalidParameter;
    const std::size_t pixel = 3 * (bits / 8);
    const std::size_t rowBytes = std::size_t(rect.width) * pixel;
    // A 100 x 50 rectangle at 16 bits has 6 bytes per pixel, 600 per row and 30000 in total. A
    // fixed capacity is checked against this before the first row is written.
    const std::uint64_t total = std::uint64_t(rowBytes) * std::uint64_t(rect.height);
    if (stream->capacity != 0 && stream->bytes.size() + total > stream->capacity)
        return kEdsErrNoMemory;
    try {
        for (std::int32_t y = rect.y; y < rect.y + rect.height; ++y) {
            // Rows are cut from the full picture width: at 8 bits, a picture 400 wide with x 10
            // and y 2 starts at (2 * 400 + 10) * 3 = 2430.
            const std::size_t from
                = (std::size_t(y) * std::size_t(rgb->Width) + std::size_t(rect.x)) * pixel;
            std::string row = rgb->Pixels.substr(from, rowBytes);
            if (bits == 16) // 16-bit samples travel little-endian
                for (std::size_t i = 0; i < row.size(); i += 2) {
                    // The sample is read in the machine's order and split by value, low byte
                    // first, so the result is the same on any machine.
                    std::uint16_t v;
                    std::memcpy(&v, row.data() + i, 2);
                    row[i] = char(v & 0xFF);
                    row[i + 1] = char(v >> 8);
                }
            stream->bytes += row;
        }
    } catch (const std::bad_alloc&) {
        return kEdsErrNoMemory;
    }
    return kEdsOk;
}

// ---- the binding ----

[[noreturn]] TEdsError Unavailable()
{
    // Fills the initialise and terminate slots while nothing is bound, so a caller that starts the
    // SDK then gets an exception with a message.
    throw std::runtime_error("EDS Sdk DLL (EDSDK.DLL) is not available");
}

// What "the library" exports: our SDK's members by name.
void* Export(std::string_view name)
{
    struct TExport {
        const char* name;
        void* entry;
    };
    static const TExport kExports[] = {
        { "EdsInitializeSDK", reinterpret_cast<void*>(&InitializeSDK) },
        { "EdsTerminateSDK", reinterpret_cast<void*>(&TerminateSDK) },
        { "EdsRelease", reinterpret_cast<void*>(&Release) },
        { "EdsGetPropertySize", reinterpret_cast<void*>(&GetPropertySize) },
        { "EdsGetPropertyData", reinterpret_cast<void*>(&GetPropertyData) },
        { "EdsCreateFileStreamEx", reinterpret_cast<void*>(&CreateFileStreamEx) },
        { "EdsCreateMemoryStream", reinterpret_cast<void*>(&CreateMemoryStream) },
        { "EdsGetPointer", reinterpret_cast<void*>(&GetPointer) },
        { "EdsGetLength", reinterpret_cast<void*>(&GetLength) },
        { "EdsCreateImageRef", reinterpret_cast<void*>(&CreateImageRef) },
        { "EdsGetImageInfo", reinterpret_cast<void*>(&GetImageInfo) },
        { "EdsGetImage", reinterpret_cast<void*>(&GetImage) },
    };
    // Names match exactly, case included; an unknown one gives null.
    for (const TExport& e : kExports)
        if (name == e.name)
            return e.entry;
    return nullptr;
}

// The cast goes through void*, so the compiler cannot compare signatures. The exported function
// must have exactly the slot's type, or the call through Eds is undefined.
template <class F> void Bind(F& slot, const char* name)
{
    slot = reinterpret_cast<F>(Export(name));
}

} // namespace

// Takes effect at the next BindCanonSdk; entries already bound stay as they are.
void SetCanonSdkInstall(TCanonSdkInstall install)
{
    std::lock_guard lock(gSdkLock);
    gInstall = install;
}

TCanonSdkInstall CanonSdkInstall()
{
    std::lock_guard lock(gSdkLock);
    return gInstall;
}

bool CanonSdkFileBesideProgram()
{
    // True for any state but Absent, while BindCanonSdk demands Beside, so the file can count as
    // present and still not bind.
    return CanonSdkInstall() != TCanonSdkInstall::Absent;
}

bool BindCanonSdk()
{
    // Starting from the unbound state means that a refused bind leaves no older entries behind.
    // Eds is written without gSdkLock, so neither binding nor unbinding may overlap with calls
    // through the table.
    UnbindCanonSdk();
    if (CanonSdkInstall() != TCanonSdkInstall::Beside)
        return false;
    // Every name in the list is looked up; the ones our SDK does not have stay empty.
    for (const char* name : kEdsEntryNames) {
        // The view makes the comparisons below go by text; comparing the raw pointers would
        // compare addresses.
        const std::string_view n = name;
        if (n == "EdsInitializeSDK")
            Bind(Eds.EdsInitializeSDK, name);
        else if (n == "EdsTerminateSDK")
            Bind(Eds.EdsTerminateSDK, name);
        else if (n == "EdsRelease")
            Bind(Eds.EdsRelease, name);
        else if (n == "EdsGetPropertySize")
            Bind(Eds.EdsGetPropertySize, name);
        else if (n == "EdsGetPropertyData")
            Bind(Eds.EdsGetPropertyData, name);
        else if (n == "EdsCreateFileStreamEx")
            Bind(Eds.EdsCreateFileStreamEx, name);
        else if (n == "EdsCreateMemoryStream")
            Bind(Eds.EdsCreateMemoryStream, name);
        else if (n == "EdsGetPointer")
            Bind(Eds.EdsGetPointer, name);
        else if (n == "EdsGetLength")
            Bind(Eds.EdsGetLength, name);
        else if (n == "EdsCreateImageRef")
            Bind(Eds.EdsCreateImageRef, name);
        else if (n == "EdsGetImageInfo")
            Bind(Eds.EdsGetImageInfo, name);
        else if (n == "EdsGetImage")
            Bind(Eds.EdsGetImage, name);
    }
    return true;
}

void UnbindCanonSdk()
{
    // Resets the table first, then sets the two throwing entries; the other order would wipe them.
    // Objects already handed out stay alive.
    Eds = {};
    Eds.EdsInitializeSDK = &Unavailable;
    Eds.EdsTerminateSDK = &Unavailable;
}

} // namespace canonsdk
