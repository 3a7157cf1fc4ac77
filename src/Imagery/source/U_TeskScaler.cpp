/*
 * Scales pictures and 32-bit bitmaps with one of three engines: the built-in Tesk kernels, the
 * resize library or libswscale, the last two opened at run time with dlopen. ScalerTable maps each
 * scaler to its engine, its code there and a Tesk substitute. A TTeskScaler settles engine,
 * converter and contexts once in Init, and scale() then only runs them, on the pictures given at
 * construction or on planes passed per call. ScaleBitmap32 does a whole bitmap in one call. The
 * libraries' handles and entry points are shared by the whole process and are opened only through
 * LoadScalerLibraries or SetScalerLibrariesAllowed.
 */
#include "U_TeskScaler.h"

#include "File.h"
#include "U_TeskMP.h"
#include "XdgFolders.h"

#include <dlfcn.h>

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

// The first argument names the row for the reader and is dropped by the macro. Nothing checks it
// against the position, so a row put in the wrong place compiles and silently describes another
// scaler.
#define ROW(m, s, n, e, p, a)                                                                      \
    {                                                                                              \
        s, n, e, SCALER_PROVIDER_##p, a, false                                                     \
    }

// Indexed by EScaler, so the rows must stay in the order of the enumeration. The number is read by
// provider: for Tesk rows it is the index for CreateScalerKernel, for IPP rows the interpolation
// code, for SWS rows a libswscale flag. The last argument is the scaler used when the library is
// not loaded; it is a Tesk row in each case, so one substitution is enough.
const TScalerInformation ScalerTable[kScalerCount] = {
    ROW(SCALER_TESK_BOX, "Box (Tesk)", "Box (Tesk)", 0, TESK, SCALER_TESK_BOX),
    ROW(SCALER_TESK_FASTBOX, "Fast Box (Tesk)", "Fast Box (Tesk)", 1, TESK, SCALER_TESK_FASTBOX),
    ROW(SCALER_TESK_LINEAR, "Linear (Tesk)", "Linear (Tesk)", 2, TESK, SCALER_TESK_LINEAR),
    ROW(SCALER_TESK_FASTLINEAR, "Fast linear (Tesk)", "Fast linear (Tesk)", 3, TESK,
        SCALER_TESK_FASTLINEAR),
    ROW(SCALER_TESK_COSINE, "Cosine (Tesk)", "Cosine (Tesk)", 4, TESK, SCALER_TESK_COSINE),
    ROW(SCALER_TESK_SPLINE, "Spline (Tesk)", "Spline (Tesk)", 5, TESK, SCALER_TESK_SPLINE),
    ROW(SCALER_TESK_MITCHELL, "Mitchell (Tesk)", "Mitchell (Tesk)", 6, TESK, SCALER_TESK_MITCHELL),
    ROW(SCALER_TESK_CUBIC, "Cubic (Tesk)", "Cubic (Tesk)", 7, TESK, SCALER_TESK_CUBIC),
    ROW(SCALER_TESK_HERMITE, "Hermite (Tesk)", "Hermite (Tesk)", 8, TESK, SCALER_TESK_HERMITE),
    ROW(SCALER_TESK_LANCZOS, "Lanczos (Tesk)", "Windowed sinc Lanczos (Tesk)", 9, TESK,
        SCALER_TESK_LANCZOS),
    ROW(SCALER_TESK_GAUSSIAN, "Gaussian (Tesk)", "Windowed sinc Gaussian (Tesk)", 10, TESK,
        SCALER_TESK_GAUSSIAN),
    ROW(SCALER_TESK_BLACKMAN, "Blackman (Tesk)", "Windowed sinc Blackman (Tesk)", 11, TESK,
        SCALER_TESK_BLACKMAN),
    ROW(SCALER_TESK_HANN, "Hann (Tesk)", "Windowed sinc Hann (Tesk)", 12, TESK, SCALER_TESK_HANN),
    ROW(SCALER_TESK_HAMMING, "Hamming (Tesk)", "Windowed sinc Hamming (Tesk)", 13, TESK,
        SCALER_TESK_HAMMING),
    ROW(SCALER_TESK_SINSH, "SinSh (Tesk)", "Hyperbolic sine (Tesk)", 14, TESK, SCALER_TESK_SINSH),
    ROW(SCALER_IPP_NN, "Nearest Neighbour (IPP)",
        "Nearest Neighbour (Intel Performance Primitives)", 0x1, IPP, SCALER_TESK_FASTBOX),
    ROW(SCALER_IPP_LINEAR, "Linear (IPP)", "Linear (Intel Performance Primitives)", 0x2, IPP,
        SCALER_TESK_FASTLINEAR),
    ROW(SCALER_IPP_CUBIC, "Cubic (IPP)", "Cubic (Intel Performance Primitives)", 0x4, IPP,
        SCALER_TESK_CUBIC),
    ROW(SCALER_IPP_BSPLINE, "Cubic (IPP)",
        "Cubic 2 parameters (B=1, C=0) (Intel Performance Primitives)", 0x5, IPP,
        SCALER_TESK_SPLINE),
    ROW(SCALER_IPP_CATMULLROM, "Catmullrom (IPP)",
        "Catmullrom (cubic) 2 parameters (B=0, C=1/2) (Intel Performance Primitives)", 0x6, IPP,
        SCALER_TESK_MITCHELL),
    ROW(SCALER_IPP_B05C03, "Cubic B05 C03 (IPP)",
        "Cubic 2 parameters (B=1/2, C=3/10) (Intel Performance Primitives)", 0x7, IPP,
        SCALER_TESK_HERMITE),
    ROW(SCALER_IPP_SUPER, "Super (IPP)", "Super downsampler (Intel Performance Primitives)", 0x8,
        IPP, SCALER_TESK_LANCZOS),
    ROW(SCALER_IPP_LANCZOS, "Lanczos (IPP)", "Lanczos (Intel Performance Primitives)", 0x10, IPP,
        SCALER_TESK_LANCZOS),
    ROW(SCALER_SWS_FAST_BILINEAR, "Fast bilinear (SWS)", "Fast bilinear (GNU Libswscale)", 0x1, SWS,
        SCALER_TESK_FASTLINEAR),
    ROW(SCALER_SWS_BILINEAR, "Bilinear (SWS)", "Bilinear (GNU Libswscale)", 0x2, SWS,
        SCALER_TESK_LINEAR),
    ROW(SCALER_SWS_BICUBIC, "Bicubic (SWS)", "Bicubic (GNU Libswscale)", 0x4, SWS,
        SCALER_TESK_CUBIC),
    ROW(SCALER_SWS_X, "Experimental (SWS)", "Experimental (GNU Libswscale)", 0x8, SWS,
        SCALER_TESK_COSINE),
    ROW(SCALER_SWS_POINT, "Point (SWS)", "Point (GNU Libswscale)", 0x10, SWS, SCALER_TESK_FASTBOX),
    ROW(SCALER_SWS_AREA, "Area (SWS)", "Area (GNU Libswscale)", 0x20, SWS, SCALER_TESK_BOX),
    ROW(SCALER_SWS_BICUBLIN, "Bicublin (SWS)", "Bicubic Y, Bilinear UV (GNU Libswscale)", 0x40, SWS,
        SCALER_TESK_LINEAR),
    ROW(SCALER_SWS_GAUSS, "Gaussian (SWS)", "Gaussian (GNU Libswscale)", 0x80, SWS,
        SCALER_TESK_GAUSSIAN),
    ROW(SCALER_SWS_SINC, "Sinc (SWS)", "Sinc (GNU Libswscale)", 0x100, SWS, SCALER_TESK_BLACKMAN),
    ROW(SCALER_SWS_LANCZOS, "Lanczos (SWS)", "Lanczos (GNU Libswscale)", 0x200, SWS,
        SCALER_TESK_LANCZOS),
    ROW(SCALER_SWS_SPLINE, "Spline (SWS)", "Spline (GNU Libswscale)", 0x400, SWS,
        SCALER_TESK_SPLINE),
};

