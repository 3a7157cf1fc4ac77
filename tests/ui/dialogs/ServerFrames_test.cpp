// The publish-target frames and the dialogs that host them: the project frame's undoable edits,
// its lists of saved targets and page changes; the saved-target frame's setters and template
// entries; the port rule of both; the "Add server" dialog's template choice with its link and
// the "Server Properties" dialog's offer to keep a corrected target.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include "AppEventHub.h"
#include "Component.h"
#include "F_Buy.h"
#include "F_NewServer.h"
#include "F_Publish.h"
#include "F_ServerProperties.h"
#include "HostingService.h"
#include "LocaliserSupport.h"
#include "SavedServersSupport.h"
#include "ServerFrameKit.h"
#include "TestSupport.h"
#include "U_AlbarixEngine.h"
#include "U_Kivo.h"
#include "U_KivoWAO_FTPServer.h"
#include "U_KivoWA_Server.h"
#include "U_Kivo_AlbarixProjectProperties.h"
#include "U_Kivo_Project.h"
#include "U_Kivo_Server.h"
#include "U_LogComponent.h"
#include "UiTestSupport.h"

namespace {

using uitest::SavedServer;

// One table for both frames' port rule: only a whole number from 1 to 65535 is a port; any
// other text leaves the stored port and shows it again.
struct PortCase {
    // Text put into the port box of a target whose stored port is 2121 beforehand.
    const char* typed;
    int stored;
    const char* shown;
};
// 0 and 65536 lie just outside the two ends of the range, so both fall back to 2121. Blanks around
// 65535 are accepted: the number is stored and the box keeps the text as typed.
const PortCase kPortCases[] = {
    { "21", 21, "21" },
    { "0", 2121, "2121" },
    { "65536", 2121, "2121" },
    { "abc", 2121, "2121" },
    { " 65535 ", 65535, " 65535 " },
};

// A saved FTP target shown in the frame on a panel with a plain engine, as the options show it.
class SavedTargetFrame : public ::testing::Test {
protected:
    // The engine is set and the frame placed on the panel before Bind(), because binding is what
    // brings the target's values into the boxes.
    void SetUp() override
    {
        server = New<TKivo_Server>();
        server->SetName("Home");
        server->SetServerType(0);
        server->SetHost("ftp.example.org");
        server->SetPort(2121);
        server->SetUser("ann");
        server->SetPasswd("secret");
        server->SetFolder("/www");
        server->SetServerName("Home server");
        panel.SetEngine(&engine);
        // Handed to the panel by check(); the fixture keeps a plain pointer for access and does
        // not delete the frame.
        frame = new TKivoWAO_FTPServer;
        panel.check(frame);
        panel.resize(442, 334);
        panel.show();
        panel.Bind(server.get());
    }

