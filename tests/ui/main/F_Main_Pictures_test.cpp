// The main window's picture commands as the user reaches them: the start page's links, the
// clipboard commands and the Delete key by focus, the hidden template items, and a hand-over
// import started from outside by the harness.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QRadioButton>
#include <QTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Component.h"
#include "DepotFile.h"
#include "Dispatcher.h"
#include "F_Main.h"
#include "KivoRenderPanel.h"
#include "KivoScrollPanel.h"
#include "MainNodeViews.h"
#include "MainWindowSupport.h"
#include "PictureCommands.h"
#include "StructTreeSupport.h"
#include "U_AlbarixEngine.h"
#include "U_Kivo_AlbarixProjectProperties.h"
#include "U_Kivo_BoxList.h"
#include "U_Kivo_BoxListRenderer.h"
#include "U_Kivo_NodeInfo.h"
#include "U_Kivo_PhotoBoxList.h"
#include "U_Kivo_PhotoPosition.h"
#include "U_Kivo_Project.h"
#include "U_Morb3_StructView.h"
#include "UiTestSupport.h"
#include "XdgFolders.h"

namespace {

using treetest::Put;
namespace fs = std::filesystem;

class MainWindowPictures : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = uitest::StartMainWindow(application);
        ASSERT_NE(window->Views(), nullptr);
    }

    // Target > Album 1 (p1, or one picture per name and file), made current; `beforeShown`
    // runs once the album exists, before the window shows it.
    void MakeProject(
        const std::vector<std::pair<std::string, std::string>>& pictures = { { "p1", "" } },
        const std::function<void()>& beforeShown = nullptr)
    {
        TKivo_AlbarixEngine& engine = *window->Engine();
        project = engine.AddProject();
        project->SetProperties(New<TKivo_AlbarixProjectProperties>());
        engine.BindProject(project);
        QApplication::processEvents();
        std::unique_ptr<TKivo_Clip> clip = New<TKivo_Server>();
        auto* target = static_cast<TKivo_Server*>(clip.get());
        target->SetName("Target");
        project->AddClip(clip);
        album1 = Put<TKivo_Album>(target, "Album 1");
        for (const auto& [name, file] : pictures)
            Put<TKivo_PhotoAlbum>(album1, name)->SetFileName(file);
        if (beforeShown)
            beforeShown();
        window->SetCurrentProject(project);
        window->Views()->FlushCommands();
    }

    void Pump(const std::function<bool()>& until, int ms = 20000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!until() && timer.elapsed() < ms)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    // Lets the window finish what its last step queued (calls posted to the main thread and
    // what they post in turn), as it does while the user looks at it.
    void Settle()
    {
        QElapsedTimer timer;
        timer.start();
        for (int quiet = 0; quiet < 3 && timer.elapsed() < 5000;) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            quiet = platform::dispatcher::Pump() == 0 ? quiet + 1 : 0;
        }
    }

    // Gives `widget` the keyboard focus within the shown window.
    void GiveFocus(QWidget* widget)
    {
        QApplication::setActiveWindow(window.get());
        widget->setFocus();
        Pump([&] { return QApplication::focusWidget() == widget; }, 2000);
        ASSERT_EQ(QApplication::focusWidget(), widget);
    }

    // The hidden Tools > Template item with that caption.
    QAction* TemplateItem(const char* caption)
    {
        for (QAction* item : window->Actions().TemplateMenu->menu()->actions())
            if (item->text() == QString::fromUtf8(caption))
                return item;
        ADD_FAILURE() << "no template item " << caption;
        return nullptr;
    }

    // A square JPEG of one colour in the test's folder.
    static std::string ColourJpeg(const std::string& name, QColor colour)
    {
        const std::string path = uitest::TestFolder() + "/" + name;
        QImage image(64, 64, QImage::Format_RGB32);
        image.fill(colour);
        EXPECT_TRUE(image.save(QString::fromStdString(path), "JPG", 95));
        return path;
    }

    // The frame the thumbnail panel drew last, as the user saw it: nothing is drawn anew.
    QImage LastFrame() const
    {
        return window->ThumbnailPanel()->RenderPanel()->FrameImage().convertToFormat(
            QImage::Format_ARGB32);
    }

    // For each picture of the album (Album 1 by default) in its order, the index of the colour
    // that covers most of the middle of its cell in `frame`; -1 when none covers a tenth of it.
    // The view is not scrolled: a cell's centre in the scene (y up) gives its pixels.
    std::vector<int> CellColours(const QImage& frame, const std::vector<QColor>& colours,
        TKivo_BoxList* album = nullptr) const
    {
        if (album == nullptr)
            album = album1;
        TKivo_BoxListRenderer* renderer = album->GetRenderer();
        const int side = int(std::min(renderer->Width(), renderer->Height()));
        std::vector<int> shown;
        for (int i = 0; i < album->GetChildCount(); ++i) {
            const TVector3f centre = renderer->GetPosition(i)->Translation();
            const QRect middle(
                int(centre.x) - side / 4, int(-centre.y) - side / 4, side / 2, side / 2);
            std::vector<int> counts(colours.size(), 0);
            int area = 0;
            for (int y = middle.top(); y <= middle.bottom(); ++y)
                for (int x = middle.left(); x <= middle.right(); ++x) {
                    if (!frame.rect().contains(x, y))
                        continue;
                    ++area;
                    const QColor pixel = frame.pixelColor(x, y);
                    for (size_t c = 0; c < colours.size(); ++c)
                        if (std::abs(pixel.red() - colours[c].red()) < 16
                            && std::abs(pixel.green() - colours[c].green()) < 16
                            && std::abs(pixel.blue() - colours[c].blue()) < 16)
                            ++counts[c];
                }
            const auto best = std::max_element(counts.begin(), counts.end());
            shown.push_back(area > 0 && *best * 10 >= area ? int(best - counts.begin()) : -1);
        }
        return shown;
    }

    // The texts of the album's entries in the structure tree, in their order.
    std::vector<std::string> TreeEntries() const
    {
        const T_Morb3_StructView& tree = *window->StructTree();
        const QModelIndex entry = tree.Get(album1);
        std::vector<std::string> texts;
        for (int r = 0; r < tree.model()->rowCount(entry); ++r)
            texts.push_back(tree.model()->index(r, 0, entry).data().toString().toStdString());
        return texts;
    }

    std::vector<std::string> AlbumNames() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < album1->GetChildCount(); ++i)
            names.push_back(album1->GetChild(i)->GetName());
        return names;
    }

    // The View > Sort item with that caption.
    QAction* SortItem(const char* caption)
    {
        auto* sort = window->findChild<QAction*>(QStringLiteral("xi_sort"));
        if (sort != nullptr && sort->menu() != nullptr)
            for (QAction* item : sort->menu()->actions())
                if (item->text() == QString::fromUtf8(caption))
                    return item;
        ADD_FAILURE() << "no sort item " << caption;
        return nullptr;
    }

    uitest::ScriptedPrompter prompter;
    components::Application application;
    std::unique_ptr<TFrmMain> window;
    TKivo_Project* project = nullptr;
    TKivo_Album* album1 = nullptr;
};

} // namespace

