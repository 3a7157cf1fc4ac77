/*
 * Exercises the XmpData member of TTeskMetaData, which holds an XMP packet as an XML document.
 * Packets are built here from string literals, then parsed directly or taken from JPEG segments
 * and side-car files, edited by namespace and property name, and serialised again as a padded
 * packet. Expected packets and JPEGs are put together by hand and compared byte for byte. The XMP
 * object also works with its owner: building a packet first copies the owner's orientation and
 * picture size into the document, so tests that set those fields do so before BuildXmpPacket.
 */
#include "U_XmpData.h"

#include <gtest/gtest.h>

#include "MetaDataFixtures.h"
#include "U_JpegSegments.h"
#include "U_TeskMetaData.h"

using namespace fixtures;

namespace {

// The begin attribute holds the UTF-8 byte-order mark. The writer must emit these same bytes,
// since later tests compare the start and end of a built packet with the two constants.
const std::string kHeader = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>";
const std::string kTrailer = "<?xpacket end=\"w\"?>";

// An empty body still gives a well-formed document with an rdf:RDF and no properties, which stands
// in for old or empty XMP in later tests.
std::string Packet(const std::string& body)
{
    return kHeader
        + "\n<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
          "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        + body + "</rdf:RDF></x:xmpmeta>\n" + kTrailer;
}

// Two properties share the local name Rating but differ in namespace and value, 4 and 75, so a
// lookup that ignored the namespace would return the wrong number. The orientation of 1 is there
// for the tests that overwrite it from the owner.
const std::string kRatings = Packet(
    "<rdf:Description "
    "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"><xmp:Rating>4</xmp:Rating></rdf:Description>"
    "<rdf:Description xmlns:MicrosoftPhoto=\"http://ns.microsoft.com/photo/1.0\">"
    "<MicrosoftPhoto:Rating>75</MicrosoftPhoto:Rating></rdf:Description>"
    "<rdf:Description "
    "xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\"><tiff:Orientation>1</tiff:Orientation></"
    "rdf:Description>");

// EXIF uses the same 0xE1 marker, so the identifier in front of the packet is what tells an XMP
// segment apart.
std::string XmpSegment(const std::string& packet)
{
    return Segment(0xE1, std::string(kXmpJpegIdentifier) + packet);
}

// The search resumes one character after each hit, so overlapping matches would count too. The
// strings searched for here cannot overlap themselves.
size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

} // namespace

TEST(XmpData, ReadsRatingsFromTheJpegPacket)
{
    const std::string jpeg = AfterSoi(TinyJpeg(), XmpSegment(kRatings));
    TTeskMetaData meta;
    ASSERT_TRUE(meta.XmpData.LoadXmpFromJpgStream(jpeg));
    EXPECT_TRUE(meta.XmpData.HasXmp());
    EXPECT_EQ(meta.XmpData.XmpRating(), 4);
    EXPECT_EQ(meta.XmpData.MSPhotoRating(), 75);
    EXPECT_EQ(meta.XmpData.GetXmpProperty(kXmpTiffNamespace, "Orientation"), "1");
    // A property that is absent reads as an empty string, not as an error.
    EXPECT_EQ(meta.XmpData.GetXmpProperty(kXmpTiffNamespace, "Nothing"), "");

    // Loading and rating are separate expectations: a packet may load and still have no usable
    // rating, which reads as -1. The last case loads although the xpacket instructions are doubled
    // and also stand inside the root element, so they must not disturb the parse.
    struct Case {
        const char* what;
        std::string packet;
        bool loads;
        int rating;
    } cases[] = {
        { "rating as an attribute is not read",
            Packet(
                "<rdf:Description xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Rating=\"3\"/>"),
            true, -1 },
        { "namespace in other letter case",
            Packet("<rdf:Description "
                   "xmlns:a=\"HTTP://NS.ADOBE.COM/XAP/1.0/\"><a:Rating>2</a:Rating></"
                   "rdf:Description>"),
            true, 2 },
        { "rating not a number",
            Packet("<rdf:Description "
                   "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"><xmp:Rating>x</xmp:Rating></"
                   "rdf:Description>"),
            true, -1 },
        { "negative rating",
            Packet("<rdf:Description "
                   "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"><xmp:Rating>-1</xmp:Rating></"
                   "rdf:Description>"),
            true, -1 },
        { "not XML", kHeader + "<x:xmpmeta><rdf:RDF>" + kTrailer, false, -1 },
        { "empty packet", "", false, -1 },
        { "instruction without end", "<?xpacket begin=", false, -1 },
        { "packet instructions anywhere",
            kHeader + kHeader
                + "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><?xpacket x?><?xpacket y?>"
                  "<rdf:RDF "
                  "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
                  "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">"
                  "<xmp:Rating>5</xmp:Rating></rdf:Description></rdf:RDF></x:xmpmeta>"
                + kTrailer,
            true, 5 },
    };
    for (const Case& c : cases) {
        // A new object for each case keeps a rating from the previous packet from hiding a failed
        // load.
        TTeskMetaData m;
        EXPECT_EQ(
            m.XmpData.LoadXmpFromJpgStream(AfterSoi(TinyJpeg(), XmpSegment(c.packet))), c.loads)
            << c.what;
        EXPECT_EQ(m.XmpData.XmpRating(), c.rating) << c.what;
    }
    TTeskMetaData none;
    EXPECT_FALSE(none.XmpData.LoadXmpFromJpgStream(TinyJpeg()));
}

