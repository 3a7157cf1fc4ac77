// The main window's picture commands as the user reaches them: the start page's links, the
// clipboard commands by focus, and a hand-over import started from outside by the harness.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>

#include <filesystem>
#include <fstream>
#include <memory>

#include "Component.h"
#include "F_Main.h"
#include "MainNodeViews.h"
#include "StructTreeSupport.h"
#include "U_AlbarixEngine.h"
#include "U_Kivo_AlbarixProjectProperties.h"
#include "U_Kivo_PhotoBoxList.h"
#include "U_Kivo_Project.h"
#include "UiTestSupport.h"
#include "XdgFolders.h"

namespace {

using treetest::Put;
namespace fs = std::filesystem;

// Fixture that runs the main window alone, built directly on its own application component. SetUp
// pumps events until the window reports itself initialised; a test that needs an album then calls
// MakeProject, which fills the raw pointers project and album1. Both are null before that call.
class MainWindowPictures : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<TFrmMain>(application, std::vector<std::string> {});
        window->show();
        QElapsedTimer timer;
        timer.start();
        // The wait gives up after 10 seconds without failing by itself. A fatal assertion in SetUp
        // makes googletest skip the test body, so no test runs without the views.
        while (!window->Initialized() && timer.elapsed() < 10000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_NE(window->Views(), nullptr);
    }

    // Target > Album 1 (p1), made current.
    void MakeProject()
    {
        TKivo_AlbarixEngine& engine = *window->Engine();
        project = engine.AddProject();
        project->SetProperties(New<TKivo_AlbarixProjectProperties>());
        engine.BindProject(project);
        QApplication::processEvents();
        std::unique_ptr<TKivo_Clip> clip = New<TKivo_Server>();
        // The raw pointer is taken before AddClip receives the unique_ptr by reference, so the
        // code below does not depend on what clip holds after the call.
        auto* target = static_cast<TKivo_Server*>(clip.get());
        target->SetName("Target");
        project->AddClip(clip);
        album1 = Put<TKivo_Album>(target, "Album 1");
        Put<TKivo_PhotoAlbum>(album1, "p1");
        window->SetCurrentProject(project);
        window->Views()->FlushCommands();
    }

    // Returns nothing, even on a timeout, so the caller has to assert the condition afterwards.
    // The condition is tested before the first round of events; one that already holds costs no
    // time.
    void Pump(const std::function<bool()>& until, int ms = 20000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!until() && timer.elapsed() < ms)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    // Members are destroyed in reverse order, so the window goes before the application it was
    // built on and before the prompter. Keep window declared after both.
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
        // The lambda holds a reference to this round's counter and stays connected, so the action
        // must not fire again once the round ends. Each action is listed only once.
        QObject::connect(action, &QAction::triggered, [&runs] { ++runs; });
        // The signal is emitted directly, without a mouse click. Expecting exactly one run catches
        // a missing connection as well as a doubled one.
        emit nav->linkActivated(QString::fromUtf8(link));
        EXPECT_EQ(runs, 1);
    }
}

TEST_F(MainWindowPictures, CopyWithTheFocusInATextFieldCopiesItsText)
{
    MakeProject();
    auto* field = new QLineEdit(QStringLiteral("Summer trip"), window.get());
    field->show();
    // Qt gives a widget the focus only inside the active window, so the window is activated before
    // setFocus.
    QApplication::setActiveWindow(window.get());
    field->setFocus();
    field->selectAll();
    Pump([&] { return QApplication::focusWidget() == field; }, 2000);
    ASSERT_EQ(QApplication::focusWidget(), field);
    // Emptied first, so that text left from earlier cannot satisfy the check.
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
    // Both files must be in place before the harness starts. The registry value carries the bare
    // file name, while the list itself lies in the Corvantis folder.
    std::ofstream(folder + "/depot.txt") << "/photos/a.jpg\r\n/photos/b.jpg\r\n";
    std::ofstream(uitest::TestFolder() + "/machine.reg")
        << "[Software\\Corvantis\\Albarix]\n\"shlDepotfile\"=\"depot.txt\"\n";

    QProcess harness;
    harness.start(QStringLiteral(ALBARIX_HARNESS), { QStringLiteral("handover-notify") });
    // The album starts with p1 alone, and two listed paths make 3 children, with b.jpg at index 2.
    // Events are pumped before waitForFinished because that call blocks this thread, and the
    // window could not handle the notification meanwhile.
    Pump([&] { return album1->GetChildCount() == 3; });
    harness.waitForFinished(5000);
    EXPECT_EQ(harness.exitCode(), 0);
    ASSERT_EQ(album1->GetChildCount(), 3);
    EXPECT_EQ(dynamic_cast<TKivo_PhotoBoxList*>(album1->GetChild(2))->FileName(), "/photos/b.jpg");
    EXPECT_FALSE(fs::exists(folder + "/depot.txt"));
    window->Views()->FlushCommands();
    ASSERT_TRUE(window->Actions().Undo->isEnabled());
    window->Actions().Undo->trigger();
    // One undo takes the count from 3 back to 1, so both pictures belong to the same step.
    EXPECT_EQ(album1->GetChildCount(), 1);
}
