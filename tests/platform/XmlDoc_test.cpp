/*
 * Checks the XML wrapper from name splitting through loading, lookup and editing to saving.
 * Lookups return light handles that may be empty, and an empty handle can still be asked further,
 * so chains need no test at each step. Edits are verified through the saved text and by loading
 * that text again, which ties escaping and parsing together.
 */
#include "XmlDoc.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

const char* const kPacket
    = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
      "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
      "<rdf:Description xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">"
      "<xmp:Rating>3</xmp:Rating><!-- note --><xmp:Label>a &amp; b</xmp:Label>"
      "</rdf:Description></rdf:RDF></x:xmpmeta>";

} // namespace

TEST(XmlDoc, NamesSplitIntoPrefixAndLocalName)
{
    struct Case {
        const char* name;
        const char* prefix;
        // The split is at the first colon only, so "a:b:c" gives "a" and "b:c". Without a colon
        // the prefix is empty.
        const char* local;
    } cases[] = { { "rdf:RDF", "rdf", "RDF" }, { "Rating", "", "Rating" }, { "a:b:c", "a", "b:c" },
        { "", "", "" } };
    for (const Case& c : cases) {
        EXPECT_EQ(XmlPrefix(c.name), c.prefix) << c.name;
        EXPECT_EQ(XmlLocalName(c.name), c.local) << c.name;
    }
}

TEST(XmlDoc, LookupsByLocalNameAndNamespaceDeclarations)
{
    XmlDoc doc;
    ASSERT_TRUE(doc.Load(kPacket));
    // The second argument makes the comparison ignore case, so "rdf" finds the element whose local
    // name is "RDF".
    const XmlNode rdf = doc.Root().ChildByLocalName("rdf", true);
    ASSERT_TRUE(rdf);
    EXPECT_EQ(rdf.Name(), "rdf:RDF");
    EXPECT_EQ(rdf.Prefix(), "rdf");
    EXPECT_FALSE(doc.Root().ChildByLocalName("rdf")); // exact case by default

    const XmlNode description = rdf.FirstChild();
    const auto declarations = description.NamespaceDeclarations();
    ASSERT_EQ(declarations.size(), 1u);
    EXPECT_EQ(declarations[0].first, "xmp");
    EXPECT_EQ(declarations[0].second, "http://ns.adobe.com/xap/1.0/");

    EXPECT_EQ(description.ChildByLocalName("Rating").Value(), "3");
    // The comment between the two properties is not an element.
    EXPECT_EQ(description.Children().size(), 2u);
    EXPECT_EQ(description.Child("xmp:Label").Value(), "a & b");
    // Empty handles answer with nothing all the way down.
    EXPECT_EQ(description.Child("nope").FirstChild().Attribute("x", "d"), "d");
}

TEST(XmlDoc, EditsAndSavesWithoutDeclaration)
{
    XmlDoc doc;
    XmlNode root = doc.SetRoot("TeskMetaData");
    root.SetAttribute("Interest", "3");
    root.SetAttribute("Comment", "<\"&'>");
    XmlNode child = root.AppendChild("p:Item");
    child.SetValue("one");
    child.SetValue("two");
    // In an attribute "<", "&" and the double quote are escaped, while the apostrophe and ">" stay
    // as they are. The second SetValue replaced "one" and did not append to it.
    EXPECT_EQ(doc.Save({ "", false }),
        "<TeskMetaData Interest=\"3\" "
        "Comment=\"&lt;&quot;&amp;'>\"><p:Item>two</p:Item></TeskMetaData>");
    // Searching backwards from position 0 can match only at the start, so a result of 0 means that
    // the text begins with the declaration.
    EXPECT_EQ(doc.Save({ "", true }).rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);

    // The root is not a child of its own child, so the call is refused and the tree stays intact
    // for the next line.
    EXPECT_FALSE(child.RemoveChild(root));
    EXPECT_TRUE(root.RemoveChild(child));
    EXPECT_FALSE(root.FirstChild());

    XmlDoc copy;
    ASSERT_TRUE(copy.Load(doc.Save()));
    EXPECT_EQ(copy.Root().Attribute("Comment"), "<\"&'>");
}

TEST(XmlDoc, BrokenAndEmptyTextIsRefused)
{
    // The last text is a declaration with no root element, which is refused like malformed text.
    const char* bad[] = { "", "   ", "<a><b></a>", "not xml", "<a", "<?xml version=\"1.0\"?>" };
    for (const char* text : bad) {
        XmlDoc doc;
        EXPECT_FALSE(doc.Load(text)) << text;
    }
    XmlDoc doc;
    EXPECT_TRUE(doc.IsEmpty());
    EXPECT_EQ(doc.Save(), "");
}

TEST(XmlDoc, AutomaticEncodingReadsUtf16WithByteOrderMark)
{
    // The length must be given because the text contains zero bytes: 2 bytes of byte order mark
    // and 10 characters of 2 bytes make 22.
    const std::string utf16("\xFF\xFE<\0a\0 \0v\0=\0\"\0\xE9\0\"\0/\0>\0", 22);
    XmlDoc doc;
    ASSERT_TRUE(doc.Load(utf16, XmlEncoding::Auto));
    EXPECT_EQ(doc.Root().Attribute("v"), "\xC3\xA9");
}
