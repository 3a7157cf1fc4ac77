// The main window as a user meets it, on the program's own window set: the windows the program
// makes, a project opened through File > Open and edited in every frame kind, a failed Open, the
// Help menu, the template choosers and their preview popup, the dock panels' close buttons, a
// publication sent to the tray, the start page after a publication, the toolbar icons, the
// commands that say why they cannot act, and the frames at the panel's own size.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <thread>

#include "AlbarixForms.h"
#include "AlbumKindFrame.h"
#include "AppEventHub.h"
#include "CacheTag.h"
#include "Dispatcher.h"
#include "F_Main.h"
#include "F_NewAlbum.h"
#include "F_Options.h"
#include "F_Publish.h"
#include "F_TemplatePreview.h"
#include "LocaliserSupport.h"
#include "MainNodeViews.h"
#include "MainWindowSupport.h"
#include "PhotoProjectSupport.h"
#include "Registry.h"
#include "TemplateChooser.h"
#include "TestSupport.h"
#include "U_AlbarixData.h"
#include "U_AlbarixEngine.h"
#include "U_Bitmap32.h"
#include "U_ImageLoader.h"
#include "U_KivoWAO_WindowsEditorOption.h"
#include "U_KivoWA_VideoAlbum.h"
#include "U_KivoW_AttributeFrame.h"
#include "U_KivoZarn_FTPServers.h"
#include "U_KivoZarn_ImagePanel.h"
#include "U_KivoZarn_ImportOption.h"
#include "U_KivoZarn_PublishOption.h"
#include "U_KivoZarn_WindowsEditorOption.h"
#include "U_Kivo_AlbarixProjectProperties.h"
#include "U_Kivo_Project.h"
#include "U_Kivo_Server.h"
#include "U_Localiser.h"
#include "U_LogComponent.h"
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

std::string ReadText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A string field of a node, read through its field table.
std::string Field(TKivo_Node* node, const char* name)
{
    auto* field = node != nullptr ? dynamic_cast<TFields*>(node->GetField(name)) : nullptr;
    return field != nullptr ? field->getMethod() : std::string("(no field)");
}

// The program's windows, started as the program starts them, in the test's own folder.
class ProgramWiring : public ::testing::Test {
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
        return main;
    }
    TFrmMain& Main() const { return forms_->Main(); }

    // A project file of one local-folder target with an album of two pictures, a photo story,
    // an image wall and (unless `video` is false) a video album, as a user's saved project (a
    // video album's folder comes from its name and is not saved).
    std::string WriteProject(const std::string& name = "trip.zarn", bool video = true)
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
                                 "<Children><Server><Name Value=\"Target\"/><Children>"
                                 "<Album><Name Value=\"holiday\"/><FolderName Value=\"holiday\"/>"
                                 "<Children>"
            + pictures
            + "</Children></Album>"
              "<Slide><Name Value=\"story\"/><FolderName Value=\"story\"/></Slide>"
              "<ImageWall><Name Value=\"wall\"/><FolderName Value=\"wall\"/></ImageWall>"
            + (video ? "<VideoAlbum><Name Value=\"clip\"/></VideoAlbum>" : "")
            + "</Children></Server></Children></Root></TKivo_Project>\n";
        const std::string path = folder + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // The first node of the current project with that name (preorder).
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

    // A menu command as the user gives it: its item is enabled by the command state of now.
    void Trigger(QAction* item)
    {
        Main().Views()->FlushCommands();
        EXPECT_TRUE(item->isEnabled()) << item->text().toStdString();
        item->trigger();
    }

    QAction* Item(const char* caption) const
    {
        for (QAction* action : Main().findChildren<QAction*>())
            if (action->text() == QString::fromUtf8(caption))
                return action;
        ADD_FAILURE() << "no item " << caption;
        return nullptr;
    }

    // Opens `path` through File > Open.
    void OpenThroughTheDialog(uitest::ScriptedPrompter& prompter, const std::string& path)
    {
        prompter.ExpectOpenFile(path);
        Trigger(Main().Actions().Open);
    }

    TKivoW_AttributeFrame* ShownFrame() const
    {
        TKivoWAPanel* panel = Main().ParameterPanel();
        return panel != nullptr && panel->Frame() != nullptr && !panel->Frame()->isHidden()
            ? panel->Frame()
            : nullptr;
    }

    std::unique_ptr<forms::ApplicationForms> forms_;
    fs::path savedCwd_;
};

} // namespace