TEST(XmpData, RatingEditsCreateAndRemoveProperties)
{
    TTeskMetaData meta;
    meta.XmpData.SetXmpRating(3);
    const platform::XmlNode root = meta.XmpData.XmlDoc().Root();
    // The created root binds the prefix xmp to adobe:ns:meta/, while the rdf:Description below
    // binds the same prefix to kXmpNamespace. The inner declaration wins for xmp:Rating, so that
    // declaration must stay on the description or the property would land in the wrong namespace.
    EXPECT_EQ(root.Name(), "xmp:xmpmeta");
    EXPECT_EQ(root.Attribute("xmlns:xmp"), "adobe:ns:meta/");
    const platform::XmlNode rdf = root.FirstChild();
    EXPECT_EQ(rdf.Name(), "rdf:RDF");
    EXPECT_EQ(rdf.Attribute("xmlns:rdf"), std::string(kRdfNamespace));
    ASSERT_EQ(rdf.Children().size(), 1u);
    const platform::XmlNode description = rdf.FirstChild();
    EXPECT_EQ(description.Name(), "rdf:Description");
    EXPECT_EQ(description.Attribute("xmlns:xmp"), std::string(kXmpNamespace));
    EXPECT_EQ(description.Child("xmp:Rating").Value(), "3");

    meta.XmpData.SetXmpRating(5); // an existing property changes in place
    // The node handles taken before the edit still see the document, and no second rdf:Description
    // was added for the same namespace.
    EXPECT_EQ(rdf.Children().size(), 1u);
    EXPECT_EQ(description.Child("xmp:Rating").Value(), "5");

    // A rating of -1 means none: the element is removed instead of being written with that value.
    meta.XmpData.SetXmpRating(-1);
    EXPECT_FALSE(description.Child("xmp:Rating"));
    EXPECT_EQ(meta.XmpData.XmpRating(), -1);

    // The first call still finds something of this namespace to delete although the rating is
    // already gone; the second finds nothing and says so.
    EXPECT_TRUE(meta.XmpData.DeleteSchema(kXmpNamespace));
    EXPECT_FALSE(meta.XmpData.DeleteSchema(kXmpNamespace));
    // With false as the third argument a missing property is not created, so the call reports
    // failure. Other tests pass true there to create one.
    EXPECT_FALSE(meta.XmpData.SetXmpProperty(kXmpTiffNamespace, "tiff", false, "1", "Orientation"));
}

