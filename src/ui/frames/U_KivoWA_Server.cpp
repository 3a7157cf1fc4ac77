/*
 * Edits a project's publish target on three pages, hosting account, FTP server and local folder,
 * with FNode as the target and the engine as the way to write its fields. User input goes from a
 * control's signal to its handler, which asks Active, writes through the engine and marks the
 * project modified. refresh goes the other way, from FNode to the controls, with FRefreshing set
 * so that signals it causes write nothing. Edits made between SetEngineAuto(true) and
 * SetEngineAuto(false) join the edit after them, so such a group must end with one ordinary edit.
 */
#include "U_KivoWA_Server.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include "HostingService.h"
#include "Prompter.h"
#include "ServerFrameKit.h"
#include "U_Kivo.h"
#include "U_Kivo_Server.h"
#include "WidgetKit.h"

using namespace serverframes;

namespace {

std::string Text(const QLineEdit* box)
{
    return box->text().toStdString();
}

// The user and password boxes are never wider than this, however wide the host box grows.
constexpr int kMaxCredentialWidth = 266;

} // namespace

// The pages come first because Connect and ts_ftpResize use the controls, whose pointers are null
// until the Build methods have run.
TKivoWA_Server::TKivoWA_Server(QWidget* parent)
    : TKivoW_AttributeFrame(parent)
{
    NameFrame();
    auto* layout = new QVBoxLayout(this);
    pc_parameters = new QTabWidget(this);
    pc_parameters->setObjectName(QStringLiteral("pc_parameters"));
    layout->addWidget(pc_parameters);
    BuildHostingPage();
    BuildFtpPage();
    BuildLocalPage();
    Connect();
    ts_ftpResize();
}

void TKivoWA_Server::BuildHostingPage()
{
    QGridLayout* grid = nullptr;
    ts_tesk = NewPage(pc_parameters, "ts_tesk", "Albarix", grid);
    cb_zarn_server = new DropDownCombo;
    cb_zarn_server->setObjectName(QStringLiteral("cb_zarn_server"));
    cb_zarn_server->setEditable(true);
    // A name typed here is not added to the list when Enter is pressed; the entries come from the
    // saved accounts.
    cb_zarn_server->setInsertPolicy(QComboBox::NoInsert);
    lb_zarn_server = AddRow(grid, "lb_zarn_server", "Servers", cb_zarn_server);
    ed_TeskUser = NewBox("ed_TeskUser");
    lb_TeskUser = AddRow(grid, "lb_TeskUser", "User", ed_TeskUser);
    ed_TeskPasswd = NewBox("ed_TeskPasswd", true);
    lb_TeskPasswd = AddRow(grid, "lb_TeskPasswd", "Password", ed_TeskPasswd);
    lb_createAccount
        = NewLinkLabel(ts_tesk, "lb_createAccount", [this] { lb_createAccountClick(); });
    SetLinkCaption(lb_createAccount, "Create account");
    lb_lostPassword = NewLinkLabel(ts_tesk, "lb_lostPassword", [this] { lb_lostPasswordClick(); });
    SetLinkCaption(lb_lostPassword, "Lost password");
    // The row is read once, before the first link is added, since adding a widget raises rowCount:
    // with 3 rows so far, the links go to rows 3 and 4.
    const int links = grid->rowCount();
    grid->addWidget(lb_createAccount, links, 1);
    grid->addWidget(lb_lostPassword, links + 1, 1);
    lb_weburl = NewLinkLabel(ts_tesk, "lb_weburl", [this] { lb_weburlClick(); });
    lb_url = AddRow(grid, "lb_url", "Web URL", lb_weburl);
    EndPage(grid);
}

