// The platform services on the running Qt application: the main-thread queue pumped by the Qt
// loop, waits that keep timers running, Qt message boxes and file choices acted on with QTest,
// the test script of questions, the recording opener and the folders of each test.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "Dispatcher.h"
#include "Process.h"
#include "QtPlatform.h"
#include "Registry.h"
#include "UiTestSupport.h"
#include "XdgFolders.h"

namespace {

namespace dispatcher = platform::dispatcher;

// Runs the Qt loop (never Pump directly) until `done` or five seconds have passed.
bool SpinQtUntil(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

TEST(QtMainThread, CallsOfWorkersRunOnTheMainThreadThroughTheQtLoop)
{
    std::atomic<bool> posted { false };
    std::atomic<bool> sent { false };
    std::atomic<bool> postedOnMain { false };
    std::thread worker([&] {
        dispatcher::Post([&] {
            postedOnMain = dispatcher::IsMainThread();
            posted = true;
        });
        // Send blocks the worker until the main thread's loop has run it.
        dispatcher::Send([&] { sent = dispatcher::IsMainThread(); });
    });
    EXPECT_TRUE(SpinQtUntil([&] { return posted && sent; }));
    worker.join();
    EXPECT_TRUE(postedOnMain);
}

// A wait for a worker keeps the Qt loop's timers running and serves the worker's calls to the
// main thread, which a plain sleep would deadlock on.
TEST(QtMainThread, WaitForAWorkerRunsALocalLoop)
{
    bool timerFired = false;
    QTimer::singleShot(0, [&] { timerFired = true; });
    std::atomic<bool> finished { false };
    int answer = 0;
    std::thread worker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        dispatcher::Send([&] { answer = 42; });
        finished = true;
    });
    dispatcher::WaitPumping([&] { return finished.load(); });
    worker.join();
    EXPECT_TRUE(timerFired);
    EXPECT_EQ(answer, 42);
}

// Once the application was asked to quit, every local event loop returns at once until the
// main loop runs again; a wait for a worker must still last until the worker is done (freeing
// the window after "exit" stops a publication run this way).
TEST(QtMainThread, AWaitWhileTheApplicationQuitsStillWaitsForTheWorker)
{
    QCoreApplication::exit(0);
    std::atomic<bool> finished { false };
    int answer = 0;
    std::thread worker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        dispatcher::Send([&] { answer = 42; });
        finished = true;
    });
    dispatcher::WaitPumping([&] { return finished.load(); });
    const bool finishedWhenReturned = finished.load();
    while (!finished.load()) // a wait that returned early must not leave the worker stuck
        dispatcher::Pump();
    worker.join();
    EXPECT_TRUE(finishedWhenReturned);
    EXPECT_EQ(answer, 42);
    uitest::ClearQuitRequest();
}

// Acts on the real message box: clicks the button of that text, or closes the box.
qtplatform::RunModalHook ClickMessageButton(QMessageBox::StandardButton which, bool* defaultSeen,
    QMessageBox::StandardButton expectedDefault)
{
    return [=](QDialog& dialog) {
        auto& box = dynamic_cast<QMessageBox&>(dialog);
        *defaultSeen = box.defaultButton() != nullptr
            && box.standardButton(box.defaultButton()) == expectedDefault;
        if (which == QMessageBox::NoButton)
            box.reject();
        else
            QTest::mouseClick(box.button(which), Qt::LeftButton);
        return box.result();
    };
}

