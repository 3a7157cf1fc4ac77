/*
 * Turns a resampling kernel, a source range and a scale into a bank of integer weights that says,
 * for each output sample, which source positions to add up and in what proportion. BuildFilterBank
 * drives this: TapsFor sizes the span, InitFilterBank lays out one memory block, and FillOutput
 * samples the kernel's Filter once per source position. The kernels differ in their curve and in a
 * table of named float properties, through which their settings are written to and read from
 * "Class.Name=value" lines. Builds sharing a kernel take turns on its mutex and add to its build
 * time. A successful bank belongs to the caller, who releases it with FreeFilterBank.
 */
#include "U_TeskKernels.h"

#include "Format.h"
#include "StrUtils.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

constexpr double kPi = 3.14159265358979323846;

// The test for 0 avoids 0/0; 1 is the limit of the curve there.
double Sinc(double x)
{
    return x == 0 ? 1.0 : std::sin(kPi * x) / (kPi * x);
}

// Parameter values are written and read with "." whatever the user's locale; a value written
// elsewhere with "," reads too.
bool ParseFloat(const std::string& text, float& out)
{
    // On failure out keeps its value. Since a comma becomes a point, "1,5" reads as 1.5, but
    // "1.234,5" has two points and is refused at the second.
    std::string t = platform::Trim(text);
    if (t.empty())
        return false;
    std::replace(t.begin(), t.end(), ',', '.');
    const char* begin = t.c_str();
    char* end = nullptr;
    // strtod follows LC_NUMERIC; the parse below does not.
    double sign = 1, value = 0;
    const char* p = begin;
    if (*p == '+' || *p == '-')
        sign = *p++ == '-' ? -1 : 1;
    bool digits = false;
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + (*p++ - '0');
        digits = true;
    }
    if (*p == '.') {
        ++p;
        double scale = 0.1;
        while (*p >= '0' && *p <= '9') {
            value += (*p++ - '0') * scale;
            scale /= 10;
            digits = true;
        }
    }
    if (!digits)
        return false;
    // An exponent needs at least one digit. One within the limit of 400 can still overflow the
    // double, which the isfinite test below refuses.
    if (*p == 'e' || *p == 'E') {
        ++p;
        const long e = std::strtol(p, &end, 10);
        if (end == p || e > 400 || e < -400)
            return false;
        p = end;
        value *= std::pow(10.0, double(e));
    }
    if (*p != '\0' || !std::isfinite(value))
        return false;
    out = static_cast<float>(sign * value);
    return true;
}

std::int64_t Ticks()
{
    return std::chrono::steady_clock::now().time_since_epoch().count();
}

// The member is a template argument, so the lambdas capture nothing. The casts are unchecked: a
// table may be returned only by kernels that really are a K, which each PublishedProperties here
// keeps to.
template <class K, float K::*Member> constexpr TKernelProperty Prop(const char* name)
{
    return { name, [](const TTeskKernelBase& k) { return static_cast<const K&>(k).*Member; },
        [](TTeskKernelBase& k, float v) { static_cast<K&>(k).*Member = v; } };
}

// Writes through SetWidth rather than to the field, so a width read from text gets the same upper
// limit as one set in code.
constexpr TKernelProperty kWidthProperty = { "Width",
    [](const TTeskKernelBase& k) { return k.GetWidth(); },
    [](TTeskKernelBase& k, float v) { static_cast<TTeskWindowedSincKernel&>(k).SetWidth(v); } };

const TKernelProperty kCubicProperties[]
    = { Prop<TTeskCubicKernel, &TTeskCubicKernel::Coeff>("Coeff") };
const TKernelProperty kHermiteProperties[]
    = { Prop<TTeskHermiteKernel, &TTeskHermiteKernel::Bias>("Bias"),
          Prop<TTeskHermiteKernel, &TTeskHermiteKernel::Tension>("Tension") };
