// The main window's part of a language change and its update-check handlers, on the program's
// windows: the option nodes and the publish window take the new texts, the permission
// settings decide whether the update site is asked at all, an update offer opens the download
// page and ends the program, and the outcome of a check is written to the log file.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "../../updater/HttpTestServer.h"
#include "AlbarixForms.h"
#include "C_NetUpdater.h"
#include "F_About.h"
#include "F_AllowCheckUpdate.h"
#include "F_Main.h"
#include "F_MainCommands.h"
#include "F_NewServer.h"
#include "F_Options.h"
#include "LocaliserSupport.h"
#include "MainNodeViews.h"
#include "PhotoObjectPalette.h"
#include "PhotoProjectSupport.h"
#include "QtComponents.h"
#include "Registry.h"
#include "U_AlbarixData.h"
#include "U_KivoWAO_FTPServer.h"
#include "U_KivoWA_AlbumRenderer.h"
#include "U_KivoW_AttributeFrame.h"
#include "U_KivoZarn_FTPServers.h"
#include "U_KivoZarn_ImagePanel.h"
#include "U_KivoZarn_Options.h"
#include "U_KivoZarn_PublishOption.h"
#include "U_KivoZarn_WindowsEditorOption.h"
#include "U_Kivo_AlbumKinds.h"
#include "U_Kivo_BoxListRenderer.h"
#include "U_Kivo_Server.h"
#include "U_Localiser.h"
#include "U_Morb3_StructView.h"
#include "UiTestSupport.h"
#include <QLineEdit>

namespace fs = std::filesystem;

namespace {

bool PumpUntil(const std::function<bool()>& done, int milliseconds = 15000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < milliseconds)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

void WriteDWord(const char* key, const char* name, std::uint32_t value)
{
    platform::Registry registry(platform::RegRoot::HKCU);
    ASSERT_TRUE(registry.OpenKey(key, true));
    ASSERT_TRUE(registry.WriteDWord(name, value));
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The program's windows, started as the program starts them, in the test's own folder.
class ProgramWindows : public ::testing::Test {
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
    }
    using Catalogue = std::vector<std::pair<std::string, std::string>>;
    // Starts the program's windows; the program's localiser knows the component paths of
    // `catalogue` (path, English) in place of the program's own catalogue and translations.
    TFrmMain& Start(const Catalogue& catalogue = {})
    {
        forms_ = std::make_unique<forms::ApplicationForms>(std::vector<std::string> {});
        TFrmMain& main = forms_->Main();
        main.Localizer().set_program_folder(uitest::TestFolder() + "/no-catalogue");
        main.Localizer().shipped_folder.clear();
        uitest::AddComponentPaths(main.Localizer(), catalogue);
        main.show();
        EXPECT_TRUE(PumpUntil([&] { return main.Initialized(); }));
        return main;
    }
    std::unique_ptr<forms::ApplicationForms> forms_;
    fs::path savedCwd_;
};

} // namespace

// A language change after start-up renames the main window's menu items by their component
// paths, the option nodes (in the application's options and in the options dialog's tree) and
// the windows whose captions repeat a menu item: the publish window and the options dialog.
TEST_F(ProgramWindows, LanguageChangeRenamesTheMenusOptionNodesAndThePublishWindow)
{
    const uitest::FrenchTexts french { { { "Main Window", "Fen\xc3\xaatre principale" },
                                           { "Publishing", "Publication" },
                                           { "FTP Servers", "Serveurs FTP" } },
        { { "FrmMain.xi_publish.Caption", "Publier" },
            { "FrmMain.xi_options.Caption", "Pr\xc3\xa9\x66\xc3\xa9rences" } } };
    uitest::WriteFrenchTranslation(uitest::TestFolder() + "/Lang", french);
    TFrmMain& main = Start({ { "FrmMain.xi_publish.Caption", "Publish" },
        { "FrmMain.xi_options.Caption", "Options" } });
    TLocaliser& localiser = main.Localizer();
    ASSERT_GE(localiser.locale_files().Count(), 1u);
    TLocale_file* frenchFile = &localiser.locale_files().Items(0);
    QWidget* publish = forms_->Form("TfrmPublish");
    auto* options = dynamic_cast<TFrmOptions*>(forms_->Form("TFrmOptions"));
    ASSERT_NE(publish, nullptr);
    ASSERT_NE(options, nullptr);

    localiser.set_selected(nullptr);
    EXPECT_EQ(AlbarixData()->WindowsEditorOption()->DisplayName(), "Main Window");
    EXPECT_EQ(main.Actions().Publish->text().toStdString(), "Publish");
    EXPECT_EQ(publish->windowTitle().toStdString(), "Publish");
    localiser.set_selected(frenchFile);
    EXPECT_EQ(main.Actions().Publish->text().toStdString(), "Publier");
    EXPECT_EQ(main.Actions().Options->text().toStdString(), "Pr\xc3\xa9\x66\xc3\xa9rences");
    EXPECT_EQ(AlbarixData()->WindowsEditorOption()->DisplayName(), "Fen\xc3\xaatre principale");
    EXPECT_EQ(AlbarixData()->PublishOption()->DisplayName(), "Publication");
    EXPECT_EQ(AlbarixData()->FTPServers()->DisplayName(), "Serveurs FTP");
    EXPECT_EQ(AlbarixData()->Options()->DisplayName(), "Pr\xc3\xa9\x66\xc3\xa9rences");
    EXPECT_EQ(publish->windowTitle().toStdString(), "Publier");
    EXPECT_EQ(options->windowTitle().toStdString(), "Pr\xc3\xa9\x66\xc3\xa9rences");

    const QModelIndex entry = options->Tree()->Get(options->Data().PublishOption());
    ASSERT_TRUE(entry.isValid());
    EXPECT_EQ(entry.data(Qt::DisplayRole).toString().toStdString(), "Publication");
}

