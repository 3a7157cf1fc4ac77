/*
 * Drives two parts of an album's attribute page: a box that renames the album while the user
 * types, and the list of visitors with their logins and passwords. Both fetch the current data
 * through the Node and Visitors calls and write through the frame's engine, then mark it modified.
 * Row numbers in the visitor list serve as indexes into the login and password arrays, so those
 * must keep the same order and length. Signals sent by the program's own widget changes matter in
 * both parts: the name box acts on them, the visitor list blocks them while it loads.
 */
#include "AlbumFrameParts.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "AppEventHub.h"
#include "F_AddLoginPassword.h"
#include "Format.h"
#include "Prompter.h"
#include "U_AlbarixEngine.h"
#include "U_KivoW_AttributeFrame.h"
#include "U_Kivo_Album.h"
#include "U_Localise.h"

namespace albumparts {

namespace {

QString Text(const std::string& s)
{
    return QString::fromStdString(s);
}

// A head and shoulders, with the action's sign in the lower right corner.
void DrawVisitor(QPainter& painter, VisitorGlyph glyph, qreal size)
{
    // All measures are fractions of the size, so the picture scales to any pixel size.
    const QColor person(70, 110, 170);
    painter.setPen(Qt::NoPen);
    painter.setBrush(person);
    painter.drawEllipse(QRectF(size * 0.22, size * 0.06, size * 0.36, size * 0.36));
    QPainterPath body;
    body.addRoundedRect(
        QRectF(size * 0.08, size * 0.46, size * 0.64, size * 0.48), size * 0.2, size * 0.2);
    painter.drawPath(body);

    // Drawn after the body, so it covers the body's corner. At size 16 it runs from 8.32 to 15.68
    // both ways and stays inside the picture.
    const QRectF badge(size * 0.52, size * 0.52, size * 0.46, size * 0.46);
    // The last colour, red, serves both Remove and RemoveAll; the sign drawn below tells them
    // apart.
    const QColor colour = glyph == VisitorGlyph::Add ? QColor(40, 150, 60)
        : glyph == VisitorGlyph::Edit                ? QColor(200, 140, 20)
                                                     : QColor(190, 40, 40);
    painter.setBrush(colour);
    painter.drawEllipse(badge);
    QPen sign(Qt::white, size * 0.08, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(sign);
    const QPointF c = badge.center();
    // Half the length of a stroke: at size 16 the badge is 7.36 wide and r is about 1.9, which
    // leaves a coloured rim around the sign.
    const qreal r = badge.width() * 0.26;
    switch (glyph) {
    case VisitorGlyph::Add:
        painter.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
        painter.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
        break;
    case VisitorGlyph::Remove:
        painter.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
        break;
    case VisitorGlyph::RemoveAll:
        painter.drawLine(QPointF(c.x() - r, c.y() - r), QPointF(c.x() + r, c.y() + r));
        painter.drawLine(QPointF(c.x() - r, c.y() + r), QPointF(c.x() + r, c.y() - r));
        break;
    case VisitorGlyph::Edit:
        painter.drawLine(QPointF(c.x() - r, c.y() + r), QPointF(c.x() + r, c.y() - r));
        break;
    }
}

QAction* Item(QToolBar& bar, const char* name, const char* hint, VisitorGlyph glyph)
{
    // The tool bar owns the new action, so the returned pointer is valid only as long as the bar.
    QAction* action = bar.addAction(QIcon(VisitorPicture(glyph, 16)), QString::fromUtf8(hint));
    action->setObjectName(QString::fromUtf8(name));
    action->setToolTip(QString::fromUtf8(hint));
    return action;
}

} // namespace

QPixmap VisitorPicture(VisitorGlyph glyph, int size)
{
    QPixmap picture(size, size);
    // A new pixmap's contents are undefined, so it has to be cleared before the painter draws on
    // it.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    DrawVisitor(painter, glyph, size);
    return picture;
}

// ---- name box ------------------------------------------------------------------------------

NameBox::NameBox(TKivoW_AttributeFrame& frame, QLineEdit& box, std::string duplicateSentence)
    : QObject(&box)
    , frame_(frame)
    , box_(box)
    , duplicateSentence_(std::move(duplicateSentence))
{
    // Every change, the program's own included: a name shown that is not web-safe is renamed.
    connect(&box_, &QLineEdit::textChanged, this, [this] { Changed(); });
    box_.installEventFilter(this);
}

void NameBox::Load()
{
    // A setText that alters the text runs Changed(). A web-safe name then equals the node's own
    // and goes no further.
    if (TKivo_Node* node = Node ? Node() : nullptr)
        box_.setText(Text(node->Name()));
}

bool NameBox::Taken(const std::string& name) const
{
    // With an engine of another kind the cast gives null and no name counts as taken.
    auto* engine = dynamic_cast<TKivo_AlbarixEngine*>(frame_.Engine());
    return engine != nullptr && engine->GetAlbum(name, false) != nullptr;
}

void NameBox::Changed()
{
    TKivo_Node* node = Node ? Node() : nullptr;
    TKivo* engine = frame_.Engine();
    if (node == nullptr || engine == nullptr)
        return;
    // The box keeps the text as typed while the node gets the sanitised form; rewriting the box
    // here would disturb the typing. A taken name is passed over silently, since it may be only a
    // stage on the way. If "Rome" exists and the user types "Rom", "Rome", "Rome2", and sanitising
    // changes none of them, the node becomes "Rom", stays so at "Rome" and then becomes "Rome2".
    const std::string name = SanitizeWebName(box_.text().toStdString());
    // The album's own name (the frame loading it) is no rename; an emptied box is not a name
    // to publish to: the album keeps its name while the user types on.
    if (name == node->Name() || name.empty() || Taken(name))
        return;
    // Only FolderName is written between the two SetEngineAuto calls; Name follows after the
    // setting is off again. Keep the two writes on their own sides.
    frame_.SetEngineAuto(true);
    engine->SetFields(node, name, "FolderName");
    frame_.SetEngineAuto(false);
    engine->SetFields(node, name, "Name");
    frame_.SetEngineModified(true);
    // Called last, so a listener finds both fields written and the engine marked modified.
    if (Renamed)
        Renamed();
}

void NameBox::Entered()
{
    // Shows the node's present name, in case it changed since the box was last filled.
    Load();
}

void NameBox::Left()
{
    TKivo_Node* node = Node ? Node() : nullptr;
    if (node == nullptr)
        return;
    const std::string name = SanitizeWebName(box_.text().toStdString());
    // The node's own name is ruled out first, because Taken() makes no exception for the album
    // being edited. This is where a duplicate that Changed() passed over is reported.
    if (name != node->Name() && Taken(name)) {
        const std::string text
            = Localise(duplicateSentence_) + " " + Localise("Please use a different name.");
        platform::CurrentPrompter().MessageBox(platform::Format(text, { name }),
            appevents::ApplicationTitle().toStdString(),
            platform::MB_OK | platform::MB_ICONWARNING);
        frame_.refresh();
    }
    // Text that sanitises to nothing was never applied as a name, so the node's name comes back.
    if (name.empty())
        Load();
    else
        box_.setText(Text(name));
}

bool NameBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &box_
        && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        // Only a move of the focus inside the window: switching windows or opening a menu
        // neither enters nor leaves the box.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            if (event->type() == QEvent::FocusIn)
                Entered();
            else
                Left();
        }
    }
    // The base answers false, so the line edit still receives its own focus events.
    return QObject::eventFilter(watched, event);
}

