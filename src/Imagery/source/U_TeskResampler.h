// The separable resampler: scales one rectangle of a picture into a rectangle of another picture
// of the same pixel format (planar 8-bit YUV, packed 24-bit or packed 32-bit) with the library's
// own kernels, and combines the result with the destination by the source's blend mode and
// master alpha. Each destination line is made in two passes (source lines into one line of
// 16-bit samples, then that line across), with no intermediate picture; the destination is cut
// into horizontal stripes that may run on the thread pool. Equal sizes copy (and blend).
#pragma once

#include "U_LineRoutines.h"
#include "U_TeskKernels.h"
#include "U_TeskPicture.h"
#include "U_TeskResamplersLowLevel.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class ITeskMP;

// Called after a stripe is done: (Index, Count, StartLine, LineCount) of that stripe.
using TThreadSlotProc = std::function<void(int index, int count, int start_line, int line_count)>;

// One stripe: destination lines relative to dest_rect, the chroma lines, and its own buffers.
struct TBufferContext {
    int start_line = 0;
    int line_count = 0;
    int ss_start_line = 0;
    int ss_line_count = 0;
    std::int16_t* VLine_Buffer = nullptr;
    std::uint8_t* Blend_Buffer = nullptr;
    std::uint8_t* SSAlpha_Buffer = nullptr;
};

// The dispatch slot the resampler indexes every routine table with (0 until InitResampler).
extern const int& ResamplerSlot;
// Sets ResamplerSlot to CpuDispatchSlot() unless it holds a slot already. Runs once at start-up
// (AlbarixInit) after InitLineRoutines and InitLineFilters.
void InitResampler();
// Picks another slot (1 to 12; 0 lets InitResampler choose). Before start-up, or in a test and
// benchmark while no picture is being scaled.
void SetResamplerSlot(int slot);

// Destination lines a stripe is at least high: below that the hand-over costs more than it saves.
inline constexpr int kMinStripeLines = 32;

// The largest block (a line buffer, the stripes' buffers) one scale takes: 2 GiB, and offsets
// inside it fit 32 bits. A scale that needs more draws nothing and fails, as it does when the
// memory is not there. Tests lower the limit to see that failure (0 restores it); change it
// only while nothing is being scaled.
void SetResamplerBlockLimit(std::int64_t bytes);

class TResampler_Context {
public:
    // Kernels are not owned and must outlive the context. thread_object nil: DefaultMP() when
    // more than one stripe is asked for.
    TResampler_Context(const TPictureRect& src_rect, const TPictureRect& dst_rect,
        TTeskKernelBase* l_kernel, TTeskKernelBase* c_kernel, int thread_count,
        std::shared_ptr<ITeskMP> thread_object = nullptr);
    TResampler_Context(const TPictureRect& src_rect, const TPictureRect& dst_rect,
        TTeskKernelBase* kernel, int thread_count,
        std::shared_ptr<ITeskMP> thread_object = nullptr);
    // Creates and owns a TTeskFastLinearKernel when the sizes differ.
    TResampler_Context(const TPictureRect& src_rect, const TPictureRect& dst_rect, int thread_count,
        std::shared_ptr<ITeskMP> thread_object = nullptr);
    // The same with clipping: the scales come from the whole rectangles, and only the part of
    // Dst_Rect inside Dst_Clip that Src_Clip maps to is drawn.
    TResampler_Context(const TPictureRect& src_rect, const TPictureRect& src_clip,
        const TPictureRect& dst_rect, const TPictureRect& dst_clip, TTeskKernelBase* l_kernel,
        TTeskKernelBase* c_kernel, int thread_count,
        std::shared_ptr<ITeskMP> thread_object = nullptr);
    TResampler_Context(const TPictureRect& src_rect, const TPictureRect& src_clip,
        const TPictureRect& dst_rect, const TPictureRect& dst_clip, TTeskKernelBase* kernel,
        int thread_count, std::shared_ptr<ITeskMP> thread_object = nullptr);
    TResampler_Context(const TPictureRect& src_rect, const TPictureRect& src_clip,
        const TPictureRect& dst_rect, const TPictureRect& dst_clip, int thread_count,
        std::shared_ptr<ITeskMP> thread_object = nullptr);
    ~TResampler_Context();
    TResampler_Context(const TResampler_Context&) = delete;
    TResampler_Context& operator=(const TResampler_Context&) = delete;