void TKivoWA_Server::BuildFtpPage()
{
    QGridLayout* grid = nullptr;
    ts_ftp = NewPage(pc_parameters, "ts_ftp", "FTP Server", grid);
    cb_server = new DropDownCombo;
    cb_server->setObjectName(QStringLiteral("cb_server"));
    lb_server = AddRow(grid, "lb_server", "Server", cb_server);
    lb_serverlink = NewLinkLabel(ts_ftp, "lb_serverlink", [this] { lb_serverlinkClick(); });
    grid->addWidget(lb_serverlink, grid->rowCount(), 1);
    ed_FTPHost = NewBox("ed_FTPHost");
    lb_FTPHost = AddRow(grid, "lb_FTPHost", "Host", ed_FTPHost);
    ed_FTPPort = NewBox("ed_FTPPort");
    lb_FTPPort = AddRow(grid, "lb_FTPPort", "Port", ed_FTPPort);
    ed_FTPUser = NewBox("ed_FTPUser");
    lb_FTPUser = AddRow(grid, "lb_FTPUser", "User", ed_FTPUser);
    ed_FTPPasswd = NewBox("ed_FTPPasswd", true);
    lb_FTPPasswd = AddRow(grid, "lb_FTPPasswd", "Password", ed_FTPPasswd);
    ed_FTPFolder = NewBox("ed_FTPFolder");
    lb_FTPFolder = AddRow(grid, "lb_FTPFolder", "Folder", ed_FTPFolder);
    cb_passiveMode = new QCheckBox(QStringLiteral("Passive mode"));
    cb_passiveMode->setObjectName(QStringLiteral("cb_passiveMode"));
    // A starting value: refresh sets this box for an FTP target and leaves it alone for the other
    // kinds.
    cb_passiveMode->setChecked(true);
    grid->addWidget(cb_passiveMode, grid->rowCount(), 1);
    ed_FTPWebUrl = NewBox("ed_FTPWebUrl");
    lb_FTPWebUrl = AddRow(grid, "lb_FTPWebUrl", "Web URL", ed_FTPWebUrl);
    cb_menu = new QCheckBox(QStringLiteral("Add main menu"));
    cb_menu->setObjectName(QStringLiteral("cb_menu"));
    grid->addWidget(cb_menu, grid->rowCount(), 1);
    EndPage(grid);
}

void TKivoWA_Server::BuildLocalPage()
{
    QGridLayout* grid = nullptr;
    ts_local = NewPage(pc_parameters, "ts_local", "Local Folder", grid);
    // FolderRow fills in both member pointers, which Connect needs later for the box and its
    // button.
    QWidget* row = FolderRow(ed_LocalFolder, bt_SelectFolder);
    lb_Path = AddRow(grid, "lb_Path", "Path", row);
    EndPage(grid);
}

void TKivoWA_Server::Connect()
{
    // Boxes write what the user types; loading them (refresh) writes nothing back.
    const std::pair<QLineEdit*, void (TKivoWA_Server::*)()> edits[] = {
        { ed_TeskUser, &TKivoWA_Server::ed_TeskUserChange },
        { ed_TeskPasswd, &TKivoWA_Server::ed_TeskPasswdChange },
        { ed_FTPHost, &TKivoWA_Server::ed_FTPHostChange },
        { ed_FTPUser, &TKivoWA_Server::ed_FTPUserChange },
        { ed_FTPPasswd, &TKivoWA_Server::ed_FTPPasswdChange },
        { ed_FTPFolder, &TKivoWA_Server::ed_FTPFolderChange },
        { ed_FTPWebUrl, &TKivoWA_Server::ed_FTPWebUrlChange },
        { ed_LocalFolder, &TKivoWA_Server::ed_LocalFolderChange },
    };
    // textEdited reports typing but not setText or clear, so code that changes a box itself has to
    // call the handler too, as ed_FTPPasswdEnter and bt_SelectFolderClick do.
    for (const auto& [box, handler] : edits)
        connect(box, &QLineEdit::textEdited, this, handler);
    // A port is judged once typed in full: each keystroke of "8021" is no port of its own.
    connect(ed_FTPPort, &QLineEdit::editingFinished, this, &TKivoWA_Server::ed_FTPPortChange);
    // A line edit has no signal for gaining focus, so eventFilter watches these two boxes for it.
    ed_FTPHost->installEventFilter(this);
    ed_FTPPasswd->installEventFilter(this);
    connect(cb_menu, &QCheckBox::clicked, this, &TKivoWA_Server::cb_menuClick);
    connect(cb_passiveMode, &QCheckBox::clicked, this, &TKivoWA_Server::cb_passiveModeClick);
    connect(bt_SelectFolder, &QPushButton::clicked, this, &TKivoWA_Server::bt_SelectFolderClick);
    // Both lists are refilled when they drop down, so targets saved since init appear in them.
    cb_server->OnDropDown = [this] { cb_serverDropDown(); };
    cb_zarn_server->OnDropDown = [this] { cb_zarn_serverDropDown(); };
    // activated reports a choice by the user and not setCurrentIndex, so refresh can select an
    // entry without copying it over the target.
    connect(cb_server, &QComboBox::activated, this, &TKivoWA_Server::cb_serverSelect);
    connect(cb_zarn_server, &QComboBox::activated, this, &TKivoWA_Server::cb_zarn_serverSelect);
    // currentChanged is also sent when refresh switches the page; the FRefreshing test in Active
    // stops the handler in that case.
    connect(pc_parameters, &QTabWidget::currentChanged, this, &TKivoWA_Server::pc_parametersChange);
}

