/*
 * Edits the border width and colour of a thumbnail's three states with one set of code: a state
 * number from 0 to 2 picks both the controls in FStates and the node's getter or setter. A moved
 * slider or a picked colour is written to the node, and refresh loads the node back into the
 * controls. Loading can move a slider, which calls WidthChange and through it refresh again;
 * FRefreshing ends that loop.
 */
#include "U_KivoWAO_ImagePanel.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

#include "Format.h"
#include "U_Localise.h"
#include "WidgetKit.h"

namespace {

QString Text(const char* english)
{
    return QString::fromStdString(Localise(english));
}

// The node's width and colour of one state (0 default, 1 focused, 2 selected).
double Width(const TKivoZarn_ImagePanel& node, int state)
{
    // Any state other than 0 and 1 counts as selected, here and in the three functions below; the
    // callers pass 0 to 2.
    return state == 0 ? node.GetDefaultBorderWidth()
        : state == 1  ? node.GetFocusedBorderWidth()
                      : node.GetSelectedBorderWidth();
}

TColor4b Color(const TKivoZarn_ImagePanel& node, int state)
{
    return state == 0 ? node.GetDefaultBorderColor()
        : state == 1  ? node.GetFocusedBorderColor()
                      : node.GetSelectedBorderColor();
}

void SetWidth(TKivoZarn_ImagePanel& node, int state, double value)
{
    if (state == 0)
        node.SetDefaultBorderWidth(value);
    else if (state == 1)
        node.SetFocusedBorderWidth(value);
    else
        node.SetSelectedBorderWidth(value);
}

void SetColor(TKivoZarn_ImagePanel& node, int state, const TColor4b& value)
{
    if (state == 0)
        node.SetDefaultBorderColor(value);
    else if (state == 1)
        node.SetFocusedBorderColor(value);
    else
        node.SetSelectedBorderColor(value);
}

} // namespace

TKivoWAO_ImagePanel::TKivoWAO_ImagePanel(QWidget* owner)
    : TOptionFrame(owner)
{
    NameFrame();
    setVisible(false);
    auto* layout = new QVBoxLayout(this);
    BuildState(0, "gp_default", "tb_defaultborderwidth", "lb_defaultborderwidthsize",
        "cb_defaultbordercolor");
    BuildState(1, "gp_focused", "tb_focusedborderwidth", "lb_focusedborderwidthsize",
        "cb_focusedbordercolor");
    BuildState(2, "gp_selected", "tb_selectedborderwidth", "lb_selectedborderwidthsize",
        "cb_selectedbordercolor");
    for (const TBorderControls& state : FStates)
        layout->addWidget(state.group);
    layout->addStretch(1);
    // Comes after the three BuildState calls, because it uses the controls of every state.
    LocaliseTexts();
}

void TKivoWAO_ImagePanel::BuildState(int state, const char* group, const char* trackBar,
    const char* sizeLabel, const char* colorButton)
{
    TBorderControls& c = FStates[state];
    c.group = new QGroupBox(this);
    c.group->setObjectName(QString::fromUtf8(group));
    c.widthLabel = new QLabel(c.group);
    c.colorLabel = new QLabel(c.group);
    c.width = new QSlider(Qt::Horizontal, c.group);
    c.width->setObjectName(QString::fromUtf8(trackBar));
    c.width->setRange(0, 10);
    c.width->setTickPosition(QSlider::TicksBelow);
    c.size = new QLabel(c.group);
    c.size->setObjectName(QString::fromUtf8(sizeLabel));
    c.color = new uikit::ColorButton(c.group);
    c.color->setObjectName(QString::fromUtf8(colorButton));
    auto* grid = new QGridLayout(c.group);
    grid->addWidget(c.widthLabel, 0, 0);
    grid->addWidget(c.width, 0, 1);
    grid->addWidget(c.size, 0, 2);
    grid->addWidget(c.colorLabel, 1, 0);
    grid->addWidget(c.color, 1, 1, Qt::AlignLeft);
    // Each lambda keeps its own copy of the state number, so one handler serves all three sliders.
    connect(c.width, &QSlider::valueChanged, this, [this, state] { WidthChange(state); });
    connect(
        c.color, &uikit::ColorButton::colorChanged, this, [this, state] { ColorChange(state); });
}

void TKivoWAO_ImagePanel::LocaliseTexts()
{
    const char* titles[] = { "Default", "Focused", "Selected" };
    for (int state = 0; state < 3; ++state) {
        TBorderControls& c = FStates[state];
        c.group->setTitle(optionframes::Caption(*c.group, Localise(titles[state])));
        c.widthLabel->setText(optionframes::Caption(*c.widthLabel, Localise("Border Width")));
        c.colorLabel->setText(optionframes::Caption(*c.colorLabel, Localise("Border Color")));
        // The entry's "&" marks its mnemonic.
        c.color->OtherAction()->setText(Text("&Other..."));
        // Built from the slider's present position, so a change of language keeps the width that
        // is shown.
        c.size->setText(QString::fromStdString(PixelText(c.width->value())));
    }
}

std::string TKivoWAO_ImagePanel::PixelText(int value)
{
    return platform::Format(Localise(value == 1 ? "%d pixel" : "%d pixels"), { value });
}

void TKivoWAO_ImagePanel::refresh()
{
    // Stops the nested call that WidthChange makes while the loop below moves a slider; the base
    // refresh is skipped then too.
    if (FRefreshing)
        return;
    TKivoW_AttributeFrame::refresh();
    if (FNode == nullptr)
        return;
    // Set after the test for a node, so that the early return cannot leave the flag on.
    FRefreshing = true;
    for (int state = 0; state < 3; ++state) {
        TBorderControls& c = FStates[state];
        // The slider holds whole numbers from 0 to 10: a stored 2.3 shows as 2, a stored 12 as 10.
        c.width->setValue(static_cast<int>(platform::Round(Width(*FNode, state))));
        c.color->SetColor(uikit::FromColorValue(Color4bToColor(Color(*FNode, state))));
        // Written here as well because the slider sends no signal when its value stays the same.
        // The text follows the slider, not the node, so the two agree after rounding or clamping.
        c.size->setText(QString::fromStdString(PixelText(c.width->value())));
    }
    FRefreshing = false;
}

void TKivoWAO_ImagePanel::WidthChange(int state)
{
    // Also while a refresh loads the track bar: it then writes the width just loaded.
    if (FNode == nullptr)
        return;
    // A drag to 1 stores 1.0, and the refresh that follows turns the label into "1 pixel".
    SetWidth(*FNode, state, FStates[state].width->value());
    refresh();
}

void TKivoWAO_ImagePanel::ColorChange(int state)
{
    if (FNode == nullptr)
        return;
    TColor4b color = ColorToColor4b(uikit::ToColorValue(FStates[state].color->Color()));
    // The colour is stored fully opaque, whatever alpha the conversion gave.
    color.a = 255;
    SetColor(*FNode, state, color);
}
