// The photo story, image wall, Media RSS album and slide show published by a
// local exporter into temporary folders, with pictures made here and the
// program's own data files beside.
#include <gtest/gtest.h>

#include <filesystem>

#include "ExporterTestSupport.h"
#include "U_AlbarixLocalExporter.h"
#include "U_Bitmap32.h"
#include "U_GDIPLoader.h"
#include "U_Kivo_AlbumKinds.h"
#include "U_Kivo_Xml.h"

using namespace exportertest;

namespace {

// A program folder with a viewer per kind, the feed's folder and a template
// with a page.
struct ProgramFiles {
    TempFolder folder { "kinds_program" };
    ProgramFiles()
    {
        fs::create_directories(folder / "viewers");
        // Each viewer file holds its own name as its content, so a test can tell from the
        // published viewer.js which of the four was taken.
        for (const char* viewer : { "photostory viewer.js", "imagewall viewer.js",
                 "slideshow viewer.js", "photo viewer.js" })
            WriteFile(folder / "viewers" + "/" + viewer, viewer);
        fs::create_directories(folder / "PicLens/parts");
        // The placeholder must be gone from the published page, which the Media RSS test checks.
        WriteFile(folder / "PicLens/index.html", "<title>%TITLE%</title>");
        WriteFile(folder / "PicLens/viewer.js", "feed viewer");
        // One level further down, so that a copy that stops at the top folder shows up as a
        // missing file.
        WriteFile(folder / "PicLens/parts/wall.css", "css");
        fs::create_directories(folder / "Template/Plain/fonts");
        WriteFile(folder / "Template/Plain/index.html", "<h1>%TITLE%</h1>");
        WriteFile(folder / "Template/Plain/style.css", "body{}");
        WriteFile(folder / "Template/Plain/fonts/a.woff2", "font");
        WriteFile(folder / "Template/layer.jpg", "");
    }
    std::string Template() const { return folder / "Template/Plain"; }
};

// Encodes a 40 by 30 picture of one colour as a JPEG and writes it under the name as given, spaces
// and accents included, so that tests can see how the published name differs from it. Returns the
// full path.
std::string MakeJpeg(const TempFolder& folder, const std::string& name, TColor32 colour)
{
    TBitmap32 bitmap;
    bitmap.SetSize(40, 30);
    bitmap.Clear(colour);
    std::string jpeg;
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile in
    // a function that returns a string.
    EXPECT_EQ(TTeskGDIPLoader().SaveToJpgStream(bitmap, nullptr, jpeg, 90, -1), LOAD_SUCCESS);
    const std::string path = folder / name;
    WriteFile(path, jpeg);
    return path;
}

// Adds one picture node per pair of file name and comment, in the order given, which is the order
// the data files are checked against. The nodes get paths into the pictures folder, so the caller
// keeps that folder alive until its last run is over.
template <class Kind>
std::unique_ptr<Kind> AlbumOf(const ProgramFiles& program, const TempFolder& pictures,
    const std::vector<std::pair<std::string, std::string>>& items)
{
    auto album = New<Kind>();
    album->SetFolderName("album");
    album->SetTemplatePath(program.Template());
    for (const auto& [file, comments] : items) {
        auto picture = New<TKivo_PhotoAlbum>();
        picture->SetFileName(MakeJpeg(pictures, file, 0xFF3060A0));
        picture->SetComments(comments);
        // Add takes a reference to a pointer to the base node, so the picture is first moved into
        // a variable of exactly that type.
        std::unique_ptr<TKivo_Node> node = std::move(picture);
        EXPECT_TRUE(album->Add(node));
    }
    return album;
}

// One run of one album into a fresh folder: what it wrote, and what it left
// pending.
struct KindRun {
    // Members are destroyed in reverse order, so the exporter goes before the recorder attached to
    // it and before the folder it writes into.
    TempFolder out { "kinds_out" };
    Recorder events;
    TAlbarixLocalExporter exporter;
    // What FTPExport returned, taken before NPStart. The recorded errors or the exporter's
    // Success() tell how the run itself went.
    bool answer = false;

