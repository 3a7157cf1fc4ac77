// The editor frame of the photo album of the gallery viewer.
#pragma once

#include "AlbumKindFrame.h"

class TKivoWA_Album : public albumparts::AlbumKindFrame {
    Q_OBJECT
public:
    static constexpr const char* kClassName = "TKivoWA_Album";
    const char* ClassName() const override { return kClassName; }

    explicit TKivoWA_Album(QWidget* parent = nullptr);
};