TEST(QtPrompter, MessageBoxAnswersThePressedButton)
{
    using B = QMessageBox;
    struct Case {
        unsigned flags;
        B::StandardButton press; // NoButton: closed without a button
        B::StandardButton shownDefault;
        int answer;
    } const cases[] = {
        { platform::MB_YESNO | platform::MB_ICONQUESTION, B::No, B::Yes, platform::IDNO },
        { platform::MB_YESNOCANCEL | platform::MB_DEFBUTTON2, B::Cancel, B::No,
            platform::IDCANCEL },
        { platform::MB_YESNOCANCEL | platform::MB_DEFBUTTON3, B::Yes, B::Cancel, platform::IDYES },
        { platform::MB_ABORTRETRYIGNORE, B::Ignore, B::Abort, platform::IDIGNORE },
        { platform::MB_OKCANCEL, B::NoButton, B::Ok, platform::IDCANCEL },
        { platform::MB_OK, B::NoButton, B::Ok, platform::IDOK },
    };
    for (const Case& c : cases) {
        bool defaultSeen = false;
        const auto old = qtplatform::SetRunModalHook(
            ClickMessageButton(c.press, &defaultSeen, c.shownDefault));
        EXPECT_EQ(platform::CurrentPrompter().MessageBox("Question?", "Albarix", c.flags), c.answer)
            << std::hex << c.flags;
        EXPECT_TRUE(defaultSeen) << std::hex << c.flags;
        qtplatform::SetRunModalHook(old);
    }
}

TEST(QtPrompter, AWorkersQuestionIsAskedOnTheMainThread)
{
    bool askedOnMain = false;
    const auto old = qtplatform::SetRunModalHook([&](QDialog& dialog) {
        askedOnMain = dispatcher::IsMainThread();
        QTest::mouseClick(
            dynamic_cast<QMessageBox&>(dialog).button(QMessageBox::Retry), Qt::LeftButton);
        return dialog.result();
    });
    std::atomic<int> answer { 0 };
    std::thread worker([&] {
        answer = platform::CurrentPrompter().MessageBox(
            "The server dropped the connection.", "Albarix", platform::MB_RETRYCANCEL);
    });
    dispatcher::WaitPumping([&] { return answer.load() != 0; });
    worker.join();
    qtplatform::SetRunModalHook(old);
    EXPECT_EQ(answer.load(), platform::IDRETRY);
    EXPECT_TRUE(askedOnMain);
}

TEST(QtPrompter, FileChoicesTakeWhatTheDialogSelects)
{
    const std::string documents = uitest::DocumentsFolder();
    const std::string picture = documents + "/holiday.jpg";
    std::ofstream(picture) << "x";
    const auto old = qtplatform::SetRunModalHook([&](QDialog& dialog) {
        auto& files = dynamic_cast<QFileDialog&>(dialog);
        EXPECT_EQ(files.directory().absolutePath().toStdString(), documents);
        // The list names the entries; the any-case patterns stay behind them.
        if (files.fileMode() != QFileDialog::Directory) {
            auto* types = files.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            EXPECT_TRUE(types != nullptr && types->itemText(0) == QStringLiteral("Pictures"))
                << (types != nullptr ? types->itemText(0).toStdString() : "no list");
        }
        if (files.fileMode() == QFileDialog::Directory)
            files.selectFile(QString::fromStdString(documents));
        else if (files.acceptMode() == QFileDialog::AcceptSave)
            files.selectFile(QStringLiteral("new album.zarn"));
        else
            files.selectFile(QStringLiteral("holiday.jpg"));
        dialog.accept();
        return dialog.result();
    });
    platform::IPrompter& prompter = platform::CurrentPrompter();
    const platform::FileChoice choice { "Open", documents, {},
        "Pictures (*.[jJ][pP][gG]);;All (*)" };
    EXPECT_EQ(prompter.ChooseOpenFile(choice).value_or(""), picture);
    EXPECT_EQ(prompter.ChooseSaveFile(choice).value_or(""), documents + "/new album.zarn");
    EXPECT_EQ(prompter.ChooseFolder(choice).value_or(""), documents);

    qtplatform::SetRunModalHook([](QDialog& dialog) {
        dialog.reject();
        return dialog.result();
    });
    EXPECT_FALSE(prompter.ChooseOpenFile(choice));
    // With no screen and nobody to answer, a dialog is cancelled at once.
    qtplatform::SetRunModalHook({});
    EXPECT_FALSE(prompter.ChooseSaveFile(choice));
    qtplatform::SetRunModalHook(old);
}

