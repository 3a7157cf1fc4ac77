/*
 * Follows a project load through the event hub and decides when its window is worth showing. The
 * loader calls start first, which resets the state and takes the starting time; progress and
 * missing-picture signals then update the window, and the finish signal hides it or leaves the
 * list of missing files open. Cancelling is cooperative: the button only sets a flag, which the
 * load has to poll through CancelRequested.
 */
#include "F_Loading.h"

#include "AppEventHub.h"
#include "F_Publish.h"
#include "U_Localise.h"

#include <QElapsedTimer>

#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QStringListModel>
#include <QVBoxLayout>

namespace publishwin {

TFrmLoading::TFrmLoading(appevents::EventHub& hub, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmLoading"));
    setWindowTitle(QString::fromStdString(Localise(std::string_view("Loading"))));
    setModal(false);
    resize(379, 199);
    pb_progress = new QProgressBar(this);
    pb_progress->setObjectName(QStringLiteral("pb_progress"));
    pb_progress->setRange(0, 1000);
    lb_warningmessage = new QLabel(this);
    lb_warningmessage->setObjectName(QStringLiteral("lb_warningmessage"));
    lb_warningmessage->setWordWrap(true);
    FList = new QStringListModel(this);
    vst_filelist = new QListView(this);
    vst_filelist->setObjectName(QStringLiteral("vst_filelist"));
    vst_filelist->setModel(FList);
    vst_filelist->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Button1 = new QPushButton(QString::fromStdString(Localise(std::string_view("OK"))), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    connect(Button1, &QPushButton::clicked, this, [this] { close(); });
    lb_remaining = new QLabel(this);
    lb_remaining->setObjectName(QStringLiteral("lb_remaining"));
    bt_cancel = new QPushButton(QString::fromStdString(Localise(std::string_view("Cancel"))), this);
    bt_cancel->setObjectName(QStringLiteral("bt_cancel"));
    bt_cancel->hide();
    connect(bt_cancel, &QPushButton::clicked, this, [this] {
        // Nothing is stopped here. The button goes grey to show that the press was taken, and
        // start enables it again for the next load.
        FCancelRequested = true;
        bt_cancel->setEnabled(false);
    });
    // The timer is static, so it is shared by all windows and starts at the first call. Only
    // differences between two readings have a meaning.
    Clock = [] {
        static QElapsedTimer timer;
        if (!timer.isValid())
            timer.start();
        return static_cast<std::int64_t>(timer.elapsed());
    };
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pb_progress);
    layout->addWidget(lb_remaining);
    layout->addWidget(lb_warningmessage);
    layout->addWidget(vst_filelist, 1);
    layout->addWidget(Button1, 0, Qt::AlignHCenter);
    layout->addWidget(bt_cancel, 0, Qt::AlignHCenter);

    using appevents::EventHub;
    // Queued, so the handlers run from this thread's event loop even when the hub signals from
    // another thread. Events must therefore be processed during the load for the window to move.
    connect(&hub, &EventHub::missingPicture, this, &TFrmLoading::OnMissingPicture,
        Qt::QueuedConnection);
    connect(
        &hub, &EventHub::loadProgress, this, &TFrmLoading::OnLoadProgress, Qt::QueuedConnection);
    connect(
        &hub, &EventHub::loadFinished, this, &TFrmLoading::OnLoadFinished, Qt::QueuedConnection);
}

void TFrmLoading::start()
{
    lb_warningmessage->clear();
    pb_progress->setValue(pb_progress->minimum());
    FInvalidFiles.clear();
    FList->setStringList({});
    lb_remaining->clear();
    FLoading = true;
    FCancelRequested = false;
    FStarted = Clock();
    bt_cancel->setEnabled(true);
    bt_cancel->show();
    // Cancel and OK take turns: Cancel during the load, OK once it has finished.
    Button1->hide();
}

void TFrmLoading::close()
{
    hide();
}

void TFrmLoading::OnMissingPicture(const QString& path)
{
    if (!isVisible())
        show();
    FInvalidFiles.push_back(path);
    FList->setStringList(FInvalidFiles);
    lb_warningmessage->setText(
        QString::fromStdString(Localise("%d file(s) could not be loaded. They might have been "
                                        "moved or deleted."))
            .replace(QStringLiteral("%d"), QString::number(FInvalidFiles.size())));
}

void TFrmLoading::OnLoadProgress(int percentTimes100)
{
    // The report is in hundredths of a percent, so 10000 is the end. With the maximum of 1000, a
    // report of 2550 (25.5%) gives 1000 * 2550 / 10000 = 255; dividing first would lose the
    // fraction.
    pb_progress->setValue(pb_progress->maximum() * percentTimes100 / 10000);
    // A report outside a load still moves the bar, but must not bring the window back or write a
    // remaining time.
    if (!FLoading)
        return;
    const std::int64_t elapsed = Clock() - FStarted;
    // The same 2550 is passed on as 255 thousandths, and the elapsed time in whole seconds: 1999
    // ms counts as 1.
    lb_remaining->setText(
        RemainingTimeText(percentTimes100 / 10, elapsed / 1000, lb_remaining->text()));
    // The delay is only checked when a report arrives, so a slow load that sends none stays
    // hidden.
    if (!isVisible() && elapsed >= kShowAfterMs)
        show();
}

void TFrmLoading::OnLoadFinished()
{
    FLoading = false;
    bt_cancel->hide();
    Button1->show();
    lb_remaining->clear();
    // Without missing files there is nothing left to read. Otherwise the window keeps its state,
    // and a hidden one stays hidden.
    if (FInvalidFiles.isEmpty())
        hide();
}

} // namespace publishwin