const TKernelProperty kSincProperties[] = { kWidthProperty };
const TKernelProperty kGaussianProperties[]
    = { kWidthProperty, Prop<TTeskGaussianKernel, &TTeskGaussianKernel::Sigma>("Sigma") };
// Width is spelled out again because kWidthProperty casts to TTeskWindowedSincKernel, while this
// setter is the one of TTeskSinshKernel.
const TKernelProperty kSinshProperties[]
    = { { "Width", [](const TTeskKernelBase& k) { return k.GetWidth(); },
            [](TTeskKernelBase& k, float v) { static_cast<TTeskSinshKernel&>(k).SetWidth(v); } },
          Prop<TTeskSinshKernel, &TTeskSinshKernel::Coeff>("Coeff") };

} // namespace

// ---- the kernel base ----

const std::vector<std::string>& TTeskKernelBase::Parameters()
{
    // The list is a member rebuilt on each call, so a reference kept from an earlier call sees the
    // new contents.
    FParameters.clear();
    WriteParameters(std::string(ClassName()) + ".", FParameters);
    return FParameters;
}

void TTeskKernelBase::SetParameters(const std::vector<std::string>& list)
{
    ReadParameters(std::string(ClassName()) + ".", list);
}

void TTeskKernelBase::SetWidth_Clip(int value)
{
    // 0 means no limit on the taps; TapsFor applies the clip only when it is positive.
    FWidth_Clip = value > 0 ? value : 0;
}

void TTeskKernelBase::WriteParameters(
    const std::string& prefix, std::vector<std::string>& list) const
{
    for (const TKernelProperty& p : PublishedProperties()) {
        const std::string value = platform::FloatToStrGeneral(p.get(*this), 15);
        if (!value.empty())
            list.push_back(prefix + p.name + "=" + value);
    }
}

void TTeskKernelBase::ReadParameters(
    const std::string& prefix, const std::vector<std::string>& list)
{
    for (const TKernelProperty& p : PublishedProperties()) {
        const std::string name = prefix + p.name;
        // The first line of that name counts, names compared without regard to case.
        for (const std::string& line : list) {
            const std::size_t eq = line.find('=');
            if (eq == std::string::npos || !platform::SameText(line.substr(0, eq), name))
                continue;
            float value;
            const std::string text = line.substr(eq + 1);
            if (!text.empty() && ParseFloat(text, value))
                p.set(*this, value);
            // Leaves after the first matching line even if its value did not parse: the property
            // then keeps its value and later lines of that name are not tried.
            break;
        }
    }
}

std::int64_t TTeskKernelBase::AddBuildTime(std::int64_t ts, std::int64_t te)
{
    // The mutex is recursive because BuildFilterBank calls this while it still holds the kernel's
    // lock.
    std::lock_guard<std::recursive_mutex> lock(FCs);
    FBuild_Time += te - ts;
    return FBuild_Time;
}

// ---- kernel shapes ----

float TTeskBoxKernel::Filter(float value) const
{
    // Both edges count as inside, so two samples exactly 0.5 away on either side each get full
    // weight; FillOutput later brings the sum back to one.
    return (value >= -0.5f && value <= 0.5f) ? 1.0f : 0.0f;
}

float TTeskLinearKernel::Filter(float value) const
{
    const double a = std::fabs(double(value));
    return a < 1 ? float(1 - a) : 0.0f;
}

float TTeskCosineKernel::Filter(float value) const
{
    const double a = std::fabs(double(value));
    return a < 1 ? float((std::cos(kPi * value) + 1) / 2) : 0.0f;
}

float TTeskSplineKernel::Filter(float value) const
{
    const double a = std::fabs(double(value));
    // The peak is 2/3, not 1, so this kernel smooths even at scale 1: the weights at distances -1,
    // 0 and 1 are 1/6, 2/3 and 1/6.
    if (a < 1)
        return float(a * a * a / 2 - a * a + 2.0 / 3.0);
    if (a < 2)
        return float((2 - a) * (2 - a) * (2 - a) / 6);
    return 0;
}

