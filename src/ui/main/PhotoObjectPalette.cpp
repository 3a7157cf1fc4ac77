/*
 * Draws a small grid of clickable pictures, each standing for a menu action owned elsewhere. The
 * pictures are painted in code, once per size, into one list with the enabled set first and the
 * greyed set after it. A cell's row and column give its index, and its enabled flag picks the half
 * of the list. Painting, clicks and tooltips go through that same index, so the order of the glyph
 * list, the cells and the pictures must stay in step.
 */
#include "PhotoObjectPalette.h"

#include <QAction>
#include <QHelpEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QToolTip>

#include <map>

#include "QtComponents.h"

namespace palette {
namespace {

enum class Glyph { Pictures, Album, Slide, ImageWall };

// The order is that of the cells, row by row: the third entry, Slide, is the picture of cell (1,
// 0). Reordering the list changes which picture a cell shows.
constexpr Glyph kGlyphs[] = { Glyph::Pictures, Glyph::Album, Glyph::Slide, Glyph::ImageWall };

// The pictures are drawn on a 32-unit square and scaled to the icon size; each kind of object
// has the tile colour of its node icon family, the greyed set one grey for all.
QColor TileColour(Glyph glyph)
{
    switch (glyph) {
    case Glyph::Pictures:
        return QColor(52, 120, 198);
    case Glyph::Album:
        return QColor(46, 150, 90);
    case Glyph::Slide:
        return QColor(214, 124, 36);
    case Glyph::ImageWall:
        return QColor(132, 80, 170);
    }
    return Qt::gray;
}

// A picture's frame outlined in the ink; the painter fills with the ink afterwards.
void OutlineFrame(QPainter& painter, const QRectF& frame, const QColor& ink)
{
    // No brush while the frame is drawn, so the tile colour stays visible inside it; the ink brush
    // is put back for the shapes that follow.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(ink, 2.5));
    painter.drawRect(frame);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
}

void FillPolygon(QPainter& painter, std::initializer_list<QPointF> corners)
{
    painter.drawPolygon(QPolygonF(QList<QPointF>(corners)));
}

// A grid of `count` by `count` small squares from (start, start), `step` apart.
void FillGrid(QPainter& painter, int count, double start, double step, double side)
{
    // The callers' numbers centre the grid on the 32-unit square: two squares of 7 from 8 with
    // step 9 end at 24, three of 5 from 7 with step 6.5 end at 25, leaving equal margins on both
    // sides.
    for (int row = 0; row < count; ++row)
        for (int column = 0; column < count; ++column)
            painter.drawRect(QRectF(start + column * step, start + row * step, side, side));
}

void DrawSymbol(QPainter& painter, Glyph glyph, const QColor& ink)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    switch (glyph) {
    case Glyph::Pictures:
        // A photograph: a frame, a mountain and the sun.
        OutlineFrame(painter, QRectF(7, 9, 18, 14), ink);
        FillPolygon(painter, { { 8, 22 }, { 14, 14 }, { 18, 19 }, { 20, 17 }, { 24, 22 } });
        painter.drawEllipse(QPointF(20.5, 13), 2, 2);
        break;
    case Glyph::Album:
        // A grid of pictures.
        FillGrid(painter, 2, 8, 9, 7);
        break;
    case Glyph::Slide:
        // One picture shown after the other.
        OutlineFrame(painter, QRectF(7, 8, 18, 16), ink);
        FillPolygon(painter, { { 13, 11.5 }, { 21, 16 }, { 13, 20.5 } });
        break;
    case Glyph::ImageWall:
        // A wall of small pictures.
        FillGrid(painter, 3, 7, 6.5, 5);
        break;
    }
}

QImage DrawPicture(Glyph glyph, bool enabled, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // All coordinates after this are in the 32-unit square; at size 16 the factor is 0.5 and the
    // tile covers pixels 1 to 15.
    painter.scale(size / 32.0, size / 32.0);
    const QColor tile = enabled ? TileColour(glyph) : QColor(168, 168, 168);
    const QColor ink = enabled ? QColor(Qt::white) : QColor(232, 232, 232);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tile);
    painter.drawRoundedRect(QRectF(2, 2, 28, 28), 4, 4);
    DrawSymbol(painter, glyph, ink);
    // Ends painting before the image is handed back, so no painter is still active on it.
    painter.end();
    return image;
}

} // namespace

const std::vector<QImage>& PhotoObjectPictures(int size)
{
    // A map keeps its elements in place when other sizes are added, so a reference returned
    // earlier stays valid.
    static std::map<int, std::vector<QImage>> lists; // main thread only
    std::vector<QImage>& list = lists[size];
    // Enabled pictures first, then greyed: CellPicture relies on the second half starting at index
    // 4.
    if (list.empty())
        for (const bool enabled : { true, false })
            for (Glyph glyph : kGlyphs)
                list.push_back(DrawPicture(glyph, enabled, size));
    return list;
}

