// The editor frame of the Media RSS album shown as a 3D wall.
#pragma once

#include "AlbumKindFrame.h"

class TKivoWA_Piclens : public albumparts::AlbumKindFrame {
    Q_OBJECT
public:
    static constexpr const char* kClassName = "TKivoWA_Piclens";
    const char* ClassName() const override { return kClassName; }

    explicit TKivoWA_Piclens(QWidget* parent = nullptr);
};
