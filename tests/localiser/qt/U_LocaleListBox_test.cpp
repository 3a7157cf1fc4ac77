/*
 * Checks a Qt list box that shows a localiser's translation files, one line per file, and stays in
 * step with the file selected there. Each test that needs a localiser first writes the translation
 * files, then starts the localiser and binds a box to it. Changes are then driven from both sides:
 * a row change in the box must reach the localiser, and a selection made in the localiser must
 * move the box's mark. Further tests cover margins, flag drawing measured in pixels, and
 * destroying either object while the two are bound.
 */
#include "U_LocaleListBox.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "../LocaliserFixture.h"

using namespace fixtures;

namespace {

// Function-local statics make repeated calls harmless: the first test to run creates the
// application and later ones reuse it. QApplication keeps references to argc and argv, so both
// must live as long as it does.
void StartApplication()
{
    static int argc = 1;
    static char name[] = "tests_localiser_qt";
    static char* argv[] = { name, nullptr };
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
}

class LocaleListBoxTest : public LocaliserTest {
protected:
    void SetUp() override
    {
        // Qt requires a QApplication before any widget is constructed, so it comes ahead of
        // everything else a test sets up.
        StartApplication();
        LocaliserTest::SetUp();
    }

    // A translation file whose language is called `language`, with an optional flag file.
    void WriteLanguage(const std::string& name, const std::string& language, std::uint32_t lcid,
        const std::string& flag = {})
    {
        platform::IniFile ini;
        ini.WriteString("Locale", "Ident", localisation::kLocaleIdent);
        ini.WriteInteger("Locale", "version", 1);
        ini.WriteString("Locale", "loc_name", language);
        ini.WriteInteger("Locale", "lang_code", lcid);
        if (!flag.empty())
            ini.WriteString("Locale", "flag_file", flag);
        ASSERT_TRUE(ini.SaveToFile(dir + "/Lang/" + name));
    }

    // Call this after the language files and any remembered choice are written, since the tests
    // expect the returned localiser to have them already listed and selected.
    std::unique_ptr<TLocaliser> StartedLocaliser()
    {
        auto localiser = MakeLocaliser();
        localiser->Loaded();
        localisation::NotifyApplicationActivated();
        return localiser;
    }

