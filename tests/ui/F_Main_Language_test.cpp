// The main window's part of a language change and its update-check handlers, on the program's
// windows: the option nodes and the publish window take the new texts, the permission
// settings decide whether the update site is asked at all, an update offer opens the download
// page and ends the program, and the outcome of a check is written to the log file.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "../services/updater/HttpTestServer.h"
#include "AlbarixForms.h"
#include "C_NetUpdater.h"
#include "F_AllowCheckUpdate.h"
#include "F_Main.h"
#include "F_NewServer.h"
#include "F_Options.h"
#include "LocaliserSupport.h"
#include "Registry.h"
#include "U_AlbarixData.h"
#include "U_KivoWAO_FTPServer.h"
#include "U_KivoZarn_FTPServers.h"
#include "U_KivoZarn_Options.h"
#include "U_KivoZarn_PublishOption.h"
#include "U_KivoZarn_WindowsEditorOption.h"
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
    TFrmMain& Start()
    {
        forms_ = std::make_unique<forms::ApplicationForms>(std::vector<std::string> {});
        TFrmMain& main = forms_->Main();
        main.show();
        EXPECT_TRUE(PumpUntil([&] { return main.Initialized(); }));
        return main;
    }
    std::unique_ptr<forms::ApplicationForms> forms_;
    fs::path savedCwd_;
};

} // namespace

// A language change after start-up renames the option nodes (in the application's options and
// in the options dialog's tree) and the publish window; back to English, the English names.
TEST_F(ProgramWindows, LanguageChangeRenamesTheOptionNodesAndThePublishWindow)
{
    uitest::WriteFrenchTranslation(uitest::TestFolder() + "/Lang",
        { { { "Main Window", "Fen\xc3\xaatre principale" }, { "Publishing", "Publication" },
              { "FTP Servers", "Serveurs FTP" } },
            {} });
    TFrmMain& main = Start();
    TLocaliser& localiser = main.Localizer();
    ASSERT_GE(localiser.locale_files().Count(), 1u);
    TLocale_file* french = &localiser.locale_files().Items(0);

    QWidget publish;
    main.SetPublishWindow(&publish, nullptr);
    localiser.set_selected(nullptr);
    EXPECT_EQ(AlbarixData()->WindowsEditorOption()->DisplayName(), "Main Window");
    // The publish item as the component translation leaves it.
    main.Actions().Publish->setText(QStringLiteral("Publier"));
    localiser.set_selected(french);
    EXPECT_EQ(AlbarixData()->WindowsEditorOption()->DisplayName(), "Fen\xc3\xaatre principale");
    EXPECT_EQ(AlbarixData()->PublishOption()->DisplayName(), "Publication");
    EXPECT_EQ(AlbarixData()->FTPServers()->DisplayName(), "Serveurs FTP");
    EXPECT_EQ(
        AlbarixData()->Options()->DisplayName(), main.Actions().Options->text().toStdString());
    EXPECT_EQ(publish.windowTitle().toStdString(), "Publier");

    auto* options = dynamic_cast<TFrmOptions*>(forms_->Form("TFrmOptions"));
    ASSERT_NE(options, nullptr);
    const QModelIndex entry = options->Tree()->Get(options->Data().PublishOption());
    ASSERT_TRUE(entry.isValid());
    EXPECT_EQ(entry.data(Qt::DisplayRole).toString().toStdString(), "Publication");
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
