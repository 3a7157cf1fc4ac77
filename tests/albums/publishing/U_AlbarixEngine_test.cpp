// The publication engine and its run thread on real local exporters, the publish target's
// queuing, and the template scan, against folders the tests make.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "../../main/TestSupport.h"
#include "Dispatcher.h"
#include "EngineRunSupport.h"
#include "ExporterTestSupport.h"
#include "File.h"
#include "HostingService.h"
#include "PictureCodecs.h"
#include "U_AlbarixEngine.h"
#include "U_AlbarixLocalExporter.h"
#include "U_Bitmap32.h"
#include "U_Kivo_AlbarixProjectProperties.h"
#include "U_Kivo_AlbumKinds.h"
#include "U_Kivo_Server.h"
#include "XdgFolders.h"

namespace {

using enginetest::AddLocalTarget;
using enginetest::RunEvents;
using exportertest::ReadFile;
using exportertest::ReadTree;
using exportertest::TempFolder;
using exportertest::WriteFile;

// A child whose output is one plain file, "<name>.txt" holding its text, sent again only when
// the text changed since its last complete run; `during` runs on the run thread while it
// queues.
class TextChild : public TKivo_FTPExportable {
public:
    // Serves both as the body of the published file and as the export state that decides whether
    // it is sent again.
    std::string text = "hello";
    std::function<void(TAlbarixExporter&)> during;

    bool FTPExport(TAlbarixExporter& exporter) override
    {
        // The hook runs before the change check, so it is called even when the text turns out to
        // be unchanged and nothing is queued.
        if (during)
            during(exporter);
        // Having nothing to send counts as success. The preview flag is passed along because
        // previews and publications keep separate states, so "hello" stored by a preview does not
        // hold back a publication.
        if (!publishing::AlbumChanged(*Checker(), text, exporter.Preview))
            return true;
        // The checker is emptied before the new stream is queued with it, so that what it held
        // from an earlier run does not count when CheckExported asks whether this run is complete.
        Checker()->Clear();
        exporter.NPPublishStream(text, Name() + ".txt", Checker());
        return true;
    }
    void CheckExported(int Mode) override
    {
        // The mode picks which stored state the next call touches, 0 for a preview and 1 for a
        // publication, so it has to be set first. The text is stored as the state only if its file
        // was written whole, which is how a child on a failed target stays due for sending.
        Checker()->Mode = Mode;
        Checker()->StoreIfComplete(text);
    }
    void UncheckExported(int Mode) override
    {
        // Forgets the state of this mode alone. The emptied state no longer matches the text, so
        // the next run in that mode sends the file again.
        Checker()->Mode = Mode;
        Checker()->SetLastExportState("");
    }
    void ResetExported(int Mode) override { UncheckExported(Mode); }
};

// Gives the target a new text child and returns a borrowed pointer to it. The target owns the
// child, so the pointer must not be used after the target is gone.
TextChild* AddText(TKivo_Server& target, const std::string& name)
{
    auto child = New<TextChild>();
    child->SetName(name);
    TextChild* raw = child.get();
    // Add takes a reference to a base-class pointer, so the child has to be moved into one first.
    // The raw pointer is taken before that move, because the move leaves `child` null.
    std::unique_ptr<TKivo_Node> node = std::move(child);
    EXPECT_TRUE(target.Add(node));
    return raw;
}

class EngineRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        project = engine.AddProject();
        engine.BindProject(project);
        // Nothing creates this program folder here. Text children need no file from it, and a test
        // that publishes a real album sets another one.
        engine.SetSoftwareFolder(folder / "program");
        engine.SetPreviewFolder(folder / "preview");
        events.Attach(engine);
    }
    // Runs one publication from start to end. With `relative` true the run is limited to the path
    // of the project's bound node; with false it covers the whole project. FTPExport returns while
    // the run is still going, so results may be checked only after WaitForRun.
    void Publish(bool relative = false)
    {
        engine.FTPExport(relative);
        EXPECT_TRUE(engine.Exporting());
        engine.WaitForRun();
        EXPECT_FALSE(engine.Exporting());
    }

    // Declared before the engine and therefore destroyed after it, so the folder is still there
    // while the engine shuts down.
    TempFolder folder { "engine" };
    TKivo_AlbarixEngine engine;
    TKivo_Project* project = nullptr;
    RunEvents events;
};