    // The whole run happens in the constructor: once the object exists, its folder is complete and
    // can be read. An empty indexExt leaves the page's extension to the album.
    KindRun(publishing::Exportable& album, const ProgramFiles& program, bool preview = false,
        const std::string& indexExt = ".html")
    {
        exporter.SoftwareFolder = program.folder.path();
        exporter.Folder = out.path();
        exporter.Preview = preview;
        exporter.IndexExt = indexExt;
        exporter.RetryCount = 1;
        exporter.Limits = QuickLimits();
        // Attached before the export call, so that errors raised while the album prepares its
        // files are recorded as well.
        events.Attach(exporter);
        answer = album.FTPExport(exporter);
        // Started after the album has answered and then waited for; without the wait, Tree() and
        // Xml() could read a folder that is still being written.
        exporter.NPStart(2);
        exporter.WaitForWorkers();
    }
    std::map<std::string, std::string> Tree() const { return ReadTree(out.path()); }
    // A parse failure is recorded together with the file's name and the parser's message, and the
    // result is then null.
    std::unique_ptr<TKivo_XmlElem> Xml(const std::string& name) const
    {
        std::string error;
        auto root = KivoXmlParse(ReadFile(out / name), error);
        EXPECT_TRUE(root) << name << ": " << error;
        return root;
    }
};

// The map keeps its keys sorted, so two runs can be compared with == whatever order their files
// were written in.
std::vector<std::string> Names(const std::map<std::string, std::string>& tree)
{
    std::vector<std::string> names;
    for (const auto& [name, bytes] : tree)
        names.push_back(name);
    return names;
}

// A missing property gives a marker instead of a null pointer, so a comparison fails with readable
// text, and missing differs from present but empty.
std::string Attr(const TKivo_XmlElem& e, const char* name)
{
    const std::string* value = e.FindProp(name);
    return value ? *value : "<none>";
}

} // namespace

TEST(PhotoStoryPublication, DataFileCarriesTheFixedLookAndEveryComment)
{
    ProgramFiles program;
    TempFolder pictures("kinds_pictures");
    // One comment joins accents, characters outside Latin, the end mark of a CDATA section and a
    // line break; the other is empty.
    auto story = AlbumOf<TKivo_Slide>(program, pictures,
        { { "Crème brûlée.jpg", "Crème ]]> 東京\r\nline" }, { "plain.jpg", "" } });
    // Far from the 40 by 30 of the pictures, so the sizes found in the data file can only be the
    // album's.
    story->SetMaxImageWidth(800);
    story->SetMaxImageHeight(600);
    KindRun run(*story, program);
    ASSERT_TRUE(run.answer);
    ASSERT_TRUE(run.events.errors.empty());

    const std::string bytes = ReadFile(run.out / "album/data.xml");
    // The comment is in UTF-8 once, its "]]>" split over two sections.
    EXPECT_NE(bytes.find("<Comment><![CDATA[Cr\xC3\xA8me ]]]]><![CDATA[> "
                         "\xE6\x9D\xB1\xE4\xBA\xAC\r\nline]]></Comment>"),
        std::string::npos)
        << bytes;
    // An empty comment keeps its element, with an empty section inside, and is not left out.
    EXPECT_NE(bytes.find("<Comment><![CDATA[]]></Comment>"), std::string::npos);
    auto root = run.Xml("album/data.xml");
    EXPECT_EQ(root->Name, "PhotoStory");
    // Comparing the whole list fixes the order and number of the attributes too. The colours are
    // read from the album, while the numbers are literals because the test sets none of them.
    const std::vector<std::pair<std::string, std::string>> attrs
        = { { "frameColor", "0x" + Color4bToHex(story->FrameColor()) },
              { "textColor", "0x" + Color4bToHex(story->TextColor()) }, { "cellDimension", "256" },
              { "scale", "65" }, { "frameWidth", "20" }, { "animDuration", "300" } };
    EXPECT_EQ(root->Props, attrs);
    ASSERT_EQ(root->Items.size(), 2u);
    const TKivo_XmlElem& first = *root->Items[0];
    // Url, Comment, maxImageWidth and maxImageHeight.
    ASSERT_EQ(first.Items.size(), 4u);
    EXPECT_EQ(first.Items[0]->Name, "Url");
    // Each picture's box is the album's: it is published fitted into it.
    EXPECT_NE(bytes.find("<Image>\r\n<Url>Cr_me_br_l_e.jpg</Url>\r\n<Comment>"), std::string::npos);
    // The searched text runs from the end of the first picture into the second, which proves their
    // order and that nothing stands between them.
    EXPECT_NE(
        bytes.find("<maxImageWidth>800</maxImageWidth>\r\n<maxImageHeight>600</maxImageHeight>"
                   "\r\n</Image>\r\n<Image>\r\n<Url>plain.jpg</Url>"),
        std::string::npos);

    const auto tree = run.Tree();
    // The published name has one underscore for each accented letter and for the space, not one
    // per UTF-8 byte: "Crème brûlée.jpg" becomes "Cr_me_br_l_e.jpg".
    for (const char* file : { "album/viewer.js", "album/index.html", "album/data.xml.js",
             "album/menu_entry.xml", "album/style.css", "album/fonts/a.woff2",
             "album/images/Cr_me_br_l_e.jpg", "album/images/plain.jpg" })
        EXPECT_EQ(tree.count(file), 1u) << file;
    EXPECT_EQ(tree.at("album/viewer.js"), "photostory viewer.js");
}

