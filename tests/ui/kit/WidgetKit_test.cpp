// The shared widgets: the spin edit's separators and rounding, the colour button's palette and
// "&Other...", the link label whose empty address disables it, the progress bar's literal text,
// and the icons in their three sizes.
#include <QColorDialog>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include "LocaliserSupport.h"
#include "TKivoSpinEditf.h"
#include "U_Kivo_Node.h"
#include "UiTestSupport.h"
#include "WidgetKit.h"

namespace {

// Covers two separate paths: typed text, which goes through the widget's key handling and locale,
// and values set in code, which IntValue turns into whole numbers.
TEST(TKivoSpinEditf, TakesEitherDecimalSeparatorAndRoundsHalvesToEven)
{
    struct Case {
        const char* locale;
        const char* typed;
        double value;
    } const cases[] = {
        { "de_DE", "2,5", 2.5 },
        { "de_DE", "2.5", 2.5 },
        { "en_US", "2.5", 2.5 },
        { "en_US", "2,5", 2.5 },
        { "fr_FR", "-1,25", -1.25 },
    };
    for (const Case& c : cases) {
        TKivoSpinEditf edit;
        edit.setLocale(QLocale(c.locale));
        // The range has to reach below zero: a double spin box starts at 0 by default, so -1,25
        // could not be entered.
        edit.setRange(-10, 10);
        edit.setDecimals(2);
        // Selecting all and deleting empties the box first; otherwise the typed characters would
        // mix with the text it already shows.
        QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&edit, Qt::Key_Delete);
        QTest::keyClicks(&edit, c.typed);
        // Turns the typed text into the value at once, without waiting for Enter or a loss of
        // focus.
        edit.interpretText();
        EXPECT_DOUBLE_EQ(edit.value(), c.value) << c.locale << " " << c.typed;
    }
    // Ties go to the even neighbour, so 2.5 gives 2 while 3.5 gives 4, and -1.5 gives -2. The 2.6
    // row shows that anything but a tie rounds to the nearest.
    const std::pair<double, int> rounding[]
        = { { 2.5, 2 }, { 3.5, 4 }, { -0.5, 0 }, { -1.5, -2 }, { 2.6, 3 } };
    for (const auto& [value, rounded] : rounding) {
        TKivoSpinEditf edit;
        edit.setRange(-10, 10);
        // setValue rounds to the box's decimals, so with none the half would be gone before
        // IntValue saw it.
        edit.setDecimals(1);
        edit.setValue(value);
        EXPECT_EQ(edit.IntValue(), rounded) << value;
    }
}

TEST(ColorButton, PaletteAndOtherChooseTheColourOpaque)
{
    uikit::ColorButton button;
    std::vector<QColor> chosen;
    QObject::connect(
        &button, &uikit::ColorButton::colorChanged, [&](const QColor& c) { chosen.push_back(c); });
    EXPECT_EQ(button.OtherAction()->text(), "&Other...");
    // The index counts the menu's actions from the top, so adding or moving entries before this
    // one changes which colour is picked.
    button.menu()->actions().at(9)->trigger(); // red in the palette
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0], QColor(255, 0, 0));

    {
        uitest::ScriptedPrompter script;
        script.ExpectDialog("ColorDialog", [](QDialog& dialog) {
            auto& colours = dynamic_cast<QColorDialog&>(dialog);
            // An alpha of 4 goes in on purpose: the button must still report 255 below.
            colours.setCurrentColor(QColor(1, 2, 3, 4));
            colours.accept();
            return colours.result();
        });
        script.ExpectDialog("ColorDialog", [](QDialog& dialog) {
            dialog.reject();
            return dialog.result();
        });
        button.OtherAction()->trigger();
        button.OtherAction()->trigger(); // cancelled: nothing changes
    }
    // One signal came from the palette and one from the accepted dialog; the cancelled dialog
    // added none.
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen[1], QColor(1, 2, 3));
    EXPECT_EQ(button.Color().alpha(), 255);
    // Three different channel values make a swap visible: red and blue exchanged would read 3, 2,
    // 1. The way back must give the same colour.
    const TColor4b engine = ColorToColor4b(uikit::ToColorValue(button.Color()));
    EXPECT_EQ(std::vector<int>({ engine.r, engine.g, engine.b, engine.a }),
        std::vector<int>({ 1, 2, 3, 255 }));
    EXPECT_EQ(uikit::FromColorValue(Color4bToColor(engine)), QColor(1, 2, 3));
}