void TKivoWA_Server::SetNode(TKivo_Node* node)
{
    // Null or a node of another type fails accept, and FNode then keeps the earlier target. The
    // static cast relies on accept having just tested the type.
    if (accept(node))
        FNode = static_cast<TKivo_Server*>(node);
    TKivoW_AttributeFrame::SetNode(node);
}

TKivo_Node* TKivoWA_Server::GetNode() const
{
    return FNode;
}

bool TKivoWA_Server::accept(TKivo_Node* node)
{
    return dynamic_cast<TKivo_Server*>(node) != nullptr;
}

// Guard for the handlers that edit: it asks for a target, an engine to write through, and no
// loading in progress. The setter helpers use FNode and Engine() without testing them, so call
// them only after this has returned true.
bool TKivoWA_Server::Active() const
{
    return FNode != nullptr && !FRefreshing && Engine() != nullptr;
}

// The FTP list is cleared after its refill, because the refill keeps the text and would go on
// showing the entry of an earlier target. The refresh that follows selects the entry that fits the
// new one.
void TKivoWA_Server::init()
{
    FillServerList();
    FillHostingList();
    ClearFtpList();
}

// Sorts the saved FTP servers into the user's own and the templates, keeping their order within
// each group. Own servers A and B with a template T give A, B, the separator, T; with no own
// servers the templates stand alone, without a separator.
void TKivoWA_Server::FillServerList()
{
    std::vector<std::string> names;
    std::vector<std::string> templates;
    const std::vector<TKivo_Server*> saved = SavedServers();
    for (const TKivo_Server* server : saved) {
        if (server->ServerType() != kFtpServer)
            continue;
        (server->Template() ? templates : names).push_back(server->GetName());
    }
    if (saved.size() > names.size()) {
        if (!names.empty())
            names.emplace_back(kSeparator);
        names.insert(names.end(), templates.begin(), templates.end());
    }
    RefillKeepingText(cb_server, names);
}

void TKivoWA_Server::FillHostingList()
{
    std::vector<std::string> names;
    for (const TKivo_Server* server : SavedServers())
        if (server->ServerType() == kHostingServer)
            names.push_back(server->GetName());
    RefillKeepingText(cb_zarn_server, names);
    // With one account at most there is nothing to choose.
    const bool choice = names.size() >= 2;
    cb_zarn_server->setVisible(choice);
    lb_zarn_server->setVisible(choice);
}

// Drops the selection once the target no longer matches the chosen entry. Signals are blocked so
// that nothing takes the change for a choice.
void TKivoWA_Server::ClearFtpList()
{
    const QSignalBlocker quiet(cb_server);
    cb_server->setCurrentIndex(-1);
}

void TKivoWA_Server::ClearHostingList()
{
    const QSignalBlocker quiet(cb_zarn_server);
    cb_zarn_server->setCurrentIndex(-1);
    // This list is editable, so its text is emptied along with the selection.
    cb_zarn_server->setEditText(QString());
}