TEST(XmpData, ADocumentReloadedThroughItsHandleIsTheOneEdited)
{
    // A reload through the writable document frees every element of the old one; the edits
    // after it must reach the new document. The old one is large enough to live on the heap,
    // so that AddressSanitizer sees any element kept from it.
    std::string many;
    for (int i = 0; i < 2000; ++i)
        many += "<rdf:Description xmlns:e=\"urn:e" + std::to_string(i) + "\"><e:V>"
            + std::to_string(i) + "</e:V></rdf:Description>";
    TTeskMetaData meta;
    ASSERT_TRUE(meta.XmpData.ParseXmpPacket(Packet(many)));
    ASSERT_TRUE(meta.XmpData.XmlDoc().Load(
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"" + std::string(kRdfNamespace)
        + "\"><rdf:Description xmlns:xmp=\"" + std::string(kXmpNamespace)
        + "\"><xmp:Rating>1</xmp:Rating></rdf:Description></rdf:RDF></x:xmpmeta>"));

    // The reloaded document already has this property, so it is changed in place. The Microsoft
    // rating below has no description yet and gets a new one.
    meta.XmpData.SetXmpRating(2);
    EXPECT_EQ(meta.XmpData.GetXmpProperty(kXmpNamespace, "Rating"), "2");
    meta.XmpData.SetMSPhotoRating(50);
    EXPECT_EQ(meta.XmpData.GetXmpProperty(kMicrosoftPhotoNamespace, "Rating"), "50");
    const std::string text = meta.XmpData.XmlDoc().Save();
    // Two descriptions are the reloaded one and the one made for the Microsoft rating. Closing
    // tags do not match because of their slash.
    EXPECT_EQ(Count(text, "<rdf:Description"), 2u) << text;
    EXPECT_EQ(Count(text, "urn:e"), 0u);
    EXPECT_TRUE(meta.XmpData.DeleteSchema(kXmpNamespace));
    EXPECT_EQ(meta.XmpData.GetXmpProperty(kXmpNamespace, "Rating"), "");

    // A document without rdf:RDF takes no new property, whatever the one before held.
    ASSERT_TRUE(meta.XmpData.XmlDoc().Load("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>"));
    // Creation is allowed here, yet there is no rdf:RDF to hold a new description, so the call
    // must fail and leave the document without a Rating.
    EXPECT_FALSE(meta.XmpData.SetXmpProperty(kXmpNamespace, "xmp", true, "3", "Rating"));
    EXPECT_EQ(Count(meta.XmpData.XmlDoc().Save(), "Rating"), 0u);
}

TEST(XmpData, PacketIsPaddedAndWrappedOnce)
{
    TTeskMetaData meta;
    ASSERT_TRUE(meta.XmpData.ParseXmpPacket(kRatings));
    const std::string packet = meta.XmpData.BuildXmpPacket(kXmpMaxPacket);
    EXPECT_EQ(Count(packet, "<?xpacket begin="), 1u);
    EXPECT_EQ(Count(packet, kTrailer), 1u);
    EXPECT_EQ(packet.rfind(kHeader + "\r\n", 0), 0u);

    // A small document gets the largest padding: 20 lines of 100 spaces, then 28 spaces.
    const size_t close = packet.rfind("</x:xmpmeta>") + std::string("</x:xmpmeta>").size();
    // The line break before the trailer is not padding, so it is part of the search and the
    // compared range ends in front of it.
    const size_t trailer = packet.rfind("\r\n" + kTrailer);
    std::string expected;
    for (int i = 0; i < 20; ++i)
        expected += std::string(100, ' ') + "\n";
    expected += std::string(28, ' ');
    EXPECT_EQ(packet.substr(close, trailer - close), expected);

    // A packet read back keeps its content and is not wrapped a second time.
    TTeskMetaData again;
    ASSERT_TRUE(again.XmpData.ParseXmpPacket(packet));
    EXPECT_EQ(again.XmpData.XmpRating(), 4);
    const std::string second = again.XmpData.BuildXmpPacket(kXmpMaxPacket);
    // One begin and one end instruction make two; a packet wrapped again around its old wrapper
    // would give four.
    EXPECT_EQ(Count(second, "<?xpacket"), 2u);

    // Without room there is no padding.
    EXPECT_EQ(packet.size(), meta.XmpData.BuildXmpPacket(0).size() + 2048);
}

TEST(XmpData, OptionalHeaderIsKeptAndWrittenBack)
{
    TTeskMetaData meta;
    const std::string header = "<?adobe-xap-filters esc=\"CR\"?>";
    // The filter instruction stands both before and after the packet, outside the xpacket wrapper.
    // One copy is kept, and on output it moves inside, right after the begin instruction and its
    // line break.
    ASSERT_TRUE(meta.XmpData.ParseXmpPacket(header + kRatings + header));
    EXPECT_EQ(meta.XmpData.OptionalHeader(), header);
    const std::string packet = meta.XmpData.BuildXmpPacket(kXmpMaxPacket);
    EXPECT_EQ(Count(packet, "<?adobe-xap"), 1u);
    EXPECT_EQ(packet.find(kHeader + "\r\n" + header), 0u);
}

