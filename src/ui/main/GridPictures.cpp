#include "GridPictures.h"

#include <QPainter>
#include <QPainterPath>

#include "U_Bitmap32Qt.h"

namespace {

// Large enough to stay sharp in the biggest cells the options allow; drawn once at start-up.
constexpr int kSize = 128;

// A square of the ground colour with `draw` painted on it, antialiased.
template <class Draw> std::unique_ptr<TBitmap32> Picture(const QColor& ground, Draw draw)
{
    auto bitmap = std::make_unique<TBitmap32>(kSize, kSize);
    QImage image = qtview::AsQImage(*bitmap);
    if (image.isNull())
        return bitmap;
    image.fill(ground);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    return bitmap;
}

} // namespace

std::unique_ptr<TBitmap32> gridpictures::WaitPicture()
{
    return Picture(QColor(0xC8, 0xD4, 0xE3), [](QPainter& painter) {
        const QColor ink(0x5A, 0x6B, 0x7D);
        painter.setPen(QPen(ink, 6, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(34, 24, 94, 24);
        painter.drawLine(34, 104, 94, 104);
        QPainterPath glass;
        glass.moveTo(40, 30);
        glass.lineTo(88, 30);
        glass.lineTo(64, 64);
        glass.lineTo(88, 98);
        glass.lineTo(40, 98);
        glass.lineTo(64, 64);
        glass.closeSubpath();
        painter.setPen(QPen(ink, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(glass);
        // The sand: most of it still above the waist.
        QPainterPath sand;
        sand.moveTo(48, 38);
        sand.lineTo(80, 38);
        sand.lineTo(64, 60);
        sand.closeSubpath();
        sand.moveTo(64, 80);
        sand.lineTo(78, 94);
        sand.lineTo(50, 94);
        sand.closeSubpath();
        painter.fillPath(sand, ink);
    });
}

std::unique_ptr<TBitmap32> gridpictures::InvalidPicture()
{
    return Picture(QColor(0xF4, 0xE1, 0xE1), [](QPainter& painter) {
        painter.setPen(QPen(QColor(0x8A, 0x8A, 0x8A), 4));
        painter.drawRect(QRectF(26, 30, 76, 68));
        painter.setPen(QPen(QColor(0xC6, 0x28, 0x28), 9, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(36, 40, 92, 88);
        painter.drawLine(92, 40, 36, 88);
    });
}
