// The work queue and its workers, run by the local exporter into temporary folders, with real
// trackers and items that behave as each test needs.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "../../KivoEngineBase/KivoSampleNodes.h"
#include "ExporterTestSupport.h"
#include "U_AlbarixLocalExporter.h"
#include "U_Kivo_FTPExportable.h"

using namespace exportertest;

namespace {

// The recorder collects the errors and progress values the exporter raises, and its cancelled flag
// is what the tests set to stop a run. It therefore has to stay alive until the workers have
// ended. The folder may be missing; the workers create it when they write.
std::unique_ptr<TAlbarixLocalExporter> MakeExporter(const std::string& folder, Recorder& events)
{
    auto exporter = std::make_unique<TAlbarixLocalExporter>();
    exporter->Folder = folder;
    exporter->RetryCount = 2;
    exporter->Limits = QuickLimits();
    events.Attach(*exporter);
    return exporter;
}

} // namespace

// Both calls only edit the Folder string and touch no disk, so the cases can use folders that do
// not exist. ChangeDir joins with one slash and adds none before a name when Folder is empty, so
// an empty Folder stays relative.
TEST(ExporterFolders, ChangeDirAndChangeDirUp)
{
    struct Case {
        std::string folder;
        std::string down; // empty: ChangeDirUp
        std::string result;
    };
    // Going up from a folder directly below the root gives an empty string, as "/site" shows: the
    // leading slash is not kept. Going up from an empty Folder changes nothing and still answers
    // true.
    const Case cases[] = {
        { "", "album", "album" },
        { "site", "album", "site/album" },
        { "/home/u/out", "album", "/home/u/out/album" },
        { "site/album", "", "site" },
        { "site", "", "" },
        { "site/album/", "", "site" }, // one trailing separator is dropped first
        { "site\\album", "", "site" }, // folders made on Windows
        { "/", "", "" },
        { "/site", "", "" },
        { "", "", "" },
        { "/home/u/out/album", "", "/home/u/out" },
        { "site/12:30", "", "site" }, // a colon is no separator inside a name
        { "12:30", "", "" },
    };
    for (const Case& c : cases) {
        TAlbarixLocalExporter exporter;
        exporter.Folder = c.folder;
        EXPECT_TRUE(c.down.empty() ? exporter.ChangeDirUp() : exporter.ChangeDir(c.down));
        EXPECT_EQ(exporter.Folder, c.result) << c.folder << " + " << c.down;
    }
}

// A node is updatable when it lies on one line with Root: Root itself, something below it or
// something above it. Without a Root each node tried here passes, even one that belongs to no
// tree. The tree is top with the children album and other, and picture inside album.
TEST(ExporterFolders, IsUpdatableFollowsTheRootsLine)
{
    auto top = New<TKivoTest_Sample>();
    std::unique_ptr<TKivo_Node> node = New<TKivoTest_Sample>();
    // The plain pointer is taken before Add, because Add hands the node over to the tree and the
    // owning variable is then reused for the next node.
    TKivo_Node* album = node.get();
    top->Add(node);
    node = New<TKivoTest_Leaf>();
    TKivo_Node* picture = node.get();
    album->Add(node);
    node = New<TKivoTest_Sample>();
    TKivo_Node* other = node.get();
    top->Add(node);
    auto stranger = New<TKivoTest_Leaf>();

    struct Case {
        TKivo_Node* root;
        TKivo_Node* node;
        bool updatable;
    };
    const Case cases[] = {
        { nullptr, other, true },
        { nullptr, stranger.get(), true },
        { album, album, true },
        { album, picture, true }, // below the root
        { album, top.get(), true }, // above it
        { album, other, false }, // beside it
        { album, stranger.get(), false },
        { picture, album, true },
        { top.get(), other, true },
    };
    for (const Case& c : cases) {
        TAlbarixLocalExporter exporter;
        exporter.Root = c.root;
        EXPECT_EQ(exporter.isUpdatable(c.node), c.updatable);
    }
}