#undef ROW

// Takes the enum_ of a Tesk row, 0 to 14, not an EScaler as such; the cases must follow that
// column of ScalerTable. The caller owns the kernel and must keep it alive as long as a
// TResampler_Context built on it. Any other index gives null.
std::unique_ptr<TTeskKernelBase> CreateScalerKernel(int index)
{
    switch (index) {
    case 0:
        return std::make_unique<TTeskBoxKernel>();
    case 1:
        return std::make_unique<TTeskFastBoxKernel>();
    case 2:
        return std::make_unique<TTeskLinearKernel>();
    case 3:
        return std::make_unique<TTeskFastLinearKernel>();
    case 4:
        return std::make_unique<TTeskCosineKernel>();
    case 5:
        return std::make_unique<TTeskSplineKernel>();
    case 6:
        return std::make_unique<TTeskMitchellKernel>();
    case 7:
        return std::make_unique<TTeskCubicKernel>();
    case 8:
        return std::make_unique<TTeskHermiteKernel>();
    case 9:
        return std::make_unique<TTeskLanczosKernel>();
    case 10:
        return std::make_unique<TTeskGaussianKernel>();
    case 11:
        return std::make_unique<TTeskBlackmanKernel>();
    case 12:
        return std::make_unique<TTeskHannKernel>();
    case 13:
        return std::make_unique<TTeskHammingKernel>();
    case 14:
        return std::make_unique<TTeskSinshKernel>();
    default:
        return nullptr;
    }
}

// Gives an empty string when the program's own path is unknown. LoadLocked takes that as "no
// library" and does not fall back to a bare file name, which dlopen would look up in the system's
// search path.
std::string scalerlib::BesideProgram(const char* file)
{
    const std::string exe = platform::ExecutablePath();
    if (exe.empty())
        return {};
    return platform::ParentFolder(exe) + "/" + file;
}

namespace {

// In the order of the enumeration.
constexpr const char* kScalerMemberNames[kScalerCount] = { "SCALER_TESK_BOX", "SCALER_TESK_FASTBOX",
    "SCALER_TESK_LINEAR", "SCALER_TESK_FASTLINEAR", "SCALER_TESK_COSINE", "SCALER_TESK_SPLINE",
    "SCALER_TESK_MITCHELL", "SCALER_TESK_CUBIC", "SCALER_TESK_HERMITE", "SCALER_TESK_LANCZOS",
    "SCALER_TESK_GAUSSIAN", "SCALER_TESK_BLACKMAN", "SCALER_TESK_HANN", "SCALER_TESK_HAMMING",
    "SCALER_TESK_SINSH", "SCALER_IPP_NN", "SCALER_IPP_LINEAR", "SCALER_IPP_CUBIC",
    "SCALER_IPP_BSPLINE", "SCALER_IPP_CATMULLROM", "SCALER_IPP_B05C03", "SCALER_IPP_SUPER",
    "SCALER_IPP_LANCZOS", "SCALER_SWS_FAST_BILINEAR", "SCALER_SWS_BILINEAR", "SCALER_SWS_BICUBIC",
    "SCALER_SWS_X", "SCALER_SWS_POINT", "SCALER_SWS_AREA", "SCALER_SWS_BICUBLIN",
    "SCALER_SWS_GAUSS", "SCALER_SWS_SINC", "SCALER_SWS_LANCZOS", "SCALER_SWS_SPLINE" };

} // namespace

