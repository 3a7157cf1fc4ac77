// The value texts of node files: numbers, Booleans, colours, vectors, rotations and the four
// array kinds, read through the field elements a node writes.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <random>

#include "KivoSampleNodes.h"

namespace {

// One field element as a node writes it, for the sample node's field `name`.
std::unique_ptr<TKivo_XmlElem> ElementOf(const TKivo_Node& node, const char* name)
{
    return node.GetField(name)->GenXML(name, nullptr);
}

std::string Attrs(const TKivo_XmlElem& e)
{
    std::string out;
    for (const auto& [k, v] : e.Props)
        out += k + "=" + v + ";";
    return out;
}

std::unique_ptr<TKivo_XmlElem> Elem(
    const char* name, std::initializer_list<std::pair<const char*, const char*>> props)
{
    auto e = std::make_unique<TKivo_XmlElem>(name);
    for (const auto& [k, v] : props)
        e->AddProp(k, v);
    return e;
}

TEST(KivoFieldText, NumbersUseTheGeneralFormWithAPoint)
{
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        { 0.5, "0.5" },
        { -2.25, "-2.25" },
        { 3, "3" },
        { 1e-6, "1E-6" },
        { 0.0001, "0.0001" },
        { 1e20, "1E20" },
        { 123456789012345.0, "123456789012345" },
        { 0.1f, "0.100000001490116" },
        { 1.0 / 3, "0.333333333333333" },
        // A decimal tie at the last digit rounds away from zero, as files written on Windows
        // hold it (a single-precision field widened to double).
        { 653.7042236328125f, "653.704223632813" },
        { 1234567890123.125, "1234567890123.13" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(KivoFloatToText(c.value), c.text) << c.value;
}

// Files written under a comma-decimal locale open anywhere, and this program's own locale does
// not change what it writes.
// Files written under a comma-decimal locale open anywhere, and the locale this program runs
// under does not change what it writes. Every comma-decimal locale the machine has is tried.
TEST(KivoFieldText, NumbersReadWithPointOrCommaWhateverTheLocale)
{
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = old ? old : "C";
    for (const char* locale : { "C", "de_DE.UTF-8", "fr_FR.UTF-8", "ru_RU.UTF-8" }) {
        if (std::setlocale(LC_NUMERIC, locale) == nullptr)
            continue;
        EXPECT_EQ(KivoFloatToText(0.5), "0.5") << locale;
        EXPECT_EQ(KivoFloatToText(-1234.125), "-1234.125") << locale;
        EXPECT_EQ(KivoTextToFloat("0,5"), 0.5) << locale;
        EXPECT_EQ(KivoTextToFloat("0.5"), 0.5) << locale;
        EXPECT_EQ(KivoTextToFloat(" -1,25E-3 "), -1.25e-3) << locale;
        EXPECT_EQ(KivoTextToFloat("+7"), 7.0) << locale;
    }
    std::setlocale(LC_NUMERIC, saved.c_str());
}

// Whatever the writer writes, the reader reads: its 15 digits round the largest Doubles past
// the largest finite one, and infinities and NaN have words of their own.
TEST(KivoFieldText, EveryWrittenNumberReadsBack)
{
    constexpr double kMax = std::numeric_limits<double>::max();
    struct Case {
        double value;
        const char* text;
        double readBack;
    } const cases[] = {
        { kMax, "1.79769313486232E308", kMax },
        { -kMax, "-1.79769313486232E308", -kMax },
        { std::nextafter(kMax, 0.0), "1.79769313486232E308", kMax },
        { 1.7976931348623e308, "1.7976931348623E308", 1.7976931348623e308 },
        { std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324",
            std::numeric_limits<double>::denorm_min() },
        { std::numeric_limits<double>::min(), "2.2250738585072E-308", 2.2250738585072e-308 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KivoFloatToText(c.value), c.text) << c.text;
        EXPECT_EQ(KivoTextToFloat(c.text), c.readBack) << c.text;
    }
    // Past what the writer's rounding can reach is not a number this program wrote, and no
    // value of a file is infinite or not a number.
    for (const char* bad : { "1.79769313486233E308", "-1.8E308", "1E309", "1E-400", "INF", "-INF",
             "inf", "infinity", "NAN", "nan", "-nan", "nan(1)" })
        EXPECT_THROW(KivoTextToFloat(bad), EKivoReadError) << bad;
}

TEST(KivoFieldText, BadNumbersRaise)
{
    for (const char* bad :
        { "", " ", "abc", "1,5.5", "1.2.3", "1e", "--1", "+-1", "1 2", "0x10", "1;2", "1e999" })
        EXPECT_THROW(KivoTextToFloat(bad), EKivoReadError) << bad;
    for (const char* bad :
        { "", "1.5", "2147483648", "-2147483649", "12a", "a", "+", "+-1", "-+1", "++1" })
        EXPECT_THROW(KivoTextToInt(bad), EKivoReadError) << bad;
    EXPECT_EQ(KivoTextToInt("-2147483648"), INT32_MIN);
    EXPECT_EQ(KivoTextToInt(" +12 "), 12);
}

TEST(KivoFieldText, EveryKindWritesItsAttributes)
{
    auto n = New<TKivoTest_Sample>();
    n->s = "a&b \"c\"";
    n->b = true;
    n->d = 0.5;
    n->i = -42;
    n->c = MakeColor4b(1, 2, 3, 255);
    n->v = MakeVector3f(1, 2.5f, 0);
    n->r = MakeRotationf(0, 1, 0, 1.5f);
    n->sv = { "a", "b", "c" };
    n->dv = { 0.5, -1, 1e-6 };
    n->cv = { MakeColor4b(1, 2, 3, 4), MakeColor4b(255, 0, 0, 255) };
    n->vv = { MakeVector3f(1, 2, 3), MakeVector3f(0.5f, 0, -1) };
    struct Case {
        const char* field;
        const char* attrs;
    } cases[] = {
        { "Text", "Value=a&b \"c\";" },
        { "Flag", "Value=TRUE;" },
        { "Number", "Value=0.5;" },
        { "Count", "Value=-42;" },
        { "Colour", "R=1;G=2;B=3;A=255;" },
        { "Position", "X=1;Y=2.5;Z=0;" },
        { "Rotation", "A=1.5;X=0;Y=1;Z=0;" },
        { "Strings", "Value='a';'b';'c';" },
        { "Numbers", "Value=0.5; -1; 1E-6;" },
        { "Colours", "Value=1, 2, 3, 4; 255, 0, 0, 255;" },
        { "Positions", "Value=1, 2, 3; 0.5, 0, -1;" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Attrs(*ElementOf(*n, c.field)), c.attrs) << c.field;

    // Empty arrays and FALSE.
    auto e = New<TKivoTest_Sample>();
    for (const char* f : { "Strings", "Numbers", "Colours", "Positions" })
        EXPECT_EQ(Attrs(*ElementOf(*e, f)), "Value=;") << f;
    EXPECT_EQ(Attrs(*ElementOf(*e, "Flag")), "Value=FALSE;");
}

TEST(KivoFieldText, ReadingFollowsTheValueRules)
{
    auto n = New<TKivoTest_Sample>();
    struct BoolCase {
        const char* text;
        bool value;
    } bools[] = { { "TRUE", true }, { "true", true }, { "True", true }, { "tRUE", true },
        { "FALSE", false }, { "yes", false }, { "1", false }, { " TRUE", false }, { "", false } };
    for (const BoolCase& c : bools) {
        n->b = !c.value;
        n->GetField("Flag")->Assign(*Elem("Flag", { { "Value", c.text } }));
        EXPECT_EQ(n->b, c.value) << c.text;
    }

    // Colour components keep their low 8 bits.
    n->GetField("Colour")->Assign(
        *Elem("Colour", { { "R", "300" }, { "G", "-1" }, { "B", "256" }, { "A", "255" } }));
    EXPECT_EQ(n->c.r, 44);
    EXPECT_EQ(n->c.g, 255);
    EXPECT_EQ(n->c.b, 0);
    EXPECT_EQ(n->c.a, 255);

    // The rotation carries its angle in "A", whatever the attribute order in the file.
    n->GetField("Rotation")
        ->Assign(*Elem("Rotation", { { "X", "1" }, { "Y", "0" }, { "Z", "0,5" }, { "A", "3.5" } }));
    EXPECT_EQ(n->r.a, 3.5f);
    EXPECT_EQ(n->r.x, 1.0f);
    EXPECT_EQ(n->r.z, 0.5f);

    // The writer's 15 digits round the largest Single up; that text is the largest Single again.
    constexpr float kLargest = std::numeric_limits<float>::max();
    ASSERT_EQ(KivoFloatToText(kLargest), "3.40282346638529E38");
    n->GetField("Position")
        ->Assign(*Elem("Position",
            { { "X", "3.40282346638529E38" }, { "Y", "0" }, { "Z", "-3.40282346638529E38" } }));
    EXPECT_EQ(n->v.x, kLargest);
    EXPECT_EQ(n->v.z, -kLargest);

    // Arrays: blanks around parts are ignored; a comma decimal separator is never followed by a
    // blank, so it does not split components.
    n->GetField("Numbers")->Assign(*Elem("Numbers", { { "Value", " 0,5 ;  1.5; -2 " } }));
    EXPECT_EQ(n->dv, (AOD { 0.5, 1.5, -2 }));
    n->GetField("Positions")->Assign(*Elem("Positions", { { "Value", "1,5, 2, 3; 4, 5,25, 6" } }));
    ASSERT_EQ(n->vv.size(), 2u);
    EXPECT_EQ(n->vv[0].x, 1.5f);
    EXPECT_EQ(n->vv[1].y, 5.25f);
    n->GetField("Colours")->Assign(*Elem("Colours", { { "Value", "1, 2, 3, 4; 300, 0, 0, 255" } }));
    ASSERT_EQ(n->cv.size(), 2u);
    EXPECT_EQ(n->cv[1].r, 44);
    n->GetField("Strings")->Assign(*Elem("Strings", { { "Value", "'a';'b';'c'" } }));
    EXPECT_EQ(n->sv, (AOWS { "a", "b", "c" }));
    for (const char* f : { "Strings", "Numbers", "Colours", "Positions" })
        n->GetField(f)->Assign(*Elem(f, { { "Value", "" } }));
    EXPECT_TRUE(n->sv.empty() && n->dv.empty() && n->cv.empty() && n->vv.empty());
}

TEST(KivoFieldText, MissingAttributesAndBadTextsRaise)
{
    auto n = New<TKivoTest_Sample>();
    struct Case {
        const char* field;
        std::vector<std::pair<const char*, const char*>> props;
    } cases[] = {
        { "Text", {} },
        { "Flag", { { "value", "TRUE" } } },
        { "Number", { { "Value", "x" } } },
        { "Count", { { "Value", "1.5" } } },
        { "Colour", { { "R", "1" }, { "G", "2" }, { "B", "3" } } },
        { "Colour", { { "R", "1" }, { "G", "2" }, { "B", "3" }, { "A", "z" } } },
        { "Position", { { "X", "1" }, { "Z", "1" } } },
        { "Rotation", { { "X", "1" }, { "Y", "1" }, { "Z", "1" } } },
        { "Numbers", { { "Value", "1;2" } } },
        { "Numbers", { { "Value", "1; ; 2" } } },
        { "Colours", { { "Value", "1, 2, 3" } } },
        { "Positions", { { "Value", "1, 2, 3, 4" } } },
        // Past the range of a Single: an infinity, which no file may hold.
        { "Position", { { "X", "1" }, { "Y", "3.5E38" }, { "Z", "1" } } },
        { "Rotation", { { "A", "-1E39" }, { "X", "1" }, { "Y", "1" }, { "Z", "1" } } },
        { "Positions", { { "Value", "1, 2, 1E300" } } },
        { "Number", { { "Value", "nan" } } },
        { "Numbers", { { "Value", "1; inf" } } },
        // Lists of texts that do not read whole.
        { "Strings", { { "Value", "1,2,3" } } },
        { "Strings", { { "Value", "'a';'b" } } },
        { "Strings", { { "Value", "'a';x'b'" } } },
        { "Strings", { { "Value", "'a';;'b'" } } },
    };
    for (const Case& c : cases) {
        auto e = std::make_unique<TKivo_XmlElem>(c.field);
        for (const auto& [k, v] : c.props)
            e->AddProp(k, v);
        EXPECT_THROW(n->GetField(c.field)->Assign(*e), EKivoReadError) << c.field;
    }
}

// The reader of string arrays as files have always been read: an item ends at the first quote
// not preceded by a backslash (a backslash that is the item's first character does not count).
AOWS OldStringArrayReader(std::string_view t)
{
    AOWS out;
    size_t i = 0;
    while (i < t.size() && t[i] == ' ')
        ++i;
    while (i < t.size() && t[i] == '\'') {
        const size_t start = ++i;
        size_t end = std::string_view::npos;
        for (size_t k = start; k < t.size() && end == std::string_view::npos; ++k) {
            const bool shielded = k > start + 1 && t[k - 1] == '\\';
            if (t[k] == '\'' && !shielded)
                end = k;
        }
        if (end == std::string_view::npos)
            break;
        out.emplace_back(t.substr(start, end - start));
        i = end + 1;
        while (i < t.size() && t[i] == ' ')
            ++i;
        if (i < t.size() && t[i] == ';')
            ++i;
        while (i < t.size() && t[i] == ' ')
            ++i;
    }
    return out;
}

std::string OldStringArrayWriter(const AOWS& items)
{
    std::string out;
    for (size_t i = 0; i < items.size(); ++i)
        out += (i ? ";'" : "'") + items[i] + "'";
    return out;
}

std::string RandomItem(std::mt19937& rng, size_t maxLen)
{
    static const char alphabet[] = { 'a', '\'', '\\', ';', ' ', ',' };
    std::string s(rng() % (maxLen + 1), ' ');
    for (char& c : s)
        c = alphabet[rng() % sizeof alphabet];
    return s;
}

TEST(KivoFieldText, StringArraysRoundTripWhateverTheyHold)
{
    const AOWS named[] = {
        { "O'Brien", "C:\\photos\\", "\\", "\\\\", "'", "''", "a\\'b", "\\'x", "", "a;b", " x " },
        { "" },
        { "", "" },
        { "it's", "end\\" },
    };
    for (const AOWS& items : named)
        EXPECT_EQ(KivoTextToStringArray(KivoStringArrayToText(items)), items);

    std::mt19937 rng(6);
    for (int round = 0; round < 20000; ++round) {
        AOWS items(rng() % 4);
        for (auto& s : items)
            s = RandomItem(rng, 6);
        ASSERT_EQ(KivoTextToStringArray(KivoStringArrayToText(items)), items)
            << KivoStringArrayToText(items);
    }
}

// Every list that the older form stored correctly is written byte for byte as before and reads
// the same as it always did.
TEST(KivoFieldText, StringArraysKeepTheOlderForm)
{
    std::mt19937 rng(61);
    int checked = 0;
    for (int round = 0; round < 20000; ++round) {
        AOWS items(rng() % 4);
        for (auto& s : items)
            s = RandomItem(rng, 6);
        const std::string old = OldStringArrayWriter(items);
        if (OldStringArrayReader(old) != items)
            continue; // the older form lost this list
        ++checked;
        ASSERT_EQ(KivoStringArrayToText(items), old);
        ASSERT_EQ(KivoTextToStringArray(old), items) << old;
    }
    EXPECT_GT(checked, 1000);
    // Lenient input the older reader took: blanks around items and separators, and a quote
    // inside an item that the older writer put there as it stood.
    EXPECT_EQ(KivoTextToStringArray("  'a' ; 'b';'c'"), (AOWS { "a", "b", "c" }));
    EXPECT_EQ(KivoTextToStringArray("'a' 'b'; "), (AOWS { "a", "b" }));
    EXPECT_EQ(KivoTextToStringArray("'it's';'O'Brien'"), (AOWS { "it's", "O'Brien" }));
    // A list that does not read whole is refused rather than cut short: an item without its
    // closing quote, anything but a quoted item.
    for (const char* damaged : { "'a';'b", "'a';x'b'", "1,2,3", "'a';;'b'", "'", "x" })
        EXPECT_THROW(KivoTextToStringArray(damaged), EKivoReadError) << damaged;
}

TEST(KivoFieldText, ValueHelpers)
{
    const TColor4b c = MakeColor4b(0x12, 0xAB, 0x0F, 0x80);
    EXPECT_EQ(Color4bToHex(c), "12AB0F");
    EXPECT_EQ(Color4bToHexARGB(c), "8012AB0F");
    EXPECT_EQ(Color4bToColor(c), 0x12u + 256u * 0xAB + 65536u * 0x0F);
    const TColor4b back = ColorToColor4b(Color4bToColor(c));
    EXPECT_TRUE(back.r == 0x12 && back.g == 0xAB && back.b == 0x0F && back.a == 255);
    TColor4b d = c;
    d.Color = 99;
    EXPECT_TRUE(Color4bEqual(c, d));
    d.a = 0;
    EXPECT_TRUE(Color4bNotEqual(c, d));
    TKivo_Font f1 { "Arial", 10, 0, c, 1.5f, c };
    TKivo_Font f2 = f1;
    EXPECT_FALSE(FontNotEqual(f1, f2));
    f2.Family = "arial";
    EXPECT_TRUE(FontNotEqual(f1, f2));
    f2 = f1;
    f2.OutLineColor.g = 1;
    EXPECT_TRUE(FontNotEqual(f1, f2));
}

} // namespace
