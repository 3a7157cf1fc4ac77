// The frame of the option clip ("Options"): no controls of its own; it keeps the panel's
// place while the root of the option tree is selected.
#pragma once

#include "KivoWAO_OptionFrame.h"
#include "U_KivoZarn_Options.h"

class TKivoWAO_Options : public optionframes::TOptionFrame<TKivoZarn_Options> {
public:
    static constexpr const char* kClassName = "TKivoWAO_Options";
    const char* ClassName() const override { return kClassName; }

    explicit TKivoWAO_Options(QWidget* owner = nullptr);
};
