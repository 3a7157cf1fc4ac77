// Album data files: the byte layout of their writer, and captions and comments of any content
// giving documents that a strict reader accepts.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "U_Kivo_Xml.h"

namespace {

// Builds small element trees in memory, has KivoAlbumXmlToText turn them into a document and
// judges the result in two ways: byte for byte against a literal, and by parsing it again with
// pugixml. Elem and CaptionDocument do the building; ReadCaption does the reading and gives
// nullopt if the text is not a document or has no caption. The caption tests thus check both what
// stands in the file and what another program gets out of it. FragmentCheck needs no document and
// calls the well-formedness check directly.
std::unique_ptr<TKivo_XmlElem> Elem(
    std::string name, std::string text = {}, TKivo_XmlTextKind kind = TKivo_XmlTextKind::Raw)
{
    auto e = std::make_unique<TKivo_XmlElem>(std::move(name));
    e->Text = std::move(text);
    e->TextKind = kind;
    return e;
}

// The document with one "image" holding a caption of `kind`.
std::string CaptionDocument(const std::string& caption, TKivo_XmlTextKind kind)
{
    auto root = Elem("simpleviewerGallery");
    // The tree takes over the new element, so the plain pointer that comes back is good only as
    // long as root lives.
    TKivo_XmlElem* image = root->AddItem(Elem("image"));
    image->AddItem(Elem("filename", "a.jpg"));
    image->AddItem(Elem("Caption", caption, kind));
    return KivoAlbumXmlToText(*root);
}

// The caption text as a strict reader sees it, or nullopt when the document does not parse.
std::optional<std::string> ReadCaption(const std::string& doc)
{
    pugi::xml_document d;
    // The default flags turn CR LF into a single LF and drop comments, so "line\r\nbreak" reads
    // back as "line\nbreak" and "<!-- note -->x" as "x".
    if (!d.load_buffer(doc.data(), doc.size(), pugi::parse_default, pugi::encoding_utf8))
        return std::nullopt;
    // A missing child gives an empty node, on which child() may be called again, so one test at
    // the end covers all three steps.
    pugi::xml_node c = d.child("simpleviewerGallery").child("image").child("Caption");
    if (!c)
        return std::nullopt;
    // Joins the text at every depth in document order. "<b>bold</b>" therefore gives "bold", and a
    // text split over two CDATA sections comes back as one.
    struct Collect : pugi::xml_tree_walker {
        std::string text;
        bool for_each(pugi::xml_node& n) override
        {
            if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata)
                text += n.value();
            // Returning false would end the walk at the first node.
            return true;
        }
    } walk;
    c.traverse(walk);
    return walk.text;
}

} // namespace

TEST(KivoAlbumXml, WriterLayout)
{
    auto root = Elem("mediaChannel");
    root->AddProp("maxImageWidth", "640");
    // The album writer copies attribute values as given, so the value must already be escaped when
    // it is added.
    root->AddProp("title", "Tom &amp; Jerry");
    TKivo_XmlElem* video = root->AddItem(Elem("video"));
    video->AddProp("aspectRatio", "1.33333333333333");
    video->AddItem(Elem("filename", "videos/video.flv"));
    // "]]>" would end the section early. The writer closes it after "]]" and opens another for
    // ">b".
    root->AddItem(Elem("Comment", "a]]>b", TKivo_XmlTextKind::CData));
    // An empty CData text still writes its section, while the plain element without text below
    // shrinks to "<empty/>".
    root->AddItem(Elem("Comment", "", TKivo_XmlTextKind::CData));
    root->AddItem(Elem("empty"));
    EXPECT_EQ(KivoAlbumXmlToText(*root),
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\r\n"
        "<mediaChannel maxImageWidth=\"640\" title=\"Tom &amp; Jerry\">\r\n"
        "<video aspectRatio=\"1.33333333333333\">\r\n"
        "<filename>videos/video.flv</filename>\r\n"
        "</video>\r\n"
        "<Comment><![CDATA[a]]]]><![CDATA[>b]]></Comment>\r\n"
        "<Comment><![CDATA[]]></Comment>\r\n"
        "<empty/>\r\n"
        "</mediaChannel>\r\n");
}

TEST(KivoAlbumXml, NodeFilesKeepTheirOwnForm)
{
    // The node writer ignores texts and keeps its declaration order and escaping.
    auto root = Elem("Node", "ignored");
    // Here the value goes in unescaped and the writer escapes it, the opposite of the album
    // writer.
    root->AddProp("v", "a&b");
    EXPECT_EQ(KivoXmlToText(*root),
        "\xEF\xBB\xBF<?xml encoding=\"UTF-8\" version=\"1.0\" standalone=\"no\"?>\r\n"
        "<Node v=\"a&amp;b\"/>\r\n");
}

