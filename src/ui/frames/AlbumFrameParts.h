// Pieces the album editor frames share: the album name box and the visitor list of a protected
// album. A frame makes them on its own pages, hands them its node and loads them from its
// refresh; they write the node through the frame's engine by field name.
//
// Main thread only.
#pragma once

#include <QObject>
#include <QPixmap>
#include <QPointer>

#include <functional>
#include <string>

#include "F_AddLoginPassword.h"
#include "U_Kivo_AlbumKinds.h"

class QAction;
class QCheckBox;
class QLineEdit;
class QToolBar;
class QTreeWidget;
class QWidget;
class TKivoW_AttributeFrame;
class TKivo_Node;

namespace albumparts {

// The pictures of the visitor toolbar and of the visitor dialog.
enum class VisitorGlyph { Add, Remove, RemoveAll, Edit };
QPixmap VisitorPicture(VisitorGlyph glyph, int size);

// The name of an album, which is also the name of the folder it is published to. Every change
// of the text renames the album and its folder in one undo step, with the text made web-safe
// (SanitizeWebName) and only while no other photo album of the project has that name; the box
// keeps the text being typed. Leaving the box with the name of another album warns and shows
// the refused name. Putting the album's own name into the box writes nothing, so loading a
// frame never changes its album; a name that is not web-safe is made so when shown.
class NameBox : public QObject {
public:
    // `duplicateSentence`: the warning's first sentence (English, "%s" for the name).
    NameBox(TKivoW_AttributeFrame& frame, QLineEdit& box, std::string duplicateSentence);

    // The album the box names; nil: the box does nothing.
    std::function<TKivo_Node*()> Node;
    // After a rename: the frame raises its update event and loads every other control.
    std::function<void()> Renamed;

    // The album's name into the box (from the frame's refresh).
    void Load();
    // The handlers of the box's text change, of entering and of leaving it.
    void Changed();
    void Entered();
    void Left();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Whether another photo album of the bound project has that name.
    bool Taken(const std::string& name) const;

    TKivoW_AttributeFrame& frame_;
    QLineEdit& box_;
    std::string duplicateSentence_;
};

// The visitors of a protected album: the check box that switches the protection on, a toolbar
// with add, remove, remove-all and edit, and a two-column list of logins with every password
// masked. Visitors are written as the parallel arrays "Logins" and "Passwords" (not undoable);
// switching the protection is one undo step.
class VisitorList : public QObject {
public:
    // The controls are made on `page` and laid out there (the page must have no layout yet).
    VisitorList(TKivoW_AttributeFrame& frame, QWidget& page);

    // The album whose visitors are listed; nil: nothing is done.
    std::function<TKivo_Node*()> Node;
    // Its protection switch, logins and passwords (in the clear).
    std::function<TKivo_Visitors()> Visitors;
    // Whether the frame is loading its controls: the check box's changes are then not the user's.
    std::function<bool()> Refreshing;
    // The dialog that asks for a visitor (the program's one when not set).
    void SetDialog(TFrmAddLoginPassword* dialog) { dialog_ = dialog; }
    TFrmAddLoginPassword* Dialog() const;

    // The check box, the toolbar's and the list's state, the rows (from the frame's refresh).
    void Load();
    // The rows: one per login, the password column masked alike for every visitor.
    void FillVisitorList();
    // Add while protected; remove and edit with a selected row; remove all with rows.
    void UpdateVisitorButtons();

    // The user's actions.
    void cb_accesscontrolClick();
    void xi_addClick();
    void xi_editClick();
    void xi_removeClick();
    void xi_removeallClick();

    // What the list shows in place of every password.
    static const char* const kPasswordMask;

    QCheckBox* cb_accesscontrol;
    QToolBar* tb_accesscontrol;
    QAction* xi_add;
    QAction* xi_remove;
    QAction* xi_removeall;
    QAction* xi_edit;
    QTreeWidget* lv_accessControl;

private:
    // The selected row, -1 for none.
    int Selected() const;
    // Writes both arrays ("Logins" first), marks the project modified and refreshes the frame.
    void Write(const AOWS& logins, const AOWS& passwords);
    void WriteArrays(const AOWS& logins, const AOWS& passwords, bool closeBracket);
    // The dialog in add mode with empty boxes; true on OK.
    bool AskNew();

    TKivoW_AttributeFrame& frame_;
    QPointer<TFrmAddLoginPassword> dialog_;
};

} // namespace albumparts
