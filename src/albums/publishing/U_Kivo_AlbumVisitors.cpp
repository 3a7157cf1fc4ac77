/*
 * Pairs small callbacks with data objects to answer questions about, or change, a whole subtree of
 * nodes. Apart from the recursive MarkExportEnabled, the public functions fill a data object on
 * their own stack, pass it with its callback to UserProc on the start node, and read any result
 * from it after the walk. The callback finds the current node in `node` and uses dynamic_cast to
 * pick the kinds it concerns. Results build up in the data object from one visit to the next.
 */
#include "U_Kivo_AlbumVisitors.h"

#include <algorithm>

#include "U_AlbarixData.h"
#include "U_KivoZarn_ImagePanel.h"
#include "U_Kivo_AlbumKinds.h"
#include "U_Kivo_BoxListRenderer.h"
#include "U_Kivo_FTPExportable.h"

namespace {

// The cast is unchecked, so a callback must only be passed to UserProc together with the data
// class it names here.
template <class T> T& Data(TKivo_UserData* data)
{
    return *static_cast<T*>(data);
}

void IdealViewportProc(TKivo_UserData* data)
{
    auto& d = Data<TKivo_UD_IdealViewport>(data);
    if (auto* list = dynamic_cast<TKivo_BoxList*>(d.node)) {
        int width = 0, height = 0;
        // Width and height are maximised separately, so they may come from different grids:
        // 300x200 and 100x500 give 300x500.
        list->GetIdealViewPort(width, height, d.viewport);
        d.Width = std::max(d.Width, width);
        d.Height = std::max(d.Height, height);
    }
}

void CallbackProc(TKivo_UserData* data)
{
    auto& d = Data<TKivo_UD_Callback>(data);
    if (auto* list = dynamic_cast<TKivo_BoxList*>(d.node)) {
        list->SetOnMoveNode(d.OnMoveNode);
        list->SetOnSelectNode(d.OnSelectNode);
        list->SetOnBindNode(d.OnBindNode);
    }
}

void AppearanceProc(TKivo_UserData* data)
{
    auto& d = Data<TKivo_UD_SetAlbumAppearance>(data);
    auto* album = dynamic_cast<TKivo_Album*>(d.node);
    TKivo_BoxListRenderer* renderer = album != nullptr ? album->Renderer() : nullptr;
    // A null Panel turns the whole walk into a no-op, so the renderers keep the borders they have.
    if (renderer == nullptr || d.Panel == nullptr)
        return;
    const TKivoZarn_ImagePanel& panel = *d.Panel;
    renderer->SetDefaultBorderWidth(float(panel.GetDefaultBorderWidth()));
    renderer->SetDefaultBorderColor(panel.GetDefaultBorderColor());
    renderer->SetFocusedBorderWidth(float(panel.GetFocusedBorderWidth()));
    renderer->SetFocusedBorderColor(panel.GetFocusedBorderColor());
    renderer->SetSelectedBorderWidth(float(panel.GetSelectedBorderWidth()));
    renderer->SetSelectedBorderColor(panel.GetSelectedBorderColor());
    renderer->SetOverBorderWidth(float(panel.GetSelectedBorderWidth()));
    renderer->SetOverBorderColor(panel.GetSelectedBorderColor());
}

void CountImagesProc(TKivo_UserData* data)
{
    auto& d = Data<TKivo_UD_CountImages>(data);
    // Only direct children are added here, since deeper grids add their own when visited: grids
    // with 3 and 4 children give 7.
    if (auto* list = dynamic_cast<TKivo_BoxList*>(d.node))
        d.Count += list->GetChildCount();
}

void CountAlbumsProc(TKivo_UserData* data)
{
    auto& d = Data<TKivo_UD_CountAlbums>(data);
    if (dynamic_cast<TKivo_Album*>(d.node))
        ++d.Count;
}

void FirstAlbumProc(TKivo_UserData* data)
{
    auto& d = Data<TKivo_UD_GetFirstAlbum>(data);
    // Later visits leave the first match alone; the walk itself is not cut short.
    if (d.Album == nullptr)
        d.Album = dynamic_cast<TKivo_Album*>(d.node);
}

void AlbumListProc(TKivo_UserData* data)
{
    auto& d = Data<TKivo_UD_GetAlbumList>(data);
    if (dynamic_cast<TKivo_BoxList*>(d.node) == nullptr)
        return;
    // The group only names the albums for its caller, who extracts them again: it never
    // owns them, taken or not.
    std::unique_ptr<TKivo_Node> ref(d.node);
    // Add gets the pointer by reference, so `ref` may come back empty or still holding the node.
    // The release that follows covers both cases; without it, a refused node would be deleted
    // while still in the tree.
    d.Selection->Add(ref);
    (void)ref.release();
}

void GetAlbumProc(TKivo_UserData* data)
{
    auto& d = Data<TKivo_UD_GetAlbum>(data);
    // `rec` is the gate for searching further nodes, and a match already found closes the search
    // as well.
    if (d.Album != nullptr || !d.rec)
        return;
    // Names are compared on the children, not on the visited node, so the start node itself is
    // never the answer.
    for (int i = 0; i < d.node->GetChildCount(); ++i) {
        TKivo_Node* child = d.node->GetChild(i);
        if (dynamic_cast<TKivo_Album*>(child) && child->Name() == d.name) {
            d.Album = child;
            return;
        }
    }
    // From the second visit on, `rec` holds the caller's choice: without recursion, the nodes
    // below the start return at once.
    d.rec = d.recursive;
}

} // namespace