TEST_F(ProgramWiring, EveryWindowOfTheOrderIsMade)
{
    Start();
    for (std::string_view name : forms::kFormOrder)
        EXPECT_NE(forms_->Form(name), nullptr) << name;
    // The template choosers show their pictures in the program's one popup.
    EXPECT_EQ(forms_->Form("TFrmTemplatePreview"), FrmTemplatePreview);
}

// File > Open (and the start page's link) binds the reopened project to every view: each node
// kind shows its frame, and what is typed there reaches the node and the saved file. A failed
// Open leaves the window without a project: the start page's first state, no picture list, no
// picture count.
TEST_F(ProgramWiring, AReopenedProjectIsEditableInEveryFrameAndAFailedOpenLeavesNone)
{
    uitest::ScriptedPrompter prompter;
    const std::string path = WriteProject();
    TFrmMain& main = Start();
    auto* nav = main.findChild<QLabel*>(QStringLiteral("htl_Nav"));
    auto* pages = main.findChild<QTabWidget*>(QStringLiteral("pc_base"));
    auto* status = main.findChild<QLabel*>(QStringLiteral("lb_info1"));
    ASSERT_TRUE(nav && pages && status);

    prompter.ExpectOpenFile(path);
    emit nav->linkActivated(QStringLiteral("open_project"));
    ASSERT_NE(main.CurrentProject(), nullptr);

    const struct {
        const char* node;
        const char* widget;
        const char* field;
    } edits[] = {
        { "Target", "ed_LocalFolder", "Folder" },
        { "holiday", "m_title", "Title" },
        { "a.jpg", "m_comments", "Comments" },
        { "story", "m_title", "Title" },
        { "wall", "m_title", "Title" },
        { "clip", "m_title", "Title" },
    };
    for (const auto& edit : edits) {
        SCOPED_TRACE(edit.node);
        TKivo_Node* node = NodeNamed(edit.node);
        ASSERT_NE(node, nullptr);
        ASSERT_TRUE(main.SelectTreeNode(node));
        TKivoW_AttributeFrame* frame = ShownFrame();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->Node(), node);
        auto* box = frame->findChild<QWidget*>(QString::fromUtf8(edit.widget));
        ASSERT_NE(box, nullptr);
        if (auto* line = qobject_cast<QLineEdit*>(box))
            line->end(false);
        QTest::keyClicks(box, QStringLiteral("Zq"));
        EXPECT_NE(Field(node, edit.field).find("Zq"), std::string::npos) << Field(node, edit.field);
        EXPECT_TRUE(main.Engine()->Modified());
    }
    Trigger(main.Actions().Save);
    EXPECT_FALSE(main.Engine()->Modified());

    // A file that is no project: the load fails after every project was closed.
    const fs::path broken = fs::path(uitest::TestFolder()) / "broken.zarn";
    std::ofstream(broken) << "<TKivo_Project><Root>";
    prompter.ExpectOpenFile(broken.string());
    prompter.ExpectMessage("broken.zarn", platform::IDOK);
    Trigger(main.Actions().Open);
    EXPECT_EQ(main.CurrentProject(), nullptr);
    EXPECT_FALSE(pages->tabBar()->isTabVisible(1));
    EXPECT_EQ(pages->currentIndex(), 0);
    EXPECT_TRUE(status->text().isEmpty()) << status->text().toStdString();
    EXPECT_TRUE(nav->text().contains(QStringLiteral("open_project")));
    EXPECT_FALSE(nav->text().contains(QStringLiteral("href=\"publish\"")));

    // Opened again, the edits are there and the frames still edit.
    OpenThroughTheDialog(prompter, path);
    ASSERT_NE(main.CurrentProject(), nullptr);
    EXPECT_TRUE(pages->tabBar()->isTabVisible(1));
    EXPECT_NE(Field(NodeNamed("clip"), "Title").find("Zq"), std::string::npos);
    TKivo_Node* album = NodeNamed("holiday");
    ASSERT_TRUE(main.SelectTreeNode(album));
    ASSERT_NE(ShownFrame(), nullptr);
    QTest::keyClicks(
        ShownFrame()->findChild<QWidget*>(QStringLiteral("m_title")), QStringLiteral("!"));
    EXPECT_NE(Field(album, "Title").find('!'), std::string::npos);
    EXPECT_NE(ReadText(path).find("Zq"), std::string::npos);
}

