// The photo album published into a local folder: its pictures are made here, the album is
// queued on a local exporter through FTPExport, the workers write the files, and the folder
// is read back: the files present, the data files byte for byte, the preview picture's pixels,
// what a second run, a rotation and a renamed folder send again, and the protection files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "AlbumOutput.h"
#include "ExporterTestSupport.h"
#include "File.h"
#include "HostingService.h"
#include "U_AlbarixLocalExporter.h"
#include "U_Bitmap32.h"
#include "U_GDIPLoader.h"
#include "U_Kivo_Album.h"
#include "U_Kivo_AlbumKinds.h"
#include "U_Kivo_Config.h"
#include "U_Kivo_Xml.h"
#include "XdgFolders.h"

using namespace exportertest;

namespace {

// Opaque colours in the order alpha, red, green, blue. In each, one channel is far above the other
// two, so the pictures can still be told apart after JPEG compression and scaling.
constexpr TColor32 kRed = 0xFFE02020, kGreen = 0xFF20C040, kBlue = 0xFF2040E0;

// The data files checked here start with this UTF-8 mark and then the declaration; the page starts
// with the mark alone.
const std::string kBom = "\xEF\xBB\xBF";
const std::string kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\r\n";

// Writes a picture of one plain colour and returns its path. The name may contain a folder, which
// must exist by then. The check is an EXPECT because an ASSERT cannot be used in a function that
// returns a value.
std::string MakeJpeg(
    const TempFolder& folder, const std::string& name, TColor32 colour, int width, int height)
{
    TBitmap32 bitmap(width, height);
    bitmap.Clear(colour);
    std::string jpeg;
    EXPECT_EQ(TTeskGDIPLoader().SaveToJpgStream(bitmap, nullptr, jpeg, 95, -1), LOAD_SUCCESS);
    const std::string path = folder / name;
    WriteFile(path, jpeg);
    return path;
}

// The returned pointer belongs to the album, which owns the node after Add; it is good only as
// long as the picture stays in the album.
TKivo_PhotoAlbum* AddPicture(TKivo_Album& album, const std::string& file,
    const std::string& caption = {}, const std::string& comments = {})
{
    std::unique_ptr<TKivo_Node> node = New<TKivo_PhotoAlbum>();
    auto* picture = static_cast<TKivo_PhotoAlbum*>(node.get());
    picture->SetFileName(file);
    picture->SetCaption(caption);
    picture->SetComments(comments);
    EXPECT_TRUE(album.Add(node));
    return picture;
}

struct RunOutput {
    // Holds what is in the folder after the run, files of earlier runs included. A test that wants
    // to know what one run sent must empty the folder first or use a new one.
    std::map<std::string, std::string> tree; // every file below the output folder
    std::vector<Recorder::Error> errors;
    bool answer = false;
};

// One run of the album into `out` (a preview or a publication), ended like the engine ends a
// successful run: the album stores its states where nothing is pending.
RunOutput Publish(TKivo_Album& album, const std::string& out, bool preview,
    const std::string& host = {}, const std::string& user = "anonymous",
    const std::string& indexExt = ".html")
{
    // Declared outside the block so that it outlives the exporter, which reports to it until it is
    // destroyed.
    Recorder events;
    RunOutput run;
    {
        TAlbarixLocalExporter exporter;
        exporter.Folder = out;
        exporter.Preview = preview;
        exporter.Host = host;
        exporter.User = user;
        exporter.IndexExt = indexExt;
        exporter.Version = "9.8.7.6";
        exporter.Limits = QuickLimits();
        events.Attach(exporter);
        // FTPExport only fills the queue and answers whether that worked. The workers start
        // afterwards, so the files exist only once the wait below has ended.
        run.answer = album.FTPExport(exporter);
        exporter.NPStart(3);
        exporter.WaitForWorkers();
        // The number selects the state to store, 0 for a preview and 1 for a publication. After a
        // failed run nothing is stored, so the next run sends the album again.
        if (exporter.Success())
            album.CheckExported(preview ? 0 : 1);
    }
    run.tree = ReadTree(out);
    run.errors = events.errors;
    return run;
}

// Gives each test a fresh album and two temporary folders. The folders are declared before the
// album and so are destroyed after it.
class AlbumOutput : public ::testing::Test {
protected:
    void SetUp() override
    {
        album = New<TKivo_Album>();
        album->SetFolderName("summer");
        album->SetTitle("Summer");
        album->SetTemplatePath(TKivo_BoxList::TemplateFolder() + "Default");
        // The blank in the first name makes the published name differ from the file's. The three
        // shapes, wide, tall and square, take different paths through the scaling.
        red = MakeJpeg(pictures, "red beach.jpg", kRed, 400, 300);
        green = MakeJpeg(pictures, "green.jpg", kGreen, 300, 400);
        blue = MakeJpeg(pictures, "blue.jpg", kBlue, 200, 200);
    }