// The other steps of a language change, each on the program's windows and both ways (English,
// then French): the start page's navigation panel again in its first state (with the menu
// item it names), the shared buttons of the eleven dialogs, the twins of menu items (toolbar
// hint, palette cell, the "Edit" item, the about box's link), the shared texts of the editor frames
// and the "Size" label of both thumbnail-size frames.
TEST_F(ProgramWindows, LanguageChangeReachesTheDialogsTwinsAndFrames)
{
    const uitest::FrenchTexts french { { { "OK", "D'accord" }, { "Cancel", "Annuler" },
                                           { "Size", "Taille" },
                                           { "General", "G\xc3\xa9n\xc3\xa9ral" },
                                           { "Edit",
                                               "\xc3\x89"
                                               "dition" } },
        { { "FrmMain.xi_createnewalbum.Caption", "Nouvel album" },
            { "FrmMain.xi_addalbum.Caption", "Ajouter un album" },
            { "FrmMain.xi_addmorewebspace.Caption", "Plus d'espace web" } } };
    uitest::WriteFrenchTranslation(uitest::TestFolder() + "/Lang", french);
    TFrmMain& main = Start({ { "FrmMain.xi_createnewalbum.Caption", "Create new album" },
        { "FrmMain.xi_addalbum.Caption", "Add album" },
        { "FrmMain.xi_addmorewebspace.Caption", "Add more web space" } });
    TLocaliser& localiser = main.Localizer();
    ASSERT_GE(localiser.locale_files().Count(), 1u);
    TLocale_file* frenchFile = &localiser.locale_files().Items(0);

    const char* dialogs[] = { "TFrmProperties", "TFrmOptions", "TFrmNewServer", "TFrmBuy",
        "TFrmSelectAlbum", "TFrmNewAlbum", "TfrmPublish", "TfrmPublished", "TFrmAddLoginPassword",
        "TfrmUpdatePreview", "TfrmNewProject" };
    const auto text = [](QObject* object) {
        if (auto* button = qobject_cast<QAbstractButton*>(object))
            return button->text().toStdString();
        if (auto* label = qobject_cast<QLabel*>(object))
            return label->text().toStdString();
        return std::string("(none)");
    };
    const struct {
        TLocale_file* file;
        const char *ok, *cancel, *size, *general, *newAlbum, *addAlbum, *webSpace, *edit;
    } languages[] = {
        { nullptr, "OK", "Cancel", "Size", "General", "Create new album", "Add album",
            "Add more web space", "Edit" },
        { frenchFile, "D'accord", "Annuler", "Taille", "G\xc3\xa9n\xc3\xa9ral", "Nouvel album",
            "Ajouter un album", "Plus d'espace web",
            "\xc3\x89"
            "dition" },
    };
    for (const auto& language : languages) {
        SCOPED_TRACE(language.ok);
        localiser.set_selected(language.file);

        auto* nav = qobject_cast<QLabel*>(uikit::FindNamedChild(main, "htl_Nav"));
        ASSERT_NE(nav, nullptr);
        EXPECT_TRUE(nav->text().contains(QString::fromUtf8(language.newAlbum)))
            << nav->text().toStdString();

        for (const char* name : dialogs) {
            SCOPED_TRACE(name);
            QWidget* dialog = forms_->Form(name);
            ASSERT_NE(dialog, nullptr);
            QObject* ok = uikit::FindNamedChild(*dialog, "bt_ok");
            QObject* cancel = uikit::FindNamedChild(*dialog, "bt_cancel");
            EXPECT_TRUE(ok != nullptr || cancel != nullptr);
            EXPECT_EQ(ok != nullptr ? text(ok) : std::string(language.ok), language.ok);
            EXPECT_EQ(
                cancel != nullptr ? text(cancel) : std::string(language.cancel), language.cancel);
        }

        const auto* toolAddAlbum
            = qobject_cast<QAction*>(uikit::FindNamedChild(main, commands::kToolAddAlbum));
        ASSERT_NE(toolAddAlbum, nullptr);
        EXPECT_EQ(toolAddAlbum->toolTip().toStdString(), language.addAlbum);
        EXPECT_EQ(main.Palette()->CellHint(0, 1).toStdString(), language.addAlbum);
        EXPECT_EQ(main.Actions().WindowEdit->text().toStdString(), language.edit);
        auto* about = dynamic_cast<TFrmAbout*>(forms_->Form("TFrmAbout"));
        ASSERT_NE(about, nullptr);
        EXPECT_EQ(about->lb_buy->text().toStdString(), language.webSpace);

        int generalPages = 0;
        for (TKivoW_AttributeFrame* frame : main.findChildren<TKivoW_AttributeFrame*>()) {
            SCOPED_TRACE(frame->ClassName());
            if (auto* renderer = dynamic_cast<TKivoWA_AlbumRendererBase*>(frame)) {
                EXPECT_EQ(renderer->lb_size->text().toStdString(), language.size);
            }
            auto* page = qobject_cast<QWidget*>(uikit::FindNamedChild(*frame, "ts_general"));
            auto* tabs = page != nullptr && page->parentWidget() != nullptr
                ? qobject_cast<QTabWidget*>(page->parentWidget()->parentWidget())
                : nullptr;
            if (tabs != nullptr) {
                ++generalPages;
                EXPECT_EQ(tabs->tabText(tabs->indexOf(page)).toStdString(), language.general);
            }
        }
        // The album, slide, image-wall, 3D-wall, slide-show and video-album frames.
        EXPECT_GE(generalPages, 5);
        EXPECT_EQ(main.findChildren<TKivoWA_AlbumRendererBase*>().size(), 2);
    }
}