TEST_F(ProgramWiring, HelpAboutOpensTheAboutBox)
{
    uitest::ScriptedPrompter prompter;
    Start();
    int shown = 0;
    prompter.ExpectDialog("FrmAbout", [&shown](QDialog& dialog) {
        ++shown;
        dialog.findChild<QPushButton*>(QStringLiteral("bt_close"))->click();
        return dialog.result();
    });
    Item("About")->trigger();
    EXPECT_EQ(shown, 1);
}

// The photo-grid frames list the album templates and the video frame the video templates; the
// mouse resting on a chooser shows the template's picture in the program's popup.
TEST_F(ProgramWiring, EachFrameOffersItsOwnTemplatesWithTheirPreview)
{
    uitest::ScriptedPrompter prompter;
    const std::string path = WriteProject();
    TFrmMain& main = Start();
    OpenThroughTheDialog(prompter, path);
    const struct {
        const char* node;
        const char* offered;
        const char* notOffered;
    } cases[] = {
        { "holiday", "Default", "Cinema" },
        { "story", "Default", "Cinema" },
        { "wall", "Default", "Cinema" },
        { "clip", "Cinema", "Default" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.node);
        ASSERT_TRUE(main.SelectTreeNode(NodeNamed(c.node)));
        ASSERT_NE(ShownFrame(), nullptr);
        uikit::TemplateChooser* chooser = nullptr;
        if (auto* album = dynamic_cast<albumparts::AlbumKindFrame*>(ShownFrame()))
            chooser = album->Chooser();
        else if (auto* video = dynamic_cast<TKivoWA_VideoAlbum*>(ShownFrame()))
            chooser = video->chooser;
        ASSERT_NE(chooser, nullptr);
        QComboBox* list = chooser->cb_template();
        EXPECT_GE(list->findText(QString::fromUtf8(c.offered)), 0);
        EXPECT_LT(list->findText(QString::fromUtf8(c.notOffered)), 0);
        list->setCurrentIndex(list->findText(QString::fromUtf8(c.offered)));
        FrmTemplatePreview->hide();
        chooser->HoverTick(list->mapToGlobal(list->rect().center()));
        EXPECT_TRUE(FrmTemplatePreview->isVisible());
        EXPECT_GT(FrmTemplatePreview->Bitmap().Width(), 0);
        FrmTemplatePreview->hide();
    }
}

// A dock panel's own close button flips its window option like the Window menu's item; the
// panel stays closed when the commands are worked out again.
TEST_F(ProgramWiring, ADockClosedWithItsButtonStaysClosed)
{
    uitest::ScriptedPrompter prompter;
    const std::string path = WriteProject();
    TFrmMain& main = Start();
    OpenThroughTheDialog(prompter, path);
    auto* dock = main.findChild<QDockWidget*>(QStringLiteral("dp_Parameters"));
    ASSERT_NE(dock, nullptr);
    ASSERT_TRUE(dock->isVisible());
    auto* close = dock->findChild<QAbstractButton*>(QStringLiteral("qt_dockwidget_closebutton"));
    ASSERT_NE(close, nullptr);
    close->click();
    EXPECT_FALSE(dock->isVisible());
    EXPECT_FALSE(AlbarixData()->WindowsEditorOption()->GetParametersWindow());
    EXPECT_FALSE(main.Actions().WindowParameters->isChecked());
    ASSERT_TRUE(main.SelectTreeNode(NodeNamed("holiday")));
    main.Views()->FlushCommands();
    QApplication::processEvents();
    EXPECT_FALSE(dock->isVisible());
    main.Actions().WindowParameters->trigger();
    EXPECT_TRUE(dock->isVisible());
    EXPECT_TRUE(AlbarixData()->WindowsEditorOption()->GetParametersWindow());
}

