// Album templates: "template.xml" written from and read into a box list, and the filling of
// an album page's placeholders.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "File.h"
#include "U_Kivo_BoxList.h"
#include "U_Kivo_BoxListTemplate.h"
#include "U_Kivo_Xml.h"

namespace fs = std::filesystem;

namespace {

// Alpha counts like the other channels, so a colour that lost only its opacity on the way through
// a file is not the same.
bool Same(const TColor4b& a, const TColor4b& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Gives each test a folder of its own and the means to put exact bytes there. Tests build their
// paths from dir, so whatever they create goes away in TearDown.
class BoxListTemplateFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Process id and test name together keep runs that overlap in time from sharing a folder.
        dir = fs::temp_directory_path()
            / ("albarix-template-" + std::to_string(::getpid()) + "-"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids come round again, so a folder left by an earlier run that broke off may
        // already carry this name.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // Binary mode keeps line ends and marks exactly as given. The temporary stream closes at the
    // end of its statement, so the bytes are on disk before the path is returned. A subfolder in
    // the name must exist already, since opening a stream creates none.
    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // A file that cannot be opened gives an empty string, which then fails the comparison with the
    // expected content.
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // A list whose every applied value differs from the template defaults.
    static std::unique_ptr<TKivo_BoxList> Odd()
    {
        auto list = New<TKivo_BoxList>();
        // The colour channels run from 1 to 16 without repeating, so a channel or a whole colour
        // that lands in the wrong place shows up in a comparison.
        list->SetTextColor({ 1, 2, 3, 4 });
        list->SetBGColor({ 5, 6, 7, 8 });
        list->SetCaptionTextColor({ 9, 10, 11, 12 });
        list->SetFrameColor({ 13, 14, 15, 16 });
        list->SetFrameWidth(3);
        list->SetStagePadding(4);
        list->SetThumbnailColumns(7);
        list->SetThumbnailRows(8);
        list->SetNavPosition(2);
        list->SetEnableRigthClickOpen(false);
        list->SetBackgroundImagePath("bg.png");
        list->SetImagePath("img");
        list->SetThumbPath("thumbs");
        list->SetMaxImageWidth(640);
        list->SetMaxImageHeight(480);
        list->SetFileExt(".html");
        list->SetTitle("Holiday");
        list->SetFileName("page.html");
        list->SetFolderName("holiday");
        return list;
    }
    fs::path dir;
};

TEST_F(BoxListTemplateFile, ExportWritesEveryElementInOrderAndReadsBack)
{
    auto list = Odd();
    const std::string path = (dir / "template.xml").string();
    ASSERT_TRUE(list->ExportTemplate(path));

    std::unique_ptr<TKivo_XmlElem> root;
    // Parsed with the plain XML loader and not with ImportTemplate, so the written form is checked
    // on its own and an error shared by export and import cannot hide.
    ASSERT_TRUE(KivoXmlLoadFromFile(path, root));
    EXPECT_EQ(root->Name, "BoxListTemplate");
    std::vector<std::string> names;
    for (const auto& item : root->Items)
        names.push_back(item->Name);
    EXPECT_EQ(names,
        (std::vector<std::string> { "Name", "TextColor", "BGColor", "CaptionTextColor",
            "FrameColor", "FrameWidth", "StagePadding", "ThumbnailColumns", "ThumbnailRows",
            "NavPosition", "Title", "EnableRigthClickOpen", "BackgroundImagePath", "ImagePath",
            "ThumbPath", "MaxImageWidth", "MaxImageHeight", "Visible", "FileName", "FolderName",
            "FileExt" }));
    // Gives the Value property of the first element of that name, or "?" when there is none. Ask
    // it only for elements that carry Value, because the result of FindProp is dereferenced.
    auto value = [&](const char* name) {
        for (const auto& item : root->Items)
            if (item->Name == name)
                return *item->FindProp("Value");
        return std::string("?");
    };
    EXPECT_EQ(value("Name"), "BoxListTemplate");
    EXPECT_EQ(value("NavPosition"), "Right");
    EXPECT_EQ(value("Visible"), "TRUE");
    // Two elements do not take the list's own value: the list holds .html and page.html, but the
    // file gets .php and the path it was exported to.
    EXPECT_EQ(value("FileExt"), ".php");
    EXPECT_EQ(value("FileName"), path);
    EXPECT_EQ(value("FolderName"), "holiday");
    EXPECT_EQ(value("EnableRigthClickOpen"), "FALSE");

    // Read into a fresh list: everything applied comes back; the page extension becomes the
    // template's; title, page and folder names stay the list's own.
    auto back = New<TKivo_BoxList>();
    // Names unlike the exported "Holiday" and "holiday", so an import that overwrote them would be
    // seen.
    back->SetTitle("Mine");
    back->SetFolderName("mine");
    back->ImportTemplate(path);
    EXPECT_TRUE(Same(back->TextColor(), list->TextColor()));
    EXPECT_TRUE(Same(back->BGColor(), list->BGColor()));
    EXPECT_TRUE(Same(back->CaptionTextColor(), list->CaptionTextColor()));
    EXPECT_TRUE(Same(back->FrameColor(), list->FrameColor()));
    EXPECT_EQ(back->FrameWidth(), 3);
    EXPECT_EQ(back->StagePadding(), 4);
    EXPECT_EQ(back->ThumbnailColumns(), 7);
    EXPECT_EQ(back->ThumbnailRows(), 8);
    EXPECT_EQ(back->NavPosition(), 2);
    EXPECT_FALSE(back->EnableRigthClickOpen());
    EXPECT_EQ(back->BackgroundImagePath(), "bg.png");
    EXPECT_EQ(back->ImagePath(), "img");
    EXPECT_EQ(back->ThumbPath(), "thumbs");
    EXPECT_EQ(back->MaxImageWidth(), 640);
    EXPECT_EQ(back->MaxImageHeight(), 480);
    EXPECT_EQ(back->FileExt(), ".php");
    EXPECT_EQ(back->Title(), "Mine");
    EXPECT_EQ(back->FolderName(), "mine");
    // The file holds the export path under FileName; the fresh list keeps its default instead.
    EXPECT_EQ(back->FileName(), "index.html");
}

TEST_F(BoxListTemplateFile, NavigationPositionWords)
{
    struct Case {
        int position;
        const char* word;
    };
    // Positions outside 0 to 3 are written with the same word as 1, so 7 and -1 both come out as
    // Left.
    for (const Case c : { Case { 0, "Bottom" }, Case { 1, "Left" }, Case { 2, "Right" },
             Case { 3, "Top" }, Case { 7, "Left" }, Case { -1, "Left" } })
        EXPECT_EQ(boxlist::NavPositionWord(c.position), c.word) << c.position;
    struct Read {
        const char* word;
        int position;
    };
    // Letter case does not matter when reading, and an unknown or empty word gives 1, the position
    // of Left.
    for (const Read r : { Read { "bottom", 0 }, Read { "BoTToM", 0 }, Read { "right", 2 },
             Read { "TOP", 3 }, Read { "Left", 1 }, Read { "middle", 1 }, Read { "", 1 } }) {
        auto list = Odd();
        // Starting from 0 proves that a resulting 1 was set by the import and is not a leftover.
        list->SetNavPosition(0);
        list->ImportTemplate(Write("t.xml",
            std::string("<BoxListTemplate><NavPosition Value=\"") + r.word
                + "\"/></BoxListTemplate>"));
        EXPECT_EQ(list->NavPosition(), r.position) << r.word;
    }
    // Exported and read again, each known position survives.
    for (int position = 0; position <= 3; ++position) {
        auto list = Odd();
        list->SetNavPosition(position);
        const std::string path = (dir / "nav.xml").string();
        ASSERT_TRUE(list->ExportTemplate(path));
        auto back = Odd();
        back->ImportTemplate(path);
        EXPECT_EQ(back->NavPosition(), position);
    }
}

TEST_F(BoxListTemplateFile, PartialAndDamagedFilesFallBackToTheTemplateDefaults)
{
    // Only the text colour and the frame width differ between the cases; the values checked
    // further down are the same for all of them.
    struct Case {
        const char* what;
        std::string bytes;
        TColor4b text; // expected text colour
        int frameWidth; // expected frame width
    };
    const TColor4b white { 255, 255, 255, 255 };
    // In the case with the width "wide", the 20 is the default frame width, and the 5 columns
    // written after it are not reached, so the columns end at the default 3.
    const Case cases[] = {
        { "only the text colour",
            "<BoxListTemplate><TextColor R=\"10\" G=\"20\" B=\"30\" A=\"40\"/></BoxListTemplate>",
            { 10, 20, 30, 40 }, 20 },
        { "elements in another order",
            "<?xml version=\"1.0\"?>\n<BoxListTemplate>\n  <FrameWidth Value=\"9\"/>\n"
            "  <TextColor R=\"1\" G=\"1\" B=\"1\" A=\"1\"/>\n</BoxListTemplate>\n",
            { 1, 1, 1, 1 }, 9 },
        // The reading stops at the value that does not read; what came before it applies.
        { "a value that does not read",
            "<BoxListTemplate><TextColor R=\"7\" G=\"7\" B=\"7\" A=\"7\"/>"
            "<FrameWidth Value=\"wide\"/><ThumbnailColumns Value=\"5\"/></BoxListTemplate>",
            { 7, 7, 7, 7 }, 20 },
        { "not XML at all", "this is no template", white, 20 },
        { "an empty file", "", white, 20 },
    };
    for (const Case& c : cases) {
        // The odd list holds other values throughout, so a default found afterwards was put there
        // by the import: frame width 3 becomes 20, padding 4 becomes 40, columns 7 become 3.
        auto list = Odd();
        list->ImportTemplate(Write("template.xml", c.bytes));
        EXPECT_TRUE(Same(list->TextColor(), c.text)) << c.what;
        EXPECT_EQ(list->FrameWidth(), c.frameWidth) << c.what;
        EXPECT_TRUE(Same(list->BGColor(), { 0, 0, 0, 255 })) << c.what;
        EXPECT_EQ(list->ThumbnailColumns(), 3) << c.what;
        EXPECT_EQ(list->StagePadding(), 40) << c.what;
        EXPECT_EQ(list->NavPosition(), 1) << c.what;
        EXPECT_EQ(list->MaxImageWidth(), 768) << c.what;
        EXPECT_EQ(list->MaxImageHeight(), 768) << c.what;
        EXPECT_TRUE(list->EnableRigthClickOpen()) << c.what;
        EXPECT_EQ(list->ImagePath(), "") << c.what;
        EXPECT_EQ(list->FileExt(), ".php") << c.what;
        EXPECT_EQ(list->Title(), "Holiday") << c.what;
    }

    // A file that is not there changes nothing.
    auto list = Odd();
    // Unlike the empty file above, which resets the frame width to 20, a missing one leaves the 3
    // and even the .html extension alone.
    list->ImportTemplate((dir / "missing.xml").string());
    EXPECT_EQ(list->FrameWidth(), 3);
    EXPECT_EQ(list->FileExt(), ".html");
}

TEST_F(BoxListTemplateFile, HandWrittenFilesInWindows1252AndWithByteOrderMark)
{
    auto list = Odd();
    // Without a mark the lone byte E9 is taken as Windows-1252 and stored as the UTF-8 pair C3 A9.
    list->ImportTemplate(Write("ansi.xml",
        "<BoxListTemplate><ImagePath Value=\"caf\xE9\"/><ThumbPath Value=\"\xE0\"/>"
        "</BoxListTemplate>"));
    EXPECT_EQ(list->ImagePath(), "caf\xC3\xA9");
    // With the mark the bytes are already UTF-8 and must pass unchanged; decoding them as
    // Windows-1252 again would turn C3 A9 into C3 83 C2 A9.
    list->ImportTemplate(Write("bom.xml",
        "\xEF\xBB\xBF<BoxListTemplate><ImagePath Value=\"caf\xC3\xA9\"/></BoxListTemplate>"));
    EXPECT_EQ(list->ImagePath(), "caf\xC3\xA9");
}

TEST_F(BoxListTemplateFile, SettingTheTemplateFolderReadsItsFile)
{
    // The folder has to exist before Write can open a file in it.
    fs::create_directories(dir / "Blue");
    Write("Blue/template.xml", "<BoxListTemplate><FrameWidth Value=\"11\"/></BoxListTemplate>");
    auto list = Odd();
    // The setter takes the folder, not the file, and reads template.xml in it at once, so the
    // width goes from 3 to 11 without a separate import.
    list->SetTemplatePath((dir / "Blue").string());
    EXPECT_EQ(list->FrameWidth(), 11);
    EXPECT_EQ(list->TemplatePath(), (dir / "Blue").string());
}

TEST_F(BoxListTemplateFile, ExportReportsAFailureAndKeepsTheEarlierFile)
{
    auto list = Odd();
    // The result works as a truth value and also carries a message, which must not be empty on
    // failure so that there is something to show the user.
    const platform::FileResult noFolder
        = list->ExportTemplate((dir / "no-such-folder" / "template.xml").string());
    EXPECT_FALSE(noFolder);
    EXPECT_FALSE(noFolder.message.empty());

    // A folder where the file should go: the save fails and leaves the folder as it was,
    // with no temporary file beside it.
    fs::create_directories(dir / "template.xml");
    // The file inside gives the check something to lose: were the folder replaced or emptied by
    // the save, "keep" would be gone.
    Write("template.xml/keep", "earlier");
    EXPECT_FALSE(list->ExportTemplate((dir / "template.xml").string()));
    EXPECT_EQ(Read((dir / "template.xml" / "keep").string()), "earlier");
    int entries = 0;
    // Only the folder itself may be counted; a temporary file left beside it would make two.
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir))
        ++entries;
    EXPECT_EQ(entries, 1);
}

