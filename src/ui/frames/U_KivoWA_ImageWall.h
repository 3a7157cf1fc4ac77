// The editor frame of the image wall.
#pragma once

#include "AlbumKindFrame.h"

class TKivoWA_ImageWall : public albumparts::AlbumKindFrame {
    Q_OBJECT
public:
    static constexpr const char* kClassName = "TKivoWA_ImageWall";
    const char* ClassName() const override { return kClassName; }

    explicit TKivoWA_ImageWall(QWidget* parent = nullptr);
};
