#include "U_TeskBitmapFilters.h"

#include "Registry.h"
#include "U_Bitmap32.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <shared_mutex>
#include <string>

namespace {

// What the red-eye plug-in is given: the picture, then the rectangle to search (inclusive).
struct TRedEyeImage {
    std::int32_t size; // of this record in bytes
    std::int32_t width;
    std::int32_t height;
    std::int32_t line_size;
    std::int32_t format; // 0x2004: 32-bit BGRA
    void* pixels;
    std::int32_t reserved[4];
};
struct TRedEyeRect {
    std::int32_t left, top, right, bottom;
};
constexpr std::int32_t kRedEyeFormatBgra32 = 0x2004;

// What the correction plug-in is given: the picture with the address of each colour's first byte.
struct TPerfectlyClearImage {
    std::int32_t width;
    std::int32_t height;
    std::int32_t line_size;
    std::int32_t bytes_per_pixel;
    std::uint8_t* red;
    std::uint8_t* green;
    std::uint8_t* blue;
    std::uint8_t* pixels;
};

using ReCorrectAutoFn
    = int (*)(TRedEyeImage*, TRedEyeRect*, std::int32_t, std::int32_t, std::int32_t, std::int32_t);
// Byte arguments travel in 32-bit slots.
using PerfectlyClearFn = int (*)(TPerfectlyClearImage*, std::uint32_t, std::int32_t, std::uint32_t,
    std::uint32_t, std::int32_t, std::int32_t*, std::uint32_t, std::int32_t, std::uint32_t, float,
    std::uint32_t, std::int32_t, std::int32_t, std::uint32_t, float, std::uint32_t, std::uint32_t,
    std::int32_t);
using ReleasePCLibFn = void (*)();

// Written by InitBitmapFilters and DoneBitmapFilters with `lock` held alone (start-up and end,
// or a test); the filters of any thread read the entries with it held shared.
struct TPlugins {
    std::shared_mutex lock;
    ReCorrectAutoFn ReCorrectAuto = nullptr;
    PerfectlyClearFn PerfectlyClearComprehensive = nullptr;
    ReleasePCLibFn ReleasePCLibComprehensive = nullptr;
};

TPlugins& Plugins()
{
    static TPlugins plugins;
    return plugins;
}

// The plug-in folder from the settings; empty when none is set.
std::string PluginFolder()
{
    try {
        platform::Registry reg(platform::RegRoot::HKCU);
        if (!reg.OpenKeyReadOnly("Software\\Tesk"))
            return {};
        return reg.ReadString("Athentech").value_or("");
    } catch (const platform::RegistryError&) {
        return {}; // a value of another type names no folder
    }
}

void* LoadPlugin(const std::string& folder, const char* file)
{
    std::string path = folder;
    if (path.back() != '/')
        path += '/';
    path += file;
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

template <typename Fn> Fn Entry(void* library, const char* name)
{
    return library ? reinterpret_cast<Fn>(dlsym(library, name)) : nullptr;
}

std::uint8_t Gain(std::uint32_t value, std::uint32_t mul, std::uint32_t div)
{
    const std::uint32_t product = value * mul;
    if (div == 0)
        return product ? 255 : 0;
    return std::uint8_t(std::min<std::uint32_t>(255, product / div));
}

// A 256-entry table per channel, so every pixel costs four lookups.
void ApplyTables(TBitmap32& Dst, const TBitmap32& Src, const TLut& lut)
{
    if (&Dst != &Src && (Dst.Width() != Src.Width() || Dst.Height() != Src.Height())
        && !Dst.SetSize(Src.Width(), Src.Height()))
        return;
    const auto* in = reinterpret_cast<const std::uint8_t*>(Src.Bits());
    auto* out = reinterpret_cast<std::uint8_t*>(Dst.Bits());
    const std::size_t bytes = std::size_t(Src.Width()) * Src.Height() * 4;
    for (std::size_t i = 0; i < bytes; i += 4)
        for (int c = 0; c < 4; ++c)
            out[i + c] = lut[std::size_t(in[i + c]) * 4 + c];
}

TLut IdentityLut()
{
    TLut lut {};
    for (int v = 0; v < 256; ++v)
        for (int c = 0; c < 4; ++c)
            lut[v * 4 + c] = std::uint8_t(v);
    return lut;
}

// The stretch table from the intensity's running counts over n pixels: low is where the
// darkest 1% end, high where the brightest 1% begin. A picture with no spread (uniform, or
// nearly all of one value) keeps its values: the identity.
TLut StretchLut(const THistograms& cumulative, std::uint64_t n)
{
    const std::uint64_t low_count = std::uint64_t(std::nearbyint(double(n) / 100.0));
    const std::uint64_t high_count = n - low_count;
    int low = 0;
    while (low < 255 && cumulative[low][0] < low_count)
        ++low;
    int high = 255;
    while (high >= 0 && cumulative[high][0] > high_count)
        --high;
    if (high <= low)
        return IdentityLut();
    TLut lut {};
    for (int v = 0; v < 256; ++v) {
        const double t = std::nearbyint(double(v - low) / double(high - low) * 255.0);
        const auto byte = std::uint8_t(std::clamp(t, 0.0, 255.0));
        for (int c = 0; c < 4; ++c)
            lut[v * 4 + c] = byte;
    }
    return lut;
}

} // namespace

std::unique_ptr<TTeskBitmapFilter> TTeskBitmapFilter::Clone() const
{
    auto copy = std::make_unique<TTeskBitmapFilter>();
    copy->SetEnabled(FEnabled);
    return copy;
}

template <typename T> static std::unique_ptr<TTeskBitmapFilter> CloneAs(const TTeskBitmapFilter& f)
{
    auto copy = std::make_unique<T>();
    copy->SetEnabled(f.Enabled());
    return copy;
}

std::unique_ptr<TTeskBitmapFilter> TTeskHistogramStretchFilter::Clone() const
{
    return CloneAs<TTeskHistogramStretchFilter>(*this);
}

std::unique_ptr<TTeskBitmapFilter> TTeskFotoNationRedEyeBitmapFilter::Clone() const
{
    return CloneAs<TTeskFotoNationRedEyeBitmapFilter>(*this);
}

std::unique_ptr<TTeskBitmapFilter> TTeskPerfectlyClearBitmapFilter::Clone() const
{
    return CloneAs<TTeskPerfectlyClearBitmapFilter>(*this);
}

void TTeskHistogramStretchFilter::Apply()
{
    if (!FEnabled || !FBitmap || FBitmap->Empty())
        return;
    TBitmap32 grey;
    ColorToGrayscale(grey, *FBitmap);
    if (grey.Width() != FBitmap->Width() || grey.Height() != FBitmap->Height())
        return; // no memory for the grey copy: the picture stays as it is
    THistograms histograms, cumulative;
    ComputeHistograms(grey, histograms);
    CumulateHistograms(histograms, cumulative);
    const std::uint64_t n = std::uint64_t(grey.Width()) * grey.Height();
    ApplyLut(*FBitmap, *FBitmap, StretchLut(cumulative, n), false);
}

void TTeskFotoNationRedEyeBitmapFilter::Apply()
{
    if (!FEnabled || !FBitmap || FBitmap->Empty())
        return;
    auto& p = Plugins();
    std::shared_lock lock(p.lock);
    if (!p.ReCorrectAuto)
        return;
    const int w = FBitmap->Width(), h = FBitmap->Height();
    TRedEyeImage image { sizeof(TRedEyeImage), w, h, w * 4, kRedEyeFormatBgra32, FBitmap->Bits(),
        { 0, 0, 0, 0 } };
    TRedEyeRect rect { 0, 0, w - 1, h - 1 };
    try {
        p.ReCorrectAuto(&image, &rect, 0, 0, 0, 0);
    } catch (...) {
        // The plug-in's failure leaves the picture as the plug-in left it.
    }
}

void TTeskPerfectlyClearBitmapFilter::Apply()
{
    if (!FEnabled || !FBitmap || FBitmap->Empty())
        return;
    auto& p = Plugins();
    std::shared_lock lock(p.lock);
    if (!p.PerfectlyClearComprehensive)
        return;
    auto* bits = reinterpret_cast<std::uint8_t*>(FBitmap->Bits());
    const int w = FBitmap->Width(), h = FBitmap->Height();
    TPerfectlyClearImage image { w, h, w * 4, 4, bits + 2, bits + 1, bits, bits };
    std::int32_t strength = 80;
    try {
        p.PerfectlyClearComprehensive(
            &image, 0, 0, 0, 1, 2, &strength, 1, 95, 1, 1.0f, 1, 1, 110, 0, 1.0f, 1, 0, 0);
    } catch (...) {
        // As above: the result of the correction is not used.
    }
}

void ApplyChannelGain(TBitmap32& Dst, const TBitmap32& Src, std::uint8_t RMul, std::uint8_t GMul,
    std::uint8_t BMul, std::uint8_t AMul, std::uint8_t RDiv, std::uint8_t GDiv, std::uint8_t BDiv,
    std::uint8_t ADiv)
{
    const std::uint8_t mul[4] = { BMul, GMul, RMul, AMul };
    const std::uint8_t div[4] = { BDiv, GDiv, RDiv, ADiv };
    TLut lut {};
    for (int v = 0; v < 256; ++v)
        for (int c = 0; c < 4; ++c)
            lut[v * 4 + c] = Gain(v, mul[c], div[c]);
    ApplyTables(Dst, Src, lut);
}

void ComputeHistograms(const TBitmap32& Bitmap, THistograms& Histograms)
{
    for (auto& entry : Histograms)
        entry.fill(0);
    const auto* p = reinterpret_cast<const std::uint8_t*>(Bitmap.Bits());
    const std::size_t bytes = std::size_t(Bitmap.Width()) * Bitmap.Height() * 4;
    for (std::size_t i = 0; i < bytes; i += 4)
        for (int c = 0; c < 4; ++c)
            ++Histograms[p[i + c]][c];
}

void CumulateHistograms(const THistograms& Histograms, THistograms& Cumulative)
{
    Cumulative[0] = Histograms[0];
    for (int v = 1; v < 256; ++v)
        for (int c = 0; c < 4; ++c)
            Cumulative[v][c] = Cumulative[v - 1][c] + Histograms[v][c];
}

void ApplyLut(TBitmap32& Dst, const TBitmap32& Src, const TLut& Lut, bool UseAlphaLut)
{
    if (UseAlphaLut) {
        ApplyTables(Dst, Src, Lut);
        return;
    }
    TLut lut = Lut;
    for (int v = 0; v < 256; ++v)
        lut[v * 4 + 3] = 255;
    ApplyTables(Dst, Src, lut);
}

bool RedEyeAvailable()
{
    auto& p = Plugins();
    std::shared_lock lock(p.lock);
    return p.ReCorrectAuto != nullptr;
}

bool PerfectlyClearAvailable()
{
    auto& p = Plugins();
    std::shared_lock lock(p.lock);
    return p.PerfectlyClearComprehensive != nullptr;
}

void InitBitmapFilters()
{
    const std::string folder = PluginFolder();
    auto& p = Plugins();
    std::lock_guard lock(p.lock);
    p.ReCorrectAuto = nullptr;
    p.PerfectlyClearComprehensive = nullptr;
    p.ReleasePCLibComprehensive = nullptr;
    // Code is loaded only from a folder named in full: a relative name would depend on the
    // folder the program happens to be started in.
    if (folder.empty() || folder.front() != '/')
        return;
    void* red_eye = LoadPlugin(folder, kRedEyePlugin);
    p.ReCorrectAuto = Entry<ReCorrectAutoFn>(red_eye, "ReCorrectAuto");
    void* correction = LoadPlugin(folder, kPerfectlyClearPlugin);
    p.PerfectlyClearComprehensive
        = Entry<PerfectlyClearFn>(correction, "_PerfectlyClearComprehensive");
    p.ReleasePCLibComprehensive = Entry<ReleasePCLibFn>(correction, "ReleasePCLibComprehensive");
}

void DoneBitmapFilters()
{
    auto& p = Plugins();
    std::lock_guard lock(p.lock);
    if (p.ReleasePCLibComprehensive)
        p.ReleasePCLibComprehensive();
    p.ReCorrectAuto = nullptr;
    p.PerfectlyClearComprehensive = nullptr;
    p.ReleasePCLibComprehensive = nullptr;
}
