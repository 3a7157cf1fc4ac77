// Measuring and drawing of block trees, in both text paths.
#include "U_SrtTagParser.h"

#include "SttTestSupport.h"
#include "U_SrtTags.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

constexpr int kW = 320, kH = 120;

// GoogleTest builds a new fixture for each test, so every test starts from the context set up
// here. Inside a test the loops share one ctx, and drawing moves X and can leave ScaleX or
// Bitmap32Mode changed. That is why the tests put these back by hand between passes.
class SrtTagDraw : public ::testing::Test {
protected:
    static void SetUpTestSuite() { stt_test::StartGuiApplication(); }

    void SetUp() override
    {
        frame.SetSize(kW, kH);
        offscreen.SetSize(kW, kH);
        // The sizes come first because each Graphics is bound to its bitmap. The context receives
        // only raw pointers, so the fixture has to keep owning everything it points to.
        frame_graphics = std::make_unique<stt::Graphics>(frame);
        offscreen_graphics = std::make_unique<stt::Graphics>(offscreen);
        ctx.FrameBuffer = &frame;
        ctx.OffscreenBuffer = &offscreen;
        ctx.FrameBufferGraphics = frame_graphics.get();
        ctx.OffscreenBufferGraphics = offscreen_graphics.get();
        ctx.Font.Name = "DejaVu Sans";
        ctx.Font.Height = -24;
        // Font colours have red in the low byte, while frame pixels are 0xAARRGGBB. This red
        // therefore shows up in the frame as 0xFF0000.
        ctx.Font.Color = 0x000000FF; // red
        ctx.X = 10;
        ctx.Y = 20;
    }

    // A parsed and measured tree.
    std::unique_ptr<TSrtBloc> Tree(const std::string& text)
    {
        // Measuring follows parsing because the sizes belong to the blocks that parse() creates.
        // It reads the context as it is now, so a test must choose the text path, font and scale
        // before it calls this.
        auto root = std::make_unique<TSrtBloc>(text);
        root->parse();
        root->ComputeSize(ctx);
        return root;
    }

    // The test is a plain function pointer, so only lambdas without captures fit. Each match adds
    // 1 to the count.
    int CountPixels(bool (*test)(TColor32)) const
    {
        int n = 0;
        for (int i = 0; i < kW * kH; ++i)
            n += test(frame.Bits()[i]);
        return n;
    }

    // Members are destroyed in reverse order, so the context and the Graphics objects go before
    // the bitmaps they refer to. Keep the bitmaps declared first.
    TBitmap32 frame, offscreen;
    std::unique_ptr<stt::Graphics> frame_graphics, offscreen_graphics;
    TDrawContext ctx;
};

std::uint32_t Alpha(TColor32 c)
{
    return c >> 24;
}

// Records the font style the drawing state has when it reaches this block.
class StyleProbe : public TSrtBloc {
public:
    explicit StyleProbe(std::uint8_t& seen)
        : FSeen(seen)
    {
    }
    // Measuring and drawing both come through here, and each call overwrites the last value. A
    // test that wants to see one of them alone has to clear the variable in between.
    void Transform(TDrawContext& context) override { FSeen = context.Font.Style; }

private:
    std::uint8_t& FSeen;
};

} // namespace