// MakeDir works from the exporter's Folder, here "site/album", which does not exist yet either.
// One call therefore has to create five levels, from "site" down to "icons".
TEST(LocalExporter, MakeDirCreatesTheWholeChainIntoAMissingFolder)
{
    TempFolder temp("makedir");
    Recorder events;
    auto exporter = MakeExporter(temp / "site/album", events);
    EXPECT_TRUE(exporter->MakeDir("template/images/icons"));
    EXPECT_TRUE(fs::is_directory(temp / "site/album/template/images/icons"));
    EXPECT_TRUE(exporter->MakeDir("template/images/icons")); // an existing folder is fine
    EXPECT_TRUE(events.errors.empty());

    // A file standing where a folder must go fails with the folder named, code 0.
    WriteFile(temp / "blocked", "x");
    // Folder itself is now a plain file, so the message names "blocked", the part that stops the
    // chain, and not the "sub" that was asked for.
    exporter->Folder = temp / "blocked";
    EXPECT_FALSE(exporter->MakeDir("sub"));
    ASSERT_EQ(events.errors.size(), 1u);
    EXPECT_EQ(events.errors[0].text,
        "Can't create folder : " + (temp / "blocked")
            + ": the folder cannot be created: a file of that name stands there");
    EXPECT_EQ(events.errors[0].code, 0);
    // The text is kept in the exporter as well as raised as an event, and both must be the same.
    EXPECT_EQ(exporter->GetErrorMessage(), events.errors[0].text);
}

// Queues one operation of each sort and runs them together. Destinations are fixed when an item is
// queued, not when a worker takes it: "index.html" still lands in "album one" although ChangeDirUp
// is called before the workers start.
TEST(LocalExporter, WritesFilesStreamsAndDeletesAndClearsTheTracker)
{
    TempFolder temp("local");
    WriteFile(temp / "source.bin", std::string(300, 's'));
    WriteFile(temp / "moved.bin", "moved");
    fs::create_directories(temp / "site/old");
    WriteFile(temp / "site/old/gone.html", "old");
    Recorder events;
    auto exporter = MakeExporter(temp / "site", events);
    TKivo_Checker checker;
    exporter->NPPublishFile(temp / "source.bin", "a/b/copy.bin", &checker);
    // The last argument asks for the source to be deleted once the file is sent, which the check
    // on "moved.bin" at the end confirms.
    exporter->NPPublishFile(temp / "moved.bin", "moved.bin", &checker, -1, true);
    exporter->ChangeDir("album one");
    exporter->NPPublishStream("<html>\xC3\xA9</html>", "index.html", &checker);
    // This overload names its own folder and ignores the current one, so the file lands beside
    // "site" and not in "site/album one".
    exporter->NPPublishStream("data", temp.path(), "top.txt", &checker, false, -1);
    exporter->ChangeDirUp();
    exporter->NPDeleteFile("old/gone.html", &checker);
    // Deleting a file that was never there counts as done: no error is raised and its entry leaves
    // the tracker like the others.
    exporter->NPDeleteFile("old/never.html", &checker);
    // Two files, two streams and two deletions make six. Deletions are pending too, so an
    // interrupted run still knows which files it has to remove. List[1] belongs to publications,
    // List[0] to previews.
    EXPECT_EQ(checker.List[1].size(), 6u);
    RunToEnd(*exporter, 3);

    EXPECT_TRUE(exporter->Success());
    EXPECT_TRUE(events.errors.empty());
    const std::map<std::string, std::string> expected = {
        { "a/b/copy.bin", std::string(300, 's') },
        { "moved.bin", "moved" },
        { "album one/index.html", "<html>\xC3\xA9</html>" },
    };
    EXPECT_EQ(ReadTree(temp / "site"), expected);
    EXPECT_EQ(ReadFile(temp / "top.txt"), "data");
    EXPECT_FALSE(fs::exists(temp / "moved.bin")); // the source was to be deleted
    EXPECT_TRUE(fs::exists(temp / "source.bin"));
    EXPECT_TRUE(checker.Empty()) << checker.List[1].front();
    ASSERT_FALSE(events.progress.empty());
    EXPECT_EQ(events.progress.back(), 1.0f);
}