TEST_F(EngineRun, TwoTargetsFirstFailingReportTheSecondsAddressAndRetryTheFirst)
{
    // The first target's folder lies below a plain file: nothing can be written there.
    WriteFile(folder / "blocker", "a file, not a folder");
    TKivo_Server* broken = AddLocalTarget(*project, "Broken", folder / "blocker/site");
    // Kept so the test can show that the child's state stays empty while its target's own state is
    // stored: the two are recorded separately, and the child's is what forces a resend.
    TextChild* lost = AddText(*broken, "lost");
    TKivo_Server* good = AddLocalTarget(*project, "Good", folder / "site");
    AddText(*good, "kept");

    Publish();
    // The first target's failure does not stop the run. The second target still publishes, and
    // being the last one, it supplies the address.
    EXPECT_EQ(events.addresses, std::vector<std::string> { folder / "site" });
    EXPECT_FALSE(events.errors.empty());
    EXPECT_EQ(ReadFile(folder / "site/kept.txt"), "hello");
    // A failed target keeps what it wrote whole (a local target has no menu files), never what
    // it did not write.
    EXPECT_EQ(broken->LastExportState(), broken->GetExportState());
    EXPECT_EQ(lost->LastExportState(), "");
    EXPECT_EQ(good->LastExportState(), good->GetExportState());
    // One run ends with one termination event, however many targets it had or lost, and that event
    // arrives on the main thread although the work is done on the run thread.
    EXPECT_EQ(events.terminated, 1);
    EXPECT_TRUE(events.terminatedOnMainThread);
    ASSERT_FALSE(events.progress.empty());
    EXPECT_EQ(events.progress.back(), 1.0f);

    // Once the folder can be made, the failed target is sent in full; the other sends nothing.
    std::filesystem::remove(folder / "blocker");
    // Deleting the published file shows that the stored state, not the disk, decides what is sent:
    // the second run leaves kept.txt missing.
    std::filesystem::remove(folder / "site/kept.txt");
    Publish();
    EXPECT_EQ(ReadFile(folder / "blocker/site/lost.txt"), "hello");
    EXPECT_FALSE(std::filesystem::exists(folder / "site/kept.txt"));
    // Each of the two runs reported one address, so a run in which the last target had nothing to
    // send still counts as a success.
    EXPECT_EQ(events.addresses.size(), 2u);
}

// The mirror image of the test above: here the good target comes first and the broken one last.
// Success depends on the last target, so no address is reported although kept.txt could be
// written.
TEST_F(EngineRun, AFailingLastTargetRaisesNoSuccess)
{
    AddText(*AddLocalTarget(*project, "Good", folder / "site"), "kept");
    WriteFile(folder / "blocker", "x");
    AddText(*AddLocalTarget(*project, "Broken", folder / "blocker/site"), "lost");
    Publish();
    EXPECT_TRUE(events.addresses.empty());
    EXPECT_FALSE(events.errors.empty());
}

TEST_F(EngineRun, AProjectWithoutTargetsEndsWithoutAnAddress)
{
    Publish();
    EXPECT_TRUE(events.addresses.empty());
    // With no work to measure, the run reports a single progress value, the final 1.0, and still
    // raises its termination event.
    EXPECT_EQ(events.progress, std::vector<float> { 1.0f });
    EXPECT_EQ(events.terminated, 1);
}

TEST_F(EngineRun, ATargetOffTheRunsPathTakesNoPartAndIsNotTheLast)
{
    TKivo_Server* chosen = AddLocalTarget(*project, "Chosen", folder / "chosen");
    AddText(*chosen, "a");
    TKivo_Server* other = AddLocalTarget(*project, "Other", folder / "other");
    TextChild* untouched = AddText(*other, "b");
    // Binding the node is what gives the relative run its path. "Other" stands last in the project
    // but lies off that path, so "Chosen" counts as the last target and its address is reported.
    project->BindNode(chosen);

    Publish(true);
    // A relative run leaves the binding in place, so a second relative run would cover the same
    // target.
    EXPECT_EQ(project->Node(), chosen);
    EXPECT_EQ(events.addresses, std::vector<std::string> { folder / "chosen" });
    EXPECT_FALSE(std::filesystem::exists(folder / "other"));
    EXPECT_EQ(other->LastExportState(), "");
    EXPECT_EQ(untouched->LastExportState(), "");

    // A whole-project run unbinds the node and sends the other target too.
    Publish(false);
    EXPECT_EQ(project->Node(), nullptr);
    EXPECT_EQ(ReadFile(folder / "other/b.txt"), "hello");
    // Now that the whole project takes part, "Other" is the last target, and the address comes
    // from it.
    EXPECT_EQ(events.addresses.back(), folder / "other");
}