TEST_F(SrtTagDraw, MeasuringLeavesTheContextUnchanged)
{
    const std::string text = "<b>a</b>{\\fscx150\\frz10\\fsp3\\fs30}b<br>c"
                             "<font face=\"Serif\" size=\"30\" color=\"#00FF00\">d</font>";
    for (bool gdi : { false, true }) {
        ctx.Bitmap32Mode = gdi;
        // Two lines are laid out so that the break in the text has a next line to go to. A
        // measuring pass that followed it would show up in line, X and Y.
        ctx.lines = { { 10, 20, 0, 0, 0 }, { 10, 60, 0, 0, 0 } };
        ctx.linescount = 2;
        ctx.line = 0;
        ctx.OnGetColor = [](TColor32) -> stt::TColor { return 0x00FF00; };
        frame.Clear(0x12345678u);
        // The copy holds the same bitmap pointers, not the pixels. Drawing during measurement is
        // therefore caught separately, by comparing the frame with its fill colour.
        const TDrawContext before = ctx;
        auto root = Tree(text);
        EXPECT_EQ(ctx.Bitmap32Mode, before.Bitmap32Mode);
        EXPECT_EQ(ctx.Font, before.Font);
        EXPECT_EQ(ctx.X, before.X);
        EXPECT_EQ(ctx.Y, before.Y);
        EXPECT_EQ(ctx.line, before.line);
        EXPECT_EQ(ctx.Spacing, before.Spacing);
        EXPECT_EQ(ctx.Rotation, before.Rotation);
        EXPECT_EQ(ctx.ScaleX, before.ScaleX);
        EXPECT_EQ(ctx.ScaleY, before.ScaleY);
        EXPECT_EQ(ctx.PrivateFont, before.PrivateFont);
        EXPECT_EQ(frame.Pixel(0, 0), 0x12345678u);
        EXPECT_EQ(CountPixels([](TColor32 c) { return c != 0x12345678u; }), 0);
        // Every block with text got a size; the line break only a height.
        for (TSrtBloc* b = root.get(); b; b = root->Next(b)) {
            EXPECT_GT(b->height(), 0) << b->ClassName() << " " << gdi;
            EXPECT_GT(b->fullheight(), 0) << b->ClassName() << " " << gdi;
            // Comparing the two conditions checks both directions: a block with text must have a
            // width, and one without text must have none.
            EXPECT_EQ(b->width() > 0, !b->Text().empty()) << b->ClassName() << " " << gdi;
        }
    }
}

TEST_F(SrtTagDraw, AntiAliasedMeasuringNeedsTheFrameSurface)
{
    // The surface is missed only when there is text to measure, so the empty italic block passes
    // and "x" throws. The last call measures the same tree again in GDI mode, which does not need
    // this surface.
    ctx.FrameBufferGraphics = nullptr;
    TSrtBloc empty("<i></i>");
    empty.parse();
    EXPECT_NO_THROW(empty.ComputeSize(ctx));
    TSrtBloc text("x");
    text.parse();
    EXPECT_THROW(text.ComputeSize(ctx), std::logic_error);
    ctx.Bitmap32Mode = true;
    EXPECT_NO_THROW(text.ComputeSize(ctx));
}

TEST_F(SrtTagDraw, ScaledWidthAndPenAdvance)
{
    for (bool gdi : { false, true }) {
        ctx.Bitmap32Mode = gdi;
        auto plain = Tree("Hello");
        auto scaled = Tree("x{\\fscx150}Hello");
        // The override block takes the rest of the text as its own, so item 0 is "x" and item 1 is
        // the scaled "Hello".
        const TSrtBloc* hello = scaled->BlocList().GetItem(1);
        ASSERT_EQ(hello->Text(), "Hello");
        // One pixel of tolerance allows for rounding: a plain width of 61 gives 91.5, and 91 or 92
        // both pass.
        EXPECT_NEAR(hello->width(), 1.5 * plain->width(), 1.0) << gdi;
        EXPECT_EQ(hello->height(), plain->height()) << gdi;
        const int x0 = ctx.X;
        scaled->Draw(ctx);
        const int leaf_x = scaled->BlocList().GetItem(0)->width();
        EXPECT_EQ(ctx.X, x0 + leaf_x + hello->width()) << gdi;
        // The scale stays in the state for the blocks drawn after it; the font is restored.
        EXPECT_EQ(ctx.ScaleX, 150);
        EXPECT_EQ(ctx.Font.Height, -24);
        // Without this reset the second pass would measure the plain text with the scale left by
        // the first.
        ctx.ScaleX = 100;
        ctx.X = x0;
    }
}

