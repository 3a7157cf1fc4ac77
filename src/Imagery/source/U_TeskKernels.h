// Resampling kernels and filter banks. A kernel is a filter shape (box, linear, cubic, windowed
// sinc...); a filter bank is the table built from one kernel for one size change along one axis:
// for every output sample, the input positions to read and their integer weights in units of
// 1/64, grouped so that the vector line filters read the taps of 1, 2, 4 or 8 outputs at once.
#pragma once

#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <vector>

class TTeskKernelBase;

// One published parameter of a kernel class: every published parameter is a Single.
struct TKernelProperty {
    const char* name;
    float (*get)(const TTeskKernelBase& kernel);
    void (*set)(TTeskKernelBase& kernel, float value);
};

class TTeskKernelBase {
public:
    static constexpr const char* kClassName = "TTeskKernelBase";
    TTeskKernelBase() = default;
    virtual ~TTeskKernelBase() = default;
    TTeskKernelBase(const TTeskKernelBase&) = delete;
    TTeskKernelBase& operator=(const TTeskKernelBase&) = delete;

    std::string Name() const { return GetName(); }
    float Width() const { return GetWidth(); }
    int Width_Clip() const { return FWidth_Clip; }
    bool Range_Check() const { return GetRange_Check(); }
    std::int64_t Build_Time() const { return FBuild_Time; }
    // Held while a bank is built with this kernel.
    std::recursive_mutex& Cs() const { return FCs; }

    // One line "<class>.<property>=<value>" per published parameter, numbers with ".".
    const std::vector<std::string>& Parameters();
    // Applies the lines of `list` that name a published parameter of this class; a value that
    // does not convert keeps the current one.
    void SetParameters(const std::vector<std::string>& list);

    // Stores Value, or 0 (no limit) when Value is 0 or less.
    virtual void SetWidth_Clip(int value);
    virtual bool GetRange_Check() const { return false; }
    // Half-support in input samples.
    virtual float GetWidth() const = 0;
    virtual std::string GetName() const = 0;
    virtual void WriteParameters(const std::string& prefix, std::vector<std::string>& list) const;
    virtual void ReadParameters(const std::string& prefix, const std::vector<std::string>& list);
    // The kernel's value at distance `value` from the centre. No side effects; any thread.
    virtual float Filter(float value) const = 0;
    virtual const char* ClassName() const = 0;
    // The published parameters in declaration order, the ancestors' first.
    virtual std::span<const TKernelProperty> PublishedProperties() const { return {}; }

    std::int64_t AddBuildTime(std::int64_t ts, std::int64_t te);
    void ResetBuildTime() { FBuild_Time = 0; }

protected:
    int FWidth_Clip = 0;

private:
    std::vector<std::string> FParameters;
    std::int64_t FBuild_Time = 0; // guarded by FCs
    mutable std::recursive_mutex FCs;
};

class TTeskBoxKernel : public TTeskKernelBase {
public:
    static constexpr const char* kClassName = "TTeskBoxKernel";
    float GetWidth() const override { return 1; }
    std::string GetName() const override { return "Box"; }
    float Filter(float value) const override;
    const char* ClassName() const override { return kClassName; }
};

class TTeskFastBoxKernel : public TTeskBoxKernel {
public:
    static constexpr const char* kClassName = "TTeskFastBoxKernel";
    TTeskFastBoxKernel() { FWidth_Clip = 1; }
    std::string GetName() const override { return "Point"; }
    const char* ClassName() const override { return kClassName; }
};

class TTeskLinearKernel : public TTeskKernelBase {
public:
    static constexpr const char* kClassName = "TTeskLinearKernel";
    float GetWidth() const override { return 1; }
    std::string GetName() const override { return "Bilinear"; }
    float Filter(float value) const override;
    const char* ClassName() const override { return kClassName; }
};

class TTeskFastLinearKernel : public TTeskLinearKernel {
public:
    static constexpr const char* kClassName = "TTeskFastLinearKernel";
    TTeskFastLinearKernel() { FWidth_Clip = 2; }
    std::string GetName() const override { return "Fast bilinear"; }
    const char* ClassName() const override { return kClassName; }
};

class TTeskCosineKernel : public TTeskKernelBase {
public:
    static constexpr const char* kClassName = "TTeskCosineKernel";
    float GetWidth() const override { return 1; }
    std::string GetName() const override { return "Cosine"; }
    float Filter(float value) const override;
    const char* ClassName() const override { return kClassName; }
};

class TTeskSplineKernel : public TTeskKernelBase {
public:
    static constexpr const char* kClassName = "TTeskSplineKernel";
    bool GetRange_Check() const override { return true; }
    float GetWidth() const override { return 2; }
    std::string GetName() const override { return "B Spline"; }
    float Filter(float value) const override;
    const char* ClassName() const override { return kClassName; }
};

class TTeskMitchellKernel : public TTeskKernelBase {
public:
    static constexpr const char* kClassName = "TTeskMitchellKernel";
    bool GetRange_Check() const override { return true; }
    float GetWidth() const override { return 2; }
    std::string GetName() const override { return "Mitchell"; }
    float Filter(float value) const override;
    const char* ClassName() const override { return kClassName; }
};

class TTeskCubicKernel : public TTeskKernelBase {
public:
    static constexpr const char* kClassName = "TTeskCubicKernel";
    bool GetRange_Check() const override { return true; }
    float GetWidth() const override { return 2; }
    std::string GetName() const override;
    float Filter(float value) const override;
    const char* ClassName() const override { return kClassName; }
    std::span<const TKernelProperty> PublishedProperties() const override;

    float Coeff = -0.5f;
};

