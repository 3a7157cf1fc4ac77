// The loading window fed by a project load through the event hub.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QStringListModel>

#include "AppEventHub.h"
#include "F_Loading.h"

namespace {

// One window takes both loads in turn, the complete one first. The hub calls stand for the loader,
// and their effect is checked only after the event queue has turned.
TEST(LoadingWindow, ShowsOnlyWhenPicturesAreMissingAndListsThem)
{
    struct Case {
        std::vector<std::string> missing;
        bool visibleAfter;
        const char* warning;
    };
    const Case cases[] = {
        { {}, false, "" },
        { { "/photos/a.jpg", "/photos/b é.jpg" }, true,
            "2 file(s) could not be loaded. They might have been moved or deleted." },
    };
    appevents::EventHub hub;
    publishwin::TFrmLoading window(hub);
    for (const Case& c : cases) {
        window.start();
        // The load runs on the main thread; its messages are handled after it returned.
        for (const std::string& path : c.missing)
            hub.DoLoadMissingFile(path);
        hub.DoLoadProgress(100.0f);
        hub.DoLoadDone();
        // The window may not appear while the load still holds the main thread, even with missing
        // paths already reported.
        EXPECT_FALSE(window.isVisible());
        QApplication::processEvents();
        EXPECT_EQ(window.isVisible(), c.visibleAfter);
        EXPECT_EQ(window.lb_warningmessage->text().toStdString(), c.warning);
        // The bar counts tenths of a percent, so 100.0 becomes 1000.
        EXPECT_EQ(window.pb_progress->value(), 1000);
        QStringList expected;
        for (const std::string& path : c.missing)
            expected.push_back(QString::fromStdString(path));
        EXPECT_EQ(window.InvalidFiles(), expected);
        EXPECT_EQ(window.vst_filelist->model()->rowCount(), expected.size());
        // The next case expects a hidden window before its events are handled, so this one has to
        // be closed first.
        window.close();
        EXPECT_FALSE(window.isVisible());
    }
}

TEST(LoadingWindow, ProgressIsAShareOfTheBar)
{
    appevents::EventHub hub;
    publishwin::TFrmLoading window(hub);
    window.start();
    // 33.333 percent is 333.33 steps and shows as 333; 150 percent would be 1500 and stops at the
    // bar's end, 1000. The first entry names std::pair, which gives the other braces their type.
    for (const auto& [percent, position] :
        { std::pair { 0.0f, 0 }, { 33.333f, 333 }, { 50.0f, 500 }, { 150.0f, 1000 } }) {
        hub.DoLoadProgress(percent);
        QApplication::processEvents();
        EXPECT_EQ(window.pb_progress->value(), position) << percent;
    }
}

} // namespace
