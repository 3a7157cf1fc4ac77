/*
 * Checks the subtitle style entry TTypeSettingEntry, its collection and the font loading behind
 * it. Most tests build a fresh style, change it through its setters and read back both the values
 * and the Modified flag, which some tests clear first so that only the step under test can raise
 * it. The font tests go through the global PrivateFontCollection or a local FontCollection, using
 * a DejaVu Sans file that must be installed. Expected numbers assume the default 720 by 576 render
 * resolution and 96 pixels per inch.
 */
#include "U_TypeSetting.h"

#include "SttTestSupport.h"
#include "U_UniFile.h"

#include <QFontInfo>
#include <QFontMetrics>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

namespace {

class TypeSetting : public ::testing::Test {
protected:
    // Qt's font classes need a GUI application object, so it is started before the first test of
    // the suite.
    static void SetUpTestSuite() { stt_test::StartGuiApplication(); }
};

std::string TempFolder()
{
    // mkdtemp writes the generated name over the X characters, so this must be a writable array,
    // not a pointer to a literal. On failure the function returns an empty string. The caller
    // removes the folder.
    char tmpl[] = "/tmp/albarix-stt-XXXXXX";
    const char* dir = mkdtemp(tmpl);
    return dir ? dir : "";
}

} // namespace

TEST_F(TypeSetting, DefaultsOfANewStyle)
{
    TTypeSettingEntry s;
    EXPECT_EQ(s.Name(), "tesk default");
    EXPECT_EQ(s.Align(), STTA_BOTTOM_CENTER);
    EXPECT_EQ(s.TextColor(), 0xFFFFFFFFu);
    EXPECT_EQ(s.OutlineColor(), 0xFF000000u);
    EXPECT_EQ(s.BackGroundColor(), 0u);
    EXPECT_EQ(s.ShadowColor(), 0x7F000000u);
    EXPECT_EQ(s.CodePage(), 1252u);
    EXPECT_EQ(s.ShadowOffset(), 2);
    EXPECT_EQ(s.ScaleX(), 100);
    EXPECT_EQ(s.ScaleY(), 100);
    EXPECT_EQ(s.OutlineSize(), 1);
    EXPECT_EQ(s.LineBreak(), 80);
    EXPECT_EQ(s.Font().Name, "Arial");
    EXPECT_EQ(s.Font().Size(), 20);
    EXPECT_EQ(s.Font().Style, stt::fsBold);
    EXPECT_EQ(s.ShadowAlign(), STTA_BOTTOM_RIGHT);
    EXPECT_EQ(s.WrapStyle(), WS_SMART_EVEN);
    EXPECT_EQ(s.LeftMargin(), 75);
    EXPECT_EQ(s.RightMargin(), 75);
    EXPECT_EQ(s.VertMargin(), 62);
    EXPECT_TRUE(s.FullConnexity());
    EXPECT_EQ(s.RenderResX(), 720);
    EXPECT_EQ(s.RenderResY(), 576);
    EXPECT_EQ(s.ShadowSharpness(), 1);
    EXPECT_FALSE(s.Bitmap32Renderer());
    EXPECT_FALSE(s.Modified());
    EXPECT_FALSE(s.RTLReadingOrder());
    // Inside a collection the renderer follows the collection's setting.
    stt::TypeSettingCollection styles;
    // A style outside a collection starts with this renderer off, whereas one added to a
    // collection gets the opposite of PreferGdiPlus at the time it is added.
    EXPECT_TRUE(styles.Add()->Bitmap32Renderer());
    styles.PreferGdiPlus = true;
    EXPECT_FALSE(styles.Add()->Bitmap32Renderer());
    TTypeSettingEntry m;
    m.SetMorbaloDefaults();
    EXPECT_TRUE(m.Bitmap32Renderer());
}

