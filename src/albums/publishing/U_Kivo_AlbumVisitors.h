// Walks over subtrees of albums that the main window and the publication use: finding albums,
// counting pictures and albums, marking what to publish, hooking the grids' events.
#pragma once

#include <string>

#include "U_Kivo_BoxList.h"
#include "U_Kivo_Group.h"

class TKivo_Album;

// Visitor data (the node being visited is in `node`).
class TKivo_UD_IdealViewport : public TKivo_UserData {
public:
    int Width = 0;
    int Height = 0;
    kivo3d::Viewport viewport {};
};
class TKivo_UD_Callback : public TKivo_UserData {
public:
    TBindNodeEvent OnBindNode;
    TSelectNodeEvent OnSelectNode;
    TMoveNodeEvent OnMoveNode;
};
class TKivo_UD_CountImages : public TKivo_UserData {
public:
    int Count = 0;
};
class TKivo_UD_CountAlbums : public TKivo_UserData {
public:
    int Count = 0;
};
class TKivo_UD_GetFirstAlbum : public TKivo_UserData {
public:
    TKivo_Album* Album = nullptr;
};
class TKivo_UD_GetAlbumList : public TKivo_UserData {
public:
    TKivo_Group* Selection = nullptr;
};
class TKivo_UD_GetAlbum : public TKivo_UserData {
public:
    std::string name;
    bool recursive = false;
    bool rec = false;
    TKivo_Node* Album = nullptr;
};

class TKivoZarn_ImagePanel;
class TAlbarixData;
class TKivo_UD_SetAlbumAppearance : public TKivo_UserData {
public:
    const TKivoZarn_ImagePanel* Panel = nullptr;
};

// The image-panel options' borders on the renderer of every photo album of the subtree: the
// default, focused and selected borders, and the selected one again for the picture under the
// mouse. Albums without a renderer and the other kinds are left as they are.
void SetAlbumAppearance(TKivo_Node* node, const TAlbarixData& data);

// The largest ideal width and height of the subtree's grids for the viewport; 0 without any.
void GetIdealViewport(TKivo_Node* node, const kivo3d::Viewport& viewport, int& width, int& height);
// Sets the three events of every grid of the subtree.
void SetBoxListCallbacks(TKivo_Node* project, const TMoveNodeEvent& OnMoveNode,
    const TSelectNodeEvent& OnSelectNode, const TBindNodeEvent& OnBindNode);
// The pictures to publish: the child counts of every grid of the subtree.
int CountImages(TKivo_Node* target);
// The photo albums (slide shows included) of the subtree.
int CountAlbums(TKivo_Node* node);
// The first photo album of the subtree in preorder; nil when none.
TKivo_Album* GetFirstAlbum(TKivo_Node* project);
// Adds every photo album and grid of the subtree to `group` in preorder (the caller extracts
// them again before freeing the group).
void GetAlbumList(TKivo_Node* node, TKivo_Group* group);
// The first photo album named exactly `name` among the start node's children; with
// `recursive`, among the children of every node below it too, in preorder of the parents.
TKivo_Node* FindAlbumByName(TKivo_Node* start, const std::string& name, bool recursive);
// Enables for publication the node `target`, everything below it and everything above it, and
// disables the rest; with `all`, enables everything. Answers whether `node` was enabled.
bool MarkExportEnabled(TKivo_Node* node, const TKivo_Node* target, bool all);