// Progress is measured in bytes against the sum of the queued estimates. Each round adds 100 to
// 105 bytes of stream, 250 skipped and 1000 failed. If the bytes of a dropped item were not
// counted, the bar would stop far short of one.
TEST(LocalExporter, ProgressEndsAtOneWithFailedAndSkippedItems)
{
    TempFolder temp("progress");
    Recorder events;
    auto exporter = MakeExporter(temp.path(), events);
    TKivo_Checker checker;
    for (int i = 0; i < 6; ++i) {
        exporter->NPPublishStream(std::string(100 + i, 'x'), "s" + std::to_string(i), &checker);
        // A skipped item (an unreadable picture): nothing written, its destination stays
        // pending, its bytes still count once it is dropped.
        checker.Check("skipped" + std::to_string(i));
        exporter->NPAddObject(MakeFake(250, nullptr), false);
        // A failed transfer that reported part of its bytes first.
        exporter->NPAddObject(MakeFake(1000,
                                  [](FakeItem&, TAlbarixExporterThread& worker) {
                                      worker.BeginTransfer(1000);
                                      worker.DoWork(400);
                                      worker.EndTransfer(false);
                                  }),
            false);
    }
    RunToEnd(*exporter, 4);
    // EndTransfer(false) alone does not fail the target; an item may give up its own transfer
    // without raising an error.
    EXPECT_TRUE(exporter->Success());
    ASSERT_FALSE(events.progress.empty());
    EXPECT_EQ(events.progress.back(), 1.0f);
    // With four workers the order of the reports is not fixed, so only the range of each value and
    // the last one are checked.
    for (float value : events.progress) {
        EXPECT_GE(value, 0.0f);
        EXPECT_LE(value, 1.0f);
    }
    EXPECT_EQ(checker.List[1].size(), 6u); // only the skipped ones stay pending
}

// The total is 2000 bytes. 600 reported gives 0.3, the failed end takes them back to 0.0, and
// dropping the item counts its whole 1000, so 0.5. The second item adds 250 for 0.625; its next
// report of 5000 is cut to the 750 bytes left, which gives 1.0.
TEST(LocalExporter, AFailedTransferStepsBackAndTheDroppedItemCountsWhole)
{
    Recorder events;
    auto exporter = MakeExporter("", events);
    exporter->NPAddObject(MakeFake(1000,
                              [](FakeItem&, TAlbarixExporterThread& worker) {
                                  worker.BeginTransfer(1000);
                                  worker.DoWork(600);
                                  worker.EndTransfer(false);
                              }),
        false);
    exporter->NPAddObject(MakeFake(1000,
                              [](FakeItem& item, TAlbarixExporterThread& worker) {
                                  worker.BeginTransfer(1000);
                                  worker.DoWork(250);
                                  worker.DoWork(5000); // capped at the estimate
                                  worker.EndTransfer(true);
                                  // The bytes were already counted by the successful transfer.
                                  // With the estimate at zero, dropping the item adds nothing a
                                  // second time.
                                  item.estimatedSize = 0;
                              }),
        false);
    // One worker keeps the two items in queue order, which the exact list of values depends on.
    RunToEnd(*exporter, 1);
    const std::vector<float> expected = { 0.3f, 0.0f, 0.5f, 0.625f, 1.0f };
    EXPECT_EQ(events.progress, expected);
}

// The total is zero here, so no fraction can be formed from it. The run must still report 1.0, and
// exactly once, both for an item without bytes and for a queue without items.
TEST(LocalExporter, AQueueWithoutBytesReportsOne)
{
    TempFolder temp("zero");
    Recorder events;
    auto exporter = MakeExporter(temp.path(), events);
    exporter->NPPublishStream("", "empty.txt", nullptr);
    RunToEnd(*exporter, 2);
    EXPECT_EQ(events.progress, std::vector<float> { 1.0f });
    EXPECT_TRUE(fs::exists(temp / "empty.txt"));

    Recorder none;
    auto idle = MakeExporter(temp.path(), none);
    RunToEnd(*idle, 4); // an empty queue: the workers end at once
    EXPECT_EQ(none.progress, std::vector<float> { 1.0f });
    EXPECT_TRUE(idle->Success());
}

// Forty items and four workers meet the same obstacle, perhaps at the same moment. The first
// failure alone may be reported and the rest of the queue is given up. The text does not depend on
// which worker comes first, since the pages share one folder.
TEST(LocalExporter, OneLastingFailureGivesOneErrorAndStopsTheTarget)
{
    TempFolder temp("failure");
    WriteFile(temp / "file", "a file where the site's folder should be");
    Recorder events;
    auto exporter = MakeExporter(temp / "file", events);
    TKivo_Checker checker;
    for (int i = 0; i < 40; ++i)
        exporter->NPPublishStream("page", "p" + std::to_string(i) + ".html", &checker);
    RunToEnd(*exporter, 4);
    EXPECT_FALSE(exporter->Success());
    ASSERT_EQ(events.errors.size(), 1u);
    EXPECT_EQ(events.errors[0].code, 0);
    // The first step that failed is named with its cause: the folder cannot be made where a
    // file stands, and no write into it is tried.
    EXPECT_EQ(events.errors[0].text,
        "Can't create folder : " + (temp / "file")
            + ": the folder cannot be created: a file of that name stands there");
    // Pages that were not written stay pending, so the tracker does not take the site for
    // complete.
    EXPECT_FALSE(checker.Empty());
}