TEST(XmpData, OwnerValuesUpdateOnlyExistingProperties)
{
    TTeskMetaData meta;
    ASSERT_TRUE(meta.XmpData.ParseXmpPacket(kRatings));
    meta.ExifData.Orientation = 8;
    meta.ImageData.Width = 640;
    // Called for its side effect: the owner's values are written into the document itself, so they
    // can be read back as properties afterwards. The packet had an Orientation, which becomes 8,
    // but no PixelXDimension, so the width of 640 is not added.
    meta.XmpData.BuildXmpPacket(kXmpMaxPacket);
    EXPECT_EQ(meta.XmpData.GetXmpProperty(kXmpTiffNamespace, "Orientation"), "8");
    EXPECT_EQ(meta.XmpData.GetXmpProperty(kXmpExifNamespace, "PixelXDimension"), "");
}

// Editing tools write the properties as attributes of their rdf:Description just as often,
// with the namespace declared there or further up: those tell the written picture's
// orientation and size too, and nothing else changes.
TEST(XmpData, OwnerValuesUpdateAttributeFormPropertiesToo)
{
    // The prefix t is declared on the root and exif on its own description, so matching has to
    // resolve prefixes through the ancestors. The last description has the same local name in a
    // foreign namespace and must keep its 6.
    const std::string packet = kHeader
        + "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" xmlns:t=\"http://ns.adobe.com/tiff/1.0/\">"
          "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
          "<rdf:Description rdf:about=\"\" t:Orientation=\"6\" t:Make=\"Camerist\"/>"
          "<rdf:Description rdf:about=\"\" xmlns:exif=\"http://ns.adobe.com/exif/1.0/\" "
          "exif:PixelXDimension=\"4000\" exif:PixelYDimension=\"3000\" "
          "exif:DateTimeOriginal=\"2011-07-09T10:20:30\"/>"
          "<rdf:Description rdf:about=\"\" xmlns:other=\"urn:other\" other:Orientation=\"6\"/>"
          "</rdf:RDF></x:xmpmeta>"
        + kTrailer;
    TTeskMetaData meta;
    ASSERT_TRUE(meta.XmpData.ParseXmpPacket(packet));
    meta.ExifData.Orientation = 1;
    meta.ImageData = { 300, 400 };
    const std::string written = meta.XmpData.BuildXmpPacket(kXmpMaxPacket);
    EXPECT_NE(written.find("t:Orientation=\"1\""), std::string::npos) << written;
    EXPECT_NE(written.find("exif:PixelXDimension=\"300\""), std::string::npos);
    EXPECT_NE(written.find("exif:PixelYDimension=\"400\""), std::string::npos);
    EXPECT_NE(written.find("t:Make=\"Camerist\""), std::string::npos);
    EXPECT_NE(written.find("exif:DateTimeOriginal=\"2011-07-09T10:20:30\""), std::string::npos);
    // Another namespace's property of the same name is not this one.
    EXPECT_NE(written.find("other:Orientation=\"6\""), std::string::npos);
    // The two are t:Orientation and other:Orientation; a third would mean the value had been added
    // as an element beside the attribute.
    EXPECT_EQ(Count(written, "Orientation"), 2u);
}

