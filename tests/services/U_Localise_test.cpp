#include "U_Localise.h"

#include "Dispatcher.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Table = std::map<std::string, std::string>;

// A localiser with a fixed table that registers itself as the localiser component does.
class TableLocaliser : public ILocaliser {
public:
    explicit TableLocaliser(std::map<std::string, std::string> table)
        : table_(std::move(table))
    {
        RegisterApplicationLocaliser(this);
    }
    ~TableLocaliser() override { UnregisterApplicationLocaliser(this); }
    std::string localise(const std::string& original) override
    {
        const auto it = table_.find(original);
        return it == table_.end() ? original : it->second;
    }

private:
    std::map<std::string, std::string> table_;
};

TEST(Localise, TextsPassUnchangedWithoutALocaliser)
{
    for (const char* text : { "", "Publish", "%d pictures", "\xC3\xA9t\xC3\xA9" })
        EXPECT_EQ(Localise(text), text);
}

TEST(Localise, FirstLocaliserCreatedWins)
{
    auto first = std::make_unique<TableLocaliser>(Table { { "Publish", "Publier" } });
    EXPECT_EQ(Localise("Publish"), "Publier");
    EXPECT_EQ(Localise("publish"), "publish"); // letter case counts
    {
        TableLocaliser second(Table { { "Publish", "Veroeffentlichen" } });
        EXPECT_EQ(Localise("Publish"), "Publier");
    }
    EXPECT_EQ(Localise("Publish"), "Publier"); // destroying the second left the first
    first.reset();
    EXPECT_EQ(Localise("Publish"), "Publish");
    TableLocaliser third(Table { { "Publish", "Pubblica" } });
    EXPECT_EQ(Localise("Publish"), "Pubblica");
}

// A localiser that lingers inside each translation, so that it is freed while calls are inside
// it; `during` runs inside every call. Its table is gone once it is destroyed, so a call still
// inside then reads freed memory (AddressSanitizer), or races with the free (ThreadSanitizer).
class LingeringLocaliser : public ILocaliser {
public:
    explicit LingeringLocaliser(std::function<void()> during = {})
        : during_(std::move(during))
        , table_ { { "Publish", "Publier" } }
    {
        RegisterApplicationLocaliser(this);
    }
    ~LingeringLocaliser() override { UnregisterApplicationLocaliser(this); }
    std::string localise(const std::string& original) override
    {
        calls.fetch_add(1);
        if (during_)
            during_();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        const auto it = table_.find(original);
        return it == table_.end() ? original : it->second;
    }
    std::atomic<int> calls { 0 };

private:
    std::function<void()> during_;
    Table table_;
};

TEST(Localise, LocaliserFreedWhileThreadsTranslate)
{
    std::atomic<bool> stop { false };
    std::atomic<int> wrong { 0 };
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&] {
            while (!stop.load()) {
                const std::string text = Localise("Publish");
                if (text != "Publier" && text != "Publish")
                    wrong.fetch_add(1);
            }
        });
    for (int round = 0; round < 30; ++round) {
        auto localiser = std::make_unique<LingeringLocaliser>();
        // Freed while the workers are inside it.
        while (localiser->calls.load() < 4)
            std::this_thread::yield();
        localiser.reset();
        EXPECT_EQ(Localise("Publish"), "Publish");
    }
    stop = true;
    for (std::thread& w : workers)
        w.join();
    EXPECT_EQ(wrong.load(), 0);
}

// A translation that waits for the main thread (as one that logs does) while the main thread
// frees the localiser: the main thread serves the call instead of waiting for ever.
TEST(Localise, LocaliserFreedOnTheMainThreadServesCallsSentToIt)
{
    ASSERT_TRUE(platform::dispatcher::IsMainThread());
    std::atomic<int> served { 0 };
    auto localiser = std::make_unique<LingeringLocaliser>(
        [&] { platform::dispatcher::Send([&] { served.fetch_add(1); }); });
    std::string seen;
    std::thread worker([&] { seen = Localise("Publish"); });
    while (localiser->calls.load() < 1)
        std::this_thread::yield();
    localiser.reset();
    worker.join();
    EXPECT_EQ(served.load(), 1);
    EXPECT_EQ(seen, "Publier");
    EXPECT_EQ(Localise("Publish"), "Publish");
}

// A localiser may translate part of a text through Localise itself.
TEST(Localise, ALocaliserMayCallLocalise)
{
    class Nested : public ILocaliser {
    public:
        Nested() { RegisterApplicationLocaliser(this); }
        ~Nested() override { UnregisterApplicationLocaliser(this); }
        std::string localise(const std::string& original) override
        {
            if (original == "Publish now")
                return Localise("Publish") + " !";
            return original == "Publish" ? "Publier" : original;
        }
    } nested;
    EXPECT_EQ(Localise("Publish now"), "Publier !");
}

} // namespace