// The pages would all fail, because a file stands where their folder belongs. The first item
// cancels the run before any of them is reached, so no error may appear. One worker is needed for
// that order.
TEST(LocalExporter, NoErrorAfterACancel)
{
    TempFolder temp("cancel");
    WriteFile(temp / "file", "x");
    Recorder events;
    auto exporter = MakeExporter(temp / "file", events);
    exporter->NPAddObject(
        MakeFake(10, [&](FakeItem&, TAlbarixExporterThread&) { events.cancelled = true; }), false);
    for (int i = 0; i < 10; ++i)
        exporter->NPPublishStream("page", "p" + std::to_string(i) + ".html", nullptr);
    RunToEnd(*exporter, 1);
    EXPECT_TRUE(events.errors.empty());

    // A worker busy when the run is cancelled: the run thread's wait still ends.
    Recorder busy;
    auto second = MakeExporter(temp.path(), busy);
    // Atomic, as the worker's thread sets it while the test's thread polls it.
    std::atomic<bool> started { false };
    second->NPAddObject(MakeFake(10,
                            [&](FakeItem&, TAlbarixExporterThread& worker) {
                                started = true;
                                // SleepUnlessStopped answers true once the run is stopped, so this
                                // item lasts until the cancel reaches its worker. If it never did,
                                // the test would hang here.
                                while (!worker.SleepUnlessStopped(std::chrono::milliseconds(5))) { }
                            }),
        false);
    // The start and the wait are called separately, because the cancel has to fall between them.
    second->NPStart(3);
    // Cancelling before the item runs would let the worker end without taking it, and the busy
    // case would not be tested.
    while (!started)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    busy.cancelled = true;
    second->WaitForWorkers();
    EXPECT_EQ(second->GetNPNumberOfThreadRunning(), 0);
    EXPECT_TRUE(busy.errors.empty());
}

// Each insertion at the front goes before the earlier ones, so the queue starts as front.txt,
// maker, a. Maker then puts product before a. The "+" after a name says that front.txt was already
// written when that item ran. With one worker the order is fixed and the vector needs no lock.
TEST(LocalExporter, FrontInsertionIsTakenFirst)
{
    TempFolder temp("front");
    Recorder events;
    auto exporter = MakeExporter(temp.path(), events);
    std::vector<std::string> order;
    const auto mark = [&](const std::string& name) {
        // The name is captured by value because the item runs long after this call has returned;
        // the vector and the folder live to the end of the test.
        return MakeFake(1, [&order, name, &temp](FakeItem&, TAlbarixExporterThread&) {
            order.push_back(name + (fs::exists(temp / "front.txt") ? "+" : "-"));
        });
    };
    exporter->NPAddObject(mark("a"), false);
    exporter->NPAddObject(MakeFake(1,
                              [&](FakeItem&, TAlbarixExporterThread& worker) {
                                  order.push_back("maker");
                                  // Products of an item go to the front: taken next.
                                  worker.Exporter->NPAddObject(mark("product"), true);
                              }),
        true);
    exporter->NPPublishStream("x", "front.txt", nullptr, true);
    RunToEnd(*exporter, 1);
    const std::vector<std::string> expected = { "maker", "product+", "a+" };
    EXPECT_EQ(order, expected);
}

