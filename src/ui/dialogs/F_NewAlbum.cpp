/*
 * Asks for a new album's name, title and comments and accepts only a name that is still free. The
 * typed name is judged in its reduced form throughout: NameChanged enables OK by it, bt_OKClick
 * looks it up among the existing albums, and ShowModal puts it into the field for the caller. OK
 * and Enter both lead to bt_OKClick, while Cancel and closing the window end with 2. The fields
 * are emptied at the start of each showing, so callers read them after ShowModal returns.
 */
#include "F_NewAlbum.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "Format.h"
#include "Prompter.h"
#include "QtPlatform.h"
#include "U_AlbarixEngine.h"
#include "U_Kivo_Album.h"
#include "U_Localise.h"

namespace {

QString Text(const char* text)
{
    return QString::fromStdString(Localise(std::string_view(text)));
}

} // namespace

TFrmNewAlbum::TFrmNewAlbum(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmNewAlbum"));
    setWindowTitle(Text("New album"));
    setModal(true);
    resize(435, 286);
    lb_albumName = new QLabel(Text("Album name (for example \"holidays_07\"):"), this);
    lb_albumName->setObjectName(QStringLiteral("lb_albumName"));
    ed_albumName = new QLineEdit(this);
    ed_albumName->setObjectName(QStringLiteral("ed_albumName"));
    lb_albumTitle = new QLabel(Text("Album title (for example \"My holidays in Paris\"):"), this);
    lb_albumTitle->setObjectName(QStringLiteral("lb_albumTitle"));
    ed_albumTitle = new QLineEdit(this);
    ed_albumTitle->setObjectName(QStringLiteral("ed_albumTitle"));
    lb_comments
        = new QLabel(Text("Comments (for example \"A week in Paris with friends\"):"), this);
    lb_comments->setObjectName(QStringLiteral("lb_comments"));
    ed_comments = new QPlainTextEdit(this);
    ed_comments->setObjectName(QStringLiteral("ed_comments"));
    bt_OK = new QPushButton(Text("OK"), this);
    bt_OK->setObjectName(QStringLiteral("bt_OK"));
    bt_Cancel = new QPushButton(Text("Cancel"), this);
    bt_Cancel->setObjectName(QStringLiteral("bt_Cancel"));
    // Enter is ours (OK only while it is enabled), not the dialog's default button's.
    for (QPushButton* button : { bt_OK, bt_Cancel }) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    auto* layout = new QVBoxLayout(this);
    for (QWidget* field : std::initializer_list<QWidget*> {
             lb_albumName, ed_albumName, lb_albumTitle, ed_albumTitle, lb_comments })
        layout->addWidget(field);
    layout->addWidget(ed_comments, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bt_OK);
    buttons->addWidget(bt_Cancel);
    layout->addLayout(buttons);

    // The signal also comes when the program sets or clears the text, not only on typing.
    connect(ed_albumName, &QLineEdit::textChanged, this, [this] { NameChanged(); });
    connect(bt_OK, &QPushButton::clicked, this, [this] { bt_OKClick(); });
    connect(bt_Cancel, &QPushButton::clicked, this, [this] { done(2); });
    // The filter sits on all three fields, as a key press goes to the one with the focus.
    for (QWidget* field :
        std::initializer_list<QWidget*> { ed_albumName, ed_albumTitle, ed_comments })
        field->installEventFilter(this);
    bt_OK->setEnabled(false);
}

int TFrmNewAlbum::ShowModal()
{
    ed_albumName->clear();
    ed_albumTitle->clear();
    ed_comments->clear();
    // Set directly because clearing a field that is already empty sends no textChanged, so
    // NameChanged might not run.
    bt_OK->setEnabled(false);
    ed_albumName->setFocus();
    setResult(2);
    const int result = qtplatform::RunModal(*this);
    // Every caller reads the reduced name.
    ed_albumName->setText(QString::fromStdString(ValidAlbumName()));
    // Any result other than 6 counts as Cancel, so callers have two cases to handle.
    return result == 6 ? 6 : 2;
}

std::string TFrmNewAlbum::ValidAlbumName() const
{
    return SanitizeWebName(ed_albumName->text().toStdString());
}

void TFrmNewAlbum::NameChanged()
{
    // A name can be typed and still leave OK disabled, namely when nothing remains of it after the
    // reduction.
    bt_OK->setEnabled(!ValidAlbumName().empty());
}

void TFrmNewAlbum::bt_OKClick()
{
    if (!bt_OK->isEnabled())
        return;
    const std::string name = ValidAlbumName();
    // Without an engine there are no albums to compare with, and the name is accepted. Otherwise a
    // null album means that the name is free.
    if (FAlbarix == nullptr || FAlbarix->GetAlbum(name, false) == nullptr) {
        done(6);
        return;
    }
    const std::string text = platform::Format(Localise("An album named \"%s\" already exists.")
            + " " + Localise("Please use a different name."),
        { name });
    platform::CurrentPrompter().MessageBox(
        text, Localise("Albarix"), platform::MB_OK | platform::MB_ICONWARNING);
    // The dialog stays open with its texts kept, ready for another name.
    ed_albumName->setFocus();
}

void TFrmNewAlbum::reject()
{
    // Qt calls this for Escape and the window's close button. Its own version would end with 0;
    // here both give the same 2 as Cancel.
    done(2);
}

bool TFrmNewAlbum::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // This covers the main and the keypad Enter. While OK is disabled the key goes on to its
        // field, where it starts a new line in the comments.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && bt_OK->isEnabled()) {
            bt_OKClick();
            // The key is used up here, or the comments field would also insert a line break.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