    // Reads the texts in row order, which is the sorted order once sorting is enabled on the box.
    static std::vector<std::string> Lines(const TLocaleListBox& box)
    {
        std::vector<std::string> lines;
        for (int i = 0; i < box.count(); ++i)
            lines.push_back(box.item(i)->text().toStdString());
        return lines;
    }
};

TEST_F(LocaleListBoxTest, ShowsTheLocalisersFilesWithTheSelectedOneMarked)
{
    WriteLanguage("Zarn_DE.ini", "Deutsch", 0x0407);
    // The literal is split after \xA7 because a hex escape takes in every hex digit that follows,
    // and the "a" of "ais" would be read as part of it.
    WriteLanguage("Zarn_FR.ini",
        "Fran\xC3\xA7"
        "ais",
        0x040C);
    WriteLanguage("Zarn_IT.ini", "Italiano", 0x0410);
    RememberInUser("Zarn_FR.ini");
    auto localiser = StartedLocaliser();
    TLocaleListBox box;
    EXPECT_EQ(box.ItemHeight(), 32);
    EXPECT_EQ(box.selectionMode(), QAbstractItemView::SingleSelection);
    box.set_localiser(localiser.get());
    EXPECT_EQ(Lines(box),
        (std::vector<std::string> { "Deutsch",
            "Fran\xC3\xA7"
            "ais",
            "Italiano" }));
    EXPECT_EQ(box.FileAt(box.currentRow()), localiser->selected());
    EXPECT_EQ(box.selectedItems().size(), 1);

    // Unbinding empties the list; binding again fills it.
    box.set_localiser(nullptr);
    EXPECT_EQ(box.count(), 0);
    box.set_localiser(localiser.get());
    EXPECT_EQ(box.count(), 3);
}

TEST_F(LocaleListBoxTest, ClickingALineAppliesItAndARefusalPutsTheMarkBack)
{
    WriteThreeLanguages();
    RememberInUser("Zarn_FR.ini");
    auto localiser = StartedLocaliser();
    TLocaleListBox box;
    int clicks = 0;
    // Attached before binding, so that a click wrongly reported while the list fills would be
    // counted.
    box.OnClick = [&](TLocaleListBox&) { ++clicks; };
    box.set_localiser(localiser.get());
    EXPECT_EQ(clicks, 0); // filling the list is no click

    // Changing the current row stands in for a mouse click: one change must select the file,
    // switch the translations and store the choice for the user.
    box.setCurrentRow(box.RowOf(&localiser->locale_files().Items(2)));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(SelectedName(*localiser), "Zarn_IT.ini");
    EXPECT_EQ(Localise("Publish"), "Pubblica");
    EXPECT_EQ(Remembered(platform::RegRoot::HKCU), "Zarn_IT.ini");

    localiser->OnLocaleFileChanging = [](TLocaliser&, const TLocale_file*, const TLocale_file*,
                                          bool& allowed) { allowed = false; };
    // The handler refuses the change to row 0, so the box has to move its mark back to the Italian
    // line.
    box.setCurrentRow(0);
    EXPECT_EQ(SelectedName(*localiser), "Zarn_IT.ini");
    EXPECT_EQ(box.FileAt(box.currentRow()), localiser->selected());
    EXPECT_EQ(Localise("Publish"), "Pubblica");
}

TEST_F(LocaleListBoxTest, SortedLinesStillFollowTheSelectedFile)
{
    // File names and language names sort differently here: files A, B, C read Zulu, Alpha, Mike,
    // so the sorted rows hold B, C, A. Treating a row as an index into the localiser's list would
    // pick the wrong file.
    WriteLanguage("Zarn_A.ini", "Zulu", 0x0435);
    WriteLanguage("Zarn_B.ini", "Alpha", 0x0436);
    WriteLanguage("Zarn_C.ini", "Mike", 0x0437);
    RememberInUser("Zarn_B.ini");
    auto localiser = StartedLocaliser();
    TLocaleListBox box;
    box.setSortingEnabled(true);
    box.set_localiser(localiser.get());
    EXPECT_EQ(Lines(box), (std::vector<std::string> { "Alpha", "Mike", "Zulu" }));
    EXPECT_EQ(box.currentRow(), 0);
    // The line's own file is selected, whatever its place in the localiser's list.
    box.setCurrentRow(2);
    EXPECT_EQ(SelectedName(*localiser), "Zarn_A.ini");
    // This selection bypasses the box, which must follow it to the "Mike" row.
    localiser->locale_files().Select(std::string_view("Zarn_C.ini"));
    EXPECT_EQ(box.currentRow(), 1);
}

TEST_F(LocaleListBoxTest, FlagMarginIsLimitedByTheLineHeight)
{
    TLocaleListBox box;
    EXPECT_EQ(box.flag_margin(), 2);
    EXPECT_EQ(box.text_margin(), 6);
    // At the default line height of 32 the margin is held within 0 to 10: 11 is cut to 10, and -1
    // is raised to 0.
    const std::pair<int, int> cases[]
        = { { 50, 10 }, { 11, 10 }, { 10, 10 }, { 3, 3 }, { 0, 0 }, { -1, 0 } };
    for (const auto& [given, stored] : cases) {
        box.set_flag_margin(given);
        EXPECT_EQ(box.flag_margin(), stored) << given;
    }
}

// The flag of a line is drawn stretched into a 3:2 box inside the flag margin: 42 x 28 pixels
// at the default height, 2 pixels in from the line's start and the margin in from that.
TEST_F(LocaleListBoxTest, DrawsTheFlagInAThreeByTwoBox)
{
    QImage red(6, 6, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(QString::fromStdString(dir + "/Lang/flag_FR.PNG"), "PNG"));
    WriteLanguage("Zarn_FR.ini",
        "Fran\xC3\xA7"
        "ais",
        0x040C, "flag_FR.PNG");
    WriteLanguage("Zarn_DE.ini", "Deutsch", 0x0407, "flag_DE.png"); // no such picture
    auto localiser = StartedLocaliser();
    TLocaleListBox box;
    box.set_localiser(localiser.get());

    // Paints one line on a white canvas and returns the bounding box of its pure red pixels. The
    // result stays a null rectangle when no red was drawn, which is how a missing flag shows.
    auto flagBox = [&](int row) {
        QImage canvas(200, 32, QImage::Format_RGB32);
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        box.DrawItem(painter, row, QRect(0, 0, 200, 32), false);
        painter.end();
        QRect found;
        for (int y = 0; y < canvas.height(); ++y)
            for (int x = 0; x < canvas.width(); ++x)
                if (canvas.pixel(x, y) == qRgb(255, 0, 0))
                    found |= QRect(x, y, 1, 1);
        return found;
    };
    const int fr = box.RowOf(&localiser->locale_files().Items(1));
    // Guards the index used just above, as the files were written in the opposite order.
    ASSERT_EQ(localiser->locale_files().Items(1).file_name(), "Zarn_FR.ini");
    EXPECT_EQ(flagBox(fr), QRect(4, 2, 42, 28));
    box.set_flag_margin(5);
    // A margin of 5 leaves 32 - 2 * 5 = 22 pixels of height and 22 * 3 / 2 = 33 of width, starting
    // at x = 2 + 5 = 7.
    EXPECT_EQ(flagBox(fr), QRect(7, 5, 33, 22));
    // With two rows, 1 - fr is the other one, whose flag picture does not exist.
    EXPECT_TRUE(flagBox(1 - fr).isNull());

    // A handler draws the line instead.
    int drawn = 0;
    box.OnDrawItem = [&](QPainter&, int, const QRect&, bool) { ++drawn; };
    EXPECT_TRUE(flagBox(fr).isNull());
    EXPECT_EQ(drawn, 1);
}

TEST_F(LocaleListBoxTest, EitherMayBeDestroyedFirst)
{
    WriteThreeLanguages();
    auto localiser = StartedLocaliser();
    {
        TLocaleListBox box;
        box.set_localiser(localiser.get());
    }
    // The list box went: the localiser tells it nothing more.
    localiser->locale_files().Delete(0);
    // Deleting and selecting are both changes a bound box would have to follow, so they exercise
    // the localiser after the box's destruction.
    localiser->set_selected(&localiser->locale_files().Items(0));

    TLocaleListBox box;
    box.set_localiser(localiser.get());
    ASSERT_EQ(box.count(), 2);
    // Now the localiser goes first, and the box must drop both its pointer and its lines.
    localiser.reset();
    EXPECT_EQ(box.localiser(), nullptr);
    EXPECT_EQ(box.count(), 0);
    box.setCurrentRow(-1); // a click with nothing bound changes nothing
}

} // namespace