// Destinations with a ".." component are refused when they are queued, so the error is there
// before a worker starts. Three calls are refused but only the first is reported. A refusal makes
// Success false, yet it does not stop the queue: "ok.html" is still written.
TEST(LocalExporter, ParentFoldersInDestinationsAreRefused)
{
    TempFolder temp("dotdot");
    fs::create_directories(temp / "site");
    Recorder events;
    auto exporter = MakeExporter(temp / "site", events);
    TKivo_Checker checker;
    exporter->NPPublishStream("evil", "../escaped.html", &checker);
    // The ".." enters through Folder this time, while the file name itself is plain. ChangeDirUp
    // removes it again like any other last component.
    exporter->ChangeDir("..");
    exporter->NPPublishFile(temp / "site", "x.html", &checker);
    exporter->ChangeDirUp();
    exporter->NPPublishStream("ok", "ok.html", &checker);
    // Resolved, this path would be "b" beside the site's folder, which is why its absence is
    // checked after the run.
    EXPECT_FALSE(exporter->MakeDir("a/../../b"));
    ASSERT_EQ(events.errors.size(), 1u);
    EXPECT_NE(events.errors[0].text.find("../escaped.html"), std::string::npos);
    RunToEnd(*exporter, 2);
    EXPECT_FALSE(exporter->Success());
    EXPECT_FALSE(fs::exists(temp / "escaped.html"));
    EXPECT_FALSE(fs::exists(temp / "b"));
    EXPECT_TRUE(fs::exists(temp / "site/ok.html"));
    EXPECT_EQ(events.errors.size(), 1u);

    // Only a whole component of two dots counts, with either separator. Dots at the start or end
    // of a longer name, or three of them, make an ordinary name.
    const struct {
        const char* path;
        bool parent;
    } paths[] = { { "a/../b", true }, { "..", true }, { "a\\..\\b", true }, { "a/..b/c", false },
        { "a/b..", false }, { "...", false }, { "", false } };
    for (const auto& p : paths)
        EXPECT_EQ(publishing::HasParentComponent(p.path), p.parent) << p.path;
}

// ---- the conversion item --------------------------------------------------------------------

namespace {

// A converter script with the given body; it is called with the work file as $1.
std::string MakeConverter(const TempFolder& temp, const std::string& name, const std::string& body)
{
    const std::string path = temp / name;
    // The command is started as a program, so the script needs its interpreter line and the
    // execute permission set below.
    WriteFile(path, "#!/bin/sh\n" + body + "\n");
    ::chmod(path.c_str(), 0755);
    return path;
}

} // namespace

