/*
 * Parses single SSA override blocks into a TSsaTag and checks which codes were set, with what
 * values. The main test runs each block through parse, turns the resulting flags and values into
 * one string with Codes and compares that string, so a code set by mistake fails a row just as a
 * missing one does. Further tests cover the number reader's fallback rules and the way Transform
 * carries parsed codes into a TDrawContext.
 */
#include "U_SsaTag.h"

#include "SttTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

class SsaTag : public ::testing::Test {
protected:
    static void SetUpTestSuite() { stt_test::StartGuiApplication(); }
};

// What a block sets, as text: "b1 i0 an6 x11 y20 r46 sx120 sy100 sp3 s1 u0 fn<name> fs8".
std::string Codes(const TSsaTag& t)
{
    std::string s;
    // The output follows the order of the calls below, not the order in the block: a block giving
    // the font name before bold still reads back as "b1 fn<DejaVu Sans>".
    auto add = [&](bool set, const std::string& v) {
        if (set)
            s += (s.empty() ? "" : " ") + v;
    };
    add(t.Bold, "b" + std::to_string(t.BoldValue));
    add(t.Italic, "i" + std::to_string(t.ItalicValue));
    add(t.Align, "an" + std::to_string(t.AlignValue));
    add(t.PosX, "x" + std::to_string(t.PosXValue));
    add(t.PosY, "y" + std::to_string(t.PosYValue));
    add(t.Rotation, "r" + std::to_string(t.RotationValue));
    add(t.ScaleX, "sx" + std::to_string(t.ScaleXValue));
    add(t.ScaleY, "sy" + std::to_string(t.ScaleYValue));
    add(t.Spacing, "sp" + std::to_string(t.SpacingValue));
    add(t.Strikeout, "s" + std::to_string(t.StrikeoutValue));
    add(t.Underline, "u" + std::to_string(t.UnderlineValue));
    add(t.FontName, "fn<" + t.FontNameValue + ">");
    add(t.FontSize, "fs" + std::to_string(t.FontSizeValue));
    return s;
}

} // namespace

TEST_F(SsaTag, OverrideCodes)
{
    // Alignments come out in the older SSA numbering: keypad 8 (top centre) becomes 6 and keypad 4
    // (middle left) becomes 9, while "\a5" is taken as it is. Halves round to even, so 2.5 gives 2
    // and 45.5 gives 46. Without a number, "\fscy" falls back to 100 and "\frz" to 0, but "\fs"
    // sets nothing.
    struct Case {
        const char* text;
        const char* codes;
    } cases[] = {
        { "{\\b1\\i0}", "b1 i0" },
        { "{\\s1\\u0\\sx}", "s0 u0" },
        { "{\\an8}", "an6" },
        { "{\\an4}", "an9" },
        { "{\\an0}", "" },
        { "{\\an10}", "" },
        { "{\\anx}", "" },
        { "{\\a5}", "an5" },
        { "{\\a}", "" },
        { "{\\pos(10.6,-20)}", "x11 y20" },
        { "{\\pos(1,2.5)}", "x1 y2" },
        { "{\\pos(1,x)}", "" },
        { "{\\pos(a,2)}", "" },
        { "{\\pos(1 2)}", "" },
        { "{\\fscx120\\fs8}", "sx120 fs8" },
        { "{\\fscy}", "sy100" },
        { "{\\frz45.5}", "r46" },
        { "{\\fr-30}", "r-30" },
        { "{\\frz}", "r0" },
        { "{\\fsp3}", "sp3" },
        { "{\\fspx}", "" },
        { "{\\fs}", "" },
        { "{\\fsbig\\b1}", "b1" },
        { "{\\fnDejaVu Sans\\b1}", "b1 fn<DejaVu Sans>" },
        // Codes the reader does not know end the block's reading.
        { "{\\c&H0000FF&\\b1}", "" },
        { "{\\N\\b1}", "" },
        { "{\\b700\\i1}", "" },
        // Four-letter "\f" codes it does not know are passed over.
        { "{\\fax5\\b1}", "b1" },
        // Text before the first code, and blocks without codes.
        { "{  note\\i1}", "i1" },
        { "{a comment}", "" },
        { "{}", "" },
    };
    for (const Case& c : cases) {
        const std::string text = c.text;
        TSsaTag tag;
        ASSERT_TRUE(tag.parse(text, 0, int(text.size()))) << c.text;
        EXPECT_EQ(Codes(tag), c.codes) << c.text;
        EXPECT_FALSE(tag.EndTag()) << c.text;
        EXPECT_EQ(tag.Size(), int(text.size())) << c.text;
        // A clone carries the codes.
        auto clone = tag.Clone();
        // The cast to a reference throws std::bad_cast if the clone has another type, which also
        // fails the test.
        EXPECT_EQ(Codes(dynamic_cast<TSsaTag&>(*clone)), c.codes) << c.text;
    }
}

TEST_F(SsaTag, NumbersOfCodes)
{
    struct Case {
        const char* text;
        double fallback, value;
    } cases[] = {
        { "12", 0, 12 },
        { "-3", 0, -3 },
        { "1,5", 0, 1.5 },
        { "1.5.3", 0, 15.3 }, // only the last separator counts
        { "ab12,5x", 0, 12.5 },
        { "", 7, 7 },
        { "--", 9, 9 },
        { "4-2", 9, 9 },
    };
    // Comma and point both serve as the decimal separator, and letters are skipped. Text that
    // yields no valid number, such as "4-2", returns the fallback.
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(SsaStrToFloat(c.text, c.fallback), c.value) << c.text;
}

TEST_F(SsaTag, EffectsOnTheDrawingState)
{
    const std::string text = "{\\b1\\i0\\u1\\s1\\fsp260\\fnMono\\fs15\\frz-20\\fscx50\\fscy70}";
    TSsaTag tag;
    ASSERT_TRUE(tag.parse(text, 0, int(text.size())));
    TDrawContext c;
    c.Font.Style = stt::fsItalic;
    tag.Transform(c);
    // The context starts italic, so the missing italic bit shows that "\i0" clears a style instead
    // of leaving it alone.
    EXPECT_EQ(c.Font.Style, stt::fsBold | stt::fsUnderline | stt::fsStrikeOut);
    // Spacing keeps only the low byte: 260 becomes 4.
    EXPECT_EQ(c.Spacing, 260 & 0xFF);
    EXPECT_EQ(c.Font.Name, "Mono");
    EXPECT_EQ(c.Font.Height, -20); // 15 points at 96 pixels per inch
    EXPECT_EQ(c.Rotation, -20);
    EXPECT_EQ(c.ScaleX, 50);
    EXPECT_EQ(c.ScaleY, 70);
    // Alignment and position are the layout's: the state keeps its pen.
    const std::string placed = "{\\an5\\pos(3,4)}";
    ASSERT_TRUE(tag.parse(placed, 0, int(placed.size())));
    TDrawContext d;
    d.X = 9;
    tag.Transform(d);
    EXPECT_EQ(d.X, 9);
    EXPECT_EQ(d.Y, 0);
}
