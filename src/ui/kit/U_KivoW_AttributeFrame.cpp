#include "U_KivoW_AttributeFrame.h"

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QFormLayout>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTreeWidget>

#include <algorithm>
#include <exception>
#include <span>
#include <utility>

#include "QtComponents.h"
#include "U_Kivo.h"
#include "U_Kivo_ManagedEngine.h"
#include "U_Kivo_Project.h"
#include "U_Localise.h"
#include "U_TranslatableProps.h"

// ---------------------------------------------------------------------------------------------
// TKivoW_AttributeFrame

TKivoW_AttributeFrame::TKivoW_AttributeFrame(QWidget* parent)
    : QWidget(parent)
{
    NameFrame();
}

void TKivoW_AttributeFrame::NameFrame()
{
    setObjectName(uikit::WindowName(ClassName()));
}

void TKivoW_AttributeFrame::SetNode(TKivo_Node*)
{
    init();
    refresh();
}

TKivo_Node* TKivoW_AttributeFrame::GetNode() const
{
    return nullptr;
}

void TKivoW_AttributeFrame::SetEngine(TKivo* engine)
{
    FEngine = engine;
}

TKivo* TKivoW_AttributeFrame::GetEngine() const
{
    return FEngine;
}

bool TKivoW_AttributeFrame::accept(TKivo_Node*)
{
    return false;
}

void TKivoW_AttributeFrame::init() { }

void TKivoW_AttributeFrame::Enter() { }

void TKivoW_AttributeFrame::Leave() { }

void TKivoW_AttributeFrame::refresh()
{
    if (FEngine == nullptr)
        return;
    TKivo_Node* node = GetNode();
    QWidget* sender = parentWidget();
    if (TKivo_Project* project = FEngine->BindedProject(); project != nullptr && OnUpdateNode)
        OnUpdateNode(sender, project->GetParentNode(node), node);
    else if (OnRefreshNode)
        OnRefreshNode(sender, node);
}

void TKivoW_AttributeFrame::SetEngineAuto(bool value)
{
    if (auto* managed = dynamic_cast<TKivo_ManagedEngine*>(FEngine))
        managed->SetAuto(value);
}

void TKivoW_AttributeFrame::SetEngineModified(bool value)
{
    if (auto* managed = dynamic_cast<TKivo_ManagedEngine*>(FEngine))
        managed->SetModified(value);
}

// ---------------------------------------------------------------------------------------------
// TKivoWAPanel

namespace {

// A row of a frame's form whose label and field do not fit side by side (a long translation,
// say) puts its field on the line below, rather than widening the frame past its panel. The gap
// between label and field moves into the label: the form's test of whether a row fits leaves
// the gap out, and would squeeze the field by it.
void WrapLongRows(QWidget& frame)
{
    for (QFormLayout* form : frame.findChildren<QFormLayout*>()) {
        form->setRowWrapPolicy(QFormLayout::WrapLongRows);
        const int gap = form->horizontalSpacing();
        if (gap <= 0)
            continue;
        form->setHorizontalSpacing(0);
        for (int row = 0; row < form->rowCount(); ++row) {
            QLayoutItem* item = form->itemAt(row, QFormLayout::LabelRole);
            if (QWidget* label = item != nullptr ? item->widget() : nullptr) {
                QMargins margins = label->contentsMargins();
                margins.setRight(margins.right() + gap);
                label->setContentsMargins(margins);
            }
        }
    }
}

} // namespace

TKivoWAPanel::TKivoWAPanel(QWidget* parent)
    : QWidget(parent)
{
}

void TKivoWAPanel::check(TKivoW_AttributeFrame* frame)
{
    if (frame == nullptr)
        return;
    // Registered frames wait hidden until a binding shows one of them.
    frame->setParent(this);
    frame->setVisible(false);
    // Every page's tab stays readable: the frame's width makes room for the whole tab bar.
    for (QTabWidget* pages : frame->findChildren<QTabWidget*>())
        pages->setUsesScrollButtons(false);
    WrapLongRows(*frame);
    frame->OnUpdateNode = FOnUpdateNode;
    frame->OnRefreshNode = FOnRefreshNode;
    frame->SetEngine(FEngine);
    FFrameList.push_back(frame);
}

void TKivoWAPanel::Show(TKivoW_AttributeFrame* frame)
{
    frame->setGeometry(QRect(QPoint(0, 0), size().expandedTo(frame->minimumSizeHint())));
    frame->setVisible(true);
    updateGeometry();
    FitPlace();
}

void TKivoWAPanel::FitPlace()
{
    // Inside a scroll area the panel takes the room it is given, but never less than the frame
    // shown needs: the scroll area then scrolls. Hidden, it asks for nothing more. Anywhere
    // else the panel keeps the place its window gave it: grown past it, it would reach out of
    // the window and cut the frame at the window's edge.
    QWidget* place = parentWidget();
    if (place == nullptr || place->layout() != nullptr
        || qobject_cast<QAbstractScrollArea*>(place->parentWidget()) == nullptr)
        return;
    resize(isHidden() ? place->size() : place->size().expandedTo(minimumSizeHint()));
}

void TKivoWAPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    FitPlace();
}

QSize TKivoWAPanel::minimumSizeHint() const
{
    return FFrame != nullptr && !FFrame->isHidden() ? FFrame->minimumSizeHint() : QSize(0, 0);
}

QSize TKivoWAPanel::sizeHint() const
{
    int width = 0;
    for (const TKivoW_AttributeFrame* frame : FFrameList)
        width = std::max(width, frame->sizeHint().width());
    return QSize(width, minimumSizeHint().height());
}

void TKivoWAPanel::Bind(TKivo_Node* node)
{
    for (TKivoW_AttributeFrame* frame : FFrameList) {
        if (!frame->isHidden()) {
            frame->Leave();
            frame->setVisible(false);
            break;
        }
    }
    for (TKivoW_AttributeFrame* frame : FFrameList) {
        if (!frame->accept(node))
            continue;
        frame->SetNode(node);
        // The frame is the panel's own before it shows: placing the panel sizes the frame shown.
        FFrame = frame;
        Show(frame);
        frame->Enter();
        frame->refresh();
        return;
    }
    // No frame shown: the place asks for no room of its own.
    updateGeometry();
    FitPlace();
}

void TKivoWAPanel::Bind(int index)
{
    if (FFrame != nullptr)
        FFrame->setVisible(false);
    if (index < 0 || std::size_t(index) >= FFrameList.size()) {
        updateGeometry();
        FitPlace();
        return;
    }
    FFrame = FFrameList[std::size_t(index)];
    if (FFrame == nullptr)
        return;
    FFrame->SetNode(nullptr);
    Show(FFrame);
    FFrame->refresh();
}

void TKivoWAPanel::refresh()
{
    if (FFrame != nullptr)
        FFrame->refresh();
}

void TKivoWAPanel::SetEngine(TKivo* engine)
{
    FEngine = engine;
    for (TKivoW_AttributeFrame* frame : FFrameList)
        frame->SetEngine(engine);
}

void TKivoWAPanel::SetOnUpdateNode(TUpdateNodeEvent event)
{
    FOnUpdateNode = std::move(event);
    for (TKivoW_AttributeFrame* frame : FFrameList)
        frame->OnUpdateNode = FOnUpdateNode;
}

void TKivoWAPanel::SetOnRefreshNode(TRefreshNodeEvent event)
{
    FOnRefreshNode = std::move(event);
    for (TKivoW_AttributeFrame* frame : FFrameList)
        frame->OnRefreshNode = FOnRefreshNode;
}

void TKivoWAPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The frame shown fills the panel also when the panel's dock is resized.
    if (FFrame != nullptr && !FFrame->isHidden())
        FFrame->setGeometry(QRect(QPoint(0, 0), size().expandedTo(FFrame->minimumSizeHint())));
}

// ---------------------------------------------------------------------------------------------
// Translation

void SetPublishedText(QObject* container, std::string_view componentName,
    std::string_view propertyName, const std::string& text)
{
    if (container == nullptr)
        return;
    QObject* target = uikit::FindNamedChild(*container, componentName);
    if (target == nullptr)
        return;
    try {
        // The component view has only the properties the widget really has: nothing is added.
        const std::unique_ptr<components::Component> component = uikit::WidgetComponent(*target);
        if (const components::PropInfo* prop = component->FindProperty(propertyName))
            PropValueFromText(*component, *prop, text);
    } catch (const std::exception&) {
        // A text the property refuses is left out, as a missing property is.
    }
}