// A conversion counts as successful only when the command exits with zero and has left its output
// file. In the failing case a partial file exists, but the exit code decides and nothing is
// uploaded.
TEST(LocalExporter, ConversionCommands)
{
    TempFolder temp("command");
    struct Case {
        const char* name;
        std::string body;
        bool uploaded;
        std::string error; // a part of the error text; empty: none
    };
    // The first body prints a zero padded to 500 digits, which is the content compared below. In
    // the second the error text must contain what the command wrote last to its error output.
    const Case cases[] = {
        { "succeeds", "printf '%0500d' 0 > \"$1\"", true, "" },
        { "fails",
            "printf 'partial' > \"$1\"; echo 'first' >&2; echo 'Unknown encoder x' >&2; exit 1",
            false, "Unknown encoder x" },
        { "writes nothing", "exit 0", false, "no output file" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directories(temp / "site");
        Recorder events;
        auto exporter = MakeExporter(temp / "site", events);
        TKivo_Checker checker;
        const std::string converter = MakeConverter(temp, "convert.sh", c.body);
        const std::string work = temp / "work.mp4";
        exporter->ChangeDir("videos");
        exporter->NPPublishVideo(nullptr, &checker, { converter, work }, work, "clip.mp4", 2000);
        RunToEnd(*exporter, 2);
        // The work file and the log beside it are removed after success and failure alike.
        EXPECT_FALSE(fs::exists(work));
        EXPECT_FALSE(fs::exists(work + ".log"));
        // A failed conversion leaves the progress where the target stopped.
        EXPECT_EQ(!events.progress.empty() && events.progress.back() == 1.0f, c.uploaded);
        if (c.uploaded) {
            EXPECT_TRUE(exporter->Success());
            EXPECT_TRUE(events.errors.empty());
            EXPECT_EQ(ReadFile(temp / "site/videos/clip.mp4"), std::string(500, '0'));
        } else {
            EXPECT_FALSE(exporter->Success());
            ASSERT_EQ(events.errors.size(), 1u);
            EXPECT_EQ(events.errors[0].code, 0);
            EXPECT_NE(events.errors[0].text.find(c.error), std::string::npos)
                << events.errors[0].text;
            EXPECT_NE(events.errors[0].text.find("clip.mp4"), std::string::npos);
            EXPECT_FALSE(fs::exists(temp / "site/videos/clip.mp4"));
        }
        // The cases share one temporary folder. A clip left by the first would make the later
        // checks for its absence fail.
        fs::remove_all(temp / "site");
    }
}

TEST(LocalExporter, ACancelledConversionIsStoppedAndLeavesNothing)
{
    TempFolder temp("cancelcmd");
    Recorder events;
    auto exporter = MakeExporter(temp / "site", events);
    // With exec the sleep takes the place of the shell, so the process that gets stopped is the
    // sleeping one and no child is left behind.
    const std::string converter
        = MakeConverter(temp, "slow.sh", "printf 'begun' > \"$1\"; exec sleep 30");
    const std::string work = temp / "work.mp4";
    exporter->NPPublishVideo(nullptr, nullptr, { converter, work }, work, "clip.mp4", 1000);
    const auto started = std::chrono::steady_clock::now();
    exporter->NPStart(1);
    // The work file appears once the script is running, so the cancel hits a live process and not
    // a queued item.
    while (!fs::exists(work))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    events.cancelled = true;
    exporter->WaitForWorkers();
    // The script would sleep for 30 seconds. Ending within 10 shows that it was stopped and not
    // waited for.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_TRUE(events.errors.empty());
    EXPECT_FALSE(fs::exists(work));
    EXPECT_FALSE(fs::exists(temp / "site/clip.mp4"));
}

namespace {

// Local workers that count their folder attempts.
class CountingExporter : public TAlbarixLocalExporter {
public:
    // Counted in the exporter and not in the workers, so the number covers all of them and can be
    // read after they are gone.
    std::atomic<int> folderAttempts { 0 };

protected:
    class Worker : public TAlbarixLocalExporterThread {
    public:
        Worker(CountingExporter& exporter)
            : TAlbarixLocalExporterThread(exporter)
            , FCounter(exporter.folderAttempts)
        {
        }
        // One call is one attempt, repeats included, since a retry has to come through here again.
        // The real work stays with the base class.
        bool ChangeDirTree(const std::string& dir) override
        {
            ++FCounter;
            return TAlbarixLocalExporterThread::ChangeDirTree(dir);
        }

    private:
        std::atomic<int>& FCounter;
    };
    // The exporter gets its workers from this call, so overriding it is enough to put the counting
    // ones in.
    std::unique_ptr<TAlbarixExporterThread> CreateWorker() override
    {
        return std::make_unique<Worker>(*this);
    }
};

} // namespace

// RetryCount allows ten tries, so a count of one proves that a cause which cannot go away is not
// retried. The message names "blocked", where the chain broke, and not the deeper "blocked/album"
// that the page needed.
TEST(LocalExporter, AFolderThatCannotBeMadeIsTriedOnceAndNamedWithItsCause)
{
    TempFolder temp("lasting");
    WriteFile(temp / "blocked", "a file where a folder must go");
    CountingExporter exporter;
    exporter.Folder = temp.path();
    exporter.RetryCount = 10;
    exporter.Limits = QuickLimits();
    Recorder events;
    events.Attach(exporter);
    TKivo_Checker checker;
    exporter.NPPublishStream("page", "blocked/album/index.html", &checker);
    RunToEnd(exporter, 1);
    EXPECT_EQ(exporter.folderAttempts.load(), 1);
    ASSERT_EQ(events.errors.size(), 1u);
    EXPECT_EQ(events.errors[0].text,
        "Can't create folder : " + (temp / "blocked")
            + ": the folder cannot be created: a file of that name stands there");
    EXPECT_FALSE(exporter.Success());
    EXPECT_TRUE(events.progress.empty() || events.progress.back() < 1.0f);
    EXPECT_FALSE(checker.Empty());
}

// An exception that left a worker's thread would end the whole process. It has to be caught around
// the item and turned into the target's single error, with the exception's text after the fixed
// beginning.
TEST(LocalExporter, AnItemThatThrowsFailsTheTargetOnceAndTheWorkersEnd)
{
    TempFolder temp("throws");
    Recorder events;
    auto exporter = MakeExporter(temp.path(), events);
    exporter->NPAddObject(MakeFake(10,
                              [](FakeItem&, TAlbarixExporterThread&) {
                                  throw std::runtime_error("the picture is too large");
                              }),
        false);
    for (int i = 0; i < 5; ++i)
        exporter->NPPublishStream("page", "p" + std::to_string(i) + ".html", nullptr);
    RunToEnd(*exporter, 2);
    EXPECT_FALSE(exporter->Success());
    ASSERT_EQ(events.errors.size(), 1u);
    EXPECT_EQ(events.errors[0].text, "Error publishing : the picture is too large");
}
