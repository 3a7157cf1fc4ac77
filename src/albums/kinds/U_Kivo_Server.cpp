#include "U_Kivo_Server.h"

#include "FolderListing.h"
#include "HostingService.h"
#include "PasswordBox.h"
#include "StrUtils.h"
#include "U_AlbarixExporter.h"
#include "U_Kivo_AlbumMenu.h"
#include "U_Kivo_Group.h"
#include "U_SysUtils.h"
#include "U_UniFile.h"

TKivo_Server::TKivo_Server()
    : FHost(HostingFtpHost)
{
    // Without a hosting service a new target could publish nowhere: it writes into a folder of
    // the user's documents, where the published index page opens in any browser.
    if (FHost.empty()) {
        FServerType = -1;
        FFolder = DefaultLocalFolder();
    }
    AddFields(
        "Host", [this] { return FHost; }, [this](const std::string& v) { FHost = v; });
    AddFieldi(
        "Port", [this] { return FPort; }, [this](const std::int32_t& v) { FPort = v; });
    AddFields(
        "User", [this] { return FUser; }, [this](const std::string& v) { FUser = v; });
    // Files and the settings store hold the password only in its protected form.
    AddFields(
        "Passwd", [this] { return FStoredPasswd = passwords::Protect(FPasswd, FStoredPasswd); },
        [this](const std::string& v) {
            FStoredPasswd = v;
            FPasswd = passwords::Unprotect(v);
        });
    AddFields(
        "Folder", [this] { return FFolder; }, [this](const std::string& v) { FFolder = v; });
    AddFieldi(
        "ServerType", [this] { return FServerType; },
        [this](const std::int32_t& v) { FServerType = v; });
    AddFields(
        "ServerName", [this] { return FServerName; },
        [this](const std::string& v) { FServerName = v; });
    AddFields(
        "WebUrl", [this] { return WebUrl(); }, [this](const std::string& v) { FWebUrl = v; });
    AddFieldb(
        "AutoMenu", [this] { return FAutoMenu; }, [this](const bool& v) { FAutoMenu = v; });
    AddFieldb(
        "Template", [this] { return FTemplate; }, [this](const bool& v) { FTemplate = v; });
    AddFields(
        "ServerLink", [this] { return FServerLink; },
        [this](const std::string& v) { FServerLink = v; });
    AddFields(
        "ServerLinkLabel", [this] { return FServerLinkLabel; },
        [this](const std::string& v) { FServerLinkLabel = v; });
    AddFieldb(
        "PassiveMode", [this] { return FPassiveMode; },
        [this](const bool& v) { FPassiveMode = v; });
}

std::string TKivo_Server::DefaultLocalFolder()
{
    const std::string documents = GetMyDocumentsFolder();
    return documents.empty() ? std::string(kLocalFolderName) : documents + "/" + kLocalFolderName;
}

void TKivo_Server::InitInfo()
{
    MakeNodeInfo("Server", AlbumKindIcon(kClassName));
}

std::unique_ptr<TKivo_Node> TKivo_Server::Clone() const
{
    auto node = New<TKivo_Server>();
    node->Assign(*this);
    return node;
}

bool TKivo_Server::Accept(const TKivo_Node* node) const
{
    // Everything the publication sends from a target may stand under it, so that such an
    // album can be placed there and read back there.
    return AsExportable(const_cast<TKivo_Node*>(node)) != nullptr;
}

void TKivo_Server::Assign(const TKivo_Server& source)
{
    TKivo_Clip::Assign(source);
    AssignParameters(source);
}

void TKivo_Server::AssignParameters(const TKivo_Server& source)
{
    SetName(source.Name());
    FHost = source.FHost;
    FPort = source.FPort;
    FUser = source.FUser;
    FPasswd = source.FPasswd;
    FStoredPasswd = source.FStoredPasswd;
    FPassiveMode = source.FPassiveMode;
    FFolder = source.FFolder;
    FServerType = source.FServerType;
    FServerName = source.FServerName;
    FWebUrl = source.FWebUrl;
    FAutoMenu = source.FAutoMenu;
    FTemplate = source.FTemplate;
    FServerLink = source.FServerLink;
    FServerLinkLabel = source.FServerLinkLabel;
}

std::string TKivo_Server::WebUrl() const
{
    return FServerType == 1 ? hosting::HostingUserWebUrl(FUser) : FWebUrl;
}

