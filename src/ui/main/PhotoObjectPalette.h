// The photo-object palette of the main window's object toolbar: a grid of two by two cells,
// each repeating one menu item. A cell is drawn with its picture from the first half of the
// palette list while its item is enabled and from the second half while it is not; its hint is
// the item's caption, following the item whenever it is renamed (a language change); a click
// runs the item only while it is enabled.
//
// Main thread only.
#pragma once

#include <QImage>
#include <QWidget>

#include <array>
#include <vector>

class QAction;

namespace palette {

// The palette's pictures at one size (16, 24 or 40 pixels): the four cells' pictures (pictures,
// album, slide, image wall), then the same four greyed. Drawn once per size and kept as
// images, which need no window system when the program ends.
const std::vector<QImage>& PhotoObjectPictures(int size);

class PhotoObjectPalette : public QWidget {
public:
    static constexpr int kRows = 2;
    static constexpr int kColumns = 2;

    explicit PhotoObjectPalette(QWidget* parent = nullptr);

    // The cell at (row, column) repeats `item` (the caller's; may be nil for an empty cell).
    void SetItem(int row, int column, QAction* item);
    // Whether the cell's item is enabled by the window's command rules. Kept apart from the
    // item's own enabled state because the toolkit reports a hidden item as disabled, and the
    // palette repeats hidden items too.
    void SetItemEnabled(int row, int column, bool enabled);
    bool ItemEnabled(int row, int column) const;
    // Picks the palette list of that icon size.
    void SetPictureSize(int size);
    int PictureSize() const { return size_; }

    // The index in the palette list of the picture the cell is drawn with; -1 for an empty cell.
    int CellPicture(int row, int column) const;
    // The cell's hint: its item's caption without accelerator marks.
    QString CellHint(int row, int column) const;
    // A click on the cell: its item runs when it is enabled; otherwise nothing happens.
    void CellClick(int row, int column);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Cell {
        QAction* item = nullptr;
        bool enabled = false;
    };
    Cell* CellAt(int row, int column);
    const Cell* CellAt(int row, int column) const;
    // The cell under a point of the widget: its row * kColumns + column, or -1.
    int CellIndexAt(const QPoint& at) const;

    std::array<Cell, kRows * kColumns> cells_ {};
    int size_ = 16;
};

} // namespace palette
