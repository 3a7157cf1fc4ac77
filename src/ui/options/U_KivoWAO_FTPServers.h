// The saved-target list frame of the options dialog, and the adding of a saved publish target
// that it shares with the dialog: the new-server dialog asks for the target's parameters until
// its name differs from every saved target's (ignoring the case of the letters a to z).
#pragma once

#include <memory>

#include "KivoWAO_OptionFrame.h"
#include "U_KivoZarn_FTPServers.h"

class QLabel;
class QPushButton;
class QToolButton;
class TKivo_Server;

// The new-server dialog as the adding of a saved target uses it: its own target, which keeps
// what the user entered from one showing to the next.
class INewServerDialog {
public:
    virtual ~INewServerDialog() = default;
    // Copies the target's parameters into the dialog's own target.
    virtual void SetServer(const TKivo_Server& server) = 0;
    // The dialog's own target.
    virtual TKivo_Server& Server() = 0;
    // Shows the dialog modally: 6 for OK, anything else for Cancel.
    virtual int ShowModal() = 0;
};

namespace optionframes {

// The program's new-server dialog (made with the windows); nil until it is set.
INewServerDialog* NewServerDialog();
void SetNewServerDialog(INewServerDialog* dialog);

// Whether two target names are the same once the letters a to z are upper-cased (no other
// letter is: "é" and "É" differ).
bool SameServerName(const std::string& a, const std::string& b);

// Asks for a new saved target of a kind (1 hosting service, 0 FTP server, -1 local folder),
// starting on the hosting FTP host: the dialog is shown again, with the user's entries, after
// a name that a target of `list` already has (a warning says so). Nil when the dialog was
// cancelled or there is none; the target is not added to the list.
std::unique_ptr<TKivo_Server> AskNewServer(const TKivoZarn_FTPServers& list, int kind);

} // namespace optionframes

class TKivoWAO_FTPServers : public optionframes::TOptionFrame<TKivoZarn_FTPServers> {
public:
    static constexpr const char* kClassName = "TKivoWAO_FTPServers";
    const char* ClassName() const override { return kClassName; }

    explicit TKivoWAO_FTPServers(QWidget* owner = nullptr);

    // Asks for a new target of the kind and appends it to the frame's list, raising
    // OnInsertNode (Sender = the frame, Parent = the list). Nothing when cancelled.
    void AddServer(int kind);
    void LocaliseTexts();

    TUpdateNodeEvent OnInsertNode;
    TUpdateNodeEvent OnExtractNode;

    QLabel* Label1 = nullptr;
    QToolButton* im_albarix = nullptr;
    QToolButton* im_ftp = nullptr;
    QToolButton* im_local = nullptr;
    QPushButton* bt_albarix = nullptr;
    QPushButton* bt_FTPServer = nullptr;
    QPushButton* bt_localfolder = nullptr;
};