// ---- visitor list --------------------------------------------------------------------------

const char* const VisitorList::kPasswordMask = "********";

VisitorList::VisitorList(TKivoW_AttributeFrame& frame, QWidget& page)
    : QObject(&page)
    , frame_(frame)
{
    cb_accesscontrol = new QCheckBox(QStringLiteral("cb_accesscontrol"), &page);
    cb_accesscontrol->setObjectName("cb_accesscontrol");
    tb_accesscontrol = new QToolBar(&page);
    tb_accesscontrol->setObjectName("tb_accesscontrol");
    xi_add = Item(*tb_accesscontrol, "xi_add", "Add visitor", VisitorGlyph::Add);
    xi_remove = Item(*tb_accesscontrol, "xi_remove", "Remove visitor", VisitorGlyph::Remove);
    xi_removeall
        = Item(*tb_accesscontrol, "xi_removeall", "Remove all visitors", VisitorGlyph::RemoveAll);
    xi_edit = Item(*tb_accesscontrol, "xi_edit", "Edit visitor", VisitorGlyph::Edit);
    lv_accessControl = new QTreeWidget(&page);
    lv_accessControl->setObjectName("lv_accessControl");
    lv_accessControl->setColumnCount(2);
    lv_accessControl->setHeaderLabels({ QStringLiteral("Login"), QStringLiteral("Password") });
    lv_accessControl->setRootIsDecorated(false);
    lv_accessControl->setSelectionMode(QAbstractItemView::SingleSelection);
    lv_accessControl->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* layout = new QVBoxLayout(&page);
    layout->addWidget(cb_accesscontrol);
    layout->addWidget(tb_accesscontrol);
    layout->addWidget(lv_accessControl, 1);

    // toggled is also sent when the program changes the box, unlike clicked. Load therefore blocks
    // it, and the handler asks Refreshing() before it writes.
    connect(cb_accesscontrol, &QCheckBox::toggled, this, [this] { cb_accesscontrolClick(); });
    connect(xi_add, &QAction::triggered, this, [this] { xi_addClick(); });
    connect(xi_remove, &QAction::triggered, this, [this] { xi_removeClick(); });
    connect(xi_removeall, &QAction::triggered, this, [this] { xi_removeallClick(); });
    connect(xi_edit, &QAction::triggered, this, [this] { xi_editClick(); });
    // A double click bypasses the enabled state of xi_edit; Load disables the list itself while
    // protection is off.
    connect(lv_accessControl, &QTreeWidget::itemDoubleClicked, this, [this] { xi_editClick(); });
    connect(lv_accessControl, &QTreeWidget::itemSelectionChanged, this,
        [this] { UpdateVisitorButtons(); });
}

