// Node files: the byte layout of the writer, what the reader accepts, how nodes read their
// elements, and whole trees written, read back and written again.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "File.h"
#include "KivoSampleNodes.h"
#include "StrUtils.h"
#include "U_Kivo_NodeInfo.h"

namespace fs = std::filesystem;

namespace {

// Sends sample nodes through the two halves of the file format and compares what comes out.
// WriteDocument goes from node to element tree to text; ReadDocument goes back through the parser,
// the lookup of the root's type and AssignXML. Since the lookup works on registered types, the
// fixture sets up the registry before each test and takes it down afterwards. The round trip test
// joins both halves: Fill builds a random tree, ExpectEqualTrees compares the fields, and a second
// writing compares the bytes.
class KivoXml : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The sample types are registered anew for each test, and one test edits the registered
        // Sample itself.
        KivoNodeInfosInit();
        RegisterSampleNodeTypes();
    }
    void TearDown() override { KivoNodeInfosDone(); }
};

// The node writer's byte order mark and declaration, with encoding ahead of version. The reading
// tests also use it as a prefix.
const std::string kHead
    = "\xEF\xBB\xBF<?xml encoding=\"UTF-8\" version=\"1.0\" standalone=\"no\"?>\r\n";

// Reads a whole document the way a loader does: the root element names a registered type.
std::unique_ptr<TKivo_Node> ReadDocument(const std::string& bytes, std::string& error)
{
    auto xml = KivoXmlParse(bytes, error);
    if (!xml)
        return nullptr;
    // A root name that matches no registered type ends as a null node, not as an exception, and so
    // gets its own error text here.
    std::unique_ptr<TKivo_Node> node = TKivo_Node::GenInstance(FindNodeInfo(xml->Name));
    if (!node) {
        error = "unknown type";
        return nullptr;
    }
    TXMLParserInfo info;
    try {
        // AssignXML may throw with some fields already set. Returning nullptr then frees the
        // half-read node, so callers get a complete node or a reason.
        node->AssignXML(xml.get(), info);
    } catch (const EKivoReadError& e) {
        error = e.what();
        return nullptr;
    }
    return node;
}

std::string WriteDocument(const TKivo_Node& node)
{
    // The element tree is a temporary that lives until the end of this statement, long enough for
    // the text to be made from it.
    return KivoXmlToText(*node.GenXML(nullptr));
}

TEST_F(KivoXml, WriterLayout)
{
    auto root = New<TKivoTest_Sample>();
    root->SetName("top & <tail>");
    root->s = "say \"hi\"\r\nit's";
    // Add is handed the variable itself, without std::move, so the variable must be a pointer to
    // the base type; one to TKivoTest_Leaf would not convert.
    std::unique_ptr<TKivo_Node> leaf = New<TKivoTest_Leaf>();
    root->Add(leaf);
    std::unique_ptr<TKivo_Node> inner = New<TKivoTest_Sample>();
    root->Add(inner);

    // What a Sample writes when nothing was set: its name first, then each field, with empty
    // strings and lists written too.
    const std::string emptySample
        = "<Name Value=\"Sample\"/>\r\n<Text Value=\"\"/>\r\n<Flag Value=\"FALSE\"/>\r\n"
          "<Number Value=\"0\"/>\r\n<Count Value=\"0\"/>\r\n<Colour R=\"0\" G=\"0\" B=\"0\" "
          "A=\"0\"/>\r\n"
          "<Position X=\"0\" Y=\"0\" Z=\"0\"/>\r\n<Rotation A=\"0\" X=\"0\" Y=\"0\" Z=\"0\"/>\r\n"
          "<Strings Value=\"\"/>\r\n<Numbers Value=\"\"/>\r\n<Colours Value=\"\"/>\r\n"
          "<Positions Value=\"\"/>\r\n";
    std::string rootFields = emptySample;
    // The first "Sample" in the text is the value of Name, and 6 is its length, so only the name
    // changes.
    rootFields.replace(rootFields.find("Sample"), 6, "top &amp; &lt;tail&gt;");
    // 16 is the length of the empty Text element. Double quotes are escaped in a value, while the
    // apostrophe and the line break go out as they are.
    rootFields.replace(
        rootFields.find("<Text Value=\"\"/>"), 16, "<Text Value=\"say &quot;hi&quot;\r\nit's\"/>");
    // Children appears only on a node that has some, so neither the leaf nor the inner sample
    // writes it. The leaf's element bears its class name, the sample's the shorter registered
    // name.
    const std::string expected = kHead + "<Sample>\r\n" + rootFields + "<Children>\r\n"
        + "<TKivoTest_Leaf>\r\n<Name Value=\"TKivoTest_Leaf\"/>\r\n"
          "<Weight Value=\"7\"/>\r\n</TKivoTest_Leaf>\r\n"
        + "<Sample>\r\n" + emptySample + "</Sample>\r\n" + "</Children>\r\n</Sample>\r\n";
    EXPECT_EQ(WriteDocument(*root), expected);
}