TEST_F(MainWindowPictures, EachStartPageLinkRunsItsCommand)
{
    auto* nav = window->findChild<QLabel*>(QStringLiteral("htl_Nav"));
    ASSERT_NE(nav, nullptr);
    window->SetNavStateHook(2);
    EXPECT_TRUE(nav->text().contains(QStringLiteral("Project has been opened.")));
    EXPECT_TRUE(nav->text().contains(QStringLiteral("href=\"publish\"")));

    const TFrmMainActions& a = window->Actions();
    const std::pair<const char*, QAction*> links[] = { { "new_album", a.CreateNewAlbum },
        { "add_photos", a.AddPictures }, { "open_project", a.Open }, { "publish", a.Publish } };
    for (const auto& [link, action] : links) {
        SCOPED_TRACE(link);
        // The command itself is another test's: here only that the link reaches it.
        QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
        int runs = 0;
        QObject::connect(action, &QAction::triggered, [&runs] { ++runs; });
        emit nav->linkActivated(QString::fromUtf8(link));
        EXPECT_EQ(runs, 1);
    }
}

TEST_F(MainWindowPictures, CopyWithTheFocusInATextFieldCopiesItsText)
{
    MakeProject();
    auto* field = new QLineEdit(QStringLiteral("Summer trip"), window.get());
    field->show();
    QApplication::setActiveWindow(window.get());
    field->setFocus();
    field->selectAll();
    Pump([&] { return QApplication::focusWidget() == field; }, 2000);
    ASSERT_EQ(QApplication::focusWidget(), field);
    QApplication::clipboard()->clear();
    window->Actions().Copy->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Summer trip"));
    EXPECT_EQ(window->Engine()->Selection()->GetChildCount(), 0);
}