TEST_F(TypeSetting, DefaultNamesInACollection)
{
    stt::TypeSettingCollection styles;
    EXPECT_EQ(styles.Add()->Name(), "tesk default");
    EXPECT_EQ(styles.Add()->Name(), "tesk default style #2");
    EXPECT_EQ(styles.Add()->Name(), "tesk default style #3");
    // A name already taken (in any case) moves the next one on.
    styles.Items(0)->SetName("TESK DEFAULT STYLE #4");
    // Three styles exist, so the next number would be 4. The renamed first style holds it, which
    // pushes the new one to 5.
    EXPECT_EQ(styles.Add()->Name(), "tesk default style #5");
    EXPECT_TRUE(styles.Items(1)->StyleExist("Tesk Default Style #3"));
    // The style being asked leaves itself out of the search: Items(2) bears this very name and
    // still answers false, while Items(1) finds it there.
    EXPECT_FALSE(styles.Items(2)->StyleExist("tesk default style #3"));
    TTypeSettingEntry alone;
    EXPECT_FALSE(alone.StyleExist("tesk default"));
    // One default style per collection.
    styles.Items(0)->SetDefault_style(true);
    styles.Items(2)->SetDefault_style(true);
    EXPECT_FALSE(styles.Items(0)->Default_style());
    EXPECT_TRUE(styles.Items(2)->Default_style());
}

TEST_F(TypeSetting, OpacityPercentages)
{
    // The alpha is the percentage of 255, rounded and clamped: 50 gives 127.5 and so 128, 0.2
    // gives 0.51 and so 1, and 0.19 gives 0.48 and so 0. NaN ends up fully opaque.
    struct Case {
        float set;
        std::uint32_t alpha;
    } cases[] = { { 50, 128 }, { -5, 0 }, { 150, 255 }, { 100, 255 }, { 0, 0 },
        { std::numeric_limits<float>::quiet_NaN(), 255 }, { 0.2f, 1 }, { 0.19f, 0 } };
    for (const Case& c : cases) {
        TTypeSettingEntry s;
        s.SetTextColor(0x00123456u);
        s.ClearChangeFlag();
        s.SetTextOpacityPercent(c.set);
        EXPECT_EQ(s.TextColor(), (c.alpha << 24) | 0x123456u) << c.set;
        // The colour set above already has alpha 0, so a percentage that yields 0 changes nothing
        // and must leave the flag down.
        EXPECT_EQ(s.Modified(), c.alpha != 0) << c.set;
        // Reading back goes through the stored byte, so 50 returns as 128 * 100 / 255, about
        // 50.196.
        EXPECT_FLOAT_EQ(s.TextOpacityPercent(), float(c.alpha * 100) / 255) << c.set;
    }
    TTypeSettingEntry s;
    s.SetShadowOpacityPercent(50);
    s.SetOutlineOpacityPercent(0);
    s.SetBackgroundOpacityPercent(100);
    EXPECT_EQ(s.ShadowColor(), 0x80000000u);
    EXPECT_EQ(s.OutlineColor(), 0x00000000u);
    EXPECT_EQ(s.BackGroundColor(), 0xFF000000u);
    EXPECT_NEAR(s.ShadowOpacityPercent(), 50.196f, 0.001f);
}

TEST_F(TypeSetting, SettersRaiseTheChangeFlag)
{
    TTypeSettingEntry s;
    s.SetLeftMargin(75); // unchanged
    s.SetWrapStyle(5); // out of range: ignored
    s.SetDefault_style(true); // not a setting change
    EXPECT_FALSE(s.Modified());
    EXPECT_EQ(s.WrapStyle(), WS_SMART_EVEN);
    s.SetWrapStyle(WS_BOTTOM_WIDER);
    EXPECT_TRUE(s.Modified());
    s.ClearChangeFlag();
    stt::Font f;
    f.Name = "DejaVu Sans";
    f.Color = 0x00FF8040; // blue 0xFF, green 0x80, red 0x40
    s.SetTextOpacityPercent(50);
    s.SetFont(&f);
    EXPECT_EQ(s.Font().Name, "DejaVu Sans");
    // The font stores its colour as blue, green, red from the high byte down, while the style uses
    // alpha, red, green, blue. Red and blue therefore swap places, and the alpha 0x80 from the 50
    // percent above stays.
    EXPECT_EQ(s.TextColor(), 0x804080FFu); // its own alpha, the font's colour
    s.ClearChangeFlag();
    s.SetFont(nullptr);
    EXPECT_FALSE(s.Modified());
    // Passing the style's own font must work although source and target are the same object, and
    // counts as no change.
    s.SetFont(&s.Font());
    EXPECT_FALSE(s.Modified());
}