std::string TKivo_Server::GetExportState() const
{
    std::string state = Name() + FHost + std::to_string(FPort) + FUser + FFolder
        + std::to_string(FServerType) + FServerName;
    if (FAutoMenu)
        state += "AutoMenu";
    if (FTemplate)
        state += "Template";
    return state;
}

namespace {

template <class F> void ForEachExportable(const TKivo_Server& server, F f)
{
    for (int i = 0; i < server.Group()->GetChildCount(); ++i)
        if (auto* exportable = AsExportable(server.Group()->GetChild(i)))
            f(*server.Group()->GetChild(i), *exportable);
}

} // namespace

namespace {

void BeginRunBelow(TKivo_Node& node, int mode, bool forget)
{
    for (int i = 0; i < node.GetChildCount(); ++i) {
        TKivo_Node* child = node.GetChild(i);
        if (child == nullptr)
            continue;
        if (publishing::Exportable* exportable = AsExportable(child))
            exportable->Checker()->BeginRun(mode, forget);
        else if (auto* picture = dynamic_cast<TKivo_PhotoAlbum*>(child))
            picture->Checker()->BeginRun(mode, forget);
        BeginRunBelow(*child, mode, forget);
    }
}

} // namespace

void TKivo_Server::BeginRun(bool preview)
{
    const int mode = preview ? 0 : 1;
    FChecker->BeginRun(mode, preview);
    BeginRunBelow(*this, mode, preview);
}

publishing::RunText TKivo_Server::LocalFolderProblem() const
{
    if (FServerType >= 0)
        return {};
    if (FFolder.empty())
        return { "The target \"%s\" has no local folder: choose one in its settings",
            { GetName() } };
    // A relative path would publish into whatever folder the program was started from.
    if (FFolder.front() != '/')
        return { "The local folder \"%s\" of the target \"%s\" is not a full path: choose a "
                 "folder in its settings",
            { FFolder, GetName() } };
    return {};
}

namespace {

// Where a node sends its files: its folder below the target's, and the node.
struct NodeFolder {
    std::string key; // the folder as the target tells folders apart
    std::string path; // as the user wrote it, below the target's folder
    const TKivo_Node* node;
};

// A folder path with "/" and "\" both separating (both do on a target), without empty and "."
// parts; in upper case where the target ignores letter case.
std::string FolderKey(const std::string& path, bool exactCase)
{
    std::string key;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(start, end - start);
        if (!part.empty() && part != ".")
            key += (key.empty() ? "" : "/") + part;
        start = end + 1;
    }
    return exactCase ? key : platform::UpperCase(key);
}

// Every node of the run below `node` with the folder it writes into; an album menu writes its
// page into its folder and its nested menus below it, as its own output does.
void CollectFolders(const TAlbarixExporter& exporter, const TKivo_Node& node,
    const std::string& prefix, bool exactCase, bool menu, std::vector<NodeFolder>& out)
{
    for (int i = 0; i < node.GetChildCount(); ++i) {
        TKivo_Node* child = node.GetChild(i);
        publishing::Exportable* exportable = AsExportable(child);
        if (exportable == nullptr || !exporter.isUpdatable(child))
            continue;
        if (menu ? dynamic_cast<TKivo_FTPExportable*>(child) == nullptr
                 : !exportable->ExportEnabled())
            continue;
        // A node without a folder of its own writes beside the others under names it chooses.
        const std::string path = prefix + exportable->GetFTPFolder();
        if (!FolderKey(exportable->GetFTPFolder(), true).empty())
            out.push_back({ FolderKey(path, exactCase), path, child });
        if (dynamic_cast<TKivo_AlbumMenu*>(child) != nullptr)
            CollectFolders(exporter, *child, path + "/", exactCase, true, out);
    }
}

} // namespace

std::vector<publishing::RunText> TKivo_Server::SharedFolderProblems(
    const TAlbarixExporter& exporter) const
{
    // A local folder here tells names apart by letter case. Which file system stands behind an
    // FTP server is not known, and the program's record of what a remote target holds ignores
    // letter case (as servers on Windows do): there "Holiday" and "holiday" count as one
    // folder. Refusing them costs a rename; publishing them could cost an album.
    std::vector<NodeFolder> folders;
    CollectFolders(exporter, *Group(), std::string(), FServerType < 0, false, folders);
    std::vector<publishing::RunText> problems;
    std::vector<bool> named(folders.size(), false);
    for (std::size_t i = 0; i < folders.size(); ++i) {
        if (named[i])
            continue;
        std::string albums = "\"" + folders[i].node->GetName() + "\"";
        int count = 1;
        for (std::size_t k = i + 1; k < folders.size(); ++k) {
            if (folders[k].key != folders[i].key)
                continue;
            named[k] = true;
            albums += ", \"" + folders[k].node->GetName() + "\"";
            ++count;
        }
        if (count < 2)
            continue;
        const std::string where = FolderKey(folders[i].path, true);
        const std::string shown
            = FFolder.empty() ? where : UniIncludeTrailingBackslash(FFolder) + where;
        problems.push_back({ "The albums %s would all be published into the folder \"%s\", each "
                             "replacing the files of the one before: give each album a folder of "
                             "its own",
            { albums, shown } });
    }
    return problems;
}