// Empties the text boxes first and then fills those of the target's own kind, so that values of an
// earlier target do not stay behind on the other pages. Without a target the boxes remain empty,
// with the default port and the menu box checked.
void TKivoWA_Server::refresh()
{
    FRefreshing = true;
    TKivoW_AttributeFrame::refresh();
    for (QLineEdit* box : { ed_TeskUser, ed_TeskPasswd, ed_FTPHost, ed_FTPUser, ed_FTPPasswd,
             ed_FTPFolder, ed_FTPWebUrl, ed_LocalFolder })
        box->clear();
    SetLinkCaption(lb_serverlink, std::string());
    ed_FTPPort->setText(QString::number(kDefaultPort));
    cb_menu->setChecked(true);
    if (FNode != nullptr) {
        const int before = pc_parameters->currentIndex();
        const int page = PageOfServerType(FNode->ServerType());
        if (page == kLocalPage) {
            ed_LocalFolder->setText(QString::fromStdString(FNode->Folder()));
        } else if (page == kHostingPage) {
            ed_TeskUser->setText(QString::fromStdString(FNode->User()));
            ed_TeskPasswd->setText(QString::fromStdString(FNode->Passwd()));
            const std::string address = HostingAlbumAddress(FNode->User(), true);
            SetLinkCaption(lb_weburl, address);
        } else if (page == kFtpPage) {
            ed_FTPHost->setText(QString::fromStdString(FNode->Host()));
            ed_FTPPort->setText(QString::number(FNode->Port()));
            ed_FTPUser->setText(QString::fromStdString(FNode->User()));
            ed_FTPPasswd->setText(QString::fromStdString(FNode->Passwd()));
            ed_FTPFolder->setText(QString::fromStdString(FNode->Folder()));
            ed_FTPWebUrl->setText(QString::fromStdString(FNode->WebUrl()));
            cb_menu->setChecked(FNode->AutoMenu());
            cb_passiveMode->setChecked(FNode->PassiveMode());
            SetLinkCaption(lb_serverlink, FNode->ServerLinkLabel());
        }
        // Focus moves only together with a change of page, so a refresh while the right page is
        // showing does not pull the user out of a box. A negative page leaves the tabs as they
        // are.
        if (page >= 0 && page != before) {
            pc_parameters->setCurrentIndex(page);
            if (isVisible() && page == kHostingPage)
                ed_TeskUser->setFocus();
            else if (isVisible() && page == kLocalPage)
                ed_LocalFolder->setFocus();
        }
        // Looks for the list entry that bears the target's display name. An empty name, as
        // DetachFromEntry leaves it, selects nothing.
        const int entry
            = cb_server->findText(QString::fromStdString(FNode->ServerName()), Qt::MatchExactly);
        if (entry >= 0 && !FNode->ServerName().empty())
            cb_server->setCurrentIndex(entry);
    }
    FRefreshing = false;
}

// Clears the display name as an edit that joins the next one. The caller must follow it with an
// ordinary edit, so that a single undo restores both.
void TKivoWA_Server::DetachFromEntry()
{
    SetEngineAuto(true);
    Engine()->SetFields(FNode, std::string(), "ServerName");
    SetEngineAuto(false);
}

// Typing a user name, for example, clears ServerName and sets User in one undo step. The engine
// takes the value before the field name, the reverse of this helper's order; both are strings, so
// take care not to swap them.
void TKivoWA_Server::DetachAndSet(const std::string& field, const std::string& value)
{
    DetachFromEntry();
    Engine()->SetFields(FNode, value, field);
    SetEngineModified(true);
}

// The same pair of edits as DetachAndSet, for a field the engine stores as an integer.
void TKivoWA_Server::DetachAndSetPort(int port)
{
    DetachFromEntry();
    Engine()->SetFieldi(FNode, port, "Port");
    SetEngineModified(true);
}

void TKivoWA_Server::SetStringField(const std::string& field, const std::string& value)
{
    Engine()->SetFields(FNode, value, field);
}