TEST_F(TypeSetting, CodePagesAndReadingOrder)
{
    TTypeSettingEntry s;
    s.SetCodePage(1256);
    EXPECT_TRUE(s.RTLReadingOrder());
    s.SetCodePage(1252);
    EXPECT_FALSE(s.RTLReadingOrder());
    s.SetCodePage(862);
    s.SetDefaults();
    // Code page 862 turned the right-to-left order on, and SetDefaults does not reset it. A caller
    // that wants left-to-right has to set a code page such as 1252.
    EXPECT_TRUE(s.RTLReadingOrder()); // the defaults leave it
    for (int cp : { 708, 709, 710, 720, 862, 864, 1255, 1256, 10004, 10005, 20420, 20424, 20838,
             28596, 28598, 38598 })
        EXPECT_TRUE(IsRightToLeftCodePage(std::uint16_t(cp))) << cp;
    for (int cp : { 0, 437, 1250, 1252, 1253, 65001, 28591 })
        EXPECT_FALSE(IsRightToLeftCodePage(std::uint16_t(cp))) << cp;

    const TCodePageEntry* latin = FindSystemCodePage(1252);
    ASSERT_NE(latin, nullptr);
    s.SetName("Subs");
    s.SetCodePage(1252);
    EXPECT_EQ(s.NameWithCp(), "Subs, " + latin->Text);
    // No entry is found for this number, so the name stands alone, without a comma.
    s.SetCodePage(4242);
    EXPECT_EQ(s.NameWithCp(), "Subs");
}

TEST_F(TypeSetting, NearestColorPrefersMatchingAlpha)
{
    TTypeSettingEntry s;
    // The distance is the squared alpha difference times 65536, plus the squared differences of
    // the three colour channels.
    EXPECT_EQ(ColorDistance(0xFF000001u, 0xFF000000u), 1u);
    EXPECT_EQ(ColorDistance(0xFF000001u, 0x7F000000u), 128u * 128u * 65536u + 1u);
    // This is the largest possible distance, 4261673475, and it still fits in 32 unsigned bits.
    // Colour alone adds at most 195075, less than an alpha difference of two (4 * 65536 = 262144),
    // so alpha nearly always decides.
    EXPECT_EQ(ColorDistance(0u, 0xFFFFFFFFu), 65025u * 65536u + 3u * 65025u);
    EXPECT_EQ(s.NearestColor(0xFF000001u), 0xFF000000u);
    EXPECT_EQ(s.NearestColor(0x80000000u), 0x7F000000u);
    // Despite its white channels this matches the transparent black background: an alpha
    // difference of 1 costs far less than the 254 to the white text.
    EXPECT_EQ(s.NearestColor(0x01FFFFFFu), 0u);
    // Equal distances keep the first colour in the order text, outline, shadow, background.
    s.SetOutlineColor(0xFFFFFFFDu);
    // Text and outline both differ from the wanted colour by 1 in blue, so the order breaks the
    // tie.
    EXPECT_EQ(s.NearestColor(0xFFFFFFFEu), 0xFFFFFFFFu);
}

