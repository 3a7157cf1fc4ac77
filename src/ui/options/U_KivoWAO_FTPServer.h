// The saved-target frame: edits one publish target kept in the options (in the options dialog
// and in the new-server dialog). It writes through the target's own setters, with no undo; a
// template entry (a preset shipped for a known provider) is shown read-only but for its main
// menu box.
//
// Main thread only.
#pragma once

#include "U_KivoW_AttributeFrame.h"

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TKivoWAO_FTPServers;
class TKivo_Server;

class TKivoWAO_FTPServer : public TKivoW_AttributeFrame {
    Q_OBJECT
public:
    static constexpr const char* kClassName = "TKivoWAO_FTPServer";
    const char* ClassName() const override { return kClassName; }

    explicit TKivoWAO_FTPServer(QWidget* parent = nullptr);

    // Takes the node when it is a publish target (keeps the previous one otherwise), then
    // refreshes.
    void SetNode(TKivo_Node* node) override;
    TKivo_Node* GetNode() const override;
    bool accept(TKivo_Node* node) override;
    // The base refresh, then the page and the boxes from the target.
    void refresh() override;
    // The base refresh only (lets a tree showing the saved targets repaint).
    void lowRefresh();

    // The saved-target list frame hosting this one (not owned; may be nil).
    TKivoWAO_FTPServers* ParentNode() const { return FParentNode; }
    void SetParentNode(TKivoWAO_FTPServers* value) { FParentNode = value; }
    // Set by the options dialog to its tree's handlers.
    TUpdateNodeEvent OnInsertNode;
    TUpdateNodeEvent OnExtractNode;

    // Control handlers (each does nothing without a node or while the frame loads its boxes).
    void pc_parametersChange();
    void ed_zarn_nameChange();
    void ed_ftp_nameChange();
    void ed_lf_nameChange();
    void ed_TeskUserChange();
    void ed_TeskPasswdChange();
    void ed_FTPHostChange();
    void ed_FTPPortChange();
    void ed_FTPUserChange();
    void ed_FTPPasswdChange();
    void ed_FTPFolderChange();
    void ed_FTPWebUrlChange();
    void ed_LocalFolderChange();
    void bt_SelectFolderClick();
    void cb_menuClick();
    void lb_createaccountClick();
    void ts_ftpResize();

    QTabWidget* pc_parameters = nullptr;
    QWidget* ts_tesk = nullptr;
    QWidget* ts_ftp = nullptr;
    QWidget* ts_local = nullptr;
    QLabel* lb_zarn_name = nullptr;
    QLineEdit* ed_zarn_name = nullptr;
    QLabel* lb_TeskUser = nullptr;
    QLineEdit* ed_TeskUser = nullptr;
    QLabel* lb_TeskPasswd = nullptr;
    QLineEdit* ed_TeskPasswd = nullptr;
    QLabel* lb_createaccount = nullptr;
    QLabel* lb_FTP_name = nullptr;
    QLineEdit* ed_ftp_name = nullptr;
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
    QLabel* lb_FTPWebUrl = nullptr;
    QLineEdit* ed_FTPWebUrl = nullptr;
    QCheckBox* cb_menu = nullptr;
    QLabel* lb_lf_name = nullptr;
    QLineEdit* ed_lf_name = nullptr;
    QLabel* lb_Path = nullptr;
    QLineEdit* ed_LocalFolder = nullptr;
    QPushButton* bt_SelectFolder = nullptr;

private:
    void BuildHostingPage();
    void BuildFtpPage();
    void BuildLocalPage();
    void Connect();
    // Whether a handler may act: a node, and not loading the boxes.
    bool Active() const;
    void SetName(const QString& name);

    TKivo_Server* FNode = nullptr;
    TKivoWAO_FTPServers* FParentNode = nullptr;
    bool FRefreshing = false;
};
