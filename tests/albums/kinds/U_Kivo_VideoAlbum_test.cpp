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
        { "unmappable character", "%TITLE%", "\xE4\xB8\xAD", "?" },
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
