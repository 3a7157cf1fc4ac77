// The publish and preview windows driven through the event hub as a run would drive them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTimer>

#include <thread>

#include "AppEventHub.h"
#include "F_Publish.h"
#include "Prompter.h"
#include "U_Kivo_Server.h"
#include "U_LogComponent.h"

namespace {

using appevents::EventHub;
using publishwin::TfrmPublish;
using publishwin::TfrmUpdatePreview;

// Answers every box with OK and keeps their texts.
class RecordingPrompter : public platform::IPrompter {
public:
    // The current prompter is read in the initialiser list, before SetPrompter() replaces it; in
    // the other order this object would remember itself and the destructor could not restore the
    // earlier one.
    RecordingPrompter()
        : previous(&platform::CurrentPrompter())
    {
        platform::SetPrompter(this);
    }
    // The program's prompter again, for the tests that follow in this process.
    ~RecordingPrompter() override { platform::SetPrompter(previous); }
    // Returns at once instead of opening a box, so a test inside a modal window is not held up
    // waiting for a user.
    int MessageBox(const std::string& text, const std::string&, unsigned) override
    {
        Texts.push_back(text);
        return platform::IDOK;
    }
    std::vector<std::string> Texts;
    // Not owned; it has to outlive this object because the destructor installs it again.
    platform::IPrompter* previous;
};

// The window is declared after the hub, log and prompter it works with, so it is built last of
// these and destroyed before them.
struct PublishWindow : testing::Test {
    EventHub hub;
    Tlog log;
    RecordingPrompter prompter;
    TfrmPublish window { hub, log };
    // Seconds on a clock that moves only when a test adds to it, which makes the elapsed time
    // exact.
    std::int64_t now = 1000;

    PublishWindow()
    {
        // The lambda reads the member at the time of the call, so a later change of now is seen by
        // the window without setting the clock again.
        window.Clock = [this] { return now; };
    }