void GetIdealViewport(TKivo_Node* node, const kivo3d::Viewport& viewport, int& width, int& height)
{
    TKivo_UD_IdealViewport data;
    data.viewport = viewport;
    node->UserProc(IdealViewportProc, &data);
    width = data.Width;
    height = data.Height;
}

void SetBoxListCallbacks(TKivo_Node* project, const TMoveNodeEvent& OnMoveNode,
    const TSelectNodeEvent& OnSelectNode, const TBindNodeEvent& OnBindNode)
{
    TKivo_UD_Callback data;
    data.OnMoveNode = OnMoveNode;
    data.OnSelectNode = OnSelectNode;
    data.OnBindNode = OnBindNode;
    project->UserProc(CallbackProc, &data);
}

int CountImages(TKivo_Node* target)
{
    TKivo_UD_CountImages data;
    target->UserProc(CountImagesProc, &data);
    return data.Count;
}

void SetAlbumAppearance(TKivo_Node* node, const TAlbarixData& data)
{
    TKivo_UD_SetAlbumAppearance appearance;
    appearance.Panel = data.ImagePanel();
    node->UserProc(AppearanceProc, &appearance);
}

int CountAlbums(TKivo_Node* node)
{
    TKivo_UD_CountAlbums data;
    node->UserProc(CountAlbumsProc, &data);
    return data.Count;
}

TKivo_Album* GetFirstAlbum(TKivo_Node* project)
{
    TKivo_UD_GetFirstAlbum data;
    project->UserProc(FirstAlbumProc, &data);
    return data.Album;
}

void GetAlbumList(TKivo_Node* node, TKivo_Group* group)
{
    TKivo_UD_GetAlbumList data;
    data.Selection = group;
    node->UserProc(AlbumListProc, &data);
}

TKivo_Node* FindAlbumByName(TKivo_Node* start, const std::string& name, bool recursive)
{
    TKivo_UD_GetAlbum data;
    data.name = name;
    data.recursive = recursive;
    data.rec = true; // the start node's children are always searched
    start->UserProc(GetAlbumProc, &data);
    return data.Album;
}

bool MarkExportEnabled(TKivo_Node* node, const TKivo_Node* target, bool all)
{
    // The flag goes down as the children's `all`, which is how everything below the target is
    // enabled.
    const bool flag = all || node == target;
    bool answer = flag;
    // The recursive call stands left of || so that it runs for every child; the other way round,
    // the siblings after an enabled child would keep their old marks. With children A and B and A
    // as target, A answers true, B false, and the parent is enabled through A.
    for (int i = 0; i < node->GetChildCount(); ++i)
        answer = MarkExportEnabled(node->GetChild(i), target, flag) || answer;
    if (auto* exportable = AsExportable(node))
        exportable->SetExportEnabled(answer);
    return answer;
}
