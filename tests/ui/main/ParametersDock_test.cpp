// The Parameters dock of the program's own window as the user's pointer and keyboard meet it:
// the pointer that comes to rest on a frame's template list shows the template's picture in the
// program's popup beside the list, and the publish target's local folder is what its box
// shows, an emptied box included, which the next publication refuses.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "AlbarixForms.h"
#include "AlbumKindFrame.h"
#include "F_Main.h"
#include "F_Publish.h"
#include "F_TemplatePreview.h"
#include "MainNodeViews.h"
#include "MainWindowSupport.h"
#include "PhotoProjectSupport.h"
#include "TemplateChooser.h"
#include "U_AlbarixData.h"
#include "U_AlbarixEngine.h"
#include "U_Bitmap32.h"
#include "U_KivoWA_Server.h"
#include "U_KivoWA_VideoAlbum.h"
#include "U_KivoW_AttributeFrame.h"
#include "U_Kivo_Project.h"
#include "U_Kivo_Server.h"
#include "U_Morb3_StructView.h"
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

class ParametersDock : public ::testing::Test {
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

    // The program's windows as it makes them, the main window shown and activated.
    TFrmMain& Start()
    {
        forms_ = std::make_unique<forms::ApplicationForms>(std::vector<std::string> {});
        TFrmMain& main = forms_->Main();
        main.show();
        EXPECT_TRUE(PumpUntil([&] { return main.Initialized(); }));
        main.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&main));
        return main;
    }
    TFrmMain& Main() const { return forms_->Main(); }

    // A saved project: one target publishing into the local folder `site`, with an album of two
    // pictures and, with `otherKinds`, a photo story, an image wall and a video album.
    std::string WriteProject(const std::string& site, bool otherKinds = true)
    {
        const std::string folder = uitest::TestFolder();
        std::string pictures;
        for (const char* picture : { "a.jpg", "b.jpg" }) {
            uitest::WriteJpeg(folder + "/" + picture, 64, 48, TColor32(0xFF3060C0));
            pictures += std::string("<PhotoAlbum><Name Value=\"") + picture
                + "\"/><FileName Value=\"" + folder + "/" + picture + "\"/></PhotoAlbum>";
        }
        const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<TKivo_Project><Name Value=\"Trip\"/><Root><Name Value=\"Root\"/>"
                                 "<Children><Server><Name Value=\"Target\"/>"
                                 "<ServerType Value=\"-1\"/><Folder Value=\""
            + site
            + "\"/><Children>"
              "<Album><Name Value=\"holiday\"/><FolderName Value=\"holiday\"/><Children>"
            + pictures + "</Children></Album>"
            + (otherKinds
                    ? "<Slide><Name Value=\"story\"/><FolderName Value=\"story\"/></Slide>"
                      "<ImageWall><Name Value=\"wall\"/><FolderName Value=\"wall\"/></ImageWall>"
                      "<VideoAlbum><Name Value=\"clip\"/></VideoAlbum>"
                    : "")
            + "</Children></Server></Children></Root></TKivo_Project>\n";
        const std::string path = folder + "/trip.zarn";
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    void Open(uitest::ScriptedPrompter& prompter, const std::string& path)
    {
        prompter.ExpectOpenFile(path);
        Main().Views()->FlushCommands();
        Main().Actions().Open->trigger();
        ASSERT_NE(Main().CurrentProject(), nullptr);
    }

    TKivo_Node* NodeNamed(const std::string& name) const
    {
        TKivo_Project* project = Main().CurrentProject();
        for (int i = 0; project != nullptr; ++i) {
            TKivo_Node* node = project->Root()->Getn(i);
            if (node == nullptr)
                break;
            if (node->Name() == name)
                return node;
        }
        return nullptr;
    }

    TKivoW_AttributeFrame* ShownFrame() const
    {
        TKivoWAPanel* panel = Main().ParameterPanel();
        return panel != nullptr && panel->Frame() != nullptr && panel->Frame()->isVisible()
            ? panel->Frame()
            : nullptr;
    }

    // Clicks the node's row in the structure tree; the Parameters dock then shows its frame.
    TKivoW_AttributeFrame* ClickInTree(const std::string& name)
    {
        TKivo_Node* node = NodeNamed(name);
        T_Morb3_StructView* tree = Main().StructTree();
        const QModelIndex row
            = tree != nullptr && node != nullptr ? tree->Get(node) : QModelIndex();
        if (!row.isValid()) {
            ADD_FAILURE() << "no row for " << name;
            return nullptr;
        }
        tree->scrollTo(row);
        // The pointer goes to the row, then clicks it.
        const QPoint place = tree->visualRect(row).center();
        QTest::mouseMove(tree->viewport(), place);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, place);
        EXPECT_TRUE(PumpUntil([&] { return ShownFrame() && ShownFrame()->GetNode() == node; }))
            << name;
        return ShownFrame();
    }

    std::unique_ptr<forms::ApplicationForms> forms_;
    fs::path savedCwd_;
};