// Minimised to the tray while a run works, the publish window keeps the command waiting: no
// second Publish starts, and Cancel in the window brought back stops the run before the
// command returns. After a publication that succeeded, the start page says so.
TEST_F(ProgramWiring, APublicationInTheTrayStaysModalAndASuccessShowsOnTheStartPage)
{
    uitest::ScriptedPrompter prompter;
    uitest::RecordingOpener opener;
    const std::string path = WriteProject("trip.zarn", false);
    TFrmMain& main = Start();
    main.TrayAvailable = [] { return true; };
    OpenThroughTheDialog(prompter, path);
    ASSERT_TRUE(main.SelectTreeNode(NodeNamed("holiday")));
    auto* publish = qobject_cast<publishwin::TfrmPublish*>(forms_->Form("TfrmPublish"));
    ASSERT_NE(publish, nullptr);

    // The run's first progress report holds its worker until the run is told to stop.
    std::atomic<bool> held { false };
    std::atomic<TKivo_AlbarixEngineThread*> run { nullptr };
    const QMetaObject::Connection hold
        = QObject::connect(&main.Events(), &appevents::EventHub::progress, [&](int) {
              if (platform::dispatcher::IsMainThread() || held.exchange(true))
                  return;
              const auto giveUp
                  = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
              while (std::chrono::steady_clock::now() < giveUp) {
                  const TKivo_AlbarixEngineThread* thread = run.load();
                  if (thread != nullptr && thread->IsTerminated())
                      break;
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          });
    auto* tray = main.findChild<QSystemTrayIcon*>(QStringLiteral("ti_tray"));
    ASSERT_NE(tray, nullptr);
    bool secondPublishIgnored = false;
    int phase = 0; // -1: minimising, 1: in the tray, 2: back and cancelled
    OnEachShow act(*publish, [&](int) {
        if (phase == 0) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return held.load(); }, kWaitMs));
            run = main.Engine()->Thread();
            phase = -1;
            publish->showMinimized();
            ASSERT_TRUE(QTest::qWaitFor([&] { return main.iconized(); }, kWaitMs));
            phase = 1;
            EXPECT_FALSE(main.isVisible());
            EXPECT_FALSE(publish->isVisible());
            // The command itself, whatever its item's state (a hand-over or a shortcut).
            emit main.Actions().Publish->triggered(false);
            secondPublishIgnored = main.Engine()->Thread() == run.load();
            EXPECT_TRUE(main.Engine()->Exporting());
            // The user clicks the tray icon a moment later, outside the window's loop.
            QTimer::singleShot(
                50, tray, [tray] { emit tray->activated(QSystemTrayIcon::Trigger); });
        } else if (phase == 1 && !main.iconized()) {
            phase = 2;
            EXPECT_TRUE(publish->isModal());
            EXPECT_TRUE(main.Engine()->Exporting());
            publish->bt_cancel->click();
        }
    });
    Trigger(main.Actions().Publish);
    QObject::disconnect(hold);
    EXPECT_EQ(phase, 2);
    EXPECT_TRUE(secondPublishIgnored);
    EXPECT_EQ(main.Engine()->Thread(), nullptr);
    EXPECT_FALSE(main.Engine()->Exporting());
    EXPECT_TRUE(main.isVisible());

    // A run that succeeds: the start page's published state.
    auto* nav = main.findChild<QLabel*>(QStringLiteral("htl_Nav"));
    OnEachShow done(*publish, [&](int) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return publish->ButtonOpensAddress(); }, kWaitMs));
        publish->bt_cancel->click();
    });
    Trigger(main.Actions().Publish);
    EXPECT_TRUE(PumpUntil([&] { return nav->text().contains(QStringLiteral("published")); }))
        << nav->text().toStdString();
}

