// Small in-place corrections of a TBitmap32 before a picture is shown or published: a gain per
// channel (tints), an automatic contrast stretch (auto-level), and two corrections that vendor
// plug-ins do when they are installed: red-eye removal and automatic photo correction. The
// plug-ins are shared libraries in the folder the settings name ("Software\Tesk", value
// "Athentech"); without it both corrections are unavailable and their filters do nothing.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

class TBitmap32;

// Four 64-bit counts per byte value: blue, green, red and alpha, in the pixel's byte order.
using THistograms = std::array<std::array<std::uint64_t, 4>, 256>;
// The byte for channel c of value v at index 4v + c.
using TLut = std::array<std::uint8_t, 1024>;

// Plug-in file names, looked for in the configured folder.
inline constexpr const char* kRedEyePlugin = "RedEye.so";
inline constexpr const char* kPerfectlyClearPlugin = "PerfectlyClearComprehensive.so";

class TTeskBitmapFilter {
public:
    TTeskBitmapFilter() = default;
    virtual ~TTeskBitmapFilter() = default;
    TTeskBitmapFilter(const TTeskBitmapFilter&) = delete;
    TTeskBitmapFilter& operator=(const TTeskBitmapFilter&) = delete;

    // A new filter of the same class, equally enabled, without the bitmap.
    virtual std::unique_ptr<TTeskBitmapFilter> Clone() const;
    // Runs the filter on Bitmap in place (nothing in this class, nothing while disabled).
    virtual void Apply() { }
    virtual void Remap() { }

    TBitmap32* Bitmap() const { return FBitmap; }
    void SetBitmap(TBitmap32* value) { FBitmap = value; }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value) { FEnabled = value; }

protected:
    // The concrete filters start disabled; their users enable them before Apply.
    struct TStartDisabled { };
    explicit TTeskBitmapFilter(TStartDisabled)
        : FEnabled(false)
    {
    }

    TBitmap32* FBitmap = nullptr; // not owned
    bool FEnabled = true;
};

// Stretches the picture's intensities so that about 1% of the pixels end black and 1% white;
// the colour channels move alike and alpha becomes 255.
class TTeskHistogramStretchFilter : public TTeskBitmapFilter {
public:
    TTeskHistogramStretchFilter()
        : TTeskBitmapFilter(TStartDisabled {})
    {
    }
    std::unique_ptr<TTeskBitmapFilter> Clone() const override;
    void Apply() override;
};

// Red-eye removal by the red-eye plug-in, over the whole picture.
class TTeskFotoNationRedEyeBitmapFilter : public TTeskBitmapFilter {
public:
    TTeskFotoNationRedEyeBitmapFilter()
        : TTeskBitmapFilter(TStartDisabled {})
    {
    }
    std::unique_ptr<TTeskBitmapFilter> Clone() const override;
    void Apply() override;
};

// Automatic photo correction by the Perfectly Clear plug-in.
class TTeskPerfectlyClearBitmapFilter : public TTeskBitmapFilter {
public:
    TTeskPerfectlyClearBitmapFilter()
        : TTeskBitmapFilter(TStartDisabled {})
    {
    }
    std::unique_ptr<TTeskBitmapFilter> Clone() const override;
    void Apply() override;
};

// Sizes Dst like Src; each channel becomes min(255, value x Mul / Div) (a zero divisor gives 255,
// or 0 for a zero product). Dst may be Src.
void ApplyChannelGain(TBitmap32& Dst, const TBitmap32& Src, std::uint8_t RMul, std::uint8_t GMul,
    std::uint8_t BMul, std::uint8_t AMul, std::uint8_t RDiv, std::uint8_t GDiv, std::uint8_t BDiv,
    std::uint8_t ADiv);
// Counts every byte of every pixel (all zero for an empty bitmap).
void ComputeHistograms(const TBitmap32& Bitmap, THistograms& Histograms);
// Running sums of the histograms, per channel.
void CumulateHistograms(const THistograms& Histograms, THistograms& Cumulative);
// Sizes Dst like Src; every byte goes through the LUT; alpha too when UseAlphaLut, else 255.
// Dst may be Src.
void ApplyLut(TBitmap32& Dst, const TBitmap32& Src, const TLut& Lut, bool UseAlphaLut);

// Whether the red-eye plug-in is bound (the publication engine asks before honouring a photo's
// red-eye setting).
bool RedEyeAvailable();
// Whether the correction plug-in is bound.
bool PerfectlyClearAvailable();

// Binds the plug-ins from the configured folder (start-up; again after the setting changed).
// A folder that is not absolute, a missing file or a missing entry leaves its correction
// unavailable.
void InitBitmapFilters();
// Lets the correction plug-in release its resources and forgets both (the libraries stay
// loaded: their code may still be referenced).
void DoneBitmapFilters();
