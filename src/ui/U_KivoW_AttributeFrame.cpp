/*
 * Shows the editor frame that fits the bound node, one frame at a time, and puts the translated
 * texts on frames and forms. Frames are registered with TKivoWAPanel::check; Bind then hides the
 * frame shown, gives the node to the first frame that accepts it and shows that one. The panel
 * passes its engine and its two event handlers on to its frames, whose refresh reports to the
 * owner through them. The text functions at the end do not depend on the panel: they look up child
 * widgets by name and pass over names that are not there.
 */
#include "U_KivoW_AttributeFrame.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTreeWidget>

#include <algorithm>
#include <exception>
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

// The base stores no node, so its GetNode returns nullptr. A derived frame that keeps one has to
// store it before refresh runs, because refresh passes GetNode's result to the handlers.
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

// A frame that does not override this is never chosen by Bind(TKivo_Node*); Bind(int) can still
// show it, as it does not ask.
bool TKivoW_AttributeFrame::accept(TKivo_Node*)
{
    return false;
}

void TKivoW_AttributeFrame::init() { }

void TKivoW_AttributeFrame::Enter() { }

void TKivoW_AttributeFrame::Leave() { }

// Reports the node to the owner through one of two handlers. With a project bound to the engine
// and OnUpdateNode set, that handler also gets the node's parent in the project; in the other
// cases OnRefreshNode gets the node alone. The sender is the parent widget, which is the panel
// once check has run. Without an engine nothing is reported.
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

// Does nothing unless the engine is a managed one: the cast gives nullptr for a null engine and
// for a plain TKivo such as the one the server properties dialog creates.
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

TKivoWAPanel::TKivoWAPanel(QWidget* parent)
    : QWidget(parent)
{
}

// Registers a frame and makes it a child of the panel, which by Qt's rules deletes it with itself.
// The order of registration counts: Bind(TKivo_Node*) takes the first frame that accepts, and
// Bind(int) uses the position in the list.
void TKivoWAPanel::check(TKivoW_AttributeFrame* frame)
{
    if (frame == nullptr)
        return;
    // Registered frames wait hidden until a binding shows one of them.
    frame->setParent(this);
    // The hide has to be explicit: Qt shows children together with their parent unless they were
    // hidden, and Bind takes the first frame that is not hidden for the one to leave.
    frame->setVisible(false);
    // Every page's tab stays readable: the frame's width makes room for the whole tab bar.
    for (QTabWidget* pages : frame->findChildren<QTabWidget*>())
        pages->setUsesScrollButtons(false);
    // The frame gets the handlers and the engine as they are now. SetEngine and the two handler
    // setters pass later values to the frames already listed, so they may be called before or
    // after check.
    frame->OnUpdateNode = FOnUpdateNode;
    frame->OnRefreshNode = FOnRefreshNode;
    frame->SetEngine(FEngine);
    FFrameList.push_back(frame);
}

// The frame fills the panel but never gets less than its own minimum: in a panel of 300 x 200, a
// frame that needs 442 x 180 is laid out at 442 x 200.
void TKivoWAPanel::Show(TKivoW_AttributeFrame* frame)
{
    frame->setGeometry(QRect(QPoint(0, 0), size().expandedTo(frame->minimumSizeHint())));
    frame->setVisible(true);
    updateGeometry();
    FitPlace();
}

void TKivoWAPanel::FitPlace()
{
    // Inside a scroll area (no layout places the panel) the panel takes the room it is given,
    // but never less than the frame shown needs: the scroll area then scrolls. Hidden, it
    // asks for nothing more.
    QWidget* place = parentWidget();
    // A place with a layout sizes the panel itself, and a resize here would work against it.
    if (place == nullptr || place->layout() != nullptr)
        return;
    resize(isHidden() ? place->size() : place->size().expandedTo(minimumSizeHint()));
}

// While the panel is hidden, FitPlace gives it just the size of its place, so the frame's minimum
// has to be applied once the panel is shown.
void TKivoWAPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    FitPlace();
}

// FFrame keeps pointing to the last frame after a binding that shows none, so being hidden is
// tested as well as being null.
QSize TKivoWAPanel::minimumSizeHint() const
{
    return FFrame != nullptr && !FFrame->isHidden() ? FFrame->minimumSizeHint() : QSize(0, 0);
}

