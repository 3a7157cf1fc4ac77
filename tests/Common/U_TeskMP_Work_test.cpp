// The pool running the work the program gives it: drawing, calls to the main thread, jobs
// started from inside a task.
#include "U_TeskMP.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QTransform>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "Dispatcher.h"

namespace {

// Ends the test executable when a scope takes longer than it may: a deadlocked job would
// otherwise hold the test until CTest's time limit.
class Watchdog {
public:
    Watchdog(const char* what, std::chrono::seconds limit)
        : FThread([this, what, limit] {
            std::unique_lock lock(FMutex);
            if (!FDone.wait_for(lock, limit, [this] { return FFinished; })) {
                std::fprintf(stderr, "hung: %s\n", what);
                std::_Exit(3);
            }
        })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard lock(FMutex);
            FFinished = true;
        }
        FDone.notify_all();
        FThread.join();
    }

private:
    std::mutex FMutex;
    std::condition_variable FDone;
    bool FFinished = false;
    std::thread FThread;
};

constexpr auto kLimit = std::chrono::seconds(30);

} // namespace

// Smooth scaling and rotating, as the thumbnail and render code does, needs far more stack than
// a bare loop: tens of KiB for 8-bit pixels, near 200 KiB for the 64-bit and float ones. The
// targets stay below the height at which Qt splits a fill over threads of its own, which
// ThreadSanitizer cannot follow.
TEST(TeskMPWork, TasksCanDrawWithQPainter)
{
    struct Case {
        QImage::Format source, target;
    } const cases[] = {
        { QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied },
        { QImage::Format_RGBA64, QImage::Format_RGBA64_Premultiplied },
        { QImage::Format_RGBA32FPx4, QImage::Format_RGBA16FPx4_Premultiplied },
    };
    TTeskMP pool(0b11u);
    ASSERT_TRUE(pool.Init());
    for (const Case& c : cases) {
        QImage source(30, 30, QImage::Format_ARGB32);
        for (int y = 0; y < source.height(); ++y)
            for (int x = 0; x < source.width(); ++x)
                source.setPixel(x, y, qRgba(x * 8, y * 8, (x ^ y) * 8, 128 + x));
        source.convertTo(c.source);
        QImage targets[2] = { QImage(90, 90, c.target), QImage(90, 90, c.target) };
        std::atomic<int> drawn { 0 };
        ASSERT_TRUE(pool.Process(
            [&](int index, int) {
                QImage& target = targets[index];
                target.fill(Qt::transparent);
                QPainter painter(&target);
                painter.setRenderHint(QPainter::SmoothPixmapTransform);
                if (index == 1)
                    painter.setTransform(
                        QTransform().translate(45, 45).rotate(17).translate(-45, -45));
                painter.drawImage(QRectF(0, 0, 90, 90), source);
                painter.end();
                ++drawn;
            },
            2));
        EXPECT_EQ(drawn.load(), 2) << c.target;
        // The picture covers the middle of both targets.
        for (const QImage& target : targets)
            EXPECT_NE(qAlpha(target.pixel(45, 45)), 0) << c.target;
    }
}

// The log sends its translation event to the main thread from whatever thread logs; a task
// doing so must not hang the main thread that waits for the job.
TEST(TeskMPWork, TaskSendingToTheMainThreadWhileItWaits)
{
    ASSERT_TRUE(platform::dispatcher::IsMainThread());
    TTeskMP pool(0b11u);
    ASSERT_TRUE(pool.Init());
    const auto mainId = std::this_thread::get_id();
    std::atomic<int> onMain { 0 };
    Watchdog watchdog("a task's Send while the main thread waits for the job", kLimit);
    ASSERT_TRUE(pool.Process(
        [&](int, int) {
            platform::dispatcher::Send([&] {
                if (std::this_thread::get_id() == mainId)
                    ++onMain;
            });
        },
        2));
    EXPECT_EQ(onMain.load(), 2);
}

// The main thread also waits when another thread's job holds the pool; it keeps serving that
// job's calls meanwhile.
TEST(TeskMPWork, MainThreadWaitingForThePoolServesTheRunningJob)
{
    TTeskMP pool(0b11u);
    ASSERT_TRUE(pool.Init());
    std::atomic<bool> started { false };
    std::atomic<int> sent { 0 };
    Watchdog watchdog("the main thread waiting for a job whose task sends", kLimit);
    std::thread other([&] {
        pool.Process(
            [&](int, int) {
                started = true;
                // Gives the main thread time to queue its own job behind this one.
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                platform::dispatcher::Send([&] { ++sent; });
            },
            2);
    });
    while (!started)
        std::this_thread::yield();
    std::atomic<int> ran { 0 };
    EXPECT_TRUE(pool.Process([&](int, int) { ++ran; }, 2));
    other.join();
    EXPECT_EQ(sent.load(), 2);
    EXPECT_EQ(ran.load(), 2);
}

// A task that splits its own work again runs the inner job itself instead of waiting for
// workers that are all busy with the outer one.
TEST(TeskMPWork, JobStartedInsideATaskRunsInline)
{
    TTeskMP pool(0b11u);
    ASSERT_TRUE(pool.Init());
    std::mutex m;
    std::vector<std::pair<std::thread::id, std::thread::id>> inner; // (outer task, inner task)
    Watchdog watchdog("a job started inside a task", kLimit);
    ASSERT_TRUE(pool.Process(
        [&](int, int) {
            const auto outer = std::this_thread::get_id();
            EXPECT_TRUE(pool.Process(
                [&](int, int) {
                    std::lock_guard lock(m);
                    inner.emplace_back(outer, std::this_thread::get_id());
                },
                2));
        },
        2));
    ASSERT_EQ(inner.size(), 4u);
    for (const auto& [outer, task] : inner)
        EXPECT_EQ(outer, task);
}

// A queued call that throws while the main thread pumps for the job reaches the job's caller
// only after every task ended: the tasks still use the caller's data until then.
TEST(TeskMPWork, ThrowingQueuedCallIsThrownAfterTheJob)
{
    TTeskMP pool(0b11u);
    ASSERT_TRUE(pool.Init());
    std::atomic<int> ended { 0 };
    Watchdog watchdog("a throwing call queued during a job", kLimit);
    EXPECT_THROW(pool.Process(
                     [&](int index, int) {
                         if (index == 0)
                             platform::dispatcher::Post([] { throw std::runtime_error("queued"); });
                         std::this_thread::sleep_for(std::chrono::milliseconds(30));
                         platform::dispatcher::Send([] {});
                         ++ended;
                     },
                     2),
        std::runtime_error);
    EXPECT_EQ(ended.load(), 2);
}