namespace {

struct SharedText {
    const char* name;
    const char* english; // put through Localise when applied
};

// The captions of the shared control names, in the order they are applied.
constexpr SharedText kSharedCaptions[] = {
    // tabs and groups
    { "ts_general", "General" },
    { "ts_frame", "Frame" },
    { "ts_navigation", "Navigation" },
    { "ts_accesscontrol", "Security" },
    { "ts_video", "Video" },
    { "ts_comments", "Comments" },
    { "ts_image", "Image" },
    { "lb_rotation", "Rotation" },
    { "gb_Filters", "Filters" },
    { "rb_None", "None" },
    { "rb_BlackWhite", "Black & White" },
    { "rb_Sepia", "Sepia" },
    { "cb_autolevel", "Auto level" },
    { "gb_Athentech", "Effects" },
    { "cb_perfectlyClear", "PerfectlyClear" },
    { "cb_redeye", "Red-eye removal" },
    // album texts
    { "lb_template", "Template" },
    { "ln_name", "Name" },
    { "ln_lname", "Name" },
    { "ln_albumname", "Name" },
    { "lb_title", "Title" },
    { "lb_comments", "Comments" },
    { "lb_pdp", "Bottom of page" },
    { "lb_filename", "Filename" },
    { "cb_enableclickopen", "Open picture by right-click" },
    { "lb_textcolor", "Text color" },
    { "lb_bgcolor", "Background color" },
    { "lb_framecolor", "Frame color" },
    { "lb_framewidth", "Frame width" },
    { "lb_quality", "JPEG Quality (%)" },
    { "lb_maxwidth", "Max width" },
    { "Label3", "Max width" },
    { "lb_maxheight", "Max height" },
    { "Label4", "Max height" },
    { "lb_slidetimer", "Photo duration in slide show" },
    { "lb_seconds", "seconds" },
    { "lb_stagepadding", "Stage padding" },
    { "lb_thumbcolumns", "Thumbnail columns" },
    { "lb_thumbrows", "Thumbnail rows" },
    { "lb_navigationposition", "Navigation position" },
};

constexpr SharedText kTargetCaptions[] = {
    { "ts_tesk", "Albarix" },
    { "ts_ftp", "FTP Server" },
    { "ts_local", "Local Folder" },
    { "lb_zarn_server", "Servers" },
    { "lb_TeskUser", "User" },
    { "lb_TeskPasswd", "Password" },
    { "lb_createAccount", "Create account" },
    { "lb_lostPassword", "Lost password" },
    { "lb_url", "Web URL" },
    { "lb_server", "Server" },
    { "lb_FTPHost", "Host" },
    { "lb_FTPPort", "Port" },
    { "lb_FTPUser", "User" },
    { "lb_FTPPasswd", "Password" },
    { "lb_FTPFolder", "Folder" },
    { "cb_passiveMode", "Passive mode" },
    { "lb_FTPWebUrl", "Web URL" },
    { "cb_menu", "Add main menu" },
    { "lb_Path", "Path" },
    { "lb_zarn_name", "Server name" },
    { "lb_ftp_name", "Server name" },
    { "lb_lf_name", "Server name" },
};

// A caption of the program's own texts, read as it stands ("Black & White") also on a control
// that takes "&" as its mnemonic mark.
void SetCaption(QWidget* frame, std::string_view name, const std::string& text)
{
    if (const QObject* control = uikit::FindNamedChild(*frame, name))
        SetPublishedText(frame, name, "Caption",
            uikit::LiteralCaption(*control, QString::fromStdString(text)).toStdString());
}

void ApplyCaptions(QWidget* frame, std::span<const SharedText> captions)
{
    for (const SharedText& entry : captions)
        SetCaption(frame, entry.name, Localise(entry.english));
}

// Refills the navigation positions. The refill is no choice of the user: it writes nothing to
// the node, and leaves no entry selected until the frame's next refresh selects the node's.
void RefillNavigationPositions(QWidget* frame)
{
    auto* combo = qobject_cast<QComboBox*>(uikit::FindNamedChild(*frame, "cb_navigationposition"));
    if (combo == nullptr)
        return;
    const QSignalBlocker quiet(combo);
    combo->clear();
    for (const std::string& text :
        { Localise("Bottom"), Localise("Left"), Localise("Right"), Localise("Top") })
        combo->addItem(QString::fromStdString(text));
    combo->setCurrentIndex(-1);
}

void LocaliseVisitorColumns(QWidget* frame)
{
    auto* list = qobject_cast<QTreeWidget*>(uikit::FindNamedChild(*frame, "lv_accesscontrol"));
    if (list == nullptr)
        return;
    QTreeWidgetItem* header = list->headerItem();
    const std::string captions[] = { Localise("Login"), Localise("Password") };
    for (int column = 0; column < 2 && column < list->columnCount(); ++column)
        header->setText(column, QString::fromStdString(captions[column]));
}

} // namespace

void LocaliseFrame(QWidget* frame)
{
    if (frame == nullptr)
        return;
    ApplyCaptions(frame, kSharedCaptions);
    RefillNavigationPositions(frame);
    SetCaption(frame, "cb_accesscontrol", Localise("Activate security"));
    SetPublishedText(frame, "cb_accesscontrol", "Hint",
        Localise("If checked, visitors have to enter a user name and password to access this "
                 "album."));
    SetPublishedText(frame, "xi_add", "Hint", Localise("Add visitor"));
    SetPublishedText(frame, "xi_remove", "Hint", Localise("Remove visitor"));
    SetPublishedText(frame, "xi_removeall", "Hint", Localise("Remove all visitors"));
    SetPublishedText(frame, "xi_edit", "Hint", Localise("Edit visitor"));
    LocaliseVisitorColumns(frame);
    ApplyCaptions(frame, kTargetCaptions);
}

std::vector<std::string_view> LocaliseFrameControls()
{
    std::vector<std::string_view> names;
    for (const SharedText& entry : kSharedCaptions)
        names.push_back(entry.name);
    for (const SharedText& entry : kTargetCaptions)
        names.push_back(entry.name);
    names.insert(names.end(), { "cb_navigationposition", "cb_accesscontrol", "lv_accesscontrol" });
    return names;
}

void LocaliseFormButtons(QWidget* form)
{
    if (form == nullptr)
        return;
    SetCaption(form, "bt_cancel", Localise("Cancel"));
    SetCaption(form, "bt_ok", Localise("OK"));
}