void TKivoWA_Server::ed_TeskUserChange()
{
    if (!Active())
        return;
    ClearHostingList();
    DetachAndSet("User", Text(ed_TeskUser));
    // The address shown follows the user name with each keystroke, and lb_weburlClick opens
    // whatever this caption holds.
    SetLinkCaption(lb_weburl, HostingAlbumAddress(Text(ed_TeskUser), false));
    SetEngineModified(true);
    // The base refresh alone: the frame's own would reload the boxes and move the cursor while the
    // user types.
    TKivoW_AttributeFrame::refresh();
}

void TKivoWA_Server::ed_TeskPasswdChange()
{
    if (!Active())
        return;
    ClearHostingList();
    DetachAndSet("Passwd", Text(ed_TeskPasswd));
}

void TKivoWA_Server::ed_FTPHostChange()
{
    if (!Active())
        return;
    ClearFtpList();
    // A host typed by hand is no provider's: its link goes with the display name.
    SetEngineAuto(true);
    // Both link fields are cleared as edits that join the Host edit below, so one undo brings back
    // all three.
    Engine()->SetFields(FNode, std::string(), "ServerLink");
    Engine()->SetFields(FNode, std::string(), "ServerLinkLabel");
    SetEngineAuto(false);
    Engine()->SetFields(FNode, Text(ed_FTPHost), "Host");
    SetEngineModified(true);
}

void TKivoWA_Server::ed_FTPHostEnter() { }

void TKivoWA_Server::ed_FTPPortChange()
{
    if (!Active())
        return;
    const std::optional<int> port = PortFromText(ed_FTPPort->text());
    // Text that gives no port is not stored: the box returns to the target's present port, and the
    // target stays attached to its saved entry.
    if (!port) {
        const QSignalBlocker quiet(ed_FTPPort);
        ed_FTPPort->setText(QString::number(FNode->Port()));
        return;
    }
    if (*port == FNode->Port())
        return; // leaving the box unchanged is no edit
    ClearFtpList();
    DetachAndSetPort(*port);
}

void TKivoWA_Server::ed_FTPUserChange()
{
    if (!Active())
        return;
    ClearFtpList();
    DetachAndSet("User", Text(ed_FTPUser));
}

// Runs for typing and also from ed_FTPPasswdEnter, where the box has just been emptied and an
// empty password is stored.
void TKivoWA_Server::ed_FTPPasswdChange()
{
    if (!Active())
        return;
    ClearFtpList();
    DetachAndSet("Passwd", Text(ed_FTPPasswd));
}

void TKivoWA_Server::ed_FTPPasswdEnter()
{
    // A provider's template shows its password box in clear (it holds a hint, not a password):
    // entering it starts a masked, empty password.
    if (ed_FTPPasswd->echoMode() == QLineEdit::Password)
        return;
    ed_FTPPasswd->setEchoMode(QLineEdit::Password);
    ed_FTPPasswd->clear();
    // clear sends no textEdited, so the handler is called by hand. It replaces the template's hint
    // in the target with an empty password; without it the hint would stay stored behind an empty
    // box.
    ed_FTPPasswdChange();
}

void TKivoWA_Server::ed_FTPFolderChange()
{
    if (!Active())
        return;
    ClearFtpList();
    DetachAndSet("Folder", Text(ed_FTPFolder));
}

// Unlike host, user or folder, the web address leaves the chosen list entry and the display name
// as they are. The same holds for the two check boxes below.
void TKivoWA_Server::ed_FTPWebUrlChange()
{
    if (!Active())
        return;
    Engine()->SetFields(FNode, Text(ed_FTPWebUrl), "WebUrl");
    SetEngineModified(true);
}

void TKivoWA_Server::ed_LocalFolderChange()
{
    if (!Active())
        return;
    // The target's folder is what the box shows, an emptied box included: a publication then
    // refuses the target for its missing folder instead of writing into a path no longer shown.
    ClearFtpList();
    DetachAndSet("Folder", Text(ed_LocalFolder));
}

