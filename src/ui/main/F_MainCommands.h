// Which of the main window's commands are enabled, worked out from a small record of the
// window's state. The window names its actions, menus and buttons after the command names
// below and enables exactly those in the answer; every name listed in AllCommandNames that is
// not in the answer is disabled.
#pragma once

#include <set>
#include <string>
#include <vector>

// The kind of the current node, as far as the commands care.
enum class TCurrentNodeKind {
    None, // no current node
    Album, // a grid of pictures (TKivo_BoxList)
    Picture, // one picture (TKivo_PhotoBoxList)
    Other, // a publish target, a menu, a video album...
};

// What the commands depend on.
struct TCommandState {
    bool Project = false; // a project is open and current
    bool Modified = false; // the engine's Modified flag
    TCurrentNodeKind Node = TCurrentNodeKind::None;
    bool Root = false; // an album menu or publish target stands at or above the current node
    bool Album = false; // the current node lies in an album (or is one)
    bool Target = false; // a publish target stands at or above the current node
    bool ServicePage = false; // the hosting service has a web address (its page can be shown)
    int AlbumSelected = 0; // the number of selected pictures in that album
    bool CanUndo = false; // the bound project's history can undo
    bool CanRedo = false; // ... and redo
};

namespace commands {

// Main menu.
inline constexpr const char* kSave = "xi_save";
inline constexpr const char* kSaveAs = "xi_saveas";
inline constexpr const char* kClose = "xi_close";
inline constexpr const char* kProjectProperties = "xi_projectproperties";
inline constexpr const char* kEditMenu = "xi_edit";
inline constexpr const char* kUndo = "xi_undo";
inline constexpr const char* kRedo = "xi_redo";
inline constexpr const char* kObjectMenu = "xi_object";
inline constexpr const char* kAddPictures = "xi_addpicture";
inline constexpr const char* kAddFolder = "xi_addfolder";
inline constexpr const char* kAddAlbum = "xi_addalbum";
inline constexpr const char* kAddSlide = "xi_addslide";
inline constexpr const char* kAddMenu = "xi_addmenu";
inline constexpr const char* kAddVideo = "xi_addvideo";
inline constexpr const char* kAddVideoChannel = "xi_addvideochannel";
inline constexpr const char* kAddCooliris = "xi_addcooliris";
inline constexpr const char* kProjectsMenu = "xi_projects";
inline constexpr const char* kAlbumsMenu = "xi_albums";
inline constexpr const char* kProjectMenu = "xi_project";
inline constexpr const char* kActionMenu = "xi_action";
inline constexpr const char* kPublish = "xi_publish";
inline constexpr const char* kPublishSelectedAlbum = "xi_publishselectedalbum";
inline constexpr const char* kTemplateMenu = "xi_template";
inline constexpr const char* kServer = "xi_server";
inline constexpr const char* kPhotoMenu = "xi_photo";
inline constexpr const char* kSortMenu = "xi_sort";
inline constexpr const char* kViewMenuBar = "tb_viewmenu";
inline constexpr const char* kWindowMenu = "xi_window";
// Toolbars and buttons.
inline constexpr const char* kToolSave = "tbi_save";
inline constexpr const char* kToolAddAlbum = "tbi_addalbum";
inline constexpr const char* kToolAddSlideshow = "tbi_addslideshow";
inline constexpr const char* kToolAddMenu = "tbi_addmenu";
inline constexpr const char* kToolAddPictures = "tbi_addpicture";
inline constexpr const char* kToolAddFolder = "tbi_addfolder";
inline constexpr const char* kToolPublish = "tbi_publish";
inline constexpr const char* kToolPublishSelectedAlbum = "tbi_publishselectedalbum";
inline constexpr const char* kPhotoObjectPalette = "tb_scObject2";
inline constexpr const char* kToolCooliris = "tbi_cooliris";
inline constexpr const char* kProjectImport = "tbi_projectimport";
inline constexpr const char* kProjectProperties2 = "tbi_projectproperties";
inline constexpr const char* kProjectAddPicture = "tbi_projectaddpicture";
inline constexpr const char* kProjectAddObject = "tbi_projectaddobject";
inline constexpr const char* kThumbnailPages = "pc_main";
inline constexpr const char* kEditMode = "cb_editmode";
inline constexpr const char* kStructView = "StructView";
inline constexpr const char* kButtonPublish = "jbt_publish";
inline constexpr const char* kButtonPublishSelected = "jbt_publishselected";
// The structure tree's popup menu.
inline constexpr const char* kTreeAddPictures = "pmsv_addpicture";
inline constexpr const char* kTreeAddFolder = "pmsv_addfolder";
inline constexpr const char* kTreePaste = "pmsv_paste";
inline constexpr const char* kTreeDelete = "pmsv_delete";
inline constexpr const char* kTreeCopy = "pmsv_copy";
inline constexpr const char* kTreeCut = "pmsv_cut";
inline constexpr const char* kTreePublishSelectedAlbum = "pmsv_publishselectedalbum";
inline constexpr const char* kTreeVideo = "pmsv_video";
inline constexpr const char* kTreeVideoChannel = "pmsv_videochannel";
inline constexpr const char* kTreeCooliris = "pmsv_cooliris";
inline constexpr const char* kTreeAlbum = "pmsv_album";
inline constexpr const char* kTreeSlide = "pmsv_slide";
inline constexpr const char* kTreeMenu = "pmsv_menu";
inline constexpr const char* kTreeRotateClockwise = "pmsv_rotateclockwise";
inline constexpr const char* kTreeRotateCounterclockwise = "pmsv_rotatecounterclockwise";
// The thumbnail panel's popup menu.
inline constexpr const char* kThumbAddPictures = "pmil_addpicture";
inline constexpr const char* kThumbAddFolder = "pmil_addfolder";
inline constexpr const char* kThumbPaste = "pmil_paste";
inline constexpr const char* kThumbDelete = "pmil_delete";
inline constexpr const char* kThumbCopy = "pmil_copy";
inline constexpr const char* kThumbCut = "pmil_cut";
inline constexpr const char* kThumbRotateClockwise = "pmil_rotateclockwise";
inline constexpr const char* kThumbRotateCounterclockwise = "pmil_rotatecounterclockwise";

} // namespace commands

// Every command name UpdateCommands decides on.
const std::vector<std::string>& AllCommandNames();

// The names of the commands enabled in `state`. One rule per command: the project-level rule
// and, for the commands that need an album, a root or a picture, that need as well. Never
// fails; a state without a project enables only the Window menu.
std::set<std::string> UpdateCommands(const TCommandState& state);
