// The editor frame of the photo story.
#pragma once

#include "AlbumKindFrame.h"

class TKivoWA_Slide : public albumparts::AlbumKindFrame {
    Q_OBJECT
public:
    static constexpr const char* kClassName = "TKivoWA_Slide";
    const char* ClassName() const override { return kClassName; }

    explicit TKivoWA_Slide(QWidget* parent = nullptr);
};