TFrmAddLoginPassword* VisitorList::Dialog() const
{
    // A dialog set for this list goes before the shared one. Either may be null, so AskNew and
    // xi_editClick test the result.
    return dialog_ ? dialog_.data() : FrmAddLoginPassword;
}

void VisitorList::Load()
{
    const TKivo_Visitors visitors = Visitors ? Visitors() : TKivo_Visitors {};
    {
        // Without the blocker, showing the stored state could run cb_accesscontrolClick, which
        // would write it back and mark the engine modified.
        const QSignalBlocker quiet(cb_accesscontrol);
        cb_accesscontrol->setChecked(visitors.PasswordEnabled);
    }
    tb_accesscontrol->setEnabled(visitors.PasswordEnabled);
    lv_accessControl->setEnabled(visitors.PasswordEnabled);
    FillVisitorList();
    // Needed here because FillVisitorList blocks the selection signal that would otherwise update
    // the buttons.
    UpdateVisitorButtons();
}

void VisitorList::FillVisitorList()
{
    const TKivo_Visitors visitors = Visitors ? Visitors() : TKivo_Visitors {};
    const QSignalBlocker quiet(lv_accessControl);
    lv_accessControl->setUpdatesEnabled(false);
    lv_accessControl->clear();
    // Rows follow the order of Logins, so a row number is also an array index. The mask is the
    // same for each login and gives away neither the password nor its length.
    for (const std::string& login : visitors.Logins)
        new QTreeWidgetItem(lv_accessControl, { Text(login), QString::fromUtf8(kPasswordMask) });
    lv_accessControl->setUpdatesEnabled(true);
}

void VisitorList::UpdateVisitorButtons()
{
    const bool on = Visitors && Visitors().PasswordEnabled;
    xi_add->setEnabled(on);
    xi_remove->setEnabled(on && Selected() >= 0);
    xi_edit->setEnabled(on && Selected() >= 0);
    // Removing all needs rows but no selection, unlike removing or editing one.
    xi_removeall->setEnabled(on && lv_accessControl->topLevelItemCount() > 0);
}

int VisitorList::Selected() const
{
    const QList<QTreeWidgetItem*> rows = lv_accessControl->selectedItems();
    // The list allows a single selection, so the first item is the selected one; -1 stands for
    // none.
    return rows.isEmpty() ? -1 : lv_accessControl->indexOfTopLevelItem(rows.front());
}

void VisitorList::WriteArrays(const AOWS& logins, const AOWS& passwords, bool closeBracket)
{
    // Neither the engine nor the Node call is tested here; the callers check both before they
    // write.
    TKivo* engine = frame_.Engine();
    TKivo_Node* node = Node();
    frame_.SetEngineAuto(true);
    engine->SetFieldsv(node, logins, "Logins");
    // With closeBracket false the SetEngineAuto setting covers Logins alone; with true it spans
    // Passwords as well.
    if (!closeBracket)
        frame_.SetEngineAuto(false);
    // The field also takes passwords in their protected form; in the clear they are kept as
    // they are.
    engine->SetFieldsv(node, passwords, "Passwords");
    if (closeBracket)
        frame_.SetEngineAuto(false);
}

void VisitorList::Write(const AOWS& logins, const AOWS& passwords)
{
    // Takes the complete arrays, not a change to them: adding, editing and removing each read the
    // visitors, alter that copy and hand it over whole.
    WriteArrays(logins, passwords, false);
    frame_.SetEngineModified(true);
    frame_.refresh();
}

bool VisitorList::AskNew()
{
    TFrmAddLoginPassword* dialog = Dialog();
    if (dialog == nullptr)
        return false;
    dialog->SetEditMode(false);
    // A missing dialog and a cancelled one both answer false. After OK the entered texts stay in
    // the dialog's boxes, where the callers read them.
    return dialog->AskModal(true) == TFrmAddLoginPassword::kResultOK;
}

