// The Canon raw SDK as this program sees it: a table of entry points found by name, bound at
// start-up and empty until then. Canon's own library does not exist here; a small SDK of ours
// stands in, shaped like the calls the Canon raw loader makes and backed by LibRaw, so that
// .CR2 files really decode through it. A switch says whether the SDK counts as installed
// beside the program, absent, or present but impossible to load (tests use the last two).
#pragma once

#include <cstdint>
#include <string>

namespace canonsdk {

using TEdsError = std::uint32_t;
using TEdsRef = void*; // a stream or image reference; null is none

constexpr TEdsError kEdsOk = 0;
// Failures of our SDK (any value other than 0 is an error to the caller).
constexpr TEdsError kEdsErrInternal = 0x01;
constexpr TEdsError kEdsErrNoMemory = 0x02;
constexpr TEdsError kEdsErrNotSupported = 0x07;
constexpr TEdsError kEdsErrFile = 0x20;
constexpr TEdsError kEdsErrInvalidParameter = 0x60;
constexpr TEdsError kEdsErrInvalidHandle = 0x61;
constexpr TEdsError kEdsErrPropertyUnavailable = 0x50;
constexpr TEdsError kEdsErrNotStarted = 0x62;

// Image sources, target types and data types by their documented values.
enum TEdsImageSource : std::uint32_t {
    kEdsSourceFullView = 0,
    kEdsSourceThumbnail = 1,
    kEdsSourcePreview = 2,
    kEdsSourceRawFullView = 4,
};
enum TEdsTargetType : std::uint32_t { kEdsTargetRGB = 9, kEdsTargetRGB16 = 10 };
enum TEdsDataType : std::uint32_t {
    kEdsDataString = 2,
    kEdsDataInt32 = 8,
    kEdsDataUInt32 = 9,
    kEdsDataRational = 20,
    kEdsDataTime = 23,
    kEdsDataRationalArray = 37,
};
// File stream disposition and access.
constexpr std::uint32_t kEdsOpenExisting = 2;
constexpr std::uint32_t kEdsAccessRead = 0;

// Property ids the loader reads.
enum TEdsPropertyId : std::uint32_t {
    kEdsPropProductName = 2,
    kEdsPropMakerName = 5,
    kEdsPropDateTime = 6,
    kEdsPropOrientation = 258,
    kEdsPropWhiteBalance = 262,
    kEdsPropColorSpace = 269,
    kEdsPropPictureStyle = 276,
    kEdsPropAEMode = 1024,
    kEdsPropIsoSpeed = 1026,
    kEdsPropAv = 1029,
    kEdsPropTv = 1030,
    kEdsPropFocalLength = 1033,
    kEdsPropLensName = 1037,
    kEdsPropFlashOn = 1042,
};

struct TEdsRect {
    std::int32_t x = 0, y = 0, width = 0, height = 0;
};
struct TEdsSize {
    std::int32_t width = 0, height = 0;
};
struct TEdsImageInfo {
    std::uint32_t width = 0, height = 0, numOfComponents = 0, componentDepth = 0;
    TEdsRect effectiveRect;
};
struct TEdsRational {
    std::int32_t numerator = 0;
    std::uint32_t denominator = 1;
};
struct TEdsTime {
    std::uint32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, milliseconds = 0;
};

// The entry points, empty until bound. The file stream takes a UTF-8 path where Canon's takes
// a wide one.
struct TEdsEntries {
    TEdsError (*EdsInitializeSDK)() = nullptr;
    TEdsError (*EdsTerminateSDK)() = nullptr;
    std::uint32_t (*EdsRelease)(TEdsRef ref) = nullptr;
    TEdsError (*EdsGetPropertySize)(
        TEdsRef ref, std::uint32_t id, std::int32_t param, TEdsDataType* type, std::uint32_t* size)
        = nullptr;
    TEdsError (*EdsGetPropertyData)(
        TEdsRef ref, std::uint32_t id, std::int32_t param, std::uint32_t size, void* data)
        = nullptr;
    TEdsError (*EdsCreateFileStreamEx)(
        const char* path, std::uint32_t disposition, std::uint32_t access, TEdsRef* stream)
        = nullptr;
    TEdsError (*EdsCreateMemoryStream)(std::uint64_t capacity, TEdsRef* stream) = nullptr;
    TEdsError (*EdsGetPointer)(TEdsRef stream, void** pointer) = nullptr;
    TEdsError (*EdsGetLength)(TEdsRef stream, std::uint64_t* length) = nullptr;
    TEdsError (*EdsCreateImageRef)(TEdsRef stream, TEdsRef* image) = nullptr;
    TEdsError (*EdsGetImageInfo)(TEdsRef image, std::uint32_t source, TEdsImageInfo* info)
        = nullptr;
    TEdsError (*EdsGetImage)(TEdsRef image, std::uint32_t source, std::uint32_t target,
        TEdsRect rect, TEdsSize size, TEdsRef stream)
        = nullptr;
};

// Every name the binding looks up, in its order.
extern const char* const kEdsEntryNames[52];

// The bound entries (module state: written by BindCanonSdk and UnbindCanonSdk at start-up and
// shut-down only, read by the loader under its lock).
extern TEdsEntries Eds;

enum class TCanonSdkInstall : std::uint8_t { Beside, Absent, Broken };
// The switch; Beside unless a test says otherwise. Takes effect at the next binding.
void SetCanonSdkInstall(TCanonSdkInstall install);
TCanonSdkInstall CanonSdkInstall();
// True when the SDK's library is there beside the program (Beside or Broken).
bool CanonSdkFileBesideProgram();

// Loads the library and looks up every name; a name it lacks stays empty. When it cannot be
// loaded, only the start and stop entries are set: to a stub that throws
// "EDS Sdk DLL (EDSDK.DLL) is not available". False in that case.
bool BindCanonSdk();
// Start and stop back to the stub, every other entry empty.
void UnbindCanonSdk();

} // namespace canonsdk
