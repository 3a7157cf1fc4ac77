/*
 * Asks for one visitor's login and password in a modal dialog. A change in either box runs
 * UpdateControls, which works out OK's state, the picture and the texts from the boxes and
 * FEditMode. Enter is caught by the event filter and goes to EnterIn, which relies on the OK state
 * set there. A caller that edits an existing visitor picks the mode and fills the boxes first,
 * then calls AskModal(false), since a reset would empty them again.
 */
#include "F_AddLoginPassword.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "AlbumFrameParts.h"
#include "QtComponents.h"
#include "QtPlatform.h"
#include "U_Kivo_Album.h"
#include "U_Localise.h"

TFrmAddLoginPassword* FrmAddLoginPassword = nullptr;

namespace {

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// Characters, not UTF-16 units.
int Length(const QString& text)
{
    // Counts code points: two letters and one simple emoji are four UTF-16 units but three here,
    // just enough for kMinimumLength. A letter followed by a separate combining accent counts as
    // two.
    return int(text.toUcs4().size());
}

QLabel* Picture(QWidget* parent, const char* name, albumparts::VisitorGlyph glyph)
{
    auto* picture = new QLabel(parent);
    picture->setObjectName(QString::fromUtf8(name));
    picture->setFixedSize(64, 64);
    picture->setPixmap(albumparts::VisitorPicture(glyph, 64));
    return picture;
}

} // namespace

TFrmAddLoginPassword::TFrmAddLoginPassword(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(uikit::WindowName(kClassName));
    setFixedSize(400, 167);
    lb_message = new QLabel(this);
    lb_message->setObjectName("lb_message");
    lb_message->setWordWrap(true);
    lb_login = new QLabel(QStringLiteral("Login"), this);
    lb_login->setObjectName("lb_login");
    ed_user = new QLineEdit(this);
    ed_user->setObjectName("ed_user");
    lb_password = new QLabel(QStringLiteral("Password"), this);
    lb_password->setObjectName("lb_password");
    ed_password = new QLineEdit(this);
    ed_password->setObjectName("ed_password");
    ed_password->setEchoMode(QLineEdit::Password);
    lb_login->setBuddy(ed_user);
    lb_password->setBuddy(ed_password);
    bt_OK = new QPushButton(QStringLiteral("OK"), this);
    bt_OK->setObjectName("bt_OK");
    bt_OK->setDefault(true);
    bt_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    bt_cancel->setObjectName("bt_cancel");
    Image321 = Picture(this, "Image321", albumparts::VisitorGlyph::Edit);
    Image1 = Picture(this, "Image1", albumparts::VisitorGlyph::Add);

    auto* boxes = new QGridLayout;
    boxes->addWidget(lb_login, 0, 0);
    boxes->addWidget(ed_user, 0, 1);
    boxes->addWidget(lb_password, 1, 0);
    boxes->addWidget(ed_password, 1, 1);
    auto* middle = new QHBoxLayout;
    middle->addWidget(Image321);
    middle->addWidget(Image1);
    middle->addLayout(boxes, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bt_OK);
    buttons->addWidget(bt_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lb_message);
    layout->addLayout(middle, 1);
    layout->addLayout(buttons);

    // Closes with the dialog's own result code, which AskModal compares against.
    connect(bt_OK, &QPushButton::clicked, this, [this] { done(kResultOK); });
    connect(bt_cancel, &QPushButton::clicked, this, &TFrmAddLoginPassword::reject);
    // textChanged also fires when a program sets the text, so boxes filled by the caller update OK
    // just as typing does.
    connect(ed_user, &QLineEdit::textChanged, this, &TFrmAddLoginPassword::UpdateControls);
    connect(ed_password, &QLineEdit::textChanged, this, &TFrmAddLoginPassword::UpdateControls);
    // The filter sees the boxes' key presses before they do, which lets it keep Enter away from
    // the default button.
    ed_user->installEventFilter(this);
    ed_password->installEventFilter(this);
    // Comes last because it touches the button, both pictures and the message, which must exist by
    // then.
    UpdateControls();
}