TEST_F(EngineRun, ALocalTargetReportsThePageItsFirstAlbumWrote)
{
    TKivo_Server* target = AddLocalTarget(*project, "Local", folder / "site");
    auto album = New<TKivo_Album>();
    // The node name and the folder name differ on purpose: the expected address contains "Summer",
    // so the path is built from the folder name.
    album->SetName("Node name");
    album->SetFolderName("Summer");
    std::unique_ptr<TKivo_Node> node = std::move(album);
    ASSERT_TRUE(target->Add(node));
    // The album sends the program's viewer: the data folder beside the tests.
    engine.SetSoftwareFolder(platform::ParentFolder(platform::ExecutablePath()) + "/data");
    Publish();
    // Compared with an empty list rather than tested with empty(), so that a failure prints the
    // error messages themselves.
    EXPECT_EQ(events.errors, std::vector<std::string> {});
    EXPECT_EQ(events.addresses, std::vector<std::string> { folder / "site/Summer/index.html" });
}

TEST_F(EngineRun, CancellingARunStoresNoStatesAndStillEndsIt)
{
    TKivo_Server* target = AddLocalTarget(*project, "Local", folder / "site");
    TextChild* slow = AddText(*target, "slow");
    // Written on the run thread and read on the main thread, hence atomic. The hook captures it by
    // reference, which works because the run is stopped before this test returns.
    std::atomic<bool> queuing { false };
    // The child holds the run until the run is told to stop.
    slow->during = [&queuing](TAlbarixExporter& exporter) {
        queuing = true;
        // Leaves only when the run is told to stop, which guarantees that the cancellation below
        // hits a run in progress. The child then goes on to queue its text, and its state must
        // still stay empty.
        while (!exporter.IsTerminated())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    // A second target after the one that holds the run. That its folder never appears shows that a
    // cancelled run does not go on to the next target.
    AddLocalTarget(*project, "Later", folder / "later");

    engine.FTPExport(false);
    // Keeps the main thread's dispatcher working while it waits, and makes sure the child has been
    // reached before the run is cancelled.
    platform::dispatcher::WaitPumping([&queuing] { return queuing.load(); });
    // Stopping is synchronous: when this returns the thread is gone and the termination event has
    // been delivered, so the checks below need no further wait. A cancellation reports neither an
    // address nor an error.
    engine.SetExporting(false);
    EXPECT_FALSE(engine.Exporting());
    EXPECT_EQ(engine.Thread(), nullptr);
    EXPECT_EQ(events.terminated, 1);
    EXPECT_TRUE(events.addresses.empty());
    EXPECT_TRUE(events.errors.empty());
    EXPECT_EQ(target->LastExportState(), "");
    EXPECT_EQ(slow->LastExportState(), "");
    EXPECT_FALSE(std::filesystem::exists(folder / "later"));
}

TEST_F(EngineRun, APreviewWritesIntoThePreviewFolderAndRaisesNoSuccess)
{
    TKivo_Server* target = AddLocalTarget(*project, "Local", folder / "site");
    target->SetServerType(0); // an FTP server: a preview writes locally all the same
    target->SetHost("127.0.0.1");
    TextChild* child = AddText(*target, "page");

    engine.FTPExportPreview();
    engine.WaitForRun();
    EXPECT_TRUE(events.addresses.empty());
    EXPECT_EQ(events.terminated, 1);
    EXPECT_EQ(ReadFile(folder / "preview/page.txt"), "hello");
    EXPECT_FALSE(std::filesystem::exists(folder / "site"));
    // LastExportState reads the state of the checker's current mode, so the test switches the mode
    // by hand: 0 shows what the preview stored, 1 what a publication would compare with.
    child->Checker()->Mode = 0;
    EXPECT_EQ(child->LastExportState(), "hello");
    // A preview does not make the next publication skip anything.
    child->Checker()->Mode = 1;
    EXPECT_EQ(child->LastExportState(), "");
}

TEST_F(EngineRun, ASecondRunSendsOnlyWhatChanged)
{
    TKivo_Server* target = AddLocalTarget(*project, "Local", folder / "site");
    TextChild* same = AddText(*target, "same");
    TextChild* edited = AddText(*target, "edited");
    Publish();
    // Both files are removed so that whatever is in the folder afterwards must come from the
    // second run. Only edited.txt returns, because the text of "same" still equals its stored
    // state.
    std::filesystem::remove(folder / "site/same.txt");
    std::filesystem::remove(folder / "site/edited.txt");
    edited->text = "changed";
    Publish();
    // The extra parentheses are needed: without them the preprocessor would split the macro's
    // arguments at the comma between the map's template arguments.
    EXPECT_EQ((std::map<std::string, std::string>(ReadTree(folder / "site"))),
        (std::map<std::string, std::string> { { "edited.txt", "changed" } }));
    (void)same;

    // A changed target makes every child send again.
    target->SetServerName("renamed");
    Publish();
    // Neither text changed since the previous run, yet both files are there again, including
    // same.txt, which that run had left out.
    EXPECT_EQ(ReadTree(folder / "site").size(), 2u);
}

TEST_F(EngineRun, StoppingWithNoRunAndFreeingDuringARunAreSafe)
{
    engine.SetExporting(false);
    EXPECT_FALSE(engine.Exporting());
    // A separate engine on the heap, so the test can destroy it at a chosen moment instead of
    // leaving that to the fixture.
    auto other = std::make_unique<TKivo_AlbarixEngine>();
    TKivo_Project* p = other->AddProject();
    other->BindProject(p);
    AddText(*AddLocalTarget(*p, "Local", folder / "freed"), "x");
    // There is deliberately no wait after the start, so the engine may be destroyed while its run
    // thread is still working. Getting past the reset without a crash or a hang is the whole
    // check.
    other->FTPExport(false);
    other.reset(); // stops the run and waits for it
    SUCCEED();
}

// ---- the target's own queuing ---------------------------------------------------------------

class TargetQueue : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One menu file lies at the top and one in a subfolder, so the tests also see that the
        // menu keeps its folder structure when it is sent.
        std::filesystem::create_directories(folder / "program/MainMenu/css");
        WriteFile(folder / "program/MainMenu/index.php", "<?php ?>");
        WriteFile(folder / "program/MainMenu/css/menu.css", "body{}");
    }
    // Queues the target on a local exporter into "out" and runs the workers.
    std::map<std::string, std::string> Run(
        TKivo_Server& target, bool preview, TAlbarixLocalExporter& exporter)
    {
        // Starts from no output at all, so the returned tree holds just what this run wrote and
        // not what an earlier one left behind.
        std::filesystem::remove_all(folder / "out");
        exporter.Preview = preview;
        exporter.SoftwareFolder = folder / "program";
        // A preview's folder is set by the caller. For a publication it comes from the target,
        // whose tests set it to the same "out" folder.
        if (preview)
            exporter.Folder = folder / "out";
        // The order matters: the exporter is set up first, then the target queues its files, then
        // the workers start and are waited for. Success and the folder's content mean nothing
        // before the wait is over.
        target.FTPExport(exporter);
        exporter.NPStart(2);
        exporter.WaitForWorkers();
        // States are stored only after a successful run, under mode 0 or 1 to match the preview
        // flag. This is what lets a second Run with the same flag find nothing to send.
        if (exporter.Success())
            target.CheckExported(preview ? 0 : 1);
        // The folder was removed above, so when nothing was sent it does not exist. That is
        // returned as an empty tree rather than read.
        return std::filesystem::exists(folder / "out") ? ReadTree(folder / "out")
                                                       : std::map<std::string, std::string> {};
    }

    TempFolder folder { "target" };
};

