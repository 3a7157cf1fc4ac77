// The import frame of the options dialog: whether pictures added from files take the file's
// base name as their comments.
#pragma once

#include "KivoWAO_OptionFrame.h"
#include "U_KivoZarn_ImportOption.h"

class QGroupBox;
class QRadioButton;

class TKivoWAO_ImportOption : public optionframes::TOptionFrame<TKivoZarn_ImportOption> {
public:
    static constexpr const char* kClassName = "TKivoWAO_ImportOption";
    const char* ClassName() const override { return kClassName; }

    explicit TKivoWAO_ImportOption(QWidget* owner = nullptr);

    // The base refresh, then the radio button of the node's choice.
    void refresh() override;
    void rb_filenameClick();
    void rb_nosubtitleClick();
    // Puts the translated texts on the controls.
    void LocaliseTexts();

    QGroupBox* gb_subtitle = nullptr;
    QRadioButton* rb_nosubtitle = nullptr;
    QRadioButton* rb_filename = nullptr;
};