// ---------------------------------------------------------------------------------------------
// Page placeholders

std::string Filled(const TKivo_BoxList& list, std::string page, const std::string& version = "")
{
    // The page is rewritten in place. Filled takes it by value, so callers can pass literals and
    // get the result back.
    list.FillPageTemplate(page, version);
    return page;
}

TEST(BoxListPage, EncodingsAndLineEndsComeOutAsUtf8WithCrLf)
{
    auto list = New<TKivo_BoxList>();
    list->SetTitle("T");
    struct Case {
        const char* what;
        std::string in;
        std::string out; // after the byte-order mark
    };
    // The UTF-8 mark stands in a literal of its own because the letters c, a and f are hex digits
    // and would be swallowed by the escape before them. The UTF-16 texts pass their length of 8
    // because their zero bytes would otherwise end the string early.
    const Case cases[] = {
        { "empty", "", "" },
        { "Windows-1252 without mark", "caf\xE9\n\x80", "caf\xC3\xA9\r\n\xE2\x82\xAC\r\n" },
        { "UTF-8 mark",
            "\xEF\xBB\xBF"
            "caf\xC3\xA9\r\n",
            "caf\xC3\xA9\r\n" },
        { "UTF-16 LE mark",
            std::string("\xFF\xFE"
                        "a\0\xE9\0\n\0",
                8),
            "a\xC3\xA9\r\n" },
        { "UTF-16 BE mark", std::string("\xFE\xFF\0a\0\xE9\0\r", 8), "a\xC3\xA9\r\n" },
        { "mixed line ends", "a\rb\nc\r\nd", "a\r\nb\r\nc\r\nd\r\n" },
        { "empty lines kept", "a\n\nb\n", "a\r\n\r\nb\r\n" },
    };
    // Every result starts with the UTF-8 mark, even for an empty page, which gets nothing else. A
    // last line without an end receives one, so "d" comes out as "d" with CR LF, while a CR LF
    // already there counts as a single break.
    for (const Case& c : cases)
        EXPECT_EQ(Filled(*list, c.in), "\xEF\xBB\xBF" + c.out) << c.what;
}