void TKivoWA_Server::cb_menuClick()
{
    if (!Active())
        return;
    Engine()->SetFieldb(FNode, cb_menu->isChecked(), "AutoMenu");
    SetEngineModified(true);
}

void TKivoWA_Server::cb_passiveModeClick()
{
    if (!Active())
        return;
    Engine()->SetFieldb(FNode, cb_passiveMode->isChecked(), "PassiveMode");
    SetEngineModified(true);
}

// Turns the choice of a page into a change of the target's kind, and writes the values on that
// page's boxes into the fields the kinds share. Host, Port, User, Passwd and Folder are single
// fields, so each kind overwrites what the previous one left there.
void TKivoWA_Server::pc_parametersChange()
{
    if (!Active())
        return;
    const int page = pc_parameters->currentIndex();
    const int serverType = ServerTypeOfPage(page);
    // A page that matches the target's kind changes nothing, so no empty undo step is made and the
    // project is not marked modified.
    if (FNode->ServerType() == serverType)
        return;
    // Every edit but the last joins the next one: the page change is one undo step.
    SetEngineAuto(true);
    if (page == kHostingPage) {
        ClearFtpList();
        // A hosting account has a fixed host and the default port; the user supplies only the name
        // and password, and a folder left from another kind is removed.
        SetStringField("Host", HostingFtpHost);
        Engine()->SetFieldi(FNode, kDefaultPort, "Port");
        SetStringField("User", Text(ed_TeskUser));
        SetStringField("Passwd", Text(ed_TeskPasswd));
        SetStringField("Folder", std::string());
    } else if (page == kFtpPage) {
        ClearFtpList();
        SetStringField("Host", Text(ed_FTPHost));
        // The port box may hold unfinished text here, since it is judged only when editing ends;
        // the default port then stands in.
        Engine()->SetFieldi(FNode, PortFromText(ed_FTPPort->text()).value_or(kDefaultPort), "Port");
        SetStringField("User", Text(ed_FTPUser));
        SetStringField("Passwd", Text(ed_FTPPasswd));
        SetStringField("Folder", Text(ed_FTPFolder));
        SetStringField("WebUrl", Text(ed_FTPWebUrl));
    } else {
        // The FTP folder box: a folder typed for an FTP server carries over. A target never
        // gets an empty path here: its own folder stays, and one without (a hosting target)
        // takes a new target's local folder.
        std::string folder = Text(ed_FTPFolder);
        // With "/www" in the FTP folder box, that becomes the local path. With the box empty the
        // target's own folder is tried, and the default only if that is empty too.
        if (folder.empty())
            folder = FNode->Folder();
        if (folder.empty())
            folder = TKivo_Server::DefaultLocalFolder();
        SetStringField("Folder", folder);
        FRefreshing = true;
        ed_LocalFolder->setText(QString::fromStdString(folder));
        FRefreshing = false;
    }
    SetEngineAuto(false);
    // The kind is written last, with joining switched off, and so closes the undo step: one undo
    // restores the old kind along with the old connection values.
    Engine()->SetFieldi(FNode, serverType, "ServerType");
    SetEngineModified(true);
    // The base refresh alone, because the boxes already show what was just written.
    TKivoW_AttributeFrame::refresh();
}