// Values from kScalerCount on give an empty string, never null, so the result can be used as text
// without a test.
const char* scalerlib::ScalerMemberName(EScaler scaler)
{
    return scaler < kScalerCount ? kScalerMemberNames[scaler] : "";
}

// Exact, case-sensitive match against the same array that ScalerMemberName reads, so the two are
// inverses for each scaler in the table. An unknown or empty name gives nullopt.
std::optional<EScaler> scalerlib::ScalerFromMemberName(std::string_view name)
{
    for (int i = 0; i < kScalerCount; ++i)
        if (name == kScalerMemberNames[i])
            return EScaler(i);
    return std::nullopt;
}

namespace {

// libswscale's entry points and the few constants we pass (its public interface, version 6).
using SwsGetContextFn = void* (*)(int, int, int, int, int, int, int, void*, void*, const double*);
using SwsScaleFn = int (*)(
    void*, const std::uint8_t* const*, const int*, int, int, std::uint8_t* const*, const int*);
using SwsFreeContextFn = void (*)(void*);
using AvGetPixFmtFn = int (*)(const char*);
// Ask libswscale for full horizontal chroma resolution, in interpolation and in input. Both bits
// lie above the largest scaler flag in ScalerTable, 0x400, so they can be OR-ed onto a row's value
// without changing the algorithm chosen.
constexpr int kSwsFullChrHInt = 0x2000;
constexpr int kSwsFullChrHInp = 0x4000;

// The resize library's entry points.
using TesksGetContextFn = void* (*)(int, int, int, int, int, int, int, void*, void*, const double*);
using TesksScaleFn = int (*)(
    void*, const std::uint8_t* const*, const int*, int, int, std::uint8_t* const*, const int*);
using TesksFreeContextFn = void (*)(void*);
using ResizeBitmap32ompFn = int (*)(const void*, int, int, int, int, int, int, void*, int, int, int,
    int, int, int, double, double, int);

// One instance, from Libs(), holds the state of both libraries. A handle stays set only when every
// entry point wanted from that library was found, which is why the rest of the code can take a
// non-null handle as "usable".
struct TLibraries {
    // Held by the functions that load, unload or change the permissions. LoadLocked and
    // UnloadLocked expect it to be taken already and must not take it again, as std::mutex is not
    // recursive.
    std::mutex lock;
    // Permissions outlive an unload: after UnloadScalerLibraries a later load brings back whatever
    // is still allowed.
    bool allow_ipp = true, allow_sws = true;
    void* ipp = nullptr;
    void* sws = nullptr;
    // Opened together with sws and closed with it; needed only for av_get_pix_fmt.
    void* avutil = nullptr;
    TesksGetContextFn tesks_getContext = nullptr;
    TesksScaleFn tesks_scale = nullptr;
    TesksFreeContextFn tesks_freeContext = nullptr;
    ResizeBitmap32ompFn ResizeBitmap32omp = nullptr;
    SwsGetContextFn sws_getContext = nullptr;
    SwsScaleFn sws_scale = nullptr;
    SwsFreeContextFn sws_freeContext = nullptr;
    AvGetPixFmtFn av_get_pix_fmt = nullptr;
};

TLibraries& Libs()
{
    // A function-local static is built on first call, and the language makes that construction
    // thread-safe. Building it opens no library.
    static TLibraries libs;
    return libs;
}

// Looks up an entry point that must exist. With assertions on, a missing one stops the program
// after the message; with NDEBUG it returns null, and LoadLocked then gives up the whole library.
void* Need(void* library, const char* name)
{
    void* p = dlsym(library, name);
    if (!p) {
        std::fprintf(stderr, "Assertion failure: %s lacks %s\n", "scaler library", name);
        assert(p && "Assertion failure");
    }
    return p;
}

// Call with l.lock held. A library that is already open is skipped, so repeated calls do not open
// it twice, while one that failed before is tried again.
void LoadLocked(TLibraries& l)
{
    if (!l.ipp && l.allow_ipp) {
        const std::string path = scalerlib::BesideProgram(scalerlib::kResizeLibrary);
        // RTLD_NOW resolves the library's own symbols here, so a missing dependency fails at
        // dlopen and not in the middle of a resize. RTLD_LOCAL keeps its names out of the lookup
        // for other libraries.
        l.ipp = path.empty() ? nullptr : dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (l.ipp) {
            l.tesks_getContext
                = reinterpret_cast<TesksGetContextFn>(Need(l.ipp, "tesks_getContext"));
            l.tesks_scale = reinterpret_cast<TesksScaleFn>(Need(l.ipp, "tesks_scale"));
            l.tesks_freeContext
                = reinterpret_cast<TesksFreeContextFn>(Need(l.ipp, "tesks_freeContext"));
            l.ResizeBitmap32omp
                = reinterpret_cast<ResizeBitmap32ompFn>(Need(l.ipp, "ResizeBitmap32omp"));
            // All or nothing: with one entry point missing the library is closed and the handle
            // cleared, so its scalers count as unavailable.
            if (!l.tesks_getContext || !l.tesks_scale || !l.tesks_freeContext
                || !l.ResizeBitmap32omp) {
                dlclose(l.ipp);
                l.ipp = nullptr;
            }
        }
    }
    if (!l.sws && l.allow_sws) {
        l.sws = dlopen("libswscale.so.6", RTLD_NOW | RTLD_LOCAL);
        l.avutil = l.sws ? dlopen("libavutil.so.57", RTLD_NOW | RTLD_LOCAL) : nullptr;
        if (l.sws && l.avutil) {
            l.sws_getContext = reinterpret_cast<SwsGetContextFn>(Need(l.sws, "sws_getContext"));
            l.sws_scale = reinterpret_cast<SwsScaleFn>(Need(l.sws, "sws_scale"));
            l.sws_freeContext = reinterpret_cast<SwsFreeContextFn>(Need(l.sws, "sws_freeContext"));
            l.av_get_pix_fmt = reinterpret_cast<AvGetPixFmtFn>(Need(l.avutil, "av_get_pix_fmt"));
        }
        // This test also covers a dlopen that failed. Whichever handle did open is closed, so sws
        // and avutil end up both set or both null; UnloadLocked relies on that when it closes both
        // after testing sws alone.
        if (!l.sws_getContext || !l.sws_scale || !l.sws_freeContext || !l.av_get_pix_fmt) {
            if (l.avutil)
                dlclose(l.avutil);
            if (l.sws)
                dlclose(l.sws);
            l.sws = l.avutil = nullptr;
        }
    }
}

// Call with l.lock held. The pointers are cleared with the handles because their code goes away
// with the library; the scaler's methods and destructor test them before calling.
void UnloadLocked(TLibraries& l, bool ipp, bool sws)
{
    if (ipp && l.ipp) {
        dlclose(l.ipp);
        l.ipp = nullptr;
        l.tesks_getContext = nullptr;
        l.tesks_scale = nullptr;
        l.tesks_freeContext = nullptr;
        l.ResizeBitmap32omp = nullptr;
    }
    if (sws && l.sws) {
        dlclose(l.sws);
        dlclose(l.avutil);
        l.sws = l.avutil = nullptr;
        l.sws_getContext = nullptr;
        l.sws_scale = nullptr;
        l.sws_freeContext = nullptr;
        l.av_get_pix_fmt = nullptr;
    }
}

// libavutil's code of a pixel format, looked up by its name there; -1 when it has none.
int SwsPixFmt(EPixelFormat format)
{
    auto& l = Libs();
    // The range test must come before the table lookup, since the format is used as an index.
    // Without libswscale loaded every format gives -1, which makes Init fail for an SWS scaler.
    if (!l.av_get_pix_fmt || format <= PFMT_UNKNOWN || format >= kPixelFormatCount)
        return -1;
    if (PixelFormatTable[format].ff_pixfmt < 0)
        return -1;
    std::string name = PixelFormatTable[format].name;
    // The cast matters: tolower on a negative char is undefined behaviour.
    for (auto& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Names that differ between our table and libavutil, compared after lowering the case. A table
    // name "BGRA32" becomes "bgra32", then "bgra"; a name not listed is looked up as it is.
    static const struct {
        const char* ours;
        const char* theirs;
    } renames[] = { { "argb32", "argb" }, { "rgba32", "rgba" }, { "abgr32", "abgr" },
        { "bgra32", "bgra" }, { "gray8", "gray" }, { "y400a", "ya8" } };
    for (const auto& r : renames)
        if (name == r.ours)
            name = r.theirs;
    return l.av_get_pix_fmt(name.c_str());
}

// Indexes the table without a range test. Init calls it only after SwsPixFmt has accepted both
// formats.
bool IsPackedRgb(EPixelFormat format)
{
    const auto& info = PixelFormatTable[format];
    return info.color_space == CS_RGB && info.pixel_type == PT_PACKED;
}

int Width(const TPictureRect& r)
{
    return r.Right - r.Left;
}
int Height(const TPictureRect& r)
{
    return r.Bottom - r.Top;
}

// Right and Bottom are exclusive, so 0..1920 fits a picture 1920 wide. Empty and inverted
// rectangles are refused too, which keeps zero or negative sizes away from the library contexts.
bool Inside(const TPictureRect& r, const TTeskPictureBase& p)
{
    return r.Left >= 0 && r.Top >= 0 && r.Right <= p.width && r.Bottom <= p.height && Width(r) > 0
        && Height(r) > 0;
}

} // namespace

void LoadScalerLibraries()
{
    auto& l = Libs();
    std::lock_guard lock(l.lock);
    LoadLocked(l);
}

void UnloadScalerLibraries()
{
    auto& l = Libs();
    std::lock_guard lock(l.lock);
    UnloadLocked(l, true, true);
}

// Unloads what is no longer allowed, then loads what is. A library that stays allowed and is
// already open is not touched. Everything happens under one lock, so no other load or unload comes
// in between.
void SetScalerLibrariesAllowed(bool resize_library, bool swscale)
{
    auto& l = Libs();
    std::lock_guard lock(l.lock);
    l.allow_ipp = resize_library;
    l.allow_sws = swscale;
    UnloadLocked(l, !resize_library, !swscale);
    LoadLocked(l);
}

bool ScalerAvailable(EScaler scaler)
{
    // Must stay ahead of the table lookup. The built-in scalers fall to the default case and need
    // no library.
    if (scaler >= kScalerCount)
        return false;
    switch (ScalerTable[scaler].provider) {
    case SCALER_PROVIDER_IPP:
        return Libs().ipp != nullptr;
    case SCALER_PROVIDER_SWS:
        return Libs().sws != nullptr;
    default:
        return true;
    }
}

// ---------------------------------------------------------------------------------------------

TTeskScaler::TTeskScaler(int src_width, int src_height, EPixelFormat src_pix, int dst_width,
    int dst_height, EPixelFormat dst_pix, EScaler Interpolation, int CoreCount,
    std::shared_ptr<ITeskMP> MP, const TStringList* Params)
{
    // Carry only size and format. The planes are expected with each scale() call, which returns
    // false when the first plane is null.
    TTeskPictureBase s {}, d {};
    ClearPicture(s);
    ClearPicture(d);
    s.width = src_width;
    s.height = src_height;
    s.pixel_format = src_pix;
    d.width = dst_width;
    d.height = dst_height;
    d.pixel_format = dst_pix;
    Setup(s, d, Interpolation, CoreCount, std::move(MP), Params);
    PictureRect(FSrc, FSrcRect);
    PictureRect(FDst, FDstRect);
    Init();
}

TTeskScaler::TTeskScaler(const TTeskPictureBase& Src, const TTeskPictureBase& Dst,
    EScaler Interpolation, int CoreCount, std::shared_ptr<ITeskMP> MP, const TStringList* Params)
{
    Setup(Src, Dst, Interpolation, CoreCount, std::move(MP), Params);
    PictureRect(FSrc, FSrcRect);
    PictureRect(FDst, FDstRect);
    Init();
}

TTeskScaler::TTeskScaler(const TTeskPictureBase& Src, const TPictureRect& SrcRect,
    const TTeskPictureBase& Dst, const TPictureRect& DstRect, EScaler Interpolation, int CoreCount,
    std::shared_ptr<ITeskMP> MP, const TStringList* Params)
{
    Setup(Src, Dst, Interpolation, CoreCount, std::move(MP), Params);
    FSrcRect = SrcRect;
    FDstRect = DstRect;
    // Set before Init, which chooses the clipping form of the resampler context by it. The other
    // constructors use the full pictures as rectangles and need no clipping.
    FCheck_Clipping = true;
    Init();
}

// Shared first step of the constructors. The rectangles must be set between this and Init, because
// Init derives the work to do from them.
void TTeskScaler::Setup(const TTeskPictureBase& Src, const TTeskPictureBase& Dst,
    EScaler Interpolation, int CoreCount, std::shared_ptr<ITeskMP> MP, const TStringList* Params)
{
    FSrc = Src;
    // The copies only borrow the caller's planes, so these must stay valid until the last scale()
    // that uses them.
    FSrc.own_buffer = false;
    FDst = Dst;
    FDst.own_buffer = false;
    // An out-of-range scaler becomes Lanczos, so FScaler is a valid index into ScalerTable from
    // here on. A core count below 1 becomes 1, and a null pool the default one.
    FScaler = Interpolation < kScalerCount ? Interpolation : SCALER_TESK_LANCZOS;
    FCoreCount = std::max(1, CoreCount);
    FMp = MP ? std::move(MP) : DefaultMP();
    if (Params)
        FParams = std::make_unique<TStringList>(*Params);
    ClearPicture(FTempScaled);
}

TTeskScaler::~TTeskScaler()
{
    auto& l = Libs();
    // A context can be freed only by the library that made it, so this is skipped when the entry
    // point has been cleared by an unload.
    if (Fipp_context && l.tesks_freeContext)
        l.tesks_freeContext(Fipp_context);
    if (Fsws_context && l.sws_freeContext)
        l.sws_freeContext(Fsws_context);
    FCSC.reset();
    FreePicture(FTempScaled);
    // The context was built with a raw pointer to the kernel, so it must go first.
    FTeskCtx.reset();
    FKernel.reset();
}

// Decides once what scale() will do and prepares it. The constructors ignore the result; a failure
// is kept in FInitialized and makes each scale() call return false.
bool TTeskScaler::Init()
{
    Fneed_pix_conversion = FSrc.pixel_format != FDst.pixel_format;
    // Only the sizes count, not the positions. Moving a 100x100 area from (0,0) to (50,50) in the
    // same format is therefore a simple move.
    Fneed_rescale = Width(FSrcRect) != Width(FDstRect) || Height(FSrcRect) != Height(FDstRect);
    Fsimple_move = !Fneed_pix_conversion && !Fneed_rescale;
    const auto& row = ScalerTable[FScaler];
    // A scaler whose library is not loaded is replaced by its Tesk row, and FScaler keeps the
    // substitute. The row is read again below for that reason.
    if (row.provider != SCALER_PROVIDER_TESK && !ScalerAvailable(FScaler))
        FScaler = row.alternative;
    const auto& use = ScalerTable[FScaler];
    auto& l = Libs();
    bool ok = false;
    if (use.provider == SCALER_PROVIDER_IPP || use.provider == SCALER_PROVIDER_SWS) {
        // The contexts are made for the rectangles, which must lie inside the pictures.
        const bool sws = use.provider == SCALER_PROVIDER_SWS;
        const int sf = sws ? SwsPixFmt(FSrc.pixel_format) : PictureFFPixFmt(FSrc);
        const int df = sws ? SwsPixFmt(FDst.pixel_format) : PictureFFPixFmt(FDst);
        if (sf >= 0 && df >= 0 && Inside(FSrcRect, FSrc) && Inside(FDstRect, FDst)) {
            int flags = use.enum_;
            // With packed RGB on either side, chroma is handled at full horizontal resolution, as
            // RGB has no subsampled chroma of its own.
            if (sws && (IsPackedRgb(FSrc.pixel_format) || IsPackedRgb(FDst.pixel_format)))
                flags |= kSwsFullChrHInt | kSwsFullChrHInp;
            const double* param = nullptr;
            void* ctx = sws
                ? l.sws_getContext(Width(FSrcRect), Height(FSrcRect), sf, Width(FDstRect),
                    Height(FDstRect), df, flags, nullptr, nullptr, param)
                : l.tesks_getContext(Width(FSrcRect), Height(FSrcRect), sf, Width(FDstRect),
                    Height(FDstRect), df, flags, nullptr, nullptr, param);
            (sws ? Fsws_context : Fipp_context) = ctx;
            ok = ctx != nullptr;
        }
        FProc = sws ? TProc::Sws : TProc::Ipp;
        FInitialized = ok;
        return ok;
    }
    // Tesk work comes in four kinds: plain move, rescale, conversion, or rescale followed by
    // conversion. The last needs both a converter and a temporary picture.
    FProc = TProc::Tesk;
    ok = true;
    if (Fneed_pix_conversion) {
        FCSC = TColorConverters::ReadyConverter(FSrc.pixel_format, FDst.pixel_format);
        if (!FCSC)
            ok = false;
        else if (Fneed_rescale) {
            // Scaling comes first, in the source format, so the temporary has the source's format
            // but the size of the whole destination picture. Its row numbers then match the
            // destination's, which scale_with_tesk depends on.
            FTempScaled.pixel_format = FSrc.pixel_format;
            ok = AllocatePicture(FTempScaled, FDst.width, FDst.height, FSrc.pixel_format,
                PictureHasAlphaPlane(FSrc), false);
        }
    }
    TPictureRect src_clip {}, dst_clip {};
    PictureRect(FSrc, src_clip);
    PictureRect(FDst, dst_clip);
    if (ok && Fsimple_move) {
        // A null kernel and a single thread: nothing is resampled here.
        FTeskCtx = FCheck_Clipping
            ? std::make_unique<TResampler_Context>(
                FSrcRect, src_clip, FDstRect, dst_clip, nullptr, 1, FMp)
            : std::make_unique<TResampler_Context>(FSrcRect, FDstRect, nullptr, 1, FMp);
    } else if (ok && Fneed_rescale) {
        // The row is a Tesk row at this point, so its number has a kernel. Parameters are set
        // before the context is built from the kernel.
        FKernel = CreateScalerKernel(use.enum_);
        if (FParams)
            FKernel->SetParameters(*FParams);
        FTeskCtx = FCheck_Clipping
            ? std::make_unique<TResampler_Context>(
                FSrcRect, src_clip, FDstRect, dst_clip, FKernel.get(), FCoreCount)
            : std::make_unique<TResampler_Context>(FSrcRect, FDstRect, FKernel.get(), FCoreCount);
    } else if (ok) {
        // Conversion only: halve the threads until each has at least 64 lines. For 200 lines and 8
        // threads: 25 is too few, 50 with 4 is too few, 100 with 2 is enough.
        while (FCoreCount > 1 && Height(FDstRect) / FCoreCount < 64)
            FCoreCount /= 2;
    }
    FInitialized = ok;
    return ok;
}

// Compares FScaler after any substitution in Init, so a scaler that fell back to a Tesk row
// matches one that asked for that row directly.
bool TTeskScaler::Equal(const TTeskScaler& A) const
{
    if (FSrc.pixel_format != A.FSrc.pixel_format || FDst.pixel_format != A.FDst.pixel_format)
        return false;
    if (std::memcmp(&FSrcRect, &A.FSrcRect, sizeof FSrcRect) != 0
        || std::memcmp(&FDstRect, &A.FDstRect, sizeof FDstRect) != 0)
        return false;
    if (FScaler != A.FScaler)
        return false;
    if (FParams && A.FParams && *FParams != *A.FParams)
        return false;
    return true;
}

// Makes a local picture from the stored one, so later cropping and offsetting leave FSrc and FDst
// as they were. With null planes the stored pointers are used.
TTeskPictureBase TTeskScaler::Working(const TTeskPictureBase& base, const void* planes) const
{
    TTeskPictureBase p = base;
    p.own_buffer = false;
    if (planes) {
        std::uint8_t* const* data = static_cast<std::uint8_t* const*>(planes);
        // The block passed in is four plane pointers followed directly by four 32-bit line sizes.
        // With 8-byte pointers the sizes start at byte 32.
        const auto* sizes = reinterpret_cast<const std::int32_t*>(data + 4);
        for (int i = 0; i < 4; ++i) {
            p.data[i] = data[i];
            p.linesize[i] = sizes[i];
        }
    }
    return p;
}

bool TTeskScaler::scale(const void* src, const void* dst)
{
    if (!FInitialized)
        return false;
    switch (FProc) {
    case TProc::Tesk:
        return scale_with_tesk(src, dst);
    case TProc::Ipp:
        return scale_with_ipp(src, dst);
    case TProc::Sws:
        return scale_with_sws(src, dst);
    default:
        return false;
    }
}

bool TTeskScaler::scale_with_tesk(const void* src, const void* dst)
{
    TTeskPictureBase s = Working(FSrc, src);
    TTeskPictureBase d = Working(FDst, dst);
    if (!s.data[0] || !d.data[0])
        return false;
    if (Fneed_rescale && Fneed_pix_conversion) {
        // The resampler counts start_line from the first line it writes, while Convert wants a row
        // of the picture. With Top 16, start_line 32 is row 48. A negative Top counts as 0,
        // because lines above the picture are clipped away.
        const int top = std::max(0, FDstRect.Top);
        TTeskPictureBase& temp = FTempScaled;
        return FTeskCtx->Scale(s, temp, [&](int, int, int start_line, int line_count) {
            FCSC->Convert(temp, d, start_line + top, line_count);
        });
    }
    if (Fneed_rescale || Fsimple_move)
        return FTeskCtx->Scale(s, d);
    {
        CropPicture(s, FSrcRect);
        CropPicture(d, FDstRect);
        const int height = std::min(s.height, d.height);
        if (height <= 0)
            return false;
        if (FCoreCount < 2) {
            FCSC->Convert(s, d, 0, height);
            return true;
        }
        const int n = FCoreCount;
        // The pool may run fewer tasks than asked (no more than the processors this process
        // may use), so each task sizes its stripe by the count it is given. Ceiling division,
        // so the last task takes the last lines.
        auto task = [&](int i, int tasks) {
            // Stripes are rounded up to a multiple of 4 lines. For 1080 lines and 8 tasks: 135
            // becomes 136, and the last task starts at 952 with 128 lines left.
            int c = (d.height + tasks - 1) / tasks;
            c = (c + 3) / 4 * 4;
            // Rounding up can leave the last tasks without work. For 10 lines and 4 tasks the
            // stripe is 4: task 2 gets 2 lines, task 3 a negative count and does nothing.
            const int count = std::min(c, height - i * c);
            if (count > 0)
                FCSC->Convert(s, d, i * c, count);
        };
        // When the pool is missing or refuses, the same stripes run one after another on this
        // thread.
        if (!FMp || !FMp->Process(TMpThreadProc(task), n))
            for (int i = 0; i < n; ++i)
                task(i, n);
        return true;
    }
}

bool TTeskScaler::scale_with_ipp(const void* src, const void* dst)
{
    auto& l = Libs();
    TTeskPictureBase s = Working(FSrc, src);
    TTeskPictureBase d = Working(FDst, dst);
    if (!s.data[0] || !d.data[0] || !Fipp_context || !l.tesks_scale)
        return false;
    OffsetPicture(s, FSrcRect.Left, FSrcRect.Top);
    OffsetPicture(d, FDstRect.Left, FDstRect.Top);
    return l.tesks_scale(Fipp_context, s.data, s.linesize, 0, Height(FSrcRect), d.data, d.linesize)
        > 0;
}

bool TTeskScaler::scale_with_sws(const void* src, const void* dst)
{
    auto& l = Libs();
    TTeskPictureBase s = Working(FSrc, src);
    TTeskPictureBase d = Working(FDst, dst);
    if (!s.data[0] || !d.data[0] || !Fsws_context || !l.sws_scale)
        return false;
    OffsetPicture(s, FSrcRect.Left, FSrcRect.Top);
    OffsetPicture(d, FDstRect.Left, FDstRect.Top);
    return l.sws_scale(Fsws_context, s.data, s.linesize, 0, Height(FSrcRect), d.data, d.linesize)
        > 0;
}

// ---------------------------------------------------------------------------------------------

namespace {

bool SameRect(const TRect& a, const TRect& b)
{
    return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}

// Locks Dst itself, so the caller must not hold that lock. The resize library must be loaded, as
// the entry point is called without a test.
bool ResizeBitmap32Ipp(const TBitmap32& Src, TBitmap32& Dst, const TRect& SrcRect, bool Threaded,
    int Interpolation, const TRect& DstRect)
{
    auto& l = Libs();
    std::lock_guard lock(Dst);
    // Same size and whole areas: a plain copy of 4 bytes a pixel, without the library.
    if (Src.Width() == Dst.Width() && Src.Height() == Dst.Height()
        && SameRect(SrcRect, TRect { 0, 0, Src.Width(), Src.Height() })
        && SameRect(DstRect, TRect { 0, 0, Dst.Width(), Dst.Height() })) {
        std::memcpy(Dst.Bits(), Src.Bits(), std::size_t(Src.Width()) * Src.Height() * 4);
        return true;
    }
    if (Dst.Width() == 1 && Dst.Height() == 1) {
        *Dst.Bits() = *Src.Bits();
        return true;
    }
    const int sx = std::max(SrcRect.Left, 0), sy = std::max(SrcRect.Top, 0);
    const int sw = std::min(SrcRect.Right - SrcRect.Left, Src.Width());
    const int sh = std::min(SrcRect.Bottom - SrcRect.Top, Src.Height());
    const int dx = std::max(DstRect.Left, 0), dy = std::max(DstRect.Top, 0);
    const int dw = std::min(DstRect.Right - DstRect.Left, Dst.Width());
    const int dh = std::min(DstRect.Bottom - DstRect.Top, Dst.Height());
    const double fx = double(Dst.Width()) / sw, fy = double(Dst.Height()) / sh;
    // Code 8 is the Super row of ScalerTable, a downsampler, so it is kept only when both
    // directions shrink. For 800x600 to 400x600, fx is 0.5 but fy is 1, and code 5, the B-spline
    // row, is used.
    if (Interpolation == 8 && (fx >= 1 || fy >= 1))
        Interpolation = 5;
    const int status = l.ResizeBitmap32omp(Src.Bits(), Src.Width(), Src.Height(), sx, sy, sw, sh,
        Dst.Bits(), Dst.Width(), Dst.Height(), dx, dy, dw, dh, fx, fy,
        Interpolation + (Threaded ? 65536 : 0));
    if (status != 0)
        std::fprintf(stderr, "ResizeBitmap32Omp has returned a status %d\n", status);
    return status == 0;
}

// Builds a libswscale context for this one call and frees it before returning. Dst is locked only
// around the scaling, and the caller must not hold the lock already.
bool ScaleBitmap32Sws(const TBitmap32& Src, TBitmap32& Dst, const TRect& SrcRect,
    const TStringList* Params, int Flags, const TRect& DstPos, const TRect& DstRect)
{
    auto& l = Libs();
    std::vector<double> param;
    if (Params)
        for (const auto& line : *Params) {
            char* end = nullptr;
            const double v = std::strtod(line.c_str(), &end);
            // A line counts only if all of it is a number; otherwise it becomes 0 and not a gap,
            // so the later parameters keep their places. "0.5" gives 0.5, while "0.5x" and an
            // empty line give 0.
            param.push_back(end && *end == 0 && end != line.c_str() ? v : 0);
        }
    const int bgra = SwsPixFmt(PFMT_BGRA32);
    void* ctx = l.sws_getContext(SrcRect.Right - SrcRect.Left, SrcRect.Bottom - SrcRect.Top, bgra,
        DstRect.Right - DstRect.Left, DstRect.Bottom - DstRect.Top, bgra,
        Flags | kSwsFullChrHInt | kSwsFullChrHInp, nullptr, nullptr,
        param.empty() ? nullptr : param.data());
    if (!ctx)
        return false;
    const std::uint8_t* s[4]
        = { reinterpret_cast<const std::uint8_t*>(Src.ScanLine(SrcRect.Top) + SrcRect.Left),
              nullptr, nullptr, nullptr };
    std::uint8_t* d[4] = { reinterpret_cast<std::uint8_t*>(Dst.PixelPtr(DstPos.Left, DstPos.Top)),
        nullptr, nullptr, nullptr };
    const int ss[4] = { Src.Width() * 4, 0, 0, 0 };
    const int ds[4] = { Dst.Width() * 4, 0, 0, 0 };
    int lines = 0;
    {
        std::lock_guard lock(Dst);
        lines = l.sws_scale(ctx, s, ss, 0, SrcRect.Bottom - SrcRect.Top, d, ds);
    }
    l.sws_freeContext(ctx);
    return lines > 0;
}

} // namespace

// Unlike TTeskScaler, this does not switch to the substitute scaler: it returns false when the
// library is not loaded, and the caller has to choose another.
bool ScaleBitmap32(const TBitmap32& Src, TBitmap32& Dst, EScaler ScalerIndex, int ThreadCount,
    const TStringList* Params)
{
    if (ScalerIndex >= kScalerCount || Src.Empty() || Dst.Empty())
        return false;
    const auto& row = ScalerTable[ScalerIndex];
    const TRect src_bounds { 0, 0, Src.Width(), Src.Height() };
    const TRect dst_bounds { 0, 0, Dst.Width(), Dst.Height() };
    switch (row.provider) {
    case SCALER_PROVIDER_IPP:
        if (!Libs().ipp)
            return false;
        return ResizeBitmap32Ipp(Src, Dst, src_bounds, ThreadCount > 1, row.enum_, dst_bounds);
    case SCALER_PROVIDER_SWS:
        if (!Libs().sws)
            return false;
        return ScaleBitmap32Sws(Src, Dst, src_bounds, Params, row.enum_, dst_bounds, dst_bounds);
    default:
        break;
    }
    // Declared ahead of the context, which holds a raw pointer to it, so it is destroyed after the
    // context.
    auto kernel = CreateScalerKernel(row.enum_);
    if (Params)
        kernel->SetParameters(*Params);
    TTeskPictureBase s {}, d {};
    PictureFromBitmap32(Src, s);
    PictureFromBitmap32(Dst, d);
    TPictureRect sr {}, dr {};
    PictureRect(s, sr);
    PictureRect(d, dr);
    TResampler_Context ctx(sr, dr, kernel.get(), std::max(1, ThreadCount));
    // Taken only on the Tesk path, since the two library helpers lock Dst themselves.
    std::lock_guard lock(Dst);
    return ctx.Scale(s, d);
}
