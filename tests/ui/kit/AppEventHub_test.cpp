// The event hub: run threads emit, windows receive queued on the main thread; only the first
// error of a publication passes; a question from a run thread waits for the main thread only.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <barrier>
#include <thread>

#include "AppEventHub.h"
#include "Prompter.h"

namespace {

using appevents::EventHub;

// Answers every box with a set button and counts the boxes it was asked to show.
class CountingPrompter : public platform::IPrompter {
public:
    // FPrevious is read in the initialiser list, before the body installs this object; taken
    // later, it would point at this object and the destructor would restore nothing.
    explicit CountingPrompter(int answer)
        : FAnswer(answer)
        , FPrevious(&platform::CurrentPrompter())
    {
        platform::SetPrompter(this);
    }
    // The program's prompter again, for the tests that follow in this process.
    ~CountingPrompter() override { platform::SetPrompter(FPrevious); }
    int MessageBox(const std::string& text, const std::string&, unsigned flags) override
    {
        ++Boxes;
        LastText = text;
        LastFlags = flags;
        return FAnswer;
    }
    int Boxes = 0;
    std::string LastText;
    unsigned LastFlags = 0;

private:
    int FAnswer;
    platform::IPrompter* FPrevious;
};

TEST(AppEventHub, TwoThreadsFailingAtOnceGiveOneErrorUntilTheNextPublication)
{
    EventHub hub;
    int boxes = 0;
    QObject window;
    // Both connections count into the same variable, so the total holds whichever thread wins.
    // Being queued, the slots run on the main thread inside processEvents, which is why a plain
    // int is enough.
    QObject::connect(
        &hub, &EventHub::error, &window, [&](const QString&, int) { ++boxes; },
        Qt::QueuedConnection);
    QObject::connect(
        &hub, &EventHub::connectionError, &window, [&](const QString&) { ++boxes; },
        Qt::QueuedConnection);
    // Repeated because a race may not show in one round. The count is not reset: round 0 must end
    // at 1 and round 19 at 20, and a second error slipping through would give round + 2.
    for (int round = 0; round < 20; ++round) {
        hub.StartPublication();
        // Holds both threads until the two have arrived, so that their DoError calls overlap as
        // closely as possible.
        std::barrier start(2);
        std::thread a([&] {
            start.arrive_and_wait();
            hub.DoError("upload failed", 426);
        });
        std::thread b([&] {
            start.arrive_and_wait();
            hub.DoError("no connection", -1);
        });
        // Both joins come before the event pass, so a wrongly passed second error is already
        // queued and counts in this round.
        a.join();
        b.join();
        QCoreApplication::processEvents();
        ASSERT_EQ(boxes, round + 1) << "round " << round;
    }
}

TEST(AppEventHub, ErrorCodesChooseTheirSignal)
{
    struct Case {
        int code;
        const char* text;
        bool connection;
        QString expected;
    };
    const QString notice = QStringLiteral("You have reached the limit of your free hosting "
                                          "capacity. Do you want more information on how to "
                                          "extend it?");
    // Code -1 goes out through connectionError with its text. The others use error: 550 replaces
    // "quota" with the notice, while 0 and 530 keep their own text.
    const Case cases[] = {
        { -1, "refused", true, QStringLiteral("refused") },
        { 550, "quota", false, notice },
        { 0, "disk full", false, QStringLiteral("disk full") },
        { 530, "login incorrect", false, QStringLiteral("login incorrect") },
    };
    for (const Case& c : cases) {
        EventHub hub;
        hub.StartPublication();
        QSignalSpy errors(&hub, &EventHub::error);
        QSignalSpy connection(&hub, &EventHub::connectionError);
        hub.DoError(c.text, c.code);
        if (c.connection) {
            ASSERT_EQ(connection.count(), 1) << c.code;
            EXPECT_EQ(connection[0][0].toString(), c.expected);
            EXPECT_EQ(errors.count(), 0);
        } else {
            ASSERT_EQ(errors.count(), 1) << c.code;
            EXPECT_EQ(errors[0][0].toString(), c.expected);
            EXPECT_EQ(errors[0][1].toInt(), c.code);
        }
    }
}

TEST(AppEventHub, ProgressIsClampedAndRoundedHalfToEven)
{
    struct Case {
        float fraction;
        int permille;
    };
    // The ties are exact in binary, so they test the rounding itself: 0.0625 gives 62.5 and goes
    // down to the even 62, 0.1875 gives 187.5 and goes up to the even 188. Values outside 0 to 1
    // are clamped, and NaN counts as 0.
    const Case cases[] = {
        { -0.5f, 0 },
        { 0.0f, 0 },
        { 0.5f, 500 },
        { 0.0625f, 62 },
        { 0.1875f, 188 },
        { 1.0f, 1000 },
        { 7.0f, 1000 },
        { std::numeric_limits<float>::quiet_NaN(), 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(EventHub::ProgressPermille(c.fraction), c.permille) << c.fraction;
}

TEST(AppEventHub, SignalsFromARunThreadArriveOnTheMainThread)
{
    EventHub hub;
    QObject window;
    QThread* seenOn = nullptr;
    // Lies outside the 0 to 1000 range of real progress, so it can stand for "nothing delivered
    // yet".
    int permille = -1;
    QObject::connect(
        &hub, &EventHub::progress, &window,
        [&](int p) {
            seenOn = QThread::currentThread();
            permille = p;
        },
        Qt::QueuedConnection);
    std::thread run([&] { hub.DoProgress(0.25f); });
    // After the join the signal has been emitted, yet its slot still waits for the main thread's
    // event pass.
    run.join();
    EXPECT_EQ(permille, -1) << "delivered before the main thread's queue ran";
    QCoreApplication::processEvents();
    EXPECT_EQ(permille, 250);
    EXPECT_EQ(seenOn, QThread::currentThread());
}

TEST(AppEventHub, QuestionFromARunThreadWaitsForTheMainThreadsAnswer)
{
    for (const int button : { platform::IDYES, platform::IDNO }) {
        CountingPrompter prompter(button);
        EventHub hub;
        // -1 means no answer yet, 0 no and 1 yes; atomic because the main thread polls it while
        // the run thread writes it.
        std::atomic<int> answer { -1 };
        std::thread run([&] { answer = hub.DoYN("Overwrite?") ? 1 : 0; });
        // Keeps the main thread's events running while it polls. Joining straight away would
        // deadlock: the run thread waits for an answer that the blocked main thread could not
        // give.
        QTRY_VERIFY_WITH_TIMEOUT(answer.load() != -1, 5000);
        run.join();
        EXPECT_EQ(answer.load(), button == platform::IDYES ? 1 : 0);
        EXPECT_EQ(prompter.Boxes, 1);
        EXPECT_EQ(prompter.LastText, "Overwrite?");
        // The flags word carries the button set and the icon together, so each is masked out
        // before comparing.
        EXPECT_EQ(prompter.LastFlags & platform::MB_TYPEMASK, platform::MB_YESNO);
        EXPECT_EQ(prompter.LastFlags & platform::MB_ICONMASK, platform::MB_ICONWARNING);
    }
}

TEST(AppEventHub, QuestionOnTheMainThreadIsAskedAtOnce)
{
    CountingPrompter prompter(platform::IDYES);
    EventHub hub;
    EXPECT_TRUE(hub.DoYN("Go on?"));
    EXPECT_EQ(prompter.Boxes, 1);
}

TEST(AppEventHub, AbandonedQuestionsAnswerNoWithoutABox)
{
    // The main thread stops a run whose thread is waiting for an answer: the thread must not
    // wait for a box nobody will show.
    CountingPrompter prompter(platform::IDYES);
    EventHub hub;
    std::atomic<int> answer { -1 };
    std::thread run([&] { answer = hub.DoYN("Replace the album?") ? 1 : 0; });
    // Polls without running the event loop, so no box can come up here, and works whether the
    // question or the abandoning comes first. The prompter would say yes, so a 0 can come only
    // from the abandoning.
    while (answer.load() == -1) {
        hub.AbandonQuestions();
        std::this_thread::yield();
    }
    run.join();
    EXPECT_EQ(answer.load(), 0);
    // Delivers whatever the abandoned question may have left in the queue; even then no box may
    // appear.
    QCoreApplication::processEvents();
    EXPECT_EQ(prompter.Boxes, 0);
    // A new publication lets questions through again, so this one reaches the prompter and gets
    // its yes.
    hub.StartPublication();
    EXPECT_TRUE(hub.DoYN("Again?"));
}

} // namespace