// The toolbars and menus carry the theme's icons; the window option's icon size, chosen in the
// options dialog, is the toolbars' size.
TEST_F(ProgramWiring, ToolbarsCarryIconsOfTheSizeTheOptionsChoose)
{
    uitest::ScriptedPrompter prompter;
    TFrmMain& main = Start();
    const TFrmMainActions& a = main.Actions();
    for (QAction* item : { a.CreateNewAlbum, a.Open, a.Save, a.AddAlbum, a.AddPictures, a.AddFolder,
             a.Publish, a.ToolSave, a.ToolAddAlbum, a.ToolAddPictures, a.ToolAddFolder,
             a.ToolPublish, Item("About") })
        EXPECT_FALSE(item->icon().pixmap(16).isNull()) << item->text().toStdString();
    auto* file = main.findChild<QToolBar*>(QStringLiteral("tb_scfile"));
    auto* object = main.findChild<QToolBar*>(QStringLiteral("tb_scObject"));
    ASSERT_TRUE(file && object);
    auto* open = qobject_cast<QToolButton*>(file->widgetForAction(a.Open));
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->toolButtonStyle(), Qt::ToolButtonIconOnly);
    const struct {
        const char* radio;
        int size;
    } sizes[] = { { "cb_verybigicon", 40 }, { "cb_bigicon", 24 }, { "cb_smallicon", 16 } };
    for (const auto& choice : sizes) {
        SCOPED_TRACE(choice.radio);
        prompter.ExpectDialog("FrmOptions", [&](QDialog& shown) {
            auto& options = dynamic_cast<TFrmOptions&>(shown);
            options.Tree()->setCurrentIndex(
                options.Tree()->Get(options.Data().WindowsEditorOption()));
            auto* radio = options.findChild<QRadioButton*>(QString::fromUtf8(choice.radio));
            EXPECT_NE(radio, nullptr);
            if (radio != nullptr)
                radio->click();
            options.bt_OKClick();
            return shown.result();
        });
        Trigger(a.Options);
        EXPECT_EQ(file->iconSize(), QSize(choice.size, choice.size));
        EXPECT_EQ(object->iconSize(), QSize(choice.size, choice.size));
        EXPECT_EQ(open->iconSize(), QSize(choice.size, choice.size));
    }
}

// "Clear" of the options' cache group says what it did: files deleted, none to delete, or a
// folder that is no cache left alone.
TEST_F(ProgramWiring, ClearingTheCacheSaysWhatItDid)
{
    uitest::ScriptedPrompter prompter;
    TFrmMain& main = Start();
    const std::string savedThumbPath = ThumbPath;
    const fs::path cache = fs::path(uitest::TestFolder()) / "ThumbsCache";
    const fs::path mine = fs::path(uitest::TestFolder()) / "Mine";
    fs::create_directories(cache / "home");
    ASSERT_TRUE(platform::WriteCacheTag(cache.string()));
    std::ofstream(cache / "home" / "a.JPG") << "x";
    fs::create_directories(mine);
    std::ofstream(mine / "letter.txt") << "x";
    const struct {
        fs::path folder;
        const char* says;
    } clicks[] = {
        { cache, "Cache files deleted." },
        { cache, "no files to delete" },
        { mine, "Nothing was deleted" },
    };
    prompter.ExpectDialog("FrmOptions", [&](QDialog& shown) {
        auto& options = dynamic_cast<TFrmOptions&>(shown);
        options.Tree()->setCurrentIndex(options.Tree()->Get(options.Data().WindowsEditorOption()));
        auto* clear = options.findChild<QPushButton*>(QStringLiteral("bt_clear"));
        EXPECT_NE(clear, nullptr);
        for (const auto& click : clicks) {
            ThumbPath = click.folder.string() + "/";
            prompter.ExpectMessage(click.says, platform::IDOK);
            if (clear != nullptr)
                clear->click();
        }
        options.bt_CancelClick();
        return shown.result();
    });
    Trigger(main.Actions().Options);
    ThumbPath = savedThumbPath;
    EXPECT_FALSE(fs::exists(cache / "home"));
    EXPECT_TRUE(fs::exists(mine / "letter.txt"));
}

// Commands that cannot act say why: Additional editing without a picture selected, and the
// picture or the log when no program opens it (xdg-open ends without one).
TEST_F(ProgramWiring, CommandsThatCannotActSayWhy)
{
    uitest::ScriptedPrompter prompter;
    const fs::path tools = fs::path(uitest::TestFolder()) / "bin";
    fs::create_directories(tools);
    std::ofstream(tools / "xdg-open") << "#!/bin/sh\n# no program for anything\nexit 3\n";
    fs::permissions(tools / "xdg-open", fs::perms::owner_all);
    testsupport::ScopedEnv path("PATH", tools.string() + ":" + std::getenv("PATH"));
    const std::string project = WriteProject();
    TFrmMain& main = Start();
    OpenThroughTheDialog(prompter, project);

    ASSERT_TRUE(main.SelectTreeNode(NodeNamed("holiday")));
    prompter.ExpectMessage("Select a picture first.", platform::IDOK);
    main.Actions().AdditionalEditing->trigger();
    EXPECT_EQ(prompter.Asked().back(), "message: Select a picture first.");

    ASSERT_TRUE(main.SelectTreeNode(NodeNamed("a.jpg")));
    for (QAction* item : { main.Actions().AdditionalEditing, main.Actions().ShowLog }) {
        SCOPED_TRACE(item->text().toStdString());
        const std::size_t asked = prompter.Asked().size();
        prompter.ExpectMessage("No program could open", platform::IDOK);
        item->trigger();
        EXPECT_TRUE(PumpUntil([&] { return prompter.Asked().size() > asked; }));
    }
}