TEST_F(TypeSetting, RenderResolutionRescales)
{
    TTypeSettingEntry s;
    const int height = s.Font().Height;
    // Both dimensions double, from 720 by 576, so margins, offsets, scales, outline and font
    // height double too.
    s.ScaleRenderResolution(1440, 1152);
    EXPECT_EQ(s.LeftMargin(), 150);
    EXPECT_EQ(s.RightMargin(), 150);
    EXPECT_EQ(s.VertMargin(), 124);
    EXPECT_EQ(s.ShadowOffset(), 4);
    EXPECT_EQ(s.ScaleX(), 200);
    EXPECT_EQ(s.ScaleY(), 200);
    EXPECT_EQ(s.OutlineSize(), 2);
    EXPECT_EQ(s.Font().Height, 2 * height);
    EXPECT_FLOAT_EQ(s.FRescaleX, 2.0f);
    EXPECT_FLOAT_EQ(s.FRescaleY, 2.0f);
    EXPECT_EQ(s.GetReScaledX(5), 10);
    EXPECT_EQ(s.RenderResX(), 1440);
    // Rescaling is not counted as an edit by the user, although it alters many settings.
    EXPECT_FALSE(s.Modified());
    s.ScaleRenderResolution(1440, 1152);
    EXPECT_EQ(s.LeftMargin(), 150);
    // The factors describe the latest call only and do not accumulate: a second call with the same
    // resolution brings them back to 1.
    EXPECT_FLOAT_EQ(s.FRescaleX, 1.0f);
    EXPECT_FLOAT_EQ(s.FRescaleY, 1.0f);
    // Half-way values round to even; a 0 keeps that dimension.
    TTypeSettingEntry t;
    t.SetLeftMargin(5);
    t.SetVertMargin(7);
    // 360 / 720 gives a factor of 0.5, so the margin of 5 becomes 2.5 and rounds to 2.
    t.ScaleRenderResolution(360, 0);
    EXPECT_EQ(t.LeftMargin(), 2);
    EXPECT_EQ(t.VertMargin(), 7);
    EXPECT_EQ(t.RenderResY(), 576);
    EXPECT_EQ(t.GetReScaledX(5), 2);
}

TEST_F(TypeSetting, AssignCopiesEverySetting)
{
    stt::TypeSettingCollection styles;
    TTypeSettingEntry* a = styles.Add();
    TTypeSettingEntry* b = styles.Add();
    // Only b is the default style here, so the check at the end can tell a copied flag from one
    // left untouched.
    b->SetDefault_style(true);
    a->SetName("Film");
    a->SetCodePage(1255);
    a->SetTextColor(0x11223344u);
    a->SetLeftMargin(9);
    a->SetAngle(-3);
    a->SetAntiAlias(4);
    a->SetCharSpacing(2);
    a->SetWrapStyle(WS_NO_WORDWRAP);
    a->ScaleRenderResolution(1440, 0);
    stt::Font f = a->Font();
    f.Name = "Mono";
    a->SetFont(&f);
    // Cleared so that the Modified check below can only be satisfied by the assignment itself.
    b->ClearChangeFlag();
    a->AssignTo(b);
    EXPECT_EQ(b->Name(), "Film");
    EXPECT_EQ(b->CodePage(), 1255u);
    EXPECT_TRUE(b->RTLReadingOrder());
    EXPECT_EQ(b->TextColor(), a->TextColor());
    EXPECT_EQ(b->LeftMargin(), a->LeftMargin());
    EXPECT_EQ(b->Angle(), -3);
    EXPECT_EQ(b->AntiAlias(), 4);
    EXPECT_EQ(b->CharSpacing(), a->CharSpacing());
    EXPECT_EQ(b->WrapStyle(), WS_NO_WORDWRAP);
    EXPECT_EQ(b->Font(), a->Font());
    EXPECT_EQ(b->RenderResX(), 1440);
    EXPECT_FLOAT_EQ(b->FRescaleX, 2.0f);
    EXPECT_TRUE(b->Modified());
    EXPECT_FALSE(b->Default_style()); // copied from a
    // A null target must be ignored without a crash.
    a->AssignTo(nullptr);
}

