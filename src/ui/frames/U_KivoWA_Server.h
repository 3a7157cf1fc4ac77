// The publish-target frame of a project: edits the target's kind (hosting account, FTP server,
// local folder) and its connection values through the engine, so that in the main window every
// change is an undoable field edit that marks the project modified. It also offers the saved
// targets of the options in two lists; choosing one copies its values into the project's
// target, and typing into a box afterwards detaches the target from that entry again.
//
// Main thread only.
#pragma once

#include "U_KivoW_AttributeFrame.h"

#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TKivo_Server;

namespace serverframes {
class DropDownCombo;
}

class TKivoWA_Server : public TKivoW_AttributeFrame {
    Q_OBJECT
public:
    static constexpr const char* kClassName = "TKivoWA_Server";
    const char* ClassName() const override { return kClassName; }
    // The item between the saved FTP servers and the providers' templates in the FTP list.
    static constexpr const char* kSeparator = "------------------";

    explicit TKivoWA_Server(QWidget* parent = nullptr);

    // Takes the node when it is a publish target (keeps the previous one otherwise), then
    // init and refresh.
    void SetNode(TKivo_Node* node) override;
    TKivo_Node* GetNode() const override;
    bool accept(TKivo_Node* node) override;
    // Refills both lists of saved targets and clears the FTP list's text.
    void init() override;
    // The base refresh, then the page of the target's kind and its boxes.
    void refresh() override;

    // The FTP list: saved FTP servers, then (after the separator) the providers' templates.
    void FillServerList();
    // The hosting list: saved hosting accounts; shown only when there are two or more.
    void FillHostingList();

    // Control handlers (each does nothing without a node or while the frame loads its boxes).
    void pc_parametersChange();
    void ed_TeskUserChange();
    void ed_TeskPasswdChange();
    void ed_FTPHostChange();
    void ed_FTPHostEnter();
    void ed_FTPPortChange();
    void ed_FTPUserChange();
    void ed_FTPPasswdChange();
    void ed_FTPPasswdEnter();
    void ed_FTPFolderChange();
    void ed_FTPWebUrlChange();
    void ed_LocalFolderChange();
    void bt_SelectFolderClick();
    void cb_menuClick();
    void cb_passiveModeClick();
    void cb_serverDropDown();
    void cb_serverSelect();
    void cb_zarn_serverDropDown();
    void cb_zarn_serverSelect();
    void lb_createAccountClick();
    void lb_lostPasswordClick();
    void lb_serverlinkClick();
    void lb_weburlClick();
    void ts_ftpResize();

    QTabWidget* pc_parameters = nullptr;
    QWidget* ts_tesk = nullptr;
    QWidget* ts_ftp = nullptr;
    QWidget* ts_local = nullptr;
    QLabel* lb_TeskUser = nullptr;
    QLineEdit* ed_TeskUser = nullptr;
    QLabel* lb_TeskPasswd = nullptr;
    QLineEdit* ed_TeskPasswd = nullptr;
    QLabel* lb_createAccount = nullptr;
    QLabel* lb_lostPassword = nullptr;
    QLabel* lb_url = nullptr;
    QLabel* lb_weburl = nullptr;
    QLabel* lb_zarn_server = nullptr;
    serverframes::DropDownCombo* cb_zarn_server = nullptr;
    QLabel* lb_server = nullptr;
    serverframes::DropDownCombo* cb_server = nullptr;
    QLabel* lb_serverlink = nullptr;
    QLabel* lb_FTPHost = nullptr;
    QLineEdit* ed_FTPHost = nullptr;
    QLabel* lb_FTPPort = nullptr;
    QLineEdit* ed_FTPPort = nullptr;
    QLabel* lb_FTPUser = nullptr;
    QLineEdit* ed_FTPUser = nullptr;
    QLabel* lb_FTPPasswd = nullptr;
    QLineEdit* ed_FTPPasswd = nullptr;
    QLabel* lb_FTPFolder = nullptr;
    QLineEdit* ed_FTPFolder = nullptr;
    QCheckBox* cb_passiveMode = nullptr;
    QLabel* lb_FTPWebUrl = nullptr;
    QLineEdit* ed_FTPWebUrl = nullptr;
    QCheckBox* cb_menu = nullptr;
    QLabel* lb_Path = nullptr;
    QLineEdit* ed_LocalFolder = nullptr;
    QPushButton* bt_SelectFolder = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildHostingPage();
    void BuildFtpPage();
    void BuildLocalPage();
    void Connect();
    bool Active() const;
    void ClearFtpList();
    void ClearHostingList();
    // One box's edit as one undo step: the target leaves the saved entry it was copied from
    // (its display name cleared), then the box's own field.
    void DetachAndSet(const std::string& field, const std::string& value);
    void DetachAndSetPort(int port);
    void DetachFromEntry();
    // Copies the saved target named by the list's text into the project's target.
    void CopySavedServer(const QString& name);
    void SetStringField(const std::string& field, const std::string& value);

    TKivo_Server* FNode = nullptr;
    bool FRefreshing = false;
};