void VisitorList::cb_accesscontrolClick()
{
    if ((Refreshing && Refreshing()) || !Node || Node() == nullptr || frame_.Engine() == nullptr)
        return;
    TKivo* engine = frame_.Engine();
    if (cb_accesscontrol->isChecked()) {
        // Protection is not switched on with an empty list: the first visitor is asked for and
        // written before PasswordEnabled is set. When logins exist already, nothing is asked.
        if (Visitors().Logins.empty()) {
            if (!AskNew()) {
                // Unchecking runs this handler again, for the unchecked state.
                cb_accesscontrol->setChecked(false);
                // The nested call has already written the unchecked state and refreshed the frame,
                // so going on would set PasswordEnabled to true after all.
                return;
            }
            TFrmAddLoginPassword* dialog = Dialog();
            WriteArrays({ dialog->ed_user->text().toStdString() },
                { dialog->ed_password->text().toStdString() }, true);
        }
        engine->SetFieldb(Node(), true, "PasswordEnabled");
    } else {
        // Only the switch is written; this branch does not touch the logins and passwords.
        engine->SetFieldb(Node(), false, "PasswordEnabled");
    }
    frame_.SetEngineModified(true);
    frame_.refresh();
}

void VisitorList::xi_addClick()
{
    // AskNew stands last, so the dialog opens only when there is a node and an engine to write to.
    if (!Node || Node() == nullptr || frame_.Engine() == nullptr || !AskNew())
        return;
    TKivo_Visitors visitors = Visitors();
    TFrmAddLoginPassword* dialog = Dialog();
    // Evens out the lengths so that the new pair shares one index. With 3 logins and 1 password,
    // two empty passwords are added and both new values land at index 3; otherwise the new
    // password would go to the second login.
    visitors.Passwords.resize(visitors.Logins.size());
    visitors.Logins.push_back(dialog->ed_user->text().toStdString());
    visitors.Passwords.push_back(dialog->ed_password->text().toStdString());
    Write(visitors.Logins, visitors.Passwords);
}

void VisitorList::xi_editClick()
{
    TFrmAddLoginPassword* dialog = Dialog();
    if (dialog == nullptr)
        return;
    dialog->SetEditMode(true);
    const int row = Selected();
    if (row < 0 || !Node || Node() == nullptr || frame_.Engine() == nullptr)
        return;
    TKivo_Visitors visitors = Visitors();
    // The row comes from the list and the arrays from the node, so the index is checked before
    // use.
    if (row >= int(visitors.Logins.size()))
        return;
    // A login without a password at its place (a project written elsewhere) has an empty one.
    visitors.Passwords.resize(visitors.Logins.size());
    dialog->ed_user->setText(Text(visitors.Logins[row]));
    dialog->ed_password->setText(Text(visitors.Passwords[row]));
    // Only a local copy and the dialog's boxes have been touched so far, so cancelling leaves the
    // album as it was.
    if (dialog->AskModal(false) != TFrmAddLoginPassword::kResultOK)
        return;
    // Replacing in place keeps the visitor's position, and with it the match between row and
    // index.
    visitors.Logins[row] = dialog->ed_user->text().toStdString();
    visitors.Passwords[row] = dialog->ed_password->text().toStdString();
    Write(visitors.Logins, visitors.Passwords);
}

void VisitorList::xi_removeClick()
{
    const int row = Selected();
    if (row < 0 || !Node || Node() == nullptr || frame_.Engine() == nullptr)
        return;
    const int answer = platform::CurrentPrompter().MessageBox(
        Localise("Are you sure you want to remove a visitor?"), Localise("Remove visitor"),
        platform::MB_YESNO | platform::MB_ICONWARNING);
    if (answer != platform::IDYES)
        return;
    // Read after the question is answered, so the row chosen before it is checked against the
    // current number of logins.
    TKivo_Visitors visitors = Visitors();
    if (row >= int(visitors.Logins.size()))
        return;
    // Erasing needs the index to exist in both arrays: with 3 logins and 1 password, removing row
    // 2 would otherwise erase past the end of Passwords.
    visitors.Passwords.resize(visitors.Logins.size());
    visitors.Logins.erase(visitors.Logins.begin() + row);
    visitors.Passwords.erase(visitors.Passwords.begin() + row);
    Write(visitors.Logins, visitors.Passwords);
}

void VisitorList::xi_removeallClick()
{
    if (!Node || Node() == nullptr || frame_.Engine() == nullptr)
        return;
    const int answer = platform::CurrentPrompter().MessageBox(
        Localise("Are you sure you want to remove all visitors?"), Localise("Remove all visitors"),
        platform::MB_YESNO | platform::MB_ICONWARNING);
    // Empties both arrays together; PasswordEnabled is not written here.
    if (answer == platform::IDYES)
        Write({}, {});
}

} // namespace albumparts