TEST_F(TypeSetting, PrivateFontFiles)
{
    ASSERT_TRUE(UniFileExists(stt_test::kDejaVuSans)) << "install fonts-dejavu-core";
    TTypeSettingEntry s;
    EXPECT_TRUE(s.Init_private_font()); // no file named
    s.Setfont_file("/nonexistent/font.ttf");
    EXPECT_FALSE(s.Init_private_font());
    s.Setfont_file(stt_test::kDejaVuSans);
    EXPECT_TRUE(s.Init_private_font());
    // Adding a file that was already loaded just above still reports success.
    EXPECT_TRUE(AddPrivateFontFile(stt_test::kDejaVuSans));
    // A file that is no font.
    const std::string dir = TempFolder();
    std::ofstream(dir + "/junk.ttf") << "not a font";
    EXPECT_FALSE(AddPrivateFontFile(dir + "/junk.ttf"));
    // Without the collection nothing is added.
    auto saved = std::move(PrivateFontCollection);
    // The global collection has been moved into a local variable, so even a valid font file is
    // refused.
    EXPECT_FALSE(AddPrivateFontFile(stt_test::kDejaVuSans));
    EXPECT_FALSE(s.Init_private_font());
    // ... and fonts come from the installed ones.
    stt::Font f;
    f.Name = "DejaVu Sans";
    EXPECT_EQ(QFontInfo(CreateGPFont(f)).family(), "DejaVu Sans");
    // The collection is global and must be put back for whatever runs later in this process. The
    // checks above do not end the test when they fail, so this line is still reached.
    PrivateFontCollection = std::move(saved);
    std::filesystem::remove_all(dir);
}

TEST_F(TypeSetting, FontFoldersLoadLazilyWithSubFolders)
{
    const std::string dir = TempFolder();
    std::filesystem::create_directories(dir + "/a/b");
    std::filesystem::copy_file(stt_test::kDejaVuSans, dir + "/a/b/Copied.ttf");
    std::ofstream(dir + "/a/readme.txt") << "no font";
    stt::FontCollection fonts;
    fonts.AddFolder(dir);
    fonts.AddFolder(dir + "/missing");
    // AddFolder does not read any fonts yet, and a folder that does not exist is accepted. The
    // first FindFamily call does the loading.
    EXPECT_EQ(fonts.LoadedFiles(), 0);
    // The search ignores case and returns the family name as the font spells it. The font lies two
    // folders down, so this also covers the descent into sub-folders.
    EXPECT_EQ(fonts.FindFamily("dejavu sans"), "DejaVu Sans");
    // The text file in the same tree is not counted.
    EXPECT_EQ(fonts.LoadedFiles(), 1);
    EXPECT_EQ(fonts.FindFamily("No Such Face"), "");
    std::filesystem::remove_all(dir);
}

TEST_F(TypeSetting, GPFontsFromTheStyleFont)
{
    stt::Font f;
    f.Name = "DejaVu Sans";
    f.SetSize(12);
    f.Style = stt::fsItalic | stt::fsUnderline;
    const QFont q = CreateGPFont(f);
    EXPECT_EQ(q.pixelSize(), 16); // 12 points at 96 pixels per inch
    EXPECT_TRUE(q.italic());
    EXPECT_TRUE(q.underline());
    EXPECT_FALSE(q.bold());
    // A face nobody has still gives a usable font.
    f.Name = "No Such Face At All";
    const QFont fallback = CreateGPFont(f);
    EXPECT_FALSE(QFontInfo(fallback).family().isEmpty());
    EXPECT_GT(QFontMetrics(fallback).height(), 0);
}

TEST_F(TypeSetting, RecommendedSize)
{
    TTypeSettingEntry s;
    stt::Font f = s.Font();
    f.Name = "DejaVu Sans";
    s.SetFont(&f);
    s.SetBitmap32Renderer(true);
    const stt::Point bitmap = s.GetRecommendedSize({ 100, 100 });
    // The height is the font's pixel height plus one. Height is negative for fonts sized by
    // points, hence the absolute value.
    EXPECT_EQ(bitmap.Y, std::abs(f.Height) + 1);
    EXPECT_GT(bitmap.X, 5);
    EXPECT_LT(bitmap.X, std::abs(f.Height));
    s.SetScaleX(200);
    // The extra pixel is not scaled, so it is taken off both widths before comparing. Doubling
    // ScaleX may then differ by one through rounding.
    EXPECT_NEAR(s.GetRecommendedSize({ 100, 100 }).X - 1, 2 * (bitmap.X - 1), 1);
    s.SetBitmap32Renderer(false);
    const stt::Point smooth = s.GetRecommendedSize({ 0, 0 });
    EXPECT_GT(smooth.X, 1);
    EXPECT_GT(smooth.Y, std::abs(f.Height));
}
