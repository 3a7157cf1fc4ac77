// Publications of real albums through the real engine into a local folder, several runs in one
// session as a user publishes, edits and publishes again: what a failed or partial run leaves
// unsent is sent later, moved pictures reach their new album, each preview shows its own album,
// pictures that cannot be read and protection that cannot be given end a successful run with a
// warning, same-named folders and pages land where the address says, and albums that would
// share a folder are refused.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Dispatcher.h"
#include "EngineRunSupport.h"
#include "ExporterTestSupport.h"
#include "File.h"
#include "HostingService.h"
#include "Process.h"
#include "U_GDIPLoader.h"
#include "U_Kivo_AlbumKinds.h"
#include "U_Kivo_AlbumMenu.h"
#include "U_Kivo_AlbumVisitors.h"
#include "U_Kivo_BoxList.h"
#include "U_Kivo_MediaChannel.h"
#include "XdgFolders.h"

namespace fs = std::filesystem;

namespace {

using enginetest::AddLocalTarget;
using enginetest::RunEvents;
using exportertest::ReadFile;
using exportertest::TempFolder;
using exportertest::WriteFile;

// The program's data files (templates, viewers) beside the tests.
std::string DataFolder()
{
    return platform::ParentFolder(platform::ExecutablePath()) + "/data";
}

void WriteJpeg(const std::string& path, TColor32 colour)
{
    TBitmap32 bitmap(160, 120);
    bitmap.Clear(colour);
    std::string jpeg;
    ASSERT_EQ(TTeskGDIPLoader().SaveToJpgStream(bitmap, nullptr, jpeg, 90, -1), LOAD_SUCCESS);
    WriteFile(path, jpeg);
}

// A node whose one item holds its worker until the run stops, telling when it started.
class HoldingNode : public TKivo_FTPExportable {
public:
    std::atomic<bool>* holding = nullptr;
    bool FTPExport(TAlbarixExporter& exporter) override
    {
        exporter.NPAddObject(exportertest::MakeFake(1,
                                 [this](exportertest::FakeItem&, TAlbarixExporterThread& worker) {
                                     *holding = true;
                                     while (
                                         !worker.SleepUnlessStopped(std::chrono::milliseconds(5))) {
                                     }
                                 }),
            false);
        return true;
    }
};

bool Holds(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

class PublicationRuns : public ::testing::Test {
public:
    void SetUp() override
    {
        project = engine.AddProject();
        engine.BindProject(project);
        engine.SetSoftwareFolder(DataFolder());
        engine.SetPreviewFolder(folder / "preview");
        engine.SetNumberOfThread(2);
        events.Attach(engine);
        target = AddLocalTarget(*project, "Site", folder / "site");
    }

    // A photo album publishing into `name`, with one picture per file name (made here).
    template <class Kind = TKivo_Album>
    Kind* AddAlbum(const std::string& name, const std::vector<std::string>& files)
    {
        auto album = New<Kind>();
        album->SetName(name);
        album->SetFolderName(name);
        album->SetTemplatePath(TKivo_BoxList::TemplateFolder() + "Default");
        Kind* raw = album.get();
        for (const std::string& file : files)
            AddPicture(*raw, file);
        std::unique_ptr<TKivo_Node> node = std::move(album);
        EXPECT_TRUE(target->Add(node));
        return raw;
    }

    TKivo_PhotoAlbum* AddPicture(TKivo_BoxList& album, const std::string& file)
    {
        WriteJpeg(folder / file, 0xFF3060A0);
        std::unique_ptr<TKivo_Node> node = New<TKivo_PhotoAlbum>();
        auto* picture = static_cast<TKivo_PhotoAlbum*>(node.get());
        picture->SetFileName(folder / file);
        EXPECT_TRUE(album.Add(node));
        return picture;
    }

    void Publish()
    {
        engine.FTPExport(false);
        engine.WaitForRun();
    }

    std::string Site(const std::string& path) const { return folder / ("site/" + path); }

    TempFolder folder { "runs" };
    TKivo_AlbarixEngine engine;
    TKivo_Project* project = nullptr;
    TKivo_Server* target = nullptr;
    RunEvents events;
};

} // namespace

TEST_F(PublicationRuns, AFailedRunKeepsWhatItSentWholeAndTheNextSendsTheRest)
{
    engine.SetNumberOfThread(1); // A is sent whole before B's folder fails
    AddAlbum("A", { "a1.jpg" });
    AddAlbum("B", { "b1.jpg" });
    fs::create_directories(folder / "site");
    WriteFile(Site("B"), "a file where B's folder must go");
    Publish();
    ASSERT_EQ(events.errors.size(), 1u);
    ASSERT_TRUE(fs::exists(Site("A/gallery.xml")));

    fs::remove(Site("B"));
    fs::remove(Site("A/gallery.xml")); // gone from the site: not sent again, A is published
    Publish();
    EXPECT_TRUE(fs::exists(Site("B/gallery.xml")));
    EXPECT_TRUE(fs::exists(Site("B/images/b1.jpg")));
    EXPECT_FALSE(fs::exists(Site("A/gallery.xml")));
    EXPECT_EQ(events.addresses.size(), 1u);
}

TEST_F(PublicationRuns, AnAlbumEditedAfterACancelledRunGoesOutWithTheNextFullRun)
{
    engine.SetNumberOfThread(1);
    TKivo_Album* a = AddAlbum("A", { "a1.jpg" });
    // After A, a node whose one item holds the worker until the run is cancelled: A is sent
    // whole, the run never ends by itself.
    std::atomic<bool> holding { false };
    auto holder = New<HoldingNode>();
    holder->holding = &holding;
    HoldingNode* held = holder.get();
    std::unique_ptr<TKivo_Node> node = std::move(holder);
    ASSERT_TRUE(target->Add(node));
    TKivo_Album* b = AddAlbum("B", { "b1.jpg" });
    engine.FTPExport(false);
    platform::dispatcher::WaitPumping([&holding] { return holding.load(); });
    engine.SetExporting(false);
    ASSERT_TRUE(fs::exists(Site("A/gallery.xml")));
    held->SetExportEnabled(false);

    // The user edits A, then publishes only B (as Publish selected does).
    a->SetTitle("A, edited");
    MarkExportEnabled(target, b, false);
    Publish();
    MarkExportEnabled(target, nullptr, true);
    held->SetExportEnabled(false);
    ASSERT_TRUE(fs::exists(Site("B/gallery.xml")));
    EXPECT_FALSE(Holds(ReadFile(Site("A/gallery.xml")), "A, edited"));

    Publish();
    EXPECT_TRUE(Holds(ReadFile(Site("A/gallery.xml")), "A, edited"));
    EXPECT_TRUE(events.errors.empty());
}

TEST_F(PublicationRuns, AMovedPictureIsSentToTheAlbumItWasMovedTo)
{
    TKivo_Album* a = AddAlbum("A", { "a1.jpg", "moving.jpg" });
    TKivo_Album* b = AddAlbum("B", { "b1.jpg" });
    Publish();
    TKivo_Node* moving = a->GetChild(1);
    boxlist::TNodeRefs selection;
    selection.Append(moving);
    engine.MoveNodes(b, b->GetChildCount(), &selection);
    ASSERT_EQ(project->GetParentNode(moving), b);

    const char* outputs[] = { "images", "thumbs", "piclens_thumbs" };
    Publish();
    for (const char* output : outputs)
        EXPECT_TRUE(fs::exists(Site("B/") + output + "/moving.jpg")) << output;

    // Undo and redo move it again: each time it is sent where it lands, and only it.
    struct Step {
        const char* name;
        bool (TKivo_AlbarixEngine::*step)();
        const char* album;
        const char* stays;
    };
    for (const Step& s : { Step { "undo", &TKivo_AlbarixEngine::undo, "A", "a1" },
             Step { "redo", &TKivo_AlbarixEngine::redo, "B", "b1" } }) {
        SCOPED_TRACE(s.name);
        fs::remove_all(Site(std::string(s.album) + "/images"));
        ASSERT_TRUE((engine.*s.step)());
        Publish();
        EXPECT_TRUE(fs::exists(Site(std::string(s.album) + "/images/moving.jpg")));
        EXPECT_FALSE(fs::exists(Site(std::string(s.album) + "/images/" + s.stays + ".jpg")));
    }
    EXPECT_TRUE(events.errors.empty());
}

// An album moved to another target is sent there whole, though it did not change, and moved
// back by undo it is sent to the first target again.
TEST_F(PublicationRuns, AnAlbumMovedToAnotherTargetIsSentThere)
{
    TKivo_Server* other = AddLocalTarget(*project, "Other", folder / "other");
    TKivo_Album* beach = AddAlbum("Beach", { "sand.jpg" });
    Publish();
    ASSERT_TRUE(fs::exists(Site("Beach/images/sand.jpg")));

    boxlist::TNodeRefs moving;
    moving.Append(beach);
    engine.MoveNodes(other->Group(), 0, &moving);
    ASSERT_EQ(project->GetParentNode(beach), other->Group());
    Publish();
    for (const char* file : { "gallery.xml", "images/sand.jpg", "thumbs/sand.jpg" })
        EXPECT_TRUE(fs::exists(folder / (std::string("other/Beach/") + file))) << file;

    fs::remove_all(Site("Beach"));
    ASSERT_TRUE(engine.undo());
    Publish();
    EXPECT_TRUE(fs::exists(Site("Beach/images/sand.jpg")));
    EXPECT_TRUE(events.errors.empty());
}

TEST_F(PublicationRuns, EachPreviewShowsTheAlbumItIsFor)
{
    TKivo_Album* a = AddAlbum("A", { "only-in-a.jpg" });
    TKivo_Album* b = AddAlbum("B", { "only-in-b.jpg" });
    for (TKivo_Album* album : { a, b, a }) {
        SCOPED_TRACE(album->GetName());
        project->BindNode(album);
        engine.FTPExportPreview();
        engine.WaitForRun();
        const std::string gallery = ReadFile(folder / "preview/test/gallery.xml");
        EXPECT_EQ(Holds(gallery, "only-in-a.jpg"), album == a);
        EXPECT_EQ(Holds(gallery, "only-in-b.jpg"), album == b);
        EXPECT_TRUE(fs::exists(folder
            / ("preview/test/images/only-in-" + std::string(album == a ? "a" : "b") + ".jpg")));
    }
}

TEST_F(PublicationRuns, ASuccessfulRunWarnsOfSkippedPicturesAndOfProtectionItCannotGive)
{
    TKivo_Album* album = AddAlbum("A", { "good.jpg", "damaged.jpg", "gone.jpg" });
    WriteFile(folder / "damaged.jpg", "not a picture at all");
    fs::remove(folder / "gone.jpg");
    album->SetPasswordEnabled(true);
    album->SetLogins({ "ann" });
    album->SetPasswords({ "secret" });
    Publish();
    EXPECT_TRUE(events.errors.empty());
    ASSERT_EQ(events.addresses.size(), 1u);
    EXPECT_EQ(events.progress.back(), 1.0f);
    EXPECT_EQ(events.warnings,
        (std::vector<std::string> {
            "The album \"A\" is published without its visitor protection: only the hosting "
            "service can protect an album",
            "2 pictures could not be read and were skipped: " + (folder / "damaged.jpg") + ", "
                + (folder / "gone.jpg") }));
    EXPECT_TRUE(fs::exists(Site("A/images/good.jpg")));
    EXPECT_FALSE(fs::exists(Site("A/images/damaged.jpg")));
    EXPECT_FALSE(fs::exists(Site("A/.htaccess")));

    // Mended, the damaged picture is sent by the next run, and only it.
    WriteJpeg(folder / "damaged.jpg", 0xFF20C040);
    fs::remove(Site("A/images/good.jpg"));
    album->SetPasswordEnabled(false);
    events.warnings.clear();
    Publish();
    EXPECT_TRUE(fs::exists(Site("A/images/damaged.jpg")));
    EXPECT_FALSE(fs::exists(Site("A/images/good.jpg")));
    EXPECT_EQ(events.warnings,
        std::vector<std::string> {
            "1 picture could not be read and was skipped: " + (folder / "gone.jpg") });
}

TEST_F(PublicationRuns, AFolderThatCannotBeMadeFailsTheTargetAtOnceNamingIt)
{
    AddAlbum("A", { "a1.jpg", "a2.jpg" });
    WriteFile(folder / "site", "a file where the site's folder must go");
    Publish();
    ASSERT_EQ(events.errors.size(), 1u);
    EXPECT_EQ(events.errors[0],
        "Can't create folder : " + (folder / "site")
            + ": the folder cannot be created: a file of that name stands there");
    EXPECT_TRUE(events.addresses.empty());
    // The progress stays where the run stopped.
    EXPECT_TRUE(events.progress.empty() || events.progress.back() < 1.0f);
}

TEST_F(PublicationRuns, FolderNamesWithSlashesKeepTheAlbumsAfterThemInTheirOwnFolders)
{
    TKivo_Album* deep = AddAlbum("Deep", { "d.jpg" });
    deep->SetFolderName("2020/summer");
    auto channel = New<TKivo_MediaChannel>();
    channel->SetFolderName("media\\channel");
    channel->SetTemplatePath(TKivo_BoxList::TemplateFolder() + "Video/Cinema");
    std::unique_ptr<TKivo_Node> node = std::move(channel);
    ASSERT_TRUE(target->Add(node));
    AddAlbum("plain", { "p.jpg" });
    Publish();
    EXPECT_TRUE(events.errors.empty());
    EXPECT_TRUE(fs::exists(Site("2020/summer/gallery.xml")));
    EXPECT_TRUE(fs::exists(Site("media/channel/data.xml")));
    EXPECT_TRUE(fs::exists(Site("plain/gallery.xml")));
    EXPECT_FALSE(fs::exists(Site("2020/plain")));
    EXPECT_FALSE(fs::exists(Site("media/plain")));
}

TEST_F(PublicationRuns, TheSuccessAddressNamesThePageTheFirstAlbumWrote)
{
    struct Case {
        const char* kind;
        std::function<TKivo_BoxList*(PublicationRuns&)> add;
        const char* page;
    };
    const Case cases[] = {
        { "photo album", [](PublicationRuns& t) { return t.AddAlbum("A", { "a.jpg" }); },
            "A/index.html" },
        { "photo story",
            [](PublicationRuns& t) { return t.AddAlbum<TKivo_Slide>("A", { "a.jpg" }); },
            "A/story.html" },
        { "Media RSS album",
            [](PublicationRuns& t) { return t.AddAlbum<TKivo_PicLens>("A", { "a.jpg" }); },
            "A/story.html" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        fs::remove_all(folder / "site");
        if (target->Group()->GetChildCount() > 0)
            target->Group()->Extract(target->Group()->GetChild(0)).reset();
        TKivo_BoxList* album = c.add(*this);
        album->SetFileName("story.php");
        album->SetFileExt(".php");
        events.addresses.clear();
        Publish();
        ASSERT_EQ(events.addresses.size(), 1u);
        EXPECT_EQ(events.addresses[0], Site(c.page));
        EXPECT_TRUE(fs::is_regular_file(events.addresses[0]));
    }
}

TEST_F(PublicationRuns, ALocalTargetWithoutAFullPathIsRefusedBeforeAnythingIsWritten)
{
    AddAlbum("A", { "a.jpg" });
    const std::string here = platform::CurrentFolder();
    ASSERT_EQ(::chdir(folder.path().c_str()), 0);
    for (const char* path : { "", "site" }) {
        SCOPED_TRACE(path);
        target->SetFolder(path);
        events.errors.clear();
        Publish();
        ASSERT_EQ(events.errors.size(), 1u);
        EXPECT_TRUE(Holds(events.errors[0], "\"Site\"")) << events.errors[0];
        EXPECT_TRUE(events.addresses.empty());
        EXPECT_FALSE(fs::exists(folder / "A"));
        EXPECT_FALSE(fs::exists(folder / "site"));
    }
    ASSERT_EQ(::chdir(here.c_str()), 0);
}

// Two albums of one run publishing into one folder would overwrite each other's page and data:
// the run is refused before anything is written, naming the albums and the folder. Folders
// compare as the target compares names: exactly in a local folder, without letter case on an
// FTP server; "/" and "\\" both separate. An album left out of the run (Publish selected) takes
// no folder, and a preview, which writes one album into its own folder, is never refused.
TEST_F(PublicationRuns, AlbumsSharingAFolderAreRefusedBeforeAnythingIsWritten)
{
    struct Case {
        const char* name;
        bool ftp;
        std::vector<std::pair<std::string, std::string>> albums; // name, folder
        const char* refused; // the albums the error names, or null when published
        const char* shared; // the folder it names, below the target's
        bool selectedOnly = false; // only the first album is published
    };
    const Case cases[] = {
        { "one folder", false, { { "Story", "BoxList" }, { "Own", "own" }, { "Wall", "BoxList" } },
            "\"Story\", \"Wall\"", "BoxList" },
        { "three in one", false,
            { { "Story", "BoxList" }, { "Wall", "BoxList" }, { "Feed", "./BoxList/" } },
            "\"Story\", \"Wall\", \"Feed\"", "BoxList" },
        { "both separators", false, { { "A", "2020/summer" }, { "B", "2020\\summer" } },
            "\"A\", \"B\"", "2020/summer" },
        { "letter case, local", false, { { "A", "Holiday" }, { "B", "holiday" } }, nullptr, "" },
        { "letter case, FTP", true, { { "A", "Holiday" }, { "B", "holiday" } }, "\"A\", \"B\"",
            "Holiday" },
        { "only one published", false, { { "A", "BoxList" }, { "B", "BoxList" } }, nullptr, "",
            true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (target->Group()->GetChildCount() > 0)
            target->Group()->Extract(target->Group()->GetChild(0)).reset();
        fs::remove_all(folder / "site");
        target->SetServerType(c.ftp ? 0 : -1);
        // An FTP target nobody listens to: a refused run never connects.
        target->SetHost("127.0.0.1");
        target->SetPort(1);
        target->SetUser("ann");
        target->SetPasswd("secret");
        target->SetFolder(c.ftp ? std::string("/www") : folder / "site");
        std::vector<TKivo_Album*> albums;
        for (const auto& [name, albumFolder] : c.albums) {
            albums.push_back(AddAlbum(name, { name + ".jpg" }));
            albums.back()->SetFolderName(albumFolder);
        }
        if (c.selectedOnly)
            MarkExportEnabled(target, albums[0], false);
        events.errors.clear();
        events.addresses.clear();
        Publish();
        MarkExportEnabled(target, nullptr, true);
        if (c.refused == nullptr) {
            EXPECT_TRUE(events.errors.empty()) << events.errors[0];
            for (std::size_t i = 0; i < albums.size(); ++i)
                EXPECT_EQ(
                    fs::exists(Site(c.albums[i].second + "/images/" + c.albums[i].first + ".jpg")),
                    !c.selectedOnly || i == 0)
                    << c.albums[i].first;
            continue;
        }
        ASSERT_EQ(events.errors.size(), 1u);
        EXPECT_EQ(events.errors[0],
            "The albums " + std::string(c.refused) + " would all be published into the folder \""
                + target->Folder() + "/" + c.shared
                + "\", each replacing the files of the one before: give each album a folder of "
                  "its own");
        EXPECT_TRUE(events.addresses.empty());
        EXPECT_FALSE(fs::exists(folder / "site"));

        // The preview of each of them shows that album.
        if (!c.ftp) {
            for (TKivo_Album* album : albums) {
                project->BindNode(album);
                engine.FTPExportPreview();
                engine.WaitForRun();
                EXPECT_TRUE(
                    fs::exists(folder / ("preview/test/images/" + album->GetName() + ".jpg")));
            }
            project->BindNode(nullptr);
            EXPECT_EQ(events.errors.size(), 1u);
        }
    }
}

TEST_F(PublicationRuns, AnAlbumMenuWhosePageCannotBeMadeFailsTheTargetAndStoresNothing)
{
    auto menu = New<TKivo_AlbumMenu>();
    std::unique_ptr<TKivo_Node> node = std::move(menu);
    ASSERT_TRUE(target->Add(node));
    engine.SetSoftwareFolder(folder / "no-program"); // no "test1.html" to start the page with
    Publish();
    ASSERT_EQ(events.errors.size(), 1u);
    EXPECT_TRUE(Holds(events.errors[0], "test1.html")) << events.errors[0];
    EXPECT_TRUE(events.addresses.empty());
    EXPECT_EQ(target->LastExportState(), "");
    EXPECT_FALSE(fs::exists(folder / "site/Menu"));
}

// On the hosting service an album's visitors go into ".htpasswd": each line what Apache's
// htpasswd writes for the password's Windows-1252 bytes; a password the file cannot hold
// refuses the album, naming it, and the file is not written.
TEST_F(PublicationRuns, VisitorPasswordsGoIntoTheFileAsHtpasswdWritesThemOrAreRefused)
{
    const std::string savedHost = HostingFtpHost;
    HostingFtpHost = "ftp.hosting.test";
    target->SetHost(HostingFtpHost); // a local folder that kept the hosting host
    TKivo_Album* album = AddAlbum("Trip", { "t.jpg" });
    album->SetPasswordEnabled(true);
    album->SetLogins({ "ann", "bea" });
    const std::string latin1 = "p\xC3\xA4sswort";
    album->SetPasswords({ "secret", latin1 });
    Publish();
    ASSERT_TRUE(events.errors.empty()) << events.errors[0];
    std::string expected;
    for (const auto& [login, password] :
        { std::pair<std::string, std::string> { "ann", "secret" }, { "bea", "p\xE4sswort" } }) {
        std::string out;
        ASSERT_EQ(platform::RunProcess({ "htpasswd", "-nbs", login, password }, &out), 0);
        expected += out.substr(0, out.find('\n')) + "\r\n";
    }
    EXPECT_EQ(ReadFile(Site("Trip/.htpasswd")), expected);

    album->SetPasswords({ "secret", "\xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C" });
    fs::remove(Site("Trip/.htpasswd"));
    Publish();
    ASSERT_EQ(events.errors.size(), 1u);
    EXPECT_EQ(events.errors[0],
        "The album \"Trip\" cannot be protected (visitor \"bea\"): The password holds a character "
        "the protection file cannot hold: use letters, digits and the signs of Western European "
        "languages.");
    EXPECT_FALSE(fs::exists(Site("Trip/.htpasswd")));
    EXPECT_EQ(events.addresses.size(), 1u);
    HostingFtpHost = savedHost;
}
