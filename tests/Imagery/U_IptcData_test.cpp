/*
 * Checks reading and writing of IPTC datasets inside the Photoshop APP13 segment of a JPEG. The
 * helpers build the nested layout by hand, datasets inside an 8BIM resource inside a segment, so
 * the code under test is measured against independent bytes. Reading is tried on well-formed and
 * damaged resources, and writing is compared byte for byte before a fresh metadata object reads
 * the result back. The writing tests also cover where the block goes, which neighbouring data must
 * survive and what happens when there is nothing to write or too much.
 */
#include "U_IptcData.h"

#include <gtest/gtest.h>

#include "MetaDataFixtures.h"
#include "U_JpegSegments.h"
#include "U_LogComponent.h"
#include "U_TeskMetaData.h"

using namespace fixtures;

namespace {

// High byte first, as these formats require: 1000 becomes 03 E8. Bits above the lowest 16 are
// dropped, so callers must keep to 65535.
std::string BE16(size_t v)
{
    return { static_cast<char>(v >> 8), static_cast<char>(v & 0xFF) };
}
std::string BE32(size_t v)
{
    return BE16(v >> 16) + BE16(v & 0xFFFF);
}

// Five header bytes and then the value: a marker byte, the record, the dataset number and a
// two-byte length. Dataset(5, "T") gives 1C 02 05 00 01 54.
std::string Dataset(std::uint8_t number, const std::string& value, char record = 2)
{
    return std::string { '\x1C', record, static_cast<char>(number) } + BE16(value.size()) + value;
}

// A Photoshop image resource: "8BIM", id, Pascal name padded to even, size, data padded to even.
std::string Resource(std::uint16_t id, const std::string& data, const std::string& name = "")
{
    std::string r = "8BIM" + BE16(id) + static_cast<char>(name.size()) + name;
    // The length byte counts towards the padding. "name" takes 1 + 4 bytes and needs one more, and
    // an empty name becomes two zero bytes.
    if ((name.size() + 1) & 1)
        r += '\0';
    // The size field states the length without padding, so a reader has to add the odd byte itself
    // to reach the next resource.
    r += BE32(data.size()) + data;
    if (data.size() & 1)
        r += '\0';
    return r;
}

std::string PhotoshopSegment(const std::string& resources)
{
    return Segment(0xED, std::string(kIptcJpegIdentifier) + resources);
}

// Pairs of number and text can be compared with a plain == and are printed by the test library
// when they differ.
std::vector<std::pair<int, std::string>> Datasets(const TIptcData& iptc)
{
    std::vector<std::pair<int, std::string>> all;
    for (const TIptcSegment& s : iptc.IptcSegments())
        all.emplace_back(s.IptcType, s.Value);
    return all;
}

} // namespace

