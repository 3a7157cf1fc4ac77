// The thumbnail-panel frame of the options dialog: the border width (0 to 10 pixels) and
// colour of a thumbnail in its three states, default, focused and selected.
#pragma once

#include <string>

#include "KivoWAO_OptionFrame.h"
#include "U_KivoZarn_ImagePanel.h"

class QGroupBox;
class QLabel;
class QSlider;

namespace uikit {
class ColorButton;
}

class TKivoWAO_ImagePanel : public optionframes::TOptionFrame<TKivoZarn_ImagePanel> {
public:
    static constexpr const char* kClassName = "TKivoWAO_ImagePanel";
    const char* ClassName() const override { return kClassName; }

    explicit TKivoWAO_ImagePanel(QWidget* owner = nullptr);

    // Nothing while a refresh runs; otherwise the base refresh, then the track bars, colour
    // buttons and size labels from the node.
    void refresh() override;
    // "%d pixel" for 1, "%d pixels" for any other width (both translated).
    static std::string PixelText(int value);
    void LocaliseTexts();

    // One state's controls.
    struct TBorderControls {
        QGroupBox* group = nullptr;
        QLabel* widthLabel = nullptr;
        QLabel* colorLabel = nullptr;
        QSlider* width = nullptr;
        QLabel* size = nullptr;
        uikit::ColorButton* color = nullptr;
    };
    // Default, focused, selected.
    const TBorderControls& Controls(int state) const { return FStates[state]; }

private:
    void BuildState(int state, const char* group, const char* trackBar, const char* sizeLabel,
        const char* colorButton);
    void WidthChange(int state);
    void ColorChange(int state);

    TBorderControls FStates[3];
};