TEST(LinkLabel, AnEmptyAddressDisablesTheLink)
{
    uitest::RecordingOpener opener;
    uikit::LinkLabel link;
    link.SetLink("Create account", "");
    EXPECT_FALSE(link.isEnabled());
    EXPECT_FALSE(link.text().contains("href"));
    EXPECT_FALSE(link.OpenLink());
    // The angle brackets must be escaped in the label's rich text, while the address must reach
    // the opener with its plain ampersand.
    link.SetLink("Create <account>", "https://example.org/signup?a=1&b=2");
    EXPECT_TRUE(link.isEnabled());
    EXPECT_TRUE(link.text().contains("Create &lt;account&gt;"));
    // The signal carries only "#", yet the full address is opened, so the label uses the one given
    // to SetLink and not the signal's argument.
    emit link.linkActivated("#");
    EXPECT_EQ(opener.Opened(), std::vector<std::string> { "https://example.org/signup?a=1&b=2" });
}

// A translation may replace a web address, but only with another web address.
TEST(LinkLabel, ATranslatedAddressMustBeAWebAddress)
{
    components::Application application;
    // Only the first pair leads to another web address. The path, the file: address and the
    // javascript: address must be passed over in favour of the original.
    uitest::StartFrenchLocaliser(application,
        { { { "https://example.org/signup", "https://example.fr/inscription" },
              { "https://example.org/help", "/usr/bin/xterm" },
              { "https://example.org/faq", "file:///etc/passwd" },
              { "https://example.org/news", "javascript:alert(1)" } },
            {} });
    uitest::RecordingOpener opener;
    uikit::LinkLabel link;
    for (const char* address : { "https://example.org/signup", "https://example.org/help",
             "https://example.org/faq", "https://example.org/news" }) {
        link.SetLink("Link", address);
        // A rejected translation does not make the call fail, since the untranslated address is
        // opened instead.
        EXPECT_TRUE(link.OpenLink());
    }
    EXPECT_EQ(opener.Opened(),
        (std::vector<std::string> { "https://example.fr/inscription", "https://example.org/help",
            "https://example.org/faq", "https://example.org/news" }));
}

TEST(TextProgressBar, ShowsItsTextLiterally)
{
    uikit::TextProgressBar bar;
    bar.setRange(0, 10);
    bar.setValue(5);
    // QProgressBar normally replaces %v in its format with the current value, which would give
    // "Uploading 100% of 5" here.
    bar.SetText("Uploading 100% of %v");
    EXPECT_EQ(bar.text(), "Uploading 100% of %v");
}

TEST(Icons, EveryIconComesInTheThreeToolbarSizes)
{
    QImage wide(64, 32, QImage::Format_ARGB32);
    wide.fill(Qt::red);
    for (const QIcon& icon : { uikit::MakeIcon(wide), uikit::NodeTypeIcon("BM_ALBUM") }) {
        ASSERT_FALSE(icon.isNull());
        EXPECT_EQ(
            icon.availableSizes(), (QList<QSize> { QSize(16, 16), QSize(24, 24), QSize(40, 40) }));
    }
    // A wide picture is centred: the top rows of its square stay transparent.
    const QImage small = uikit::MakeIcon(wide).pixmap(16, 16).toImage();
    // Scaled to 16 wide, the 64 by 32 picture is 8 high and fills rows 4 to 11, so row 0 is empty
    // and row 8 is red.
    EXPECT_EQ(qAlpha(small.pixel(8, 0)), 0);
    EXPECT_EQ(qRed(small.pixel(8, 8)), 255);
    // An unknown node type and an empty image both give a null icon, not a blank one.
    EXPECT_TRUE(uikit::NodeTypeIcon("BM_NO_SUCH").isNull());
    EXPECT_TRUE(uikit::MakeIcon(QImage()).isNull());
    struct Case {
        bool big, veryBig;
        int size;
    } const sizes[]
        = { { false, false, 16 }, { true, false, 24 }, { false, true, 40 }, { true, true, 40 } };
    for (const Case& c : sizes)
        EXPECT_EQ(uikit::ToolbarIconSize(c.big, c.veryBig), c.size);
}

} // namespace
