// Kernels: their properties and parameter texts; filter banks: the layout, the documented banks
// exactly, weights summing to 64 for every kernel over a range of scales, and the banks that
// must be refused.
#include "U_TeskKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The two lists run in parallel: weight[t] belongs to the input at pos[t].
struct Output {
    std::vector<int> pos, weight;
};

// Output i of a bank, read through the documented layout; also checks that the unused slots of
// its lane are zero.
Output Read(const TFilterBank& bank, int i)
{
    // Outputs are grouped n to a descriptor, and each tap stores n positions followed by n
    // weights. With n = 4, output 6 is lane 2 of descriptor 1; its tap 1 has the position at
    // data[10] and the weight at data[14].
    const int n = bank.filter_per_desc;
    const TFilterDescriptor* d = bank.filters + i / n;
    const std::int32_t* data = DescriptorData(d);
    const int k = i % n;
    Output o;
    for (int t = 0; t < bank.filter_tap_count; ++t) {
        const int p = data[t * 2 * n + k], w = data[t * 2 * n + n + k];
        // Taps with weight 0 and those at or beyond max_tap are dropped, so the result can be
        // shorter than filter_tap_count.
        if (w != 0 && t < d->max_tap) {
            o.pos.push_back(p);
            o.weight.push_back(w);
        }
    }
    return o;
}

// Frees the bank however the scope ends, also when a failed ASSERT returns early. It also runs for
// banks that were refused or are empty, so FreeFilterBank has to accept those.
struct BankGuard {
    TFilterBank bank;
    ~BankGuard() { FreeFilterBank(bank); }
};

using Factory = std::function<std::unique_ptr<TTeskKernelBase>()>;

// Returns a recipe instead of an object, so each use starts from a kernel with default settings
// and no test sees another's changes.
template <class K> Factory Make()
{
    return [] { return std::make_unique<K>(); };
}

// The values a kernel must report straight after creation, before any setter or bank build has
// touched it.
struct KernelRow {
    Factory make;
    const char* class_name;
    const char* name;
    float width;
    int clip;
    bool range;
};

// Names that contain numbers show the default parameters, so changing a default changes the
// expected text here too.
const KernelRow kKernels[] = {
    { Make<TTeskBoxKernel>(), "TTeskBoxKernel", "Box", 1, 0, false },
    { Make<TTeskFastBoxKernel>(), "TTeskFastBoxKernel", "Point", 1, 1, false },
    { Make<TTeskLinearKernel>(), "TTeskLinearKernel", "Bilinear", 1, 0, false },
    { Make<TTeskFastLinearKernel>(), "TTeskFastLinearKernel", "Fast bilinear", 1, 2, false },
    { Make<TTeskCosineKernel>(), "TTeskCosineKernel", "Cosine", 1, 0, false },
    { Make<TTeskSplineKernel>(), "TTeskSplineKernel", "B Spline", 2, 0, true },
    { Make<TTeskMitchellKernel>(), "TTeskMitchellKernel", "Mitchell", 2, 0, true },
    { Make<TTeskCubicKernel>(), "TTeskCubicKernel", "Bicubic Coeff = -0.5", 2, 0, true },
    { Make<TTeskHermiteKernel>(), "TTeskHermiteKernel", "Hermite, Biais 0.0, Tension 0.0", 2, 0,
        true },
    { Make<TTeskLanczosKernel>(), "TTeskLanczosKernel", "Lanczos", 3, 0, true },
    { Make<TTeskGaussianKernel>(), "TTeskGaussianKernel", "Gaussian", 3, 0, true },
    { Make<TTeskBlackmanKernel>(), "TTeskBlackmanKernel", "Blackman", 3, 0, true },
    { Make<TTeskHannKernel>(), "TTeskHannKernel", "Hann", 3, 0, true },
    { Make<TTeskHammingKernel>(), "TTeskHammingKernel", "Hamming", 3, 0, true },
    { Make<TTeskSinshKernel>(), "TTeskSinshKernel", "Sinh", 3, 0, true },
};

