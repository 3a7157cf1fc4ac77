#include "U_SrtTagParser.h"

#include "SttTestSupport.h"
#include "U_SrtTags.h"
#include "U_SsaTag.h"
#include "U_TypeSetting.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class SrtTagParser : public ::testing::Test {
protected:
    static void SetUpTestSuite() { stt_test::StartGuiApplication(); }
};

// A block as «own text» after its class name (none for a plain block, which always shows its
// text), then its children in brackets: "TSrtITag(«a», TSrtBTag«c»)".
std::string Dump(const TSrtBloc& b)
{
    const bool plain = std::string(b.ClassName()) == "TSrtBloc";
    std::string s = plain ? "" : b.ClassName();
    if (!b.Text().empty() || (plain && b.BlocList().Count() == 0))
        s += "«" + b.Text() + "»";
    if (b.BlocList().Count() > 0) {
        s += "(";
        for (int i = 0; i < b.BlocList().Count(); ++i)
            s += (i ? ", " : "") + Dump(*b.BlocList().GetItem(i));
        s += ")";
    }
    return s;
}

std::string ParseDump(const std::string& text, bool clean = false)
{
    TSrtBloc root(text);
    EXPECT_EQ(root.parse(), "") << text;
    if (clean)
        root.CleanBlankCharacters(root);
    return Dump(root);
}

int Depth(const TSrtBloc& b)
{
    int d = 0;
    for (int i = 0; i < b.BlocList().Count(); ++i)
        d = std::max(d, Depth(*b.BlocList().GetItem(i)));
    return d + 1;
}

} // namespace