uikit::TemplateChooser* ChooserOf(TKivoW_AttributeFrame* frame)
{
    if (auto* album = dynamic_cast<albumparts::AlbumKindFrame*>(frame))
        return album->Chooser();
    if (auto* video = dynamic_cast<TKivoWA_VideoAlbum*>(frame))
        return video->chooser;
    return nullptr;
}

} // namespace

// Every frame with a template list: the pointer moved onto the list and left there shows the
// template's picture beside it (its right edge at the list's left edge, at the list's top);
// moved onto another control of the frame it hides the popup, and moved out of the frame it
// stops the timer.
TEST_F(ParametersDock, ThePointerRestingOnATemplateListShowsItsPicture)
{
    uitest::ScriptedPrompter prompter;
    const std::string path = WriteProject(uitest::TestFolder() + "/site");
    TFrmMain& main = Start();
    Open(prompter, path);
    TFrmTemplatePreview* popup = FrmTemplatePreview;
    ASSERT_NE(popup, nullptr);
    for (const char* node : { "holiday", "story", "wall", "clip" }) {
        SCOPED_TRACE(node);
        // The pointer starts on the tree, outside the Parameters dock.
        QTest::mouseMove(main.StructTree()->viewport(), QPoint(4, 4));
        TKivoW_AttributeFrame* frame = ClickInTree(node);
        ASSERT_NE(frame, nullptr);
        uikit::TemplateChooser* chooser = ChooserOf(frame);
        ASSERT_NE(chooser, nullptr);
        QComboBox* list = chooser->cb_template();
        if (list->currentIndex() < 0) {
            // A video album made without a template: the user picks the one offered.
            list->setFocus();
            QTest::keyClick(list, Qt::Key_Down);
        }
        ASSERT_GE(list->currentIndex(), 0);
        const TKivo_AlbarixTemplate* shown
            = chooser->Templates().GetTemplate(list->currentData().toInt());
        ASSERT_NE(shown, nullptr);
        ASSERT_GT(shown->Thumb().Height(), 0);
        ASSERT_FALSE(popup->isVisible());

        QTest::mouseMove(list);
        ASSERT_TRUE(QTest::qWaitFor([&] { return popup->isVisible(); }, kWaitMs));
        const QPoint corner = list->mapToGlobal(QPoint(0, 0));
        EXPECT_EQ(popup->geometry().right() + 1, corner.x());
        EXPECT_EQ(popup->y(), corner.y());
        EXPECT_EQ(popup->Bitmap().Width(), shown->Thumb().Width());
        EXPECT_EQ(popup->width(),
            qRound(double(shown->Thumb().Width()) * popup->height() / shown->Thumb().Height()));

        // On another control of the frame the popup goes; off the frame the timer stops.
        QTabBar* tabs = frame->findChild<QTabWidget*>()->tabBar();
        QTest::mouseMove(tabs, tabs->tabRect(0).center());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !popup->isVisible(); }, kWaitMs));
        QTest::mouseMove(main.StructTree()->viewport(), QPoint(4, 4));
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return !chooser->t_templatepreview()->isActive(); }, kWaitMs));
    }
}

