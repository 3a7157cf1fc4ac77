// FTP publishing against a real server on 127.0.0.1 (pyftpdlib, started by each test over a
// temporary folder, with faults where a test asks for them); the server's tree is compared
// with the expected files byte for byte.
#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <sstream>

#include "ExporterTestSupport.h"
#include "Process.h"
#include "U_AlbarixLocalExporter.h"
#include "U_Kivo_FTPExportable.h"
#include "U_LogComponent.h"

using namespace exportertest;

namespace {

constexpr const char* kUser = "albarix";
// The last test searches log records and messages for this text, so it has to be a string that
// cannot turn up there by chance.
constexpr const char* kPassword = "s3cret-Pa55word";

// The test server: its root folder, its event log (connections, logins, uploads, faults).
class FtpTestServer {
public:
    // Blocks until the child process has printed its port, so a test can connect as soon as the
    // object exists. A failed start is recorded with ADD_FAILURE, which does not leave the calling
    // test: port_ is then not positive and the test body still runs.
    explicit FtpTestServer(const std::vector<std::string>& faults = {})
        : temp_("ftp")
    {
        fs::create_directories(root());
        // Without the variable the script is looked for three levels above the working directory.
        const char* source = std::getenv("ALBARIX_SOURCE_DIR");
        std::vector<std::string> argv = { "/usr/bin/python3",
            std::string(source ? source : "../../..") + "/tests/albums/ftp_server.py", root(),
            temp_ / "events.log", "--user", kUser, "--password", kPassword };
        argv.insert(argv.end(), faults.begin(), faults.end());
        platform::SpawnOptions options;
        options.stdoutMode = platform::StreamMode::Pipe;
        // A file rather than a pipe: nothing reads this stream while the server runs, and a full
        // pipe would block it. The text is read back for the failure message below and by the
        // password test.
        options.stderrMode = platform::StreamMode::File;
        options.stderrFile = temp_ / "server.err";
        std::string error;
        if (!server_.Start(argv, options, &error)) {
            ADD_FAILURE() << error;
            return;
        }
        // The first line is the port the server listens on.
        std::string line;
        char c = 0;
        pollfd fd { server_.StdoutFd(), POLLIN, 0 };
        // Reads single bytes up to the first newline. The ten seconds limit the wait for one byte,
        // not for the whole line, and read returns 0 once the server has exited, which ends the
        // loop too.
        while (line.find('\n') == std::string::npos && ::poll(&fd, 1, 10000) > 0
            && ::read(server_.StdoutFd(), &c, 1) == 1)
            line += c;
        // atoi gives 0 for an empty or non-numeric line, so a timeout and an early exit both end
        // in the check below.
        port_ = std::atoi(line.c_str());
        if (port_ <= 0)
            ADD_FAILURE() << "the FTP server did not start: " << ReadFile(temp_ / "server.err");
    }
    // The body runs before the members are destroyed, so the process has ended before temp_, the
    // folder it works in, goes away.
    ~FtpTestServer()
    {
        server_.Kill();
        server_.Wait();
    }

    int port() const { return port_; }
    std::string root() const { return temp_ / "root"; }
    const TempFolder& temp() const { return temp_; }
    // How many event lines begin with `what`.
    int Count(const std::string& what) const
    {
        // The log is read afresh on each call, so the result is the count so far. A test that runs
        // several exporters against one server has to compare with an earlier count.
        std::istringstream lines(ReadFile(temp_ / "events.log"));
        int n = 0;
        // rfind from position 0 can match at the start of the line only: "login" counts the line
        // "login albarix" but not a line with the word further on.
        for (std::string line; std::getline(lines, line);)
            n += line.rfind(what, 0) == 0 ? 1 : 0;
        return n;
    }

