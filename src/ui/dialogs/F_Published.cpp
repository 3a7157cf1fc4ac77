/*
 * Shows an address on a label styled as a link and hands its text to the desktop when clicked. A
 * QLabel sends no signal for a plain click, so the dialog installs itself as the label's event
 * filter and turns a left-button release into lb_urlClick.
 */
#include "F_Published.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "U_Localise.h"
#include "U_UniFile.h"

namespace {

QString Text(const char* text)
{
    return QString::fromStdString(Localise(std::string_view(text)));
}

} // namespace

TfrmPublished::TfrmPublished(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPublished"));
    setWindowTitle(Text("Published"));
    setFixedSize(377, 92);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(Text("Your album is published here:"), this);
    label->setObjectName(QStringLiteral("Label1"));
    layout->addWidget(label);
    lb_url = new QLabel(this);
    lb_url->setObjectName(QStringLiteral("lb_url"));
    // Plain text stops Qt from guessing at rich text, so an address is shown character for
    // character.
    lb_url->setTextFormat(Qt::PlainText);
    lb_url->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
    lb_url->setCursor(Qt::PointingHandCursor);
    lb_url->installEventFilter(this);
    layout->addWidget(lb_url);
    auto* ok = new QPushButton(Text("OK"), this);
    ok->setObjectName(QStringLiteral("bt_OK"));
    connect(ok, &QPushButton::clicked, this, [this] { done(1); });
    layout->addWidget(ok, 0, Qt::AlignHCenter);
}

void TfrmPublished::SetAddress(const QString& address)
{
    lb_url->setText(address);
}

void TfrmPublished::lb_urlClick()
{
    // The label's text is the only store of the address, so what is shown is what gets opened.
    UniShellExecute(nullptr, "open", lb_url->text().toStdString(), "", "", 1);
}

bool TfrmPublished::eventFilter(QObject* watched, QEvent* event)
{
    // The type test must come before the cast: only mouse events may be read as QMouseEvent.
    if (watched == lb_url && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        lb_urlClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