// A sending program writes the hand-over file and notifies the running window through
// `albarix-harness handover-notify`; the list lands in the current album as one undo step.
TEST_F(MainWindowPictures, ANotificationFromOutsideImportsTheHandOverFile)
{
    MakeProject();
    const std::string folder = platform::AppDataFolder() + "/Corvantis";
    fs::create_directories(folder);
    std::ofstream(folder + "/depot.txt") << "/photos/a.jpg\r\n/photos/b.jpg\r\n";
    std::ofstream(uitest::TestFolder() + "/machine.reg")
        << "[Software\\Corvantis\\Albarix]\n\"shlDepotfile\"=\"depot.txt\"\n";

    QProcess harness;
    harness.start(QStringLiteral(ALBARIX_HARNESS), { QStringLiteral("handover-notify") });
    Pump([&] { return album1->GetChildCount() == 3; });
    harness.waitForFinished(5000);
    EXPECT_EQ(harness.exitCode(), 0);
    ASSERT_EQ(album1->GetChildCount(), 3);
    EXPECT_EQ(dynamic_cast<TKivo_PhotoBoxList*>(album1->GetChild(2))->FileName(), "/photos/b.jpg");
    EXPECT_FALSE(fs::exists(folder + "/depot.txt"));
    window->Views()->FlushCommands();
    ASSERT_TRUE(window->Actions().Undo->isEnabled());
    window->Actions().Undo->trigger();
    EXPECT_EQ(album1->GetChildCount(), 1);
}

// Another program that rewrites the hand-over file and notifies in a tight loop, as long as
// ALBARIX_HANDOVER_STRESS_SECONDS says (3 by default): notifications that arrive while an import
// works join one pending request, and every import starts from the event loop, never from inside
// the last one, so the main thread's stack stays where it was however long the other program
// keeps on.
TEST_F(MainWindowPictures, AHandOverPeerThatNeverStopsLeavesTheStackFlat)
{
    MakeProject();
    const std::string folder = platform::AppDataFolder() + "/Corvantis";
    fs::create_directories(folder);
    std::ofstream(uitest::TestFolder() + "/machine.reg")
        << "[Software\\Corvantis\\Albarix]\n\"shlDepotfile\"=\"depot.txt\"\n";
    const std::string socket = handover::SocketPath();
    ASSERT_TRUE(fs::exists(socket));

    // The other program keeps three connections and notifies on each as fast as it can.
    std::vector<int> connections;
    for (int i = 0; i < 3; ++i) {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket.c_str());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        connections.push_back(fd);
    }
    std::atomic<bool> stop { false };
    std::atomic<int> sent { 0 };
    std::thread peer([&] {
        const std::string line = "WM_DEPOT_FILE_HAS_CHANGED\n";
        for (int n = 0; !stop; ++n) {
            // Written whole and renamed into place: a list is always there to import.
            std::ofstream(folder + "/depot.new") << "/photos/" << n << ".jpg\n";
            std::rename((folder + "/depot.new").c_str(), (folder + "/depot.txt").c_str());
            // Never blocked by a full buffer: the main thread may be joining this one.
            for (const int fd : connections)
                if (::send(fd, line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT) > 0)
                    ++sent;
        }
    });
    std::vector<std::uintptr_t> frames; // where each import's adding run pumped
    window->Pictures()->ProcessMessages = [&] {
        frames.push_back(reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)));
        // An import of many pictures pumps for a while: the next notification comes meanwhile.
        QElapsedTimer pumping;
        pumping.start();
        while (pumping.elapsed() < 5)
            QApplication::processEvents();
    };
    const char* seconds = std::getenv("ALBARIX_HANDOVER_STRESS_SECONDS");
    Pump([] { return false; }, 1000 * (seconds != nullptr ? std::atoi(seconds) : 3));
    stop = true;
    peer.join();
    for (const int fd : connections)
        ::close(fd);
    Pump([&] { return !fs::exists(folder + "/depot.txt"); }, 5000);
    window->Pictures()->ProcessMessages = nullptr;

    EXPECT_GT(sent.load(), 100);
    ASSERT_GE(frames.size(), 20u) << "too few imports to tell";
    EXPECT_EQ(album1->GetChildCount(), 1 + static_cast<int>(frames.size()));
    const auto [low, high] = std::minmax_element(frames.begin(), frames.end());
    EXPECT_LT(*high - *low, 4096u) << frames.size() << " imports";
}