    // An exporter for this server with quick limits.
    std::unique_ptr<TAlbarixExporter> Exporter(
        Recorder& events, const std::string& folder = "") const
    {
        // Tests adjust fields of the result before they queue anything. They declare the Recorder
        // ahead of the exporter, so it is still alive when the exporter is destroyed.
        auto exporter = std::make_unique<TAlbarixExporter>();
        exporter->Host = "127.0.0.1";
        exporter->Port = port_;
        exporter->User = kUser;
        exporter->Passwd = kPassword;
        exporter->Folder = folder;
        // Two retries make three attempts for a file, the number the refused uploads below are
        // built on.
        exporter->RetryCount = 2;
        // Has to come before the single limits below, which it would otherwise overwrite.
        exporter->Limits = QuickLimits();
        exporter->Limits.connectTimeout = std::chrono::milliseconds(3000);
        exporter->Limits.replyTimeout = std::chrono::milliseconds(5000);
        exporter->Limits.lowSpeedTime = std::chrono::seconds(3);
        exporter->Limits.retryDelay = std::chrono::milliseconds(10);
        events.Attach(*exporter);
        return exporter;
    }

private:
    TempFolder temp_;
    platform::ChildProcess server_;
    int port_ = 0;
};

// Repeatable contents, so a test can build the expected bytes again instead of keeping them. i *
// 131 alone repeats after 256 bytes; the i >> 9 term shifts the pattern after each 512, so swapped
// blocks show. With seed 1, byte 0 is 7, byte 1 is 138 and byte 512 is 8.
std::string Bytes(size_t n, unsigned seed)
{
    std::string out(n, '\0');
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<char>((i * 131 + seed * 7 + (i >> 9)) & 0xff);
    return out;
}

// The same queue for any exporter: files and streams in nested folders with blanks and
// non-ASCII names, and deletes of present and absent files.
void QueueSite(TAlbarixExporter& exporter, const std::string& sources, TKivo_Checker& checker)
{
    // Queued before any ChangeDir, so it lands directly in the exporter's Folder.
    exporter.NPPublishFile(sources + "/picture.jpg", "index.jpg", &checker);
    exporter.ChangeDir("My Album");
    exporter.NPPublishStream("<html>album</html>", "index.html", &checker);
    exporter.ChangeDir("Fotos \xC3\xA9t\xC3\xA9 2024");
    // Sizes run from 1000 to 34000 bytes and the seed differs, so files mixed up between workers
    // cannot compare equal.
    for (unsigned i = 0; i < 12; ++i)
        exporter.NPPublishStream(
            Bytes(1000 + i * 3000, i), "pic " + std::to_string(i) + ".jpg", &checker);
    exporter.NPPublishFile(sources + "/picture.jpg", "\xE6\x97\xA5\xE6\x9C\xAC.jpg", &checker);
    // Back in "My Album", where SeedOldFiles has put the page that is deleted next.
    exporter.ChangeDirUp();
    exporter.NPDeleteFile("old page.html", &checker);
    // Neither this file nor the folder of the next one exists. Both deletes have to count as done:
    // the callers expect no error and an empty checker.
    exporter.NPDeleteFile("never there.html", &checker);
    exporter.NPDeleteFile("missing folder/x.html", &checker);
    exporter.ChangeDirUp();
    // A stream without bytes still has to create its file, which is one of the 17 counted by the
    // caller.
    exporter.NPPublishStream("", "empty.txt", &checker);
}

// Gives both targets the same starting state: one page the queue deletes and one it does not
// mention, which must survive.
void SeedOldFiles(const std::string& top)
{
    fs::create_directories(top + "/My Album");
    WriteFile(top + "/My Album/old page.html", "old");
    WriteFile(top + "/My Album/kept.html", "kept");
}

} // namespace

// The local exporter serves as the reference: the same queue goes through both exporters and the
// two trees must match in names and bytes.
TEST(FtpExporter, PublishesTheTreeTheLocalExporterWritesWithOneLoginPerWorker)
{
    FtpTestServer server;
    ASSERT_GT(server.port(), 0);
    const TempFolder local("ftp_local");
    // Lies beside "site", so the source picture is not part of the tree compared below.
    WriteFile(local / "picture.jpg", Bytes(70000, 99));
    SeedOldFiles(server.root() + "/site/start");
    SeedOldFiles(local / "site/start");

    Recorder ftpEvents;
    auto ftp = server.Exporter(ftpEvents, "site/start");
    TKivo_Checker ftpChecker;
    QueueSite(*ftp, local.path(), ftpChecker);
    RunToEnd(*ftp, 4);

    Recorder localEvents;
    auto exporter = std::make_unique<TAlbarixLocalExporter>();
    exporter->Folder = local / "site/start";
    localEvents.Attach(*exporter);
    TKivo_Checker localChecker;
    QueueSite(*exporter, local.path(), localChecker);
    RunToEnd(*exporter, 4);

    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(ftpEvents.errors.empty()) << ftpEvents.errors.front().text;
    EXPECT_TRUE(ftp->Success());
    EXPECT_TRUE(localEvents.errors.empty());
    // Read from "site" and not from "site/start", so files written beside the target folder are
    // noticed as well.
    const auto tree = ReadTree(server.root() + "/site");
    EXPECT_EQ(tree, ReadTree(local / "site"));
    // Equal trees could both be wrong in the same way, so the deleted page, the kept page and the
    // total are checked on their own.
    EXPECT_EQ(tree.count("start/My Album/old page.html"), 0u);
    EXPECT_EQ(tree.count("start/My Album/kept.html"), 1u);
    // index.jpg, index.html, twelve numbered pictures, the picture with the Japanese name,
    // kept.html and empty.txt make 17.
    EXPECT_EQ(tree.size(), 17u);
    EXPECT_TRUE(ftpChecker.Empty());
    ASSERT_FALSE(ftpEvents.progress.empty());
    EXPECT_EQ(ftpEvents.progress.back(), 1.0f);
    // Each worker logs in once and keeps its connection for every file it sends.
    EXPECT_GE(server.Count("login " + std::string(kUser)), 1);
    // Four workers give at most four logins. The lower bound is one because a quick worker may
    // empty the queue before the others connect.
    EXPECT_LE(server.Count("login " + std::string(kUser)), 4);
}

