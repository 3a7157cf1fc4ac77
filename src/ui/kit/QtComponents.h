// Windows and their widgets as the localiser's components. Every widget carries its documented
// component name as its objectName, and a window or frame the name of its class without the
// leading "T" ("FrmMain", "KivoWA_Album"). The localiser walks components, so a window is shown
// to it as a component tree: one component for the window, owning one component per named
// widget and action below it, whose properties read and write the widgets:
//   Caption     a label's, button's or action's text, a group box's title, a tab page's tab
//               text, a window's, dock panel's or toolbar's title
//   Hint        the tool tip; ShowHint whether it is collected (true unless set false)
//   Items       a combo box's or list's entries; Lines: a text box's lines
//   Font        the widget's font; ParentFont whether it follows its parent's
//
// Main thread only.
#pragma once

#include <QString>

#include <memory>
#include <string>
#include <string_view>

class QAction;
class QObject;
class QWidget;

namespace components {
class Component;
}

namespace uikit {

// "TFrmMain" -> "FrmMain"; a name without the leading "T" stays as it is.
QString WindowName(std::string_view className);

// Shows `window` (a window or a frame of class `className`) and its named widgets to the
// component layer as a component owned by `owner` (the application object). The component lives
// as long as the window and goes with it (the localiser is told). Frames that are shown on their
// own (editor frames) are left out of the window's tree. Returns the window's component.
components::Component* ShowToComponentLayer(
    QWidget& window, const std::string& className, components::Component& owner);

// The component that stands for one widget or action (its properties as above), not owned by
// any tree; it refers to the widget and reads as empty once the widget is gone.
std::unique_ptr<components::Component> WidgetComponent(QObject& object);

// A menu item's caption as a title or a hint: without its accelerator marks ("&&" stays one
// "&"); empty for nil.
QString ItemCaption(const QAction* item);

// `text` to be read as it stands on `control`: where the control takes "&" as the mark of its
// mnemonic (a button, check box, group box, tab page, menu or menu item, a label with a buddy)
// every "&" is doubled, so that "Black & White" reads so rather than "Black _White";
// elsewhere the text is unchanged. For the program's own texts and their translations, which
// are plain text; a caption whose "&" marks its mnemonic ("&Other...") is set as it is.
QString LiteralCaption(const QObject& control, QString text);

// The descendant of `container` (widget or action) of that objectName, compared without
// regard to case; none when there is none.
QObject* FindNamedChild(const QObject& container, std::string_view name);

} // namespace uikit