// The width covers the widest registered frame, hidden ones included, so that switching frames
// does not change it, while the height follows the frame shown. With frames of 300 x 500 and 442 x
// 200 and the second one shown, the hint is 442 x 200.
QSize TKivoWAPanel::sizeHint() const
{
    int width = 0;
    for (const TKivoW_AttributeFrame* frame : FFrameList)
        width = std::max(width, frame->minimumSizeHint().width());
    return QSize(width, minimumSizeHint().height());
}

void TKivoWAPanel::Bind(TKivo_Node* node)
{
    // Leave comes before any SetNode, so a frame that is chosen again can finish with its old node
    // before it gets the new one. One frame at most is shown, hence the break.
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
        Show(frame);
        FFrame = frame;
        frame->Enter();
        frame->refresh();
        return;
    }
    // No frame shown: the place asks for no room of its own.
    updateGeometry();
    FitPlace();
}

// Shows a frame by its place in the list, without a node. Unlike the other Bind it asks no accept
// and calls neither Leave nor Enter. A negative index, or one past the end, leaves the panel
// empty.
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
    // A missing child is an ordinary case: LocaliseFrame tries the same names on whatever frame it
    // gets, and a frame need not have them all.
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

// Pairs a control's object name with its caption, already translated.
struct SharedText {
    const char* name;
    std::string text;
};

// The captions of the shared control names, in the order they are applied.
std::vector<SharedText> SharedCaptions()
{
    // The list is built anew at each call, so Localise is asked again each time a frame is
    // localised. Different names may share a text, as lb_maxwidth and Label3 do.
    return {
        // tabs and groups
        { "ts_general", Localise("General") },
        { "ts_frame", Localise("Frame") },
        { "ts_navigation", Localise("Navigation") },
        { "ts_accesscontrol", Localise("Security") },
        { "ts_video", Localise("Video") },
        { "ts_comments", Localise("Comments") },
        { "ts_image", Localise("Image") },
        { "lb_rotation", Localise("Rotation") },
        { "gb_Filters", Localise("Filters") },
        { "rb_None", Localise("None") },
        { "rb_BlackWhite", Localise("Black & White") },
        { "rb_Sepia", Localise("Sepia") },
        { "cb_autolevel", Localise("Auto level") },
        { "gb_Athentech", Localise("Effects") },
        { "cb_perfectlyClear", Localise("PerfectlyClear") },
        { "cb_redeye", Localise("Red-eye removal") },
        // album texts
        { "lb_template", Localise("Template") },
        { "ln_name", Localise("Name") },
        { "ln_lname", Localise("Name") },
        { "ln_albumname", Localise("Name") },
        { "lb_title", Localise("Title") },
        { "lb_comments", Localise("Comments") },
        { "lb_pdp", Localise("Bottom of page") },
        { "lb_filename", Localise("Filename") },
        { "cb_enableclickopen", Localise("Open picture by right-click") },
        { "lb_textcolor", Localise("Text color") },
        { "lb_bgcolor", Localise("Background color") },
        { "lb_framecolor", Localise("Frame color") },
        { "lb_framewidth", Localise("Frame width") },
        { "lb_quality", Localise("JPEG Quality (%)") },
        { "lb_maxwidth", Localise("Max width") },
        { "Label3", Localise("Max width") },
        { "lb_maxheight", Localise("Max height") },
        { "Label4", Localise("Max height") },
        { "lb_slidetimer", Localise("Photo duration in slide show") },
        { "lb_seconds", Localise("seconds") },
        { "lb_stagepadding", Localise("Stage padding") },
        { "lb_thumbcolumns", Localise("Thumbnail columns") },
        { "lb_thumbrows", Localise("Thumbnail rows") },
        { "lb_navigationposition", Localise("Navigation position") },
    };
}