// In passive mode the client opens the data connection, in active mode the server does. Each mode
// gets a fresh server, so files of the first run cannot hide a failure of the second.
TEST(FtpExporter, ActiveAndPassiveTransfers)
{
    for (const bool passive : { true, false }) {
        SCOPED_TRACE(passive ? "passive" : "active");
        FtpTestServer server;
        Recorder events;
        auto exporter = server.Exporter(events, "a/b");
        exporter->PassiveMode = passive;
        exporter->NPPublishStream(Bytes(300000, 1), "big.bin", nullptr);
        // The folder is part of the name here, and neither "a/b" nor "c" exists yet, so the upload
        // has to create them.
        exporter->NPPublishStream("x", "c/small.txt", nullptr);
        RunToEnd(*exporter, 2);
        EXPECT_TRUE(events.errors.empty()) << events.errors.front().text;
        const std::map<std::string, std::string> expected
            = { { "a/b/big.bin", Bytes(300000, 1) }, { "a/b/c/small.txt", "x" } };
        EXPECT_EQ(ReadTree(server.root()), expected);
    }
}

// A lasting refusal ends the whole run with a single error that carries the server's reply code; a
// passing one is retried without a trace.
TEST(FtpExporter, RefusedUploads)
{
    struct Case {
        const char* refuseCode;
        const char* refuseTimes;
        int expectedCode; // 0: no error
    };
    const Case cases[] = {
        { "550", "-1", 550 }, { "552", "-1", 552 },
        { "550", "2", 0 }, // refused twice, then accepted: a retry repairs it silently
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.refuseCode) + " x " + c.refuseTimes);
        FtpTestServer server({ "--refuse-code", c.refuseCode, "--refuse-times", c.refuseTimes });
        Recorder events;
        auto exporter = server.Exporter(events);
        TKivo_Checker checker;
        // The repaired case uses one file, so both refusals hit it and its third and last attempt
        // succeeds.
        const int files = c.expectedCode ? 30 : 1;
        for (int i = 0; i < files; ++i)
            exporter->NPPublishStream("page", "p" + std::to_string(i) + ".html", &checker);
        RunToEnd(*exporter, 4);
        if (c.expectedCode == 0) {
            EXPECT_TRUE(events.errors.empty()) << events.errors.front().text;
            EXPECT_TRUE(exporter->Success());
            EXPECT_EQ(ReadFile(server.root() + "/p0.html"), "page");
            EXPECT_TRUE(checker.Empty());
            continue;
        }
        // Four workers meet the refusal at about the same time, yet one error is reported.
        ASSERT_EQ(events.errors.size(), 1u);
        EXPECT_EQ(events.errors[0].code, c.expectedCode);
        // Which worker fails first is open, so the text is compared up to the "p" that the file
        // names share.
        EXPECT_EQ(events.errors[0].text.rfind("Error Copying file : p", 0), 0u)
            << events.errors[0].text;
        EXPECT_FALSE(exporter->Success());
        // The other workers stopped: far fewer attempts than 30 files with 3 each.
        EXPECT_LE(server.Count("refused"), 4 * 3);
        EXPECT_EQ(server.Count("stored"), 0);
    }
}

