// The embedded browser engine showing the local preview of a photo album made by the real
// preview run: the gallery's script reports every picture loaded. The same view keeps nothing on
// disk, asks before a navigation, and a refused one is no load error. One test, as every test of
// this executable starts the engine anew.
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <filesystem>

#include <gtest/gtest.h>

#include "EngineWebView.h"
#include "PhotoProjectSupport.h"
#include "UiTestSupport.h"
#include "XdgFolders.h"

namespace {

constexpr int kWaitMs = 30000;

// The script's result, waited for on the main loop.
QString RunScript(webview::EngineWebView& view, const QString& script)
{
    bool done = false;
    QString result;
    view.View()->page()->runJavaScript(script, [&](const QVariant& value) {
        result = value.toString();
        done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, kWaitMs)) << script.toStdString();
    return result;
}

// The gallery's state, its thumbnails, how many of them are loaded (by the viewer's own mark and
// by the image itself), and whether the stage shows its picture.
const char* const kGalleryScript = R"((function () {
    var g = document.getElementById("gallery");
    if (!g) return "no gallery";
    var thumbs = Array.prototype.filter.call(g.querySelectorAll("img[data-file]"),
        function (i) { return !i.classList.contains("picture"); });
    var loaded = thumbs.filter(function (i) {
        return i.getAttribute("data-state") === "loaded" && i.complete && i.naturalWidth > 0;
    }).length;
    var stage = g.querySelector("img.picture");
    var shown = stage && stage.getAttribute("data-state") === "loaded" && stage.naturalWidth > 0;
    return g.getAttribute("data-state") + " " + thumbs.length + " " + loaded + " "
        + (shown ? "stage" : "no stage");
})())";

TEST(EngineWebView, ThePreviewOfAPhotoAlbumShowsItsViewerWithEveryPictureLoaded)
{
    ASSERT_EQ(webview::ChooseBackEnd(), webview::EBackEnd::Engine)
        << "run as root, the engine needs QTWEBENGINE_DISABLE_SANDBOX";
    const std::string folder = uitest::TestFolder();
    TKivo_AlbarixEngine engine;
    engine.SetSoftwareFolder(platform::ParentFolder(platform::ExecutablePath()) + "/data");
    engine.SetPreviewFolder(folder + "/AlbarixTmp");
    TKivo_Project* project = uitest::AddBoundProject(engine);
    TKivo_Server* target = uitest::AddTarget(*project);
    TKivo_Album* album = uitest::AddPhotoAlbum(
        *target, "holiday", folder, { "beach.jpg", "hill.jpg", "town.jpg" });
    engine.BindNode(album);
    engine.FTPExportPreview();
    engine.WaitForRun();
    const std::string page = folder + "/AlbarixTmp/test/index.html";
    ASSERT_TRUE(std::filesystem::exists(page));
    const QString pageAddress = QUrl::fromLocalFile(QString::fromStdString(page)).toString();

    QWidget window;
    window.resize(1280, 900);
    auto* layout = new QVBoxLayout(&window);
    webview::EngineWebView view(&window);
    layout->addWidget(view.Widget());
    EXPECT_TRUE(view.Profile()->isOffTheRecord());
    EXPECT_TRUE(view.ShowsPages());
    std::vector<QString> asked, loaded, errors;
    view.OnBeforeNavigate = [&asked](const QString& address) {
        asked.push_back(address);
        return !address.endsWith(QLatin1String("/refused"));
    };
    view.OnLoaded = [&loaded](const QString& address) { loaded.push_back(address); };
    view.OnError = [&errors](const QString& address) { errors.push_back(address); };
    window.show();

    view.Navigate(QString::fromStdString(page));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !loaded.empty() || !errors.empty(); }, kWaitMs));
    EXPECT_EQ(loaded, std::vector<QString> { pageAddress });
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(asked, std::vector<QString> { pageAddress });
    EXPECT_EQ(view.Address(), pageAddress);
    // Refused: the page stays, and that is no error and no load.
    view.Navigate(QStringLiteral("http://127.0.0.1:9/refused"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked.size() == 2; }, kWaitMs));
    QTest::qWait(500);
    EXPECT_EQ(asked.back(), QStringLiteral("http://127.0.0.1:9/refused"));
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(loaded.size(), 1u);
    EXPECT_EQ(view.Address(), pageAddress);

    EXPECT_EQ(
        RunScript(view, QStringLiteral("!!document.querySelector('script[src=\"viewer.js\"]')")),
        QStringLiteral("true"));

    QString gallery;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return (gallery = RunScript(view, kGalleryScript)) == "ready 3 3 stage"; }, kWaitMs))
        << gallery.toStdString();

    bool htmlRead = false;
    view.PageHtml([&](const QString& html) {
        EXPECT_TRUE(html.contains(QLatin1String("id=\"gallery\""))) << html.left(200).toStdString();
        htmlRead = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return htmlRead; }, kWaitMs));
}

} // namespace