float TTeskMitchellKernel::Filter(float value) const
{
    const double a = std::fabs(double(value));
    // The Mitchell-Netravali cubic with B = C = 1/3. Both pieces give 1/18 at distance 1, so the
    // curve has no step there.
    if (a < 1)
        return float((7 * a * a * a - 12 * a * a + 16.0 / 3.0) / 6);
    if (a < 2)
        return float((-(7.0 / 3.0) * a * a * a + 12 * a * a - 20 * a + 32.0 / 3.0) / 6);
    return 0;
}

std::string TTeskCubicKernel::GetName() const
{
    return platform::Format("Bicubic Coeff = %.1f", { Coeff });
}

float TTeskCubicKernel::Filter(float value) const
{
    const double a = std::fabs(double(value)), c = Coeff;
    // Whatever Coeff is, the curve is 1 at 0 and 0 at 1 and 2, so samples at whole distances pass
    // unchanged. With Coeff -0.5 it gives 0.5625 at 0.5 and -0.0625 at 1.5.
    if (a < 1)
        return float((c + 2) * a * a * a - (c + 3) * a * a + 1);
    if (a < 2)
        return float(c * (a * a * a - 5 * a * a + 8 * a - 4));
    return 0;
}

std::span<const TKernelProperty> TTeskCubicKernel::PublishedProperties() const
{
    return kCubicProperties;
}

std::string TTeskHermiteKernel::GetName() const
{
    return platform::Format("Hermite, Biais %.1f, Tension %.1f", { Bias, Tension });
}

float TTeskHermiteKernel::Filter(float value) const
{
    const double v = value;
    const double T = (1 - double(Tension)) / 2;
    const double m1 = (1 + double(Bias)) * T, m0 = (1 - double(Bias)) * T;
    // The sign of the distance is kept, because a Bias other than 0 makes the curve lopsided. i
    // picks one of four unit pieces and t is the place within it: -0.5 gives i = -1, t = 0.5. With
    // Bias and Tension 0 the curve equals the cubic kernel with Coeff -0.5.
    const double i = std::floor(v);
    const double t = std::fabs(i - v);
    const double A = t * t * t - 2 * t * t + t, B = t * t * t - t * t,
                 H = 3 * t * t - 2 * t * t * t;
    if (i == -2)
        return float(m0 * B);
    if (i == -1)
        return float(H + m0 * A + (m1 - m0) * B);
    if (i == 0)
        return float((m1 - m0) * A + 1 - H - m1 * B);
    if (i == 1)
        return float(-m1 * A);
    return 0;
}

std::span<const TKernelProperty> TTeskHermiteKernel::PublishedProperties() const
{
    return kHermiteProperties;
}

void TTeskWindowedSincKernel::SetWidth(float value)
{
    // Only the upper end is limited. With a width of 0 or less Filter returns 0 everywhere, and
    // FillOutput falls back to a single tap.
    FWidth = std::min(value, 4.0f);
}

float TTeskWindowedSincKernel::Filter(float value) const
{
    const double a = std::fabs(double(value));
    // This test comes before Window, which may therefore divide by FWidth: past it, FWidth is
    // greater than a and so above 0.
    if (a >= FWidth)
        return 0;
    return float(double(Window(float(a))) * Sinc(a));
}

std::span<const TKernelProperty> TTeskWindowedSincKernel::PublishedProperties() const
{
    return kSincProperties;
}

float TTeskLanczosKernel::Window(float value) const
{
    return float(Sinc(double(value) / FWidth));
}

float TTeskGaussianKernel::Window(float value) const
{
    // Falls to one half where the squared distance equals Sigma, and never reaches 0 by itself;
    // the width test in Filter ends it.
    return float(std::pow(2.0, -double(value) * double(value) / double(Sigma)));
}

std::span<const TKernelProperty> TTeskGaussianKernel::PublishedProperties() const
{
    return kGaussianProperties;
}

