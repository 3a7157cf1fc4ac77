#include "U_Kivo_AlbumMenu.h"

#include <vector>

#include "AlbumOutput.h"
#include "File.h"
#include "KivoPageText.h"
#include "U_AlbarixExporter.h"

namespace {

// The page's pieces lie beside the program; they are copied byte for byte.
constexpr std::size_t kMaxSnippetBytes = 1 << 20;

// The place of a link's address: a value in double quotes.
constexpr pagetext::Spot kLinkSpot { pagetext::Place::Attribute, false, '"' };

bool ReadSnippet(TAlbarixExporter& exporter, const std::string& name, std::string& page)
{
    std::string bytes;
    const platform::FileResult read = platform::ReadRegularFile(
        publishing::ProgramFolder(exporter) + "/" + name, bytes, kMaxSnippetBytes);
    if (!read) {
        // Albums are still queuing: the target fails before its workers start.
        exporter.NPRefuse({ "Error Copying file : %s", { read.message } });
        return false;
    }
    page += bytes;
    return true;
}

} // namespace

TKivo_AlbumMenu::TKivo_AlbumMenu()
{
    AddFields(
        "Folder", [this] { return FFolder; }, [this](const std::string& v) { FFolder = v; });
}

void TKivo_AlbumMenu::AfterConstruction()
{
    TKivo_FTPExportable::AfterConstruction();
    SetName("Menu");
    FFolder = "Menu";
}

void TKivo_AlbumMenu::InitInfo()
{
    MakeNodeInfo("AlbumMenu", AlbumKindIcon(kClassName));
}

std::unique_ptr<TKivo_Node> TKivo_AlbumMenu::Clone() const
{
    auto node = New<TKivo_AlbumMenu>();
    node->Assign(*this);
    return node;
}

bool TKivo_AlbumMenu::Accept(const TKivo_Node* node) const
{
    return dynamic_cast<const TKivo_AlbumMenu*>(node) != nullptr
        || dynamic_cast<const TKivo_BoxList*>(node) != nullptr;
}

void TKivo_AlbumMenu::Assign(const TKivo_AlbumMenu& source)
{
    TKivo_Group::Assign(source);
    FFolder = source.FFolder;
}

bool TKivo_AlbumMenu::FTPExport(TAlbarixExporter& exporter)
{
    if (!exporter.isUpdatable(this))
        return true;
    // Only nested menus are linked: an album kind lists itself in the site's main menu.
    std::vector<TKivo_FTPExportable*> menus;
    for (int i = 0; i < GetChildCount(); ++i)
        if (auto* menu = dynamic_cast<TKivo_FTPExportable*>(GetChild(i)))
            menus.push_back(menu);
    std::string page;
    bool answer = ReadSnippet(exporter, "test1.html", page);
    for (std::size_t i = 0; answer && i < menus.size(); ++i) {
        // The node name is UTF-8 like everything else inside; the link is written so. Names
        // are the user's: the folder and page become a path of the link, the name its text.
        const std::string path = "./" + menus[i]->GetFTPFolder() + "/" + menus[i]->GetFTPFileName();
        page += "<a href=\"" + pagetext::Escape(pagetext::LinkPath(path), kLinkSpot) + "\">"
            + pagetext::Escape(menus[i]->GetName(), {}) + "</a>";
        answer = ReadSnippet(exporter, "test2.html", page);
    }
    answer = answer && ReadSnippet(exporter, "test3.html", page);
    // The page is made before its folder: a page that cannot be made leaves no folder behind.
    if (!answer)
        return false;
    const publishing::FolderGuard guard(exporter);
    exporter.MakeDir(FFolder);
    exporter.ChangeDir(FFolder);
    if (!page.empty())
        exporter.NPPublishStream(std::move(page), "index.html", FChecker.get(), false, -1);
    for (std::size_t i = 0; answer && i < menus.size(); ++i)
        if (exporter.isUpdatable(menus[i]))
            answer = menus[i]->FTPExport(exporter);
    return answer;
}