TEST(IptcData, ReadsDatasetsInFileOrder)
{
    using List = std::vector<std::pair<int, std::string>>;
    const std::string keywords = Dataset(25, "one") + Dataset(25, "two") + Dataset(25, "three");
    // Damage inside the IPTC block ends the list but does not fail the read. The cut-short dataset
    // announces 9 bytes and has 2, so it is dropped and the one before it is kept. A block size of
    // 1000 is limited to the bytes present. Only data that does not start as a resource makes the
    // read fail. Dataset 0 in the first row is read past and not listed.
    struct Case {
        const char* what;
        std::string resources;
        bool ok;
        List expected;
    } cases[] = {
        { "digest resource before the IPTC one",
            Resource(0x0425, std::string(16, '\x11'))
                + Resource(0x0404,
                    Dataset(0, std::string("\x00\x04", 2)) + Dataset(5, "Title") + keywords),
            true, { { 5, "Title" }, { 25, "one" }, { 25, "two" }, { 25, "three" } } },
        { "named resource with an odd size before it",
            Resource(0x03ED, "abc", "name") + Resource(0x0404, Dataset(120, "caption")), true,
            { { 120, "caption" } } },
        { "dataset of another record ends the block",
            Resource(0x0404, Dataset(5, "a") + Dataset(5, "b", 1) + Dataset(25, "c")), true,
            { { 5, "a" } } },
        { "dataset cut short ends the block",
            Resource(0x0404, Dataset(5, "a") + std::string("\x1C\x02\x19\x00\x09zz", 7)), true,
            { { 5, "a" } } },
        { "block size larger than the segment",
            "8BIM" + BE16(0x0404) + std::string(2, '\0') + BE32(1000) + Dataset(5, "a"), true,
            { { 5, "a" } } },
        { "no IPTC resource", Resource(0x0425, "x"), true, {} },
        { "not a resource", "XXXX" + Resource(0x0404, Dataset(5, "a")), false, {} },
        { "resource header cut short", Resource(0x0425, "xy") + "8BIM\x04", true, {} },
    };
    for (const Case& c : cases) {
        TTeskMetaData meta;
        // The earlier title shows both outcomes: a successful read replaces it, even with an empty
        // list, and a failed one must leave it.
        meta.IptcData.SetTitle("before");
        const bool ok
            = meta.IptcData.ReadIptcFromJpeg(AfterSoi(TinyJpeg(), PhotoshopSegment(c.resources)));
        EXPECT_EQ(ok, c.ok) << c.what;
        if (ok)
            EXPECT_EQ(Datasets(meta.IptcData), c.expected) << c.what;
        else
            EXPECT_EQ(meta.IptcData.Title(), "before") << c.what; // nothing kept
    }
    TTeskMetaData meta;
    ASSERT_TRUE(meta.IptcData.ReadIptcFromJpeg(
        AfterSoi(TinyJpeg(), PhotoshopSegment(Resource(0x0404, keywords)))));
    // With a repeated dataset the single-value getter returns the last one; the full list is
    // available through IptcSegments.
    EXPECT_EQ(meta.IptcData.Keywords(), "three");
    EXPECT_FALSE(meta.IptcData.ReadIptcFromJpeg(TinyJpeg()));
}

TEST(IptcData, PropertiesReadAndWriteTheirDataset)
{
    struct Prop {
        std::string (TIptcData::*get)() const;
        void (TIptcData::*set)(std::string_view);
        int dataset;
    } props[] = {
        { &TIptcData::Title, &TIptcData::SetTitle, 5 },
        { &TIptcData::Urgency, &TIptcData::SetUrgency, 10 },
        { &TIptcData::Keywords, &TIptcData::SetKeywords, 25 },
        { &TIptcData::Instructions, &TIptcData::SetInstructions, 40 },
        { &TIptcData::Creator, &TIptcData::SetCreator, 80 },
        { &TIptcData::CreatorTitle, &TIptcData::SetCreatorTitle, 85 },
        { &TIptcData::City, &TIptcData::SetCity, 90 },
        { &TIptcData::State, &TIptcData::SetState, 95 },
        { &TIptcData::CountryCode, &TIptcData::SetCountryCode, 100 },
        { &TIptcData::Country, &TIptcData::SetCountry, 101 },
        { &TIptcData::TransmissionReference, &TIptcData::SetTransmissionReference, 103 },
        { &TIptcData::Headline, &TIptcData::SetHeadline, 105 },
        { &TIptcData::Credit, &TIptcData::SetCredit, 110 },
        { &TIptcData::Source, &TIptcData::SetSource, 115 },
        { &TIptcData::Copyright, &TIptcData::SetCopyright, 116 },
        { &TIptcData::Description, &TIptcData::SetDescription, 120 },
        { &TIptcData::DescriptionWriter, &TIptcData::SetDescriptionWriter, 122 },
    };
    // Setting a value twice must leave one dataset holding the second value, so a setter replaces
    // and does not append. A new metadata object for each property keeps the count of 1
    // meaningful.
    for (const Prop& p : props) {
        TTeskMetaData meta;
        (meta.IptcData.*p.set)("a");
        (meta.IptcData.*p.set)("b");
        ASSERT_EQ(meta.IptcData.IptcSegments().Count(), 1u) << p.dataset;
        EXPECT_EQ(meta.IptcData.IptcSegments()[0].IptcType, p.dataset);
        EXPECT_EQ((meta.IptcData.*p.get)(), "b");
    }
}