    // Engine and target are declared before the panel that refers to them, so they are destroyed
    // after it.
    TKivo engine;
    std::unique_ptr<TKivo_Server> server;
    TKivoWAPanel panel;
    TKivoWAO_FTPServer* frame = nullptr;
};

// The keys go through the real widgets, so this covers the path from a box to the target. A new
// name is written to the name and the server name, and appears in the hosting page's name box too.
TEST_F(SavedTargetFrame, LoadsTheTargetAndWritesWhatTheUserTypes)
{
    EXPECT_EQ(frame->pc_parameters->currentIndex(), serverframes::kFtpPage);
    EXPECT_EQ(frame->ed_ftp_name->text(), "Home");
    EXPECT_EQ(frame->ed_FTPPort->text(), "2121");
    EXPECT_EQ(frame->ed_FTPPasswd->echoMode(), QLineEdit::Password);

    // With the old text selected, the first key replaces it; otherwise "bob" would be added to
    // "ann".
    frame->ed_FTPUser->selectAll();
    QTest::keyClicks(frame->ed_FTPUser, "bob");
    frame->ed_ftp_name->selectAll();
    QTest::keyClicks(frame->ed_ftp_name, "Office");
    EXPECT_EQ(server->User(), "bob");
    EXPECT_EQ(server->GetName(), "Office");
    EXPECT_EQ(server->ServerName(), "Office");
    EXPECT_EQ(frame->ed_zarn_name->text(), "Office");
}

// The page decides the server type: local is -1, FTP is 0 and hosting is 1. The target keeps its
// name through these changes, while its port and folder are set to suit the new kind.
TEST_F(SavedTargetFrame, PageChangesMakeTheTargetOfThatKind)
{
    // This text stays in the box while the local page is shown. On the way back to FTP the box is
    // read, so the port becomes 21 and not the 2121 stored earlier.
    frame->ed_FTPPort->setText("abc");
    frame->pc_parameters->setCurrentIndex(serverframes::kLocalPage);
    EXPECT_EQ(server->ServerType(), -1);
    EXPECT_EQ(server->GetName(), "Home");
    frame->pc_parameters->setCurrentIndex(serverframes::kFtpPage);
    EXPECT_EQ(server->ServerType(), 0);
    EXPECT_EQ(server->Port(), 21) << "a box holding no port gives the FTP default";
    frame->pc_parameters->setCurrentIndex(serverframes::kHostingPage);
    EXPECT_EQ(server->ServerType(), 1);
    // A hosting target has no folder of its own choosing, so the change empties it.
    EXPECT_EQ(server->Folder(), "");
    EXPECT_EQ(server->ServerName(), "Home server") << "a page change leaves the display name";
}

TEST_F(SavedTargetFrame, ATemplateEntryIsReadOnlyButForItsMainMenuBox)
{
    server->SetTemplate(true);
    // Starts unticked, so that the single click below must turn the value to true.
    server->SetAutoMenu(false);
    // The target was changed directly, not through the frame, so the frame has to be told to read
    // it again.
    frame->refresh();
    for (QLineEdit* box : frame->findChildren<QLineEdit*>())
        EXPECT_FALSE(box->isEnabled()) << box->objectName().toStdString();
    EXPECT_FALSE(frame->pc_parameters->tabBar()->isEnabled());
    ASSERT_TRUE(frame->cb_menu->isEnabled());
    frame->cb_menu->click();
    EXPECT_TRUE(server->AutoMenu());

    // Taking the mark away has to enable the boxes and tabs again, not just leave them as the
    // template set them.
    server->SetTemplate(false);
    frame->refresh();
    EXPECT_TRUE(frame->ed_FTPHost->isEnabled());
    EXPECT_TRUE(frame->pc_parameters->tabBar()->isEnabled());
}

TEST_F(SavedTargetFrame, TheFolderButtonTakesTheChosenFolder)
{
    frame->pc_parameters->setCurrentIndex(serverframes::kLocalPage);
    uitest::ScriptedPrompter prompter;
    // The answers are used in this order: the first click gets a folder, the second a cancelled
    // choice, which must leave the first folder in place.
    prompter.ExpectFolder(std::string("/home/ann/albums"));
    prompter.ExpectFolder(std::nullopt);
    frame->bt_SelectFolder->click();
    EXPECT_EQ(server->Folder(), "/home/ann/albums");
    EXPECT_EQ(frame->ed_LocalFolder->text(), "/home/ann/albums");
    frame->bt_SelectFolder->click();
    EXPECT_EQ(server->Folder(), "/home/ann/albums");
}

// The "Add server" dialog with a provider's template among the saved targets.
class NewServerDialog : public ::testing::Test {
protected:
    // The order matters to the tests: "Mine" is entry 0 and the template is entry 1, which they
    // reach as saved.At(1). Both exist before the dialog is activated.
    void SetUp() override
    {
        saved.Add({ .name = "Mine", .serverType = 0 });
        saved.Add({ .name = "Provider",
            .serverType = 0,
            .isTemplate = true,
            .port = 990,
            .link = "https://provider.example.com/signup",
            .linkLabel = "Sign up at Provider" });
        dialog.AppEventActivate();
    }

    // Shows the dialog and runs `act` on it while it is up.
    int Show(std::function<int(QDialog&)> act)
    {
        // The prompter has to exist before ShowModal(), which then runs the callback for the
        // dialog of this name. It lasts for one showing, so each call starts with fresh
        // expectations.
        uitest::ScriptedPrompter prompter;
        prompter.ExpectDialog("FrmNewServer", std::move(act));
        return dialog.ShowModal();
    }

