/*
 * Edits one publish target through three tabs: hosting service, FTP server and local folder, each
 * with boxes of its own. SetNode takes the target and refresh copies its values into the boxes of
 * all three tabs; from then on each edit goes straight from its box to the target's setter.
 * FRefreshing is up while refresh loads, and Active makes the editing handlers ignore what the
 * loading itself raises. Choosing another tab is an edit too: it changes the server type and
 * rewrites the target from the boxes of the tab now shown.
 */
#include "U_KivoWAO_FTPServer.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "HostingService.h"
#include "Prompter.h"
#include "ServerFrameKit.h"
#include "U_Kivo_Server.h"

using namespace serverframes;

namespace {

std::string Text(const QLineEdit* box)
{
    return box->text().toStdString();
}

} // namespace

// The three pages come first because Connect needs their controls to exist. The order of the Build
// calls matters as well: pc_parametersChange compares the tab index with kHostingPage and
// kFtpPage, so the tabs must stand where those constants say.
TKivoWAO_FTPServer::TKivoWAO_FTPServer(QWidget* parent)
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
}

// Host, port and folder have no box here: pc_parametersChange fills them with fixed values when
// this page is chosen.
void TKivoWAO_FTPServer::BuildHostingPage()
{
    QGridLayout* grid = nullptr;
    ts_tesk = NewPage(pc_parameters, "ts_tesk", "Albarix", grid);
    ed_zarn_name = NewBox("ed_zarn_name");
    lb_zarn_name = AddRow(grid, "lb_zarn_name", "Server name", ed_zarn_name);
    ed_TeskUser = NewBox("ed_TeskUser");
    lb_TeskUser = AddRow(grid, "lb_TeskUser", "User", ed_TeskUser);
    ed_TeskPasswd = NewBox("ed_TeskPasswd", true);
    lb_TeskPasswd = AddRow(grid, "lb_TeskPasswd", "Password", ed_TeskPasswd);
    lb_createaccount
        = NewLinkLabel(ts_tesk, "lb_createaccount", [this] { lb_createaccountClick(); });
    SetLinkCaption(lb_createaccount, "Create account");
    grid->addWidget(lb_createaccount, grid->rowCount(), 1);
    EndPage(grid);
}

void TKivoWAO_FTPServer::BuildFtpPage()
{
    QGridLayout* grid = nullptr;
    ts_ftp = NewPage(pc_parameters, "ts_ftp", "FTP Server", grid);
    ed_ftp_name = NewBox("ed_ftp_name");
    lb_FTP_name = AddRow(grid, "lb_FTP_name", "Server name", ed_ftp_name);
    ed_FTPHost = NewBox("ed_FTPHost");
    lb_FTPHost = AddRow(grid, "lb_FTPHost", "Host", ed_FTPHost);
    ed_FTPPort = NewBox("ed_FTPPort");
    // This text and the user name below are only starting values: the first refresh with a target
    // replaces both.
    ed_FTPPort->setText(QStringLiteral("21"));
    lb_FTPPort = AddRow(grid, "lb_FTPPort", "Port", ed_FTPPort);
    ed_FTPUser = NewBox("ed_FTPUser");
    ed_FTPUser->setText(QStringLiteral("anonymous"));
    lb_FTPUser = AddRow(grid, "lb_FTPUser", "User", ed_FTPUser);
    ed_FTPPasswd = NewBox("ed_FTPPasswd", true);
    lb_FTPPasswd = AddRow(grid, "lb_FTPPasswd", "Password", ed_FTPPasswd);
    ed_FTPFolder = NewBox("ed_FTPFolder");
    lb_FTPFolder = AddRow(grid, "lb_FTPFolder", "Folder", ed_FTPFolder);
    ed_FTPWebUrl = NewBox("ed_FTPWebUrl");
    lb_FTPWebUrl = AddRow(grid, "lb_FTPWebUrl", "Web URL", ed_FTPWebUrl);
    cb_menu = new QCheckBox(QStringLiteral("Add main menu"));
    cb_menu->setObjectName(QStringLiteral("cb_menu"));
    grid->addWidget(cb_menu, grid->rowCount(), 1);
    EndPage(grid);
}