// The update check on a loopback HTTP server: what the permission settings let through, the
// offer of an update, and the log records of the outcome.
class UpdateCheck : public ProgramWindows {
protected:
    void SetUp() override
    {
        ProgramWindows::SetUp();
        www_ = uitest::TestFolder() + "/www";
        fs::create_directories(www_ + "/updates");
        server_.emplace(www_, uitest::TestFolder() + "/server.log");
        ASSERT_TRUE(server_->Running()) << server_->Error();
    }
    void TearDown() override
    {
        ProgramWindows::TearDown();
        server_.reset();
    }
    void Serve(const std::string& controlFile)
    {
        std::ofstream(www_ + "/updates/albarix.htm", std::ios::binary) << controlFile;
    }
    // Starts the program's windows and runs one forced check against the server; `asked`
    // becomes the permission's answer once it was given.
    TFrmMain& StartAndCheck()
    {
        TFrmMain& main = Start();
        TNetUpdater& updater = main.NetUpdater();
        const TUpdateRequestEvent request = updater.OnUpdateCheckRequest;
        updater.OnUpdateCheckRequest = [this, request](TNetUpdater& sender, bool& canUpdate) {
            request(sender, canUpdate);
            asked = canUpdate;
        };
        const TUpdateCheckReportEvent report = updater.OnUpdateCheckReport;
        updater.OnUpdateCheckReport = [this, report](TNetUpdater& sender, bool available) {
            ended = true;
            report(sender, available);
        };
        const TUpdateCheckFailureEvent failure = updater.OnUpdateCheckFailure;
        updater.OnUpdateCheckFailure
            = [this, failure](TNetUpdater& sender, const std::string& reason, int code) {
                  ended = true;
                  failure(sender, reason, code);
              };
        updater.SetWebBaseForUpdateFiles(server_->Address() + "/updates/");
        updater.SetDownloadPage("https://download.example/albarix");
        updater.StartDelay = std::chrono::milliseconds(0);
        updater.CheckUpdate(true);
        return main;
    }
    // The log file of the session, as another program reads it.
    std::string LogText() const
    {
        for (const auto& entry : fs::recursive_directory_iterator(uitest::TestFolder()))
            if (entry.path().filename() == "Albarix.log")
                return ReadFile(entry.path());
        return {};
    }
    std::optional<bool> asked;
    bool ended = false;
    std::string www_;
    std::optional<HttpTestServer> server_;
};

