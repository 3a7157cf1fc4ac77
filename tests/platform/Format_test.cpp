#include "Format.h"

#include <gtest/gtest.h>

#include <vector>

using namespace platform;

TEST(Format, SpecifiersWithFittingArguments)
{
    struct Case {
        const char* fmt;
        std::vector<TVarRec> args;
        const char* expected;
    } cases[] = {
        { "%d items", { 42 }, "42 items" },
        { "%.2d:%.2d", { 5, 7 }, "05:07" },
        { "%5d|%-5d|", { 12, -3 }, "   12|-3   |" },
        { "%u", { -1 }, "4294967295" },
        { "%x %.8x", { 255, 0x1234 }, "FF 00001234" },
        { "%s and %s", { "one", std::string("two") }, "one and two" },
        { "%.3s", { "abcdef" }, "abc" },
        { "100%%", {}, "100%" },
        { "%1.2g %s", { 0.5, "Mb." }, "0.5 Mb." },
        { "%g", { 1234567.0 }, "1234567" },
        { "%.2f", { 2.005 }, "2.00" }, // the double below 2.005 rounds down
        { "%n", { 1234567.891 }, "1,234,567.89" },
        { "%e", { 12345.678 }, "1.23456780000000E+004" },
        { "%1:s %0:s", { "a", "b" }, "b a" },
        { "%*d", { 4, 7 }, "   7" },
        { "%d", { int64_t { -9223372036854775807LL - 1 } }, "-9223372036854775808" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Format(c.fmt, std::span<const TVarRec>(c.args)), c.expected) << c.fmt;
}

TEST(Format, ArgumentsThatDoNotFitGiveThePattern)
{
    struct Case {
        const char* fmt;
        std::vector<TVarRec> args;
    } cases[] = {
        { "%d", { "text" } },
        { "%s", { 3 } },
        { "%d %d", { 1 } },
        { "%", {} },
        { "%q", { 1 } },
        { "%5", { 1 } },
        { "%99999d", { 1 } },
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(TryFormat(c.fmt, c.args).has_value()) << c.fmt;
        EXPECT_EQ(Format(c.fmt, std::span<const TVarRec>(c.args)), c.fmt);
    }
}

TEST(Format, OutsideTextIsNeverAFormat)
{
    // A user's file name full of printf directives comes back as it is.
    EXPECT_EQ(Format("%s", { "%n%n%s%p" }), "%n%n%s%p");
}

TEST(Format, DecimalSeparatorIsTheCallers)
{
    EXPECT_EQ(Format("%1.2g", { 0.5 }, ','), "0,5");
    EXPECT_EQ(Format("%.1f", { 2.25 }, ','), "2,2");
}

TEST(Format, GeneralFloatText)
{
    struct Case {
        double value;
        int precision;
        const char* expected;
    } cases[] = {
        { 0.0, 15, "0" },
        { 0.1f, 15, "0.100000001490116" },
        { 0.000001, 15, "1E-6" },
        { 0.00001, 15, "0.00001" },
        { 0.00005, 15, "0.00005" },
        { 0.0000099, 15, "9.9E-6" },
        { 0.0001, 15, "0.0001" },
        { 1e15, 15, "1E15" },
        { 123456789012345.0, 15, "123456789012345" },
        { -2.5, 15, "-2.5" },
        { 1.5e-7, 15, "1.5E-7" },
        { 3072.0, 2, "3.1E3" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatToStrGeneral(c.value, c.precision), c.expected) << c.value;
}

TEST(Format, RoundIsHalfToEven)
{
    const std::pair<double, int64_t> cases[] = { { 0.5, 0 }, { 1.5, 2 }, { 2.5, 2 }, { -0.5, 0 },
        { -1.5, -2 }, { 2.4999, 2 }, { 2.5001, 3 } };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(Round(value), expected) << value;
}