TEST(PhotoStoryPublication, PageNameFollowsTheTargetAndThePreview)
{
    ProgramFiles program;
    TempFolder pictures("kinds_pictures");
    struct Case {
        bool preview;
        std::string indexExt, page;
    };
    // An extension set on the exporter wins over the album's; with none the album's ".php" is
    // used; a preview goes to the folder "test" as ".html" even though the album says ".php".
    const Case cases[] = {
        { false, ".html", "album/index.html" },
        { false, "", "album/index.php" }, // an FTP server or the hosting service
        { true, "", "test/index.html" },
    };
    for (const Case& c : cases) {
        auto story = AlbumOf<TKivo_Slide>(program, pictures, { { "a.jpg", "" } });
        story->SetFileExt(".php");
        KindRun run(*story, program, c.preview, c.indexExt);
        const auto tree = run.Tree();
        EXPECT_EQ(tree.count(c.page), 1u) << c.page;
        // Takes the part before the first slash, so "test/index.html" gives "test" and the picture
        // is looked for beside its page.
        const std::string folder = c.page.substr(0, c.page.find('/'));
        // A preview draws no preview picture.
        EXPECT_EQ(tree.count(folder + "/images/a.jpg"), 1u);
    }
}

TEST(PhotoStoryPublication, EveryRunSendsEverythingAgain)
{
    ProgramFiles program;
    TempFolder pictures("kinds_pictures");
    auto story = AlbumOf<TKivo_Slide>(program, pictures, { { "a.jpg", "x" }, { "b.jpg", "" } });
    std::vector<std::string> first;
    // The same album is published twice, each time into a fresh folder, so a file skipped in the
    // second run would be missing from its list.
    for (int i = 0; i < 2; ++i) {
        KindRun run(*story, program);
        ASSERT_TRUE(run.answer);
        // Marks the first run as published. The Media RSS album then sends nothing more, but the
        // photo story must still send the full set.
        story->CheckExported(1);
        if (i == 0)
            first = Names(run.Tree());
        else
            EXPECT_EQ(Names(run.Tree()), first);
    }
}

TEST(ImageWallPublication, FrameIsAQuarterOfTheAlbumsButNeverVanishes)
{
    ProgramFiles program;
    TempFolder pictures("kinds_pictures");
    // Whole-number division by four, raised to 1 for a positive width: 20 gives 5, 7 gives 1, and
    // 3 would give 0 but is written as 1. Zero and negative widths are written as 0.
    const std::pair<int, const char*> cases[]
        = { { 20, "5" }, { 7, "1" }, { 3, "1" }, { 1, "1" }, { 0, "0" }, { -2, "0" } };
    for (const auto& [width, written] : cases) {
        // The wall has no pictures, and its data file is still written.
        auto wall = AlbumOf<TKivo_ImageWall>(program, pictures, {});
        wall->SetFrameWidth(width);
        KindRun run(*wall, program);
        EXPECT_EQ(Attr(*run.Xml("album/data.xml"), "frameWidth"), written) << width;
    }
}

TEST(ImageWallPublication, NewWallAndItsPictures)
{
    ProgramFiles program;
    TempFolder pictures("kinds_pictures");
    auto wall = AlbumOf<TKivo_ImageWall>(
        program, pictures, { { "a.jpg", "not written" }, { "b c.jpg", "" } });
    wall->SetMaxImageWidth(1024);
    KindRun run(*wall, program);
    auto root = run.Xml("album/data.xml");
    EXPECT_EQ(root->Name, "ImageWall");
    std::vector<std::string> names;
    for (const auto& [name, value] : root->Props)
        names.push_back(name + "=" + value);
    // cellDimension follows the maximum image width set above, and frameWidth is a new wall's 6
    // divided by four, rounded down to 1.
    EXPECT_EQ(names,
        (std::vector<std::string> { "cellDimension=1024", "columns=4", "lines=4", "frameWidth=1",
            "frameColor=0x" + Color4bToHex(wall->FrameColor()) }));
    ASSERT_EQ(root->Items.size(), 2u);
    for (const auto& image : root->Items) {
        // A single child, the Url, so the comment given to the first picture is not in the file.
        ASSERT_EQ(image->Items.size(), 1u);
        EXPECT_EQ(image->Items[0]->Name, "Url");
    }
    EXPECT_NE(
        ReadFile(run.out / "album/data.xml").find("<Image>\r\n<Url>b_c.jpg</Url>\r\n</Image>"),
        std::string::npos);
    EXPECT_EQ(run.Tree().at("album/viewer.js"), "imagewall viewer.js");
}