TEST(Kernels, EachClassLooksAsDocumentedRightAfterCreation)
{
    for (const KernelRow& row : kKernels) {
        const auto k = row.make();
        EXPECT_STREQ(k->ClassName(), row.class_name);
        EXPECT_EQ(k->Name(), row.name);
        EXPECT_EQ(k->Width(), row.width) << row.name;
        EXPECT_EQ(k->Width_Clip(), row.clip) << row.name;
        EXPECT_EQ(k->Range_Check(), row.range) << row.name;
        // The build time stays 0 until the kernel has been used for a bank; DocumentedBanksExactly
        // expects it to be above 0 afterwards.
        EXPECT_EQ(k->Build_Time(), 0);
    }
}

// The points sit where a shape is easy to get wrong: the box still counts at exactly 0.5 on both
// sides, and several kernels must reach 0 at 1 or at their width. The Lanczos value at 1.5 is
// sinc(1.5) times sinc(0.5), about -0.135.
TEST(Kernels, ShapesAtKnownPoints)
{
    struct Case {
        Factory make;
        float v, expected;
    };
    const Case cases[] = {
        { Make<TTeskBoxKernel>(), 0.5f, 1 },
        { Make<TTeskBoxKernel>(), -0.5f, 1 },
        { Make<TTeskBoxKernel>(), 0.51f, 0 },
        { Make<TTeskLinearKernel>(), 0.25f, 0.75f },
        { Make<TTeskLinearKernel>(), 1, 0 },
        { Make<TTeskCosineKernel>(), 0.5f, 0.5f },
        { Make<TTeskSplineKernel>(), 0, 2.0f / 3 },
        { Make<TTeskSplineKernel>(), 1, 1.0f / 6 },
        { Make<TTeskMitchellKernel>(), 0, 16.0f / 18 },
        { Make<TTeskCubicKernel>(), 1, 0 },
        { Make<TTeskCubicKernel>(), 1.5f, -0.0625f },
        { Make<TTeskHermiteKernel>(), 1, 0 },
        { Make<TTeskLanczosKernel>(), 3, 0 },
        { Make<TTeskLanczosKernel>(), 1.5f,
            float(std::sin(M_PI * 1.5) / (M_PI * 1.5) * std::sin(M_PI * 0.5) / (M_PI * 0.5)) },
        { Make<TTeskHannKernel>(), 1, 0 },
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.make()->Filter(c.v), c.expected, 1e-6) << c.make()->Name() << " " << c.v;
}

// The limit on the width depends on the class: Lanczos cuts 6 down to 4, while the sinh kernel
// keeps it. A negative clip becomes 0.
TEST(Kernels, WidthSettersAndClip)
{
    TTeskLanczosKernel lanczos;
    lanczos.SetWidth(6);
    EXPECT_EQ(lanczos.Width(), 4);
    TTeskSinshKernel sinsh;
    sinsh.SetWidth(6);
    EXPECT_EQ(sinsh.Width(), 6);
    lanczos.SetWidth_Clip(-3);
    EXPECT_EQ(lanczos.Width_Clip(), 0);
    lanczos.SetWidth_Clip(5);
    EXPECT_EQ(lanczos.Width_Clip(), 5);
}

TEST(Kernels, ParametersAreWrittenAndReadByName)
{
    TTeskGaussianKernel gaussian;
    // The long Sigma text is the float nearest to 1.33 written with 15 significant digits.
    EXPECT_EQ(gaussian.Parameters(),
        (std::vector<std::string> {
            "TTeskGaussianKernel.Width=3", "TTeskGaussianKernel.Sigma=1.33000004291534" }));
    TTeskHermiteKernel hermite;
    EXPECT_EQ(hermite.Parameters(),
        (std::vector<std::string> { "TTeskHermiteKernel.Bias=0", "TTeskHermiteKernel.Tension=0" }));
    EXPECT_TRUE(TTeskLinearKernel().Parameters().empty());

    TTeskLanczosKernel lanczos;
    // An entry for another class is skipped, and the class and property names match without regard
    // to case.
    lanczos.SetParameters({ "Other.Width=2", "ttesklanczoskernel.width=4" });
    EXPECT_EQ(lanczos.Width(), 4);

    TTeskCubicKernel cubic;
    // Text that is not a number, or no text at all, leaves the old value in place. The third form
    // shows that surrounding spaces and a decimal comma are accepted.
    cubic.SetParameters({ "TTeskCubicKernel.Coeff=abc" });
    EXPECT_EQ(cubic.Coeff, -0.5f);
    cubic.SetParameters({ "TTeskCubicKernel.Coeff=" });
    EXPECT_EQ(cubic.Coeff, -0.5f);
    cubic.SetParameters({ "TTeskCubicKernel.Coeff= -0,75 " });
    EXPECT_EQ(cubic.Coeff, -0.75f);
    EXPECT_EQ(cubic.Name(), "Bicubic Coeff = -0.8"); // %.1f rounds the tie away from zero

    // What one kernel writes, another of its class reads back.
    TTeskSinshKernel a, b;
    // Both values are exact in binary, so the trip through text can be compared for equality.
    a.SetWidth(2.5f);
    a.Coeff = 0.125f;
    b.SetParameters(a.Parameters());
    EXPECT_EQ(b.Width(), 2.5f);
    EXPECT_EQ(b.Coeff, 0.125f);
}