TEST_F(SrtTagDraw, BlocksWithoutTextDrawOnlyTheirChildren)
{
    for (bool gdi : { false, true }) {
        ctx.Bitmap32Mode = gdi;
        frame.Clear(0);
        auto empty = Tree("<i></i>");
        empty->Draw(ctx);
        empty->Draw32(ctx);
        EXPECT_EQ(ctx.X, 10);
        EXPECT_EQ(CountPixels([](TColor32 c) { return c != 0; }), 0) << gdi;
        // Neither tag block has text of its own. The "x" sits in a plain block inside both, which
        // is the last one in preorder, so its width is the whole pen advance.
        auto nested = Tree("<i><b>x</b></i>");
        nested->Draw32(ctx);
        EXPECT_GT(CountPixels([](TColor32 c) { return Alpha(c) != 0; }), 10) << gdi;
        EXPECT_EQ(ctx.X, 10 + nested->Last()->width());
        ctx.X = 10;
    }
}

TEST_F(SrtTagDraw, OverlayAlphaIsTheCoverageInTheFontColour)
{
    // GDI text at level 0 has hard edges, so alpha is either 0 or 255. The other path gives
    // partial coverage even at level 0.
    struct Case {
        bool gdi;
        int antialias;
        bool partial; // coverage between 0 and 255 appears
    } cases[] = { { true, 0, false }, { true, 7, true }, { false, 0, true } };
    for (const Case& c : cases) {
        ctx.Bitmap32Mode = c.gdi;
        ctx.AntiAlias = c.antialias;
        frame.Clear(0);
        auto root = Tree("Hg");
        root->Draw32(ctx);
        EXPECT_GT(CountPixels([](TColor32 p) { return Alpha(p) == 255; }), 10) << c.gdi;
        // The shift drops the alpha byte, so 0x80FF0000 becomes 0xFF000000 and pixels of any
        // coverage can be compared with pure red.
        EXPECT_EQ(CountPixels([](TColor32 p) { return Alpha(p) != 0 && p << 8 != 0xFF000000u; }), 0)
            << "colour " << c.gdi;
        EXPECT_EQ(CountPixels([](TColor32 p) { return Alpha(p) == 0 && p != 0; }), 0);
        EXPECT_EQ(
            CountPixels([](TColor32 p) { return Alpha(p) != 0 && Alpha(p) != 255; }) > 0, c.partial)
            << c.gdi << " " << c.antialias;
    }
}

TEST_F(SrtTagDraw, OverlappingOverlaysKeepTheStrongestCoverage)
{
    ctx.Bitmap32Mode = false;
    auto first = Tree("W");
    auto second = Tree("<b>M</b>");
    // Each overlay alone, then both on one frame.
    TBitmap32 alone1, alone2;
    frame.Clear(0);
    first->Draw32(ctx);
    alone1.Assign(frame);
    ctx.X = 10;
    frame.Clear(0);
    ctx.Font.Color = 0x0000FF00; // green
    second->Draw32(ctx);
    alone2.Assign(frame);
    // The frame must be empty again, since overlays keep the larger alpha and leftovers would hide
    // a wrong result.
    frame.Clear(0);
    ctx.X = 10;
    ctx.Font.Color = 0x000000FF;
    first->Draw32(ctx);
    ctx.X = 10;
    ctx.Font.Color = 0x0000FF00;
    second->Draw32(ctx);
    int overlap = 0;
    for (int i = 0; i < kW * kH; ++i) {
        const TColor32 a = alone1.Bits()[i], b = alone2.Bits()[i], both = frame.Bits()[i];
        // Alpha is the larger of the two, whichever came first. Colour follows the second block
        // even where it is weaker: red at 0xC8 under green at 0x64 gives green at 0xC8.
        ASSERT_EQ(Alpha(both), std::max(Alpha(a), Alpha(b))) << i;
        if (Alpha(b) != 0) {
            ASSERT_EQ(both & 0xFFFFFFu, 0x00FF00u) << i; // the later block's colour wins
        } else if (Alpha(a) != 0) {
            ASSERT_EQ(both & 0xFFFFFFu, 0xFF0000u) << i;
        }
        overlap += Alpha(a) != 0 && Alpha(b) != 0;
    }
    // Guards against a pass without meaning, if the two letters never met.
    EXPECT_GT(overlap, 10);
}