void TKivoWAO_FTPServer::BuildLocalPage()
{
    QGridLayout* grid = nullptr;
    ts_local = NewPage(pc_parameters, "ts_local", "Local Folder", grid);
    ed_lf_name = NewBox("ed_lf_name");
    lb_lf_name = AddRow(grid, "lb_lf_name", "Server name", ed_lf_name);
    // Both the box and the browse button are made here, and Connect uses them later, so this call
    // cannot be dropped even if the row is laid out differently.
    QWidget* row = FolderRow(ed_LocalFolder, bt_SelectFolder);
    lb_Path = AddRow(grid, "lb_Path", "Path", row);
    EndPage(grid);
}

void TKivoWAO_FTPServer::Connect()
{
    // Boxes write what the user types; loading them (refresh) writes nothing back.
    const std::pair<QLineEdit*, void (TKivoWAO_FTPServer::*)()> edits[] = {
        { ed_zarn_name, &TKivoWAO_FTPServer::ed_zarn_nameChange },
        { ed_ftp_name, &TKivoWAO_FTPServer::ed_ftp_nameChange },
        { ed_lf_name, &TKivoWAO_FTPServer::ed_lf_nameChange },
        { ed_TeskUser, &TKivoWAO_FTPServer::ed_TeskUserChange },
        { ed_TeskPasswd, &TKivoWAO_FTPServer::ed_TeskPasswdChange },
        { ed_FTPHost, &TKivoWAO_FTPServer::ed_FTPHostChange },
        { ed_FTPUser, &TKivoWAO_FTPServer::ed_FTPUserChange },
        { ed_FTPPasswd, &TKivoWAO_FTPServer::ed_FTPPasswdChange },
        { ed_FTPFolder, &TKivoWAO_FTPServer::ed_FTPFolderChange },
        { ed_FTPWebUrl, &TKivoWAO_FTPServer::ed_FTPWebUrlChange },
        { ed_LocalFolder, &TKivoWAO_FTPServer::ed_LocalFolderChange },
    };
    // textEdited is raised by typing but not by setText, unlike textChanged. Handlers may
    // therefore fill another box without setting off that box's own handler.
    for (const auto& [box, handler] : edits)
        connect(box, &QLineEdit::textEdited, this, handler);
    // A port is judged once typed in full: each keystroke of "8021" is no port of its own.
    connect(ed_FTPPort, &QLineEdit::editingFinished, this, &TKivoWAO_FTPServer::ed_FTPPortChange);
    // clicked comes from the user only; the setChecked in refresh does not raise it.
    connect(cb_menu, &QCheckBox::clicked, this, &TKivoWAO_FTPServer::cb_menuClick);
    connect(
        bt_SelectFolder, &QPushButton::clicked, this, &TKivoWAO_FTPServer::bt_SelectFolderClick);
    // currentChanged also fires when code switches the tab, so the setCurrentIndex in refresh does
    // reach the handler. Only FRefreshing stops it there from rewriting the target being loaded.
    connect(
        pc_parameters, &QTabWidget::currentChanged, this, &TKivoWAO_FTPServer::pc_parametersChange);
}

// FNode is set before the base call because the refresh that follows reads it. A refused node
// leaves the previous target in place but is still passed to the base.
void TKivoWAO_FTPServer::SetNode(TKivo_Node* node)
{
    if (accept(node))
        FNode = static_cast<TKivo_Server*>(node);
    TKivoW_AttributeFrame::SetNode(node);
}

TKivo_Node* TKivoWAO_FTPServer::GetNode() const
{
    return FNode;
}

// A null node fails the cast too, so SetNode(nullptr) does not clear the target.
bool TKivoWAO_FTPServer::accept(TKivo_Node* node)
{
    return dynamic_cast<TKivo_Server*>(node) != nullptr;
}

bool TKivoWAO_FTPServer::Active() const
{
    return FNode != nullptr && !FRefreshing;
}

