/*
 * Implements the shared widgets and the conversions they rest on. In the colour button, menu
 * entries and the dialog both end in Choose, which stores the colour through SetColor and then
 * raises the signal. The link label keeps the untranslated address and translates it at each
 * opening. Icons are drawn once per toolbar size by MakeIcon, which NodeTypeIcon feeds with
 * built-in pictures.
 */
#include "WidgetKit.h"

#include <QAction>
#include <QColorDialog>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QUrl>

#include "Process.h"
#include "QtPlatform.h"
#include "U_Bitmap32.h"
#include "U_Bitmap32Qt.h"
#include "U_Kivo_NodeIcons.h"
#include "U_Localise.h"

namespace uikit {
namespace {

// The palette of the menu: the sixteen colours of the classic colour grid.
constexpr QRgb kPalette[] = {
    0x000000,
    0x800000,
    0x008000,
    0x808000,
    0x000080,
    0x800080,
    0x008080,
    0x808080,
    0xC0C0C0,
    0xFF0000,
    0x00FF00,
    0xFFFF00,
    0x0000FF,
    0xFF00FF,
    0x00FFFF,
    0xFFFFFF,
};

QIcon Swatch(const QColor& color)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(color);
    QPainter painter(&pixmap);
    painter.setPen(Qt::gray);
    // A one-pixel pen draws a rectangle one pixel wider and higher than its size, so 15 by 15
    // frames the pixmap exactly.
    painter.drawRect(0, 0, 15, 15);
    return QIcon(pixmap);
}

} // namespace

ColorButton::ColorButton(QWidget* parent)
    : QToolButton(parent)
{
    setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(this);
    for (QRgb rgb : kPalette) {
        const QColor color(rgb);
        QAction* action = menu->addAction(Swatch(color), color.name(QColor::HexRgb).toUpper());
        // The colour is captured by value, because the loop's variable is gone when the entry is
        // chosen.
        connect(action, &QAction::triggered, this, [this, color] { Choose(color); });
    }
    menu->addSeparator();
    other_ = menu->addAction(QString::fromStdString(Localise("&Other...")));
    connect(other_, &QAction::triggered, this, &ColorButton::ChooseOther);
    setMenu(menu);
    UpdateSwatch();
}

void ColorButton::SetColor(const QColor& color)
{
    // Converted to RGB first, so a colour given in another model such as HSV is stored in one
    // form.
    color_ = color.toRgb();
    color_.setAlpha(255);
    UpdateSwatch();
}

void ColorButton::Choose(const QColor& color)
{
    SetColor(color);
    // Sends the stored opaque colour, not the argument, so listeners see what the button shows.
    emit colorChanged(color_);
}

void ColorButton::ChooseOther()
{
    QColorDialog dialog(color_, window());
    dialog.setObjectName(QStringLiteral("ColorDialog"));
    // Cancelling leaves the colour as it was and raises nothing.
    if (qtplatform::RunModal(dialog) == QDialog::Accepted)
        Choose(dialog.currentColor());
}

void ColorButton::UpdateSwatch()
{
    setIcon(Swatch(color_));
}

std::uint32_t ToColorValue(const QColor& color)
{
    const QColor rgb = color.toRgb();
    // Red takes the lowest byte: #FF8000 gives 255 + 128 * 256 + 0 = 33023.
    return std::uint32_t(rgb.red()) | (std::uint32_t(rgb.green()) << 8)
        | (std::uint32_t(rgb.blue()) << 16);
}

QColor FromColorValue(std::uint32_t value)
{
    // The top byte is ignored; 33023 gives red 255, green 128, blue 0.
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

LinkLabel::LinkLabel(QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::RichText);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The address goes through our opener, never through Qt's own.
    setOpenExternalLinks(false);
    // The signal's own link text is dropped, since it is just the "#" that SetLink writes;
    // OpenLink uses the stored address.
    connect(this, &QLabel::linkActivated, this, [this] { OpenLink(); });
}

void LinkLabel::SetLink(const std::string& caption, const std::string& address)
{
    caption_ = caption;
    address_ = address;
    // The label reads rich text, so a "<" or "&" in the caption must be escaped to appear as
    // itself.
    const QString shown = QString::fromStdString(caption).toHtmlEscaped();
    setEnabled(!address.empty());
    setText(address.empty() ? shown : QStringLiteral("<a href=\"#\">%1</a>").arg(shown));
}

bool LinkLabel::OpenLink()
{
    if (address_.empty())
        return false;
    return platform::OpenWithDefaultProgram(LocalisedWebAddress(address_));
}

std::string LocalisedWebAddress(const std::string& address)
{
    const std::string translated = Localise(address);
    const QUrl url(QString::fromStdString(translated), QUrl::StrictMode);
    const bool web = url.isValid() && !url.host().isEmpty()
        && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
    return web ? translated : address;
}

TextProgressBar::TextProgressBar(QWidget* parent)
    : QProgressBar(parent)
{
    setTextVisible(true);
}

void TextProgressBar::SetText(const std::string& text)
{
    text_ = QString::fromStdString(text);
    // The base class does not know that the text changed, so the repaint has to be requested here.
    update();
}

QString TextProgressBar::text() const
{
    // The bar's own format would read "%p", "%v" and "%m" in the text as numbers.
    return text_;
}

int ToolbarIconSize(bool bigIcons, bool veryBigIcons)
{
    return veryBigIcons ? 40 : bigIcons ? 24 : 16;
}

QIcon MakeIcon(const QImage& picture)
{
    QIcon icon;
    if (picture.isNull())
        return icon;
    for (int size : kIconSizes) {
        // A 48 by 24 picture at size 16 becomes 16 by 8 and is drawn at (0, 4), leaving
        // transparent bands above and below.
        const QImage scaled
            = picture.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QImage square(size, size, QImage::Format_ARGB32_Premultiplied);
        square.fill(Qt::transparent);
        QPainter painter(&square);
        painter.drawImage((size - scaled.width()) / 2, (size - scaled.height()) / 2, scaled);
        // Painting must be finished before the image is turned into a pixmap.
        painter.end();
        icon.addPixmap(QPixmap::fromImage(square));
    }
    return icon;
}

QIcon NodeTypeIcon(std::string_view name)
{
    const std::unique_ptr<TBitmap32> bitmap = kivoicons::LoadBuiltInIcon(name);
    if (!bitmap)
        return {};
    // The copy has pixels of its own, so the image does not depend on the bitmap, which is freed
    // on return.
    return MakeIcon(qtview::AsQImage(*bitmap).copy());
}

} // namespace uikit