TEST_F(SrtTagDraw, CombiningOneTextPixel)
{
    TSrtBloc b;
    // Coverage is read from the red byte of the source. 0xFF00FFFF counts as none despite full
    // green and blue, and 0xFF640000 counts as 0x64, or 100, which is below the 0xC8 already
    // there.
    b.FCombineColor = 0xFF112233u;
    struct Case {
        TColor32 source, before, after;
    } cases[] = {
        { 0xFF00FFFFu, 0x80445566u, 0x80445566u }, // no coverage: left as it is
        { 0xFF640000u, 0xC8445566u, 0xC8112233u }, // weaker coverage: alpha kept, colour taken
        { 0xFFC80000u, 0x64445566u, 0xC8112233u }, // stronger coverage raises the alpha
    };
    for (const Case& c : cases) {
        TColor32 pixel = c.before;
        b.CombineTextPixel(c.source, pixel, 0);
        EXPECT_EQ(pixel, c.after) << std::hex << c.source;
    }
}

TEST_F(SrtTagDraw, RotatedAndScaledTextIsVisible)
{
    struct Case {
        const char* text;
        bool gdi;
    } cases[] = { { "{\\frz30}HELLO", true }, { "{\\frz30}HELLO", false },
        { "{\\fscx200\\fscy50}HELLO", true }, { "{\\fscx200\\fscy50}HELLO", false } };
    for (const Case& c : cases) {
        ctx.Bitmap32Mode = c.gdi;
        ctx.Rotation = 0;
        // Drawing leaves rotation and scale in the context, so both are reset before the next tree
        // is measured.
        ctx.ScaleX = ctx.ScaleY = 100;
        ctx.RotationX = 40;
        ctx.RotationY = 40;
        ctx.X = 10;
        ctx.Font.Color = 0; // black text on white
        frame.Clear(0xFFFFFFFFu);
        auto root = Tree(c.text);
        root->Draw(ctx);
        const int dark = CountPixels([](TColor32 p) { return (p & 0xFF) < 0x40; });
        EXPECT_GT(dark, 30) << c.text << " " << c.gdi;
        // Only the text changes: the frame around it stays white.
        EXPECT_EQ(frame.Pixel(kW - 1, kH - 1), 0xFFFFFFFFu) << c.text << " " << c.gdi;
        // The upper limit, 9600 of 38400 pixels, catches a text box filled with black instead of
        // letters.
        EXPECT_LT(dark, kW * kH / 4) << c.text << " " << c.gdi;
        EXPECT_EQ(ctx.X, 10 + root->Last()->width());
        // And as an overlay.
        frame.Clear(0);
        ctx.X = 10;
        ctx.Rotation = 0;
        ctx.ScaleX = ctx.ScaleY = 100;
        root->Draw32(ctx);
        EXPECT_GT(CountPixels([](TColor32 p) { return Alpha(p) != 0; }), 30) << c.text;
    }
}

TEST_F(SrtTagDraw, LineBreaksMoveThePenToTheNextLine)
{
    ctx.Bitmap32Mode = true;
    // The first two values are the pen position at which a line starts. The break replaces X
    // instead of adding to it, so the width of "a" does not count in the expected 30 + wb.
    ctx.lines = { { 10, 20, 0, 0, 0 }, { 30, 60, 0, 0, 0 } };
    ctx.linescount = 2;
    auto root = Tree("a<br>b");
    const int wb = root->BlocList().GetItem(2)->width();
    ctx.line = 0;
    root->Draw(ctx);
    EXPECT_EQ(ctx.line, 1);
    EXPECT_EQ(ctx.X, 30 + wb);
    EXPECT_EQ(ctx.Y, 60);
    // Without a current line the break does not move the pen.
    ctx.X = 10;
    ctx.Y = 20;
    ctx.line = -1;
    root->Draw(ctx);
    EXPECT_EQ(ctx.line, -1);
    EXPECT_EQ(ctx.X, 10 + root->BlocList().GetItem(0)->width() + wb);
    EXPECT_EQ(ctx.Y, 20);
    // Past the last laid-out line the break only counts.
    ctx.X = 10;
    // The break raises line to 2, which equals linescount, so there is no entry to take a position
    // from and Y stays 20.
    ctx.line = 1;
    root->Draw(ctx);
    EXPECT_EQ(ctx.line, 2);
    EXPECT_EQ(ctx.Y, 20);
}

