// A user's text put into a page at every kind of place a template may hold a placeholder: each
// must stay text there, and a text with nothing to escape for its place keeps its bytes.
#include <gtest/gtest.h>

#include "KivoPageText.h"

namespace {

// One row of the table in the first test: page with value put in at each marker must equal filled
// byte for byte. The field what serves only to name the row when it fails.
struct Case {
    const char* what;
    const char* page; // "%T%" marks the places
    const char* value;
    const char* filled;
};

TEST(PageText, UserTextStaysTextWhereverItLands)
{
    // Some rows need two layers, the inner language first and HTML second. In the quoted event
    // handler, it's "x" & y first gets a backslash before the apostrophe for the script string,
    // then &quot; and &amp; for the attribute. Where script code expects an expression, the value
    // turns into a whole quoted string, so 1; alert(1) is data and not two statements. In styles
    // the blank after a hex escape such as \3B ends the escape, which is why red; x shows two
    // blanks.
    const Case cases[] = {
        { "element text", "<h1>%T%</h1>", "<b>x & \"y\" 'z'",
            "<h1>&lt;b&gt;x &amp; \"y\" 'z'</h1>" },
        { "title element", "<title>%T%</title>", "</title><script>x()</script>",
            "<title>&lt;/title&gt;&lt;script&gt;x()&lt;/script&gt;</title>" },
        { "double-quoted attribute", "<meta content=\"%T%\">", "a \"b\" & 'c' <d>",
            "<meta content=\"a &quot;b&quot; &amp; 'c' <d>\">" },
        { "single-quoted attribute", "<img alt='%T%'>", "a \"b\" & 'c'",
            "<img alt='a \"b\" &amp; &#39;c&#39;'>" },
        { "bare attribute", "<img alt=%T%>", "a b onerror=x",
            "<img alt=a&#32;b&#32;onerror&#61;x>" },
        { "between attributes", "<div %T% id=\"a\">", "onclick=x()",
            "<div onclick&#61;x() id=\"a\">" },
        { "script string", "<script>var t = \"%T%\";</script>", "a\"b\\c</script>\r\n",
            "<script>var t = \"a\\\"b\\\\c\\u003C/script>\\r\\n\";</script>" },
        { "script string in single quotes", "<script>t = '%T%'</script>", "it's \"x\"",
            "<script>t = 'it\\'s \"x\"'</script>" },
        { "template literal", "<script>t = `%T%`</script>", "${x}`",
            "<script>t = `\\${x}\\``</script>" },
        { "script code", "<script>var t = %T%;</script>", "1; alert(1)",
            "<script>var t = \"1; alert(1)\";</script>" },
        { "script code after a string", "<script>f(\"a\\\"\", %T%)</script>", "x",
            "<script>f(\"a\\\"\", \"x\")</script>" },
        { "line comment", "<script>// %T%\nx()</script>", "a\nalert(1)",
            "<script>// a\\nalert(1)\nx()</script>" },
        { "block comment", "<script>/* %T% */</script>", "*/alert(1)/*",
            "<script>/* *\\/alert(1)\\/* */</script>" },
        { "line separator in a script", "<script>t = '%T%'</script>",
            "a\xE2\x80\xA8"
            "b",
            "<script>t = 'a\\u2028b'</script>" },
        { "event handler", "<button onclick=\"say('%T%')\">", "it's \"x\" & y",
            "<button onclick=\"say('it\\'s &quot;x&quot; &amp; y')\">" },
        { "bare event handler", "<button onclick=%T%>", "alert(1)",
            "<button onclick=&#34;alert(1)&#34;>" },
        { "bare style attribute", "<p style=%T%>", "color:red", "<p style=color\\3A&#32;red>" },
        { "style sheet", "<style>h1::after { content: \"%T%\" }</style>", "\"}</style>",
            "<style>h1::after { content: \"\\22 \\7D \\3C \\2F style\\3E \" }</style>" },
        { "style attribute", "<p style=\"--t: %T%\">", "red; x: \"y\"",
            "<p style=\"--t: red\\3B  x\\3A  \\22 y\\22 \">" },
        { "comment", "<!-- %T% -->", "--><b>", "<!-- --&gt;&lt;b&gt; -->" },
        { "text after a comment", "<!-- <p title=\" --><p>%T%</p>", "<i>",
            "<!-- <p title=\" --><p>&lt;i&gt;</p>" },
        { "a string does not hold the script open", "<script>t = \"</script><p>%T%", "<i>",
            "<script>t = \"</script><p>&lt;i&gt;" },
        { "upper-case tags", "<SCRIPT type=module>t = '%T%'</SCRIPT><P>%T%", "'<",
            "<SCRIPT type=module>t = '\\'\\u003C'</SCRIPT><P>'&lt;" },
        { "a lone less-than is text", "a < b %T%", "<c>", "a < b &lt;c&gt;" },
        { "doctype", "<!DOCTYPE html><p>%T%", "&", "<!DOCTYPE html><p>&amp;" },
        { "letter case of the placeholder", "%t% %T%", "&", "&amp; &amp;" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(pagetext::ReplaceEscaped(c.page, "%T%", c.value), c.filled) << c.what;
}

// Each marker here sits in text, a comment or between quotes. Bare places are left out because
// there even a blank is escaped, as the bare attribute row above shows.
TEST(PageText, TextWithNothingToEscapeKeepsItsBytes)
{
    const char* page = "<title>%T%</title><h1 title=\"%T%\" data-x='%T%'>%T%</h1>"
                       "<script>var t = \"%T%\", u = '%T%';</script><!-- %T% -->";
    // Plain ASCII with a blank, UTF-8 sequences with bytes above 0x7F, and the empty text, which
    // must simply remove the markers.
    for (const char* value : { "Summer 2024", "Caf\xC3\xA9 \xE6\x9D\xB1\xE4\xBA\xAC", "" }) {
        std::string expected = page;
        // The search restarts at the front after each replacement, so the loop ends only because
        // no value contains the marker itself.
        for (std::size_t at; (at = expected.find("%T%")) != std::string::npos;)
            expected.replace(at, 3, value);
        EXPECT_EQ(pagetext::ReplaceEscaped(page, "%T%", value), expected) << value;
    }
}

TEST(PageText, LinkPathsNameTheFile)
{
    // Dots, slashes and letters pass through, so an ordinary relative path is unchanged.
    EXPECT_EQ(pagetext::LinkPath("./Summer/index.html"), "./Summer/index.html");
    // The percent sign must itself be encoded, or a name such as 100%25 would decode to something
    // else. An unescaped # or ? would end the path and begin a fragment or query. The blank is
    // kept.
    EXPECT_EQ(pagetext::LinkPath("./100% #1?\\x/index.html"), "./100%25 %231%3F%5Cx/index.html");
    // Control characters are encoded with two upper-case hex digits, so a newline gives %0A and
    // not %A.
    EXPECT_EQ(pagetext::LinkPath(std::string("a\nb\x7F", 4)), "a%0Ab%7F");
}

} // namespace
