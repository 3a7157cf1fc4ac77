// The enabling rules of the main window's commands.
//
// Two sets of rules meet here: what a project allows (most commands need an open project, Save
// also a change, Undo and Redo the history) and what the current node allows (adding pictures
// needs an album to add into, adding albums and menus a target or menu to add them to, the
// photo tools a picture). A command named by both is enabled only when both allow it, with one
// exception: the structure tree's popup cuts, copies, pastes, deletes and publishes the node
// the tree shows as current, so those items follow the current node and not the album's
// selection of pictures.
#include "F_MainCommands.h"

#include <functional>

namespace {

using Rule = std::function<bool(const TCommandState&)>;

struct CommandRule {
    const char* name;
    Rule enabled;
};

bool HasProject(const TCommandState& s)
{
    return s.Project;
}
bool HasRoot(const TCommandState& s)
{
    return s.Project && s.Root;
}
bool HasAlbum(const TCommandState& s)
{
    return s.Project && s.Album;
}
bool HasNode(const TCommandState& s)
{
    return s.Project && s.Node != TCurrentNodeKind::None;
}
bool NodeIsAlbum(const TCommandState& s)
{
    return s.Project && s.Album && s.Node == TCurrentNodeKind::Album;
}
bool NodeIsPicture(const TCommandState& s)
{
    return s.Project && s.Node == TCurrentNodeKind::Picture;
}
bool NodeIsAlbumOrPicture(const TCommandState& s)
{
    return NodeIsAlbum(s) || NodeIsPicture(s);
}
bool AlbumHasSelection(const TCommandState& s)
{
    return HasAlbum(s) && s.AlbumSelected > 0;
}

const std::vector<CommandRule>& Rules()
{
    using namespace commands;
    static const std::vector<CommandRule> rules = {
        // Project-level commands.
        { kSaveAs, HasProject },
        { kClose, HasProject },
        { kProjectProperties, HasProject },
        { kEditMenu, HasProject },
        { kObjectMenu, HasProject },
        { kActionMenu, HasProject },
        { kProjectsMenu, HasProject },
        { kAlbumsMenu, HasProject },
        { kProjectMenu, HasProject },
        { kViewMenuBar, HasProject },
        { kTemplateMenu, HasProject },
        { kSortMenu, HasProject },
        { kThumbnailPages, HasProject },
        { kEditMode, HasProject },
        { kProjectImport, HasProject },
        { kProjectProperties2, HasProject },
        { kStructView, HasProject },
        { kButtonPublish, HasProject },
        { kPublish, HasProject },
        { kToolPublish, HasProject },
        { kSave, [](const TCommandState& s) { return s.Project && s.Modified; } },
        { kToolSave, [](const TCommandState& s) { return s.Project && s.Modified; } },
        { kUndo, [](const TCommandState& s) { return s.Project && s.CanUndo; } },
        { kRedo, [](const TCommandState& s) { return s.Project && s.CanRedo; } },
        { kWindowMenu, [](const TCommandState&) { return true; } },
        // Tools > Server shows the current target's page, else the service's own page.
        { kServer,
            [](const TCommandState& s) { return (s.Project && s.Target) || s.ServicePage; } },
        // Adding albums, menus and videos: to the target or menu at or above the node.
        { kAddVideo, HasRoot },
        { kAddVideoChannel, HasRoot },
        { kAddCooliris, HasRoot },
        { kAddAlbum, HasRoot },
        { kAddSlide, HasRoot },
        { kAddMenu, HasRoot },
        { kTreeVideo, HasRoot },
        { kTreeVideoChannel, HasRoot },
        { kTreeCooliris, HasRoot },
        { kTreeAlbum, HasRoot },
        { kTreeSlide, HasRoot },
        { kTreeMenu, HasRoot },
        { kToolAddAlbum, HasRoot },
        { kToolAddSlideshow, HasRoot },
        { kToolAddMenu, HasRoot },
        { kPhotoObjectPalette, HasRoot },
        { kToolCooliris, HasRoot },
        { kProjectAddObject, HasRoot },
        // Adding pictures: into the current album.
        { kAddPictures, NodeIsAlbumOrPicture },
        { kAddFolder, NodeIsAlbumOrPicture },
        { kToolAddPictures, NodeIsAlbum },
        { kToolAddFolder, NodeIsAlbum },
        { kProjectAddPicture, NodeIsAlbum },
        { kThumbAddPictures, HasAlbum },
        { kThumbAddFolder, HasAlbum },
        { kThumbPaste, HasAlbum },
        { kPublishSelectedAlbum, HasAlbum },
        { kToolPublishSelectedAlbum, HasAlbum },
        { kTreeAddPictures, [](const TCommandState& s) { return HasNode(s) && s.Album; } },
        { kTreeAddFolder, [](const TCommandState& s) { return HasNode(s) && s.Album; } },
        // The album's selected pictures.
        { kThumbDelete, AlbumHasSelection },
        { kThumbCopy, AlbumHasSelection },
        { kThumbCut, AlbumHasSelection },
        // The tree's current node.
        { kTreePaste, HasNode },
        { kTreeDelete, HasNode },
        { kTreeCopy, HasNode },
        { kTreeCut, HasNode },
        { kTreePublishSelectedAlbum, HasNode },
        { kButtonPublishSelected, HasNode },
        // One picture.
        { kPhotoMenu, NodeIsPicture },
        { kTreeRotateClockwise, NodeIsPicture },
        { kTreeRotateCounterclockwise, NodeIsPicture },
        { kThumbRotateClockwise, NodeIsPicture },
        { kThumbRotateCounterclockwise, NodeIsPicture },
    };
    return rules;
}

} // namespace

const std::vector<std::string>& AllCommandNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const CommandRule& rule : Rules())
            all.emplace_back(rule.name);
        return all;
    }();
    return names;
}

std::set<std::string> UpdateCommands(const TCommandState& state)
{
    std::set<std::string> enabled;
    for (const CommandRule& rule : Rules())
        if (rule.enabled(state))
            enabled.insert(rule.name);
    return enabled;
}