PhotoObjectPalette::PhotoObjectPalette(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("tp_scphotoObject"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

PhotoObjectPalette::Cell* PhotoObjectPalette::CellAt(int row, int column)
{
    if (row < 0 || row >= kRows || column < 0 || column >= kColumns)
        return nullptr;
    return &cells_[std::size_t(row * kColumns + column)];
}

const PhotoObjectPalette::Cell* PhotoObjectPalette::CellAt(int row, int column) const
{
    // Shares the range check with the other overload; only a const pointer leaves here, so the
    // cell stays read-only for the caller.
    return const_cast<PhotoObjectPalette*>(this)->CellAt(row, column);
}

void PhotoObjectPalette::SetItem(int row, int column, QAction* item)
{
    // A place outside the grid is ignored. The item is not owned, so it must outlive its use here
    // or be replaced. A cell starts disabled, so a new item is drawn greyed and ignores clicks
    // until SetItemEnabled.
    if (Cell* cell = CellAt(row, column)) {
        cell->item = item;
        update();
    }
}

void PhotoObjectPalette::SetItemEnabled(int row, int column, bool enabled)
{
    Cell* cell = CellAt(row, column);
    if (cell == nullptr || cell->enabled == enabled)
        return;
    cell->enabled = enabled;
    update();
}

bool PhotoObjectPalette::ItemEnabled(int row, int column) const
{
    const Cell* cell = CellAt(row, column);
    return cell != nullptr && cell->item != nullptr && cell->enabled;
}

void PhotoObjectPalette::SetPictureSize(int size)
{
    // The size must be above zero, because CellIndexAt divides by it.
    if (size == size_)
        return;
    size_ = size;
    // The size policy is fixed, so the layout has to ask sizeHint again to give the grid its new
    // room.
    updateGeometry();
    update();
}

int PhotoObjectPalette::CellPicture(int row, int column) const
{
    const Cell* cell = CellAt(row, column);
    if (cell == nullptr || cell->item == nullptr)
        return -1;
    // Cell (1, 0) has index 2: picture 2 while enabled, picture 2 + 4 = 6 while greyed.
    const int index = row * kColumns + column;
    return cell->enabled ? index : index + kRows * kColumns;
}

QString PhotoObjectPalette::CellHint(int row, int column) const
{
    const Cell* cell = CellAt(row, column);
    return cell != nullptr ? uikit::ItemCaption(cell->item) : QString();
}

void PhotoObjectPalette::CellClick(int row, int column)
{
    if (!ItemEnabled(row, column))
        return;
    // Emitted directly: a hidden item reports itself disabled although its command may run.
    QAction* item = CellAt(row, column)->item;
    // The signal carries the present checked state and does not toggle it, unlike a click on a
    // checkable menu item.
    emit item->triggered(item->isChecked());
}

QSize PhotoObjectPalette::sizeHint() const
{
    return { kColumns * size_, kRows * size_ };
}

int PhotoObjectPalette::CellIndexAt(const QPoint& at) const
{
    // Checked before dividing: -1 / 16 is 0 in C++, which would count a point just outside as the
    // first cell.
    if (at.x() < 0 || at.y() < 0)
        return -1;
    const int row = at.y() / size_;
    const int column = at.x() / size_;
    if (row >= kRows || column >= kColumns)
        return -1;
    return row * kColumns + column;
}

void PhotoObjectPalette::paintEvent(QPaintEvent*)
{
    const std::vector<QImage>& pictures = PhotoObjectPictures(size_);
    QPainter painter(this);
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column) {
            const int index = CellPicture(row, column);
            if (index >= 0 && std::size_t(index) < pictures.size())
                painter.drawImage(column * size_, row * size_, pictures[std::size_t(index)]);
        }
}

void PhotoObjectPalette::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    // The widget may be larger than the grid, so a point inside it can still hit no cell;
    // CellIndexAt then gives -1.
    if (event->button() != Qt::LeftButton || !rect().contains(at))
        return;
    const int index = CellIndexAt(at);
    if (index >= 0)
        CellClick(index / kColumns, index % kColumns);
}

bool PhotoObjectPalette::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int index = CellIndexAt(help->pos());
        const QString hint = index >= 0 ? CellHint(index / kColumns, index % kColumns) : QString();
        if (hint.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), hint, this);
        // Handled even without a hint, so the base class does not add a tooltip of its own.
        return true;
    }
    return QWidget::event(event);
}

} // namespace palette