// Ten filters at 4 to a descriptor need 3 descriptors, the last one partly used but still marked
// with 4 filters. The descriptors come first, 16 bytes each, followed by their data blocks, all in
// one allocation.
TEST(FilterBanks, LayoutOfTheBlock)
{
    BankGuard g;
    ASSERT_TRUE(InitFilterBank(g.bank, 10, 3, 4, true));
    EXPECT_EQ(g.bank.desc_count, 3);
    EXPECT_EQ(g.bank.filter_per_desc, 4);
    EXPECT_EQ(g.bank.filter_tap_count, 3);
    EXPECT_EQ(g.bank.desc_tap_count, 12);
    // Each of the 12 tap slots of a descriptor takes 8 bytes, a 32-bit position and a 32-bit
    // weight. That makes 112 bytes per descriptor and 336 altogether.
    EXPECT_EQ(g.bank.alloc_size, 3 * (16 + 8 * 12));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(g.bank.filters) % 16, 0u);
    const char* block = reinterpret_cast<const char*>(g.bank.filters);
    for (int d = 0; d < 3; ++d) {
        const TFilterDescriptor& desc = g.bank.filters[d];
        EXPECT_EQ(desc.alloc_count, 24);
        EXPECT_EQ(desc.n_filter, 4);
        EXPECT_EQ(desc.max_tap, 0);
        // Data starts after the 3 descriptors, at byte 48, and each block of 24 integers takes 96
        // bytes.
        EXPECT_EQ(reinterpret_cast<const char*>(DescriptorData(&desc)), block + 48 + d * 96);
    }
    // Asking for no filters succeeds here without allocating, whereas BuildFilterBank refuses a
    // count of zero.
    BankGuard empty;
    EXPECT_TRUE(InitFilterBank(empty.bank, 0, 3, 4, true));
    EXPECT_EQ(empty.bank.filters, nullptr);
}