TEST_F(SrtTagDraw, FontTagEffects)
{
    ctx.Bitmap32Mode = false;
    // The tag colour arrives as 0xAARRGGBB, but the result is a font colour with blue in the high
    // byte. Answering green with blue shows that the callback decides what is drawn.
    ctx.OnGetColor = [](TColor32 tag) -> stt::TColor {
        return tag == 0xFF00FF00u ? 0x00FF0000 : 0; // green tags draw blue
    };
    frame.Clear(0);
    auto root = Tree("<font size=\"40\" face=\"Serif\" color=\"#00FF00\">a</font>b");
    root->Draw32(ctx);
    // The face switched the rest of the drawing to GDI style; the font is the state's again.
    EXPECT_TRUE(ctx.Bitmap32Mode);
    EXPECT_EQ(ctx.Font.Height, -24);
    EXPECT_EQ(ctx.Font.Color, 0x000000FFu);
    // The closed font tag keeps its text in a child block, hence the second step down.
    const TSrtBloc* a = root->BlocList().GetItem(0)->BlocList().GetItem(0);
    EXPECT_GT(a->height(), 35); // 40 pixels of character height
    int blue = 0, red = 0;
    for (int i = 0; i < kW * kH; ++i) {
        const TColor32 p = frame.Bits()[i];
        if (Alpha(p) == 0)
            continue;
        blue += (p & 0xFFFFFFu) == 0x0000FFu;
        red += (p & 0xFFFFFFu) == 0xFF0000u;
    }
    EXPECT_GT(blue, 10);
    EXPECT_GT(red, 10);
}

TEST_F(SrtTagDraw, LaterSiblingsInATransformedBlockKeepItsStyle)
{
    for (bool overlay : { false, true }) {
        std::uint8_t seen = 0;
        TSrtBloc root("{\\fscx150\\b1}a<i>b</i>c");
        root.parse();
        TSrtBloc* ssa = root.BlocList().GetItem(0);
        // The probe is added after parsing, because parse() replaces the children. As the last
        // child it comes after the italic block, so seeing only bold proves that italic was undone
        // while the override still holds.
        ssa->BlocList().Add(std::make_unique<StyleProbe>(seen));
        root.ComputeSize(ctx);
        EXPECT_EQ(seen, stt::fsBold);
        seen = 0;
        if (overlay)
            root.Draw32(ctx);
        else
            root.Draw(ctx);
        EXPECT_EQ(seen, stt::fsBold) << overlay;
        EXPECT_EQ(ctx.Font.Style, 0) << overlay;
        ctx.ScaleX = 100;
    }
}

// Levels 0 to 2 each have their own quality. Everything else tested, including 7 and the negative
// level, gets the anti-aliased one.
TEST_F(SrtTagDraw, OverlayQualityFromTheAntiAliasLevel)
{
    struct Case {
        int level, quality;
    } cases[] = { { 0, stt::NONANTIALIASED_QUALITY }, { 1, stt::DRAFT_QUALITY },
        { 2, stt::PROOF_QUALITY }, { 3, stt::ANTIALIASED_QUALITY }, { 7, stt::ANTIALIASED_QUALITY },
        { -1, stt::ANTIALIASED_QUALITY } };
    for (const Case& c : cases)
        EXPECT_EQ(stt::Draw32Quality(c.level), c.quality) << c.level;
}
