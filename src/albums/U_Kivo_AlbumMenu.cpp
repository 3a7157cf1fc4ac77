/*
 * Gives the album tree a menu node that holds one text value, Folder, and accepts only other menus
 * and box lists.
 */
#include "U_Kivo_AlbumMenu.h"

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
    // dynamic_cast also lets derived types through and yields null for a null node, so null is
    // answered with false.
    return dynamic_cast<const TKivo_AlbumMenu*>(node) != nullptr
        || dynamic_cast<const TKivo_BoxList*>(node) != nullptr;
}

void TKivo_AlbumMenu::Assign(const TKivo_AlbumMenu& source)
{
    TKivo_Group::Assign(source);
    FFolder = source.FFolder;
}
