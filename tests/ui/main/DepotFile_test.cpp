// The hand-over import: the file named by the machine settings, read once and deleted, its
// list imported into the current album or into one the user creates or chooses; names that
// leave the hand-over folder; the per-user socket that a sending program notifies.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "DepotFile.h"
#include "DepotImport.h"
#include "PictureCommandsSupport.h"
#include "U_Kivo_PhotoBoxList.h"
#include "UiTestSupport.h"
#include "XdgFolders.h"

namespace {

namespace fs = std::filesystem;

// The machine settings name `name` as the hand-over file.
void NameDepotFile(const std::string& name)
{
    std::string escaped;
    for (char c : name) {
        if (c == '\\' || c == '"')
            escaped += '\\';
        escaped += c;
    }
    std::ofstream(uitest::TestFolder() + "/machine.reg")
        << "[Software\\Corvantis\\Albarix]\n\"shlDepotfile\"=\"" << escaped << "\"\n";
}

std::string DepotFolder()
{
    const std::string folder = platform::AppDataFolder() + "/Corvantis";
    fs::create_directories(folder);
    return folder;
}

// Writes the hand-over file "depot.txt" with `text` and names it; its full path.
std::string WriteDepot(const std::string& text)
{
    const std::string path = DepotFolder() + "/depot.txt";
    std::ofstream(path, std::ios::binary) << text;
    NameDepotFile("depot.txt");
    return path;
}

std::vector<std::string> Names(TKivo_Node* album)
{
    std::vector<std::string> names;
    for (int i = 0; i < album->GetChildCount(); ++i)
        names.push_back(album->GetChild(i)->GetName());
    return names;
}

class DepotImportTest : public picturetest::PictureFixture {
protected:
    handover::ImportDialogs Dialogs()
    {
        handover::ImportDialogs dialogs;
        dialogs.NewProject = [this] {
            ++newAlbumDialogs;
            if (newProjectMakesAlbum)
                views.SetCurrentProject(project);
        };
        dialogs.AddAlbum = [this] { ++addAlbumDialogs; };
        dialogs.SelectAlbum = [this](const std::vector<TKivo_Node*>& albums) {
            offered = albums;
            return chosen;
        };
        return dialogs;
    }

    int newAlbumDialogs = 0;
    int addAlbumDialogs = 0;
    bool newProjectMakesAlbum = false;
    std::vector<TKivo_Node*> offered;
    TKivo_Node* chosen = nullptr;
    handover::DepotImport import { commands, views, tree, Dialogs() };
};

} // namespace

TEST(DepotFile, LinesAreUtf8WithoutCarriageReturnsOrBlankLines)
{
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        { "plain", "/a.jpg\n/b.jpg\n", { "/a.jpg", "/b.jpg" } },
        { "BOM and CR LF", "\xEF\xBB\xBF/a.jpg\r\n/b c.jpg\r\n", { "/a.jpg", "/b c.jpg" } },
        { "no final line end", "/a.jpg\n/\xC3\xA9t\xC3\xA9.jpg",
            { "/a.jpg", "/\xC3\xA9t\xC3\xA9.jpg" } },
        { "blank lines", "\n/a.jpg\n\r\n  \n/b.jpg\n\n", { "/a.jpg", "/b.jpg" } },
        { "empty", "", {} },
        { "only a BOM", "\xEF\xBB\xBF", {} },
    };
    for (const Case& c : cases)
        EXPECT_EQ(handover::DepotLines(c.text), c.lines) << c.name;
}

