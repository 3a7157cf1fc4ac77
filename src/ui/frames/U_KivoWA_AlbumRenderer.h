// The thumbnail-size frames of the view-mode panel: a track bar that sets the cell size of the
// current album's grid layout or of its preview strip. The size is written through the
// layout's own setters: it is no undoable edit and does not mark the project modified.
//
// Main thread only.
#pragma once

#include "U_KivoW_AttributeFrame.h"

class QLabel;
class QSlider;
class TKivo_BoxListRenderer;
class TKivo_PreviewBoxListRenderer;
class TKivo_StdBoxListRenderer;

namespace rendererframe {

// The cell size a track bar position gives.
struct CellSize {
    int width;
    int height;
};
// The grid: the position rounded down to an even width, and a caption band of 32 below it.
CellSize GridCell(int position);
// The preview strip: the same width, and the position itself plus 32 as the height.
CellSize PreviewCell(int position);
// The track bar's position for a layout's width: the nearest integer, halves to even.
int TrackPosition(float width);

} // namespace rendererframe

// The common part of both frames: the label "lb_size" and the track bar "tb_size".
class TKivoWA_AlbumRendererBase : public TKivoW_AttributeFrame {
    Q_OBJECT
public:
    TKivo_Node* GetNode() const override;
    // The base refresh; then, with a layout, the track bar shows its width.
    void refresh() override;

    QLabel* lb_size = nullptr;
    QSlider* tb_size = nullptr;
    bool FRefreshing = false;

protected:
    TKivoWA_AlbumRendererBase(QWidget* parent, int minimum, int maximum);
    // The layout edited (nil until one is accepted).
    virtual TKivo_BoxListRenderer* Layout() const = 0;
    // The track bar moved to `position` (not while loading).
    virtual void tb_sizeChange(int position) = 0;
};

class TKivoWA_StdAlbumRenderer : public TKivoWA_AlbumRendererBase {
    Q_OBJECT
public:
    static constexpr const char* kClassName = "TKivoWA_StdAlbumRenderer";
    const char* ClassName() const override { return kClassName; }

    explicit TKivoWA_StdAlbumRenderer(QWidget* parent = nullptr);
    void SetNode(TKivo_Node* node) override;
    bool accept(TKivo_Node* node) override;

    TKivo_StdBoxListRenderer* FNode = nullptr;

protected:
    TKivo_BoxListRenderer* Layout() const override;
    // Width and height of the cells, and the position as the track bar's hint.
    void tb_sizeChange(int position) override;
};

class TKivoWA_PreviewAlbumRenderer : public TKivoWA_AlbumRendererBase {
    Q_OBJECT
public:
    static constexpr const char* kClassName = "TKivoWA_PreviewAlbumRenderer";
    const char* ClassName() const override { return kClassName; }

    explicit TKivoWA_PreviewAlbumRenderer(QWidget* parent = nullptr);
    // Keeps its layout when given none.
    void SetNode(TKivo_Node* node) override;
    bool accept(TKivo_Node* node) override;

    TKivo_PreviewBoxListRenderer* FNode = nullptr;

protected:
    TKivo_BoxListRenderer* Layout() const override;
    void tb_sizeChange(int position) override;
};
