/*
 * Shows a picture in a popup whose child widget paints straight from the popup's bitmap. SetBitmap
 * copies new pixels into that same bitmap object and asks the child to repaint, so the child's
 * reference never has to be set again.
 */
#include "F_TemplatePreview.h"

#include <QPainter>

#include "QtComponents.h"
#include "U_Bitmap32.h"
#include "U_Bitmap32Qt.h"

TFrmTemplatePreview* FrmTemplatePreview = nullptr;

namespace {

// Draws the popup's picture stretched over the whole control, pixel for pixel without smoothing.
class PreviewImage : public QWidget {
public:
    PreviewImage(QWidget* parent, const TBitmap32& bitmap)
        : QWidget(parent)
        , bitmap_(bitmap)
    {
        setObjectName(QStringLiteral("Image321"));
        setAutoFillBackground(true);
        QPalette black = palette();
        black.setColor(QPalette::Window, Qt::black);
        setPalette(black);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // With an empty bitmap only the black background shows.
        if (bitmap_.Width() <= 0 || bitmap_.Height() <= 0)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(rect(), qtview::AsQImage(bitmap_));
    }

private:
    // Owned by the popup, which assigns to this object but doesn't replace it.
    const TBitmap32& bitmap_;
};

} // namespace

TFrmTemplatePreview::TFrmTemplatePreview(QWidget* parent)
    : QWidget(parent,
        Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
            | Qt::WindowDoesNotAcceptFocus)
    , bitmap_(std::make_unique<TBitmap32>())
{
    setObjectName(uikit::WindowName(kClassName));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    resize(kClientWidth, kClientHeight);
    image_ = new PreviewImage(this, *bitmap_);
    // 169 x 127 leaves 167 x 125 for the picture at (1, 1); resizeEvent keeps the same margin.
    image_->setGeometry(1, 1, kClientWidth - 2, kClientHeight - 2);
}

TFrmTemplatePreview::~TFrmTemplatePreview()
{
    // The global is cleared only if it points to this popup, so deleting another instance leaves
    // it alone.
    if (FrmTemplatePreview == this)
        FrmTemplatePreview = nullptr;
}

const TBitmap32& TFrmTemplatePreview::Bitmap() const
{
    return *bitmap_;
}

void TFrmTemplatePreview::SetBitmap(const TBitmap32& bitmap)
{
    bitmap_->Assign(bitmap);
    image_->update();
}

void TFrmTemplatePreview::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    image_->setGeometry(1, 1, width() - 2, height() - 2);
}