// The cut comes after 200000 of 1500000 bytes. The retry has to send the file from a state that
// leaves no gap and no doubled part.
TEST(FtpExporter, AConnectionCutMidTransferIsRepairedWhole)
{
    FtpTestServer server({ "--drop-after", "200000" });
    Recorder events;
    auto exporter = server.Exporter(events);
    const std::string bytes = Bytes(1500000, 5);
    exporter->NPPublishStream(bytes, "deep/video.mp4", nullptr);
    RunToEnd(*exporter, 1);
    EXPECT_EQ(server.Count("dropped"), 1);
    EXPECT_TRUE(events.errors.empty()) << events.errors.front().text;
    // A plain comparison inside EXPECT_TRUE keeps a failure from printing both strings of 1.5 MB.
    EXPECT_TRUE(ReadFile(server.root() + "/deep/video.mp4") == bytes);
    ASSERT_FALSE(events.progress.empty());
    // Part of the file is sent twice, but progress must still end at exactly 1.
    EXPECT_EQ(events.progress.back(), 1.0f);
}

// Ten files and four workers share the same bad login, and the target fails once, not once per
// file or worker.
TEST(FtpExporter, ConnectionFailures)
{
    FtpTestServer server;
    struct Case {
        const char* name;
        std::string passwd;
        std::string text; // how the one error begins
        // False where the exporter turns the settings down by itself, so the server must see no
        // connection.
        bool connects;
    };
    const Case cases[] = {
        { "wrong password", "wrong", "FTP connection error : ", true },
        { "empty password", "", "FTP connection error : Invalid Host, Port, Login or Password",
            false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The server is shared by the cases, so new connections are told from those of the case
        // before.
        const int before = server.Count("connect");
        Recorder events;
        auto exporter = server.Exporter(events);
        exporter->Passwd = c.passwd;
        for (int i = 0; i < 10; ++i)
            exporter->NPPublishStream("page", "p" + std::to_string(i) + ".html", nullptr);
        RunToEnd(*exporter, 4);
        ASSERT_EQ(events.errors.size(), 1u);
        // A failed login in a worker has code -1, unlike the reply code of a refused upload.
        EXPECT_EQ(events.errors[0].code, -1);
        EXPECT_EQ(events.errors[0].text.rfind(c.text, 0), 0u) << events.errors[0].text;
        EXPECT_FALSE(exporter->Success());
        EXPECT_EQ(server.Count("connect") > before, c.connects);
        EXPECT_TRUE(ReadTree(server.root()).empty());
    }
}

// No workers are started here: MakeDir and DeleteFile do their work during the call and return its
// result.
TEST(FtpExporter, TheExportersOwnConnectionMakesFolders)
{
    FtpTestServer server;
    Recorder events;
    auto exporter = server.Exporter(events, "site");
    exporter->ChangeDir("album");
    // Several levels are missing at once: "site", "album" and both folders of the argument.
    EXPECT_TRUE(exporter->MakeDir("template files/\xC3\xA9l\xC3\xA9ments"));
    EXPECT_TRUE(
        fs::is_directory(server.root() + "/site/album/template files/\xC3\xA9l\xC3\xA9ments"));
    WriteFile(server.root() + "/site/album/gone.txt", "x");
    EXPECT_TRUE(exporter->DeleteFile("gone.txt"));
    EXPECT_FALSE(fs::exists(server.root() + "/site/album/gone.txt"));
    EXPECT_TRUE(events.errors.empty());
    // Both calls went over one connection that stayed logged in.
    EXPECT_EQ(server.Count("login"), 1);

    Recorder refused;
    auto wrong = server.Exporter(refused, "site");
    wrong->Passwd = "wrong";
    wrong->RetryCount = 1;
    EXPECT_FALSE(wrong->MakeDir("x"));
    ASSERT_EQ(refused.errors.size(), 1u);
    // The exporter's own connection reports code 0 where a worker reports -1; the text begins the
    // same way.
    EXPECT_EQ(refused.errors[0].code, 0);
    EXPECT_EQ(refused.errors[0].text.rfind("FTP connection error : ", 0), 0u);
    EXPECT_EQ(wrong->GetErrorMessage(), refused.errors[0].text);
}

TEST(FtpExporter, ASlowReplyEndsTheLoginWithinTheLimit)
{
    // Every reply takes two seconds, the reply limit is one: the login gives up in time.
    FtpTestServer server({ "--slow", "2" });
    Recorder events;
    auto exporter = server.Exporter(events);
    exporter->Limits.replyTimeout = std::chrono::milliseconds(1000);
    // A retry would repeat the wait and blur the time measured below.
    exporter->RetryCount = 0;
    exporter->NPPublishStream("page", "p.html", nullptr);
    const auto started = std::chrono::steady_clock::now();
    // The eight seconds leave room for a loaded machine and are still far from an endless wait.
    RunToEnd(*exporter, 2);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(8));
    ASSERT_EQ(events.errors.size(), 1u);
    EXPECT_EQ(events.errors[0].code, -1);
}