TEST(XmpData, InsertionReplacesFollowsExifOrPrecedesTheTables)
{
    // The length is given because the text contains zero bytes. The 20 bytes are the 6-byte EXIF
    // identifier, an 8-byte big-endian TIFF header pointing to offset 8, and a directory with no
    // entries.
    const std::string exif
        = Segment(0xE1, std::string("Exif\0\0MM\0\x2A\0\0\0\x08\0\0\0\0\0\0", 20));
    const std::string oldXmp = XmpSegment(Packet(""));
    const std::string base = TinyJpeg();
    // Just a comment segment and a scan header between the start and end markers: no EXIF, no XMP
    // and no quantisation table to take a position from.
    const std::string noTables = std::string("\xFF\xD8", 2) + Segment(0xFE, "comment")
        + Segment(0xDA, std::string("\x01\x01\x00\x00\x3F\x00", 6)) + "\xFF\xD9";
    struct Case {
        const char* what;
        std::string jpeg;
        // Where the new segment must start, computed on the input.
        size_t at;
        // Number of bytes of the input that the new segment replaces at that position; zero for a
        // plain insertion.
        size_t removed;
    } cases[] = {
        { "after the EXIF segment", AfterSoi(base, exif), 2 + exif.size(), 0 },
        { "in place of the old XMP", AfterSoi(AfterSoi(base, oldXmp), exif), 2 + exif.size(),
            oldXmp.size() },
        { "before the first DQT", base, MarkerAt(base, 0xDB), 0 },
        { "after SOI when there is no landmark", noTables, 2, 0 },
    };
    TTeskMetaData meta;
    ASSERT_TRUE(meta.XmpData.ParseXmpPacket(kRatings));
    // Built with the same limit that AddJpgXmp has to use, since the padding is part of the byte
    // comparison.
    const std::string segment = XmpSegment(meta.XmpData.BuildXmpPacket(kXmpMaxPacket));
    for (const Case& c : cases) {
        std::string jpeg = c.jpeg;
        ASSERT_TRUE(meta.XmpData.AddJpgXmp(jpeg)) << c.what;
        // Everything before the position and everything after the removed bytes must come through
        // unchanged.
        const std::string expected
            = c.jpeg.substr(0, c.at) + segment + c.jpeg.substr(c.at + c.removed);
        EXPECT_EQ(jpeg, expected) << c.what;
        EXPECT_EQ(FindJpegSegments(jpeg, 0xE1, kXmpJpegIdentifier).size(), 1u) << c.what;
        TTeskMetaData back;
        ASSERT_TRUE(back.XmpData.LoadXmpFromJpgStream(jpeg)) << c.what;
        EXPECT_EQ(back.XmpData.XmpRating(), 4) << c.what;
    }
    std::string inserted = base;
    ASSERT_TRUE(meta.XmpData.AddJpgXmp(inserted));
    // The picture must still decode at its 8 by 8 size after the insertion.
    EXPECT_TRUE(DecodesAs(inserted, 8, 8));

    std::string notJpeg = "GIF89a";
    // Input that is not a JPEG is refused and left as it was.
    EXPECT_FALSE(meta.XmpData.AddJpgXmp(notJpeg));
    EXPECT_EQ(notJpeg, "GIF89a");
}

TEST(XmpData, PaddingNeverPushesAFittingPacketOverTheLimit)
{
    // Documents from well below the limit to just under it: the padded, wrapped packet stays
    // below the limit whenever the bare one does.
    for (size_t label : { size_t { 60000 }, size_t { 63400 }, size_t { 64000 }, size_t { 65000 },
             size_t { 65350 }, size_t { 65500 } }) {
        TTeskMetaData meta;
        // The label sets the document's size. Full padding would break the larger ones: 64000
        // characters plus 2048 is at least 66048 bytes, more than the 65535 that a JPEG segment's
        // 16-bit length can express, so the padding has to shrink as the limit nears.
        meta.XmpData.SetXmpProperty(kXmpNamespace, "xmp", true, std::string(label, 'x'), "Label");
        const std::string bare = meta.XmpData.BuildXmpPacket(0);
        const std::string padded = meta.XmpData.BuildXmpPacket(kXmpMaxPacket);
        EXPECT_GE(padded.size(), bare.size()) << label;
        // A bare packet already at or over the limit cannot be made to fit, so nothing more is
        // asked of it.
        if (bare.size() < kXmpMaxPacket) {
            EXPECT_LT(padded.size(), kXmpMaxPacket) << label;
            std::string jpeg = TinyJpeg();
            EXPECT_TRUE(meta.XmpData.AddJpgXmp(jpeg)) << label;
        }
    }
}

