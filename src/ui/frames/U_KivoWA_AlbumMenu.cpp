/*
 * Edits the name and folder of an album menu through two line edits. A change in a box runs its
 * handler, which writes the field through the engine, marks the project modified and calls refresh
 * to show what the node now holds. FRefreshing is raised while refresh loads the boxes, so that
 * loading is not taken for typing. Until SetNode has accepted a node, the handlers do nothing.
 */
#include "U_KivoWA_AlbumMenu.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

#include "U_Kivo.h"
#include "U_Kivo_AlbumMenu.h"

namespace {

template <class W> W* Named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The page starts without a parent: addRow puts the label and the edit under it, and addTab later
// hands the page to the tab widget, which then owns them all.
QWidget* Page(const char* name, const char* label, const char* labelText, QLineEdit* edit)
{
    auto* page = Named(new QWidget, name);
    auto* form = new QFormLayout(page);
    form->addRow(Named(new QLabel(QString::fromLatin1(labelText)), label), edit);
    return page;
}

void SetText(QLineEdit* edit, const std::string& text)
{
    const QString value = QString::fromStdString(text);
    // setText moves the cursor to the end. As each keystroke ends in a refresh, rewriting an equal
    // text would throw the cursor out of the middle of a word.
    if (edit->text() != value)
        edit->setText(value);
}

} // namespace

TKivoWA_AlbumMenu::TKivoWA_AlbumMenu(QWidget* parent)
    : TKivoW_AttributeFrame(parent)
{
    NameFrame();
    // The menu offers no template yet: the list is empty and choosing does nothing.
    cb_template = Named(new QComboBox, "cb_template");
    auto* top = new QHBoxLayout;
    top->addWidget(Named(new QLabel(QStringLiteral("Template")), "lb_template"));
    top->addWidget(cb_template, 1);

    ed_name = Named(new QLineEdit, "ed_name");
    ed_folder = Named(new QLineEdit, "ed_folder");
    pc_menu = Named(new QTabWidget, "pc_menu");
    pc_menu->addTab(Page("ts_Menu", "lb_name", "Name", ed_name), QStringLiteral("Menu"));
    pc_menu->addTab(Page("ts_HTML", "lb_folder", "Folder", ed_folder), QStringLiteral("HTML"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(pc_menu, 1);
    connect(ed_name, &QLineEdit::textChanged, this, [this] { ed_nameChange(); });
    connect(ed_folder, &QLineEdit::textChanged, this, [this] { ed_folderChange(); });
}

void TKivoWA_AlbumMenu::ed_nameChange()
{
    if (FRefreshing || FNode == nullptr || Engine() == nullptr)
        return;
    const std::string text = ed_name->text().toStdString();
    // Compared before the name changes, as afterwards the two would differ. With both at "menu",
    // typing an "s" sets the folder to "menus" and then the name, so they are equal again for the
    // next keystroke. A folder already changed to "m1" stays as it is.
    if (FNode->Name() == FNode->Folder()) {
        SetEngineAuto(true);
        Engine()->SetFields(FNode, text, "Folder");
        SetEngineAuto(false);
    }
    Engine()->SetFields(FNode, text, "Name");
    SetEngineModified(true);
    refresh();
}

void TKivoWA_AlbumMenu::ed_folderChange()
{
    if (FRefreshing || FNode == nullptr || Engine() == nullptr)
        return;
    Engine()->SetFields(FNode, ed_folder->text().toStdString(), "Folder");
    SetEngineModified(true);
    refresh();
}

void TKivoWA_AlbumMenu::SetNode(TKivo_Node* node)
{
    // A node that is refused leaves FNode as it was, though the base class still receives it.
    // FNode is set first, so GetNode already answers with the new node during the base call.
    if (accept(node))
        FNode = static_cast<TKivo_AlbumMenu*>(node);
    TKivoW_AttributeFrame::SetNode(node);
}

TKivo_Node* TKivoWA_AlbumMenu::GetNode() const
{
    return FNode;
}

bool TKivoWA_AlbumMenu::accept(TKivo_Node* node)
{
    // The cast of a null node gives null, so null is refused.
    return dynamic_cast<TKivo_AlbumMenu*>(node) != nullptr;
}

void TKivoWA_AlbumMenu::refresh()
{
    TKivoW_AttributeFrame::refresh();
    if (FNode == nullptr)
        return;
    // Filling a box fires textChanged; without the flag, showing a node would write its fields
    // again and mark the project modified.
    FRefreshing = true;
    SetText(ed_name, FNode->Name());
    SetText(ed_folder, FNode->Folder());
    FRefreshing = false;
}