    // Declared before the dialog, so the saved entries are still there when the dialog is
    // destroyed.
    uitest::SavedServers saved;
    TFrmNewServer dialog;
};

// Goes through the steps of a user: open the list, choose, follow the link, confirm. The dialog
// ends up with a copy of the template that keeps its name and port.
TEST_F(NewServerDialog, ATemplateChosenShowsItsLinkAndKeepsItsName)
{
    uitest::RecordingOpener opener;
    const int result = Show([&](QDialog&) {
        dialog.cb_servertemplateDropDown();
        // Two targets are saved but only the template is offered.
        EXPECT_EQ(dialog.cb_servertemplate->count(), 1);
        dialog.cb_servertemplate->setCurrentIndex(0);
        // The change handler is called by hand after the index is set, so the test does not rely
        // on a popup being used.
        dialog.cb_servertemplateChange();
        EXPECT_EQ(serverframes::LinkCaption(dialog.lb_url), "Sign up at Provider");
        EXPECT_FALSE(dialog.lb_url->isHidden());
        dialog.lb_urlClick();
        dialog.bt_ok->click();
        return dialog.result();
    });
    EXPECT_EQ(result, TFrmNewServer::kResultOK);
    const TKivo_Server& server = *dialog.Server();
    EXPECT_EQ(server.GetName(), "Provider");
    EXPECT_EQ(server.Port(), 990);
    EXPECT_FALSE(server.Template()) << "the copy is the user's own target";
    EXPECT_TRUE(saved.At(1)->Template()) << "the template itself is unchanged";
    EXPECT_EQ(opener.Opened(), std::vector<std::string> { "https://provider.example.com/signup" });
}

// Templates are offered for FTP targets only, so the list, its label and the link hide together
// for types 1 and -1.
TEST_F(NewServerDialog, TheTemplateChoiceIsHiddenForHostingAndLocalTargets)
{
    struct Case {
        int serverType;
        bool shown;
    };
    for (const Case c : { Case { 0, true }, Case { 1, false }, Case { -1, false } }) {
        SCOPED_TRACE(c.serverType);
        TKivo_Server target;
        target.SetServerType(c.serverType);
        dialog.SetServer(target);
        Show([&](QDialog&) {
            // isHidden() tells whether the widget itself was hidden, whatever the state of the
            // windows around it.
            EXPECT_EQ(!dialog.cb_servertemplate->isHidden(), c.shown);
            EXPECT_EQ(!dialog.lb_servertemplate->isHidden(), c.shown);
            EXPECT_EQ(!dialog.lb_url->isHidden(), c.shown);
            dialog.bt_cancel->click();
            return dialog.result();
        });
    }
}

// The saved entry's link is a program path. Clicking it must reach no opener, since a link from
// stored data could otherwise start a program.
TEST_F(NewServerDialog, ALinkThatIsNoWebAddressIsNotOpened)
{
    saved.At(1)->SetServerLink("/usr/bin/xterm");
    uitest::RecordingOpener opener;
    Show([&](QDialog&) {
        dialog.cb_servertemplateDropDown();
        dialog.cb_servertemplate->setCurrentIndex(0);
        dialog.cb_servertemplateChange();
        dialog.lb_urlClick();
        dialog.bt_cancel->click();
        return dialog.result();
    });
    EXPECT_TRUE(opener.Opened().empty());
}

} // namespace

