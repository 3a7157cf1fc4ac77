// The one entry point for resizing pictures and changing their pixel format: a scaler is a row
// of a fixed table of 34, from three providers (our own kernels, the resize library, libswscale).
// TTeskScaler binds one source and one destination picture, prepares everything once and then
// scales on request; ScaleBitmap32 resizes one bitmap into another in one call. Rows of a
// library that is not loaded fall back to one of our own kernels in TTeskScaler.
#pragma once

#include "U_Bitmap32.h"
#include "U_ColorConverters.h"
#include "U_TeskKernels.h"
#include "U_TeskPicture.h"
#include "U_TeskResampler.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ITeskMP;

enum EScalerProvider : std::uint8_t {
    SCALER_PROVIDER_TESK,
    SCALER_PROVIDER_IPP,
    SCALER_PROVIDER_SWS,
};

enum EScaler : std::uint8_t {
    SCALER_TESK_BOX,
    SCALER_TESK_FASTBOX,
    SCALER_TESK_LINEAR,
    SCALER_TESK_FASTLINEAR,
    SCALER_TESK_COSINE,
    SCALER_TESK_SPLINE,
    SCALER_TESK_MITCHELL,
    SCALER_TESK_CUBIC,
    SCALER_TESK_HERMITE,
    SCALER_TESK_LANCZOS,
    SCALER_TESK_GAUSSIAN,
    SCALER_TESK_BLACKMAN,
    SCALER_TESK_HANN,
    SCALER_TESK_HAMMING,
    SCALER_TESK_SINSH,
    SCALER_IPP_NN,
    SCALER_IPP_LINEAR,
    SCALER_IPP_CUBIC,
    SCALER_IPP_BSPLINE,
    SCALER_IPP_CATMULLROM,
    SCALER_IPP_B05C03,
    SCALER_IPP_SUPER,
    SCALER_IPP_LANCZOS,
    SCALER_SWS_FAST_BILINEAR,
    SCALER_SWS_BILINEAR,
    SCALER_SWS_BICUBIC,
    SCALER_SWS_X,
    SCALER_SWS_POINT,
    SCALER_SWS_AREA,
    SCALER_SWS_BICUBLIN,
    SCALER_SWS_GAUSS,
    SCALER_SWS_SINC,
    SCALER_SWS_LANCZOS,
    SCALER_SWS_SPLINE,
};

inline constexpr int kScalerCount = 34;

struct TScalerInformation {
    const char* shortname;
    const char* name;
    std::int32_t enum_; // kernel index, library interpolation code or libswscale flag
    EScalerProvider provider;
    EScaler alternative; // our own row used when the row's library is missing
    bool omp; // false everywhere, not read
};

extern const TScalerInformation ScalerTable[kScalerCount];

// The kernel of an own row's enum_ (0 to 14); nullptr outside.
std::unique_ptr<TTeskKernelBase> CreateScalerKernel(int index);

namespace scalerlib {
// The resize library lives in the program's folder; the second name is its older build.
inline constexpr const char* kResizeLibrary = "libteskscaler.so";
inline constexpr const char* kResizeLibraryOld = "libteskrsz.so";
// The full name of a file in the running program's folder (empty when that cannot be told).
std::string BesideProgram(const char* file);
// The member's name as settings store it ("SCALER_TESK_LANCZOS"); empty outside the enumeration.
const char* ScalerMemberName(EScaler scaler);
// The member of exactly that name (letter case counts); nothing for any other text.
std::optional<EScaler> ScalerFromMemberName(std::string_view name);
} // namespace scalerlib

// Loads the resize library and libswscale (each once); what is not present stays unavailable.
// Runs at start-up after InitResampler; UnloadScalerLibraries at the end.
void LoadScalerLibraries();
void UnloadScalerLibraries();
// Tests: refuse (or allow again) each library; refusing unloads it, allowing loads it again.
void SetScalerLibrariesAllowed(bool resize_library, bool swscale);
// True for own rows; for the others, whether their library is loaded.
bool ScalerAvailable(EScaler scaler);

using TStringList = std::vector<std::string>;

class TTeskScaler {
public:
    // Pictures given by size and format only: plane pointers come with every scale call.
    TTeskScaler(int src_width, int src_height, EPixelFormat src_pix, int dst_width, int dst_height,
        EPixelFormat dst_pix, EScaler Interpolation, int CoreCount,
        std::shared_ptr<ITeskMP> MP = nullptr, const TStringList* Params = nullptr);
    TTeskScaler(const TTeskPictureBase& Src, const TTeskPictureBase& Dst, EScaler Interpolation,
        int CoreCount, std::shared_ptr<ITeskMP> MP = nullptr, const TStringList* Params = nullptr);
    // The rectangles may reach outside the pictures: they are clipped to them.
    TTeskScaler(const TTeskPictureBase& Src, const TPictureRect& SrcRect,
        const TTeskPictureBase& Dst, const TPictureRect& DstRect, EScaler Interpolation,
        int CoreCount, std::shared_ptr<ITeskMP> MP = nullptr, const TStringList* Params = nullptr);
    ~TTeskScaler();
    TTeskScaler(const TTeskScaler&) = delete;
    TTeskScaler& operator=(const TTeskScaler&) = delete;

    bool Init();
    bool Initialized() const { return FInitialized; }
    EScaler Scaler() const { return FScaler; }
    bool Equal(const TTeskScaler& A) const;

    // src / dst nil: the pictures given at creation. Otherwise four plane pointers followed by
    // four Integer line sizes that replace those of the picture for this call. True when the
    // destination was drawn; false when nothing could be (not initialised, a missing plane,
    // positions or buffers the resampler refuses).
    bool scale(const void* src, const void* dst);

private:
    void Setup(const TTeskPictureBase& Src, const TTeskPictureBase& Dst, EScaler Interpolation,
        int CoreCount, std::shared_ptr<ITeskMP> MP, const TStringList* Params);
    TTeskPictureBase Working(const TTeskPictureBase& base, const void* planes) const;
    bool scale_with_tesk(const void* src, const void* dst);
    bool scale_with_ipp(const void* src, const void* dst);
    bool scale_with_sws(const void* src, const void* dst);

    TTeskPictureBase FSrc {}, FDst {};
    TPictureRect FSrcRect {}, FDstRect {};
    EScaler FScaler = SCALER_TESK_BOX;
    std::unique_ptr<TStringList> FParams;
    bool FCheck_Clipping = false;
    bool Fneed_pix_conversion = false, Fneed_rescale = false, Fsimple_move = false;
    bool FInitialized = false;
    std::unique_ptr<TColorConverterBase> FCSC;
    TTeskPictureBase FTempScaled {};
    std::unique_ptr<TTeskKernelBase> FKernel;
    std::unique_ptr<TResampler_Context> FTeskCtx;
    int FCoreCount = 1;
    void* Fipp_context = nullptr;
    void* Fsws_context = nullptr;
    std::shared_ptr<ITeskMP> FMp;
    enum class TProc { None, Tesk, Ipp, Sws } FProc = TProc::None;
};

// Resamples the whole of Src into the whole of Dst (Dst's size is the target). False, Dst
// unchanged, when the row's library is not loaded or the scale could not run (no memory for
// its buffers, positions past 32 bits).
bool ScaleBitmap32(const TBitmap32& Src, TBitmap32& Dst, EScaler ScalerIndex, int ThreadCount,
    const TStringList* Params);