// For use after the frame itself has changed the target: the boxes keep their text, which a full
// refresh would load anew from the target.
void TKivoWAO_FTPServer::lowRefresh()
{
    TKivoW_AttributeFrame::refresh();
}

// Without a target, or when called again during a load, only the base part runs. Otherwise
// everything between setting and clearing FRefreshing is loading, and a control added to the frame
// must be filled inside that stretch.
void TKivoWAO_FTPServer::refresh()
{
    TKivoW_AttributeFrame::refresh();
    if (!Active())
        return;
    FRefreshing = true;
    // A template entry is a provider's preset: only whether to add the main menu is the user's.
    const bool editable = !FNode->Template();
    // The page control is locked at its tab bar: disabling the whole control would also lock
    // the main menu box on its page.
    pc_parameters->tabBar()->setEnabled(editable);
    for (QLineEdit* box :
        { ed_zarn_name, ed_ftp_name, ed_lf_name, ed_LocalFolder, ed_FTPHost, ed_FTPFolder,
            ed_FTPPasswd, ed_FTPUser, ed_FTPPort, ed_FTPWebUrl, ed_TeskUser, ed_TeskPasswd })
        box->setEnabled(editable);
    cb_menu->setEnabled(true);
    // A target has one folder, user, password and name, yet several tabs show them, so each value
    // goes into every box for it. A target with user "ann" shows "ann" on both the hosting and the
    // FTP page, and changing tabs then carries the name over.
    const QString folder = QString::fromStdString(FNode->Folder());
    ed_LocalFolder->setText(folder);
    ed_FTPFolder->setText(folder);
    ed_FTPHost->setText(QString::fromStdString(FNode->Host()));
    const QString password = QString::fromStdString(FNode->Passwd());
    ed_FTPPasswd->setText(password);
    ed_TeskPasswd->setText(password);
    const QString user = QString::fromStdString(FNode->User());
    ed_FTPUser->setText(user);
    ed_TeskUser->setText(user);
    ed_FTPPort->setText(QString::number(FNode->Port()));
    ed_FTPWebUrl->setText(QString::fromStdString(FNode->WebUrl()));
    const QString name = QString::fromStdString(FNode->GetName());
    ed_zarn_name->setText(name);
    ed_ftp_name->setText(name);
    ed_lf_name->setText(name);
    // A negative page means the type has no tab; the current one then stays in front.
    if (const int page = PageOfServerType(FNode->ServerType()); page >= 0)
        pc_parameters->setCurrentIndex(page);
    cb_menu->setChecked(FNode->AutoMenu());
    FRefreshing = false;
}

// Writes both names of the target. It uses FNode unchecked, so callers test Active first.
void TKivoWAO_FTPServer::SetName(const QString& name)
{
    FNode->SetName(name.toStdString());
    FNode->SetServerName(name.toStdString());
}

void TKivoWAO_FTPServer::ed_zarn_nameChange()
{
    if (Active())
        SetName(ed_zarn_name->text());
}

// Copies the new name to the hosting box, since pc_parametersChange takes the name from there when
// the user moves to that tab.
void TKivoWAO_FTPServer::ed_ftp_nameChange()
{
    if (!Active())
        return;
    SetName(ed_ftp_name->text());
    ed_zarn_name->setText(QString::fromStdString(FNode->GetName()));
}

void TKivoWAO_FTPServer::ed_lf_nameChange()
{
    if (Active())
        SetName(ed_lf_name->text());
}

void TKivoWAO_FTPServer::ed_TeskUserChange()
{
    if (Active())
        FNode->SetUser(Text(ed_TeskUser));
}

void TKivoWAO_FTPServer::ed_TeskPasswdChange()
{
    if (Active())
        FNode->SetPasswd(Text(ed_TeskPasswd));
}

void TKivoWAO_FTPServer::ed_FTPHostChange()
{
    if (Active())
        FNode->SetHost(Text(ed_FTPHost));
}