namespace {

// A project whose target is shown in the project frame on the main window's engine, with saved
// targets in the options.
class ProjectTargetFrame : public ::testing::Test {
protected:
    // Builds the project and its target first, then the saved entries, then the panel. Binding
    // comes near the end, when the frame has both a target and an engine to work with.
    void SetUp() override
    {
        project = kivo.AddProject();
        project->SetProperties(New<TKivo_AlbarixProjectProperties>());
        kivo.BindProject(project);
        std::unique_ptr<TKivo_Clip> clip = New<TKivo_Server>();
        // The pointer is taken while the clip is still held here; afterwards the project keeps the
        // clip and the tests reach it through this member.
        server = static_cast<TKivo_Server*>(clip.get());
        server->SetName("Target");
        server->SetServerType(0);
        server->SetHost("ftp.mine.example");
        server->SetPort(2121);
        server->SetFolder("/albums");
        ASSERT_TRUE(project->AddClip(clip));
        // One entry of each kind: the user's own FTP target, an FTP template and a single hosting
        // account. One account alone is too few for the hosting list to show.
        mine = saved.Add({ .name = "Mine", .serverType = 0 });
        saved.Add({ .name = "Provider", .serverType = 0, .isTemplate = true });
        saved.Add({ .name = "Account", .serverType = 1 });
        panel.SetEngine(&kivo);
        frame = new TKivoWA_Server;
        panel.check(frame);
        panel.resize(442, 325);
        panel.show();
        panel.Bind(server);
        // Setting up may itself count as editing, so history and modified mark are reset last. The
        // tests can then take 0 steps and an unmodified project as their start.
        kivo.CommandManager()->Clear();
        kivo.SetModified(false);
    }
    int History() const { return kivo.CommandManager()->Size(); }
    QStringList FtpList() const
    {
        QStringList items;
        for (int i = 0; i < frame->cb_server->count(); ++i)
            items << frame->cb_server->itemText(i);
        return items;
    }
    // Sets the entry by its text and then calls the select handler of the list in question, as a
    // user's choice would. The list must have been filled by its drop-down handler before, or the
    // text is not found.
    void Choose(serverframes::DropDownCombo* list, const QString& item)
    {
        list->setCurrentIndex(list->findText(item));
        if (list == frame->cb_server)
            frame->cb_serverSelect();
        else
            frame->cb_zarn_serverSelect();
    }

