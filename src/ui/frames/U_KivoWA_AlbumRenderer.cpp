/*
 * Turns the position of a track bar into the cell size of a thumbnail layout. The base class owns
 * the slider and passes its moves to tb_sizeChange, unless it is loading or there is no layout.
 * The derived frame works out the cell, writes width and height into its FNode and calls refresh,
 * which sets the slider to the stored width. The base reaches the node through the virtual
 * Layout(), so each derived class keeps a pointer of its own type.
 */
#include "U_KivoWA_AlbumRenderer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>

#include "Format.h"
#include "U_Kivo_StdBoxListRenderer.h"
#include "U_Kivo_previewBoxListRenderer.h"

namespace rendererframe {

namespace {

// The caption band below each thumbnail.
constexpr int kCaptionBand = 32;

} // namespace

CellSize GridCell(int position)
{
    // Integer division drops the odd unit: position 101 gives a width of 100 and a height of 132.
    const int width = position / 2 * 2;
    return { width, width + kCaptionBand };
}

CellSize PreviewCell(int position)
{
    // Only the width is rounded here: position 101 gives 100 by 133, position 100 gives 100 by
    // 132.
    return { position / 2 * 2, position + kCaptionBand };
}

int TrackPosition(float width)
{
    return int(platform::Round(width));
}

} // namespace rendererframe

// ---------------------------------------------------------------------------------------------

TKivoWA_AlbumRendererBase::TKivoWA_AlbumRendererBase(QWidget* parent, int minimum, int maximum)
    : TKivoW_AttributeFrame(parent)
{
    lb_size = new QLabel(QStringLiteral("Size"));
    lb_size->setObjectName(QStringLiteral("lb_size"));
    tb_size = new QSlider(Qt::Horizontal);
    tb_size->setObjectName(QStringLiteral("tb_size"));
    tb_size->setRange(minimum, maximum);
    // The starting value has to lie within both frames' ranges, 32 to 512 and 64 to 256.
    tb_size->setValue(64);
    tb_size->setTickPosition(QSlider::NoTicks);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(lb_size);
    layout->addWidget(tb_size, 1);
    // Connected after the range and value are set, as those calls can fire valueChanged. The
    // handler calls Layout(), which is pure virtual here and must not run before the derived class
    // is constructed.
    connect(tb_size, &QSlider::valueChanged, this, [this](int position) {
        if (!FRefreshing && Layout() != nullptr)
            tb_sizeChange(position);
    });
}

TKivo_Node* TKivoWA_AlbumRendererBase::GetNode() const
{
    return Layout();
}

void TKivoWA_AlbumRendererBase::refresh()
{
    TKivoW_AttributeFrame::refresh();
    TKivo_BoxListRenderer* layout = Layout();
    if (layout == nullptr)
        return;
    // Keeps setValue from coming back as a user's move, which would overwrite the layout's size
    // just because it was shown.
    FRefreshing = true;
    // The slider clamps to its range: a grid width of 600 shows as 512 while the layout keeps 600,
    // until the slider is moved.
    tb_size->setValue(rendererframe::TrackPosition(layout->Width()));
    FRefreshing = false;
}

// ---------------------------------------------------------------------------------------------

TKivoWA_StdAlbumRenderer::TKivoWA_StdAlbumRenderer(QWidget* parent)
    : TKivoWA_AlbumRendererBase(parent, 32, 512)
{
    NameFrame();
}

void TKivoWA_StdAlbumRenderer::SetNode(TKivo_Node* node)
{
    if (accept(node))
        FNode = static_cast<TKivo_StdBoxListRenderer*>(node);
    // Called for refused nodes too; in that case FNode still points to the layout accepted before.
    TKivoW_AttributeFrame::SetNode(node);
}

bool TKivoWA_StdAlbumRenderer::accept(TKivo_Node* node)
{
    return dynamic_cast<TKivo_StdBoxListRenderer*>(node) != nullptr;
}

TKivo_BoxListRenderer* TKivoWA_StdAlbumRenderer::Layout() const
{
    return FNode;
}

void TKivoWA_StdAlbumRenderer::tb_sizeChange(int position)
{
    const rendererframe::CellSize cell = rendererframe::GridCell(position);
    FNode->SetWidth(float(cell.width));
    // Taken from the width as the layout now holds it, so the height follows the stored value and
    // not the raw position.
    FNode->SetHeight(FNode->Width() + 32);
    tb_size->setToolTip(QString::number(position));
    // Moves the slider to the stored width: a drag to 101 settles at 100, while the hint set just
    // before still says 101. The flag in refresh keeps this from starting another change.
    refresh();
}

// ---------------------------------------------------------------------------------------------

TKivoWA_PreviewAlbumRenderer::TKivoWA_PreviewAlbumRenderer(QWidget* parent)
    : TKivoWA_AlbumRendererBase(parent, 64, 256)
{
    NameFrame();
}

void TKivoWA_PreviewAlbumRenderer::SetNode(TKivo_Node* node)
{
    // A null or foreign node leaves the strip edited so far in place.
    if (node != nullptr && accept(node))
        FNode = static_cast<TKivo_PreviewBoxListRenderer*>(node);
    TKivoW_AttributeFrame::SetNode(node);
}

bool TKivoWA_PreviewAlbumRenderer::accept(TKivo_Node* node)
{
    return dynamic_cast<TKivo_PreviewBoxListRenderer*>(node) != nullptr;
}

TKivo_BoxListRenderer* TKivoWA_PreviewAlbumRenderer::Layout() const
{
    return FNode;
}

void TKivoWA_PreviewAlbumRenderer::tb_sizeChange(int position)
{
    // The cell is worked out once from the position dragged to. When refresh then moves the slider
    // to the even width, the height is not worked out again.
    const rendererframe::CellSize cell = rendererframe::PreviewCell(position);
    FNode->SetWidth(float(cell.width));
    FNode->SetHeight(float(cell.height));
    refresh();
}