float TTeskBlackmanKernel::Window(float value) const
{
    const double x = kPi * double(value) / FWidth;
    return float(0.42 + 0.5 * std::cos(x) + 0.08 * std::cos(2 * x));
}

float TTeskHannKernel::Window(float value) const
{
    return float(0.5 + 0.5 * std::cos(kPi * double(value) / FWidth));
}

float TTeskHammingKernel::Window(float value) const
{
    // Ends at 0.08 at the full width, where the Hann and Blackman windows come down to 0.
    return float(0.54 + 0.46 * std::cos(kPi * double(value) / FWidth));
}

float TTeskSinshKernel::Filter(float value) const
{
    // Avoids 0/0 at the centre. There is no width test here, so the curve goes on beyond the
    // width, and only the span chosen by TapsFor and FillOutput ends it.
    if (value == 0)
        return 1;
    const double v = value, k = Coeff;
    return float(std::sin(kPi * v) * k / std::sinh(kPi * k * v));
}

std::span<const TKernelProperty> TTeskSinshKernel::PublishedProperties() const
{
    return kSinshProperties;
}

// ---- filter banks ----

bool InitFilterBank(TFilterBank& bank, int count, int taps, int per_desc, bool zeroed)
{
    // Overwrites the bank without freeing it, so a bank in use must go through FreeFilterBank
    // first. A count of 0 succeeds with an empty bank.
    bank = TFilterBank {};
    if (count == 0)
        return true;
    if (count < 0 || taps < 1)
        return false;
    const std::int64_t n = std::max(per_desc, 1);
    // Rounds up, so the last descriptor may have unused lanes. For 10 outputs, 4 per descriptor
    // and 5 taps: 3 descriptors, 20 taps in each, and 3 x (16 + 160) = 528 bytes.
    const std::int64_t desc_count = (std::int64_t(count) + n - 1) / n;
    const std::int64_t desc_tap_count = std::int64_t(taps) * n;
    const std::int64_t size = desc_count * (16 + 8 * desc_tap_count);
    // The sizes and offsets are stored as 32-bit numbers, so a larger block could not be
    // described.
    if (size > std::numeric_limits<std::int32_t>::max())
        return false;
    void* block = nullptr;
    if (posix_memalign(&block, 16, std::size_t(size)) != 0)
        return false;
    if (zeroed)
        std::memset(block, 0, std::size_t(size));
    bank.desc_count = std::int32_t(desc_count);
    bank.filter_per_desc = std::int32_t(n);
    bank.filter_tap_count = taps;
    bank.desc_tap_count = std::int32_t(desc_tap_count);
    bank.alloc_size = std::int32_t(size);
    bank.filters = static_cast<TFilterDescriptor*>(block);
    // Each tap takes two 32-bit numbers, a position and a weight. In the example above descriptor
    // 1 stands at byte 16 and its offset is 2 x 16 + 160 = 192, which leads to byte 208, just
    // after the first area.
    const std::int64_t area_bytes = 8 * desc_tap_count;
    for (std::int64_t d = 0; d < desc_count; ++d) {
        TFilterDescriptor& desc = bank.filters[d];
        desc.alloc_count = std::int32_t(2 * desc_tap_count);
        desc.n_filter = std::int32_t(n);
        desc.max_tap = 0;
        // From this descriptor to its area, after all the descriptors.
        desc.pos_weight = std::int32_t((desc_count - d) * 16 + d * area_bytes);
    }
    return true;
}

void FreeFilterBank(TFilterBank& bank)
{
    std::free(bank.filters);
    // Clears the pointer too, so that a second call does not free the block again.
    bank = TFilterBank {};
}

