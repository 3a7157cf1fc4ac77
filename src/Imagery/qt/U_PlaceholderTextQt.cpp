/*
 * Measures and draws single lines of text with Qt for the imaging library.
 * InstallPlaceholderTextDrawer registers Measure and Draw as a pair; both use PlaceholderFont, so
 * the measured size fits the drawn line.
 */
#include "U_PlaceholderTextQt.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>

#include "U_Bitmap32.h"
#include "U_Bitmap32Qt.h"
#include "U_ImageLoader.h"

namespace qtview {
namespace {

// Fonts exist only while a GUI application runs (tests and tools may have none).
bool HasFonts()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

// The bitmap's default font, bold, 32 points.
QFont PlaceholderFont()
{
    QFont font;
    font.setPointSize(32);
    font.setBold(true);
    return font;
}

void Measure(const std::string& line, int& width, int& height)
{
    width = height = 0;
    if (!HasFonts())
        return;
    // A size in points depends on the device's resolution, so the metrics are taken for a QImage,
    // the kind of device Draw paints on.
    QImage probe(1, 1, QImage::Format_ARGB32);
    const QFontMetrics metrics(PlaceholderFont(), &probe);
    width = metrics.horizontalAdvance(QString::fromStdString(line));
    height = metrics.height();
}

void Draw(TBitmap32& bitmap, int x, int y, const std::string& line, std::uint32_t color)
{
    if (!HasFonts() || bitmap.Empty())
        return;
    QImage view = AsQImage(bitmap);
    QPainter painter(&view);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setFont(PlaceholderFont());
    painter.setPen(QColor::fromRgba(color));
    const QFontMetrics metrics(painter.font(), &view);
    // drawText takes the baseline, while y is the top of the line, hence the added ascent.
    painter.drawText(x, y + metrics.ascent(), QString::fromStdString(line));
}

} // namespace

void InstallPlaceholderTextDrawer()
{
    SetPlaceholderTextDrawer({ Measure, Draw });
}

} // namespace qtview