TEST(FtpExporter, AnUploadBelowTheLowSpeedLimitIsGivenUp)
{
    FtpTestServer server({ "--slow-data", "0.3" });
    Recorder events;
    auto exporter = server.Exporter(events);
    // The upload counts as too slow when it stays below this rate for lowSpeedTime, here one
    // second.
    exporter->Limits.lowSpeedBytes = 1000000;
    exporter->Limits.lowSpeedTime = std::chrono::seconds(1);
    // The server is still busy reading what the system buffered when the transfer is given
    // up, so libcurl's farewell to it waits out the reply limit.
    exporter->Limits.replyTimeout = std::chrono::milliseconds(2000);
    exporter->RetryCount = 0;
    // Large enough that the upload is still under way when the rate is judged.
    exporter->NPPublishStream(Bytes(3000000, 3), "slow.bin", nullptr);
    const auto started = std::chrono::steady_clock::now();
    RunToEnd(*exporter, 1);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(8));
    ASSERT_EQ(events.errors.size(), 1u);
    // The client gave up by itself, so the code is 0 and not a reply code of the server.
    EXPECT_EQ(events.errors[0].code, 0);
    EXPECT_EQ(events.errors[0].text.rfind("Error Copying file : slow.bin", 0), 0u)
        << events.errors[0].text;
}

TEST(FtpExporter, ACancelStopsTheWorkersOfASlowServerQuietly)
{
    FtpTestServer server({ "--slow", "0.2" });
    Recorder events;
    auto exporter = server.Exporter(events);
    for (int i = 0; i < 20; ++i)
        exporter->NPPublishStream(Bytes(100000, i), "p" + std::to_string(i) + ".bin", nullptr);
    // Started without RunToEnd, because the test has to act while the workers are running.
    exporter->NPStart(4);
    // At 0.2 seconds a reply, a worker has seen about three replies by now, so the 20 files cannot
    // be finished.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    const auto cancelled = std::chrono::steady_clock::now();
    events.cancelled = true;
    exporter->WaitForWorkers();
    EXPECT_LT(std::chrono::steady_clock::now() - cancelled, std::chrono::seconds(3));
    // Stopping on request is not a failure, so nothing may be reported.
    EXPECT_TRUE(events.errors.empty()) << events.errors.front().text;
}

// libcurl reads one greeting and takes the next 2xx reply for the answer to USER, so a second
// 220 greeting puts every later reply out of step and the server refuses the upload (530).
// That cannot be mended from outside libcurl; what matters is that it fails loudly.
TEST(FtpExporter, ASecondGreetingFailsTheTargetWithAnError)
{
    FtpTestServer server({ "--double-greeting" });
    Recorder events;
    auto exporter = server.Exporter(events);
    exporter->NPPublishStream("hello", "greeted.txt", nullptr);
    RunToEnd(*exporter, 1);
    EXPECT_FALSE(exporter->Success());
    EXPECT_EQ(events.errors.size(), 1u);
    EXPECT_FALSE(fs::exists(server.root() + "/greeted.txt"));
}

// The correct password gets past the login and fails at the upload, the wrong one fails at the
// login, so the messages of both paths are searched.
TEST(FtpExporter, ThePasswordIsInNoLogRecordAndNoErrorText)
{
    FtpTestServer server({ "--refuse-code", "550" });
    Tlog log;
    log.Start();
    std::vector<std::string> texts;
    for (const char* passwd : { kPassword, "wrong-Pa55word" }) {
        Recorder events;
        auto exporter = server.Exporter(events);
        exporter->Passwd = passwd;
        exporter->NPPublishStream("page", "p.html", nullptr);
        RunToEnd(*exporter, 4);
        // Takes the exporter's own connection, whose messages and log records come from another
        // path than the workers'.
        exporter->MakeDir("d");
        // Without an error there would be no text to search and the test would prove nothing.
        ASSERT_FALSE(events.errors.empty());
        for (const Recorder::Error& error : events.errors)
            texts.push_back(error.text);
        texts.push_back(exporter->GetErrorMessage());
    }
    log.Stop();
    {
        const auto records = log.LogEvents();
        // Both forms of a record are searched, since a password could be in one and not in the
        // other.
        for (const auto& record : *records)
            texts.push_back(record->Unlocalised + record->localised);
    }
    texts.push_back(ReadFile(server.temp() / "server.err"));
    for (const std::string& text : texts) {
        EXPECT_EQ(text.find(kPassword), std::string::npos) << text;
        EXPECT_EQ(text.find("wrong-Pa55word"), std::string::npos) << text;
    }
}