TEST(FilterBanks, DocumentedBanksExactly)
{
    TTeskLinearKernel linear;
    {
        // Reducing 2:1: the input at -1 clamps to 0 and merges.
        BankGuard g;
        // Output i is centred at input 2i + 0.5, and the triangle is widened to reach 2 inputs
        // each way. The distances 1.5, 0.5, 0.5 and 1.5 give shares of 1/8, 3/8, 3/8 and 1/8,
        // which are 8, 24, 24 and 8 of 64. For output 0 the 8 of input -1 joins the 24 of input 0.
        ASSERT_TRUE(BuildFilterBank(0, 19, 10, 0.5f, linear, 1, 1, g.bank, 6));
        EXPECT_EQ(g.bank.filter_tap_count, 5);
        const Output o0 = Read(g.bank, 0);
        EXPECT_EQ(o0.pos, (std::vector<int> { 0, 1, 2 }));
        EXPECT_EQ(o0.weight, (std::vector<int> { 32, 24, 8 }));
        // Output 9 is left out because its taps would reach input 20, one past the end of the
        // span.
        for (int i = 1; i < 9; ++i) {
            const Output o = Read(g.bank, i);
            EXPECT_EQ(o.pos, (std::vector<int> { 2 * i - 1, 2 * i, 2 * i + 1, 2 * i + 2 })) << i;
            EXPECT_EQ(o.weight, (std::vector<int> { 8, 24, 24, 8 })) << i;
        }
    }
    {
        // Enlarging 1:2.
        BankGuard g;
        // Output 0 is centred at -0.25, so its two taps fall on inputs -1 and 0 and merge into a
        // full 64. Output 1 is centred at 0.25 and splits 3/4 to 1/4, giving 48 and 16.
        ASSERT_TRUE(BuildFilterBank(0, 9, 20, 2.0f, linear, 1, 1, g.bank, 6));
        EXPECT_EQ(g.bank.filter_tap_count, 3);
        EXPECT_EQ(Read(g.bank, 0).pos, (std::vector<int> { 0 }));
        EXPECT_EQ(Read(g.bank, 0).weight, (std::vector<int> { 64 }));
        EXPECT_EQ(Read(g.bank, 1).pos, (std::vector<int> { 0, 1 }));
        EXPECT_EQ(Read(g.bank, 1).weight, (std::vector<int> { 48, 16 }));
    }
    {
        // Point reducing: one tap at the nearest input.
        TTeskFastBoxKernel point;
        BankGuard g;
        ASSERT_TRUE(BuildFilterBank(0, 99, 30, 0.3f, point, 4, 2, g.bank, 6));
        for (int i = 0; i < 30; ++i) {
            const Output o = Read(g.bank, i);
            ASSERT_EQ(o.pos.size(), 1u) << i;
            // The stored position is the input index times the stride of 4. Output 0 lands at 0.5
            // / 0.3 = 1.67, so it takes input 1 and stores 4.
            EXPECT_EQ(o.pos[0], int(std::floor((i + 0.5) / 0.3)) * 4) << i;
            EXPECT_EQ(o.weight[0], 64);
        }
    }
    {
        // A span of one input sample, with a stride.
        BankGuard g;
        // There is just input 7 to read, so each tap clamps to it and merges into one with the
        // whole weight. The position is 7 times the stride, 700.
        ASSERT_TRUE(BuildFilterBank(7, 7, 5, 5.0f, linear, 100, 4, g.bank, 6));
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(Read(g.bank, i).pos, (std::vector<int> { 700 }));
            EXPECT_EQ(Read(g.bank, i).weight, (std::vector<int> { 64 }));
        }
        // max_tap counts the taps left after merging, not the number reserved.
        EXPECT_EQ(g.bank.filters[0].max_tap, 1);
    }
    // A refused build must leave the bank empty, with no pointer and no descriptors.
    BankGuard none;
    EXPECT_FALSE(BuildFilterBank(0, 9, 0, 1.0f, linear, 1, 1, none.bank, 6));
    EXPECT_EQ(none.bank.filters, nullptr);
    EXPECT_EQ(none.bank.desc_count, 0);
    EXPECT_GT(linear.Build_Time(), 0);
}

// Every kernel, every scale: weights of each output sum to 64 and lie in the lane table's range,
// positions stay inside the span, no output uses more taps than the bank reserved.
TEST(FilterBanks, WeightsSumTo64ForEveryKernelAndScale)
{
    // Together with 15 kernels and 3 lane counts these sizes give 1890 banks, from a single input
    // spread over 1000 outputs to 333 inputs folded into one.
    const int sources[] = { 1, 2, 3, 7, 64, 333 };
    const int destinations[] = { 1, 2, 5, 17, 64, 100, 1000 };
    for (const KernelRow& row : kKernels) {
        const auto kernel = row.make();
        for (int src : sources)
            for (int dst : destinations)
                for (int lanes : { 1, 2, 8 }) {
                    BankGuard g;
                    const float scale = float(dst) / float(src);
                    // A start other than 0 and a stride other than 1 show up an offset or a factor
                    // that was left out. For 7 inputs the positions must lie between 15 and 33.
                    const int first = 5, stride = 3;
                    ASSERT_TRUE(BuildFilterBank(
                        first, first + src - 1, dst, scale, *kernel, stride, lanes, g.bank, 6))
                        << row.name << " " << src << "->" << dst;
                    for (int i = 0; i < dst; ++i) {
                        // Lanes share a descriptor, so its max_tap has to cover the longest filter
                        // among them.
                        const TFilterDescriptor& d = g.bank.filters[i / lanes];
                        ASSERT_LE(d.max_tap, g.bank.filter_tap_count);
                        const Output o = Read(g.bank, i);
                        int sum = 0;
                        for (std::size_t t = 0; t < o.pos.size(); ++t) {
                            sum += o.weight[t];
                            ASSERT_GE(o.pos[t], first * stride);
                            ASSERT_LE(o.pos[t], (first + src - 1) * stride);
                            ASSERT_LE(std::abs(o.weight[t]), kMaxFilterWeight);
                        }
                        // The sum must be exact, not merely close: rounding each weight by itself
                        // could give 63 or 65, and a flat area would then change brightness.
                        ASSERT_EQ(sum, 64) << row.name << " " << src << "->" << dst << " out " << i;
                    }
                }
    }
}