TEST(MediaRssPublication, FeedItemsInOrderWithoutIcon)
{
    ProgramFiles program;
    TempFolder pictures("kinds_pictures");
    // Added against the alphabet, so a feed sorted by name would fail the checks on the second
    // item.
    auto feed = AlbumOf<TKivo_PicLens>(program, pictures, { { "z.jpg", "" }, { "a b.jpg", "" } });
    KindRun run(*feed, program);
    ASSERT_TRUE(run.answer);
    auto root = run.Xml("album/photos.rss");
    ASSERT_EQ(root->Items.size(), 1u);
    const TKivo_XmlElem& channel = *root->Items[0];
    // As many children as pictures: the channel holds its items and nothing else.
    ASSERT_EQ(channel.Items.size(), 2u);
    const char* order[] = { "title", "link", "media:content", "media:thumbnail" };
    for (const auto& item : channel.Items) {
        ASSERT_EQ(item->Items.size(), 4u);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(item->Items[k]->Name, order[k]);
    }
    // Both addresses are relative to the feed's folder and share the cleaned file name; only the
    // subfolder differs.
    EXPECT_EQ(Attr(*channel.Items[1]->Items[2], "url"), "images/a_b.jpg");
    EXPECT_EQ(Attr(*channel.Items[1]->Items[3], "url"), "thumbs/a_b.jpg");
    const auto tree = run.Tree();
    EXPECT_EQ(ReadFile(run.out / "album/photos.rss").find("atom:icon"), std::string::npos);
    for (const char* file : { "album/viewer.js", "album/parts/wall.css", "album/index.html",
             "album/photos.rss.js", "album/thumbs/z.jpg", "album/images/z.jpg" })
        EXPECT_EQ(tree.count(file), 1u) << file;
    EXPECT_EQ(tree.at("album/index.html").find("%TITLE%"), std::string::npos);
}

TEST(MediaRssPublication, UnchangedAlbumSendsNothingAndARotationOnlyItsPicture)
{
    ProgramFiles program;
    TempFolder pictures("kinds_pictures");
    auto feed = AlbumOf<TKivo_PicLens>(program, pictures, { { "a.jpg", "" }, { "b.jpg", "" } });
    {
        KindRun first(*feed, program);
        // Checked before the states are stored, because a picture with a file still pending would
        // not get one and would be sent again.
        ASSERT_TRUE(first.exporter.Success());
        // Stores the states that the second run compares with; without this call everything would
        // be sent again.
        feed->CheckExported(1);
    }
    {
        KindRun second(*feed, program);
        EXPECT_TRUE(second.Tree().empty());
        // A check after a run that sent nothing must leave the stored states alone, or the third
        // run would send more than the rotated picture.
        feed->CheckExported(1);
    }
    // Rotation is part of the picture's fingerprint but not of the album's, so b.jpg's image and
    // thumbnail go out again while the feed and its page stay.
    dynamic_cast<TKivo_PhotoAlbum*>(feed->GetChild(1))->SetRotation(90);
    KindRun third(*feed, program);
    EXPECT_EQ(Names(third.Tree()),
        (std::vector<std::string> { "album/images/b.jpg", "album/thumbs/b.jpg" }));
}

TEST(SlideShowPublication, ListNamesTheFilesThePicturesGoTo)
{
    ProgramFiles program;
    TempFolder pictures("kinds_pictures");
    auto show = AlbumOf<TKivo_SlideShow>(
        program, pictures, { { "one.jpg", "" }, { "deux é.jpg", "" }, { "3.jpg", "" } });
    KindRun run(*show, program, true);
    ASSERT_TRUE(run.answer);
    const auto tree = run.Tree();
    // The slide show writes into its own folder also in a preview.
    const std::string list = tree.at("album/images.ptm");
    // Album order, not sorted, with a line end after the last entry too. In "deux é.jpg" the space
    // and the accented letter give one underscore each.
    EXPECT_EQ(list, "images/one.jpg\r\nimages/deux__.jpg\r\nimages/3.jpg\r\n");
    for (const char* file :
        { "album/images/one.jpg", "album/images/deux__.jpg", "album/images/3.jpg" })
        EXPECT_EQ(tree.count(file), 1u) << file;
    EXPECT_EQ(tree.at("album/viewer.js"), "slideshow viewer.js");
    EXPECT_EQ(tree.count("album/images.ptm.js"), 1u);
}