TEST(XmpData, PacketTooLargeForOneSegmentIsRefused)
{
    TTeskMetaData meta;
    // The label alone is as long as the limit, so with the XML and wrapper around it the packet is
    // too large even without padding.
    meta.XmpData.SetXmpProperty(
        kXmpNamespace, "xmp", true, std::string(kXmpMaxPacket, 'x'), "Label");
    std::string jpeg = TinyJpeg();
    const std::string before = jpeg;
    EXPECT_FALSE(meta.XmpData.AddJpgXmp(jpeg));
    // The refusal must come before the JPEG is touched.
    EXPECT_EQ(jpeg, before);
}

TEST(XmpData, SideCarFilesBesideThePicture)
{
    TempDir dir;
    const std::string sideCar = kRatings;
    ASSERT_TRUE(WriteFile(dir.File("photo.tif"), "II*\0"));
    ASSERT_TRUE(WriteFile(dir.File("photo.xmp"), sideCar));
    TTeskMetaData meta;
    // The picture's extension is replaced by .xmp to find the side-car, and External records that
    // the data came from there.
    ASSERT_TRUE(meta.XmpData.LoadXmpForFile(dir.File("photo.tif")));
    EXPECT_TRUE(meta.XmpData.External());
    EXPECT_EQ(meta.XmpData.XmpRating(), 4);

    // UTF-16 with a byte-order mark.
    std::string utf16 = "\xFF\xFE";
    // Low byte first, matching the mark above; adding a zero byte per character is enough because
    // the text is plain ASCII. The rdf prefix is bound to a made-up URI here and the rating is
    // still expected to be found.
    for (char ch : std::string(
             "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"r\"><rdf:Description "
             "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"><xmp:Rating>2</xmp:Rating>"
             "</rdf:Description></rdf:RDF></x:xmpmeta>"))
        utf16 += std::string { ch, '\0' };
    ASSERT_TRUE(WriteFile(dir.File("wide.xmp"), utf16));
    // No wide.png is ever written: the side-car is found from the name alone.
    ASSERT_TRUE(meta.XmpData.LoadXmpForFile(dir.File("wide.png")));
    EXPECT_EQ(meta.XmpData.XmpRating(), 2);

    // A JPEG with neither embedded XMP nor side-car.
    ASSERT_TRUE(WriteFile(dir.File("plain.jpg"), TinyJpeg()));
    // The same object still held the rating from the previous side-car, so a load that finds
    // nothing must also clear the old document.
    EXPECT_FALSE(meta.XmpData.LoadXmpForFile(dir.File("plain.jpg")));
    EXPECT_FALSE(meta.XmpData.HasXmp());
    EXPECT_FALSE(meta.XmpData.External());

    // A JPEG with embedded XMP does not look for the side-car.
    ASSERT_TRUE(WriteFile(dir.File("photo.JPEG"), AfterSoi(TinyJpeg(), XmpSegment(Packet("")))));
    // photo.xmp lies beside this file and would match its base name, so External being false shows
    // that the embedded packet won. The upper-case extension must count as JPEG as well.
    ASSERT_TRUE(meta.XmpData.LoadXmpForFile(dir.File("photo.JPEG")));
    EXPECT_FALSE(meta.XmpData.External());

    ASSERT_TRUE(meta.XmpData.LoadXmpForFile(dir.File("photo.tif")));
    meta.XmpData.SetXmpRating(1);
    ASSERT_TRUE(meta.XmpData.SaveXmpSideCar(dir.File("out.xmp")));
    TTeskMetaData back;
    // LoadXmpFile takes the path of the side-car itself, where LoadXmpForFile takes the picture's
    // path.
    ASSERT_TRUE(back.XmpData.LoadXmpFile(dir.File("out.xmp")));
    EXPECT_EQ(back.XmpData.XmpRating(), 1);
}

TEST(XmpData, AssignCopiesTheDocument)
{
    TTeskMetaData a, b;
    ASSERT_TRUE(a.XmpData.ParseXmpPacket(kRatings));
    b.XmpData.Assign(a.XmpData);
    EXPECT_EQ(b.XmpData.XmpRating(), 4);
    b.XmpData.SetXmpRating(2); // edits the copy's own document
    EXPECT_EQ(b.XmpData.GetXmpProperty(kXmpNamespace, "Rating"), "2");
    // The source keeps its 4, so Assign must copy the XML tree; sharing it would let the edit of b
    // show up in a.
    EXPECT_EQ(a.XmpData.GetXmpProperty(kXmpNamespace, "Rating"), "4");
}