    // Scales source_rect of Src into dest_rect of Dst; true when it did. False, drawing nothing,
    // when the context is Empty, the formats differ or are not supported, a rectangle lies
    // outside its picture, or the banks or buffers cannot be made (positions past 32 bits, no
    // memory). The first call prepares the context; a later call with other line sizes
    // prepares it again. One call at a time per context.
    bool Scale(const TTeskPictureBase& src, TTeskPictureBase& dst,
        const TThreadSlotProc& thread_slot = nullptr);

    bool Empty() const { return FEmpty; }
    bool Initialized() const { return FInitialized; }
    const std::vector<TBufferContext>& Buffers() const { return buffers; }

    // The working geometry, fixed by the constructor (thread_max by the first Scale).
    TPictureRect source_rect {}, dest_rect {};
    int source_width = 0, source_height = 0, dest_width = 0, dest_height = 0;
    TPictureRect source_ssrect {}, dest_ssrect {};
    int source_sswidth = 0, source_ssheight = 0, dest_sswidth = 0, dest_ssheight = 0;
    float scale_x = 0, scale_y = 0;
    bool no_scaling = false;
    int thread_max = 1;

private:
    enum class TStripeKind { Copy, Planar, Packed32, Packed24 };

    void SetRects(const TPictureRect& src, const TPictureRect& dst);
    void MapClipRects(const TPictureRect& src_rect, TPictureRect src_clip,
        const TPictureRect& dst_rect, TPictureRect dst_clip);
    void SetKernels(TTeskKernelBase* l_kernel, TTeskKernelBase* c_kernel, bool make_own);
    bool Fits(const TTeskPictureBase& src, const TTeskPictureBase& dst) const;
    bool Init(const TTeskPictureBase& src, const TTeskPictureBase& dst);
    bool InitPlanar(const TTeskPictureBase& src, int slot);
    bool InitPacked(const TTeskPictureBase& src, int slot, int samples);
    bool MakeStripes(int v_line, int blend, int ss_alpha, int y_shift);
    void Release();
    void RunStripe(const TTeskPictureBase& src, TTeskPictureBase& dst, int index);
    void PlanarStripe(const TTeskPictureBase& src, TTeskPictureBase& dst, const TBufferContext& b);
    void PackedStripe(const TTeskPictureBase& src, TTeskPictureBase& dst, const TBufferContext& b);
    void CopyStripe(const TTeskPictureBase& src, TTeskPictureBase& dst, const TBufferContext& b);

    std::unique_ptr<TTeskKernelBase> own_kernel;
    TTeskKernelBase* YAKernel = nullptr;
    TTeskKernelBase* UVKernel = nullptr;
    std::uint8_t* Sca_Plane = nullptr;
    int Sca_LineSize = 0;
    TFilterBank Bank_Hy, Bank_Hu, Bank_Hv, Bank_Wy, Bank_Wu, Bank_Wv;
    // The alpha plane's own height bank when its line size differs from plane 0's.
    TFilterBank Bank_Ha;
    std::shared_ptr<ITeskMP> mp_object;
    int thread_count = 1;
    void* FBuffer_mem = nullptr;
    std::vector<TBufferContext> buffers;
    bool FEmpty = true;
    bool FInitialized = false;
    bool Falpha_lsb = false;
    int FSlot = 0;
    int FSamples = 1; // samples a pixel of plane 0 in the scaling paths
    // What the context was prepared for: the format, the source line sizes and alpha plane.
    EPixelFormat FFormat = PFMT_UNKNOWN;
    std::int32_t FLineSizes[4] = {};
    bool FSrcAlpha = false;
    TSubSampleProc SSProc = nullptr;
    THLineProc HProc = nullptr;
    TVLineProc VProc = nullptr;
    TStripeKind scaler_proc = TStripeKind::Copy;
};
