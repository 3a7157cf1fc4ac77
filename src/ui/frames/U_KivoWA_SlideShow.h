// The editor frame of the slide show (a photo album; register it before the album frame).
#pragma once

#include "AlbumKindFrame.h"

class TKivoWA_SlideShow : public albumparts::AlbumKindFrame {
    Q_OBJECT
public:
    static constexpr const char* kClassName = "TKivoWA_SlideShow";
    const char* ClassName() const override { return kClassName; }

    explicit TKivoWA_SlideShow(QWidget* parent = nullptr);
};
