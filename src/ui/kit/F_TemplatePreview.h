// The popup that shows a template's preview picture beside the template chooser: frameless,
// on top, never taking the focus or the mouse, black, 169 x 127 pixels with the picture
// stretched into it less a margin of one pixel (nearest-neighbour). One instance serves every
// frame for the program's lifetime.
//
// Main thread only.
#pragma once

#include <QWidget>

#include <memory>

class TBitmap32;

class TFrmTemplatePreview : public QWidget {
public:
    static constexpr const char* kClassName = "TFrmTemplatePreview";
    static constexpr int kClientWidth = 169;
    static constexpr int kClientHeight = 127;

    explicit TFrmTemplatePreview(QWidget* parent = nullptr);
    ~TFrmTemplatePreview() override;

    // The picture shown; writing copies it and repaints.
    const TBitmap32& Bitmap() const;
    void SetBitmap(const TBitmap32& bitmap);

    // The image control that fills the popup.
    QWidget* Image321() const { return image_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* image_;
    std::unique_ptr<TBitmap32> bitmap_;
};

// The program's one popup (made with the other windows at start-up); nil before.
extern TFrmTemplatePreview* FrmTemplatePreview;
