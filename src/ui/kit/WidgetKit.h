// The small widgets the windows and frames share: the colour button with its "&Other..." entry,
// the link label whose address is a setting, the progress bar with a text, and the program's
// icons in the three toolbar sizes.
//
// Main thread only.
#pragma once

#include <QColor>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>

#include <cstdint>
#include <string>
#include <string_view>

class QAction;
class QImage;

namespace uikit {

// A button that shows a colour and offers a palette of colours and "&Other..." (the colour
// dialog, run modally) in its menu. A choice raises colorChanged, also when it is the colour
// shown.
class ColorButton : public QToolButton {
    Q_OBJECT
public:
    explicit ColorButton(QWidget* parent = nullptr);
    QColor Color() const { return color_; }
    // Shows the colour (alpha ignored) without raising colorChanged.
    void SetColor(const QColor& color);
    // The menu's "&Other..." entry.
    QAction* OtherAction() const { return other_; }
    // Chooses as the user does: shows the colour and raises colorChanged.
    void Choose(const QColor& color);

signals:
    void colorChanged(const QColor& color);

private:
    void ChooseOther();
    void UpdateSwatch();

    QColor color_ = Qt::black;
    QAction* other_ = nullptr;
};

// A colour as the program's colour value: red + 256 green + 65536 blue (alpha dropped), and back
// (opaque).
std::uint32_t ToColorValue(const QColor& color);
QColor FromColorValue(std::uint32_t value);

// The translation of a web address (a translation may replace an address). A translation
// that is not an http or https address is refused for the address itself: a translation file
// must never make the program open a local file or program.
std::string LocalisedWebAddress(const std::string& address);

// A label that opens a web address. The address is a setting: an empty one disables the link
// and shows the caption as plain text. The address is translated when it is opened
// (LocalisedWebAddress).
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit LinkLabel(QWidget* parent = nullptr);
    void SetLink(const std::string& caption, const std::string& address);
    const std::string& Address() const { return address_; }
    // Opens the address with the user's browser; false when there is none.
    bool OpenLink();

private:
    std::string caption_;
    std::string address_;
};

// A progress bar that shows a text of the program's own (taken literally: "%" is no format).
class TextProgressBar : public QProgressBar {
public:
    explicit TextProgressBar(QWidget* parent = nullptr);
    void SetText(const std::string& text);
    // The text shown on the bar.
    QString text() const override;

private:
    QString text_;
};

// The toolbar icon sizes: 16 pixels, 24 with big icons, 40 with very big icons (which win).
inline constexpr int kIconSizes[] = { 16, 24, 40 };
int ToolbarIconSize(bool bigIcons, bool veryBigIcons);
// An icon holding the picture in each toolbar size, scaled smoothly and centred when it is not
// square; an empty icon for a null picture.
QIcon MakeIcon(const QImage& picture);
// The icon of an engine node type built into the program ("BM_ALBUM"); empty when there is none.
QIcon NodeTypeIcon(std::string_view name);

} // namespace uikit