namespace {

// The taps of one output sample while they are gathered.
struct TapList {
    std::int32_t* data;
    // Outputs sharing a descriptor are interleaved: each tap holds n positions, then n weights.
    // With n = 4, lane 1 and tap 2, the position is at index 17 and the weight at 21.
    int n, lane, reserved;
    int count = 0;
    void Set(int t, std::int64_t pos, std::int64_t weight)
    {
        data[std::size_t(t) * 2 * n + lane] = std::int32_t(pos);
        data[std::size_t(t) * 2 * n + n + lane] = std::int32_t(weight);
    }
    std::int32_t& Pos(int t) { return data[std::size_t(t) * 2 * n + lane]; }
    std::int32_t& Weight(int t) { return data[std::size_t(t) * 2 * n + n + lane]; }
};

bool FitsPosition(std::int64_t v)
{
    return v >= std::numeric_limits<std::int32_t>::min()
        && v <= std::numeric_limits<std::int32_t>::max();
}

// Reserved taps and half-span for a scale, as the bank lays them out.
bool TapsFor(const TTeskKernelBase& kernel, float x, int& taps, float& h)
{
    const float inv = 1.0f / x;
    h = kernel.GetWidth() * inv;
    const int clip = kernel.Width_Clip();
    double t;
    if (x < 1) {
        t = std::ceil(2.0 * double(h)) + 1;
        if (clip > 0 && clip < t) {
            t = clip;
            // A span of c - h to c + h, rounded outwards, covers at most 2h + 2 samples, so this h
            // keeps it within the clip: a clip of 6 gives h = 2.
            h = float(clip) / 2 - 1;
        }
    } else {
        t = std::ceil(2.0 * double(h)) + 2;
        if (clip > 0) {
            const int limit = std::max(clip, 2);
            if (t > limit) {
                t = limit;
                h = float(limit) / 2 - 1;
            }
        }
    }
    // A kernel of no (or a negative) width still gets one tap per output.
    if (!(t < 1 << 20) || !std::isfinite(h))
        return false;
    taps = std::max(1, int(t));
    return true;
}

// One output sample of the bank. False when a weight or position is unusable.
bool FillOutput(TapList& taps, const TTeskKernelBase& kernel, float c, float h, float x, int first,
    int last, int stride, int one)
{
    const bool reducing = x < 1;
    std::int64_t left = std::int64_t(std::floor(c - h));
    std::int64_t right = std::int64_t(std::ceil(c + h));
    // A clip of 1 makes h negative and can turn the span inside out; one sample is then kept.
    if (reducing && right < left)
        right = left;
    // A kernel without a cut-off of its own (and rounding at the span's edges) could give more
    // samples than taps were reserved: the samples farthest from the centre go first.
    while (right - left + 1 > taps.reserved) {
        // At scale 0.5 and width 2, nine taps are reserved, but a centre of 0.5 spans -4 to 5, ten
        // samples. The tie drops 5, which lies 4.5 away, or 2.25 in kernel units, beyond the
        // width.
        if (double(c) - double(left) > double(right) - double(c))
            ++left;
        else
            --right;
    }
    std::int64_t sum = 0;
    for (std::int64_t s = left; s <= right; ++s) {
        // When reducing, the kernel is stretched over the source: the distance is multiplied by x,
        // and so is the weight, to keep the sum near one.
        const float d = float(double(c) - double(s));
        const double raw
            = reducing ? double(kernel.Filter(d * x)) * one * x : double(kernel.Filter(d)) * one;
        // The bound also guarantees that a single weight fits the 32 bits that Set narrows it to
        // without a check.
        if (!std::isfinite(raw) || std::fabs(raw) > 1e9)
            return false;
        const std::int64_t w = std::int64_t(std::nearbyint(raw));
        if (w == 0)
            continue;
        // Samples outside the source repeat its edge sample. Positions move in one direction, so
        // repeats are neighbours, and comparing with the last tap is enough to merge them.
        const std::int64_t pos = std::clamp<std::int64_t>(s, first, last) * stride;
        if (!FitsPosition(pos))
            return false;
        if (taps.count > 0 && taps.Pos(taps.count - 1) == pos) {
            const std::int64_t merged = taps.Weight(taps.count - 1) + w;
            if (!FitsPosition(merged))
                return false;
            taps.Weight(taps.count - 1) = std::int32_t(merged);
        } else
            taps.Set(taps.count++, pos, w);
        sum += w;
    }
    // Every weight rounded to 0, so the sample at or before the centre is taken whole: a centre of
    // 2.7 takes sample 2.
    if (taps.count == 0) {
        const std::int64_t pos
            = std::clamp<std::int64_t>(std::int64_t(std::floor(c)), first, last) * stride;
        if (!FitsPosition(pos))
            return false;
        taps.Set(taps.count++, pos, one);
    } else if (sum != one) {
        // Rounding must not change the total, or flat areas would shift in brightness. A box
        // kernel at scale 1/3 with 8 bits gives 85, 85, 85, which is 255; the middle tap becomes
        // 86 to reach 256.
        std::int32_t& w = taps.Weight((taps.count - 1) / 2);
        const std::int64_t corrected = w + (one - sum);
        if (!FitsPosition(corrected))
            return false;
        w = std::int32_t(corrected);
    }
    // Checked last because both merging and the correction can enlarge a weight.
    for (int t = 0; t < taps.count; ++t)
        if (taps.Weight(t) < -kMaxFilterWeight || taps.Weight(t) > kMaxFilterWeight)
            return false;
    return true;
}

} // namespace