// The target's local folder is what its box shows: emptied with the keyboard and left with
// Tab, the target has no folder (the box stays empty when the target is shown again) and the
// publication refuses it, writing nothing into the folder the box showed before; a path typed
// in its place is where the next publication goes.
TEST_F(ParametersDock, TheLocalFolderIsWhatItsBoxShowsAnEmptiedBoxIncluded)
{
    uitest::ScriptedPrompter prompter;
    uitest::RecordingOpener opener;
    const std::string before = uitest::TestFolder() + "/site";
    const std::string after = uitest::TestFolder() + "/elsewhere";
    const std::string path = WriteProject(before, false);
    TFrmMain& main = Start();
    Open(prompter, path);
    auto* target = dynamic_cast<TKivo_Server*>(NodeNamed("Target"));
    ASSERT_NE(target, nullptr);
    auto* publish = qobject_cast<publishwin::TfrmPublish*>(forms_->Form("TfrmPublish"));
    ASSERT_NE(publish, nullptr);
    const auto published
        = [](const std::string& site) { return fs::is_regular_file(site + "/holiday/index.html"); };

    // The Target's row, then its box: everything selected, deleted, and Tab to the next control.
    auto* frame = dynamic_cast<TKivoWA_Server*>(ClickInTree("Target"));
    ASSERT_NE(frame, nullptr);
    QLineEdit* box = frame->ed_LocalFolder;
    ASSERT_TRUE(box->isVisible());
    EXPECT_EQ(box->text().toStdString(), before);
    QTest::mouseClick(box, Qt::LeftButton);
    ASSERT_TRUE(box->hasFocus());
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClick(box, Qt::Key_Tab);
    EXPECT_FALSE(box->hasFocus());
    EXPECT_EQ(target->Folder(), "");
    EXPECT_TRUE(main.Engine()->Modified());

    // Shown again after another node, the box is still empty.
    ClickInTree("holiday");
    frame = dynamic_cast<TKivoWA_Server*>(ClickInTree("Target"));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->ed_LocalFolder->text().toStdString(), "");

    // Publish: the target without a folder is refused, and nothing reaches the old folder.
    ClickInTree("holiday");
    const std::size_t asked = prompter.Asked().size();
    prompter.ExpectMessage("has no local folder", platform::IDOK);
    OnEachShow refused(*publish, [&](int) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return prompter.Asked().size() > asked; }, kWaitMs));
        publish->bt_cancel->click();
    });
    main.Views()->FlushCommands();
    main.Actions().Publish->trigger();
    EXPECT_EQ(refused.Shows(), 1);
    EXPECT_FALSE(fs::exists(before));

    // A path typed into the box is where the next publication goes.
    frame = dynamic_cast<TKivoWA_Server*>(ClickInTree("Target"));
    ASSERT_NE(frame, nullptr);
    box = frame->ed_LocalFolder;
    QTest::mouseClick(box, Qt::LeftButton);
    QTest::keyClicks(box, QString::fromStdString(after));
    QTest::keyClick(box, Qt::Key_Tab);
    EXPECT_EQ(target->Folder(), after);
    ClickInTree("holiday");
    OnEachShow done(*publish, [&](int) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return publish->ButtonOpensAddress(); }, kWaitMs));
        publish->bt_cancel->click();
    });
    main.Views()->FlushCommands();
    main.Actions().Publish->trigger();
    EXPECT_EQ(done.Shows(), 1);
    EXPECT_TRUE(published(after));
    EXPECT_FALSE(fs::exists(before));
}
