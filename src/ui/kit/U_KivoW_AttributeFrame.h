// The editor frames: the base of every frame that shows and edits one kind of node, the panel
// that hosts the frames of one place of a window and shows the first registered frame that
// accepts the bound node, and the routines that put the translated shared texts on frames and
// dialogs.
//
// A frame changes its node only through the engine, by field name, so that each change is one
// undoable command of the managed engine; a control's handler does nothing while the frame
// loads its controls (FRefreshing); one user action that changes several fields brackets the
// edits with SetEngineAuto(true) before the first and SetEngineAuto(false) before the last, so
// that one undo takes them all; after its edits a handler calls SetEngineModified(true) and
// refresh, which reloads the controls and raises OnUpdateNode.
//
// Main thread only.
#pragma once

#include <QWidget>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TKivo;
class TKivo_Node;

class TKivoW_AttributeFrame : public QWidget {
    Q_OBJECT
public:
    // Raised after a frame changed its node: the host panel, the node's parent in the bound
    // project (nil when not found) and the node. (The project's events of these names have the
    // project as their sender.)
    using TUpdateNodeEvent
        = std::function<void(QWidget* Sender, TKivo_Node* Parent, TKivo_Node* Node)>;
    // Raised by a frame's refresh when the engine has no bound project.
    using TRefreshNodeEvent = std::function<void(QWidget* Sender, TKivo_Node* Node)>;

    static constexpr const char* kClassName = "TKivoW_AttributeFrame";
    // Every frame names itself after its class without the leading "T" ("KivoWA_Album"), which
    // is also the name the translation files know its controls by.
    virtual const char* ClassName() const { return kClassName; }

    explicit TKivoW_AttributeFrame(QWidget* parent = nullptr);

    // The node the frame edits. Base: init, then refresh; a concrete frame first takes the node
    // when it accepts it (keeping its previous node otherwise).
    virtual void SetNode(TKivo_Node* node);
    // Base: nil; a concrete frame: its node.
    virtual TKivo_Node* GetNode() const;
    virtual void SetEngine(TKivo* engine);
    virtual TKivo* GetEngine() const;
    // Whether this frame edits the node. Base: false.
    virtual bool accept(TKivo_Node* node);
    virtual void init();
    // Told by the panel when it shows the frame for a node, and when it hides it.
    virtual void Enter();
    virtual void Leave();
    // Base: raises OnUpdateNode (with a bound project) or OnRefreshNode; nothing without an
    // engine. Concrete frames call it first, then load their controls.
    virtual void refresh();

    TKivo_Node* Node() const { return GetNode(); }
    TKivo* Engine() const { return GetEngine(); }

    // The managed engine's Auto flag and Modified state; nothing with any other engine.
    void SetEngineAuto(bool value);
    void SetEngineModified(bool value);

    // Form-level values a frame's definition carries; nothing else reads them.
    bool OldCreateOrder() const { return FOldCreateOrder; }
    void SetOldCreateOrder(bool value) { FOldCreateOrder = value; }
    int PixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int value) { FPixelsPerInch = value; }
    int TextHeight() const { return FTextHeight; }
    void SetTextHeight(int value) { FTextHeight = value; }

    TUpdateNodeEvent OnUpdateNode;
    TRefreshNodeEvent OnRefreshNode;

protected:
    // Called by every concrete frame's constructor: the frame's objectName from its class.
    void NameFrame();

    bool FOldCreateOrder = false;
    int FPixelsPerInch = 96;
    int FTextHeight = 13;
    TKivo* FEngine = nullptr;
};

// The host of the editor frames of one place: shows at most one frame at a time, the first
// registered frame that accepts the node being bound. The frames are its children (it frees
// them); the list only refers to them.
class TKivoWAPanel : public QWidget {
    Q_OBJECT
public:
    using TUpdateNodeEvent = TKivoW_AttributeFrame::TUpdateNodeEvent;
    using TRefreshNodeEvent = TKivoW_AttributeFrame::TRefreshNodeEvent;

    explicit TKivoWAPanel(QWidget* parent = nullptr);

    // Registers a frame: it becomes the panel's child and takes the panel's engine and events;
    // the order of registration is the order frames are offered a node.
    void check(TKivoW_AttributeFrame* frame);
    // Hides the frame shown (Leave), then shows the first frame that accepts the node: SetNode,
    // shown filling the panel, Enter, refresh. When none accepts, nothing is shown and the last
    // frame shown stays the one refresh refreshes.
    void Bind(TKivo_Node* node);
    // Shows the registered frame at a position with no node (SetNode(nil): it keeps its node),
    // without Leave or Enter. An index outside the list hides the frame shown and shows none.
    void Bind(int index);
    // Refreshes the frame shown last, when there is one.
    void refresh();

    TKivo* Engine() const { return FEngine; }
    // Given to every frame registered so far, and to those registered later.
    void SetEngine(TKivo* engine);
    void SetOnUpdateNode(TUpdateNodeEvent event);
    void SetOnRefreshNode(TRefreshNodeEvent event);
    const TUpdateNodeEvent& OnUpdateNode() const { return FOnUpdateNode; }
    const TRefreshNodeEvent& OnRefreshNode() const { return FOnRefreshNode; }

    const std::vector<TKivoW_AttributeFrame*>& Frames() const { return FFrameList; }
    // The frame shown last (nil before the first binding).
    TKivoW_AttributeFrame* Frame() const { return FFrame; }

    // A frame is never laid out below its own minimum size: the panel asks for the shown
    // frame's, and would like the width that the widest frame would like, so that any frame
    // shows whole, none with a row put on two lines.
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Show(TKivoW_AttributeFrame* frame);
    void FitPlace();

    std::vector<TKivoW_AttributeFrame*> FFrameList;
    TKivoW_AttributeFrame* FFrame = nullptr;
    TKivo* FEngine = nullptr;
    TUpdateNodeEvent FOnUpdateNode;
    TRefreshNodeEvent FOnRefreshNode;
};

// Sets a text property ("Caption", "Hint", "Items") of the container's widget or action of that
// name (compared without regard to case). A missing widget, a property the widget does not have
// and any failure while setting are ignored; no property is ever added to a widget.
void SetPublishedText(QObject* container, std::string_view componentName,
    std::string_view propertyName, const std::string& text);
// Puts the translated shared texts (tabs, groups, album texts, the navigation positions, the
// visitor controls, the publish-target texts) on the controls of a frame that has them.
void LocaliseFrame(QWidget* frame);
// The controls whose every text LocaliseFrame sets (the visitor toolbar's items take only
// their hints from it), which the translation by component path therefore leaves alone.
std::vector<std::string_view> LocaliseFrameControls();
// The translated captions of a dialog's "bt_cancel" and "bt_ok".
void LocaliseFormButtons(QWidget* form);