TEST(QtPrompter, WithoutAUserInterfaceEveryChoiceIsCancelled)
{
    platform::IPrompter& qt = platform::CurrentPrompter();
    platform::SetPrompter(nullptr);
    const platform::FileChoice choice { "Open", uitest::DocumentsFolder(), "a.zarn", {} };
    EXPECT_FALSE(platform::CurrentPrompter().ChooseOpenFile(choice));
    EXPECT_FALSE(platform::CurrentPrompter().ChooseSaveFile(choice));
    EXPECT_FALSE(platform::CurrentPrompter().ChooseFolder(choice));
    platform::SetPrompter(&qt);
}

void AskUnscripted()
{
    uitest::ScriptedPrompter script;
    script.ExpectOpenFile("/tmp/a.zarn");
    platform::CurrentPrompter().MessageBox("Delete the album?", "Albarix", platform::MB_YESNO);
    platform::CurrentPrompter().ChooseOpenFile({});
}

void LeaveAnExpectedQuestion()
{
    uitest::ScriptedPrompter script;
    script.ExpectMessage("Delete", platform::IDYES);
}

void RunUnscriptedDialog()
{
    QDialog dialog;
    dialog.setObjectName("FrmSurprise");
    qtplatform::RunModal(dialog);
}

TEST(ScriptedPrompter, AnswersInOrderAndFailsOnTheUnexpected)
{
    {
        uitest::ScriptedPrompter script;
        script.ExpectMessage("Delete", platform::IDNO);
        script.ExpectFolder(std::nullopt);
        script.ExpectDialog("FrmNewAlbum", [](QDialog& dialog) {
            dialog.done(6);
            return dialog.result();
        });
        EXPECT_EQ(platform::CurrentPrompter().MessageBox(
                      "Delete the album \"Paris\"?", "Albarix", platform::MB_YESNO),
            platform::IDNO);
        EXPECT_FALSE(platform::CurrentPrompter().ChooseFolder({}));
        QDialog dialog;
        dialog.setObjectName("FrmNewAlbum");
        EXPECT_EQ(qtplatform::RunModal(dialog), 6);
        EXPECT_EQ(script.Asked(),
            (std::vector<std::string> {
                "message: Delete the album \"Paris\"?", "folder", "dialog: FrmNewAlbum" }));
    }
    EXPECT_NONFATAL_FAILURE(AskUnscripted(), "unexpected question: message: Delete the album?");
    EXPECT_NONFATAL_FAILURE(LeaveAnExpectedQuestion(), "never asked: Delete");
    EXPECT_NONFATAL_FAILURE(RunUnscriptedDialog(), "unexpected modal dialog \"FrmSurprise\"");
}

TEST(Opener, TestsRecordWhatWouldBeOpened)
{
    uitest::RecordingOpener opener;
    EXPECT_TRUE(platform::OpenWithDefaultProgram("https://example.org/templates.php"));
    EXPECT_FALSE(platform::OpenWithDefaultProgram(""));
    EXPECT_EQ(opener.Opened(), std::vector<std::string> { "https://example.org/templates.php" });
}

TEST(TestFolders, EachTestHasItsOwnSettingsAndDocuments)
{
    const std::string folder = uitest::TestFolder();
    ASSERT_EQ(folder.rfind("/tmp/albarix-ui-", 0), 0u);
    EXPECT_EQ(platform::DocumentsFolder(), uitest::DocumentsFolder());
    EXPECT_TRUE(std::filesystem::is_directory(uitest::DocumentsFolder()));
    EXPECT_EQ(platform::RegistryHivePath(platform::RegRoot::HKCU), uitest::UserRegistryFile());
    platform::Registry settings(platform::RegRoot::HKCU);
    ASSERT_TRUE(settings.OpenKey("Software\\Corvantis\\Albarix", true));
    ASSERT_TRUE(settings.WriteString("probe", "1"));
    EXPECT_TRUE(std::filesystem::exists(uitest::UserRegistryFile()));
}

} // namespace