    // Shows the window modally, runs `during` once it is up, answers its result.
    int RunModal(std::function<void()> during)
    {
        // A zero timer fires only once an event loop runs, here the one inside ShowModal(). The
        // extra processEvents() delivers messages that the callback queued but did not handle
        // itself.
        QTimer::singleShot(0, &window, [during] {
            during();
            QApplication::processEvents();
        });
        // Blocks until the window closes, so the callback has to click a button or send a message
        // that ends the window.
        return window.ShowModal();
    }
};

// The rest is elapsed * (1000 - permille) / permille. For 100 and 3661 that is 3661 * 900 / 100 =
// 32949 seconds, or 9 hours, 9 minutes and 9 seconds.
TEST(RemainingTime, FromElapsedSecondsAndFraction)
{
    struct Case {
        int permille;
        std::int64_t elapsed;
        const char* expected;
    };
    const Case cases[] = {
        { 500, 30, "Remaining time 00:00:30" }, { 250, 60, "Remaining time 00:03:00" },
        { 100, 3661, "Remaining time 09:09:09" }, { 0, 30, "" }, // no progress yet: cleared
        { -5, 30, "" }, { 1000, 30, "" }, // done: nothing remains
        { 500, 0, "" }, { 1, 100, "previous" }, // 99 900 seconds is beyond a day: the text stays
    };
    for (const Case& c : cases)
        EXPECT_EQ(publishwin::RemainingTimeText(c.permille, c.elapsed, QStringLiteral("previous"))
                      .toStdString(),
            c.expected)
            << c.permille << " after " << c.elapsed;
}

// Progress arrives from a second thread, while the widgets are read on the main thread after its
// queue has turned. Half done after 30 seconds leaves another 30.
TEST_F(PublishWindow, ProgressFromARunThreadMovesBarAndRemainingTime)
{
    const int result = RunModal([&] {
        now += 30;
        std::thread run([&] { hub.DoProgress(0.5f); });
        // Joining first guarantees that the progress call has been made before the queue is
        // processed; otherwise the checks could run too early.
        run.join();
        QApplication::processEvents();
        EXPECT_EQ(window.pb_progress->format(), QStringLiteral("50 %"));
        EXPECT_EQ(window.pb_progress->value(), window.pb_progress->maximum() / 2);
        EXPECT_EQ(window.lb_remainingtime->text(), QStringLiteral("Remaining time 00:00:30"));
        // Falling back to zero has to clear the remaining time, since no estimate can be made from
        // no progress, but the timer keeps running.
        hub.DoProgress(0.0f);
        QApplication::processEvents();
        EXPECT_EQ(window.pb_progress->format(), QStringLiteral("0 %"));
        EXPECT_TRUE(window.lb_remainingtime->text().isEmpty());
        EXPECT_TRUE(window.Timer1->isActive());
        window.bt_cancel->click();
    });
    EXPECT_EQ(result, publishwin::kResultCancel);
    EXPECT_FALSE(window.Timer1->isActive());
}

// The same window is shown twice, so the second case also checks that the address and the open
// action of the first success do not carry over.
TEST_F(PublishWindow, SuccessNamesTheAddressAndOKOpensIt)
{
    struct Case {
        std::string address;
        QString shown;
        bool opens;
    };
    const Case cases[] = {
        { "https://albums.example.org/anna/", QStringLiteral("https://albums.example.org/anna/"),
            true },
        { "", QStringLiteral("-"), false },
    };
    for (const Case& c : cases) {
        std::vector<QString> opened;
        // Replaces the opening of a browser by a record. It is set anew in each pass because it
        // refers to that pass's local vector.
        window.OpenAddress = [&](const QString& a) { opened.push_back(a); };
        const int result = RunModal([&] {
            hub.DoSuccess(c.address);
            QApplication::processEvents();
            EXPECT_EQ(window.lb_message->text(), QStringLiteral("Your album is published here:"));
            EXPECT_EQ(window.lb_url->text(), c.shown);
            EXPECT_EQ(window.bt_cancel->text(), QStringLiteral("OK"));
            // Frames count from zero, so success leaves the animation on its last picture.
            EXPECT_EQ(window.CurrentFrame(), publishwin::kAnimationFrames - 1);
            EXPECT_FALSE(window.Timer1->isActive());
            window.bt_cancel->click();
        });
        // OK is returned with an empty address too; only the opening depends on there being one.
        EXPECT_EQ(result, publishwin::kResultOK);
        EXPECT_EQ(opened.size(), c.opens ? 1u : 0u) << c.address;
    }
}

// The first error leads to the web space notice and closes the window without a click. The second
// is sent before the first has been handled and must leave no box behind.
TEST_F(PublishWindow, HostingSpaceExhaustedShowsTheNoticeThenClosesAsCancel)
{
    QString notice;
    window.ShowWebSpaceNotice = [&](const QString& text) { notice = text; };
    hub.StartPublication();
    const int result = RunModal([&] {
        // Both errors come from one thread, one after the other, so their order is fixed: the
        // quota error is the one that decides the outcome.
        std::thread run([&] {
            hub.DoError("552 quota", 550);
            hub.DoError("second error", 426);
        });
        run.join();
    });
    EXPECT_EQ(result, publishwin::kResultCancel);
    EXPECT_TRUE(notice.startsWith(QStringLiteral("You have reached the limit")));
    EXPECT_TRUE(prompter.Texts.empty()) << "the second error of the run showed a box";
}

// Code 0 takes the general path: the error text goes to a message box and the window stays open.
// The button then reads OK, yet it neither opens an address nor changes the result from cancel.
TEST_F(PublishWindow, OtherErrorShowsABoxAndTheButtonClosesAsCancel)
{
    hub.StartPublication();
    const int result = RunModal([&] {
        hub.DoError("Could not write album.xml", 0);
        QApplication::processEvents();
        EXPECT_EQ(window.bt_cancel->text(), QStringLiteral("OK"));
        EXPECT_FALSE(window.ButtonOpensAddress());
        window.bt_cancel->click();
    });
    EXPECT_EQ(result, publishwin::kResultCancel);
    ASSERT_EQ(prompter.Texts.size(), 1u);
    EXPECT_EQ(prompter.Texts[0], "Could not write album.xml");
}

// Follows the error through prompt, server dialog and closing. The dialog's answer selects one of
// three outcomes: publish again, keep the correction and close, or drop it and stay open.
TEST_F(PublishWindow, ConnectionErrorLetsTheUserCorrectTheTargetAndPublishAgain)
{
    struct Case {
        int dialogResult;
        int windowResult; // 0: the window stays open
    };
    const Case cases[] = {
        { publishwin::kServerDialogPublish, publishwin::kResultPublishAgain },
        { publishwin::kServerDialogOK, publishwin::kResultCancel },
        { platform::IDCANCEL, 0 },
    };
    for (const Case& c : cases) {
        TKivo_Server target;
        // Type 1 with empty credentials makes the window ask for login and password instead of
        // showing "Connection refused".
        target.SetServerType(1);
        target.SetUser("");
        target.SetPasswd("");
        window.SetServer(&target);
        prompter.Texts.clear();
        std::vector<std::string> order;
        window.StopRun = [&] { order.push_back("stop run"); };
        // Writes new credentials even when it answers cancel. That the target's user is still
        // empty afterwards shows that the window applies these parameters only on the other two
        // answers.
        window.ShowServerProperties = [&](TKivo_Server& parameters) {
            order.push_back("dialog");
            parameters.SetUser("anna");
            // The ampersand checks that the password reaches the target unchanged.
            parameters.SetPasswd("s3cret&x");
            return c.dialogResult;
        };
        // The target must not change while the run may still read it.
        const int result = RunModal([&] {
            hub.StartPublication();
            hub.DoError("Connection refused", -1);
            QApplication::processEvents();
            // A cancelled dialog leaves the window open, so the callback has to close it or
            // ShowModal() would not return.
            if (c.windowResult == 0) {
                EXPECT_TRUE(window.isVisible());
                window.bt_cancel->click();
            }
        });
        ASSERT_EQ(prompter.Texts.size(), 1u);
        EXPECT_EQ(prompter.Texts[0], "Connection error. Enter Login and Password.");
        if (c.windowResult == 0) {
            EXPECT_EQ(result, publishwin::kResultCancel);
            // Without a correction there is nothing to write to the target, so the run is not
            // stopped through this hook.
            EXPECT_EQ(order, std::vector<std::string> { "dialog" });
            EXPECT_EQ(target.User(), "");
        } else {
            EXPECT_EQ(result, c.windowResult);
            // The run is stopped after the dialog has answered, and before the result is returned
            // to the caller.
            EXPECT_EQ(order, (std::vector<std::string> { "dialog", "stop run" }));
            EXPECT_EQ(target.User(), "anna");
            EXPECT_EQ(target.Passwd(), "s3cret&x");
            // The bar is back at zero, ready for another publication.
            EXPECT_EQ(window.pb_progress->format(), QStringLiteral("0 %"));
        }
    }
}

// An FTP target that already has a user gets the reported text itself, not the request for login
// and password.
TEST_F(PublishWindow, ConnectionErrorOnATargetWithCredentialsShowsTheErrorText)
{
    TKivo_Server target;
    target.SetServerType(0);
    target.SetUser("anna");
    window.SetServer(&target);
    window.ShowServerProperties = [](TKivo_Server&) { return platform::IDCANCEL; };
    RunModal([&] {
        hub.DoConnectionError("Host not found");
        QApplication::processEvents();
        window.bt_cancel->click();
    });
    EXPECT_EQ(prompter.Texts, std::vector<std::string> { "Host not found" });
}

// The model keeps its own row count. Three notifications in one turn of the queue lead to a single
// recount and one model reset.
TEST_F(PublishWindow, LogListShowsNewestFirstAndCountsOncePerTurn)
{
    log.Start();
    log.AddLog(LK_INFO, "first");
    window.InfoLog->UpdateRowCount();
    // The count is read, not assumed to be 1, so entries made by starting the log would not
    // disturb the comparison.
    const int before = window.InfoLog->rowCount();
    // Created after the explicit UpdateRowCount(), so that a reset from that call is not counted.
    QSignalSpy resets(window.InfoLog, &QAbstractItemModel::modelReset);
    for (const char* text : { "second", "third", "fourth" }) {
        log.AddLog(LK_INFO, text);
        window.InfoLog->LogLogAdded();
    }
    EXPECT_EQ(window.InfoLog->rowCount(), before) << "counted before the queue turned";
    QApplication::processEvents();
    EXPECT_EQ(resets.count(), 1);
    ASSERT_EQ(window.InfoLog->rowCount(), before + 3);
    const auto text
        = [&](int row, int column) { return window.InfoLog->index(row, column).data().toString(); };
    // Row 0 is the newest entry: fourth, third, second, then first at row 3. Column 1 holds the
    // text and column 0 the time.
    EXPECT_EQ(text(0, 1), QStringLiteral("fourth"));
    EXPECT_EQ(text(2, 1), QStringLiteral("second"));
    EXPECT_EQ(text(3, 1), QStringLiteral("first"));
    EXPECT_FALSE(text(0, 0).isEmpty());
    EXPECT_EQ(window.InfoLog->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
        QStringLiteral("Time"));
}

TEST(PublishWindowLayout, EmptyQuotaPlaceAndEighteenFrames)
{
    EventHub hub;
    Tlog log;
    TfrmPublish window(hub, log);
    EXPECT_EQ(window.dxp_quota->size(), QSize(90, 90));
    EXPECT_TRUE(window.dxp_quota->children().isEmpty());
    const auto frames = publishwin::MakeAnimationFrames();
    ASSERT_EQ(frames.size(), 18u);
    for (const QPixmap& frame : frames)
        EXPECT_EQ(frame.size(), QSize(340, 60));
    // Compares pixels through QImage; equal first and last pictures would mean an animation that
    // shows no change.
    EXPECT_NE(frames.front().toImage(), frames.back().toImage());
}

// The first showing ends through the hub's terminate message and the second through the button,
// which gives the two results their separate causes.
TEST(PreviewWindow, ProgressAndEndOfRunAndCancel)
{
    EventHub hub;
    TfrmUpdatePreview window(hub);
    std::int64_t now = 50;
    window.Clock = [&] { return now; };
    QTimer::singleShot(0, &window, [&] {
        // A quarter done after 10 seconds leaves 10 * 750 / 250 = 30 seconds.
        now += 10;
        std::thread run([&] { hub.DoPreviewProgress(0.25f); });
        run.join();
        QApplication::processEvents();
        EXPECT_EQ(window.pb_progress->format(), QStringLiteral("25 %"));
        EXPECT_EQ(window.pb_progress->value(), 250);
        EXPECT_EQ(window.lb_remainingtime->text(), QStringLiteral("Remaining time 00:00:30"));
        hub.DoPreviewTerminate();
    });
    EXPECT_EQ(window.ShowModal(), publishwin::kResultOK);
    EXPECT_TRUE(window.pb_progress->format().isEmpty() || window.pb_progress->value() == 250);

    QTimer::singleShot(0, &window, [&] { window.bt_cancel->click(); });
    EXPECT_EQ(window.ShowModal(), publishwin::kResultCancel);
    // The second showing has to start from zero, not from the 250 that the first one left.
    EXPECT_EQ(window.pb_progress->value(), 0);
    EXPECT_TRUE(window.lb_remainingtime->text().isEmpty());
}

} // namespace