bool BuildFilterBank(int first, int last, int dst_count, float scale, TTeskKernelBase& kernel,
    int stride, int per_desc, TFilterBank& bank, int bits)
{
    std::lock_guard<std::recursive_mutex> lock(kernel.Cs());
    const std::int64_t ts = Ticks();
    const auto fail = [&bank] {
        FreeFilterBank(bank);
        return false;
    };
    // Comes before the first possible failure, so that fail never frees a pointer the caller left
    // in the bank.
    bank = TFilterBank {};
    if (dst_count <= 0 || last < first || bits < 0 || bits > 8)
        return fail();
    const int one = 1 << bits;
    // With a single source sample every output copies it at full weight; neither the kernel nor
    // the scale is consulted.
    if (first == last) {
        const std::int64_t pos = std::int64_t(first) * stride;
        if (!FitsPosition(pos) || !InitFilterBank(bank, dst_count, 1, per_desc, true))
            return fail();
        for (int i = 0; i < dst_count; ++i) {
            TFilterDescriptor* d = bank.filters + i / bank.filter_per_desc;
            TapList taps { DescriptorData(d), bank.filter_per_desc, i % bank.filter_per_desc, 1 };
            taps.Set(0, pos, one);
            d->max_tap = 1;
        }
        kernel.AddBuildTime(ts, Ticks());
        return true;
    }
    const float x = scale;
    if (!(x > 0) || !std::isfinite(x))
        return fail();
    int reserved;
    float h;
    if (!TapsFor(kernel, x, reserved, h)
        || !InitFilterBank(bank, dst_count, reserved, per_desc, true))
        return fail();
    const float inv = 1.0f / x;
    for (int i = 0; i < dst_count; ++i) {
        TFilterDescriptor* d = bank.filters + i / bank.filter_per_desc;
        TapList taps { DescriptorData(d), bank.filter_per_desc, i % bank.filter_per_desc,
            reserved };
        // Maps pixel centres, not corners. At scale 0.5 with first = 0, output 0 lands on 0.5,
        // midway between samples 0 and 1, the two it replaces.
        const float c = (float(i) + 0.5f) * inv + (float(first) - 0.5f);
        if (!FillOutput(taps, kernel, c, h, x, first, last, stride, one))
            return fail();
        // The largest count among the descriptor's outputs. Outputs with fewer taps rely on the
        // zeroed block: their spare taps have weight 0 and add nothing.
        d->max_tap = std::max(d->max_tap, taps.count);
    }
    kernel.AddBuildTime(ts, Ticks());
    return true;
}