TEST_F(UpdateCheck, WithoutPermissionNothingIsAskedOrSent)
{
    WriteDWord("Software\\Corvantis\\Albarix", "ShowAllowCheckUpdate", 0);
    WriteDWord("Software\\Corvantis\\Albarix\\Update", "AllowCheck", 0);
    Serve("99.0.0.0\n");
    uitest::ScriptedPrompter script; // any question fails the test
    TFrmMain& main = StartAndCheck();
    ASSERT_TRUE(PumpUntil([this] { return asked.has_value(); }));
    EXPECT_FALSE(*asked);
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(server_->Requests(), 0);
    EXPECT_TRUE(script.Asked().empty());
    EXPECT_TRUE(main.isVisible());
}

// With "ShowAllowCheckUpdate" at 1 (or not set) the permission dialog asks; No keeps the site
// unasked, Yes lets the check go on.
TEST_F(UpdateCheck, ThePermissionDialogAsksFirst)
{
    for (const bool yes : { false, true }) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        WriteDWord("Software\\Corvantis\\Albarix", "ShowAllowCheckUpdate", 1);
        Serve("0.0.0.0\n");
        const int requestsBefore = server_->Requests();
        asked.reset();
        ended = false;
        uitest::ScriptedPrompter script;
        script.ExpectDialog("Frm_AllowCheckUpdate", [yes](QDialog& dialog) {
            auto& ask = dynamic_cast<TFrm_AllowCheckUpdate&>(dialog);
            (yes ? ask.BtYes : ask.BtNo)->click();
            return dialog.result();
        });
        StartAndCheck();
        ASSERT_TRUE(PumpUntil([this] { return asked.has_value(); }));
        EXPECT_EQ(*asked, yes);
        if (yes)
            EXPECT_TRUE(PumpUntil([this] { return ended; }));
        else
            PumpUntil([] { return false; }, 300);
        EXPECT_EQ(server_->Requests() - requestsBefore, yes ? 1 : 0);
        forms_.reset();
    }
}

TEST_F(UpdateCheck, AnUpdateOfferOpensTheDownloadPageAndEndsTheProgram)
{
    WriteDWord("Software\\Corvantis\\Albarix", "ShowAllowCheckUpdate", 0);
    Serve("99.0.0.0\n");
    uitest::ScriptedPrompter script;
    uitest::RecordingOpener opener;
    script.ExpectMessage("An updated version is available on Internet.\r\nDo you want to open "
                         "the download page ?",
        platform::IDYES);
    TFrmMain& main = StartAndCheck();
    ASSERT_TRUE(PumpUntil([&] { return ended; }));
    EXPECT_EQ(server_->Requests(), 1);
    EXPECT_EQ(opener.Opened(), std::vector<std::string> { "https://download.example/albarix" });
    EXPECT_FALSE(main.isVisible());
}

TEST_F(UpdateCheck, TheOutcomeIsWrittenToTheLogFile)
{
    WriteDWord("Software\\Corvantis\\Albarix", "ShowAllowCheckUpdate", 0);
    {
        Serve("0.0.0.0\n");
        TFrmMain& main = StartAndCheck();
        ASSERT_TRUE(PumpUntil([&] { return ended; }));
        EXPECT_TRUE(main.isVisible());
        forms_.reset();
        EXPECT_NE(LogText().find("AUTOUPDATE: no new version is available"), std::string::npos)
            << LogText();
    }
    {
        fs::remove(www_ + "/updates/albarix.htm");
        ended = false;
        StartAndCheck();
        ASSERT_TRUE(PumpUntil([&] { return ended; }));
        forms_.reset();
        EXPECT_NE(LogText().find("AUTOUPDATE : The update site is not reachable. (404 - "),
            std::string::npos)
            << LogText();
    }
}