class TTeskHermiteKernel : public TTeskKernelBase {
public:
    static constexpr const char* kClassName = "TTeskHermiteKernel";
    bool GetRange_Check() const override { return true; }
    float GetWidth() const override { return 2; }
    std::string GetName() const override;
    float Filter(float value) const override;
    const char* ClassName() const override { return kClassName; }
    std::span<const TKernelProperty> PublishedProperties() const override;

    float Bias = 0;
    float Tension = 0;
};

// A sinc cut at Width and shaped by a window.
class TTeskWindowedSincKernel : public TTeskKernelBase {
public:
    static constexpr const char* kClassName = "TTeskWindowedSincKernel";
    bool GetRange_Check() const override { return true; }
    float GetWidth() const override { return FWidth; }
    // Stores the smaller of Value and 4.
    void SetWidth(float value);
    float Filter(float value) const override;
    virtual float Window(float value) const = 0;
    std::span<const TKernelProperty> PublishedProperties() const override;

protected:
    float FWidth = 3;
};

class TTeskLanczosKernel : public TTeskWindowedSincKernel {
public:
    static constexpr const char* kClassName = "TTeskLanczosKernel";
    std::string GetName() const override { return "Lanczos"; }
    float Window(float value) const override;
    const char* ClassName() const override { return kClassName; }
};

class TTeskGaussianKernel : public TTeskWindowedSincKernel {
public:
    static constexpr const char* kClassName = "TTeskGaussianKernel";
    std::string GetName() const override { return "Gaussian"; }
    float Window(float value) const override;
    const char* ClassName() const override { return kClassName; }
    std::span<const TKernelProperty> PublishedProperties() const override;

    float Sigma = 1.33f;
};

class TTeskBlackmanKernel : public TTeskWindowedSincKernel {
public:
    static constexpr const char* kClassName = "TTeskBlackmanKernel";
    std::string GetName() const override { return "Blackman"; }
    float Window(float value) const override;
    const char* ClassName() const override { return kClassName; }
};

class TTeskHannKernel : public TTeskWindowedSincKernel {
public:
    static constexpr const char* kClassName = "TTeskHannKernel";
    std::string GetName() const override { return "Hann"; }
    float Window(float value) const override;
    const char* ClassName() const override { return kClassName; }
};

class TTeskHammingKernel : public TTeskWindowedSincKernel {
public:
    static constexpr const char* kClassName = "TTeskHammingKernel";
    std::string GetName() const override { return "Hamming"; }
    float Window(float value) const override;
    const char* ClassName() const override { return kClassName; }
};

// sin(pi v) k / sinh(pi k v) with no cut-off of its own: the bank's span limits it.
class TTeskSinshKernel : public TTeskKernelBase {
public:
    static constexpr const char* kClassName = "TTeskSinshKernel";
    bool GetRange_Check() const override { return true; }
    float GetWidth() const override { return FWidth; }
    void SetWidth(float value) { FWidth = value; }
    std::string GetName() const override { return "Sinh"; }
    float Filter(float value) const override;
    const char* ClassName() const override { return kClassName; }
    std::span<const TKernelProperty> PublishedProperties() const override;

    float Coeff = 0.5f;

private:
    float FWidth = 3;
};

// One group of n_filter output samples of a bank. pos_weight is the byte offset from the
// descriptor to its data area (an offset, not a pointer, keeps the record 16 bytes): tap t of
// lane k has its position at Integer t*2n + k and its weight at t*2n + n + k.
struct TFilterDescriptor {
    std::int32_t alloc_count; // Integers in the data area
    std::int32_t n_filter;
    std::int32_t max_tap;
    std::int32_t pos_weight;
};
static_assert(sizeof(TFilterDescriptor) == 16);

inline const std::int32_t* DescriptorData(const TFilterDescriptor* d)
{
    return reinterpret_cast<const std::int32_t*>(reinterpret_cast<const char*>(d) + d->pos_weight);
}
inline std::int32_t* DescriptorData(TFilterDescriptor* d)
{
    return reinterpret_cast<std::int32_t*>(reinterpret_cast<char*>(d) + d->pos_weight);
}

// One zero-filled, 16-byte aligned block: desc_count descriptors, then their data areas.
struct TFilterBank {
    std::int32_t desc_count = 0;
    std::int32_t filter_per_desc = 0;
    std::int32_t filter_tap_count = 0; // taps reserved per output sample
    std::int32_t desc_tap_count = 0;
    std::int32_t alloc_size = 0;
    std::int32_t min_tap_count = 0, max_tap_count = 0, min_weight = 0, max_weight = 0;
    TFilterDescriptor* filters = nullptr;
};

// Weights index the line filters' lane table, which holds -256..256.
inline constexpr int kMaxFilterWeight = 256;

// Sets up an empty record for Count outputs with Taps reserved each (Count 0: empty, true).
// False when the block cannot be allocated or its size does not fit 32 bits.
bool InitFilterBank(TFilterBank& bank, int count, int taps, int per_desc, bool zeroed);
// Frees the block and clears the record; safe on an empty record.
void FreeFilterBank(TFilterBank& bank);
// Fills `bank` for the inputs First..Last (inclusive) scaled to DstCount outputs with
// Scale = output size / input size; positions are input index x Stride; weights sum to
// 2^Bits. False (bank empty) when DstCount is 0 or less, the span or scale is unusable, the
// block cannot be allocated, a position does not fit 32 bits, or the kernel gives a weight
// that is not a number or lies outside +-kMaxFilterWeight.
bool BuildFilterBank(int first, int last, int dst_count, float scale, TTeskKernelBase& kernel,
    int stride, int per_desc, TFilterBank& bank, int bits);