// The maker's pages of the Help menu: one settings key with the about box; an item without a
// web address is disabled.
TEST_F(ProgramWiring, TheMakersPagesAreSettingsSharedWithTheAboutBox)
{
    uitest::RecordingOpener opener;
    {
        platform::Registry registry(platform::RegRoot::HKCU);
        ASSERT_TRUE(registry.OpenKey("Software\\Corvantis\\Albarix\\Web", true));
        ASSERT_TRUE(registry.WriteString("HomeUrl", "https://maker.example"));
        ASSERT_TRUE(registry.WriteString("HelpUrl", "https://maker.example/help"));
        ASSERT_TRUE(registry.WriteString("CompanyUrl", "file:///etc/passwd"));
    }
    Start();
    EXPECT_FALSE(Item("Corvantis home page")->isEnabled());
    for (const char* caption : { "Albarix help", "Albarix home page" }) {
        EXPECT_TRUE(Item(caption)->isEnabled()) << caption;
        Item(caption)->trigger();
    }
    EXPECT_EQ(opener.Opened(),
        (std::vector<std::string> { "https://maker.example/help", "https://maker.example" }));
    auto* website = forms_->Form("TFrmAbout")->findChild<QLabel*>(QStringLiteral("lb_website"));
    ASSERT_NE(website, nullptr);
    EXPECT_TRUE(website->text().contains(QStringLiteral("https://maker.example")));
}

// "Add videos" and "Set video file" ask with the 27 entries of the video filter.
TEST_F(ProgramWiring, VideoDialogsOfferTheVideoFilter)
{
    uitest::ScriptedPrompter prompter;
    const std::string project = WriteProject();
    TFrmMain& main = Start();
    OpenThroughTheDialog(prompter, project);
    ASSERT_TRUE(main.SelectTreeNode(NodeNamed("Target")));
    const auto typeAndOk = [](const char* name) {
        return [name](QDialog& dialog) {
            auto& album = static_cast<TFrmNewAlbum&>(dialog);
            QTest::keyClicks(album.ed_albumName, QString::fromUtf8(name));
            album.bt_OK->click();
            return album.result();
        };
    };
    for (QAction* item : { main.Actions().AddVideoChannel, main.Actions().AddVideo }) {
        SCOPED_TRACE(item->text().toStdString());
        prompter.ExpectDialog(
            "FrmNewAlbum", typeAndOk(item == main.Actions().AddVideo ? "v" : "c"));
        prompter.ExpectOpenFile(std::nullopt);
        emit item->triggered(false); // hidden items: the command itself
        ASSERT_FALSE(prompter.Choices().empty());
        const QStringList entries
            = QString::fromStdString(prompter.Choices().back().filter).split(QStringLiteral(";;"));
        ASSERT_EQ(entries.size(), 27);
        EXPECT_TRUE(
            entries[0].startsWith(QStringLiteral("AVI (Audio Video Interleave) (*.avi) (")));
        EXPECT_TRUE(entries[11].contains(QStringLiteral("*.[mM][pP]4")));
        EXPECT_TRUE(entries[26].startsWith(QStringLiteral("NSV (Nullsoft Video) (*.nsv)")));
        ASSERT_TRUE(main.SelectTreeNode(NodeNamed("Target")));
    }
}