TEST_F(SrtTagParser, TreesOfExampleTexts)
{
    struct Case {
        const char* text;
        bool clean;
        const char* tree;
    } cases[] = {
        { "a <i>b</i> c", false, "(«a », TSrtITag(«b»), « c»)" },
        { "<i>a<b>c</b></i>d", false, "(TSrtITag(«a», TSrtBTag(«c»)), «d»)" },
        // From "<" to "}" is read as an override block: not drawn.
        { "a < b } c", false, "(«a », TSsaTag« c»)" },
        { "<i>a{\\b1}b</i>c", false, "(TSrtITag(«a», TSsaTag(«b», TSrtITag«c»)))" },
        { "<i></i>x", false, "(TSrtITag, «x»)" },
        // A stray closing tag opens a block of its kind.
        { "<b>x</i>y", false, "(TSrtBTag(«x», TSrtITag«y»))" },
        { "</b>x</b>y", false, "(TSrtBTag(«x»), «y»)" },
        { "x<br>  y", true, "(«x», TSrtBRTag, «y»)" },
        { "x   <br>y", true, "(«x», TSrtBRTag, «y»)" },
        { "x </br> <i> y</i>  ", true, "(«x», TSrtBRTag, «», TSrtITag(«y»), «»)" },
        { "x<br>  y", false, "(«x», TSrtBRTag, «  y»)" },
        { "text{\\i1}", false, "(«text», TSsaTag)" },
        { "plain text", false, "«plain text»" },
        { "", false, "«»" },
        // The opening character is not looked at for the named tags; names match in any case.
        { "{i>x</I>y", false, "(TSrtITag(«x»), «y»)" },
        { "a<BR>b<!b>c</!B>", false, "(«a», TSrtBRTag, «b», TSrtNBTag(«c»))" },
        { "<font size=\"3\" face=\"Arial\" color=\"#FF0000\">red</font> x", false,
            "(TSrtFontTag(«red»), « x»)" },
        // Not tags: an unknown name, a bad colour, a font tag opened by "{", a last "<".
        { "<x>y", false, "«<x>y»" },
        { "<font color=\"#ZZ0000\">x", false, "«<font color=\"#ZZ0000\">x»" },
        { "<fontx>y", false, "«<fontx>y»" },
        { "y<", false, "«y<»" },
        // A slash after "{" belongs to the override block, which is not drawn.
        { "{/b1}x", false, "(TSsaTag«x»)" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseDump(c.text, c.clean), c.tree) << c.text;
}

TEST_F(SrtTagParser, TagSizes)
{
    struct Case {
        const char* text;
        int at;
        const char* kind; // null: no tag
        bool end;
        int size;
    } cases[] = {
        { "<br>", 0, "TSrtBRTag", false, 4 },
        { "</br>", 0, "TSrtBRTag", true, 5 },
        { "<i>", 0, "TSrtITag", false, 3 },
        { "</i>", 0, "TSrtITag", true, 4 },
        { "{u>", 0, "TSrtUTag", false, 3 },
        { "<s>", 0, "TSrtSTag", false, 3 },
        { "<!i>", 0, "TSrtNITag", false, 4 },
        { "</!s>", 0, "TSrtNSTag", true, 5 },
        { "<font>", 0, "TSrtFontTag", false, 6 },
        { "</FONT>", 0, "TSrtFontTag", true, 7 },
        { "<font size=\"12\">x", 0, "TSrtFontTag", false, 16 },
        { "{\\b1}", 0, "TSsaTag", false, 5 },
        { "text{\\i1}", 4, "TSsaTag", false, 5 },
        { "{}", 0, "TSsaTag", false, 2 },
        { "{/b1}", 0, "TSsaTag", false, 5 },
        { "<i", 0, nullptr, false, 0 },
        { "<x>", 0, nullptr, false, 0 },
        { "{ no brace", 0, nullptr, false, 0 },
    };
    for (const Case& c : cases) {
        const std::string text = c.text;
        TSrtTag* tag = SrtTagFactory->parse(text, c.at, int(text.size()));
        if (!c.kind) {
            EXPECT_EQ(tag, nullptr) << c.text;
            continue;
        }
        ASSERT_NE(tag, nullptr) << c.text;
        EXPECT_STREQ(tag->ClassName(), c.kind) << c.text;
        EXPECT_EQ(tag->EndTag(), c.end) << c.text;
        EXPECT_EQ(tag->Size(), c.size) << c.text;
    }
}

TEST_F(SrtTagParser, FontTagAttributes)
{
    struct Case {
        const char* text;
        bool size;
        int size_value;
        const char* face; // null: no face
        bool color;
        TColor32 color_value;
    } cases[] = {
        { "<font size=\"12\" face=\"Serif\" color=\"#FF8000\">", true, 12, "Serif", true,
            0xFFFF8000u },
        { "<FONT COLOR = \"#40102030\">", false, 0, nullptr, true, 0xBF102030u },
        { "<font color=\"\">", false, 0, nullptr, true, 0xFF000000u },
        // A value without quotes is passed over.
        { "<font size=12 face=\"Serif\">", false, 0, "Serif", false, 0 },
        { "<font weight=\"3\" face=\"Mono\">", false, 0, "Mono", false, 0 },
    };
    for (const Case& c : cases) {
        TSrtFontTag tag;
        const std::string text = c.text;
        ASSERT_TRUE(tag.parse(text, 0, int(text.size()))) << c.text;
        EXPECT_EQ(tag.FFontSize, c.size) << c.text;
        if (c.size) {
            EXPECT_EQ(tag.FFontSizeValue, c.size_value) << c.text;
        }
        EXPECT_EQ(tag.FFontFace, c.face != nullptr) << c.text;
        if (c.face) {
            EXPECT_EQ(tag.FFontFaceValue, c.face) << c.text;
        }
        EXPECT_EQ(tag.FFont_Color_Defined, c.color) << c.text;
        if (c.color) {
            EXPECT_EQ(tag.FFontColorValue.Color32, c.color_value) << c.text;
        }
    }
    // A size that is no number keeps what the tag read before.
    TSrtFontTag tag;
    std::string text = "<font size=\"7\">";
    ASSERT_TRUE(tag.parse(text, 0, int(text.size())));
    text = "<font size=\"big\">";
    ASSERT_TRUE(tag.parse(text, 0, int(text.size())));
    EXPECT_TRUE(tag.FFontSize);
    EXPECT_EQ(tag.FFontSizeValue, 7);
    // Clone freezes the values, not the size read.
    auto clone = tag.Clone();
    auto* font = dynamic_cast<TSrtFontTag*>(clone.get());
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->FFontSizeValue, 7);
    EXPECT_EQ(font->FSize, 4);
}

TEST_F(SrtTagParser, LineCountAndColouredText)
{
    struct Case {
        const char* text;
        int lines;
        bool coloured;
    } cases[] = {
        { "a<br>b</br>c", 2, true },
        { "<i>a<br>b</i>", 1, true },
        { "<font color=\"#FF0000\">red</font>", 0, false },
        { "<font color=\"#FF0000\">red</font>x", 0, true },
        { "<font size=\"3\">big</font>", 0, true },
        { "<i></i>", 0, false },
    };
    for (const Case& c : cases) {
        TSrtBloc root(c.text);
        root.parse();
        EXPECT_EQ(root.LineCount(), c.lines) << c.text;
        EXPECT_EQ(root.HasColoredText(), c.coloured) << c.text;
    }
}