TEST_F(TargetQueue, TheMainMenuGoesOnlyToAChangedHostingOrAutoMenuTarget)
{
    // One kind of target and whether it should get the menu. Server type 1 is the hosting service,
    // 0 an FTP server and -1 a local folder. Hosting gets the menu even with autoMenu off, FTP
    // only with it on, and a local folder or a preview gets none even with it on.
    struct Case {
        const char* what;
        int serverType;
        bool autoMenu;
        bool preview;
        bool menu;
        const char* indexExt;
    };
    const Case cases[] = {
        { "hosting", 1, false, false, true, "" },
        { "FTP with the menu", 0, true, false, true, "" },
        { "FTP without the menu", 0, false, false, false, "" },
        { "local folder", -1, true, false, false, ".html" },
        { "preview of a hosting target", 1, true, true, false, ".html" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto target = New<TKivo_Server>();
        target->SetServerType(c.serverType);
        target->SetAutoMenu(c.autoMenu);
        target->SetFolder(folder / "out");
        // Switched off for each case, so that a true value on the exporter can only have been
        // forced by the hosting type.
        target->SetPassiveMode(false);
        target->SetHost("ftp.example.org");
        AddText(*target, "album");
        {
            TAlbarixLocalExporter exporter;
            const auto tree = Run(*target, c.preview, exporter);
            // The tree is keyed by path relative to "out", so count gives 1 when that file was
            // sent and 0 when it was not.
            EXPECT_EQ(tree.count("index.php"), c.menu ? 1u : 0u);
            EXPECT_EQ(tree.count("css/menu.css"), c.menu ? 1u : 0u);
            EXPECT_EQ(tree.count("album.txt"), 1u);
            EXPECT_EQ(exporter.PassiveMode, c.serverType == 1) << "hosting is always passive";
            EXPECT_EQ(exporter.IndexExt, c.serverType < 0 ? ".html" : "");
            EXPECT_EQ(exporter.Host, "ftp.example.org");
        }
        // Unchanged, the target sends nothing again: neither the menu nor the album.
        TAlbarixLocalExporter again;
        // The exporter is new but the target is the same: what was already sent is remembered by
        // the target and its children, not by the exporter.
        EXPECT_TRUE(Run(*target, c.preview, again).empty());
    }
}

TEST_F(TargetQueue, DisabledChildrenAreSkippedAndResetForgetsOneChildByName)
{
    auto target = New<TKivo_Server>();
    target->SetServerType(-1);
    target->SetFolder(folder / "out");
    TextChild* first = AddText(*target, "first");
    TextChild* second = AddText(*target, "second");
    second->SetExportEnabled(false);
    {
        TAlbarixLocalExporter exporter;
        // The disabled child is passed over without failing the run, so "first" gets its state
        // stored while "second" stays due.
        const auto tree = Run(*target, false, exporter);
        EXPECT_EQ(tree.count("first.txt"), 1u);
        EXPECT_EQ(tree.count("second.txt"), 0u);
    }
    second->SetExportEnabled(true);
    {
        TAlbarixLocalExporter exporter;
        // Run for its effect on the states: "second" is now enabled and sent, so both children
        // hold "hello" before the resets below.
        Run(*target, false, exporter);
    }
    // A name that matches no child changes nothing. The following call clears "first" and leaves
    // its sibling alone.
    target->ResetExported("nobody");
    EXPECT_EQ(first->LastExportState(), "hello");
    target->ResetExported("first");
    EXPECT_EQ(first->LastExportState(), "");
    EXPECT_EQ(second->LastExportState(), "hello");
}

TEST(NewTarget, IsOnTheHostingServiceWhenOneIsConfiguredElseALocalFolder)
{
    TempFolder home("home");
    // The default local folder is derived from the home folder, so both variables point into a
    // temporary one for the length of the test. The expected path is then known, whatever account
    // runs it.
    testsupport::ScopedEnv homeEnv("HOME", home.path());
    testsupport::ScopedEnv configEnv("XDG_CONFIG_HOME", home / "config");
    // The host is a global that other tests in the same process share, so it is put back at the
    // end. The checks in between are EXPECTs, which do not return early, so a failed one does not
    // skip the restoring.
    const std::string savedHost = HostingFtpHost;
    struct Case {
        std::string host;
        int serverType;
        std::string folder;
    };
    const Case cases[] = {
        { "ftp.hosting.test", 1, "" },
        { "", -1, home / "Albarix" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        // Must be set before the target is made, because a new target takes its type, host and
        // folder from this value.
        HostingFtpHost = c.host;
        auto target = New<TKivo_Server>();
        EXPECT_EQ(target->ServerType(), c.serverType);
        EXPECT_EQ(target->Host(), c.host);
        EXPECT_EQ(target->Folder(), c.folder);
        EXPECT_EQ(target->Port(), 21);
        EXPECT_TRUE(target->PassiveMode());
        EXPECT_TRUE(target->AutoMenu());
    }
    HostingFtpHost = savedHost;
}

// ---- templates ------------------------------------------------------------------------------

struct Found {
    std::string name;
    std::string file;
    int type;
    // Lets EXPECT_EQ compare whole vectors, while PrintTo makes a mismatch readable, for example
    // as "B/template.xml:3".
    bool operator==(const Found&) const = default;
    friend void PrintTo(const Found& f, std::ostream* os)
    {
        *os << f.name << "/" << f.file << ":" << f.type;
    }
};

// Scans the folder and copies the result into plain values, in list order, so that a test can
// compare names, files, types and sorting in one step.
std::vector<Found> Scan(TKivo_AlbarixEngine& engine, const std::string& path)
{
    engine.UpdateTemplateList(path);
    std::vector<Found> found;
    for (int i = 0; i < engine.TemplateCount(); ++i) {
        const TKivo_AlbarixTemplate* t = engine.Templates()->GetTemplate(i);
        found.push_back({ t->Name(), t->FileName(), t->TemplateType() });
    }
    return found;
}

TEST(TemplateScan, FindsEachTemplateFileWithItsTypeSortedByName)
{
    struct Case {
        const char* what;
        std::vector<std::string> files;
        std::vector<Found> expected;
    };
    // A template is named after the folder that holds its file, and its type comes from the folder
    // above: Menu gives 3, Video 2, SlideShow 1 and other names 0. So A/Menu/B/template.xml
    // becomes "B" with type 3. The extension matches in either case, as two.XML shows, and
    // notes.txt is passed over.
    const Case cases[] = {
        { "a menu folder below a template", { "A/template.xml", "A/Menu/B/template.xml" },
            { { "A", "template.xml", 0 }, { "B", "template.xml", 3 } } },
        { "a file directly in the folder", { "template.xml" }, {} },
        { "two files in one folder", { "A/one.xml", "A/two.XML", "A/notes.txt" },
            { { "A", "two.XML", 0 }, { "A", "one.xml", 0 } } }, // a new one goes first
        { "a later sibling of a menu folder",
            { "Root/Menu/M/t.xml", "Root/Other/O/t.xml", "Root/SlideShow/S/t.xml",
                "Root/Video/V/t.xml" },
            { { "M", "t.xml", 3 }, { "O", "t.xml", 0 }, { "S", "t.xml", 1 },
                { "V", "t.xml", 2 } } },
        { "names sorted with letter case folded", { "b/t.xml", "A/t.xml", "C/t.xml" },
            { { "A", "t.xml", 0 }, { "b", "t.xml", 0 }, { "C", "t.xml", 0 } } },
        { "type names compare exactly", { "R/menu/m/t.xml" }, { { "m", "t.xml", 0 } } },
        { "a type folder at the top", { "Video/Cinema/t.xml", "Default/t.xml" },
            { { "Cinema", "t.xml", 2 }, { "Default", "t.xml", 0 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder root("templates");
        for (const std::string& file : c.files) {
            std::filesystem::create_directories(std::filesystem::path(root / file).parent_path());
            WriteFile(root / file, "<x/>");
        }
        // A new engine for each case, so no templates carry over from the one before.
        TKivo_AlbarixEngine engine;
        EXPECT_EQ(Scan(engine, root.path()), c.expected);
    }
    TKivo_AlbarixEngine engine;
    // A folder that does not exist gives an empty list, not an error.
    EXPECT_TRUE(Scan(engine, "/nonexistent/templates").empty());
}

TEST(TemplateScan, ThumbnailComesFromTheFolderOrItsParent)
{
    TempFolder root("thumbs");
    std::filesystem::create_directories(root / "Own");
    std::filesystem::create_directories(root / "Menu/Inherited");
    std::filesystem::create_directories(root / "None");
    // The width of 12 is what identifies the picture below: a thumbnail that was found is 12 wide,
    // a missing one 0.
    TBitmap32 picture(12, 8);
    std::string jpeg, error;
    ASSERT_TRUE(codec::EncodeJpeg(picture, 90, -1, {}, jpeg, error)) << error;
    WriteFile(root / "Own/preview.jpg", jpeg);
    WriteFile(root / "Menu/preview.jpg", jpeg);
    // "Own" has its own preview.jpg, "Menu/Inherited" falls back to the one in Menu, and "None"
    // finds one neither in its folder nor in the root above.
    for (const char* name : { "Own", "Menu/Inherited", "None" }) {
        auto t = New<TKivo_AlbarixTemplate>();
        t->SetPathName(root / name);
        EXPECT_EQ(t->Thumb().Width(), std::string(name) == "None" ? 0 : 12) << name;
    }
}

TEST(TemplateList, AddsInOrderRefusesOtherNodesAndCopiesKeepTheirType)
{
    auto list = New<TKivo_AlbarixTemplateList>();
    // Added in the order b, A, yet A is expected at index 0 and b at 1, so the list sorts as it is
    // filled.
    for (const char* name : { "b", "A" }) {
        auto t = New<TKivo_AlbarixTemplate>();
        t->SetName(name);
        t->SetTemplateType(3);
        t->SetPathName(std::string("/templates/") + name);
        std::unique_ptr<TKivo_Node> node = std::move(t);
        EXPECT_TRUE(list->Add(node));
    }
    std::unique_ptr<TKivo_Node> other = New<TKivo_AlbarixProjectProperties>();
    // The list accepts templates only. GetTemplate hands its entries out as templates, which
    // another kind of node would break.
    EXPECT_FALSE(list->Add(other));
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ(list->GetTemplate(0)->Name(), "A");
    EXPECT_EQ(list->IndexOfPath("/templates/b"), 1);
    // Paths are compared with letter case, unlike the names when sorting, so "/templates/B" is not
    // found although "/templates/b" is in the list.
    EXPECT_EQ(list->IndexOfPath("/templates/B"), -1);
    auto copy = list->Clone();
    // Clone returns an owning pointer to the base type, so the cast only borrows. `copy` has to
    // stay alive as long as `copied` is used.
    auto* copied = static_cast<TKivo_AlbarixTemplateList*>(copy.get());
    ASSERT_EQ(copied->Count(), 2);
    EXPECT_EQ(copied->GetTemplate(1)->PathName(), "/templates/b");
    // A video template stays one in the frames' copies: a photo album is never offered it.
    EXPECT_EQ(copied->GetTemplate(1)->TemplateType(), 3);
}

// ---- the rest of the engine -----------------------------------------------------------------

TEST(Engine, ListsRegularFilesSortedAndKeepsModifiedInTheProperties)
{
    TempFolder root("files");
    WriteFile(root / "b.jpg", "b");
    WriteFile(root / "A.jpg", "a");
    std::filesystem::create_directories(root / "folder");
    // A named pipe is neither a folder nor a regular file. It must be left out of the list just
    // like the subfolder.
    ASSERT_EQ(::mkfifo((root / "pipe").c_str(), 0600), 0);
    TKivo_AlbarixEngine engine;
    std::vector<std::string> files { "kept" };
    engine.GenFileList(root.path(), files);
    // New paths are appended after what the list already held, and only full paths of regular
    // files are added.
    EXPECT_EQ(files, (std::vector<std::string> { "kept", root / "A.jpg", root / "b.jpg" }));
    // A missing folder leaves the list as it was, with its three entries.
    engine.GenFileList(root / "missing", files);
    EXPECT_EQ(files.size(), 3u);

    EXPECT_FALSE(engine.GetModified());
    engine.SetModified(true); // no project: nothing happens
    TKivo_Project* project = engine.AddProject();
    engine.BindProject(project);
    // A project without properties has nowhere to keep the flag, so it reads as false until
    // SetProperties supplies them.
    EXPECT_FALSE(engine.GetModified());
    project->SetProperties(New<TKivo_AlbarixProjectProperties>());
    engine.SetModified(true);
    EXPECT_TRUE(engine.GetModified());
    EXPECT_TRUE(static_cast<TKivo_AlbarixProjectProperties*>(project->Properties())->Modified());
}

TEST(Engine, FindsAlbumsByExactNameBelowTheFirstTarget)
{
    TKivo_AlbarixEngine engine;
    EXPECT_EQ(engine.GetAlbum("Summer", true), nullptr);
    TKivo_Project* project = engine.AddProject();
    engine.BindProject(project);
    EXPECT_EQ(engine.GetAlbum("Summer", true), nullptr);
    TKivo_Server* target = AddLocalTarget(*project, "Local", "/tmp/unused");
    auto album = New<TKivo_Album>();
    album->SetName("Summer");
    // Taken before the album is moved into the tree, so the result can be compared by identity and
    // not just by name.
    TKivo_Node* raw = album.get();
    std::unique_ptr<TKivo_Node> node = std::move(album);
    ASSERT_TRUE(target->Add(node));
    EXPECT_EQ(engine.GetAlbum("Summer", false), raw);
    // Letter case counts in the search, so "summer" does not find "Summer". The two null results
    // above cover an engine without a project and a project without a target.
    EXPECT_EQ(engine.GetAlbum("summer", true), nullptr);
}

} // namespace

namespace {

TEST(Engine, EachSortIsOneUndoableCommandThatMarksTheProjectModified)
{
    TKivo_AlbarixEngine engine;
    engine.SortByName(nullptr); // nothing to sort, no project: nothing happens
    TKivo_Project* project = engine.AddProject();
    engine.BindProject(project);
    project->SetProperties(New<TKivo_AlbarixProjectProperties>());
    TKivo_Server* target = AddLocalTarget(*project, "Local", "/tmp/unused");
    auto album = New<TKivo_Album>();
    album->SetName("Summer");
    TKivo_Album* raw = album.get();
    std::unique_ptr<TKivo_Node> node = std::move(album);
    ASSERT_TRUE(target->Add(node));
    // b.jpg: oldest, best rated, smallest; a.png the other way round.
    const struct {
        const char* name;
        const char* ext;
        double date;
        // The values are chosen so that the two pictures swap places between keys. Ascending order
        // puts a.png first by name and by range (1 before 5), and b.jpg first by date (1 before
        // 2), extension and size (10 before 20).
        int range, size;
    } pictures[] = { { "b.jpg", ".jpg", 1, 5, 10 }, { "a.png", ".png", 2, 1, 20 } };
    for (const auto& p : pictures) {
        std::unique_ptr<TKivo_Node> picture = New<TKivo_PhotoAlbum>();
        auto* photo = static_cast<TKivo_PhotoAlbum*>(picture.get());
        photo->SetName(p.name);
        photo->SetExt(p.ext);
        photo->SetDate(p.date);
        photo->SetRange(p.range);
        photo->SetSize(p.size);
        ASSERT_TRUE(raw->Add(picture));
    }
    struct Case {
        void (TKivo_AlbarixEngine::*sort)(TKivo_BoxList*);
        TKivo_SORT_MODE mode;
        const char* first;
    };
    const Case cases[] = {
        { &TKivo_AlbarixEngine::SortByName, KIVO_SORT_BY_NAME, "a.png" },
        { &TKivo_AlbarixEngine::SortByDate, KIVO_SORT_BY_DATE, "b.jpg" },
        { &TKivo_AlbarixEngine::SortByRange, KIVO_SORT_BY_RANGE, "a.png" },
        { &TKivo_AlbarixEngine::SortByType, KIVO_SORT_BY_TYPE, "b.jpg" },
        { &TKivo_AlbarixEngine::SortBySize, KIVO_SORT_BY_SIZE, "b.jpg" },
    };
    auto* properties = static_cast<TKivo_AlbarixProjectProperties*>(project->Properties());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        // Emptied for each case so that a size of 1 afterwards proves this sort added exactly one
        // command. The modified flag is cleared for the same reason.
        engine.CommandManager()->Clear();
        properties->SetModified(false);
        // Mode and order are both remembered because undo has to restore both. Sorting by size
        // after sorting by type leaves b.jpg first, so there the mode alone shows the change.
        const TKivo_SORT_MODE before = raw->SortMode();
        const std::string firstBefore = raw->GetChild(0)->GetName();
        (engine.*c.sort)(raw);
        EXPECT_EQ(raw->SortMode(), c.mode);
        EXPECT_EQ(raw->GetChild(0)->GetName(), c.first);
        EXPECT_EQ(engine.CommandManager()->Size(), 1);
        EXPECT_TRUE(engine.Modified());
        EXPECT_FALSE(engine.Auto());
        ASSERT_TRUE(engine.undo());
        EXPECT_EQ(raw->SortMode(), before);
        EXPECT_EQ(raw->GetChild(0)->GetName(), firstBefore);
        // Redo puts the sort back, so the next case starts from this order and its undo has a
        // different mode to return to.
        ASSERT_TRUE(engine.redo());
    }
}

} // namespace