// At the panel's default width every frame fits: none is laid out below its own minimum
// size, every tab of its pages shows, no spin box is squashed and no one-line text scrolls.
TEST_F(ProgramWiring, EveryFrameIsReadableAtThePanelsDefaultSize)
{
    uitest::ScriptedPrompter prompter;
    const std::string project = WriteProject();
    TFrmMain& main = Start();
    OpenThroughTheDialog(prompter, project);
    auto* scroll = main.findChild<QScrollArea*>(QStringLiteral("sb_Parameters"));
    ASSERT_NE(scroll, nullptr);
    const auto readable = [](QWidget& frame) {
        EXPECT_GE(frame.width(), frame.minimumSizeHint().width());
        EXPECT_GE(frame.height(), frame.minimumSizeHint().height());
        const auto pagesOf = frame.findChildren<QTabWidget*>();
        for (QTabWidget* pages : pagesOf)
            for (int page = 0; page < pages->count(); ++page) {
                pages->setCurrentIndex(page);
                QApplication::processEvents();
                const QTabBar* bar = pages->tabBar();
                EXPECT_LE(bar->tabRect(bar->count() - 1).right(), bar->width())
                    << pages->objectName().toStdString();
                for (QAbstractSpinBox* spin :
                    pages->widget(page)->findChildren<QAbstractSpinBox*>())
                    if (spin->isVisible())
                        EXPECT_GE(spin->height(), spin->minimumSizeHint().height())
                            << spin->objectName().toStdString();
            }
        for (QPlainTextEdit* memo : frame.findChildren<QPlainTextEdit*>())
            if (memo->isVisible() && memo->lineWrapMode() == QPlainTextEdit::NoWrap)
                EXPECT_FALSE(memo->verticalScrollBar()->isVisible())
                    << memo->objectName().toStdString();
    };
    for (const char* node : { "Target", "holiday", "a.jpg", "story", "wall", "clip" }) {
        SCOPED_TRACE(node);
        ASSERT_TRUE(main.SelectTreeNode(NodeNamed(node)));
        QApplication::processEvents();
        TKivoW_AttributeFrame* frame = ShownFrame();
        ASSERT_NE(frame, nullptr);
        // The default width fits the widest frame: nothing scrolls sideways.
        EXPECT_GE(scroll->viewport()->width(), frame->minimumSizeHint().width());
        readable(*frame);
    }
    prompter.ExpectDialog("FrmOptions", [&](QDialog& shown) {
        auto& options = dynamic_cast<TFrmOptions&>(shown);
        const TAlbarixData& data = options.Data();
        const std::vector<TKivo_Node*> nodes = { data.WindowsEditorOption(), data.PublishOption(),
            data.ImportOption(), data.ImagePanel(), data.FTPServers() };
        for (TKivo_Node* node : nodes) {
            SCOPED_TRACE(node->Name());
            options.Tree()->setCurrentIndex(options.Tree()->Get(node));
            QApplication::processEvents();
            TKivoWAPanel* panel = options.findChild<TKivoWAPanel*>(QStringLiteral("OptionsPanel"));
            EXPECT_TRUE(panel != nullptr && panel->Frame() != nullptr);
            if (panel != nullptr && panel->Frame() != nullptr)
                readable(*panel->Frame());
        }
        options.bt_CancelClick();
        return shown.result();
    });
    Trigger(main.Actions().Options);
}

// A click on a column's header sorts the publish window's log by it; newest first to begin with.
TEST_F(ProgramWiring, ThePublishLogSortsByTheColumnClicked)
{
    TFrmMain& main = Start();
    auto* publish = qobject_cast<publishwin::TfrmPublish*>(forms_->Form("TfrmPublish"));
    ASSERT_NE(publish, nullptr);
    for (const char* text : { "b second", "c third", "a fourth" })
        main.Log().AddLog(LK_INFO, text);
    publish->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(publish));
    publish->InfoLog->UpdateRowCount();
    QTableView* list = publish->vst_infolog;
    const auto textAt
        = [list](int row) { return list->model()->index(row, 1).data().toString().toStdString(); };
    const int rows = list->model()->rowCount();
    ASSERT_GE(rows, 3);
    EXPECT_EQ(textAt(0), "a fourth");
    QHeaderView* header = list->horizontalHeader();
    const auto clickHeader = [header](int section) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(section) + 5, header->height() / 2));
    };
    clickHeader(1);
    std::vector<std::string> texts;
    for (int row = 0; row < rows; ++row)
        texts.push_back(textAt(row));
    EXPECT_TRUE(std::is_sorted(texts.begin(), texts.end())) << testing::PrintToString(texts);
    clickHeader(1);
    EXPECT_LE(textAt(1), textAt(0));
    clickHeader(0);
    clickHeader(0);
    EXPECT_EQ(header->sortIndicatorSection(), 0);
    EXPECT_EQ(
        textAt(0), header->sortIndicatorOrder() == Qt::DescendingOrder ? "a fourth" : textAt(0));
    publish->hide();
}