    // The captions cover a formatting tag, characters that need escaping and no text at all. The
    // line break in the first comment is checked in the gallery file.
    void AddThree()
    {
        AddPicture(*album, red, "At the <b>sea</b>", "Line one\r\nline two");
        AddPicture(*album, green, "Fish & chips < 5");
        AddPicture(*album, blue);
    }

    TempFolder pictures { "album_pictures" };
    TempFolder out { "album_out" };
    std::unique_ptr<TKivo_Album> album;
    std::string red, green, blue;
};

// Eight files belong to the album and three to each picture, 17 in all. Comparing the whole set
// also catches a file that should not be there.
TEST_F(AlbumOutput, PublicationWritesTheDocumentedTree)
{
    AddThree();
    const RunOutput run = Publish(*album, out.path(), false);
    ASSERT_TRUE(run.answer);
    // The text after the check is only evaluated when the check fails, so the first error is never
    // read from an empty list.
    ASSERT_TRUE(run.errors.empty()) << run.errors[0].text;
    std::set<std::string> files;
    for (const auto& [path, bytes] : run.tree)
        files.insert(path);
    const std::set<std::string> expected { "summer/index.html", "summer/style.css",
        "summer/viewer.js", "summer/gallery.xml", "summer/gallery.xml.js", "summer/menu_entry.xml",
        "summer/photos.rss", "summer/preview.jpg", "summer/images/red_beach.jpg",
        "summer/thumbs/red_beach.jpg", "summer/piclens_thumbs/red_beach.jpg",
        "summer/images/green.jpg", "summer/thumbs/green.jpg", "summer/piclens_thumbs/green.jpg",
        "summer/images/blue.jpg", "summer/thumbs/blue.jpg", "summer/piclens_thumbs/blue.jpg" };
    EXPECT_EQ(files, expected);

    // The page is the template's, filled.
    const std::string& page = run.tree.at("summer/index.html");
    EXPECT_EQ(page.compare(0, 3, kBom), 0);
    EXPECT_NE(page.find("Summer"), std::string::npos);
    EXPECT_NE(page.find("9.8.7.6"), std::string::npos);
    // The placeholder must be gone, not just the title present, or the page would show both.
    EXPECT_EQ(page.find("%TITLE%"), std::string::npos);

    TBitmap32 thumb;
    ASSERT_EQ(TTeskGDIPLoader().LoadFromStream(thumb, run.tree.at("summer/thumbs/green.jpg")),
        LOAD_SUCCESS);
    // The picture is 300 by 400, yet its thumbnail is square.
    EXPECT_EQ(thumb.Width(), 64);
    EXPECT_EQ(thumb.Height(), 64);
}

// Pins the exact bytes, including the order of the attributes, line ends and escapes. Sizes and
// colours are read from the album, so other defaults do not break the test, while the values set
// here are written out as literals.
TEST_F(AlbumOutput, DataFilesByteForByte)
{
    AddThree();
    album->SetTitle("Tom & \"Jerry\"");
    album->SetNavPosition(7);
    // The album holds seconds and the file milliseconds, so 2.5 becomes "2500".
    album->SetPhotoDuration(2.5);
    const RunOutput run = Publish(*album, out.path(), false);

    // The <b> in the first caption stays as markup, while the "&" and the "<" of the second are
    // escaped. Inside the comment CRLF becomes a single LF, though the file's own lines end in
    // CRLF. Empty captions and comments become closed elements and are not left out.
    const std::string gallery = kBom + kDecl + "<simpleviewerGallery maxImageWidth=\""
        + std::to_string(album->MaxImageWidth()) + "\" maxImageHeight=\""
        + std::to_string(album->MaxImageHeight()) + "\" textColor=\"0x"
        + Color4bToHex(album->TextColor()) + "\" frameColor=\"0x"
        + Color4bToHex(album->FrameColor()) + "\" bgColor=\"0x" + Color4bToHex(album->BGColor())
        + "\" captionTextColor=\"0x" + Color4bToHex(album->CaptionTextColor()) + "\" frameWidth=\""
        + std::to_string(album->FrameWidth()) + "\" stagePadding=\""
        + std::to_string(album->StagePadding()) + "\" thumbnailColumns=\""
        + std::to_string(album->ThumbnailColumns()) + "\" thumbnailRows=\""
        + std::to_string(album->ThumbnailRows())
        + "\" navPosition=\"left\" title=\"Tom &amp; &quot;Jerry&quot;\" enableRightClickOpen=\""
        + (album->EnableRigthClickOpen() ? "true" : "false")
        + "\" backgroundImagePath=\"\" imagePath=\"\" thumbPath=\"\" photoDuration=\"2500\">\r\n"
          "<image>\r\n<filename>red_beach.jpg</filename>\r\n"
          "<Caption>At the <b>sea</b></Caption>\r\n"
          "<Comments>Line one\nline two</Comments>\r\n</image>\r\n"
          "<image>\r\n<filename>green.jpg</filename>\r\n"
          "<Caption>Fish &amp; chips &lt; 5</Caption>\r\n<Comments/>\r\n</image>\r\n"
          "<image>\r\n<filename>blue.jpg</filename>\r\n<Caption/>\r\n<Comments/>\r\n"
          "</image>\r\n</simpleviewerGallery>\r\n";
    EXPECT_EQ(run.tree.at("summer/gallery.xml"), gallery);
    // The script file carries the same text, its leading mark included, so it must be rebuilt
    // whenever the gallery changes.
    EXPECT_EQ(run.tree.at("summer/gallery.xml.js"),
        publishing::ScriptTwinText("albarixGalleryXml", gallery));

    EXPECT_EQ(run.tree.at("summer/menu_entry.xml"),
        kBom + kDecl
            + "<MENUENTRY TITLE=\"Tom &amp; &quot;Jerry&quot;\" NUMBEROFPHOTO=\"3\"/>\r\n");

    // Links are relative to the album's folder and use the published names, so "red beach.jpg"
    // appears as "red_beach.jpg".
    std::string rss = kBom + kDecl
        + "<rss xmlns:media=\"http://search.yahoo.com/mrss\" "
          "xmlns:atom=\"http://www.w3.org/2005/Atom\">\r\n<channel>\r\n";
    for (const char* name : { "red_beach", "green", "blue" })
        rss += std::string("<item>\r\n<title>") + name + ".jpg</title>\r\n<link>" + name
            + ".jpg</link>\r\n<media:content url=\"images/" + name
            + ".jpg\"/>\r\n<media:thumbnail url=\"piclens_thumbs/" + name
            + ".jpg\"/>\r\n</item>\r\n";
    rss += "</channel>\r\n</rss>\r\n";
    EXPECT_EQ(run.tree.at("summer/photos.rss"), rss);
}

// An album without pictures is still published whole. Its lists shrink to closed elements, the
// duration shows the default of 5000 milliseconds, and a preview picture is made as well.
TEST_F(AlbumOutput, EmptyAlbum)
{
    const RunOutput run = Publish(*album, out.path(), false);
    const std::string& gallery = run.tree.at("summer/gallery.xml");
    EXPECT_EQ(gallery.find("<image"), std::string::npos);
    EXPECT_NE(gallery.find("photoDuration=\"5000\"/>\r\n"), std::string::npos);
    EXPECT_NE(run.tree.at("summer/menu_entry.xml").find("NUMBEROFPHOTO=\"0\""), std::string::npos);
    EXPECT_NE(run.tree.at("summer/photos.rss").find("<channel/>"), std::string::npos);
    EXPECT_EQ(run.tree.count("summer/preview.jpg"), 1u);
}

// The text becomes a string in pure ASCII, so the script reads the same in whatever encoding the
// browser takes it. U+1F4F7 is above U+FFFF: less 0x10000 it is 0xF4F7, whose upper ten bits give
// d83d and lower ten dcf7.
TEST(ScriptTwin, PlainAsciiJsonString)
{
    struct Case {
        std::string text, json;
    };
    const Case cases[] = {
        { "a\"b\\c", "a\\\"b\\\\c" },
        { "\r\n\t\x01", "\\r\\n\\t\\u0001" },
        { "\xEF\xBB\xBF<x/>", "\\ufeff<x/>" },
        { "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC", "\\u00e9t\\u00e9 \\u20ac" },
        { "\xF0\x9F\x93\xB7", "\\ud83d\\udcf7" }, // above U+FFFF: a UTF-16 pair
        { "a\xFF"
          "b\xC3",
            "a\\ufffdb\\ufffd" }, // bytes that are not UTF-8
        { "</script>", "</script>" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(publishing::ScriptTwinText("albarixX", c.text),
            "var albarixX = \"" + c.json + "\";\r\n");
    }
}

// Password, login and host are all set as for a protected publication, so the preview mode alone
// can be the reason why no protection files appear. The folder is "test" and not the album's own
// "summer".
TEST_F(AlbumOutput, PreviewRunWritesIntoTestWithoutPreviewPictureOrProtection)
{
    AddThree();
    album->SetPasswordEnabled(true);
    album->SetLogins({ "ann" });
    album->SetPasswords({ "pw" });
    // The host is a global that other tests read too, so the old value is put back right after the
    // run, before any check.
    const std::string savedHost = HostingFtpHost;
    HostingFtpHost = "ftp.hosting.test";
    const RunOutput run = Publish(*album, out.path(), true, "ftp.hosting.test");
    HostingFtpHost = savedHost;
    EXPECT_EQ(run.tree.count("test/gallery.xml"), 1u);
    EXPECT_EQ(run.tree.count("test/index.html"), 1u);
    EXPECT_EQ(run.tree.count("test/images/blue.jpg"), 1u);
    for (const auto& [path, bytes] : run.tree) {
        EXPECT_EQ(path.rfind("test/", 0), 0u) << path;
        EXPECT_EQ(path.find("preview.jpg"), std::string::npos) << path;
        EXPECT_EQ(path.find("/.ht"), std::string::npos) << path;
    }
}

// The preview picture: white where no card lies, the card's colour on the cards, the first
// picture on the card drawn last.
TEST_F(AlbumOutput, PreviewPicturePixels)
{
    AddThree();
    // The picture is rendered without a run of the exporter, from the data folder beside the test
    // program, so its pixels are read before any JPEG compression.
    TBitmap32 preview;
    ASSERT_TRUE(publishing::RenderPreviewBitmap(*album,
        platform::ParentFolder(platform::ExecutablePath()) + "/data", SCALER_TESK_LANCZOS,
        preview));
    ASSERT_EQ(preview.Width(), 80);
    ASSERT_EQ(preview.Height(), 80);
    // The shifts 16, 8 and 0 pick red, green and blue.
    auto channel = [](TColor32 c, int shift) { return static_cast<int>((c >> shift) & 0xFF); };
    for (auto [x, y] : { std::pair { 1, 1 }, { 78, 1 }, { 1, 78 }, { 78, 78 } }) {
        const TColor32 c = preview.Pixel(x, y);
        for (int shift : { 16, 8, 0 })
            EXPECT_GE(channel(c, shift), 245) << x << "," << y;
    }
    // The card drawn last lies right of the middle and up, turned a quarter: it shows the
    // first picture (the red one) around (52, 20).
    const TColor32 onFirst = preview.Pixel(52, 20);
    // Red is 224 in the first picture, but 32 in the green and the blue one. White has 255 in
    // green, where the red picture has 32. The two limits together therefore leave only the first
    // picture, with room for blending and scaling.
    EXPECT_GT(channel(onFirst, 16), 150);
    EXPECT_LT(channel(onFirst, 8), 110);
    // The card picture's rim shows between the picture and the card's edge, neither white nor
    // a picture's colour: somewhere on the column through the middle it is grey-brown.
    bool cardSeen = false;
    for (int y = 0; y < 80 && !cardSeen; ++y) {
        const TColor32 c = preview.Pixel(40, y);
        const int r = channel(c, 16), g = channel(c, 8), b = channel(c, 0);
        // White fails the first limit. The red and the green picture fail on the distance of red
        // to green, 192 and 160, and the blue one on green to blue, also 160. What is left is a
        // fairly neutral tone that is not too dark.
        cardSeen = r < 235 && std::abs(r - g) < 40 && std::abs(g - b) < 50 && r > 60;
    }
    EXPECT_TRUE(cardSeen);
}

TEST_F(AlbumOutput, NoDeviceNoPreviewPictureNoError)
{
    AddThree();
    // The call returns the device used so far and with it the ownership. It is given back before
    // the checks, as later tests need it.
    std::unique_ptr<IKivoD3D> saved = SetEngineD3D(nullptr);
    const RunOutput run = Publish(*album, out.path(), false);
    SetEngineD3D(std::move(saved));
    EXPECT_TRUE(run.answer);
    EXPECT_TRUE(run.errors.empty());
    EXPECT_EQ(run.tree.count("summer/gallery.xml"), 1u);
    // Without a device the preview picture is left out quietly; it must not hold up the rest of
    // the album.
    EXPECT_EQ(run.tree.count("summer/preview.jpg"), 0u);
}

// The state stored after a good run is compared on the next one. Unchanged, the album sends
// nothing, so the emptied folder stays empty. The folder is then still empty for the third run,
// and whatever is in it was sent because of the rotation.
TEST_F(AlbumOutput, SecondRunSendsNothingRotationResendsOnePicture)
{
    AddThree();
    TKivo_PhotoAlbum* second = static_cast<TKivo_PhotoAlbum*>(album->GetChild(1));
    const RunOutput first = Publish(*album, out.path(), false);
    ASSERT_TRUE(first.errors.empty());

    // Files removed from the folder come back only when something sends them.
    std::filesystem::remove_all(out.path());
    std::filesystem::create_directories(out.path());
    EXPECT_TRUE(Publish(*album, out.path(), false).tree.empty());

    // Only the three sizes of the turned picture follow. The data files hold nothing about the
    // rotation and are not sent again.
    second->SetRotation(90);
    const RunOutput rotated = Publish(*album, out.path(), false);
    std::set<std::string> files;
    for (const auto& [path, bytes] : rotated.tree)
        files.insert(path);
    EXPECT_EQ(files,
        (std::set<std::string> { "summer/images/green.jpg", "summer/thumbs/green.jpg",
            "summer/piclens_thumbs/green.jpg" }));
}

// The pictures have not changed, but the new folder has none of them, so each must be sent. The
// preview in between went to another folder and keeps its own state; it must not hide the rename
// from the publication.
TEST_F(AlbumOutput, RenamedFolderResendsEveryPictureAlsoAfterAPreview)
{
    AddThree();
    Publish(*album, out.path(), false);
    Publish(*album, out.path(), true);
    album->SetFolderName("winter");
    const RunOutput renamed = Publish(*album, out.path(), false);
    for (const char* name : { "red_beach", "green", "blue" })
        for (const char* sub : { "images", "thumbs", "piclens_thumbs" })
            EXPECT_EQ(renamed.tree.count(std::string("winter/") + sub + "/" + name + ".jpg"), 1u)
                << sub << "/" << name;
}

// Two cameras name their pictures alike: each picture of the album gets a name of its own (the
// first in album order keeps the plain one), in the files, the gallery and the feed alike; a
// reorder sends again only the pictures whose name changed.
TEST_F(AlbumOutput, SameNamedPicturesEachKeepTheirOwnFiles)
{
    std::filesystem::create_directories(pictures / "cam1");
    std::filesystem::create_directories(pictures / "cam2");
    const std::string first = MakeJpeg(pictures, "cam1/IMG_0001.jpg", kRed, 120, 90);
    // The extension differs in case only, and the published names end in ".jpg" either way. The
    // two would therefore overwrite each other without the "_2".
    const std::string second = MakeJpeg(pictures, "cam2/IMG_0001.JPG", kBlue, 120, 90);
    AddPicture(*album, first);
    AddPicture(*album, second);
    AddPicture(*album, green);
    // Looks at the pixel in the middle. Blue is tested first, then red; the green picture has 64
    // in blue and 32 in red and so falls to "other".
    const auto colourOf = [](const std::string& jpeg) {
        TBitmap32 image;
        EXPECT_EQ(TTeskGDIPLoader().LoadFromStream(image, jpeg), LOAD_SUCCESS);
        const TColor32 c = image.Pixel(image.Width() / 2, image.Height() / 2);
        return (c & 0xFF) > 150 ? "blue" : ((c >> 16) & 0xFF) > 150 ? "red" : "other";
    };
    // Collects what follows each occurrence of the given tag, up to the next "<" or quote.
    // "<filename>green.jpg</filename>" gives "green.jpg". The order of the file is kept, so it can
    // be compared with the album's.
    const auto listed = [](const std::string& text, const std::string& before) {
        std::vector<std::string> names;
        for (std::size_t at = text.find(before); at != std::string::npos;
             at = text.find(before, at + 1)) {
            const std::size_t begin = at + before.size();
            names.push_back(text.substr(begin, text.find_first_of("<\"", begin) - begin));
        }
        return names;
    };

    RunOutput run = Publish(*album, out.path(), false);
    // Compared with a std::string because the helper returns plain character pointers, which would
    // otherwise be compared by address.
    EXPECT_EQ(colourOf(run.tree.at("summer/images/IMG_0001.jpg")), std::string("red"));
    EXPECT_EQ(colourOf(run.tree.at("summer/images/IMG_0001_2.jpg")), std::string("blue"));
    for (const char* folder : { "thumbs", "piclens_thumbs" })
        EXPECT_EQ(run.tree.count(std::string("summer/") + folder + "/IMG_0001_2.jpg"), 1u);
    const std::vector<std::string> names { "IMG_0001.jpg", "IMG_0001_2.jpg", "green.jpg" };
    EXPECT_EQ(listed(run.tree.at("summer/gallery.xml"), "<filename>"), names);
    EXPECT_EQ(listed(run.tree.at("summer/photos.rss"), "<title>"), names);

    // The blue picture first: the two names trade places, the green picture keeps its own.
    std::unique_ptr<TKivo_Node> moved = album->Extract(album->GetChild(1));
    ASSERT_TRUE(album->Insert(0, moved));
    // With the old pictures removed, a file in this folder was sent by the second run. The green
    // one must be missing, since neither its name nor its content changed.
    std::filesystem::remove_all(out / "summer/images");
    run = Publish(*album, out.path(), false);
    EXPECT_EQ(colourOf(run.tree.at("summer/images/IMG_0001.jpg")), std::string("blue"));
    EXPECT_EQ(colourOf(run.tree.at("summer/images/IMG_0001_2.jpg")), std::string("red"));
    EXPECT_EQ(run.tree.count("summer/images/green.jpg"), 0u) << "sent again";
}

// Protection files go only to the hosting service's host, are written for visitors and
// deleted once the album is open again.
TEST_F(AlbumOutput, ProtectionFilesOnlyOnTheHostingHost)
{
    AddThree();
    album->SetPasswordEnabled(true);
    album->SetLogins({ "ann", "bob" });
    album->SetPasswords({ "secret" }); // bob has none: the empty password
    // Both globals are put back further down, before the last checks, so that later tests find
    // them unchanged.
    const std::string savedHost = HostingFtpHost, savedRoot = HostingRootFolder;
    HostingFtpHost = "ftp.hosting.test";
    HostingRootFolder = "/home/";

    TempFolder other("album_other");
    // The album asks for protection, but the host is not the hosting service's, where alone the
    // paths written into these files make sense.
    const RunOutput elsewhere = Publish(*album, other.path(), false, "ftp.example.org");
    EXPECT_EQ(elsewhere.tree.count("summer/.htaccess"), 0u);
    EXPECT_EQ(elsewhere.tree.count("summer/.htpasswd"), 0u);

    album->ResetExported(1); // another target: the album is sent whole
    const RunOutput hosted = Publish(*album, out.path(), false, "ftp.hosting.test", "Bob");
    // The path on the server is made from the root, the user's first letter and name in lower
    // case, and the folder of the run, which here is the temporary one.
    EXPECT_EQ(hosted.tree.at("summer/.htaccess"),
        "AuthUserFile /home/b/bob/" + HtpasswdFolder(out.path(), "summer")
            + "/.htpasswd\r\nAuthGroupFile /dev/null\r\nAuthName PasswdProtection\r\n"
              "AuthType Basic\r\n\r\nrequire valid-user\r\n");
    EXPECT_EQ(hosted.tree.at("summer/.htpasswd"),
        "ann:{SHA}5en6G6MezRroT3XKqkdPOmY/BfQ=\r\nbob:{SHA}2jmj7l5rSw0yVb/vlWAYkK/YBwk=\r\n");

    album->SetPasswordEnabled(false);
    // Runs into the same folder, where the two files of the run before still lie. Their absence
    // afterwards shows that they were deleted and not just left unwritten.
    const RunOutput opened = Publish(*album, out.path(), false, "ftp.hosting.test", "Bob");
    HostingFtpHost = savedHost;
    HostingRootFolder = savedRoot;
    EXPECT_EQ(opened.tree.count("summer/.htaccess"), 0u);
    EXPECT_EQ(opened.tree.count("summer/.htpasswd"), 0u);
    EXPECT_TRUE(opened.errors.empty());
}

// The configured host and the exporter's are both empty here and so equal. That must not count as
// a match: without a hosting service there is no protection file.
TEST_F(AlbumOutput, NoHostingServiceNoProtectionFiles)
{
    AddThree();
    album->SetPasswordEnabled(true);
    album->SetLogins({ "ann" });
    const std::string savedHost = HostingFtpHost;
    HostingFtpHost.clear();
    const RunOutput run = Publish(*album, out.path(), false, "");
    HostingFtpHost = savedHost;
    EXPECT_EQ(run.tree.count("summer/.htaccess"), 0u);
}

// The template's other files are copied with their folders, at any depth tried here. Its
// description file stays behind, and its page is not copied but filled and written under the
// album's own name.
TEST_F(AlbumOutput, TemplateCopySkipsItsOwnFilesAndDescends)
{
    TempFolder tmpl("album_template");
    WriteFile(tmpl / "index.html", "<title>%TITLE%</title>");
    WriteFile(tmpl / "template.xml", "x");
    WriteFile(tmpl / "preview.jpg", "x");
    WriteFile(tmpl / "style.css", "body{}");
    std::filesystem::create_directories(tmpl.path() + "/img/deep");
    WriteFile(tmpl / "img/deep/dot.png", "png");
    album->SetTemplatePath(tmpl.path());
    album->SetFileExt(".php");
    const RunOutput run = Publish(*album, out.path(), false, {}, "anonymous", "");
    EXPECT_EQ(run.tree.at("summer/style.css"), "body{}");
    EXPECT_EQ(run.tree.at("summer/img/deep/dot.png"), "png");
    EXPECT_EQ(run.tree.count("summer/template.xml"), 0u);
    EXPECT_EQ(run.tree.count("summer/index.html"), 0u);
    // Without an index extension of the exporter the page takes the album's own.
    EXPECT_EQ(run.tree.at("summer/index.php"), kBom + "<title>Summer</title>\r\n");

    // A template folder that does not exist is no error: the page is missing, but the data files
    // are still written.
    album->SetTemplatePath(tmpl.path() + "/missing");
    album->SetTitle("Other"); // a change, so the album is sent again
    TempFolder again("album_again");
    const RunOutput none = Publish(*album, again.path(), false, {}, "anonymous", "");
    EXPECT_TRUE(none.errors.empty());
    EXPECT_EQ(none.tree.count("summer/index.php"), 0u);
    EXPECT_EQ(none.tree.count("summer/gallery.xml"), 1u);
}

// A template page that exists but cannot be read fails the run with a clear error, and nothing
// of the album is reported as published.
TEST_F(AlbumOutput, AnUnreadablePageFailsTheRun)
{
    TempFolder tmpl("album_template");
    // A folder with the page's name exists but cannot be read as a file, whatever rights the user
    // running the tests has.
    std::filesystem::create_directories(tmpl.path() + "/index.html");
    WriteFile(tmpl / "style.css", "body{}");
    album->SetTemplatePath(tmpl.path());
    const RunOutput run = Publish(*album, out.path(), false);
    EXPECT_FALSE(run.answer);
    ASSERT_EQ(run.errors.size(), 1u);
    EXPECT_NE(run.errors[0].text.find("index.html"), std::string::npos) << run.errors[0].text;
    // The stored state stays empty, so the next run takes the album as unpublished and sends it
    // whole.
    EXPECT_EQ(album->LastExportState(), "");
}

} // namespace
