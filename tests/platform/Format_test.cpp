/*
 * Checks number and text formatting by comparing results with tables of expected strings or with
 * what the C library writes for the same value. The table rows use EXPECT, so a failing row prints
 * its pattern or value and the loop goes on to the next. The locale test is the exception in
 * shape: it starts the test binary again for each locale, and an environment variable tells the
 * one test body whether it runs as parent or child. That variable and the locale settings must be
 * in place before the new process image starts.
 */
#include "Format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <filesystem>
#include <locale.h>
#include <monetary.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;

TEST(Format, SpecifiersWithFittingArguments)
{
    // The arguments are a vector because the rows need from none to two. "%*d" with { 4, 7 } takes
    // 4 as the width and 7 as the value, and "%1:s %0:s" picks arguments by zero-based index. The
    // lowest int64 is written as a subtraction because its magnitude does not fit a signed
    // literal.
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

// An Integer argument shows a negative value in 32 bits, an Int64 argument in 64 bits, whatever
// its size.
TEST(Format, HexAndUnsignedShowTheArgumentsOwnWidth)
{
    // The argument's type decides the width: -2 as int gives 2^32 - 2, as int64_t 2^64 - 2.
    // INT32_MIN appears in both types to show that a value fitting 32 bits still prints 16 hex
    // digits when it is passed as 64-bit.
    struct Case {
        const char* fmt;
        TVarRec arg;
        const char* expected;
    } cases[] = {
        { "%x", -1, "FFFFFFFF" },
        { "%x", int64_t { -1 }, "FFFFFFFFFFFFFFFF" },
        { "%u", -2, "4294967294" },
        { "%u", int64_t { -2 }, "18446744073709551614" },
        { "%x", int32_t { INT32_MIN }, "80000000" },
        { "%x", int64_t { INT32_MIN }, "FFFFFFFF80000000" },
        { "%u", int64_t { INT32_MIN }, "18446744071562067968" },
        { "%x", int64_t { INT32_MIN } - 1, "FFFFFFFF7FFFFFFF" },
        { "%x", 0xFFFFFFFFu, "FFFFFFFF" },
        { "%x", int64_t { 0x100000000 }, "100000000" },
        { "%u", ~uint64_t { 0 }, "18446744073709551615" },
        { "%.10x", int64_t { 255 }, "00000000FF" },
        { "%d", int64_t { -5 }, "-5" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Format(c.fmt, { c.arg }), c.expected) << c.fmt << " " << c.expected;
}

// Widths and the precision of %s count characters; a precision never cuts one in half.
TEST(Format, TextWidthAndPrecisionCountCharacters)
{
    // "Größe" is 5 characters in 7 UTF-8 bytes, so "%-6s" must add one blank, where a byte count
    // would add none. In "%3.1s" the precision cuts first and the width pads what is left. The
    // literals are split where a following "e" or "b" would be read as part of the hex escape.
    struct Case {
        const char* fmt;
        const char* text;
        const char* expected;
    } cases[] = {
        { "%.3s",
            "Gr\xC3\xB6\xC3\x9F"
            "e",
            "Gr\xC3\xB6" },
        { "%.1s", "\xC3\xA9t\xC3\xA9", "\xC3\xA9" },
        { "%.0s", "\xC3\xA9", "" },
        { "%.2s",
            "a\xF0\x9F\x98\x80"
            "b",
            "a\xF0\x9F\x98\x80" },
        { "%.9s", "\xE6\x97\xA5\xE6\x9C\xAC", "\xE6\x97\xA5\xE6\x9C\xAC" },
        { "%-6s|",
            "Gr\xC3\xB6\xC3\x9F"
            "e",
            "Gr\xC3\xB6\xC3\x9F"
            "e |" },
        { "%4s|", "\xE6\x97\xA5\xE6\x9C\xAC", "  \xE6\x97\xA5\xE6\x9C\xAC|" },
        { "%3.1s|", "\xC3\xA9t\xC3\xA9", "  \xC3\xA9|" },
        { "%2s|", "\xE6\x97\xA5\xE6\x9C\xAC", "\xE6\x97\xA5\xE6\x9C\xAC|" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Format(c.fmt, { c.text }), c.expected) << c.fmt << " " << c.text;
}

// A refusal covers the whole pattern: "%d %d" with one argument comes back untouched, not as "1
// %d". The last row has a fitting argument and is refused for its width alone.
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
        // Format alone cannot tell a refusal from a success whose text equals the pattern, so the
        // empty result is checked too.
        EXPECT_FALSE(TryFormat(c.fmt, c.args).has_value()) << c.fmt;
        EXPECT_EQ(Format(c.fmt, std::span<const TVarRec>(c.args)), c.fmt);
    }
}

TEST(Format, OutsideTextIsNeverAFormat)
{
    // A user's file name full of printf directives comes back as it is.
    EXPECT_EQ(Format("%s", { "%n%n%s%p" }), "%n%n%s%p");
}

// The separator passed in replaces the decimal point without any locale being set.
TEST(Format, DecimalSeparatorIsTheCallers)
{
    EXPECT_EQ(Format("%1.2g", { 0.5 }, ','), "0,5");
    // 2.25 is held exactly in binary, so this is a true tie and rounds away from zero.
    EXPECT_EQ(Format("%.1f", { 2.25 }, ','), "2,3");
}

// Delphi's documented currency forms, with the invariant separators.
TEST(Format, CurrencyForms)
{
    // The position in the array is the form number that the loop assigns to negCurrFormat, so the
    // order of these texts matters.
    const char* negative[]
        = { "($1,234.50)", "-$1,234.50", "$-1,234.50", "$1,234.50-", "(1,234.50$)", "-1,234.50$",
              "1,234.50-$", "1,234.50$-", "-1,234.50 $", "-$ 1,234.50", "1,234.50 $-",
              "$ 1,234.50-", "$ -1,234.50", "1,234.50- $", "($ 1,234.50)", "(1,234.50 $)" };
    const char* positive[] = { "$1,234.50", "1,234.50$", "$ 1,234.50", "1,234.50 $" };
    NumberFormat numbers;
    numbers.currencyString = "$";
    for (int form = 0; form < 16; ++form) {
        numbers.negCurrFormat = form;
        EXPECT_EQ(Format("%m", { -1234.5 }, numbers), negative[form]) << form;
    }
    for (int form = 0; form < 4; ++form) {
        numbers.currencyFormat = form;
        EXPECT_EQ(Format("%m", { 1234.5 }, numbers), positive[form]) << form;
    }
    // The loop left currencyFormat at 3, which would put the sign behind the amount. With no
    // decimals 1234.5 rounds to 1,235, while a precision in the pattern overrides
    // currencyDecimals.
    numbers.currencyFormat = 0;
    numbers.currencyDecimals = 0;
    EXPECT_EQ(Format("%m|%.1m", { 1234.5, 1234.5 }, numbers), "$1,235|$1,234.5");
    // The invariant form, and a caller's decimal comma beside which "," cannot group.
    EXPECT_EQ(Format("%m", { 1234.5 }),
        "\xC2\xA4"
        "1,234.50");
    EXPECT_EQ(Format("%n", { 1234567.5 }, ','), "1.234.567,50");
    EXPECT_EQ(Format("%m", { -1234.5 }, ','),
        "(\xC2\xA4"
        "1.234,50)");
}

// The user's separators and currency form are read once per process, so each locale is checked
// in a child process started under it (built from the system's locale sources), against the C
// library's own texts for that locale: printf's grouping flag and strfmon.
TEST(Format, NumbersAndAmountsTakeTheUsersLocale)
{
    // Without the variable this is the parent; "unset" marks a child under C or POSIX, another
    // value a child under a built locale. This test must come first, because the next one asks
    // only whether the variable exists.
    if (const char* kind = std::getenv("ALBARIX_TEST_FORMAT_LOCALE");
        kind != nullptr && std::string(kind) == "unset") {
        // The C and POSIX locales leave every monetary setting unset: amounts take the
        // invariant form, two decimals included.
        const NumberFormat& numbers = RegionalNumberFormat();
        const NumberFormat invariant;
        EXPECT_EQ(numbers.currencyFormat, invariant.currencyFormat);
        EXPECT_EQ(numbers.negCurrFormat, invariant.negCurrFormat);
        EXPECT_EQ(numbers.currencyDecimals, invariant.currencyDecimals);
        EXPECT_EQ(Format("%m", { 1234.5 }, numbers),
            "\xC2\xA4"
            "1,234.50");
        EXPECT_EQ(Format("%m", { -1234.5 }, numbers),
            "(\xC2\xA4"
            "1,234.50)");
        // Returning here keeps a child from reaching the fork below and starting children of its
        // own.
        return;
    }
    if (std::getenv("ALBARIX_TEST_FORMAT_LOCALE") != nullptr) {
        // The empty name makes newlocale take the locale from the environment, where the parent's
        // fork has set LC_ALL.
        const locale_t loc = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(nullptr));
        ASSERT_NE(loc, static_cast<locale_t>(nullptr));
        const locale_t old = uselocale(loc);
        const NumberFormat& numbers = RegionalNumberFormat();
        EXPECT_EQ(RegionalDecimalSeparator(), localeconv()->decimal_point[0]);
        // Compared as a whole string, since a group separator can take several bytes in UTF-8.
        EXPECT_EQ(numbers.thousandSeparator, localeconv()->thousands_sep);
        // None of these values is a tie at two or three decimals. On a tie printf would round to
        // even and Format away from zero, and the texts would differ.
        for (const double v : { 1234567.891, -1234567.891, 0.5, -0.25, 999.004, 1e9, -12.0 }) {
            char expected[128];
            std::snprintf(expected, sizeof expected, "%'.2f", v);
            EXPECT_EQ(Format("%.2n", { v }, numbers), expected) << v;
            std::snprintf(expected, sizeof expected, "%.3f", v);
            EXPECT_EQ(Format("%.3f", { v }, numbers), expected) << v;
            // Here "%n" is strfmon's national currency form, the counterpart of "%m" in Format.
            // The assertion stops a failed call from leaving unusable text in the buffer for the
            // comparison.
            ASSERT_GT(strfmon_l(expected, sizeof expected, loc, "%n", v), 0);
            EXPECT_EQ(Format("%m", { v }, numbers), expected) << v;
        }
        // The thread must leave loc before it is freed; freeing a locale still in use is
        // undefined.
        uselocale(old);
        freelocale(loc);
        return;
    }
    // mkdtemp overwrites the X's in place, so this has to be a writable array.
    char dirTemplate[] = "/tmp/albarix-format-XXXXXX";
    ASSERT_NE(mkdtemp(dirTemplate), nullptr);
    const std::string dir = dirTemplate;
    // The destructor removes the directory on each return from the parent, failed assertions and
    // the skip included. A child that reaches execl or _exit does not run it, so the locales stay
    // for the next child.
    const struct Cleanup {
        std::string path;
        ~Cleanup() { std::filesystem::remove_all(path); }
    } cleanup { dir };
    const std::vector<std::string> locales = { "de_DE", "fr_FR", "en_US" };
    std::string make;
    for (const std::string& name : locales)
        make += "localedef -i " + name + " -f UTF-8 '" + dir + "/" + name
            + ".UTF-8' >/dev/null 2>&1 & ";
    // The localedef runs go on in the background together, and "wait" holds the shell until they
    // finish. A locale that could not be built shows up as a missing path in the loop below.
    std::system((make + "wait").c_str());
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    int checked = 0;
    for (const std::string& name : { "C", "POSIX", "de_DE", "fr_FR", "en_US" }) {
        const bool unset = name == "C" || name == "POSIX";
        if (!unset && !std::filesystem::exists(dir + "/" + name + ".UTF-8"))
            continue;
        // C and POSIX need no building and are not counted, so they cannot hide that no locale was
        // built.
        checked += unset ? 0 : 1;
        // A fork alone would inherit regional settings already read in this process; the exec that
        // follows starts afresh.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            setenv("ALBARIX_TEST_FORMAT_LOCALE", unset ? "unset" : "1", 1);
            setenv("LOCPATH", dir.c_str(), 1);
            setenv("LC_ALL", unset ? name.c_str() : (name + ".UTF-8").c_str(), 1);
            // The C library keeps the locale it loads from LOCPATH until exit; a leak checker
            // of a sanitizer build would count that against the child.
            const char* asan = std::getenv("ASAN_OPTIONS");
            // The option is appended to existing ones, so settings given for the run survive.
            setenv("ASAN_OPTIONS",
                ((asan != nullptr && *asan != '\0') ? std::string(asan) + ":detect_leaks=0"
                                                    : std::string("detect_leaks=0"))
                    .c_str(),
                1);
            const std::string filter = "--gtest_filter=Format.NumbersAndAmountsTakeTheUsersLocale";
            // execl returns only on failure. _exit then ends the child without flushing the output
            // buffers copied from the parent.
            execl(self.c_str(), self.c_str(), filter.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // An exit status exists only if the child ended normally, so a child killed by a signal is
        // caught here first.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << name << ": the child's checks failed (output above)";
    }
    // Decided after the loop, so the C and POSIX children have been checked even when the test
    // reports a skip.
    if (checked == 0)
        GTEST_SKIP() << "no locale sources to build the locales from";
}

TEST(Format, GeneralFloatText)
{
    // The rows sit on both sides of the switch to an exponent: 0.00001 stays plain and 0.0000099
    // does not; 15 integer digits fit precision 15, while 1e15 has 16. With precision 2, 3072 has
    // too many integer digits and becomes 3.1E3.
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

// Number texts round an exact decimal tie away from zero, as the formatter that the files come
// from does; values just off a tie (0.35 is stored a little below) round to the nearest.
TEST(Format, NumberTextsRoundADecimalTieAwayFromZero)
{
    // This value has 16 significant digits ending in 5, so cutting it to 15 is an exact tie: away
    // from zero gives ...813, half to even would give ...812.
    const double widened = static_cast<double>(653.7042236328125f);
    ASSERT_EQ(widened, 653.7042236328125);
    // 0.49999999999999994 would come out as 1 if a half were added before truncating, since that
    // sum rounds to 1.0. For 9.5 with one digit the carry moves into the exponent, giving 1E+001.
    struct Case {
        const char* fmt;
        double value;
        const char* expected;
    } cases[] = {
        { "%g", widened, "653.704223632813" },
        { "%.1f", 0.25, "0.3" },
        { "%.2f", 0.125, "0.13" },
        { "%.2f", -0.125, "-0.13" },
        { "%.0f", 0.5, "1" },
        { "%.0f", 2.5, "3" },
        { "%.0f", 0.49999999999999994, "0" },
        { "%.1f", 0.35, "0.3" },
        { "%.1f", 0.45, "0.5" },
        { "%.2f", 1234567890123.125, "1234567890123.13" },
        { "%.2n", 1234567890123.125, "1,234,567,890,123.13" },
        { "%.1n", 999.95, "1,000.0" }, // stored a little above
        { "%.1n", -0.05, "-0.1" },
        { "%.0n", 999.5, "1,000" },
        { "%.2e", 0.125, "1.3E-001" },
        { "%.15e", 1234567890123.125, "1.23456789012313E+012" },
        { "%.3e", 9.995, "9.99E+000" }, // stored a little below
        { "%.1e", 9.5, "1E+001" },
        { "%.2g", 0.125, "0.13" },
        { "%.1g", 0.25, "0.3" },
        { "%.15g", 1234567890123.125, "1234567890123.13" },
        { "%.1g", -0.5, "-0.5" },
        { "%.2f", 5e-324, "0.00" },
        { "%.0f", 1e22, "10000000000000000000000" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Format(c.fmt, { c.value }), c.expected) << c.fmt << " " << c.value;
    EXPECT_EQ(FloatToStrGeneral(widened, 15), "653.704223632813");
    EXPECT_EQ(FloatToStrGeneral(0.125, 2), "0.13");
    EXPECT_EQ(FloatToStrGeneral(0.5, 1), "0.5");
    EXPECT_EQ(FloatToStrGeneral(2.5, 1), "3");
    EXPECT_EQ(FloatToStrGeneral(-1234567890123.125, 15), "-1234567890123.13");
    // 2^-20 is exactly 9.5367431640625E-7, 14 digits, so 13 digits leave a tie.
    EXPECT_EQ(FloatToStrGeneral(std::ldexp(1.0, -20), 13), "9.536743164063E-7");
}

// Every single-precision value widened to double, against printf: where the cut falls exactly
// on a tie, the text is printf's text for the next double away from zero (a nudge far smaller
// than the last kept digit), elsewhere printf's own.
TEST(Format, FifteenDigitTextsOfWidenedFloatsAgainstPrintf)
{
    // A fixed seed repeats the same sample on each run; the unsigned arithmetic wraps by
    // definition.
    std::uint32_t seed = 12345;
    int ties = 0;
    for (int n = 0; n < 20000; ++n) {
        seed = seed * 1664525u + 1013904223u;
        // The shift leaves 24 bits, as many as a float's significand holds, so the conversion and
        // the division are exact. The exponent runs from -20 to 19.
        const float f = std::ldexp(static_cast<float>(seed >> 8) / 16777216.0f, (n % 40) - 20);
        const double v = n % 2 == 0 ? f : -f;
        if (v == 0)
            continue;
        char exact[128];
        // The values are multiples of 2^-44, so 80 decimals show them exactly. fabs drops the
        // sign, which would shift the offsets below.
        std::snprintf(exact, sizeof exact, "%.80e", std::fabs(v));
        // Index 0 is the first digit, 1 the point and 2 to 15 the next 14 digits. The cut starts
        // at the 16th digit and takes the remaining 66, stopping before the exponent.
        const std::string after = std::string(exact).substr(16, 81 - 15);
        const bool tie = after.find_first_not_of('0', 1) == std::string::npos && after[0] == '5';
        ties += tie ? 1 : 0;
        // One step away from zero puts the value just past the tie, so printf rounds it outward;
        // 1e300 only gives the direction.
        const double probe = tie ? std::nextafter(v, v < 0 ? -1e300 : 1e300) : v;
        char expected[64];
        // printf counts decimals and Format counts all digits, so "%.14E" matches "%.15e".
        std::snprintf(expected, sizeof expected, "%.14E", probe);
        const std::string got = Format("%.15e", { v });
        const std::string expectedText(expected);
        // Only the digits are compared, because Format writes three exponent digits where printf
        // writes at least two.
        ASSERT_EQ(got.substr(0, got.find('E')), expectedText.substr(0, expectedText.find('E')))
            << exact;
    }
    EXPECT_GT(ties, 100); // the sample does reach the ties it is about
}

TEST(Format, RoundIsHalfToEven)
{
    // Unlike the number texts, Round sends a tie to the even neighbour: 2.5 gives 2 here, while
    // "%.0f" gives "3".
    const std::pair<double, int64_t> cases[] = { { 0.5, 0 }, { 1.5, 2 }, { 2.5, 2 }, { -0.5, 0 },
        { -1.5, -2 }, { 2.4999, 2 }, { 2.5001, 3 } };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(Round(value), expected) << value;
}