// The plain Delete key deletes the selection as Edit > Delete does, in the structure tree and in
// the thumbnail panel while it has the focus; in a text field it stays the field's, and the
// publish target is never deleted.
TEST_F(MainWindowPictures, TheDeleteKeyDeletesTheSelectionWhereTheViewsHaveTheFocus)
{
    MakeProject();
    T_Morb3_StructView& tree = *window->StructTree();
    auto* field = new QLineEdit(QStringLiteral("Summer"), window.get());
    field->show();
    enum class Focus { Tree, Panel, TextField };
    struct Case {
        const char* name;
        Focus focus;
        bool selectTarget;
        Qt::KeyboardModifiers modifiers;
        bool deleted;
    };
    const Case cases[] = {
        { "tree", Focus::Tree, false, Qt::NoModifier, true },
        { "thumbnail panel", Focus::Panel, false, Qt::NoModifier, true },
        { "keypad key", Focus::Tree, false, Qt::KeypadModifier, true },
        { "with Shift", Focus::Tree, false, Qt::ShiftModifier, false },
        { "text field", Focus::TextField, false, Qt::NoModifier, false },
        { "target selected", Focus::Tree, true, Qt::NoModifier, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TKivo_Node* picture = album1->GetChild(0);
        TKivo_Node* target = project->Clip(0);
        tree.clearSelection();
        tree.SetEntrySelected(tree.Get(c.selectTarget ? target : picture), true);
        QWidget* const focused[] = { &tree, window->ThumbnailPanel()->RenderPanel(), field };
        QWidget* focus = focused[static_cast<int>(c.focus)];
        GiveFocus(focus);
        field->setText(QStringLiteral("Summer"));
        field->setCursorPosition(0);
        QTest::keyClick(focus, Qt::Key_Delete, c.modifiers);
        EXPECT_EQ(album1->GetChildCount(), c.deleted ? 0 : 1);
        EXPECT_EQ(project->Clip(0), target);
        EXPECT_EQ(field->text(),
            c.focus == Focus::TextField ? QStringLiteral("ummer") : QStringLiteral("Summer"));
        if (c.deleted) {
            window->Views()->FlushCommands();
            window->Actions().Undo->trigger();
            ASSERT_EQ(album1->GetChildCount(), 1);
        }
    }
}

// View > Sort > By name reorders the album as one undo step that the grid and the tree show at
// once; the edits made before it still reach their own pictures when they are undone after it.
TEST_F(MainWindowPictures, SortingIsOneUndoStepThatTheGridAndTreeShowAtOnce)
{
    const std::vector<QColor> colours
        = { QColor(220, 30, 30), QColor(30, 170, 40), QColor(40, 60, 220), QColor(240, 160, 0) };
    window->Actions().WindowEdit->trigger(); // the picture list, as opening a project shows it
    QApplication::processEvents();
    MakeProject({ { "d.jpg", ColourJpeg("d.jpg", colours[0]) },
        { "b.jpg", ColourJpeg("b.jpg", colours[1]) }, { "a.jpg", ColourJpeg("a.jpg", colours[2]) },
        { "c.jpg", ColourJpeg("c.jpg", colours[3]) } });
    TKivo_AlbarixEngine& engine = *window->Engine();
    window->StructTree()->expand(window->StructTree()->Get(album1));
    const std::vector<int> unsorted = { 0, 1, 2, 3 };
    Pump([&] {
        return album1->GetFullyPrerendered() && CellColours(LastFrame(), colours) == unsorted;
    });
    ASSERT_EQ(CellColours(LastFrame(), colours), unsorted);
    Settle();

    // An edit before the sort: a.jpg's caption, as its frame makes it.
    TKivo_Node* a = album1->GetChild(2);
    ASSERT_TRUE(engine.SetFields(a, "Harbour", "Caption"));
    engine.SetModified(false);

    QAction* byName = SortItem("By name");
    ASSERT_NE(byName, nullptr);
    byName->trigger();
    const std::vector<std::string> sorted = { "a.jpg", "b.jpg", "c.jpg", "d.jpg" };
    EXPECT_EQ(AlbumNames(), sorted);
    EXPECT_EQ(TreeEntries(), sorted) << "the tree follows at once";
    EXPECT_TRUE(engine.Modified());
    QApplication::processEvents();
    EXPECT_EQ(CellColours(LastFrame(), colours), (std::vector<int> { 2, 1, 3, 0 }))
        << "the grid is drawn anew without a click";

    // One Undo puts the order back everywhere; the next one takes back the caption of the
    // very picture it was given to.
    window->Views()->FlushCommands();
    ASSERT_TRUE(window->Actions().Undo->isEnabled());
    window->Actions().Undo->trigger();
    const std::vector<std::string> before = { "d.jpg", "b.jpg", "a.jpg", "c.jpg" };
    EXPECT_EQ(AlbumNames(), before);
    EXPECT_EQ(TreeEntries(), before);
    QApplication::processEvents();
    EXPECT_EQ(CellColours(LastFrame(), colours), unsorted);
    EXPECT_EQ(static_cast<TKivo_PhotoBoxList*>(a)->Caption(), "Harbour");
    window->Views()->FlushCommands();
    window->Actions().Undo->trigger();
    for (int i = 0; i < album1->GetChildCount(); ++i)
        EXPECT_EQ(static_cast<TKivo_PhotoBoxList*>(album1->GetChild(i))->Caption(), "")
            << album1->GetChild(i)->GetName();
    EXPECT_EQ(AlbumNames(), before);
    // Redone twice, the caption and the order are back.
    window->Views()->FlushCommands();
    window->Actions().Redo->trigger();
    window->Views()->FlushCommands();
    window->Actions().Redo->trigger();
    EXPECT_EQ(TreeEntries(), sorted);
    EXPECT_EQ(static_cast<TKivo_PhotoBoxList*>(album1->GetChild(0))->Caption(), "Harbour");
}

// A picture copied from one album and pasted into another shows there as an added one does:
// its thumbnail is loaded and drawn without the user changing albums.
TEST_F(MainWindowPictures, APastedPictureShowsItsThumbnailInItsNewAlbum)
{
    const std::vector<QColor> colours = { QColor(30, 170, 40) };
    window->Actions().WindowEdit->trigger();
    QApplication::processEvents();
    MakeProject({ { "green.jpg", ColourJpeg("green.jpg", colours[0]) } });
    TKivo_AlbarixEngine& engine = *window->Engine();
    T_Morb3_StructView& tree = *window->StructTree();
    ASSERT_TRUE(engine.BindNode(project->Clip(0)));
    auto* album2 = dynamic_cast<TKivo_BoxList*>(engine.AddNode(FindNodeInfo("Album")));
    ASSERT_NE(album2, nullptr);

    // Copy in the first album, paste after choosing the second in the tree.
    GiveFocus(&tree);
    tree.setCurrentIndex(tree.Get(album1->GetChild(0)));
    tree.clearSelection();
    tree.SetEntrySelected(tree.Get(album1->GetChild(0)), true);
    window->Actions().Copy->trigger();
    tree.setCurrentIndex(tree.Get(album2));
    ASSERT_EQ(window->CurrentAlbum(), album2);
    Settle();
    window->Actions().Paste->trigger();
    ASSERT_EQ(album2->GetChildCount(), 1);
    Pump([&] { return CellColours(LastFrame(), colours, album2) == std::vector<int> { 0 }; }, 5000);
    EXPECT_EQ(CellColours(LastFrame(), colours, album2), std::vector<int> { 0 });
}

// A damaged file, a file that is no picture and a missing file show the invalid picture, a good
// one its thumbnail; a picture being made again (black and white, chosen in its frame) shows
// the wait picture until its new thumbnail is ready.
TEST_F(MainWindowPictures, CellsShowTheInvalidPictureForBadFilesAndTheWaitPictureWhileLoading)
{
    const QColor green(30, 170, 40);
    const std::string good = ColourJpeg("good.jpg", green);
    std::string bytes;
    {
        std::ifstream in(good, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::string damaged = uitest::TestFolder() + "/damaged.jpg";
    std::ofstream(damaged, std::ios::binary) << bytes.substr(0, bytes.size() / 3);
    const std::string text = uitest::TestFolder() + "/notes.jpg";
    std::ofstream(text) << "Shopping list: film, batteries\n";
    const std::string missing = uitest::TestFolder() + "/gone.jpg";
    // The green picture, the two stand-ins by the colour of their ground, green in grey.
    const std::vector<QColor> colours
        = { green, QColor(0xC8, 0xD4, 0xE3), QColor(0xF4, 0xE1, 0xE1), QColor(113, 113, 113) };
    enum { kGreen, kWait, kInvalid, kGrey };

    window->Actions().WindowEdit->trigger();
    QApplication::processEvents();
    MakeProject({ { "good.jpg", good }, { "damaged.jpg", damaged }, { "notes.jpg", text },
        { "gone.jpg", missing } });
    const std::vector<int> loaded = { kGreen, kInvalid, kInvalid, kInvalid };
    Pump([&] { return CellColours(LastFrame(), colours) == loaded; }, 10000);
    EXPECT_EQ(CellColours(LastFrame(), colours), loaded);

    T_Morb3_StructView& tree = *window->StructTree();
    tree.setCurrentIndex(tree.Get(album1->GetChild(0)));
    auto* blackWhite = window->findChild<QRadioButton*>(QStringLiteral("rb_BlackWhite"));
    ASSERT_NE(blackWhite, nullptr);
    album1->SetPrerendering(false); // the new thumbnail waits
    blackWhite->click();
    QApplication::processEvents();
    EXPECT_EQ(CellColours(LastFrame(), colours)[0], kWait);
    album1->SetPrerendering(true);
    Pump([&] { return CellColours(LastFrame(), colours)[0] == kGrey; }, 10000);
    EXPECT_EQ(CellColours(LastFrame(), colours)[0], kGrey);
}

// Tools > Template > Save writes the current album's template, Load takes it back; a save that
// cannot be written says why and leaves nothing behind.
TEST_F(MainWindowPictures, TheTemplateItemsSaveAndLoadTheCurrentAlbumsTemplate)
{
    MakeProject();
    QAction* load = TemplateItem("Load");
    QAction* save = TemplateItem("Save");
    ASSERT_TRUE(load != nullptr && save != nullptr);
    const std::string folder = uitest::TestFolder() + "/templates";
    fs::create_directories(folder);
    const std::string file = folder + "/template.xml";

    album1->SetThumbnailColumns(7);
    prompter.ExpectSaveFile(file);
    save->trigger();
    ASSERT_TRUE(fs::is_regular_file(file));
    album1->SetThumbnailColumns(2);
    prompter.ExpectOpenFile(file);
    load->trigger();
    EXPECT_EQ(album1->ThumbnailColumns(), 7);
    // Cancelled choices change nothing.
    prompter.ExpectOpenFile(std::nullopt);
    album1->SetThumbnailColumns(2);
    load->trigger();
    EXPECT_EQ(album1->ThumbnailColumns(), 2);
    prompter.ExpectSaveFile(std::nullopt);
    save->trigger();

    fs::create_directories(folder + "/in the way.xml");
    struct Failing {
        const char* name;
        std::string path;
    };
    const Failing failing[] = {
        { "folder missing", folder + "/gone/template.xml" },
        { "a folder in the way", folder + "/in the way.xml" },
    };
    for (const Failing& f : failing) {
        SCOPED_TRACE(f.name);
        prompter.ExpectSaveFile(f.path);
        prompter.ExpectMessage(f.path, platform::IDOK);
        save->trigger();
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(folder))
            left.push_back(entry.path().filename().string());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string> { "in the way.xml", "template.xml" }));
        EXPECT_TRUE(fs::is_directory(folder + "/in the way.xml"));
    }
    EXPECT_EQ(prompter.Asked().back().rfind("message: ", 0), 0u);
}
