/*
 * Runs a template list whose entries preview their picture in a popup beside the combo box.
 * SetTemplates copies the templates and fills the combo, Load selects the entry for a path, and a
 * user's pick goes through Choose, which imports the template and refreshes the frame. Pointer
 * events on the watched widgets start a timer, and each HoverTick decides whether to place, fill,
 * show or hide the popup. FDropedDown and FCurrentTemplatedisplayed carry the state between these
 * paths; the latter is -1 when no template counts as shown.
 */
#include "TemplateChooser.h"

#include <QAction>
#include <QCursor>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>

#include "F_TemplatePreview.h"
#include "HostingService.h"
#include "Process.h"
#include "U_AlbarixEngine.h"
#include "U_Bitmap32.h"
#include "U_KivoW_AttributeFrame.h"
#include "U_Kivo_BoxList.h"
#include "U_Localise.h"
#include "U_UniFile.h"
#include "WidgetKit.h"

namespace uikit {

TemplateCombo::TemplateCombo(QWidget* parent)
    : QComboBox(parent)
{
}

void TemplateCombo::showPopup()
{
    // Called before the list opens, so the owner can still change the entries that will be shown.
    if (OnDropDown)
        OnDropDown();
    QComboBox::showPopup();
}

void TemplateCombo::hidePopup()
{
    QComboBox::hidePopup();
    if (OnCloseUp)
        OnCloseUp();
}

TemplateChooser::TemplateChooser(TKivoW_AttributeFrame& frame, QWidget& surface, int listedType)
    : QObject(&frame)
    , frame_(frame)
    , surface_(surface)
    , listedType_(listedType)
    , FTemplates(New<TKivo_AlbarixTemplateList>())
{
    row_ = new QWidget(&surface);
    auto* layout = new QHBoxLayout(row_);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(QStringLiteral("Template"), row_);
    label->setObjectName(QStringLiteral("lb_template"));
    combo_ = new TemplateCombo(row_);
    combo_->setObjectName(QStringLiteral("cb_template"));
    label->setBuddy(combo_);
    more_ = new QAction(QStringLiteral("..."), &frame);
    more_->setObjectName(QStringLiteral("TBXItem1"));
    auto* moreButton = new QToolButton(row_);
    moreButton->setDefaultAction(more_);
    layout->addWidget(label);
    layout->addWidget(combo_, 1);
    layout->addWidget(moreButton);

    timer_ = new QTimer(&frame);
    timer_->setObjectName(QStringLiteral("t_templatepreview"));
    timer_->setInterval(100);
    // With `this` as context the connection ends with the chooser, although the timer itself
    // belongs to the frame.
    connect(timer_, &QTimer::timeout, this, [this] { HoverTick(QCursor::pos()); });

    combo_->OnDropDown = [this] {
        FDropedDown = true;
        // The list has reported no highlighted entry yet, so the preview begins with the selected
        // one.
        highlighted_ = combo_->currentIndex();
    };
    combo_->OnCloseUp = [this] { CloseUp(); };
    connect(combo_, &QComboBox::highlighted, this, [this](int index) { highlighted_ = index; });
    // Qt emits activated for a user's pick only, so the setCurrentIndex calls in SetTemplates and
    // Load import nothing. Picking the current entry again does emit it and imports the template
    // once more.
    connect(combo_, &QComboBox::activated, this, [this](int index) { Choose(index); });
    connect(more_, &QAction::triggered, this, [this] { OpenTemplatePage(); });
    // Decided once here; OpenTemplatePage reads the setting again when triggered.
    more_->setEnabled(!TemplatePageAddress().empty());

    // The hover starts when the pointer moves over the frame's own surface. A control takes
    // the moves over it and passes none on to the surface, and the chooser's row may cover the
    // surface whole (the album's top panel): the row and its controls start it too, so the
    // pointer that comes to rest on the list always finds the timer running.
    watched_ = { &surface_, row_, label, combo_, moreButton };
    for (QWidget* widget : watched_) {
        widget->setMouseTracking(true);
        widget->installEventFilter(this);
    }
}

TemplateChooser::~TemplateChooser() = default;

// Ends hovering for good: with the filters gone and the watch list empty, no pointer event can
// start the timer again. The filters go first because the loop needs the list.
void TemplateChooser::NoHover()
{
    for (QWidget* widget : watched_)
        widget->removeEventFilter(this);
    watched_.clear();
    timer_->stop();
}

bool TemplateChooser::Watched(const QObject* widget) const
{
    return std::find(watched_.begin(), watched_.end(), widget) != watched_.end();
}

void TemplateChooser::SetPopup(TFrmTemplatePreview* popup)
{
    popup_ = popup;
}

TFrmTemplatePreview* TemplateChooser::Popup() const
{
    // A popup given to SetPopup goes before the shared one. The result may be nil, so callers
    // check it.
    return popup_ ? popup_.data() : FrmTemplatePreview;
}

void TemplateChooser::SetTemplates(const TKivo_AlbarixTemplateList& templates)
{
    FTemplates->Assign(templates);
    combo_->clear();
    // Each entry stores its position in the full list, as other types are left out of the combo.
    // If only positions 1 and 3 match listedType_, rows 0 and 1 carry the data 1 and 3.
    for (int i = 0; i < FTemplates->Count(); ++i) {
        const TKivo_AlbarixTemplate& t = *FTemplates->GetTemplate(i);
        if (t.TemplateType() == listedType_)
            combo_->addItem(QString::fromStdString(t.GetName()), i);
    }
    const int preferred = combo_->findText(QStringLiteral("Default"), Qt::MatchExactly);
    combo_->setCurrentIndex(preferred >= 0 ? preferred : (combo_->count() > 0 ? 0 : -1));
}

void TemplateChooser::Load(const std::string& templatePath)
{
    const int index = FTemplates->IndexOfPath(templatePath);
    // Turns the list position into a combo row. An unknown path, or a template of a type not
    // listed, falls back to "Default"; if that is absent too, nothing is selected.
    int entry = index >= 0 ? combo_->findData(index) : -1;
    if (entry < 0)
        entry = combo_->findText(QStringLiteral("Default"), Qt::MatchExactly);
    combo_->setCurrentIndex(entry);
}

void TemplateChooser::Choose(int index)
{
    // While the owner reports a refresh, the change is not taken as the user's choice.
    if (Refreshing && Refreshing())
        return;
    const QVariant data = combo_->itemData(index);
    if (!data.isValid())
        return;
    const TKivo_AlbarixTemplate* chosen = FTemplates->GetTemplate(data.toInt());
    if (chosen == nullptr)
        return;
    const std::string file = UniIncludeTrailingBackslash(chosen->PathName()) + chosen->FileName();
    // An owner's Import replaces the import into the node entirely, including the setting of its
    // template path.
    if (Import) {
        Import(file, chosen->PathName());
    } else if (TKivo_BoxList* node = Node ? Node() : nullptr) {
        node->ImportTemplate(file);
        // Not undoable: the template's values came with the import.
        node->SetTemplatePath(chosen->PathName());
    }
    if (TFrmTemplatePreview* popup = Popup())
        popup->hide();
    // Forgets the shown picture, so the next hover draws it afresh even for the same entry.
    FCurrentTemplatedisplayed = -1;
    FDropedDown = false;
    frame_.SetEngineModified(true);
    frame_.refresh();
}

void TemplateChooser::CloseUp()
{
    // Resets the same state as Choose, so it does not matter which of the two runs first when a
    // pick closes the list.
    if (TFrmTemplatePreview* popup = Popup())
        popup->hide();
    FCurrentTemplatedisplayed = -1;
    FDropedDown = false;
}

void TemplateChooser::PlacePopup()
{
    // The caller must have made sure that there is a popup. Its right edge meets the combo's left
    // edge: with the combo at x 500 and a popup 200 wide, it goes to x 300.
    TFrmTemplatePreview* popup = Popup();
    const QPoint corner = combo_->mapToGlobal(QPoint(0, 0));
    popup->move(corner.x() - popup->width(), corner.y());
}

bool TemplateChooser::HasPicture(int i) const
{
    // The height test also keeps ShowPicture from dividing by zero.
    const TKivo_AlbarixTemplate* t = FTemplates->GetTemplate(i);
    return t != nullptr && t->TemplateType() == listedType_ && t->Thumb().Width() > 0
        && t->Thumb().Height() > 0;
}

bool TemplateChooser::ShowPicture(int i)
{
    if (!HasPicture(i))
        return false;
    TFrmTemplatePreview* popup = Popup();
    const TBitmap32& thumb = FTemplates->GetTemplate(i)->Thumb();
    // The popup keeps its height and takes the picture's aspect; halves round to even.
    const int width = int(std::nearbyint(double(thumb.Width()) * popup->height() / thumb.Height()));
    // A 400 by 300 picture in a popup 150 high gives 400 * 150 / 300 = 200 for the width. The
    // resize comes before PlacePopup, which reckons the position from the new width.
    popup->resize(width, popup->height());
    PlacePopup();
    popup->SetBitmap(thumb);
    return true;
}

void TemplateChooser::HoverTick(const QPoint& cursor)
{
    TFrmTemplatePreview* popup = Popup();
    if (popup == nullptr)
        return;
    // The template under the entry: an entry carries its template's position in the list.
    auto templateAt = [this](int entry) {
        const QVariant data = combo_->itemData(entry);
        return data.isValid() ? data.toInt() : -1;
    };
    // While the list is open the preview follows the highlighted entry, and the pointer's position
    // is not looked at.
    if (FDropedDown) {
        PlacePopup();
        const int i = templateAt(highlighted_);
        if (i == FCurrentTemplatedisplayed)
            return;
        // Noted even if the template has no picture, so the same entry is not tried again on each
        // tick.
        FCurrentTemplatedisplayed = i;
        ShowPicture(i);
        return;
    }
    const QPoint local = frame_.mapFromGlobal(cursor);
    if (local.x() < 0 || local.y() < 0 || local.x() > frame_.width()
        || local.y() > frame_.height()) {
        // Outside the frame there is nothing to follow; the next move or arrival over a watched
        // widget starts the timer again.
        timer_->stop();
        popup->hide();
        return;
    }
    QWidget* under = surface_.childAt(surface_.mapFromGlobal(cursor));
    // childAt gives the innermost widget, which may be a part inside the combo, so its descendants
    // count as well.
    const bool onChooser = under != nullptr && (under == combo_ || combo_->isAncestorOf(under));
    if (!onChooser) {
        popup->hide();
        return;
    }
    PlacePopup();
    const int i = templateAt(combo_->currentIndex());
    // Resizing and drawing happen only when the entry changes; on later ticks the popup is just
    // kept in place.
    if (i != FCurrentTemplatedisplayed && ShowPicture(i))
        FCurrentTemplatedisplayed = i;
    const TKivo_AlbarixTemplate* t = FTemplates->GetTemplate(i);
    // Separate from the drawing above, because the popup may have been hidden while its picture
    // still counts as the current one.
    if (!popup->isVisible() && t != nullptr && t->Thumb().Width() > 0)
        popup->show();
}

void TemplateChooser::MouseMoved()
{
    // Starting a running QTimer restarts its interval, so moves arriving faster than every 100 ms
    // would keep it from ever firing.
    if (!timer_->isActive())
        timer_->start();
}

bool TemplateChooser::eventFilter(QObject* watched, QEvent* event)
{
    // A pointer that comes onto a control without moving (a frame shown under it) is an
    // arrival too.
    const QEvent::Type type = event->type();
    if ((type == QEvent::MouseMove || type == QEvent::Enter) && Watched(watched))
        MouseMoved();
    // The event is only observed; the base class returns false, so it still reaches the widget.
    return QObject::eventFilter(watched, event);
}

std::string TemplateChooser::TemplatePageAddress()
{
    const std::string site = hosting::ReadHostingSettings().webUrl;
    return site.empty() ? std::string() : site + "/templates.php?from=zarn_app";
}

void TemplateChooser::OpenTemplatePage()
{
    // Without a configured site this does nothing.
    const std::string address = TemplatePageAddress();
    if (!address.empty())
        platform::OpenWithDefaultProgram(LocalisedWebAddress(address));
}

} // namespace uikit
