// The repository's sample project of every album kind, opened and published as a user does on
// the program's own window set: most of its albums keep the folder every new album starts with,
// so Publish refuses the project before anything is written and says which albums and which
// folder; the preview of each album still shows it. Its video album never chose a template and
// still publishes a page.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "AlbarixForms.h"
#include "F_Main.h"
#include "F_Publish.h"
#include "FakeWebViewSupport.h"
#include "MainNodeViews.h"
#include "MainWindowSupport.h"
#include "PhotoProjectSupport.h"
#include "StrUtils.h"
#include "TemplateChooser.h"
#include "U_AlbarixData.h"
#include "U_KivoWA_VideoAlbum.h"
#include "U_KivoW_AttributeFrame.h"
#include "U_Kivo_Project.h"
#include "U_Kivo_VideoAlbum.h"
#include "UiTestSupport.h"

namespace fs = std::filesystem;

namespace {

using uitest::OnEachShow;

constexpr int kWaitMs = 30000;

bool PumpUntil(const std::function<bool()>& done, int milliseconds = kWaitMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < milliseconds)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class SampleProjectPublish : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedCwd_ = fs::current_path();
        fs::current_path(uitest::TestFolder());
    }
    void TearDown() override
    {
        forms_.reset();
        fs::current_path(savedCwd_);
        const TAlbarixData defaults;
        AlbarixData()->Assign(defaults);
    }

    TFrmMain& Start()
    {
        forms_ = std::make_unique<forms::ApplicationForms>(std::vector<std::string> {});
        TFrmMain& main = forms_->Main();
        main.show();
        EXPECT_TRUE(PumpUntil([&] { return main.Initialized(); }));
        auto browser = std::make_unique<testsupport::FakeWebView>();
        browser_ = browser.get();
        main.SetPreviewBrowser(std::move(browser));
        return main;
    }

    // The sample with its pictures written here, its target turned into a local folder.
    std::string WriteSample() const
    {
        const std::string pictures = uitest::TestFolder() + "/pictures";
        fs::create_directories(pictures);
        uitest::WriteJpeg(pictures + "/beach.jpg", 96, 64, TColor32(0xFF2080C0));
        uitest::WriteJpeg(pictures + "/dune.jpg", 96, 64, TColor32(0xFFC08020));
        std::ofstream(pictures + "/clip.mp4", std::ios::binary) << "not published here";
        std::string text
            = ReadText(std::string(ALBARIX_SOURCE_ROOT) + "/tests/tools/data/projects/albums.zarn");
        text = platform::ReplaceAll(text, "@PICTURES@", pictures);
        text = platform::ReplaceAll(
            text, "<Folder Value=\"/www/albums\"/>", "<Folder Value=\"" + Site() + "\"/>");
        text
            = platform::ReplaceAll(text, "<ServerType Value=\"0\"/>", "<ServerType Value=\"-1\"/>");
        const std::string path = uitest::TestFolder() + "/albums.zarn";
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    static std::string Site() { return uitest::DocumentsFolder() + "/site"; }

    TKivo_Node* NodeNamed(const std::string& name) const
    {
        TKivo_Project* project = forms_->Main().CurrentProject();
        for (int i = 0; project != nullptr; ++i) {
            TKivo_Node* node = project->Root()->Getn(i);
            if (node == nullptr)
                break;
            if (node->Name() == name)
                return node;
        }
        return nullptr;
    }

    void Trigger(QAction* item)
    {
        forms_->Main().Views()->FlushCommands();
        EXPECT_TRUE(item->isEnabled()) << item->text().toStdString();
        item->trigger();
    }

    std::unique_ptr<forms::ApplicationForms> forms_;
    testsupport::FakeWebView* browser_ = nullptr;
    fs::path savedCwd_;
};

} // namespace

TEST_F(SampleProjectPublish, AlbumsSharingAFolderAreRefusedAndEachPreviewStillWorks)
{
    uitest::ScriptedPrompter prompter;
    const std::string path = WriteSample();
    TFrmMain& main = Start();
    prompter.ExpectOpenFile(path);
    Trigger(main.Actions().Open);
    ASSERT_NE(main.CurrentProject(), nullptr);

    auto* publish = qobject_cast<publishwin::TfrmPublish*>(forms_->Form("TfrmPublish"));
    ASSERT_NE(publish, nullptr);
    const std::string refusal = "The albums \"Summer\", \"Slide\", \"ImageWall\", \"BoxList\", "
                                "\"Media channel\" would all be published into the folder \""
        + Site()
        + "/BoxList\", each replacing the files of the one before: give each album a folder "
          "of its own";
    prompter.ExpectMessage(refusal, platform::IDOK);
    const auto refused = [&] {
        const auto& asked = prompter.Asked();
        return std::find(asked.begin(), asked.end(), "message: " + refusal) != asked.end();
    };
    bool answered = false;
    OnEachShow act(*publish, [&](int) {
        answered = QTest::qWaitFor(refused, kWaitMs);
        // The window's one button closes it; there is no address to open.
        EXPECT_FALSE(publish->ButtonOpensAddress());
        publish->bt_cancel->click();
    });
    Trigger(main.Actions().Publish);
    EXPECT_EQ(act.Shows(), 1);
    EXPECT_TRUE(answered);
    EXPECT_FALSE(main.Engine()->Exporting());
    EXPECT_FALSE(fs::exists(Site()));

    // The preview writes one album at a time: each shows its own page.
    auto* modes = main.findChild<QComboBox*>(QStringLiteral("cb_editmode"));
    ASSERT_NE(modes, nullptr);
    const QString previewFolder = QString::fromStdString(TFrmMain::PreviewFolder() + "/test/");
    for (const char* album : { "Summer", "ImageWall" }) {
        SCOPED_TRACE(album);
        ASSERT_TRUE(main.SelectTreeNode(NodeNamed(album)));
        browser_->Navigations.clear();
        modes->setCurrentIndex(1);
        ASSERT_EQ(browser_->Navigations.size(), 1);
        const QString page = browser_->Navigations[0];
        EXPECT_TRUE(page.startsWith(previewFolder)) << page.toStdString();
        EXPECT_TRUE(fs::is_regular_file(page.toStdString())) << page.toStdString();
        modes->setCurrentIndex(0);
    }
    EXPECT_FALSE(fs::exists(Site()));
}

// The sample's video album never chose a template: its frame names the template its page is
// published with, and showing it changes nothing of the album.
TEST_F(SampleProjectPublish, AVideoAlbumWithoutATemplateShowsTheOneItIsPublishedWith)
{
    uitest::ScriptedPrompter prompter;
    const std::string path = WriteSample();
    TFrmMain& main = Start();
    prompter.ExpectOpenFile(path);
    Trigger(main.Actions().Open);
    auto* clip = dynamic_cast<TKivo_VideoAlbum*>(NodeNamed("Clip"));
    ASSERT_NE(clip, nullptr);
    ASSERT_EQ(clip->Get().TemplatePath, "");
    ASSERT_TRUE(main.SelectTreeNode(clip));
    TKivoW_AttributeFrame* shown = main.ParameterPanel()->Frame();
    auto* frame = dynamic_cast<TKivoWA_VideoAlbum*>(shown);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->chooser->cb_template()->currentText().toStdString(), "Cinema");
    EXPECT_EQ(clip->Get().TemplatePath, "");
    EXPECT_FALSE(main.Engine()->GetModified());
}