TEST(IptcData, InsertionWritesThePhotoshopSegment)
{
    TTeskMetaData meta;
    meta.IptcData.SetTitle("T");
    // Added straight to the list because SetKeywords would keep only one keyword.
    meta.IptcData.IptcSegments().Add() = { 25, "k1" };
    meta.IptcData.IptcSegments().Add() = { 25, "k2" };
    const std::string datasets = Dataset(5, "T") + Dataset(25, "k1") + Dataset(25, "k2");
    const std::string segment = PhotoshopSegment(
        "8BIM" + std::string("\x04\x04\x00\x00", 4) + BE32(datasets.size()) + datasets);

    const std::string base = TinyJpeg();
    const std::string withOld
        = AfterSoi(base, PhotoshopSegment(Resource(0x0404, Dataset(5, "old"))));
    // Only the start marker and a scan header, with no quantisation table to insert before. There
    // is no image data either, so the decoding check further down uses the real picture.
    const std::string noTables
        = std::string("\xFF\xD8", 2) + Segment(0xDA, std::string("\x01\x01\x00\x00\x3F\x00", 6));
    struct Case {
        const char* what;
        std::string jpeg;
        std::string expected;
    } cases[] = {
        { "before the first DQT", base,
            base.substr(0, MarkerAt(base, 0xDB)) + segment + base.substr(MarkerAt(base, 0xDB)) },
        { "in place of the old block", withOld, AfterSoi(base, segment) },
        { "after SOI when there is no landmark", noTables, AfterSoi(noTables, segment) },
    };
    for (const Case& c : cases) {
        std::string jpeg = c.jpeg;
        ASSERT_TRUE(meta.IptcData.AddJpegITPC(jpeg)) << c.what;
        EXPECT_EQ(jpeg, c.expected) << c.what;
        TTeskMetaData back;
        ASSERT_TRUE(back.IptcData.ReadIptcFromJpeg(jpeg)) << c.what;
        EXPECT_EQ(Datasets(back.IptcData), Datasets(meta.IptcData)) << c.what;
    }
    std::string inserted = base;
    ASSERT_TRUE(meta.IptcData.AddJpegITPC(inserted));
    EXPECT_TRUE(DecodesAs(inserted, 8, 8));
}