TEST_F(KivoXml, ReaderAcceptsEveryEncodingWeMeet)
{
    const std::string body = "<Sample>\r\n<Text Value=\"caf\xC3\xA9 \xE2\x82\xAC\"/>\r\n<Count "
                             "Value=\"5\"/>\r\n</Sample>\r\n";
    // Goes through UTF-16 units because the same text is needed in both byte orders below.
    const std::u16string wide
        = platform::Utf8ToUtf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n" + body);
    // The byte order marks, which tell the reader which half of each unit comes first.
    std::string le = "\xFF\xFE", be = "\xFE\xFF";
    // The euro sign, U+20AC, becomes AC 20 in the first text and 20 AC in the second.
    for (const char16_t c : wide) {
        le += static_cast<char>(c & 0xFF);
        le += static_cast<char>(c >> 8);
        be += static_cast<char>(c >> 8);
        be += static_cast<char>(c & 0xFF);
    }
    // The third document has neither mark nor declaration and must be taken as UTF-8.
    const std::string docs[] = {
        kHead + body,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + body,
        body,
        le,
        be,
    };
    for (const std::string& doc : docs) {
        std::string error;
        auto node = ReadDocument(doc, error);
        ASSERT_NE(node, nullptr) << error;
        // The root element is "Sample", which is registered for this class, so the cast needs no
        // check.
        auto* s = static_cast<TKivoTest_Sample*>(node.get());
        EXPECT_EQ(s->s, "caf\xC3\xA9 \xE2\x82\xAC");
        EXPECT_EQ(s->i, 5);
    }
}

TEST_F(KivoXml, AttributeValuesSurviveAsWritten)
{
    // An ordinary XML parser turns line breaks and tabs inside attribute values into spaces; this
    // reader must keep them. In the last case the expected text is split in two because "A" is a
    // hex digit and would otherwise be read as part of the escape before it.
    struct Case {
        const char* raw; // the value as it stands in the file
        const char* value; // what the node reads
    } cases[] = {
        { "a\r\nb", "a\r\nb" },
        { "a\nb\tc", "a\nb\tc" },
        { "x\ry", "x\ry" },
        { "&lt;&amp;&gt;&quot;&apos;", "<&>\"'" },
        { "a < b > c", "a < b > c" }, // older files did not escape these
        { "R&D", "R&D" }, // nor a lone ampersand
        { "&#233;&#x41;",
            "\xC3\xA9"
            "A" },
    };
    for (const Case& c : cases) {
        std::string error;
        // The raw value is pasted in without escaping, so the reader meets just these characters.
        auto node = ReadDocument(kHead + "<Sample><Text Value=\"" + c.raw + "\"/></Sample>", error);
        ASSERT_NE(node, nullptr) << c.raw << ": " << error;
        EXPECT_EQ(static_cast<TKivoTest_Sample*>(node.get())->s, c.value) << c.raw;
    }
}