// In the program, the options dialog adds a saved target through the "Add server" dialog (a
// duplicate name is refused and the dialog asked again) and shows a saved target in the
// saved-target frame.
TEST_F(ProgramWindows, OptionsAddTargetsThroughTheAddServerDialog)
{
    Start();
    auto* options = dynamic_cast<TFrmOptions*>(forms_->Form("TFrmOptions"));
    ASSERT_NE(options, nullptr);
    {
        TAlbarixData data;
        std::unique_ptr<TKivo_Node> home = New<TKivo_Server>();
        home->SetName("Home");
        ASSERT_TRUE(data.FTPServers()->Add(home));
        AlbarixData()->Assign(data);
    }
    const auto typeName = [](const char* name) {
        return [name](QDialog& dialog) {
            auto& add = dynamic_cast<TFrmNewServer&>(dialog);
            // Typed as the user types (the dialog shows the name entered last).
            add.Frame()->ed_ftp_name->selectAll();
            QTest::keyClicks(add.Frame()->ed_ftp_name, QString::fromUtf8(name));
            add.bt_ok->click();
            return dialog.result();
        };
    };
    uitest::ScriptedPrompter script;
    script.ExpectDialog("FrmOptions", [&](QDialog&) {
        script.ExpectDialog("FrmNewServer", typeName("HOME"));
        script.ExpectMessage("A server with that name already exists.", platform::IDOK);
        script.ExpectDialog("FrmNewServer", typeName("Studio"));
        options->AddServer(0);
        const TKivoZarn_FTPServers& targets = *options->Data().FTPServers();
        EXPECT_EQ(targets.GetChildCount(), 2);
        TKivo_Node* studio = targets.GetChild(1);
        EXPECT_EQ(studio->Name(), "Studio");
        options->Tree()->setCurrentIndex(options->Tree()->Get(studio));
        EXPECT_EQ(options->Panel()->Frame(), options->ServerFrame());
        EXPECT_EQ(options->ServerFrame()->Node(), studio);
        options->bt_OKClick();
        return options->result();
    });
    EXPECT_EQ(options->ShowModal(-1), TFrmOptions::kResultOK);
    ASSERT_EQ(AlbarixData()->FTPServers()->GetChildCount(), 2);
    EXPECT_EQ(AlbarixData()->FTPServers()->GetChild(1)->Name(), "Studio");
}

// Tools > Options on the program's windows: the image panel's borders changed in the dialog
// reach the renderer of every album of every open project as soon as OK is given; Cancel
// changes none of them.
TEST_F(ProgramWindows, OptionsBordersReachEveryOpenAlbumOnOk)
{
    TFrmMain& main = Start();
    auto* options = dynamic_cast<TFrmOptions*>(forms_->Form("TFrmOptions"));
    ASSERT_NE(options, nullptr);
    std::vector<TKivo_Album*> albums;
    for (const std::string project : { "first", "second" }) {
        TKivo_Project* made = uitest::AddBoundProject(*main.Engine());
        TKivo_Server* target = uitest::AddTarget(*made);
        for (const char* album : { "-a", "-b" })
            albums.push_back(uitest::AddPhotoAlbum(*target, project + album, {}, {}));
        main.SetCurrentProject(made);
    }
    main.Views()->FlushCommands();

    const struct {
        bool ok;
        double width;
        TColor4b colour;
    } cases[] = { { false, 9, MakeColor4b(200, 10, 20, 255) },
        { true, 6, MakeColor4b(10, 200, 30, 255) } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ok ? "OK" : "Cancel");
        struct Borders {
            float width, selected;
            TColor4b colour;
        };
        std::vector<Borders> before;
        for (TKivo_Album* album : albums)
            before.push_back(
                { album->Renderer()->DefaultBorderWidth(), album->Renderer()->SelectedBorderWidth(),
                    album->Renderer()->DefaultBorderColor() });
        ASSERT_NE(before.front().width, float(c.width));
        uitest::ScriptedPrompter script;
        script.ExpectDialog("FrmOptions", [&](QDialog&) {
            TKivoZarn_ImagePanel& panel = *options->Data().ImagePanel();
            panel.SetDefaultBorderWidth(c.width);
            panel.SetDefaultBorderColor(c.colour);
            panel.SetSelectedBorderWidth(c.width + 1);
            c.ok ? options->bt_OKClick() : options->bt_CancelClick();
            return options->result();
        });
        main.Actions().Options->trigger();
        EXPECT_TRUE(script.Asked().size() == 1);
        for (std::size_t i = 0; i < albums.size(); ++i) {
            SCOPED_TRACE(albums[i]->Name());
            const TKivo_BoxListRenderer& renderer = *albums[i]->Renderer();
            EXPECT_FLOAT_EQ(renderer.DefaultBorderWidth(), c.ok ? float(c.width) : before[i].width);
            EXPECT_FLOAT_EQ(
                renderer.SelectedBorderWidth(), c.ok ? float(c.width + 1) : before[i].selected);
            EXPECT_TRUE(
                Color4bEqual(renderer.DefaultBorderColor(), c.ok ? c.colour : before[i].colour));
        }
    }
}