TEST(IptcData, PhotoshopSegmentKeepsItsOtherResources)
{
    // Photoshop puts its own resources (caption digest, resolution) around the IPTC block. A
    // new block takes the old one's place in that segment; the others stay as they were, and
    // no second Photoshop segment is added for readers to find the stale one first.
    TTeskMetaData meta;
    meta.IptcData.SetTitle("New");
    meta.IptcData.SetCity("Lyon");
    const std::string datasets = Dataset(5, "New") + Dataset(90, "Lyon");
    // 5 + 3 bytes for the title and 5 + 4 for the city make 17, an odd size.
    ASSERT_EQ(datasets.size() % 2, 1u); // the IPTC resource needs its padding byte
    const std::string digest(16, '\x5A');
    const std::string resolution(
        "\x00\x48\x00\x00\x00\x01\x00\x01\x00\x48\x00\x00\x00\x01\x00\x01", 16);
    const std::string base = TinyJpeg();

    struct Case {
        const char* what;
        std::string before; // the resources of the picture's Photoshop segment
        // The padding byte appears only where another resource follows the IPTC one. The first row
        // therefore uses Resource, which pads, while the other two spell out a block that ends the
        // segment without the extra byte.
        std::string after; // what they must be once the datasets are in
    } cases[] = {
        { "between two other resources",
            Resource(0x0425, digest) + Resource(0x0404, Dataset(5, "Old") + Dataset(25, "k"))
                + Resource(0x03ED, resolution),
            Resource(0x0425, digest) + Resource(0x0404, datasets) + Resource(0x03ED, resolution) },
        { "named resource first",
            Resource(0x0BB7, "path", "clip") + Resource(0x0404, Dataset(5, "Old")),
            Resource(0x0BB7, "path", "clip") + "8BIM" + std::string("\x04\x04\x00\x00", 4)
                + BE32(datasets.size()) + datasets },
        { "no IPTC resource yet", Resource(0x03ED, resolution),
            Resource(0x03ED, resolution) + "8BIM" + std::string("\x04\x04\x00\x00", 4)
                + BE32(datasets.size()) + datasets },
    };
    for (const Case& c : cases) {
        // The old segment sits directly after the start marker, and the comparison below expects
        // the rewritten one at the same place, with its length field adjusted.
        std::string jpeg = AfterSoi(base, PhotoshopSegment(c.before));
        ASSERT_TRUE(meta.IptcData.AddJpegITPC(jpeg)) << c.what;
        EXPECT_EQ(jpeg, AfterSoi(base, PhotoshopSegment(c.after))) << c.what;
        TTeskMetaData back;
        ASSERT_TRUE(back.IptcData.ReadIptcFromJpeg(jpeg)) << c.what;
        EXPECT_EQ(Datasets(back.IptcData), Datasets(meta.IptcData)) << c.what;
    }

    // An APP13 of another writer is not a Photoshop segment: it stays, and the datasets get
    // a segment of their own.
    const std::string other = Segment(
        0xED, std::string("Adobe_CM\0\0\0\0\0\0", 14) + "8BIM" + std::string("\x04\x04", 2));
    std::string jpeg = AfterSoi(base, other);
    ASSERT_TRUE(meta.IptcData.AddJpegITPC(jpeg));
    EXPECT_NE(jpeg.find(other), std::string::npos);
    TTeskMetaData back;
    ASSERT_TRUE(back.IptcData.ReadIptcFromJpeg(jpeg));
    EXPECT_EQ(Datasets(back.IptcData), Datasets(meta.IptcData));
}

TEST(IptcData, NothingToWriteOrTooMuchLeavesThePictureAlone)
{
    const std::string base = TinyJpeg();
    std::string jpeg = base;
    TTeskMetaData empty;
    EXPECT_TRUE(empty.IptcData.AddJpegITPC(jpeg));
    EXPECT_EQ(jpeg, base);

    // 40 datasets of 2000 bytes: more than one segment holds. Left out with a warning in the
    // application's log; the save goes on.
    TempDir home;
    const char* oldHome = std::getenv("XDG_DATA_HOME");
    // Copied into a string because setenv may invalidate the pointer that getenv returned.
    // Afterwards oldHome serves only to tell whether the variable was set.
    const std::string savedHome = oldHome != nullptr ? oldHome : "";
    setenv("XDG_DATA_HOME", home.path.c_str(), 1);
    {
        Tlog log;
        log.Start();
        TTeskMetaData big;
        // Each dataset takes 2005 bytes with its header, so 40 of them make 80200, more than the
        // 65535 a segment length can state.
        for (int i = 0; i < 40; ++i)
            big.IptcData.IptcSegments().Add() = { 25, std::string(2000, 'k') };
        // True here does not mean that the datasets were written. It only lets the save continue,
        // and the log entry is the sign that they were left out.
        EXPECT_TRUE(big.IptcData.AddJpegITPC(jpeg));
        EXPECT_EQ(jpeg, base);
        bool logged = false;
        for (const auto& record : *log.LogEvents())
            logged = logged
                || (record->Kind == LK_WARNING
                    && (record->Unlocalised + record->localised).find("IPTC") != std::string::npos);
        EXPECT_TRUE(logged);
        log.Stop();
    }
    if (oldHome != nullptr)
        setenv("XDG_DATA_HOME", savedHome.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");

    std::string notJpeg = "PNG";
    TTeskMetaData one;
    // There must be something to write, because an empty list succeeds without any change.
    one.IptcData.SetCity("x");
    EXPECT_FALSE(one.IptcData.AddJpegITPC(notJpeg));
}
