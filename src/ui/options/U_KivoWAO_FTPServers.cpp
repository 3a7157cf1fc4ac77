/*
 * Offers three kinds of publish target to create and appends the new one to the list being edited.
 * A click leads to AddServer, which has AskNewServer run the registered dialog until it yields an
 * unused name or is given up. The finished target then passes into the list, and OnInsertNode
 * tells the listener about it. Without a registered dialog or a list, nothing is created.
 */
#include "U_KivoWAO_FTPServers.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "AppEventHub.h"
#include "HostingService.h"
#include "Prompter.h"
#include "U_Kivo_Server.h"
#include "U_Localise.h"

namespace {

// Not owned: whoever registers a dialog must keep it alive until another one, or null, is set.
INewServerDialog* gNewServerDialog = nullptr; // main thread only

// Changes only the letters a to z. Bytes of multibyte UTF-8 characters pass through unchanged.
std::string AsciiUpper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Compares with every target in the list, skipping empty slots. The candidate must not be in the
// list yet, or it would clash with itself.
bool NameTaken(const TKivoZarn_FTPServers& list, const std::string& name)
{
    for (int i = 0; i < list.GetChildCount(); ++i)
        if (const TKivo_Node* target = list.GetChild(i);
            target != nullptr && optionframes::SameServerName(target->Name(), name))
            return true;
    return false;
}

} // namespace

namespace optionframes {

INewServerDialog* NewServerDialog()
{
    return gNewServerDialog;
}

void SetNewServerDialog(INewServerDialog* dialog)
{
    gNewServerDialog = dialog;
}

// "Backup" and "BACKUP" count as the same name, but "é" and "É" do not, because only ASCII letters
// are folded.
bool SameServerName(const std::string& a, const std::string& b)
{
    return AsciiUpper(a) == AsciiUpper(b);
}

// Returns a target the caller owns and still has to add, or null when no dialog is registered or
// the user gives up.
std::unique_ptr<TKivo_Server> AskNewServer(const TKivoZarn_FTPServers& list, int kind)
{
    INewServerDialog* dialog = NewServerDialog();
    if (dialog == nullptr)
        return nullptr;
    std::unique_ptr<TKivo_Server> server = New<TKivo_Server>();
    server->SetServerType(kind);
    server->SetHost(HostingFtpHost);
    // Done once, before the loop, so this function does not reset the dialog between attempts
    // after a name clash.
    dialog->SetServer(*server);
    for (;;) {
        // Any answer but 6 abandons the new target, which is freed on return.
        if (dialog->ShowModal() != 6)
            return nullptr;
        // Must come before the name test, which reads the name from `server` and not from the
        // dialog.
        server->AssignParameters(dialog->Server());
        if (!NameTaken(list, server->Name()))
            return server;
        platform::CurrentPrompter().MessageBox(Localise("A server with that name already exists.")
                + " " + Localise("Please use a different name."),
            appevents::ApplicationTitle().toStdString(),
            platform::MB_OK | platform::MB_ICONWARNING);
    }
}

} // namespace optionframes

TKivoWAO_FTPServers::TKivoWAO_FTPServers(QWidget* owner)
    : TOptionFrame(owner)
{
    NameFrame();
    setVisible(false);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    layout->addStretch(1);
    // The references bind to the frame's own pointer fields, so the loop below creates the
    // controls and fills those fields in one go.
    struct Choice {
        QToolButton*& image;
        const char* imageName;
        QPushButton*& button;
        const char* buttonName;
        QStyle::StandardPixmap picture;
        int kind;
    };
    const Choice choices[] = {
        { im_albarix, "im_albarix", bt_albarix, "bt_albarix", QStyle::SP_DriveNetIcon, 1 },
        { im_ftp, "im_ftp", bt_FTPServer, "bt_FTPServer", QStyle::SP_ComputerIcon, 0 },
        { im_local, "im_local", bt_localfolder, "bt_localfolder", QStyle::SP_DirIcon, -1 },
    };
    int row = 0;
    for (const Choice& choice : choices) {
        choice.image = new QToolButton(this);
        choice.image->setObjectName(QString::fromUtf8(choice.imageName));
        choice.image->setAutoRaise(true);
        choice.image->setFixedSize(48, 48);
        choice.image->setIconSize(QSize(40, 40));
        choice.image->setIcon(style()->standardIcon(choice.picture));
        choice.image->setCursor(Qt::PointingHandCursor);
        choice.button = new QPushButton(this);
        choice.button->setObjectName(QString::fromUtf8(choice.buttonName));
        grid->addWidget(choice.image, row, 0);
        grid->addWidget(choice.button, row, 1);
        // Copied so that the lambdas hold the number itself: `choices` is gone once the
        // constructor ends, long before a click.
        const int kind = choice.kind;
        connect(choice.image, &QToolButton::clicked, this, [this, kind] { AddServer(kind); });
        connect(choice.button, &QPushButton::clicked, this, [this, kind] { AddServer(kind); });
        ++row;
    }
    // Comes last because it writes to the label and the three buttons, which must exist by then.
    LocaliseTexts();
}

// Sets captions only, so it can be called again after a change of language.
void TKivoWAO_FTPServers::LocaliseTexts()
{
    Label1->setText(
        optionframes::Caption(*Label1, Localise("Click on button to create a new server")));
    bt_albarix->setText(optionframes::Caption(*bt_albarix, Localise("Albarix Server")));
    bt_FTPServer->setText(optionframes::Caption(*bt_FTPServer, Localise("FTP Server")));
    bt_localfolder->setText(optionframes::Caption(*bt_localfolder, Localise("Local Folder")));
}

void TKivoWAO_FTPServers::AddServer(int kind)
{
    if (FNode == nullptr)
        return;
    std::unique_ptr<TKivo_Server> server = optionframes::AskNewServer(*FNode, kind);
    if (!server)
        return;
    // Kept because `server` is empty after the move, while the listener still needs the new
    // target.
    TKivo_Server* added = server.get();
    std::unique_ptr<TKivo_Node> node = std::move(server);
    // If the list refuses the target, the listener hears nothing, and whatever `node` still owns
    // is freed on return.
    if (!FNode->Add(node))
        return;
    if (OnInsertNode)
        OnInsertNode(this, FNode, added);
}
