// Editor frames made for the tests the way the program's are: an album frame with a text, a
// check box, spin edits, a colour button, a two-field action, the template chooser and the
// shared control names that LocaliseFrame fills; a slide-show frame for the slide-show node
// (itself an album); and a frame that accepts no node (as the web-preview frame).
#pragma once

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "TKivoSpinEditf.h"
#include "TemplateChooser.h"
#include "U_Kivo.h"
#include "U_KivoW_AttributeFrame.h"
#include "U_Kivo_AlbarixProjectProperties.h"
#include "U_Kivo_AlbumKinds.h"
#include "U_Kivo_Clip.h"
#include "U_Kivo_Project.h"
#include "WidgetKit.h"

namespace uitest {

// A new project bound in the engine, with the properties that keep the program's modified flag
// and one clip; answers the clip's group, where albums go (nil when no clip could be added).
inline TKivo_Node* BindProjectWithClip(TKivo& kivo, TKivo_Project*& project)
{
    project = kivo.AddProject();
    // Properties that already have the right type are kept; others, or none, are replaced before
    // the project is bound.
    if (dynamic_cast<TKivo_AlbarixProjectProperties*>(project->Properties()) == nullptr)
        project->SetProperties(New<TKivo_AlbarixProjectProperties>());
    kivo.BindProject(project);
    std::unique_ptr<TKivo_Clip> clip = New<TKivo_Clip>();
    // Reads the group of clip 0, so it counts on the new project having had no clip before this
    // one.
    return project->AddClip(clip) ? project->Clip(0)->Group() : nullptr;
}

// A control's signal goes through Edit, which sets one engine field, marks the engine modified and
// calls refresh; refresh then loads the controls from the node with FRefreshing set, which stops
// the signals it causes from becoming edits. NodeClass must convert to TKivo_BoxList and have the
// getters that refresh reads.
template <class NodeClass> class SampleAlbumFrame : public TKivoW_AttributeFrame {
public:
    // The pointer is kept, not the text, so className must outlive the frame; a string literal
    // does.
    explicit SampleAlbumFrame(const char* className)
        : className_(className)
    {
        NameFrame();
        auto* layout = new QVBoxLayout(this);
        chooser = new uikit::TemplateChooser(*this, *this);
        // Both callbacks read the members when called, so the chooser follows later SetNode calls
        // and sees the same loading flag as Edit.
        chooser->Node = [this]() -> TKivo_BoxList* { return FNode; };
        chooser->Refreshing = [this] { return FRefreshing; };
        layout->addWidget(chooser->Row());
        auto* pages = new QTabWidget(this);
        pages->setObjectName("JvPageControl1");
        auto* general = new QWidget;
        general->setObjectName("ts_general");
        pages->addTab(general, "General");
        layout->addWidget(pages);
        auto* page = new QVBoxLayout(general);
        lb_title = Add<QLabel>(page, "lb_title");
        lb_title->setText("Title");
        ed_title = Add<QLineEdit>(page, "ed_title");
        cb_enableclickopen = Add<QCheckBox>(page, "cb_enableclickopen");
        se_framewidth = Add<TKivoSpinEditf>(page, "se_framewidth");
        se_framewidth->setRange(0, 100);
        se_framewidth->setDecimals(1);
        se_duration = Add<TKivoSpinEditf>(page, "se_duration");
        se_duration->setRange(0, 60);
        bt_textcolor = Add<uikit::ColorButton>(page, "bt_textcolor");
        cb_navigationposition = Add<QComboBox>(page, "cb_navigationposition");
        // The item order is the stored value: Bottom is 0, Left 1, Right 2, Top 3. Reordering the
        // items would change what an index means to the node.
        cb_navigationposition->addItems({ "Bottom", "Left", "Right", "Top" });
        cb_accesscontrol = Add<QCheckBox>(page, "cb_accesscontrol");
        lv_accesscontrol = Add<QTreeWidget>(page, "lv_accesscontrol");
        lv_accesscontrol->setHeaderLabels({ "Login", "Password", "Notes" });
        xi_add = new QAction("+", this);
        xi_add->setObjectName("xi_add");

        // Connected after the set-up above, so that filling the combo box, which moves its index
        // from -1 to 0, calls no handler. The field names given to the engine are spelled like the
        // node's getters in refresh. editingFinished comes on Return or loss of focus, so typing a
        // title makes one edit, not one per key.
        QObject::connect(ed_title, &QLineEdit::editingFinished, this,
            [this] { Edit([&] { Engine()->SetFields(FNode, Std(ed_title->text()), "Title"); }); });
        QObject::connect(cb_enableclickopen, &QCheckBox::toggled, this, [this](bool on) {
            Edit([&] { Engine()->SetFieldb(FNode, on, "EnableRigthClickOpen"); });
        });
        QObject::connect(se_framewidth, &QDoubleSpinBox::valueChanged, this, [this] {
            Edit([&] { Engine()->SetFieldi(FNode, se_framewidth->IntValue(), "FrameWidth"); });
        });
        QObject::connect(se_duration, &QDoubleSpinBox::valueChanged, this,
            [this](double v) { Edit([&] { Engine()->SetFieldd(FNode, v, "PhotoDuration"); }); });
        QObject::connect(cb_navigationposition, &QComboBox::currentIndexChanged, this,
            [this](int index) { Edit([&] { Engine()->SetFieldi(FNode, index, "NavPosition"); }); });
        QObject::connect(
            bt_textcolor, &uikit::ColorButton::colorChanged, this, [this](const QColor& c) {
                Edit([&] {
                    Engine()->SetFieldc4b(
                        FNode, ColorToColor4b(uikit::ToColorValue(c)), "TextColor");
                });
            });
    }

    const char* ClassName() const override { return className_; }
    // A nil node gives false. A class derived from NodeClass passes too, so the album frame also
    // takes a slide show.
    bool accept(TKivo_Node* node) override { return dynamic_cast<NodeClass*>(node) != nullptr; }
    void SetNode(TKivo_Node* node) override
    {
        // A node that is not accepted, nil included, leaves FNode as it was; the base class gets
        // the node in either case.
        if (accept(node))
            FNode = static_cast<NodeClass*>(node);
        TKivoW_AttributeFrame::SetNode(node);
    }
    TKivo_Node* GetNode() const override { return FNode; }
    void refresh() override
    {
        // Counted before the early returns, so calls made while loading or without a node count
        // too.
        ++refreshes;
        if (FRefreshing)
            return;
        TKivoW_AttributeFrame::refresh();
        if (FNode == nullptr)
            return;
        // Setting a control to a new value emits its change signal. If the box shows 0 and the
        // node has 5, setValue(5) reaches Edit, which returns because of this flag; without it,
        // loading would write back to the engine, mark it modified and call refresh again.
        FRefreshing = true;
        ed_title->setText(QString::fromStdString(FNode->Title()));
        cb_enableclickopen->setChecked(FNode->EnableRigthClickOpen());
        se_framewidth->setValue(FNode->FrameWidth());
        se_duration->setValue(FNode->PhotoDuration());
        cb_navigationposition->setCurrentIndex(FNode->NavPosition());
        bt_textcolor->SetColor(uikit::FromColorValue(Color4bToColor(FNode->TextColor())));
        chooser->Load(FNode->TemplatePath());
        FRefreshing = false;
    }
    void Enter() override { ++enters; }
    void Leave() override { ++leaves; }

    // The user's action that sets the picture size: two fields, one undo step.
    void SetPictureSize(int width, int height)
    {
        if (FRefreshing || FNode == nullptr)
            return;
        // Auto is on for the first field only and is switched off before the second, not after it.
        // For 800 by 600, the width goes in with auto on and the height with it off; the modified
        // mark and the refresh follow once for the pair.
        SetEngineAuto(true);
        Engine()->SetFieldi(FNode, width, "MaxImageWidth");
        SetEngineAuto(false);
        Engine()->SetFieldi(FNode, height, "MaxImageHeight");
        SetEngineModified(true);
        refresh();
    }

    // Borrowed: the frame never deletes the node, so it must stay alive while the frame can still
    // refresh or edit it.
    NodeClass* FNode = nullptr;
    bool FRefreshing = false;
    int refreshes = 0, enters = 0, leaves = 0;
    uikit::TemplateChooser* chooser;
    QLabel* lb_title;
    QLineEdit* ed_title;
    QCheckBox* cb_enableclickopen;
    TKivoSpinEditf* se_framewidth;
    TKivoSpinEditf* se_duration;
    uikit::ColorButton* bt_textcolor;
    QComboBox* cb_navigationposition;
    QCheckBox* cb_accesscontrol;
    QTreeWidget* lv_accesscontrol;
    QAction* xi_add;

private:
    template <class W> W* Add(QVBoxLayout* layout, const char* name)
    {
        // Made without a parent; adding it to a layout already installed on a page makes that page
        // its parent, and the page deletes it.
        auto* widget = new W;
        widget->setObjectName(name);
        layout->addWidget(widget);
        return widget;
    }
    static std::string Std(const QString& s) { return s.toStdString(); }
    // A control's change: nothing while loading; else one field edit, modified, refresh.
    template <class Fn> void Edit(Fn&& edit)
    {
        // This test ends the circle of edit, refresh and signal; it also ignores controls moved
        // before a node is set.
        if (FRefreshing || FNode == nullptr)
            return;
        edit();
        SetEngineModified(true);
        // Loads the controls again, so they show what the node now holds rather than what was
        // typed.
        refresh();
    }

    const char* className_;
};

using AlbumFrame = SampleAlbumFrame<TKivo_Album>;
using SlideShowFrame = SampleAlbumFrame<TKivo_SlideShow>;

// Accepts no node, as the web-preview frame; shown by position only.
class NoNodeFrame : public TKivoW_AttributeFrame {
public:
    // Overrides neither accept nor GetNode, so the base class's answers stand. The object name is
    // the class name without its leading T.
    NoNodeFrame() { setObjectName("KivoWA_Preview"); }
    const char* ClassName() const override { return "TKivoWA_Preview"; }
};

} // namespace uitest