// The import deletes what it reads: a name that leaves the hand-over folder is neither read
// nor deleted.
TEST(DepotFile, NamesLeavingTheFolderAreRefused)
{
    const std::string folder = DepotFolder();
    const std::string outside = platform::AppDataFolder() + "/precious.txt";
    std::ofstream(outside) << "/a.jpg\n";
    fs::create_directories(folder + "/sub");
    std::ofstream(folder + "/sub/list.txt") << "/a.jpg\n";
    struct Case {
        std::string name;
        bool accepted;
    };
    const Case cases[] = {
        { "../precious.txt", false },
        { "sub/../../precious.txt", false },
        { "..\\precious.txt", false },
        { outside, false },
        { "C:\\precious.txt", false },
        { "", false },
        { "missing.txt", false },
        { "sub/list.txt", true },
        { "sub\\list.txt", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NameDepotFile(c.name);
        std::string path;
        EXPECT_EQ(handover::GetDepotFile(path), c.accepted);
        std::vector<std::string> paths;
        if (!c.accepted) {
            EXPECT_FALSE(handover::TakeDepotFile(paths));
        }
        EXPECT_TRUE(fs::exists(outside));
    }
    std::string path;
    fs::remove(uitest::TestFolder() + "/machine.reg");
    EXPECT_FALSE(handover::GetDepotFile(path)); // no settings at all
}

TEST_F(DepotImportTest, ThreePathsGoIntoTheCurrentAlbumAsOneStep)
{
    const std::string depot = WriteDepot("/photos/a.jpg\n\n/photos/b.jpg\r\n/photos/c.jpg\n");
    ASSERT_TRUE(import.ImportDepotFile());
    EXPECT_FALSE(fs::exists(depot));
    EXPECT_EQ(Names(album1), (std::vector<std::string> { "p1", "a.jpg", "b.jpg", "c.jpg" }));
    EXPECT_EQ(dynamic_cast<TKivo_PhotoBoxList*>(album1->GetChild(2))->FileName(), "/photos/b.jpg");
    EXPECT_EQ(status, "4 photos in album");
    EXPECT_EQ(newAlbumDialogs + addAlbumDialogs, 0);
    commands.Undo();
    EXPECT_EQ(Names(album1), (std::vector<std::string> { "p1" }));
    // Nothing left to import.
    EXPECT_FALSE(import.ImportDepotFile());
}

TEST_F(DepotImportTest, WithoutAProjectTheNewAlbumDialogComesFirst)
{
    struct Case {
        const char* name;
        std::string text;
        bool makesAlbum;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        { "filled", "/p/a.jpg\n/p/b.jpg\n", true, { "p1", "a.jpg", "b.jpg" } },
        { "cancelled", "/p/a.jpg\n", false, { "p1" } },
        { "empty file", "", true, { "p1" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        views.SetCurrentProject(nullptr);
        ASSERT_EQ(views.Project(), nullptr);
        newAlbumDialogs = 0;
        newProjectMakesAlbum = c.makesAlbum;
        const std::string depot = WriteDepot(c.text);
        EXPECT_TRUE(import.ImportDepotFile());
        EXPECT_EQ(newAlbumDialogs, 1);
        EXPECT_FALSE(fs::exists(depot));
        EXPECT_EQ(Names(album1), c.expected);
        while (album1->GetChildCount() > 1)
            commands.Undo();
    }
}

TEST_F(DepotImportTest, WithSeveralAlbumsTheUserChoosesOne)
{
    views.DoBindNode(TViewSender::Window, target);
    ASSERT_EQ(views.BoxList(), nullptr);
    const std::string depot = WriteDepot("/p/a.jpg\n");
    chosen = nullptr; // Cancel
    EXPECT_TRUE(import.ImportDepotFile());
    EXPECT_EQ(offered, (std::vector<TKivo_Node*> { album1, album2 }));
    EXPECT_FALSE(fs::exists(depot));
    EXPECT_EQ(Names(album1), (std::vector<std::string> { "p1" }));
    EXPECT_EQ(Names(album2), (std::vector<std::string> { "q1" }));

    WriteDepot("/p/b.jpg\n");
    chosen = album2;
    EXPECT_TRUE(import.ImportDepotFile());
    EXPECT_EQ(views.BoxList(), album2);
    EXPECT_EQ(tree.GetNode(tree.currentIndex()), album2);
    EXPECT_EQ(Names(album2), (std::vector<std::string> { "q1", "b.jpg" }));
}

// Requests made while an adding run pumps events wait for the run's end and become one import,
// taken from the event loop: here every import's own run rewrites the file as a busy sending
// program would, so each extra import would add a picture.
TEST_F(DepotImportTest, RequestsDuringAnAddingRunMakeOneImportAfterIt)
{
    const std::string depot = WriteDepot("/p/h.jpg\n");
    bool adding = true;
    bool asked = false;
    commands.ProcessMessages = [&] {
        if (!asked && album1->GetChildCount() == 2) {
            asked = true;
            for (int i = 0; i < 50; ++i)
                import.Request();
            EXPECT_TRUE(fs::exists(depot));
        } else if (!adding) {
            WriteDepot("/p/again.jpg\n");
        }
    };
    ASSERT_TRUE(commands.AddPictures({ Jpeg("a.jpg"), Jpeg("b.jpg") }));
    adding = false;
    EXPECT_TRUE(asked);
    QElapsedTimer clock;
    clock.start();
    while (album1->GetChildCount() < 4 && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(Names(album1), (std::vector<std::string> { "p1", "a.jpg", "b.jpg", "h.jpg" }));
    // The import's own run left a new file behind; nobody asked for it yet.
    EXPECT_TRUE(fs::exists(depot));
}

// A request made while the import itself pumps events (its dialog is open, its adding run
// works) is taken after it, from the event loop: imports never nest, however often the
// sending program notifies, so the main thread's stack stays where it was.
TEST_F(DepotImportTest, ARequestDuringAnImportRunsAfterItNotInsideIt)
{
    WriteDepot("/p/h0.jpg\n");
    std::vector<std::uintptr_t> frames; // where each import's run pumped
    commands.ProcessMessages = [&] {
        frames.push_back(reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)));
        if (frames.size() < 6) {
            WriteDepot("/p/h" + std::to_string(frames.size()) + ".jpg\n");
            import.Request();
        }
        QCoreApplication::processEvents();
    };
    import.Request();
    QElapsedTimer clock;
    clock.start();
    while (album1->GetChildCount() < 7 && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(Names(album1),
        (std::vector<std::string> {
            "p1", "h0.jpg", "h1.jpg", "h2.jpg", "h3.jpg", "h4.jpg", "h5.jpg" }));
    ASSERT_EQ(frames.size(), 6u);
    // The first import ran from the test itself, the others from the event loop: all of those at
    // one depth.
    const auto [low, high] = std::minmax_element(frames.begin() + 1, frames.end());
    EXPECT_LT(*high - *low, 64u);
}

// A sending program notifies the running instance through `albarix-harness handover-notify`.
TEST(DepotListener, ANotificationStartsTheImport)
{
    handover::DepotListener listener;
    ASSERT_TRUE(listener.Listen());
    int notified = 0;
    listener.OnDepotChanged = [&] { ++notified; };
    // A second instance keeps its hands off the socket.
    handover::DepotListener second;
    EXPECT_FALSE(second.Listen());
    EXPECT_TRUE(fs::exists(handover::SocketPath()));
    EXPECT_EQ(
        fs::status(handover::SocketPath()).permissions() & fs::perms::others_all, fs::perms::none);

    auto send = [&](const QStringList& arguments) {
        QProcess harness;
        harness.start(QStringLiteral(ALBARIX_HARNESS), arguments);
        QElapsedTimer clock;
        clock.start();
        while (harness.state() != QProcess::NotRunning && clock.elapsed() < 20000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            harness.waitForFinished(10);
        }
        // Let the listener read what arrived.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return harness.exitCode();
    };
    EXPECT_EQ(send({ QStringLiteral("handover-notify") }), 0);
    EXPECT_EQ(notified, 1);

    listener.OnDepotChanged = nullptr;
    fs::remove(handover::SocketPath());
    EXPECT_NE(send({ QStringLiteral("handover-notify") }), 0); // nobody listens
}

namespace {

// A sending program's connection to the hand-over socket, made by hand.
class Peer {
public:
    Peer()
        : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
    }
    ~Peer()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;
    bool Connect(const std::string& path)
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        return fd_ >= 0
            && ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    bool Send(const std::string& text)
    {
        return ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL)
            == static_cast<ssize_t>(text.size());
    }
    // True once the listener has closed its end.
    bool Closed()
    {
        char byte;
        return ::recv(fd_, &byte, 1, MSG_DONTWAIT) == 0;
    }

private:
    int fd_;
};

template <class Done> bool PumpUntil(Done done, int ms = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

} // namespace

// Idle connections cannot hold the listener: beyond the cap the oldest goes, one that says
// nothing is closed after a while, and a sender that connects afterwards is heard.
TEST(DepotListener, ConnectionsBeyondTheCapOrIdleAreClosed)
{
    handover::DepotListener listener;
    listener.MaxConnections = 4;
    listener.IdleMs = 400;
    listener.CheckMs = 50;
    ASSERT_TRUE(listener.Listen());
    int notified = 0;
    listener.OnDepotChanged = [&] { ++notified; };

    std::vector<std::unique_ptr<Peer>> idle;
    for (int i = 0; i < 10; ++i) {
        idle.push_back(std::make_unique<Peer>());
        ASSERT_TRUE(idle.back()->Connect(handover::SocketPath()));
        ASSERT_TRUE(PumpUntil([&] { return i < 4 || idle[static_cast<size_t>(i - 4)]->Closed(); }))
            << "connection " << i - 4 << " was kept beyond the cap";
    }
    Peer sender;
    ASSERT_TRUE(sender.Connect(handover::SocketPath()));
    ASSERT_TRUE(sender.Send("WM_DEPOT_FILE_HAS_CHANGED\n"));
    EXPECT_TRUE(PumpUntil([&] { return notified == 1; }));
    // The last idle ones are closed once they have said nothing for a while.
    EXPECT_TRUE(PumpUntil([&] { return idle.back()->Closed(); }));
    EXPECT_TRUE(listener.Listening());
}

// When the process has no descriptor left, accepting fails and the socket is closed under the
// listener; it is made again once descriptors are free, and notifications arrive again.
TEST(DepotListener, TheSocketComesBackAfterDescriptorsRanOut)
{
    handover::DepotListener listener;
    listener.CheckMs = 50;
    ASSERT_TRUE(listener.Listen());
    int notified = 0;
    listener.OnDepotChanged = [&] { ++notified; };

    Peer early; // its own descriptor made while there are some
    rlimit limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    std::vector<int> taken;
    {
        // Every descriptor below a limit just above the highest one in use is taken.
        int highest = 0;
        for (const auto& entry : fs::directory_iterator("/proc/self/fd"))
            highest = std::max(highest, std::stoi(entry.path().filename().string()));
        rlimit lowered = limit;
        lowered.rlim_cur = static_cast<rlim_t>(highest) + 1;
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
        for (int fd; (fd = ::dup(0)) >= 0;)
            taken.push_back(fd);
        ASSERT_TRUE(early.Connect(handover::SocketPath()));
        const bool closed = PumpUntil([&] { return !listener.Listening(); }, 2000);
        for (const int fd : taken)
            ::close(fd);
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
        EXPECT_TRUE(closed) << "accepting did not fail";
    }
    ASSERT_TRUE(PumpUntil([&] { return listener.Listening(); }));
    Peer later;
    ASSERT_TRUE(later.Connect(handover::SocketPath()));
    ASSERT_TRUE(later.Send("WM_DEPOT_FILE_HAS_CHANGED\n"));
    EXPECT_TRUE(PumpUntil([&] { return notified == 1; }));
}
