// Translations from worker threads while the main thread changes the language: every text a
// worker gets is one of the catalogue's whole forms, and a log whose translation requests go to
// the main thread keeps working because the main thread's waits serve them.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "Dispatcher.h"
#include "LocaliserFixture.h"
#include "U_LogComponent.h"

using namespace fixtures;

namespace {

// Four workers translate one text in a loop, two of them also logging it, while the main thread
// switches between three languages and English. Atomic counters gather what the workers see, and
// the checks run after the threads are joined.
TEST_F(LocaliserTest, LanguageSwitchWhileWorkersTranslateAndLog)
{
    WriteThreeLanguages();
    auto localiser = MakeLocaliser();
    localiser->Loaded();
    localisation::NotifyApplicationActivated();
    ASSERT_EQ(localiser->locale_files().Count(), 3u);

    Tlog log;
    log.SetThread_Translation_Requests(false);
    std::atomic<int> servedOnMain { 0 };
    log.SetOnTranslationRequest([&](TCustomLog&, TLog_Kind, std::string& text) {
        if (platform::dispatcher::IsMainThread())
            servedOnMain.fetch_add(1);
        text = Localise(text);
    });
    log.Start();

    const std::set<std::string> forms = { "Publish", "Publier",
        "Ver\xC3\xB6"
        "ffentlichen",
        "Pubblica" };
    std::atomic<bool> stop { false };
    std::atomic<int> running { 0 };
    std::atomic<int> wrong { 0 };
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        // Counted before the thread starts, so the wait below cannot see zero while a worker is
        // yet to begin.
        running.fetch_add(1);
        workers.emplace_back([&, t] {
            // Each worker makes at least 20 passes, even when stop is set before it gets going.
            for (int i = 0; !stop.load() || i < 20; ++i) {
                if (!forms.count(Localise("Publish")))
                    wrong.fetch_add(1);
                if (t % 2 == 0)
                    log.AddLog(LK_INFO, "Publish");
            }
            running.fetch_sub(1);
        });
    }
    for (int round = 0; round < 40; ++round) {
        localiser->locale_files().set_selected(&localiser->locale_files().Items(round % 3));
        platform::dispatcher::Pump();
        // Rounds 0, 7, 14 and so on end with no file selected, so the English text must count as a
        // form.
        if (round % 7 == 0)
            localiser->set_selected(nullptr);
        platform::dispatcher::Pump();
    }
    stop = true;
    // A worker may be waiting for the main thread to serve its log translation; joining without
    // pumping first could leave both waiting for good.
    platform::dispatcher::WaitPumping([&] { return running.load() == 0; });
    for (std::thread& w : workers)
        w.join();
    log.Stop();

    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GT(servedOnMain.load(), 0);
    const auto records = log.LogEvents();
    int published = 0;
    for (const auto& record : *records)
        if (record->Unlocalised == "Publish") {
            ++published;
            EXPECT_TRUE(forms.count(record->localised)) << record->localised;
        }
    // Workers 0 and 2 log at least 20 times each, hence 40.
    EXPECT_GE(published, 40);
}

} // namespace