    // The saved entries and the engine come before the panel, so they outlive the widgets that use
    // them.
    uitest::SavedServers saved;
    TKivo_Server* mine = nullptr;
    TKivo_AlbarixEngine kivo;
    TKivo_Project* project = nullptr;
    TKivo_Server* server = nullptr;
    TKivoWAPanel panel;
    TKivoWA_Server* frame = nullptr;
};

TEST_F(ProjectTargetFrame, TheSeparatorClearsTheListAndLeavesTheTarget)
{
    frame->cb_serverDropDown();
    // The user's own targets stand above the separator and templates below it. "Account" is
    // missing because it is a hosting target, which belongs to the other list.
    EXPECT_EQ(FtpList(), QStringList({ "Mine", TKivoWA_Server::kSeparator, "Provider" }));
    // The separator is an ordinary item that can be chosen, so the frame has to treat it as no
    // choice: nothing is copied, and neither an undo step nor a modified mark appears.
    Choose(frame->cb_server, TKivoWA_Server::kSeparator);
    EXPECT_EQ(frame->cb_server->currentIndex(), -1);
    EXPECT_EQ(frame->cb_server->currentText(), "");
    EXPECT_EQ(server->Host(), "ftp.mine.example");
    EXPECT_EQ(History(), 0);
    EXPECT_FALSE(kivo.Modified());
}

// With one account there is nothing to choose between, so list and label stay hidden. The second
// one takes effect when the list is filled again.
TEST_F(ProjectTargetFrame, TheHostingListShowsOnlyWithTwoAccountsOrMore)
{
    EXPECT_TRUE(frame->cb_zarn_server->isHidden());
    EXPECT_TRUE(frame->lb_zarn_server->isHidden());
    saved.Add({ .name = "Second account", .serverType = 1 });
    frame->cb_zarn_serverDropDown();
    EXPECT_FALSE(frame->cb_zarn_server->isHidden());
    EXPECT_FALSE(frame->lb_zarn_server->isHidden());
    EXPECT_EQ(frame->cb_zarn_server->count(), 2);
}

TEST_F(ProjectTargetFrame, ChoosingASavedTargetCopiesItAsOneUndoStepButNotItsPassiveMode)
{
    // The saved entry has passive mode off. Switching it on here makes a copied value visible,
    // because the check below would then find false.
    server->SetPassiveMode(true);
    frame->cb_serverDropDown();
    Choose(frame->cb_server, "Mine");
    EXPECT_EQ(server->GetName(), "Mine");
    EXPECT_EQ(server->ServerName(), "Mine server");
    EXPECT_EQ(server->Host(), "ftp.example.org");
    EXPECT_EQ(server->Passwd(), "pw-Mine");
    EXPECT_EQ(server->Folder(), "/www/Mine");
    EXPECT_TRUE(server->PassiveMode()) << "the saved entry's passive mode is not copied";
    EXPECT_EQ(frame->cb_server->currentText(), "Mine");
    // The password now comes from the saved entry and must still be masked.
    EXPECT_EQ(frame->ed_FTPPasswd->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(kivo.Modified());
    // A single undo brings back name and host together, so the whole copy has to be one command
    // and not one for each property.
    kivo.undo();
    EXPECT_EQ(server->GetName(), "Target");
    EXPECT_EQ(server->Host(), "ftp.mine.example");
}

// The server name ties the project's target to the saved entry it came from. An edit breaks that
// tie, so the name is emptied in the same undo step as the typed change.
TEST_F(ProjectTargetFrame, TypingIntoACopiedTargetDetachesItAndOneUndoRestoresBoth)
{
    frame->cb_serverDropDown();
    Choose(frame->cb_server, "Mine");
    frame->ed_FTPUser->setFocus();
    // Puts the cursor at the end without a selection, so the key is added to "ann" and does not
    // replace it.
    frame->ed_FTPUser->end(false);
    QTest::keyClicks(frame->ed_FTPUser, "x");
    EXPECT_EQ(server->User(), "annx");
    EXPECT_EQ(server->ServerName(), "");
    EXPECT_EQ(frame->cb_server->currentText(), "") << "the FTP list no longer names the entry";
    kivo.undo();
    EXPECT_EQ(server->User(), "ann");
    EXPECT_EQ(server->ServerName(), "Mine server");
}

// Runs from FTP to local, on to hosting and back to FTP, then undoes the last two changes one by
// one.
TEST_F(ProjectTargetFrame, PageChangesCarryTheBoxesAsOneUndoStep)
{
    // FTP to local: the FTP folder box becomes the local folder.
    frame->ed_FTPFolder->setText("/typed/for/ftp");
    frame->pc_parameters->setCurrentIndex(serverframes::kLocalPage);
    EXPECT_EQ(server->ServerType(), -1);
    EXPECT_EQ(server->Folder(), "/typed/for/ftp");
    // Refreshing shows the port box's rule for targets that are not FTP: it offers 21, whatever
    // port is stored.
    frame->refresh();
    EXPECT_EQ(frame->ed_FTPPort->text(), "21") << "a local target shows the default port";

    // Hosting to FTP: the web address and port boxes, 21 when the box holds no number.
    frame->pc_parameters->setCurrentIndex(serverframes::kHostingPage);
    EXPECT_EQ(server->ServerType(), 1);
    EXPECT_EQ(server->Port(), 21);
    // Stored directly, so target and box now differ: 990 against 21. The undo below has to bring
    // back the stored 990, not what the box showed.
    server->SetPort(990);
    frame->refresh();
    EXPECT_EQ(frame->ed_FTPPort->text(), "21") << "a hosting target shows the default port";
    frame->ed_FTPWebUrl->setText("http://www.mine.example/albums");
    // No number, so the change to FTP takes 21, while the web address is taken over as it stands
    // in its box.
    frame->ed_FTPPort->setText("abc");
    frame->pc_parameters->setCurrentIndex(serverframes::kFtpPage);
    EXPECT_EQ(server->ServerType(), 0);
    EXPECT_EQ(server->WebUrl(), "http://www.mine.example/albums");
    EXPECT_EQ(server->Port(), 21);
    // Each page change is one undo step.
    kivo.undo();
    EXPECT_EQ(server->ServerType(), 1);
    EXPECT_EQ(server->Port(), 990);
    // This second undo already reaches the local target, so filling the boxes in between must not
    // have made undo steps of its own.
    kivo.undo();
    EXPECT_EQ(server->ServerType(), -1);
    EXPECT_EQ(server->Folder(), "/typed/for/ftp");
}

// Puts the project frame and the saved-target frame side by side, each with its own target, and
// gives both the same text. A difference between their port rules shows up in the stored value or
// in the box.
TEST(ServerFramePorts, BothFramesRefuseAPortOutsideOneTo65535)
{
    TKivo engine;
    for (const PortCase& c : kPortCases) {
        SCOPED_TRACE(c.typed);
        TKivoWAPanel panel;
        panel.SetEngine(&engine);
        auto* project = new TKivoWA_Server;
        auto* saved = new TKivoWAO_FTPServer;
        panel.check(project);
        panel.check(saved);
        TKivo_Server forProject;
        TKivo_Server forSaved;
        forProject.SetServerType(0);
        forSaved.SetServerType(0);
        // Both start at 2121, which is the value a refused text has to leave behind and show
        // again.
        forProject.SetPort(2121);
        forSaved.SetPort(2121);
        project->SetNode(&forProject);
        saved->SetNode(&forSaved);
        project->ed_FTPPort->setText(c.typed);
        // The handler is called directly, so the result does not depend on focus or on how the
        // text was entered.
        project->ed_FTPPortChange();
        saved->ed_FTPPort->setText(c.typed);
        saved->ed_FTPPortChange();
        EXPECT_EQ(forProject.Port(), c.stored);
        EXPECT_EQ(forSaved.Port(), c.stored);
        EXPECT_EQ(project->ed_FTPPort->text(), c.shown);
        EXPECT_EQ(saved->ed_FTPPort->text(), c.shown);
    }
}

// The address is the album base plus the user in lower case. After a refresh "Ann" gives
// ".../ann/" with a closing slash; while typing, "AnnE" gives ".../anne" without one.
TEST_F(ProjectTargetFrame, TheAlbumAddressFollowsTheHostingUser)
{
    testsupport::ScopedEnv web("ALBARIX_HOSTING_WEB_URL", std::string());
    testsupport::ScopedEnv albums("ALBARIX_HOSTING_ALBUM_URL", "https://albums.example.com/");
    // Comes after the two variables are set, so that the hosting service starts with this test's
    // addresses.
    hosting::HostingInit();
    server->SetServerType(1);
    // The capital letter shows that only the address is lowered; the stored user keeps its
    // spelling.
    server->SetUser("Ann");
    frame->refresh();
    EXPECT_EQ(serverframes::LinkCaption(frame->lb_weburl), "https://albums.example.com/ann/");
    frame->ed_TeskUser->end(false);
    QTest::keyClicks(frame->ed_TeskUser, "E");
    EXPECT_EQ(server->User(), "AnnE");
    EXPECT_EQ(serverframes::LinkCaption(frame->lb_weburl), "https://albums.example.com/anne");
    // Ends what HostingInit() began, before the environment variables get their old values back.
    hosting::HostingDone();
}

TEST_F(ProjectTargetFrame, TranslatedCaptionsLeaveTheLinksClickable)
{
    components::Application application;
    // The accented word is split in two literals because a hexadecimal escape takes in as many
    // hexadecimal digits as follow: the "e" of "er" would otherwise become part of it.
    uitest::StartFrenchLocaliser(application,
        { { { "Create account",
                "Cr\xC3\xA9"
                "er un compte" },
              { "FTP Server", "Serveur FTP" }, { "Port", "Port" } },
            {} });
    testsupport::ScopedEnv site("ALBARIX_HOSTING_WEB_URL", "https://hosting.example");
    // Translating replaces the label's caption, so the link must not depend on the English text.
    // The click below checks that it still leads to the registration page.
    LocaliseFrame(frame);
    EXPECT_EQ(frame->pc_parameters->tabText(serverframes::kFtpPage), "Serveur FTP");
    EXPECT_EQ(frame->lb_createAccount->text().toStdString(),
        "Cr\xC3\xA9"
        "er un compte");
    uitest::RecordingOpener opener;
    // A real mouse event on the label, not a call of its handler, so that the connection between
    // them is covered as well.
    QTest::mouseClick(frame->lb_createAccount, Qt::LeftButton);
    EXPECT_EQ(opener.Opened(),
        std::vector<std::string> { "https://hosting.example/register.php?from=zarn_app" });
}

// The same handler is called for a web address, a file address and a bare path. Just the first may
// reach the opener, since the link is free text stored with the target.
TEST_F(ProjectTargetFrame, LinksOpenOnlyWebAddresses)
{
    uitest::RecordingOpener opener;
    server->SetServerLink("https://provider.example.com/help");
    frame->lb_serverlinkClick();
    server->SetServerLink("file:///etc/passwd");
    frame->lb_serverlinkClick();
    server->SetServerLink("/usr/bin/xterm");
    frame->lb_serverlinkClick();
    EXPECT_EQ(opener.Opened(), std::vector<std::string> { "https://provider.example.com/help" });
}

// "Server Properties" on a copy of a target built from a provider's template.
TEST(ServerPropertiesDialog, PublishOffersToKeepATemplateBasedTargetUnderTheUsersName)
{
    // Starts with the template alone, so the kept copy has to appear as entry 1.
    uitest::SavedServers saved;
    saved.Add({ .name = "Provider", .serverType = 0, .isTemplate = true });
    TKivo_Server target;
    target.SetName("Provider");
    target.SetServerName("Provider hosting");
    target.SetServerType(0);
    target.SetTemplate(true);
    target.SetUser("ann");
    target.SetHost("ftp.provider.example");
    target.SetPort(2100);
    TFrmServerProperties dialog;
    dialog.SetServer(target);
    uitest::ScriptedPrompter prompter;
    prompter.ExpectDialog("FrmServerProperties", [&](QDialog&) {
        EXPECT_EQ(dialog.Frame()->ed_FTPHost->text(), "ftp.provider.example");
        dialog.bt_ok->click();
        return dialog.result();
    });
    // Expected before ShowModal() because the question is asked while that call runs, after OK has
    // been clicked.
    prompter.ExpectMessage("Do you want to save server?", platform::IDYES);
    EXPECT_EQ(dialog.ShowModal(), TFrmServerProperties::kResultPublish);
    ASSERT_EQ(saved.Count(), 2);
    const TKivo_Server& kept = *saved.At(1);
    // The user in brackets tells the kept entry from the template it came from. The template mark
    // is dropped, so the user can edit the entry.
    EXPECT_EQ(kept.GetName(), "Provider (ann)");
    EXPECT_EQ(kept.ServerName(), "Provider hosting (ann)");
    EXPECT_FALSE(kept.Template());
    EXPECT_EQ(kept.Port(), 2100);
    EXPECT_EQ(kept.Host(), "ftp.provider.example");
}

// The flow of a new user: the target's hosting tab was picked (its folder emptied), the
// publication could not connect, and the server dialog switches to "Local Folder": the target
// gets a local folder, not the hosting target's empty path.
TEST(ServerPropertiesDialog, SwitchingToALocalFolderGivesTheTargetOne)
{
    uitest::SavedServers saved;
    TKivo_Server target;
    target.SetName("Mine");
    target.SetServerType(1);
    // The empty folder is the starting point that matters: carried over unchanged, it would leave
    // a local target with no folder.
    target.SetFolder("");
    TFrmServerProperties dialog;
    dialog.SetServer(target);
    uitest::ScriptedPrompter prompter;
    prompter.ExpectDialog("FrmServerProperties", [&](QDialog&) {
        dialog.Frame()->pc_parameters->setCurrentIndex(serverframes::kLocalPage);
        // The default has to be in the box as soon as the page changes, before OK, so the user
        // sees where the album will go.
        EXPECT_EQ(dialog.Frame()->ed_LocalFolder->text().toStdString(),
            TKivo_Server::DefaultLocalFolder());
        dialog.bt_ok->click();
        return dialog.result();
    });
    prompter.ExpectMessage("Do you want to save server?", platform::IDYES);
    EXPECT_EQ(dialog.ShowModal(), TFrmServerProperties::kResultPublish);
    EXPECT_EQ(dialog.Server()->ServerType(), -1);
    EXPECT_EQ(dialog.Server()->Folder(), TKivo_Server::DefaultLocalFolder());
    ASSERT_EQ(saved.Count(), 1);
    // The entry added to the saved targets gets the same folder as the dialog's own target.
    EXPECT_EQ(saved.At(0)->Folder(), TKivo_Server::DefaultLocalFolder());
}

// The name alone links the two here: their hosts differ, as the target is given none, and still no
// offer to save is made.
TEST(ServerPropertiesDialog, ATargetAlreadySavedUnderItsNameIsNotOfferedAgain)
{
    uitest::SavedServers saved;
    saved.Add({ .name = "Mine", .serverType = 0 });
    TKivo_Server target;
    target.SetName("Mine");
    target.SetServerType(0);
    TFrmServerProperties dialog;
    dialog.SetServer(target);
    uitest::ScriptedPrompter prompter;
    prompter.ExpectDialog("FrmServerProperties", [&](QDialog&) {
        dialog.bt_ok->click();
        return dialog.result();
    });
    EXPECT_EQ(dialog.ShowModal(), TFrmServerProperties::kResultPublish);
    EXPECT_EQ(saved.Count(), 1);
    // The prompter's record holds the dialog and nothing else, so the question about saving was
    // not asked.
    EXPECT_EQ(prompter.Asked(), std::vector<std::string> { "dialog: FrmServerProperties" });
}

} // namespace

namespace {

// The publish window's connection-error and web-space hooks, connected to the real dialogs.
TEST(PublishWindowHooks, TheServerDialogCorrectsTheCopyOnlyOnPublishAndTheNoticeShowsTheText)
{
    appevents::EventHub hub;
    Tlog log;
    publishwin::TfrmPublish publish(hub, log);
    TFrmServerProperties properties;
    TFrmBuy notice;
    // Fills the publish window's two hooks, which are then called directly below; no publication
    // has to run or fail for this.
    serverlist::ConnectPublishWindow(publish, properties, notice);
    uitest::SavedServers saved;
    struct Case {
        bool publish;
        const char* hostAfter;
    };
    for (const Case c :
        { Case { true, "ftp.fixed.example" }, Case { false, "ftp.typo.example" } }) {
        SCOPED_TRACE(c.publish);
        TKivo_Server parameters;
        parameters.SetName("Mine");
        parameters.SetServerType(0);
        parameters.SetHost("ftp.typo.example");
        uitest::ScriptedPrompter prompter;
        prompter.ExpectDialog("FrmServerProperties", [&](QDialog&) {
            QLineEdit* host = properties.Frame()->ed_FTPHost;
            // The host is typed over in both cases, so the button clicked is the sole difference
            // between them.
            host->selectAll();
            QTest::keyClicks(host, "ftp.fixed.example");
            (c.publish ? properties.bt_ok : properties.bt_cancel)->click();
            return properties.result();
        });
        // Cancel must not lead to the question, so it is announced for the publish case only.
        if (c.publish)
            prompter.ExpectMessage("Do you want to save server?", platform::IDNO);
        const int result = publish.ShowServerProperties(parameters);
        EXPECT_EQ(result,
            c.publish ? TFrmServerProperties::kResultPublish : TFrmServerProperties::kResultCancel);
        // On cancel the caller's parameters still hold the old host although the box showed the
        // new one, so the dialog works on its own copy.
        EXPECT_EQ(parameters.Host(), c.hostAfter);
    }
    EXPECT_EQ(saved.Count(), 0) << "No keeps the corrected target out of the saved ones";

    // The loop's prompters are gone by now, so the notice gets a new one with its own expectation.
    uitest::ScriptedPrompter prompter;
    prompter.ExpectDialog("FrmBuy", [&](QDialog&) {
        EXPECT_EQ(notice.lb_message->text(), "Your web space is full.");
        notice.bt_cancel->click();
        return notice.result();
    });
    // The text passes through the hook into the notice's label, where the callback reads it while
    // the dialog is up.
    publish.ShowWebSpaceNotice("Your web space is full.");
}

} // namespace