TEST_F(KivoXml, BrokenOrHostileDocumentsFailWithAReason)
{
    std::string deep, deepEnd;
    // Together with the Sample around them these make kKivoXmlMaxDepth + 2 levels, which is over
    // the limit.
    for (int i = 0; i < kKivoXmlMaxDepth + 1; ++i) {
        deep += "<Children>";
        deepEnd += "</Children>";
    }
    // The third document is a declaration with no root element. In the fifth, a stray quote
    // follows the closed value.
    const std::string docs[] = {
        "",
        "not xml",
        kHead,
        "<Sample><Text Value=\"a\"></Sample>",
        "<Sample><Text Value=\"a\"b\"/></Sample>",
        "<Sample>" + deep + deepEnd + "</Sample>",
    };
    for (const std::string& doc : docs) {
        std::string error;
        EXPECT_EQ(KivoXmlParse(doc, error), nullptr) << doc.substr(0, 40);
        EXPECT_FALSE(error.empty());
        // The reason must fit on one line, whatever the document contained.
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
    std::string shallow, shallowEnd;
    // One level less than kKivoXmlMaxDepth must still parse, so the limit may not creep downwards.
    // The elements have unknown names, which is no matter for the parser; types are looked up only
    // later.
    for (int i = 0; i < kKivoXmlMaxDepth - 1; ++i) {
        shallow += "<a>";
        shallowEnd += "</a>";
    }
    std::string error;
    EXPECT_NE(KivoXmlParse(shallow + shallowEnd, error), nullptr) << error;
}

TEST_F(KivoXml, ReaderSkipsWhatItCannotPlace)
{
    // Field names match in any letter case, but "Children" must be spelt exactly, so the
    // lower-case one adds no node. A child may be named by its registered name or by its class
    // name.
    const std::string doc = kHead
        + "<Sample>\r\n"
          "<Unknown Value=\"1\"/>\r\n"
          "<count Value=\"3\"/>\r\n" // letter case ignored
          "<children><Sample/></children>\r\n" // not "Children"
          "<Children>\r\n"
          "<NoSuchType><Name Value=\"lost\"/></NoSuchType>\r\n"
          "<TKivoTest_Leaf><Weight Value=\"9\"/>"
          "<Children><Sample/></Children></TKivoTest_Leaf>\r\n" // a leaf refuses
          "<TKivoTest_Sample><Name Value=\"by class\"/></TKivoTest_Sample>\r\n"
          "<Sample><Name Value=\"x\"/><Flag Value=\"true\"/></Sample>\r\n"
          "</Children>\r\n"
          "</Sample>\r\n";
    std::string error;
    auto node = ReadDocument(doc, error);
    ASSERT_NE(node, nullptr) << error;
    auto* root = static_cast<TKivoTest_Sample*>(node.get());
    EXPECT_EQ(root->i, 3);
    // Children holds four elements, and the one of unknown type is dropped without stopping the
    // read.
    ASSERT_EQ(root->ChildCount(), 3);
    EXPECT_EQ(static_cast<TKivoTest_Leaf*>(root->GetChild(0))->weight, 9);
    EXPECT_EQ(root->GetChild(1)->Name(), "by class");
    EXPECT_EQ(root->GetChild(2)->Name(), "x");
    // "true" in small letters counts, although the writer puts out capitals.
    EXPECT_TRUE(static_cast<TKivoTest_Sample*>(root->GetChild(2))->b);
}

TEST_F(KivoXml, NewChildrenStartAsClonesOfThePrototype)
{
    // The instance kept in the registry is what new nodes of this type are cloned from, so a
    // change to it shows in each child read afterwards.
    auto* proto = static_cast<TKivoTest_Sample*>(FindNodeInfo("Sample")->instance);
    proto->i = 77;
    proto->sv = { "kept" };
    std::string error;
    auto node = ReadDocument(kHead
            + "<Sample><Children><Sample><Count Value=\"1\"/></Sample>"
              "</Children></Sample>",
        error);
    ASSERT_NE(node, nullptr) << error;
    auto* child = static_cast<TKivoTest_Sample*>(node->GetChild(0));
    EXPECT_EQ(child->i, 1);
    // The document says nothing of Strings, so the list still has the prototype's value, while
    // Count was overwritten.
    EXPECT_EQ(child->sv, AOWS { "kept" });
    // The child has an info of its own that points back to it, with an empty entry. It must not
    // share the registry's record, whose instance is the prototype.
    EXPECT_EQ(child->NodeInfo()->instance, child);
    EXPECT_EQ(child->NodeInfo()->entry, "");
}

TEST_F(KivoXml, AMissingAttributeOrABadNumberStopsTheRead)
{
    // All of these are well-formed XML, so the parser accepts them and the failure comes from the
    // field: a missing attribute, a number with something left over, or one bad item in a list.
    const char* bad[] = {
        "<Count/>",
        "<Count Value=\"12x\"/>",
        "<Number Value=\"1.5.5\"/>",
        "<Colour R=\"1\" G=\"2\" B=\"3\"/>",
        "<Position X=\"1\" Y=\"2\"/>",
        "<Rotation X=\"1\" Y=\"2\" Z=\"3\"/>",
        "<Numbers Value=\"1; x\"/>",
    };
    for (const char* field : bad) {
        // The parse error is not wanted here. The dereferenced temporary gives the call a string
        // to write to and lives until the call is over.
        auto xml = KivoXmlParse(std::string("<Sample><Text Value=\"read\"/>") + field
                + "<Flag Value=\"TRUE\"/></Sample>",
            *std::make_unique<std::string>());
        ASSERT_NE(xml, nullptr);
        // AssignXML is called directly because ReadDocument frees the node on failure, and this
        // test looks at what was left in it.
        auto node = New<TKivoTest_Sample>();
        TXMLParserInfo info;
        EXPECT_THROW(node->AssignXML(xml.get(), info), EKivoReadError) << field;
        EXPECT_EQ(node->s, "read"); // what came before stays
        EXPECT_FALSE(node->b); // nothing after is read
    }
    auto node = New<TKivoTest_Sample>();
    TXMLParserInfo info;
    // A null element is accepted and leaves the node as it was.
    node->AssignXML(nullptr, info);
    EXPECT_EQ(node->Name(), "Sample");
}

// A field without a getter writes a bare element; one without a setter ignores its element.
class TKivoTest_Partial : public TKivo_Node {
public:
    static constexpr const char* kClassName = "TKivoTest_Partial";
    const char* ClassName() const override { return kClassName; }
    std::int32_t value = 3;
    // The accessors capture this, so they serve only the object whose constructor made them.
    TKivoTest_Partial()
    {
        AddFieldi("WriteOnly", nullptr, [this](const std::int32_t& v) { value = v; });
        AddFieldi(
            "ReadOnly", [this] { return value; }, nullptr);
    }
};

TEST_F(KivoXml, FieldsWithoutAccessors)
{
    // The type is not registered, so the element takes the class name.
    auto n = New<TKivoTest_Partial>();
    EXPECT_EQ(WriteDocument(*n),
        kHead
            + "<TKivoTest_Partial>\r\n<Name Value=\"TKivoTest_Partial\"/>\r\n"
              "<WriteOnly/>\r\n<ReadOnly Value=\"3\"/>\r\n"
              "</TKivoTest_Partial>\r\n");
    std::string error;
    // AssignXML does not look at the root's name, so "P" will do. "bad" is no number, but without
    // a setter the value is never converted and nothing is thrown.
    auto xml = KivoXmlParse("<P><ReadOnly Value=\"bad\"/><WriteOnly Value=\"8\"/></P>", error);
    TXMLParserInfo info;
    n->AssignXML(xml.get(), info);
    EXPECT_EQ(n->value, 8);
}

// ----- Round trip over random trees -----------------------------------------------------------

std::string RandomText(std::mt19937& rng)
{
    // Besides characters that need escaping, there are separators, a lone CR, a control character
    // and a byte that is not UTF-8, all of which node files must bring back unchanged. The literal
    // "&amp;" must return as five characters, not as one ampersand.
    static const std::string pieces[] = { "a", "Z", " ", "'", "\"", "&", "<", ">", ";", ",", "\\",
        "\r", "\n", "\t", "\xC3\xA9", "\xE2\x82\xAC", "&amp;", "]]>", "\x01", "\xFF" };
    std::string s;
    // Gives 0 to 7 pieces, so empty texts occur too.
    const size_t n = rng() % 8;
    for (size_t i = 0; i < n; ++i)
        s += pieces[rng() % std::size(pieces)];
    return s;
}

// A Double that the file's 15 digits carry exactly, from anywhere in the Double range: the
// largest and smallest magnitudes and subnormals included (no file holds an infinity).
double RandomDouble(std::mt19937& rng)
{
    constexpr double kMax = std::numeric_limits<double>::max();
    // The largest Double cut to 15 digits reads 1.79769313486232e308, which is above the range.
    // These values test that the text form copes with such rounding at both ends.
    static const double special[]
        = { 0, -0.5, 1e-6, 1e300, -2.5e-300, kMax, -kMax, std::nextafter(kMax, 0.0),
              std::numeric_limits<double>::min(), -std::numeric_limits<double>::denorm_min() };
    double v;
    if (rng() % 8 == 0) {
        v = special[rng() % std::size(special)];
    } else if (rng() % 2 == 0) {
        std::uniform_real_distribution<double> mant(-1, 1);
        // The exponent runs from -20 to 19, the everyday magnitudes that random bit patterns
        // seldom give.
        v = mant(rng) * std::pow(10.0, static_cast<int>(rng() % 40) - 20);
    } else {
        // Any finite bit pattern: every exponent equally likely.
        const std::uint64_t bits = (std::uint64_t(rng()) << 32) | rng();
        std::memcpy(&v, &bits, 8);
        // A pattern with all exponent bits set is an infinity or a NaN, and is replaced.
        if (!std::isfinite(v))
            v = kMax;
    }
    // One pass through text rounds the value to what a file can carry, so one third becomes
    // 0.333333333333333. Without it the later comparison for equality would fail on digits the
    // format does not keep.
    return KivoTextToFloat(KivoFloatToText(v));
}

float RandomFloat(std::mt19937& rng)
{
    // Any 32-bit pattern is tried, with 1.5 in place of infinities and NaNs. Unlike the Doubles,
    // the value is not rounded through text first, so the writer must give enough digits for an
    // exact return.
    std::uint32_t bits = static_cast<std::uint32_t>(rng());
    float f;
    std::memcpy(&f, &bits, 4);
    return std::isfinite(f) ? f : 1.5f;
}

TColor4b RandomColor(std::mt19937& rng)
{
    return MakeColor4b(rng() & 0xFF, rng() & 0xFF, rng() & 0xFF, rng() & 0xFF);
}

void Fill(TKivoTest_Sample& n, std::mt19937& rng, int depth)
{
    n.SetName(RandomText(rng));
    n.s = RandomText(rng);
    n.b = rng() & 1;
    n.d = RandomDouble(rng);
    n.i = static_cast<std::int32_t>(rng());
    n.c = RandomColor(rng);
    n.v = MakeVector3f(RandomFloat(rng), RandomFloat(rng), RandomFloat(rng));
    n.r = MakeRotationf(RandomFloat(rng), RandomFloat(rng), RandomFloat(rng), RandomFloat(rng));
    // The four lists grow together and have the same length, from 0 to 3.
    for (size_t k = rng() % 4; k > 0; --k) {
        n.sv.push_back(RandomText(rng));
        n.dv.push_back(RandomDouble(rng));
        n.cv.push_back(RandomColor(rng));
        n.vv.push_back(MakeVector3f(RandomFloat(rng), RandomFloat(rng), RandomFloat(rng)));
    }
    // The root has depth 0, so a tree has at most five levels. With up to three children each,
    // that is no more than 1 + 3 + 9 + 27 + 81 = 121 nodes.
    if (depth >= 4)
        return;
    for (size_t k = rng() % 4; k > 0; --k) {
        // Add needs a pointer of the base type, so the leaf or sample is filled through its own
        // type and then moved in here.
        std::unique_ptr<TKivo_Node> child;
        if (rng() % 3 == 0) {
            auto leaf = New<TKivoTest_Leaf>();
            leaf->weight = static_cast<std::int32_t>(rng());
            leaf->SetName(RandomText(rng));
            child = std::move(leaf);
        } else {
            auto sample = New<TKivoTest_Sample>();
            Fill(*sample, rng, depth + 1);
            child = std::move(sample);
        }
        n.Add(child);
    }
}

bool SameFloat(float a, float b)
{
    // NaN is unequal to itself, so it needs a test of its own.
    return a == b || (std::isnan(a) && std::isnan(b));
}

void ExpectEqualTrees(const TKivo_Node& a, const TKivo_Node& b)
{
    // Must come before the casts below, which trust that both nodes have the same class.
    ASSERT_STREQ(a.ClassName(), b.ClassName());
    EXPECT_EQ(a.Name(), b.Name());
    ASSERT_EQ(a.ChildCount(), b.ChildCount());
    if (auto* la = dynamic_cast<const TKivoTest_Leaf*>(&a)) {
        EXPECT_EQ(la->weight, static_cast<const TKivoTest_Leaf&>(b).weight);
        // What is not a leaf is cast to TKivoTest_Sample, so a further class added to Fill needs
        // its own branch here.
        return;
    }
    const auto& x = static_cast<const TKivoTest_Sample&>(a);
    const auto& y = static_cast<const TKivoTest_Sample&>(b);
    EXPECT_EQ(x.s, y.s);
    EXPECT_EQ(x.b, y.b);
    EXPECT_EQ(x.d, y.d);
    EXPECT_EQ(x.i, y.i);
    EXPECT_TRUE(Color4bEqual(x.c, y.c));
    EXPECT_TRUE(SameFloat(x.v.x, y.v.x) && SameFloat(x.v.y, y.v.y) && SameFloat(x.v.z, y.v.z));
    EXPECT_TRUE(SameFloat(x.r.x, y.r.x) && SameFloat(x.r.y, y.r.y) && SameFloat(x.r.z, y.r.z)
        && SameFloat(x.r.a, y.r.a));
    EXPECT_EQ(x.sv, y.sv);
    EXPECT_EQ(x.dv, y.dv);
    // Equal sizes must be certain before the loop indexes both lists. ASSERT leaves only this
    // function, not the test that called it.
    ASSERT_EQ(x.cv.size(), y.cv.size());
    for (size_t k = 0; k < x.cv.size(); ++k)
        EXPECT_TRUE(Color4bEqual(x.cv[k], y.cv[k]));
    ASSERT_EQ(x.vv.size(), y.vv.size());
    for (size_t k = 0; k < x.vv.size(); ++k)
        EXPECT_TRUE(SameFloat(x.vv[k].x, y.vv[k].x) && SameFloat(x.vv[k].y, y.vv[k].y)
            && SameFloat(x.vv[k].z, y.vv[k].z));
    for (int k = 0; k < a.ChildCount(); ++k)
        ExpectEqualTrees(*a.GetChild(k), *b.GetChild(k));
}

TEST_F(KivoXml, AnyTreeReadsBackEqualAndWritesAgainByteForByte)
{
    // A fixed seed gives the same trees on each run, so a failure can be repeated.
    std::mt19937 rng(2026);
    for (int round = 0; round < 150; ++round) {
        auto tree = New<TKivoTest_Sample>();
        Fill(*tree, rng, 0);
        const std::string first = WriteDocument(*tree);
        std::string error;
        auto back = ReadDocument(first, error);
        ASSERT_NE(back, nullptr) << error;
        ExpectEqualTrees(*tree, *back);
        // Also finds differences in the text that the comparison of fields lets through.
        ASSERT_EQ(WriteDocument(*back), first);
        // ExpectEqualTrees returns normally after a failure, so the test has to ask; otherwise
        // later rounds would bury the first bad tree in messages.
        if (HasFatalFailure() || HasFailure())
            break;
    }
}

TEST_F(KivoXml, FilesAreReplacedWholeOrNotAtAll)
{
    // The process id keeps test runs at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("kivo_xml_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string path = (dir / "tree.xml").string();
    auto tree = New<TKivoTest_Sample>();
    tree->s = "first";
    platform::FileResult saved = KivoXmlSaveToFile(path, *tree->GenXML(nullptr));
    ASSERT_TRUE(saved) << saved.message;
    tree->s = "second";
    // The file exists by now, so this save has to replace it.
    saved = KivoXmlSaveToFile(path, *tree->GenXML(nullptr));
    ASSERT_TRUE(saved) << saved.message;
    std::unique_ptr<TKivo_XmlElem> xml;
    const platform::FileResult loaded = KivoXmlLoadFromFile(path, xml);
    ASSERT_TRUE(loaded) << loaded.message;
    ASSERT_NE(xml, nullptr);
    // Item 0 is the Name element and item 1 is Text, the first field.
    EXPECT_EQ(*xml->Items[1]->FindProp("Value"), "second");
    // Only tree.xml may be in the folder; a temporary file left over from saving would make it
    // two.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    // The folder above the file is missing, and saving must report that instead of creating it.
    const std::string nowhere = (dir / "missing" / "tree.xml").string();
    saved = KivoXmlSaveToFile(nowhere, *tree->GenXML(nullptr));
    EXPECT_EQ(saved.code, platform::FileCode::NotFound);
    EXPECT_NE(saved.message.find(nowhere), std::string::npos);
    const platform::FileResult missing = KivoXmlLoadFromFile(nowhere, xml);
    EXPECT_EQ(missing.code, platform::FileCode::NotFound);
    // xml still held the tree of the earlier load, so a failed load has to clear it.
    EXPECT_EQ(xml, nullptr);
    EXPECT_NE(missing.message.find(nowhere), std::string::npos);

    const std::string broken = (dir / "broken.xml").string();
    ASSERT_TRUE(platform::ReplaceFile(broken, "<Node><Unclosed></Node>"));
    const platform::FileResult bad = KivoXmlLoadFromFile(broken, xml);
    EXPECT_EQ(bad.code, platform::FileCode::BadFormat);
    // Searching backwards from position 0 can match only at the start, so the message must begin
    // with the path.
    EXPECT_EQ(bad.message.rfind(broken + ": ", 0), 0u) << bad.message;
    fs::remove_all(dir);
}

TEST_F(KivoXml, OnlyRegularFilesAreRead)
{
    const fs::path dir
        = fs::temp_directory_path() / ("kivo_xml_special_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string fifo = (dir / "pipe.xml").string();
    // Made with access for the owner, so the refusal below is due to the kind of file and not to
    // its permissions.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A pipe with no writer would block the reader for ever; a folder holds no document.
    for (const std::string& path : { fifo, dir.string() }) {
        std::unique_ptr<TKivo_XmlElem> xml;
        const platform::FileResult result = KivoXmlLoadFromFile(path, xml);
        EXPECT_EQ(result.code, platform::FileCode::NotRegularFile) << path;
        EXPECT_EQ(xml, nullptr) << path;
        EXPECT_EQ(result.message, path + ": not a regular file");
    }
    fs::remove_all(dir);
}

} // namespace