TFrmAddLoginPassword::~TFrmAddLoginPassword()
{
    // Destroying some other instance must leave the shared pointer alone; destroying the shared
    // one must not leave it dangling.
    if (FrmAddLoginPassword == this)
        FrmAddLoginPassword = nullptr;
}

int TFrmAddLoginPassword::AskModal(bool reset)
{
    ed_user->setFocus();
    if (reset) {
        ed_user->clear();
        ed_password->clear();
    }
    // clear() signals a change only when there was text to remove, so the state is worked out here
    // whether or not the boxes were reset.
    UpdateControls();
    // Centred on the window that asks.
    if (QWidget* owner = QApplication::activeWindow(); owner != nullptr && owner != this)
        move(owner->frameGeometry().center() - rect().center());
    // A dialog nobody could answer (no screen) counts as cancelled.
    return qtplatform::RunModal(*this) == kResultOK ? kResultOK : kResultCancel;
}

void TFrmAddLoginPassword::SetEditMode(bool value)
{
    FEditMode = value;
    UpdateControls();
}

// Derives the whole visible state from the boxes and the mode, so it can be called at any time and
// in any order with SetEditMode. The mode's text is written first and a problem's text may then
// replace it.
void TFrmAddLoginPassword::UpdateControls()
{
    // What the protection file cannot hold is refused here, where it is typed.
    const TVisitorProblem problem
        = VisitorProblem(ed_user->text().toStdString(), ed_password->text().toStdString());
    // Three conditions together: with login "ab" and password "secret" OK stays disabled because
    // the login has two characters; with "abc" it is enabled, provided VisitorProblem finds
    // nothing to object to.
    bt_OK->setEnabled(Length(ed_password->text()) >= kMinimumLength
        && Length(ed_user->text()) >= kMinimumLength && problem == TVisitorProblem::None);
    // One of the two pictures shows at a time. A hidden widget takes no room in the layout and
    // both are 64 pixels wide, so the boxes keep their place in either mode.
    Image321->setVisible(FEditMode);
    Image1->setVisible(!FEditMode);
    const QString onlyListed
        = Q(Localise("Only listed people will have the access to the web album."));
    if (FEditMode) {
        setWindowTitle(Q(Localise("Edit visitor")));
        lb_message->setText(
            Q(Localise("Edit visitor account to view a protected album.")) + " " + onlyListed);
    } else {
        setWindowTitle(Q(Localise("Add visitor")));
        lb_message->setText(
            Q(Localise("Add new visitor account to view a protected album.")) + " " + onlyListed);
    }
    // Has to follow the mode's text, or that text would cover the reason OK is disabled. Once the
    // entry is acceptable, the next run puts the mode's text back.
    if (problem != TVisitorProblem::None)
        lb_message->setText(Q(Localise(VisitorProblemText(problem))));
}

void TFrmAddLoginPassword::reject()
{
    // QDialog's own reject would close with 0. Escape and the window's close button come through
    // here as well as Cancel, so they too end with kResultCancel.
    done(kResultCancel);
}

bool TFrmAddLoginPassword::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Key_Return is the main key, Key_Enter the one on the keypad.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == ed_user)
                EnterIn(*ed_user, *ed_password);
            else if (watched == ed_password)
                EnterIn(*ed_password, *ed_user);
            // Taken here in every case: the default button must not confirm a short entry.
            return true;
        }
    }
    // Other keys and events go on as usual, so Escape still reaches the dialog.
    return QDialog::eventFilter(watched, event);
}

// With login "ann" and an empty password, Enter in the login box moves to the password box; once
// that holds "abc", Enter there confirms. When both are long enough but OK is disabled by a
// visitor problem, nothing happens and the message keeps showing the reason.
void TFrmAddLoginPassword::EnterIn(QLineEdit& box, QLineEdit& other)
{
    if (Length(box.text()) < kMinimumLength)
        return;
    if (Length(other.text()) < kMinimumLength)
        other.setFocus();
    else if (bt_OK->isEnabled())
        done(kResultOK);
}