// The captions of the publish target controls. No name here also stands in SharedCaptions, so
// neither list overwrites the other's captions.
std::vector<SharedText> TargetCaptions()
{
    return {
        { "ts_tesk", Localise("Albarix") },
        { "ts_ftp", Localise("FTP Server") },
        { "ts_local", Localise("Local Folder") },
        { "lb_zarn_server", Localise("Servers") },
        { "lb_TeskUser", Localise("User") },
        { "lb_TeskPasswd", Localise("Password") },
        { "lb_createAccount", Localise("Create account") },
        { "lb_lostPassword", Localise("Lost password") },
        { "lb_url", Localise("Web URL") },
        { "lb_server", Localise("Server") },
        { "lb_FTPHost", Localise("Host") },
        { "lb_FTPPort", Localise("Port") },
        { "lb_FTPUser", Localise("User") },
        { "lb_FTPPasswd", Localise("Password") },
        { "lb_FTPFolder", Localise("Folder") },
        { "cb_passiveMode", Localise("Passive mode") },
        { "lb_FTPWebUrl", Localise("Web URL") },
        { "cb_menu", Localise("Add main menu") },
        { "lb_Path", Localise("Path") },
        { "lb_zarn_name", Localise("Server name") },
        { "lb_ftp_name", Localise("Server name") },
        { "lb_lf_name", Localise("Server name") },
    };
}

void ApplyCaptions(QWidget* frame, const std::vector<SharedText>& captions)
{
    for (const SharedText& entry : captions)
        SetPublishedText(frame, entry.name, "Caption", entry.text);
}

// Refills the navigation positions. The refill is no choice of the user: it writes nothing to
// the node, and leaves no entry selected until the frame's next refresh selects the node's.
void RefillNavigationPositions(QWidget* frame)
{
    auto* combo = qobject_cast<QComboBox*>(uikit::FindNamedChild(*frame, "cb_navigationposition"));
    if (combo == nullptr)
        return;
    // The blocker lasts until the function returns, so it covers the clearing, the filling and the
    // final change of the index.
    const QSignalBlocker quiet(combo);
    combo->clear();
    // The order is the same in every language: "Left" has index 1 whatever its translation.
    for (const std::string& text :
        { Localise("Bottom"), Localise("Left"), Localise("Right"), Localise("Top") })
        combo->addItem(QString::fromStdString(text));
    // Qt selects the first entry added to an empty box, so the selection has to be cleared after
    // the filling, not before.
    combo->setCurrentIndex(-1);
}

void LocaliseVisitorColumns(QWidget* frame)
{
    auto* list = qobject_cast<QTreeWidget*>(uikit::FindNamedChild(*frame, "lv_accesscontrol"));
    if (list == nullptr)
        return;
    QTreeWidgetItem* header = list->headerItem();
    const std::string captions[] = { Localise("Login"), Localise("Password") };
    // Only columns that the list really has are named: a list with one column gets just the login
    // caption.
    for (int column = 0; column < 2 && column < list->columnCount(); ++column)
        header->setText(column, QString::fromStdString(captions[column]));
}

} // namespace

// Works on any frame and may be repeated. Since it clears the choice in cb_navigationposition,
// call it before the frame is bound, as the server properties dialog does, or refresh the frame
// afterwards.
void LocaliseFrame(QWidget* frame)
{
    if (frame == nullptr)
        return;
    ApplyCaptions(frame, SharedCaptions());
    RefillNavigationPositions(frame);
    SetPublishedText(frame, "cb_accesscontrol", "Caption", Localise("Activate security"));
    SetPublishedText(frame, "cb_accesscontrol", "Hint",
        Localise("If checked, visitors have to enter a user name and password to access this "
                 "album."));
    SetPublishedText(frame, "xi_add", "Hint", Localise("Add visitor"));
    SetPublishedText(frame, "xi_remove", "Hint", Localise("Remove visitor"));
    SetPublishedText(frame, "xi_removeall", "Hint", Localise("Remove all visitors"));
    SetPublishedText(frame, "xi_edit", "Hint", Localise("Edit visitor"));
    LocaliseVisitorColumns(frame);
    ApplyCaptions(frame, TargetCaptions());
}

// Replaces whatever caption bt_ok has, so a form whose button should say something else must not
// be passed here, or must set its caption again afterwards.
void LocaliseFormButtons(QWidget* form)
{
    SetPublishedText(form, "bt_cancel", "Caption", Localise("Cancel"));
    SetPublishedText(form, "bt_ok", "Caption", Localise("OK"));
}
