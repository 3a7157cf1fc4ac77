// The video kinds' page filler and the aspect-ratio text of their data files.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "U_Kivo_VideoAlbum.h"

namespace {

TKivo_VideoPageValues Sample()
{
    TKivo_VideoPageValues v;
    v.Title = "Tom & Jerry's";
    v.Comments = "caf\xC3\xA9 <b>";
    v.PDP = "pdp";
    v.TextColor = { 0x12, 0xAB, 0x0F, 0x80 };
    v.BGColor = { 255, 255, 255, 0 };
    v.MaxImageWidth = 640;
    v.MaxImageHeight = 480;
    v.Version = "2.1";
    return v;
}

} // namespace

TEST(VideoPage, FillsEveryPlaceholderOnce)
{
    struct Case {
        const char* name;
        std::string page;
        std::string title;
        std::string filled;
    };
    const Case cases[] = {
        { "all",
            "<h1>%TITLE%</h1><p>%COMMENTS%</p>%PDP% %TEXTCOLOR% %WIDTH%x%HEIGHT% %BACKCOLOR% "
            "v%Zarn_VERSION%",
            "Tom & Jerry's",
            "<h1>Tom &amp; Jerry&#39;s</h1><p>caf\xE9 &lt;b&gt;</p>pdp 12AB0F 640x480 FFFFFF "
            "v2.1" },
        { "lower case stays", "%title% %Title%", "x", "%title% %Title%" },
        { "value holding a placeholder", "[%TITLE%][%WIDTH%]", "%TITLE% %WIDTH%",
            "[%TITLE% %WIDTH%][640]" },
        { "starts and ends with one", "%WIDTH%-%HEIGHT%", "x", "640-480" },
        { "only one", "%TITLE%", "t", "t" },
        { "none", "plain \xE9 page", "x", "plain \xE9 page" },
        { "overlap: earliest start wins", "%WIDTH%HEIGHT%", "x", "640HEIGHT%" },
        { "character outside the code page", "%TITLE%", "\xE4\xB8\xAD", "&#20013;" },
        // Outside element text and attributes the place's own escape.
        { "script string", "<script>t='%TITLE%'</script><p>%TITLE%", "Tom's <i>",
            "<script>t='Tom\\'s \\u003Ci>'</script><p>Tom&#39;s &lt;i&gt;" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TKivo_VideoPageValues v = Sample();
        v.Title = c.title;
        EXPECT_EQ(FillVideoPageTemplate(c.page, v), c.filled);
    }
}

// The page stays in Windows-1252, so a text in any script must come back whole from a reference
// its place reads: a character reference in the markup, a UTF-16 escape in a script (a pair for
// a character beyond the 16-bit range), a CSS escape in a style sheet. Characters the code page
// has stay single bytes; a "?" typed stays a "?" (in a style sheet escaped as every sign is).
TEST(VideoPage, CharactersTheCodePageLacksSurviveAsReferencesOfTheirPlace)
{
    // Japanese, Greek, an emoji beyond the 16-bit range, the euro sign (0x80 in the code page),
    // a question mark.
    const std::string title
        = "\xE6\x97\xA5\xE6\x9C\xAC \xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1 "
          "\xF0\x9F\x98\x80 \xE2\x82\xAC?";
    struct Case {
        const char* place;
        std::string page;
        std::string filled;
    };
    const Case cases[] = {
        { "element text", "<h1>%TITLE%</h1>",
            "<h1>&#26085;&#26412; &#917;&#955;&#955;&#940;&#948;&#945; &#128512; \x80?</h1>" },
        { "attribute", "<img alt=\"%TITLE%\">",
            "<img alt=\"&#26085;&#26412; &#917;&#955;&#955;&#940;&#948;&#945; &#128512; \x80?\">" },
        { "script string", "<script>t=\"%TITLE%\"</script>",
            "<script>t=\"\\u65E5\\u672C \\u0395\\u03BB\\u03BB\\u03AC\\u03B4\\u03B1 "
            "\\uD83D\\uDE00 \x80?\"</script>" },
        { "style sheet", "<style>h1::after{content:\"%TITLE%\"}</style>",
            "<style>h1::after{content:\"\\65E5 \\672C  \\395 \\3BB \\3BB \\3AC \\3B4 \\3B1  "
            "\\1F600  \x80\\3F \"}</style>" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        TKivo_VideoPageValues v = Sample();
        v.Title = title;
        EXPECT_EQ(FillVideoPageTemplate(c.page, v), c.filled);
    }
    // Comments and the bottom text go the same way.
    TKivo_VideoPageValues v = Sample();
    v.Comments = "\xCE\xA9";
    v.PDP = "\xE2\x84\xA2\xE2\x86\x92";
    EXPECT_EQ(FillVideoPageTemplate("<p>%COMMENTS%</p><footer>%PDP%</footer>", v),
        "<p>&#937;</p><footer>\x99&#8594;</footer>");
}

TEST(VideoPage, SamePlaceEarlierPlaceholderWins)
{
    EXPECT_EQ(FillPagePlaceholders("%A%B", { { "%A%B", "2" }, { "%A%", "1" } }), "2");
    EXPECT_EQ(FillPagePlaceholders("%A%B", { { "%A%", "1" }, { "%A%B", "2" } }), "1B");
}

TEST(VideoPage, AspectRatioText)
{
    // A comma-decimal locale must not change the text.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    struct Case {
        int w, h;
        const char* text;
    };
    const Case cases[] = { { 640, 480, "1.33333333333333" }, { 640, 360, "1.77777777777778" },
        { 800, 400, "2" }, { 768, 768, "1" } };
    for (const Case& c : cases)
        EXPECT_EQ(VideoAspectRatioText(c.w, c.h), c.text) << c.w << "x" << c.h;
    std::setlocale(LC_NUMERIC, before.c_str());
}