TEST(BoxListPage, PlaceholdersInAnyLetterCaseInTheirOrder)
{
    auto list = New<TKivo_BoxList>();
    list->SetTitle("My <b>Title</b>");
    list->SetComments("Note");
    list->SetPDP("Bottom");
    // Colours are written as six capital hex digits without alpha: 255, 128, 0 gives FF8000, and
    // 1, 2, 171 gives 0102AB with its leading zeros kept.
    list->SetTextColor({ 255, 128, 0, 255 });
    list->SetBGColor({ 1, 2, 171, 255 });
    list->SetMaxImageWidth(800);
    list->SetMaxImageHeight(600);
    struct Case {
        const char* in;
        const char* out;
    };
    // An opening percent sign without its partner is no placeholder and stays as it stands.
    const Case cases[] = {
        { "<meta charset=iso-8859-1>", "<meta charset=utf-8>" },
        { "CHARSET=ISO-8859-1", "charset=utf-8" },
        // The title is the user's text: it stays text in the page.
        { "%TITLE%|%title%|%Title%",
            "My &lt;b&gt;Title&lt;/b&gt;|My &lt;b&gt;Title&lt;/b&gt;|My &lt;b&gt;Title&lt;/b&gt;" },
        { "%COMMENTS%/%PDP%", "Note/Bottom" },
        { "#%TEXTCOLOR% #%backcolor%", "#FF8000 #0102AB" },
        { "%WIDTH%x%HEIGHT%", "800x600" },
        { "v%Zarn_VERSION% v%ZARN_VERSION%", "v1.2.3 v1.2.3" },
        { "%TITLE", "%TITLE" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Filled(*list, c.in, "1.2.3"), std::string("\xEF\xBB\xBF") + c.out + "\r\n")
            << c.in;
}

TEST(BoxListPage, AValueBringsInOnlyPlaceholdersWhoseStepComesLater)
{
    auto list = New<TKivo_BoxList>();
    // The title is filled in before the PDP text, so the %PDP% it brings along is still replaced,
    // while its own %TITLE% comes too late and stays. In the comments %TITLE% stays for the same
    // reason and %WIDTH% becomes 10.
    list->SetTitle("[%PDP%|%TITLE%]");
    list->SetComments("[%TITLE%|%WIDTH%]");
    list->SetPDP("pdp");
    list->SetMaxImageWidth(10);
    EXPECT_EQ(Filled(*list, "%TITLE% %COMMENTS%"), "\xEF\xBB\xBF[pdp|%TITLE%] [%TITLE%|10]\r\n");
    // A value with a line break becomes lines of their own.
    list->SetTitle("one\ntwo");
    EXPECT_EQ(Filled(*list, "<%TITLE%>"), "\xEF\xBB\xBF<one\r\ntwo>\r\n");
}

TEST(BoxListPage, UserTextsAreEscapedForTheirPlacesAndOtherValuesAreNot)
{
    auto list = New<TKivo_BoxList>();
    // Each text is escaped for the place it lands in. In element text & and < become entities; in
    // the quoted attribute the double quotes do, but the apostrophe stays. In the script's
    // single-quoted string it is the apostrophe that gets a backslash.
    list->SetTitle("a & <b>x");
    list->SetComments("it's \"so\"");
    list->SetPDP("</script>");
    list->SetTextColor({ 255, 128, 0, 255 });
    EXPECT_EQ(
        Filled(*list,
            "<title>%TITLE%</title><meta content=\"%COMMENTS%\">"
            "<script>var c = '%COMMENTS%', p = \"%PDP%\";</script><p style=\"color:#%TEXTCOLOR%\">"
            "%PDP%</p>"),
        "\xEF\xBB\xBF<title>a &amp; &lt;b&gt;x</title><meta content=\"it's &quot;so&quot;\">"
        "<script>var c = 'it\\'s \"so\"', p = \"\\u003C/script>\";</script>"
        "<p style=\"color:#FF8000\">&lt;/script&gt;</p>\r\n");
}

} // namespace
