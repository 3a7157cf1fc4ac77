// The start page's navigation panel: its HTML per state, as the label shows it, and its links.
#include <QString>
#include <gtest/gtest.h>

#include <string>

#include "StartPage.h"

namespace {

// The title opens a font element that stays open at the end of this string, so that the body text
// is shown inside it. The comparison in the first test therefore adds one "</font>" after the
// body.
const std::string kTitle = "<font face=\"Verdana\" size=\"14\" color=\"#3366FF\"><b>Welcome to "
                           "Albarix</b></font><br><br><br><br><font face=\"Verdana\" size=\"10\">";
// These two links are the body of states 0 and 7 and the tail of state 3, so a changed link name
// has to match in all of them.
const std::string kWelcomeLinks = "<a href=\"new_album\">Create new album</a><br><br>"
                                  "<a href=\"open_project\">Open an existing project</a>";

} // namespace

TEST(StartPage, EachStateHasItsTextAndLinks)
{
    // The captions carry hot-key marks that must be gone in the page: "Create &new album" becomes
    // the link text "Create new album", and "Picture &List" is quoted in state 2 as "Picture
    // List".
    const startpage::NavCaptions captions { "Create &new album", "Picture &List", "&Publish" };
    struct Case {
        int state;
        std::string body;
    };
    // State 7 has no text of its own and is expected to give the same page as state 0.
    const Case cases[] = {
        { 0, kWelcomeLinks },
        { 1, "Your album has been created.<br><br><a href=\"add_photos\">Add Photos</a>" },
        { 2,
            "Project has been opened.<br><br>Click on \"Picture List\" tab to see your photos and "
            "edit the album.<br><br><a href=\"publish\">Publish</a>" },
        { 3, "Your album has been published.<br><br>" + kWelcomeLinks },
        { 7, kWelcomeLinks },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        EXPECT_EQ(startpage::NavStateHtml(c.state, captions), kTitle + c.body + "</font>");
    }
}

TEST(StartPage, CaptionsAreTextNotMarkup)
{
    // A doubled ampersand stands for one real ampersand and survives as "&".
    EXPECT_EQ(startpage::StripHotKey("Save && &close"), "Save & close");
    // The lone ampersand is dropped as a hot-key mark, which leaves two spaces before "more". The
    // marks have to go before the escaping, since "&lt;" would otherwise lose its own ampersand.
    const std::string html = startpage::NavStateHtml(0, { "<b>New</b> & more", "", "" });
    EXPECT_NE(html.find(">&lt;b&gt;New&lt;/b&gt;  more</a>"), std::string::npos) << html;
}

// Qt reads a font element's size as one of HTML's seven sizes: the label gets points instead.
TEST(StartPage, TheLabelShowsTheSizesInPoints)
{
    // Empty captions are enough here, because the text of state 1 uses none of them.
    const QString shown = startpage::NavDisplayHtml(startpage::NavStateHtml(1, {}));
    EXPECT_FALSE(shown.contains(QStringLiteral("size=\"14\"")));
    EXPECT_TRUE(shown.contains(QStringLiteral("font-size:14pt")));
    EXPECT_TRUE(shown.contains(QStringLiteral("font-size:10pt")));
    // Only the size is rewritten; the colour of the same font element has to come through
    // unchanged.
    EXPECT_TRUE(shown.contains(QStringLiteral("color=\"#3366FF\"")));
}