bool TKivo_Server::FTPExport(TAlbarixExporter& exporter)
{
    if (!exporter.Preview) {
        if (const publishing::RunText problem = LocalFolderProblem(); !problem.empty()) {
            exporter.NPRefuse(problem);
            return false;
        }
        // Nothing is written while any two albums would overwrite each other. A preview writes
        // into its own folder by design, whatever the albums' folders are.
        const std::vector<publishing::RunText> shared = SharedFolderProblems(exporter);
        for (const publishing::RunText& problem : shared)
            exporter.NPRefuse(problem);
        if (!shared.empty())
            return false;
    }
    exporter.IndexExt = FServerType < 0 ? ".html" : "";
    exporter.Host = FHost;
    exporter.Port = FPort;
    exporter.User = FUser;
    exporter.Passwd = FPasswd;
    if (!exporter.Preview)
        exporter.Folder = FFolder;
    // The hosting service accepts passive transfers only.
    exporter.PassiveMode = FPassiveMode || FServerType == 1;

    FChecker->Setpreview(exporter.Preview);
    FChecker->Clear();
    FChecker->SetTookPart();
    if (!exporter.Preview && GetExportState() != FChecker->GetLastExportState()) {
        // A changed target (another place, another account) holds none of what was sent.
        unckeckChildrenExportState(1);
        if (FServerType == 1 || (FServerType == 0 && FAutoMenu))
            CopyFolderToTarget(
                exporter, exporter.SoftwareFolder + "/" + kMainMenuFolder, std::string(), false);
    }

    bool answer = true;
    for (int i = 0; i < Group()->GetChildCount() && answer && !exporter.IsTerminated(); ++i) {
        TKivo_Node* child = Group()->GetChild(i);
        if (!exporter.isUpdatable(child))
            continue;
        publishing::Exportable* exportable = AsExportable(child);
        if (exportable != nullptr && exportable->ExportEnabled()) {
            const publishing::FolderGuard folder(exporter);
            answer = exportable->FTPExport(exporter);
        }
    }
    return answer;
}

bool TKivo_Server::CopyFolderToTarget(TAlbarixExporter& exporter, const std::string& localFolder,
    const std::string& subFolder, bool descend)
{
    if (exporter.IsTerminated())
        return false;
    const std::vector<publishing::FolderEntry> entries = publishing::ListFolder(localFolder);
    if (entries.empty())
        return true;
    if (descend)
        exporter.ChangeDir(subFolder);
    bool answer = true;
    for (const publishing::FolderEntry& entry : entries) {
        if (entry.isFolder)
            answer = CopyFolderToTarget(exporter, entry.path, entry.name, true);
        else if (entry.isFile)
            exporter.NPPublishFile(entry.path, entry.name, FChecker.get(), -1, false);
        if (!answer || exporter.IsTerminated()) {
            answer = false;
            break;
        }
    }
    if (descend)
        exporter.ChangeDirUp();
    return answer;
}

void TKivo_Server::CheckExported(int Mode)
{
    FChecker->Mode = Mode;
    FChecker->StoreIfComplete(GetExportState());
    ForEachExportable(
        *this, [Mode](TKivo_Node&, publishing::Exportable& e) { e.CheckExported(Mode); });
}

void TKivo_Server::unckeckChildrenExportState(int Mode)
{
    ForEachExportable(
        *this, [Mode](TKivo_Node&, publishing::Exportable& e) { e.UncheckExported(Mode); });
}

void TKivo_Server::ResetExported(const std::string& name)
{
    bool done = false;
    ForEachExportable(*this, [&](TKivo_Node& node, publishing::Exportable& e) {
        if (!done && node.Name() == name) {
            e.ResetExported(1);
            done = true;
        }
    });
}