TEST_F(SrtTagParser, PrevNextWalkThePreorder)
{
    TSrtBloc root("a<i>b<b>c</b></i>d");
    root.parse();
    // Preorder: root, «a», italic, «b», bold, «c», «d».
    std::vector<TSrtBloc*> order;
    for (TSrtBloc* b = &root; b; b = root.Next(b))
        order.push_back(b);
    ASSERT_EQ(order.size(), 7u);
    EXPECT_EQ(order[1]->Text(), "a");
    EXPECT_EQ(order[5]->Text(), "c");
    EXPECT_EQ(order[6]->Text(), "d");
    for (std::size_t i = 1; i < order.size(); ++i)
        EXPECT_EQ(root.Prev(order[i]), order[i - 1]) << i;
    EXPECT_EQ(root.Prev(&root), nullptr);
    EXPECT_EQ(root.Last(), order[6]);
    TSrtBloc stranger;
    EXPECT_EQ(root.Prev(&stranger), nullptr);
    EXPECT_EQ(root.Next(&stranger), nullptr);
}

TEST_F(SrtTagParser, TagColoursTakeTheStyleSlots)
{
    TTypeSettingEntry style;
    TSrtBloc root("<font color=\"#FF0000\">r</font>plain<font color=\"#00FF00\">g</font>"
                  "<font color=\"#0000FF\">b</font><font color=\"#FFFF00\">y</font>");
    root.parse();
    int index = 0;
    EXPECT_EQ(root.ParseColors(style, index), 3);
    EXPECT_EQ(index, 4);
    EXPECT_EQ(style.TextColor(), 0xFFFF0000u);
    EXPECT_EQ(style.ShadowColor(), 0xFF00FF00u);
    EXPECT_EQ(style.OutlineColor(), 0xFF0000FFu);
    // Yellow is as near green as red; the earlier colour wins.
    auto* yellow = dynamic_cast<TSrtFontTag*>(root.BlocList().GetItem(4));
    ASSERT_NE(yellow, nullptr);
    EXPECT_EQ(yellow->FFontColorValue.Color32, 0xFFFF0000u);
    // Plain text first keeps the text colour and claims its slot.
    TTypeSettingEntry style2;
    TSrtBloc root2("plain<font color=\"#00FF00\">g</font>");
    root2.parse();
    index = 0;
    EXPECT_EQ(root2.ParseColors(style2, index), 2);
    EXPECT_EQ(style2.TextColor(), 0xFFFFFFFFu);
    EXPECT_EQ(style2.ShadowColor(), 0xFF00FF00u);
}

TEST_F(SrtTagParser, EndlessNestingIsCapped)
{
    // Hostile texts: tags opened without end, and override blocks, each holding the rest.
    for (const std::string unit : { "<i>", "{}", "<font size=\"9\">" }) {
        std::string text;
        for (int i = 0; i < 3000; ++i)
            text += unit;
        text += "x";
        TSrtBloc root(text);
        root.parse();
        EXPECT_LE(Depth(root), kMaxSrtTagDepth + 1) << unit;
        // The innermost block keeps the unread rest as its text, which ends in the last "x".
        const std::string& rest = root.Last()->Text();
        ASSERT_FALSE(rest.empty()) << unit;
        EXPECT_EQ(rest.back(), 'x') << unit;
        root.CleanBlankCharacters(root);
        EXPECT_EQ(root.LineCount(), 0);
    }
    // Nesting within the limit is read whole.
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "{\\b1}";
    TSrtBloc root(text + "x");
    root.parse();
    EXPECT_EQ(Depth(root), 101);
    EXPECT_EQ(root.Last()->Text(), "x");
}

TEST_F(SrtTagParser, ListParsesEveryBlock)
{
    TStrBlocList list;
    list.Add(std::make_unique<TSrtBloc>("<i>a</i>b"));
    list.Add(std::make_unique<TSrtBloc>("c<br>d"));
    list.Parse();
    EXPECT_EQ(Dump(*list.GetItem(0)), "(TSrtITag(«a»), «b»)");
    EXPECT_EQ(Dump(*list.GetItem(1)), "(«c», TSrtBRTag, «d»)");
    TSrtBloc* first = list.GetItem(0);
    auto taken = list.Extract(first);
    EXPECT_EQ(taken.get(), first);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Extract(first), nullptr);
    EXPECT_EQ(list.MapColors(), 1);
    // Parsing again replaces the children.
    TSrtBloc* second = list.GetItem(0);
    second->SetText("e");
    second->parse();
    EXPECT_EQ(Dump(*second), "«e»");
}
