// The publish target of a project: a clip whose children are the albums and album menus to
// publish, with the connection settings of the place they go to.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "RunText.h"
#include "U_Kivo_Clip.h"
#include "U_Kivo_FTPExportable.h"

class TAlbarixExporter;

class TKivo_Server : public TKivo_Clip {
public:
    static constexpr const char* kClassName = "TKivo_Server";
    const char* ClassName() const override { return kClassName; }

    // A hosting-service target on the hosting FTP host, port 21, passive, with the main menu;
    // with no hosting service (no hosting FTP host) a local-folder target writing into
    // kLocalFolderName in the user's documents instead.
    TKivo_Server();
    void InitInfo() override;
    std::string GetNodeType() const override { return "Server"; }
    std::unique_ptr<TKivo_Node> Clone() const override;
    // Album menus and every album kind a publication sends.
    bool Accept(const TKivo_Node* node) const override;

    // The clip part (children included), then the parameters.
    void Assign(const TKivo_Server& source);
    // Name and the connection settings; not the children, not the export state.
    void AssignParameters(const TKivo_Server& source);

    // The folder of the user's documents into which a new local-folder target publishes.
    static constexpr const char* kLocalFolderName = "Albarix";
    // That folder's full path (the name alone without a documents folder).
    static std::string DefaultLocalFolder();
    // The program's main-menu folder below the program folder, copied to the start folder of
    // a hosting or FTP target when the target changed.
    static constexpr const char* kMainMenuFolder = "MainMenu";

    // Prepares the exporter (index extension, connection values, passive mode), queues the
    // main menu when the target changed, then lets every enabled child on the run's path queue
    // its output, stopping at the first child that answers false or when the run is cancelled.
    // Run thread. Answers the last child's answer.
    bool FTPExport(TAlbarixExporter& exporter);
    // Queues every file of the local folder (sub-folders included) into the exporter's current
    // folder, with `subFolder` entered first when `descend`. False once the run is cancelled.
    bool CopyFolderToTarget(TAlbarixExporter& exporter, const std::string& localFolder,
        const std::string& subFolder, bool descend);

    // Run thread, before every target of a run: no node of the target has taken part in a run
    // of this mode yet, and a preview forgets every preview state, so that the one preview
    // folder is always written for the node the preview is for.
    void BeginRun(bool preview);
    // Why a local-folder target cannot be published into (its folder is empty or not a full
    // path), naming the target; empty when it can, and for other targets.
    publishing::RunText LocalFolderProblem() const;
    // One text per folder into which this run would publish two or more of the target's
    // albums (or album menus), naming them and the folder; empty when each has its own.
    // Folders compare as the target compares names: exactly in a local folder, ignoring letter
    // case on an FTP server or the hosting service.
    std::vector<publishing::RunText> SharedFolderProblems(const TAlbarixExporter& exporter) const;

    // Name, host, port, user, folder, type, display name, "AutoMenu" and "Template" when set.
    // The password and the passive mode are not part of it.
    std::string GetExportState() const;
    // After a successful run of `Mode`: the target stores its fingerprint when it took part
    // and nothing of it is pending; then every exportable child checks itself.
    void CheckExported(int Mode);
    // Every exportable child forgets its state of `Mode`.
    void unckeckChildrenExportState(int Mode);
    // The publication state of the one exportable child named exactly `name` is forgotten.
    void ResetExported(const std::string& name);

    TKivo_Checker* Checker() const { return FChecker.get(); }
    std::string LastExportState() const { return FChecker->GetLastExportState(); }
    void SetLastExportState(const std::string& value) { FChecker->SetLastExportState(value); }

    int ServerType() const { return FServerType; }
    void SetServerType(int value) { FServerType = value; }
    std::string Host() const { return FHost; }
    void SetHost(const std::string& value) { FHost = value; }
    int Port() const { return FPort; }
    void SetPort(int value) { FPort = value; }
    std::string User() const { return FUser; }
    void SetUser(const std::string& value) { FUser = value; }
    std::string Passwd() const { return FPasswd; }
    void SetPasswd(const std::string& value) { FPasswd = value; }
    std::string Folder() const { return FFolder; }
    void SetFolder(const std::string& value) { FFolder = value; }
    std::string ServerName() const { return FServerName; }
    void SetServerName(const std::string& value) { FServerName = value; }
    bool AutoMenu() const { return FAutoMenu; }
    void SetAutoMenu(bool value) { FAutoMenu = value; }
    // The hosting service's album site followed by the user for a hosting target; otherwise
    // the stored address.
    std::string WebUrl() const;
    void SetWebUrl(const std::string& value) { FWebUrl = value; }
    bool Template() const { return FTemplate; }
    void SetTemplate(bool value) { FTemplate = value; }
    std::string ServerLink() const { return FServerLink; }
    void SetServerLink(const std::string& value) { FServerLink = value; }
    std::string ServerLinkLabel() const { return FServerLinkLabel; }
    void SetServerLinkLabel(const std::string& value) { FServerLinkLabel = value; }
    bool PassiveMode() const { return FPassiveMode; }
    void SetPassiveMode(bool value) { FPassiveMode = value; }

private:
    int FServerType = 1;
    std::string FHost;
    int FPort = 21;
    std::string FUser;
    std::string FPasswd;
    // The text "Passwd" was last read or written as: kept when a save has no key.
    std::string FStoredPasswd;
    std::string FFolder;
    std::string FServerName;
    bool FAutoMenu = true;
    std::string FWebUrl;
    bool FTemplate = false;
    std::string FServerLink;
    std::string FServerLinkLabel;
    bool FPassiveMode = true;
    std::unique_ptr<TKivo_Checker> FChecker = std::make_unique<TKivo_Checker>();
};