void TKivoWAO_FTPServer::ed_FTPPortChange()
{
    if (!Active())
        return;
    // The target changes only when the text converts to a port. If it holds 21 and the text is
    // refused, it keeps 21 and the box returns to "21".
    if (const std::optional<int> port = PortFromText(ed_FTPPort->text())) {
        FNode->SetPort(*port);
        return;
    }
    // Not a port: the box shows the one the target keeps.
    const QSignalBlocker quiet(ed_FTPPort);
    ed_FTPPort->setText(QString::number(FNode->Port()));
}

void TKivoWAO_FTPServer::ed_FTPUserChange()
{
    if (Active())
        FNode->SetUser(Text(ed_FTPUser));
}

void TKivoWAO_FTPServer::ed_FTPPasswdChange()
{
    if (Active())
        FNode->SetPasswd(Text(ed_FTPPasswd));
}

void TKivoWAO_FTPServer::ed_FTPFolderChange()
{
    if (Active())
        FNode->SetFolder(Text(ed_FTPFolder));
}

void TKivoWAO_FTPServer::ed_FTPWebUrlChange()
{
    if (Active())
        FNode->SetWebUrl(Text(ed_FTPWebUrl));
}

void TKivoWAO_FTPServer::ed_LocalFolderChange()
{
    if (Active())
        FNode->SetFolder(Text(ed_LocalFolder));
}

// Not tied to Template(): the box stays enabled for preset entries, so this setting can be changed
// on them.
void TKivoWAO_FTPServer::cb_menuClick()
{
    if (Active())
        FNode->SetAutoMenu(cb_menu->isChecked());
}

// Runs when the user picks another tab. The type is set first, then the fields that tab stands for
// are taken from its boxes. The web address is left alone whichever tab is chosen.
void TKivoWAO_FTPServer::pc_parametersChange()
{
    if (!Active())
        return;
    const int page = pc_parameters->currentIndex();
    FNode->SetServerType(ServerTypeOfPage(page));
    if (page == kHostingPage) {
        FNode->SetName(Text(ed_zarn_name));
        // The hosting service has a fixed host, the default port and no folder of its own, so
        // whatever an FTP or local target held there is replaced.
        FNode->SetHost(HostingFtpHost);
        FNode->SetPort(kDefaultPort);
        FNode->SetUser(Text(ed_TeskUser));
        FNode->SetPasswd(Text(ed_TeskPasswd));
        FNode->SetFolder(std::string());
    } else if (page == kFtpPage) {
        FNode->SetName(Text(ed_ftp_name));
        FNode->SetHost(Text(ed_FTPHost));
        // There is no earlier port to fall back on visibly here, so text that is no port gives
        // kDefaultPort, whereas ed_FTPPortChange keeps the stored one.
        FNode->SetPort(PortFromText(ed_FTPPort->text()).value_or(kDefaultPort));
        FNode->SetUser(Text(ed_FTPUser));
        FNode->SetPasswd(Text(ed_FTPPasswd));
        FNode->SetFolder(Text(ed_FTPFolder));
    } else {
        // Reached for any index other than the two above. Host, port, user and password keep their
        // earlier values.
        FNode->SetName(Text(ed_lf_name));
        FNode->SetFolder(Text(ed_LocalFolder));
    }
    // The light refresh leaves the texts of the other tabs as they are, so going back to a tab
    // picks up what its boxes still hold.
    lowRefresh();
}

// The chooser is given the target's present folder. No answer leaves target and box untouched;
// otherwise the target is set first and the box then shows what it reports back.
void TKivoWAO_FTPServer::bt_SelectFolderClick()
{
    if (!Active())
        return;
    platform::FileChoice choice;
    choice.folder = FNode->Folder();
    const std::optional<std::string> folder = platform::CurrentPrompter().ChooseFolder(choice);
    if (!folder)
        return;
    FNode->SetFolder(*folder);
    const QSignalBlocker quiet(ed_LocalFolder);
    ed_LocalFolder->setText(QString::fromStdString(FNode->Folder()));
}

// Needs no target, hence no Active test.
void TKivoWAO_FTPServer::lb_createaccountClick()
{
    OpenWebAddress(HostingPage("/register.php"));
}

void TKivoWAO_FTPServer::ts_ftpResize()
{
    // The page's grid already gives the user and password boxes the host box's width.
}