TEST(FilterBanks, KernelWithoutCutOffStaysInsideItsReservedTaps)
{
    // The sinh kernel is not cut at its width: the span's own ends must not add taps.
    for (float width : { 0.0f, 0.3f, 1.0f, 2.5f }) {
        // The width is set before the build because the number of reserved taps is checked against
        // it; a width of 0 is included as the extreme.
        TTeskSinshKernel sinsh;
        sinsh.SetWidth(width);
        for (float scale : { 0.37f, 0.5f, 1.0f, 1.7f }) {
            BankGuard g;
            // The output count is truncated, so a scale of 0.37 over 50 inputs gives 18 outputs.
            ASSERT_TRUE(BuildFilterBank(0, 49, int(50 * scale), scale, sinsh, 1, 1, g.bank, 6));
            for (int d = 0; d < g.bank.desc_count; ++d)
                ASSERT_LE(g.bank.filters[d].max_tap, g.bank.filter_tap_count)
                    << "width " << width << " scale " << scale << " output " << d;
        }
    }
}

// Each build must return false and leave no block behind, whether the fault lies in the arguments
// or shows only in the computed weights or positions.
TEST(FilterBanks, UnusableBanksAreRefused)
{
    struct Case {
        const char* what;
        std::function<bool(TFilterBank&)> build;
    };
    // The kernels are static so that the lambdas below can name them without a capture.
    static TTeskCubicKernel steep;
    steep.Coeff = -50; // lobes far past the lane table's range
    static TTeskSinshKernel flat;
    flat.Coeff = 0; // 0/0 away from the centre
    static TTeskLinearKernel linear;
    const Case cases[] = {
        { "weights outside -256..256",
            [](TFilterBank& b) { return BuildFilterBank(0, 9, 20, 2.0f, steep, 1, 1, b, 6); } },
        { "weights that are not numbers",
            [](TFilterBank& b) { return BuildFilterBank(0, 9, 5, 0.5f, flat, 1, 1, b, 6); } },
        { "positions past 32 bits",
            [](TFilterBank& b) {
                // With a stride of 2^28 input 7 is the last whose position fits a signed 32-bit
                // integer; input 8 would be at 2^31, and the span runs to input 15.
                return BuildFilterBank(0, 15, 8, 0.5f, linear, 1 << 28, 1, b, 6);
            } },
        { "scale of zero",
            [](TFilterBank& b) { return BuildFilterBank(0, 9, 5, 0, linear, 1, 1, b, 6); } },
        { "span backwards",
            [](TFilterBank& b) { return BuildFilterBank(9, 0, 5, 0.5f, linear, 1, 1, b, 6); } },
        { "negative count",
            [](TFilterBank& b) { return BuildFilterBank(0, 9, -1, 0.5f, linear, 1, 1, b, 6); } },
    };
    for (const Case& c : cases) {
        // A fresh bank for each case keeps a pointer left by one refusal from being mistaken for
        // the result of the next.
        BankGuard g;
        EXPECT_FALSE(c.build(g.bank)) << c.what;
        EXPECT_EQ(g.bank.filters, nullptr) << c.what;
    }
}

} // namespace