// Copies field by field into the project's own target, so later edits there go to FNode and not to
// the saved entry. Both lists come here, and the saved entry's ServerType decides which page is
// shown afterwards.
void TKivoWA_Server::CopySavedServer(const QString& name)
{
    const TKivo_Server* saved = FindSavedServer(name.toStdString());
    // The separator can be picked like any other item; a name that finds no saved target clears
    // the FTP list and leaves the target untouched.
    if (saved == nullptr) {
        ClearFtpList();
        return;
    }
    // The passive mode stays the project's: it belongs to the user's network, not the entry.
    SetEngineAuto(true);
    SetStringField("Host", saved->Host());
    Engine()->SetFieldi(FNode, saved->Port(), "Port");
    SetStringField("User", saved->User());
    SetStringField("Passwd", saved->Passwd());
    SetStringField("Folder", saved->Folder());
    Engine()->SetFieldi(FNode, saved->ServerType(), "ServerType");
    SetStringField("ServerName", saved->ServerName());
    Engine()->SetFieldb(FNode, saved->AutoMenu(), "AutoMenu");
    SetStringField("WebUrl", saved->WebUrl());
    Engine()->SetFieldb(FNode, saved->Template(), "Template");
    SetStringField("ServerLink", saved->ServerLink());
    SetStringField("ServerLinkLabel", saved->ServerLinkLabel());
    SetEngineAuto(false);
    // Name is the last edit and stands outside the joined group, so the whole copy is undone in
    // one step.
    SetStringField("Name", saved->GetName());
    SetEngineModified(true);
    FRefreshing = true;
    // A template's password field holds a hint to be read, so it is shown in clear until the box
    // gains focus; an own server's password is masked.
    ed_FTPPasswd->setEchoMode(saved->Template() ? QLineEdit::Normal : QLineEdit::Password);
    FRefreshing = false;
    // The frame's full refresh, since nearly all boxes, and perhaps the page, have to follow the
    // copied values.
    refresh();
}

void TKivoWA_Server::cb_serverDropDown()
{
    FillServerList();
}

void TKivoWA_Server::cb_serverSelect()
{
    if (Active())
        CopySavedServer(cb_server->currentText());
}

void TKivoWA_Server::cb_zarn_serverDropDown()
{
    FillHostingList();
}

void TKivoWA_Server::cb_zarn_serverSelect()
{
    if (Active())
        CopySavedServer(cb_zarn_server->currentText());
}

void TKivoWA_Server::lb_createAccountClick()
{
    // An empty result means there is no page to open, and the click then does nothing.
    const std::string page = HostingPage("/register.php?from=zarn_app");
    if (!page.empty())
        OpenWebAddress(uikit::LocalisedWebAddress(page));
}

void TKivoWA_Server::lb_lostPasswordClick()
{
    const std::string page = HostingPage("/lostpassword.php?from=zarn_app");
    if (!page.empty())
        OpenWebAddress(uikit::LocalisedWebAddress(page));
}

void TKivoWA_Server::lb_serverlinkClick()
{
    // The address opened is the target's ServerLink; the label shows ServerLinkLabel, which may be
    // a different text.
    if (FNode != nullptr)
        OpenWebAddress(FNode->ServerLink());
}

void TKivoWA_Server::lb_weburlClick()
{
    // This label has no separate address: its caption is the address.
    OpenWebAddress(LinkCaption(lb_weburl));
}

void TKivoWA_Server::bt_SelectFolderClick()
{
    if (!Active())
        return;
    platform::FileChoice choice;
    // The dialog is given the target's present folder. Cancelling, or choosing that same folder,
    // is no edit.
    choice.folder = FNode->Folder();
    const std::optional<std::string> folder = platform::CurrentPrompter().ChooseFolder(choice);
    if (!folder || *folder == FNode->Folder())
        return;
    // setText sends no textEdited, so the handler that stores the folder is called directly. It
    // reads the box, which must therefore be filled first.
    ed_LocalFolder->setText(QString::fromStdString(*folder));
    ed_LocalFolderChange();
}

void TKivoWA_Server::ts_ftpResize()
{
    // The grid gives both boxes the host box's width; they stop growing at the limit.
    ed_FTPUser->setMaximumWidth(kMaxCredentialWidth);
    // If the grid offers 400 pixels, both boxes stop at 266; if it offers 200, they take 200.
    ed_FTPPasswd->setMaximumWidth(kMaxCredentialWidth);
}

bool TKivoWA_Server::eventFilter(QObject* watched, QEvent* event)
{
    // The focus event is only observed: it still goes on to the base class, so the box gains focus
    // in the usual way after its Enter handler has run.
    if (event->type() == QEvent::FocusIn) {
        if (watched == ed_FTPPasswd)
            ed_FTPPasswdEnter();
        else if (watched == ed_FTPHost)
            ed_FTPHostEnter();
    }
    return TKivoW_AttributeFrame::eventFilter(watched, event);
}