TEST(KivoAlbumXml, CaptionsAlwaysGiveReadableDocuments)
{
    struct Case {
        std::string caption;
        std::string written; // between the tags
        std::string read; // what a reader gets back
    };
    // A caption that is a well-formed fragment keeps its markup; otherwise the whole text is
    // escaped, so "<b>open" shows its tag as text. Characters that XML forbids are dropped in
    // either case, and a byte that is not UTF-8 becomes U+FFFD. The nul case needs the explicit
    // length 4, as a C string would stop after "n".
    const Case cases[] = {
        { "plain", "plain", "plain" },
        { "a & b", "a &amp; b", "a & b" },
        { "<b>bold</b>", "<b>bold</b>", "bold" },
        { "x <i a='1'>y</i> &amp; &#233;", "x <i a='1'>y</i> &amp; &#233;", "x y & \xC3\xA9" },
        { "x]]>y", "x]]&gt;y", "x]]>y" },
        { "1 < 2", "1 &lt; 2", "1 < 2" },
        { "<b>open", "&lt;b&gt;open", "<b>open" },
        { "<b></i>", "&lt;b&gt;&lt;/i&gt;", "<b></i>" },
        { "&nbsp;", "&amp;nbsp;", "&nbsp;" },
        { "<?php x ?>", "&lt;?php x ?&gt;", "<?php x ?>" },
        { "<b a=1>", "&lt;b a=1&gt;", "<b a=1>" },
        { "bell\x07 and nul", "bell and nul", "bell and nul" },
        { std::string("n\0ul", 4), "nul", "nul" },
        { "line\r\nbreak\ttab", "line\r\nbreak\ttab", "line\nbreak\ttab" },
        { "bad \xFF byte", "bad \xEF\xBF\xBD byte", "bad \xEF\xBF\xBD byte" },
        { "not \xEF\xBF\xBF char", "not  char", "not  char" },
        { "<!-- note -->x", "<!-- note -->x", "x" },
        { "<![CDATA[<raw>]]>", "<![CDATA[<raw>]]>", "<raw>" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        const std::string doc = CaptionDocument(c.caption, TKivo_XmlTextKind::Markup);
        // The tags on both sides pin the whole content; without them a longer caption could match
        // by a part of it.
        EXPECT_NE(doc.find("<Caption>" + c.written + "</Caption>\r\n"), std::string::npos) << doc;
        EXPECT_EQ(ReadCaption(doc), c.read);
    }
}

TEST(KivoAlbumXml, CDataSectionsHoldAnyText)
{
    // "]]>]]>" needs two splits, and in "a]]]>b" the split must come after the third bracket.
    for (const std::string text : { "", "x]]>y", "]]>]]>", "a]]]>b", "<&>", "ctl\x01" }) {
        SCOPED_TRACE(text);
        const std::string doc = CaptionDocument(text, TKivo_XmlTextKind::CData);
        std::string expected = text;
        // The control character cannot stand in XML even inside CDATA, so this is the one text
        // that comes back changed.
        if (expected == "ctl\x01")
            expected = "ctl";
        EXPECT_EQ(ReadCaption(doc), expected);
    }
}

TEST(KivoAlbumXml, FragmentCheck)
{
    struct Case {
        const char* text;
        bool ok;
    };
    // A fragment needs no single root, so an empty text and two elements side by side pass. The
    // refused ones each break one rule, such as a repeated attribute, no space between attributes,
    // a reference to a surrogate or "--" within a comment.
    const Case cases[] = {
        { "", true },
        { "<a/><b x=\"1\" y='2'>t</b>", true },
        { "<a><b></b></a>", true },
        { "&lt;&gt;&amp;&quot;&apos;&#x41;&#65;", true },
        { "<a x=\"1\" x=\"2\"/>", false },
        { "<a x=\"<\"/>", false },
        { "<a x=\"1\"y=\"2\"/>", false },
        { "&#0;", false },
        { "&#xD800;", false },
        { "&amp", false },
        { "<!DOCTYPE x>", false },
        { "<!-- a -- b -->", false },
        { "<a>", false },
        { "</a>", false },
        { "<1a/>", false },
        { "]]>", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(KivoXmlIsWellFormedFragment(c.text), c.ok) << c.text;
}
