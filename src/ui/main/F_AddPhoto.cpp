/*
 * Shows how far an adding run has come and takes the user's wish to cancel it. Begin has to come
 * before Progress, because it clears the last run's cancel mark and starts the clock from which
 * the time left is estimated. The window is not modal; the run learns of a cancel by asking
 * Cancelled.
 */
#include "F_AddPhoto.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "F_Publish.h"
#include "U_Localise.h"

namespace {

QString Tr(const char* text)
{
    return QString::fromStdString(Localise(std::string_view(text)));
}

} // namespace

TfrmAddPhoto::TfrmAddPhoto(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmAddPhoto"));
    setWindowTitle(Tr("Add photos"));
    setModal(false);
    Label1 = new QLabel(Tr("Adding photos, please wait..."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    pb_progress = new QProgressBar(this);
    pb_progress->setObjectName(QStringLiteral("pb_progress"));
    pb_progress->setRange(0, kDesignedMaximum);
    pb_progress->setTextVisible(false);
    lb_remainingtime = new QLabel(this);
    lb_remainingtime->setObjectName(QStringLiteral("lb_remainingtime"));
    bt_cancel = new QPushButton(Tr("Cancel"), this);
    bt_cancel->setObjectName(QStringLiteral("bt_cancel"));
    connect(bt_cancel, &QPushButton::clicked, this, [this] { reject(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(pb_progress);
    layout->addWidget(lb_remainingtime);
    layout->addWidget(bt_cancel, 0, Qt::AlignHCenter);
    resize(360, 130);
}

void TfrmAddPhoto::Begin(int maximum)
{
    FCancelled = false;
    bt_cancel->setEnabled(true);
    if (maximum >= 0)
        pb_progress->setMaximum(maximum);
    pb_progress->setValue(0);
    lb_remainingtime->clear();
    if (QWidget* owner = parentWidget()) {
        const QRect area = owner->frameGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    FClock.start();
    show();
}

int TfrmAddPhoto::Maximum() const
{
    return pb_progress->maximum();
}

void TfrmAddPhoto::Progress(int position, int done, int total)
{
    // A position outside the bar is pulled in: 400 on the designed 310 shows as 310.
    pb_progress->setValue(std::clamp(position, 0, pb_progress->maximum()));
    // A total of 0 would divide by zero below.
    if (total > 0) {
        // The 64-bit 1000LL keeps the product from overflowing on large counts; 3 of 8 gives 375.
        const int permille = static_cast<int>(1000LL * done / total);
        lb_remainingtime->setText(publishwin::RemainingTimeText(
            permille, FClock.elapsed() / 1000, lb_remainingtime->text()));
    }
}

void TfrmAddPhoto::End()
{
    hide();
}

void TfrmAddPhoto::reject()
{
    // QDialog::reject is not called, as it would hide the window during the run; Begin enables the
    // button again.
    FCancelled = true;
    bt_cancel->setEnabled(false);
}
