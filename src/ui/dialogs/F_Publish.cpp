/*
 * Shows a running publish job and a running preview update, each in a modal window fed by queued
 * signals of the event hub. The publish window turns progress into a bar, a time estimate and tray
 * hints, lists the log through a sortable table model, and lets errors and success decide what its
 * single button does. Its ShowModal outlives being hidden for the tray: it returns only once done
 * has recorded an answer. The preview window is simpler and closes itself when the preview ends.
 */
#include "F_Publish.h"

#include "AppEventHub.h"
#include "Format.h"
#include "FormatDateTime.h"
#include "Process.h"
#include "Prompter.h"
#include "U_Kivo_Server.h"
#include "U_Localise.h"
#include "U_LogComponent.h"

#include <QEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numeric>

namespace publishwin {

namespace {

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// A steady clock is unaffected by changes of the system time, so differences between two readings
// stay valid for the time estimate.
std::int64_t SteadySeconds()
{
    using namespace std::chrono;
    return duration_cast<seconds>(steady_clock::now().time_since_epoch()).count();
}

// Falls back to the untranslated text when a record has no translation. Display and sorting both
// use this, so the list is ordered by what the user sees.
const std::string& RecordText(const TLogRecord& record)
{
    return record.localised.empty() ? record.Unlocalised : record.localised;
}

int RoundHalfEven(double value)
{
    return static_cast<int>(platform::Round(value));
}

// A label that reports clicks, for the published address.
class ClickLabel : public QLabel {
public:
    std::function<void()> OnClick;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && OnClick)
            OnClick();
        QLabel::mouseReleaseEvent(event);
    }
};

// A button that acts as soon as the mouse goes down on it.
class MouseDownButton : public QPushButton {
public:
    using QPushButton::QPushButton;
    std::function<void()> OnMouseDown;

protected:
    // A left press is handled here and not passed on, so the button never goes down and no clicked
    // signal follows from it. Keyboard activation still produces clicked.
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && OnMouseDown) {
            OnMouseDown();
            return;
        }
        QPushButton::mousePressEvent(event);
    }
};

// Takes thousandths and scales them to whatever maximum the bar has. With 250 and a maximum of 400
// the text is "25 %" and the value 100. The text is set as a fixed format, so it does not depend
// on the bar's own percentage.
void SetBar(QProgressBar* bar, int permille)
{
    const int percent = RoundHalfEven(permille / 1000.0 * 100.0);
    bar->setFormat(QString::number(percent) + QStringLiteral(" %"));
    bar->setValue(RoundHalfEven(permille / 1000.0 * bar->maximum()));
}

} // namespace

std::vector<QPixmap> MakeAnimationFrames()
{
    std::vector<QPixmap> frames;
    frames.reserve(kAnimationFrames);
    const QColor blue(0x2a, 0x6f, 0xb8);
    for (int i = 0; i < kAnimationFrames; ++i) {
        QPixmap frame(kAnimationWidth, kAnimationHeight);
        // A new pixmap has undefined contents, so it is cleared before painting.
        frame.fill(Qt::transparent);
        QPainter p(&frame);
        p.setRenderHint(QPainter::Antialiasing);
        // The camera on the left.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x55, 0x55, 0x55));
        p.drawRoundedRect(QRectF(10, 18, 44, 30), 4, 4);
        p.drawRect(QRectF(20, 13, 14, 6));
        p.setBrush(QColor(0xdd, 0xdd, 0xdd));
        p.drawEllipse(QPointF(32, 33), 9, 9);
        // The globe on the right.
        p.setBrush(QColor(0x9c, 0xc8, 0xf0));
        p.setPen(QPen(blue, 2));
        p.drawEllipse(QPointF(300, 30), 24, 24);
        p.drawLine(QPointF(276, 30), QPointF(324, 30));
        p.drawEllipse(QPointF(300, 30), 10, 24);
        // A picture on its way between them.
        const double x = 64 + (266 - 64 - 24) * (i / double(kAnimationFrames - 1));
        // Over the frames x runs from 64, just right of the camera, to 242, where the 24 wide
        // picture ends at 266, short of the globe's edge at 276. The sine lifts it in an arc: y is
        // 21 at both ends and about 7 halfway. Dividing by the frame count less one needs at least
        // two frames.
        const double y = 30 - 14 * std::sin(M_PI * i / double(kAnimationFrames - 1)) - 9;
        p.setPen(QPen(QColor(0x33, 0x33, 0x33), 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(x, y, 24, 18));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x4c, 0xa0, 0x4c));
        p.drawPolygon(QPolygonF({ QPointF(x + 2, y + 16), QPointF(x + 10, y + 7),
            QPointF(x + 16, y + 13), QPointF(x + 22, y + 16) }));
        frames.push_back(frame);
    }
    return frames;
}

// Assumes the rest goes on at the average speed so far. At 250 permille after 30 seconds, f is
// 0.25 and x is 30 / 0.25 * 0.75 = 90 seconds, shown as 00:01:30. The caller passes the text now
// on screen as previous.
QString RemainingTimeText(int permille, std::int64_t elapsedSeconds, const QString& previous)
{
    // Also guards the division by f below.
    if (permille <= 0)
        return {};
    const float f = permille / 1000.0f;
    const float x = static_cast<float>(elapsedSeconds) / f * (1.0f - f);
    // Nothing is shown at 1000 permille, where no time is left, nor while less than a whole second
    // has been counted.
    if (!(x > 0))
        return {};
    const int h = static_cast<int>(std::trunc(x / 3600));
    const int m = static_cast<int>(std::trunc((x - 3600.0f * h) / 60));
    const int s = static_cast<int>(std::trunc(x - (3600.0f * h + 60.0f * m)));
    // An estimate of a day or more, likely early in a slow run, does not replace the text already
    // shown.
    if (h >= 24)
        return previous;
    return Q(Localise("Remaining time")) + QLatin1Char(' ')
        + QString::asprintf("%02d:%02d:%02d", h, m, s);
}

// ---- the log list ----

LogListModel::LogListModel(TCustomLog& log, QObject* parent)
    : QAbstractTableModel(parent)
    , FLog(log)
{
}

int LogListModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : FRows;
}

int LogListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant LogListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == 0 ? Q(Localise("Time")) : Q(Localise("Description"));
}

QVariant LogListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole || index.row() >= FRows)
        return {};
    const auto records = FLog.LogEvents();
    // FOrder maps a row on screen to a record's place in the log. It dates from the last Reorder
    // while the records are fetched now, so the place is checked against the current size.
    const std::size_t at = static_cast<std::size_t>(FOrder[static_cast<std::size_t>(index.row())]);
    if (at >= records->size())
        return {};
    const TLogRecord& record = *(*records)[at];
    if (index.column() == 0)
        return QString::fromStdString(platform::FormatDateTime("c", record.When));
    return QString::fromStdString(RecordText(record));
}

void LogListModel::sort(int column, Qt::SortOrder order)
{
    // Sorting keeps the number of rows and changes only their order, so the layout signals are
    // enough and the view needs no reset.
    emit layoutAboutToBeChanged();
    FSortColumn = column;
    FSortOrder = order;
    Reorder();
    emit layoutChanged();
}

// Rebuilds the row-to-record map for FRows rows, starting from the log's own order. For records 0,
// 1 and 2 with ticks 5, 9 and 9, ascending gives 0, 1, 2 and descending 2, 1, 0. FRows must not
// exceed the number of records, since the lookups below are unchecked; records beyond FRows wait
// for the next UpdateRowCount.
void LogListModel::Reorder()
{
    FOrder.resize(static_cast<std::size_t>(FRows));
    std::iota(FOrder.begin(), FOrder.end(), 0);
    const auto records = FLog.LogEvents();
    const auto record
        = [&records](int i) -> const TLogRecord& { return *(*records)[std::size_t(i)]; };
    // Ascending with the record's place as the last key, then reversed for descending: equal
    // times keep the newest first, as the log added them.
    if (FSortColumn == 0)
        std::stable_sort(FOrder.begin(), FOrder.end(),
            [&](int a, int b) { return record(a).Ticks < record(b).Ticks; });
    else
        std::stable_sort(FOrder.begin(), FOrder.end(),
            [&](int a, int b) { return RecordText(record(a)) < RecordText(record(b)); });
    if (FSortOrder == Qt::DescendingOrder)
        std::reverse(FOrder.begin(), FOrder.end());
}

// Gathers a burst of additions into one update: the first call schedules UpdateRowCount for the
// next turn of the event loop, and further calls before then do nothing.
void LogListModel::LogLogAdded()
{
    if (FUpdatePending)
        return;
    FUpdatePending = true;
    QTimer::singleShot(0, this, [this] { UpdateRowCount(); });
}

void LogListModel::UpdateRowCount()
{
    // Cleared before counting, so that an addition from here on schedules a fresh update.
    FUpdatePending = false;
    int count = 0;
    {
        const auto records = FLog.LogEvents();
        count = static_cast<int>(records->size());
    }
    // A reset would drop the view's selection, so it is avoided when no record was added.
    if (count == FRows)
        return;
    // New records may land anywhere in the sorted list: the whole list is laid out again.
    beginResetModel();
    FRows = count;
    Reorder();
    endResetModel();
}

// ---- the publish window ----

TfrmPublish::TfrmPublish(appevents::EventHub& hub, TCustomLog& log, QWidget* parent)
    : QDialog(parent)
    , Clock(SteadySeconds)
    , pil_anim(MakeAnimationFrames())
{
    setObjectName(QStringLiteral("frmPublish"));
    setWindowTitle(Q(Localise("Publish")));
    // Modal whenever shown, also when the tray icon brings it back outside its loop.
    setModal(true);
    resize(488, 344);
    setMinimumSize(468, 200);

    auto* upper = new QWidget(this);
    upper->setFixedHeight(143);
    p_anim = new QWidget(upper);
    p_anim->setObjectName(QStringLiteral("p_anim"));
    p_anim->setGeometry(0, 4, kAnimationWidth, kAnimationHeight);
    im_anim = new QLabel(p_anim);
    im_anim->setObjectName(QStringLiteral("im_anim"));
    im_anim->setGeometry(0, 0, kAnimationWidth, kAnimationHeight);
    dxp_quota = new QWidget(upper);
    dxp_quota->setObjectName(QStringLiteral("dxp_quota"));
    dxp_quota->setFixedSize(90, 90);

    pb_progress = new QProgressBar(upper);
    pb_progress->setObjectName(QStringLiteral("pb_progress"));
    pb_progress->setTextVisible(true);
    pb_progress->setAlignment(Qt::AlignCenter);
    pb_progress->setMinimum(0);
    bt_cancel = new QPushButton(upper);
    bt_cancel->setObjectName(QStringLiteral("bt_cancel"));
    lb_remainingtime = new QLabel(upper);
    lb_remainingtime->setObjectName(QStringLiteral("lb_remainingtime"));
    lb_message = new QLabel(upper);
    lb_message->setObjectName(QStringLiteral("lb_message"));
    auto* url = new ClickLabel;
    url->setParent(upper);
    url->OnClick = [this] { lb_urlClick(); };
    lb_url = url;
    lb_url->setObjectName(QStringLiteral("lb_url"));
    lb_url->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
    lb_url->setCursor(Qt::PointingHandCursor);

    auto* barRow = new QHBoxLayout;
    barRow->addWidget(pb_progress, 1);
    barRow->addWidget(bt_cancel);
    auto* upperLayout = new QVBoxLayout(upper);
    // The large top margin leaves room for the animation, which is in no layout and is positioned
    // by resizeEvent.
    upperLayout->setContentsMargins(8, 68, 8, 4);
    upperLayout->addLayout(barRow);
    upperLayout->addWidget(lb_remainingtime);
    auto* urlRow = new QHBoxLayout;
    urlRow->addWidget(lb_message);
    urlRow->addWidget(lb_url, 1);
    upperLayout->addLayout(urlRow);
    lb_warning = new QLabel(this);
    lb_warning->setObjectName(QStringLiteral("lb_warning"));
    lb_warning->setWordWrap(true);
    // Warnings are shown literally, even if their text looks like markup.
    lb_warning->setTextFormat(Qt::PlainText);
    lb_warning->setStyleSheet(QStringLiteral("color: #a04000;"));
    lb_warning->hide();

    InfoLog = new LogListModel(log, this);
    vst_infolog = new QTableView(this);
    vst_infolog->setObjectName(QStringLiteral("vst_infolog"));
    vst_infolog->setModel(InfoLog);
    vst_infolog->setStyleSheet(QStringLiteral("QTableView { background: #ffffe1; }"));
    vst_infolog->verticalHeader()->hide();
    vst_infolog->setColumnWidth(0, 120);
    vst_infolog->horizontalHeader()->setStretchLastSection(true);
    vst_infolog->horizontalHeader()->setMinimumSectionSize(50);
    vst_infolog->setSelectionBehavior(QAbstractItemView::SelectRows);
    vst_infolog->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A click on a column's header sorts by it; newest first to begin with.
    vst_infolog->horizontalHeader()->setSortIndicator(0, Qt::DescendingOrder);
    // Turning sorting on makes the view sort at once by the current indicator, which is why the
    // indicator is set first.
    vst_infolog->setSortingEnabled(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(upper);
    layout->addWidget(lb_warning);
    layout->addWidget(vst_infolog, 1);

    Timer1 = new QTimer(this);
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    connect(bt_cancel, &QPushButton::clicked, this, [this] { bt_cancelClick(); });

    using appevents::EventHub;
    // Queued delivery runs the slots from this window's event loop, whichever thread emits. The
    // widgets are thus touched only in their own thread, and a slot that opens a message box does
    // not hold up the emitter.
    connect(&hub, &EventHub::connectionError, this, &TfrmPublish::OnConnectionError,
        Qt::QueuedConnection);
    connect(&hub, &EventHub::progress, this, &TfrmPublish::OnProgress, Qt::QueuedConnection);
    connect(&hub, &EventHub::success, this, &TfrmPublish::OnSuccess, Qt::QueuedConnection);
    connect(&hub, &EventHub::warning, this, &TfrmPublish::OnWarning, Qt::QueuedConnection);
    connect(
        &hub, &EventHub::runEnded, this, [this] { StopAnimation(); }, Qt::QueuedConnection);
    connect(&hub, &EventHub::error, this, &TfrmPublish::OnError, Qt::QueuedConnection);

    FImage = 0;
    ShowFrame();
    SetButtonOK(false);
}

TfrmPublish::~TfrmPublish() = default;

void TfrmPublish::ShowFrame()
{
    im_anim->setPixmap(pil_anim[static_cast<std::size_t>(FImage)]);
}

void TfrmPublish::ResetProgress()
{
    pb_progress->setValue(0);
    pb_progress->setFormat(QString());
    lb_remainingtime->clear();
}

// Clears what an earlier run left, then blocks until the window has been answered. The result is
// the value given to done.
int TfrmPublish::ShowModal()
{
    ResetProgress();
    lb_message->clear();
    lb_url->clear();
    lb_warning->clear();
    lb_warning->hide();
    SetButtonOK(false);
    FStartTime = Clock();
    FAnswered = false;
    Timer1->start();
    exec();
    // Hiding the window for the tray ends its loop without an answer: the run goes on, and the
    // command waits until the window is back and answered (or answered while hidden).
    while (!FAnswered) {
        // Stands in for the dialog's own loop while the window is hidden. FHiddenWait points to
        // this local loop only while it runs; showEvent quits it when the window returns, and done
        // quits it when the answer comes while hidden. In the first case exec is entered again, in
        // the second the outer loop ends.
        QEventLoop hidden;
        FHiddenWait = &hidden;
        hidden.exec();
        FHiddenWait = nullptr;
        if (!FAnswered)
            exec();
    }
    Timer1->stop();
    return result();
}

void TfrmPublish::done(int result)
{
    // This flag is how ShowModal tells an answer from a mere hiding, as both end exec. Every way
    // of closing the window must therefore come through here.
    FAnswered = true;
    QDialog::done(result);
    if (FHiddenWait != nullptr)
        FHiddenWait->quit();
}

void TfrmPublish::reject()
{
    // Closing the window (or Escape) is its Cancel: the command then stops the run.
    done(kResultCancel);
}

void TfrmPublish::showEvent(QShowEvent* event)
{
    // Brings the list up to date before it is seen, without waiting for a scheduled update.
    InfoLog->UpdateRowCount();
    QDialog::showEvent(event);
    if (FHiddenWait != nullptr)
        FHiddenWait->quit();
}

void TfrmPublish::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // One step of the bar is one pixel of its width, and SetBar scales to that. The minimum of 1
    // matters because a range of 0 to 0 would turn the bar into a busy indicator.
    pb_progress->setMaximum(std::max(1, pb_progress->width()));
    dxp_quota->move(width() - dxp_quota->width() - 4, 4);
    // The quota box sticks to the right edge and the animation is centred in the space left of it.
    // In a window 488 wide the box starts at 394; if the animation is wider than that space it
    // starts at 0.
    p_anim->move(std::max(0, (dxp_quota->x() - p_anim->width()) / 2), p_anim->y());
    vst_infolog->setColumnWidth(
        1, std::max(300, vst_infolog->viewport()->width() - vst_infolog->columnWidth(0)));
}

void TfrmPublish::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Told once the minimising is done: the program then hides the window for the tray, which
    // must not happen inside the change of state.
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized))
        QTimer::singleShot(0, this, [this] {
            // The window may have been restored before this deferred call runs, so the state is
            // tested again.
            if (windowState() & Qt::WindowMinimized)
                emit minimised();
        });
}

void TfrmPublish::Timer1Timer()
{
    FImage = (FImage + 1) % kAnimationFrames;
    ShowFrame();
}

void TfrmPublish::StopAnimation()
{
    // The animation rests on its last frame, with the picture next to the globe.
    Timer1->stop();
    FImage = kAnimationFrames - 1;
    ShowFrame();
}

void TfrmPublish::SetButtonOK(bool value)
{
    // FOK decides what bt_cancelClick does; the caption merely follows it here. OnError sets the
    // two apart on purpose.
    FOK = value;
    bt_cancel->setText(value ? Q(Localise("OK")) : Q(Localise("Cancel")));
}

void TfrmPublish::Open(const QString& address)
{
    // "-" is what OnSuccess shows when there is no address, so there is nothing to open.
    if (address.isEmpty() || address == QLatin1String("-"))
        return;
    if (OpenAddress)
        OpenAddress(address);
    else
        platform::OpenWithDefaultProgram(address.toStdString());
}

void TfrmPublish::bt_cancelClick()
{
    // After a success the button also opens the published address before closing; before that it
    // is a plain cancel.
    if (FOK) {
        Open(lb_url->text());
        done(kResultOK);
    } else {
        done(kResultCancel);
    }
}

void TfrmPublish::lb_urlClick()
{
    Open(lb_url->text());
}

void TfrmPublish::OnConnectionError(const QString& text)
{
    emit trayHint(QString());
    const std::string title = appevents::ApplicationTitle().toStdString();
    auto& prompter = platform::CurrentPrompter();
    // With neither login nor password entered, the message offers only OK and leads straight on to
    // the server properties. In other cases the user may decline, and the window then stays open.
    if (FServer && FServer->ServerType() == 1 && FServer->User().empty()
        && FServer->Passwd().empty()) {
        prompter.MessageBox(Localise("Connection error. Enter Login and Password."), title,
            platform::MB_OK | platform::MB_ICONWARNING);
    } else if (prompter.MessageBox(
                   text.toStdString(), title, platform::MB_OKCANCEL | platform::MB_ICONWARNING)
        != platform::IDOK) {
        return;
    }
    if (!FServer || !ShowServerProperties)
        return;
    // The user edits a copy, so leaving the properties dialog without confirming keeps the target
    // unchanged.
    TKivo_Server parameters;
    parameters.AssignParameters(*FServer);
    const int answer = ShowServerProperties(parameters);
    if (answer != kServerDialogOK && answer != kServerDialogPublish)
        return;
    // The run thread reads the target's parameters: it ends before they change.
    if (StopRun)
        StopRun();
    FServer->AssignParameters(parameters);
    ResetProgress();
    pb_progress->setFormat(QStringLiteral("0 %"));
    // Both answers keep the new parameters; only the publish answer asks the caller to start over,
    // the other ends this run as cancelled.
    done(answer == kServerDialogPublish ? kResultPublishAgain : kResultCancel);
}

void TfrmPublish::OnProgress(int permille)
{
    const int percent = RoundHalfEven(permille / 1000.0 * 100.0);
    SetBar(pb_progress, permille);
    // The placeholders are replaced by hand, so a translated text is never used as a format
    // string. For 250 permille "%d%%" becomes "25%%" and then "25%".
    emit trayHint(Q(Localise("Publishing... %d%% completed"))
                      .replace(QStringLiteral("%d"), QString::number(percent))
                      .replace(QStringLiteral("%%"), QStringLiteral("%")));
    lb_remainingtime->setText(
        RemainingTimeText(permille, Clock() - FStartTime, lb_remainingtime->text()));
}

void TfrmPublish::OnSuccess(const QString& address)
{
    emit trayHint(Q(Localise("Publishing... %d%% completed"))
                      .replace(QStringLiteral("%d"), QStringLiteral("100"))
                      .replace(QStringLiteral("%%"), QStringLiteral("%")));
    // A success without an address still names where to look: "-".
    const QString shown = address.isEmpty() ? QStringLiteral("-") : address;
    StopAnimation();
    if (!shown.isEmpty()) {
        lb_message->setText(Q(Localise("Your album is published here:")));
        lb_url->setText(shown);
    } else {
        lb_message->setText(Q(Localise("Your album is now published.")));
        lb_url->clear();
    }
    SetButtonOK(true);
}

void TfrmPublish::OnWarning(const QString& text)
{
    // Warnings pile up one per line, and stay until the next ShowModal clears them.
    lb_warning->setText(
        lb_warning->text().isEmpty() ? text : lb_warning->text() + QLatin1Char('\n') + text);
    lb_warning->show();
}

void TfrmPublish::OnError(const QString& text, int code)
{
    emit trayHint(QString());
    // This call sets FOK to true along with the caption, so the line that clears FOK has to come
    // after it.
    SetButtonOK(true);
    FOK = false; // the button reads "OK" and closes as Cancel, which stops the run
    if (code == appevents::kHostingSpaceExhausted) {
        if (ShowWebSpaceNotice)
            ShowWebSpaceNotice(text);
        else
            platform::CurrentPrompter().MessageBox(text.toStdString(),
                appevents::ApplicationTitle().toStdString(),
                platform::MB_OK | platform::MB_ICONWARNING);
        // FOK is false by now, so this closes the window with kResultCancel and opens no address.
        // After other errors the window stays open and the log can still be read.
        bt_cancelClick();
    } else if (!text.isEmpty()) {
        platform::CurrentPrompter().MessageBox(text.toStdString(),
            appevents::ApplicationTitle().toStdString(), platform::MB_OK | platform::MB_ICONERROR);
    }
}

// ---- the preview progress window ----

TfrmUpdatePreview::TfrmUpdatePreview(appevents::EventHub& hub, QWidget* parent)
    : QDialog(parent)
    , Clock(SteadySeconds)
{
    setObjectName(QStringLiteral("frmUpdatePreview"));
    setWindowTitle(Q(Localise("Updating preview")));
    setFixedSize(333, 124);
    auto* label = new QLabel(Q(Localise("Updating preview. Please wait.")), this);
    label->setObjectName(QStringLiteral("Label1"));
    label->setAlignment(Qt::AlignCenter);
    pb_progress = new QProgressBar(this);
    pb_progress->setObjectName(QStringLiteral("pb_progress"));
    pb_progress->setTextVisible(true);
    pb_progress->setAlignment(Qt::AlignCenter);
    // The range matches the permille scale, so SetBar stores the reported number unchanged: 250
    // gives the value 250 and the text "25 %".
    pb_progress->setRange(0, 1000);
    auto* button = new MouseDownButton(Q(Localise("Cancel")), this);
    button->OnMouseDown = [this] { done(kResultCancel); };
    // Serves the keyboard, since a left mouse press is already handled by OnMouseDown and yields
    // no clicked signal.
    connect(button, &QPushButton::clicked, this, [this] { done(kResultCancel); });
    bt_cancel = button;
    bt_cancel->setObjectName(QStringLiteral("bt_cancel"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(pb_progress);
    lb_remainingtime = new QLabel(this);
    lb_remainingtime->setObjectName(QStringLiteral("lb_remainingtime"));
    layout->addWidget(lb_remainingtime);
    layout->addWidget(bt_cancel, 0, Qt::AlignHCenter);

    using appevents::EventHub;
    connect(&hub, &EventHub::previewProgress, this, &TfrmUpdatePreview::OnProgress,
        Qt::QueuedConnection);
    connect(
        &hub, &EventHub::previewEnded, this,
        [this] {
            // The signal is queued and may arrive after the user has cancelled; without this test
            // it would overwrite that result with kResultOK.
            if (isVisible())
                done(kResultOK);
        },
        Qt::QueuedConnection);
}

int TfrmUpdatePreview::ShowModal()
{
    // An empty format keeps the bar free of text until the first progress report.
    pb_progress->setFormat(QString());
    pb_progress->setValue(0);
    lb_remainingtime->clear();
    FStartTime = Clock();
    return exec();
}

void TfrmUpdatePreview::OnProgress(int permille)
{
    SetBar(pb_progress, permille);
    lb_remainingtime->setText(
        RemainingTimeText(permille, Clock() - FStartTime, lb_remainingtime->text()));
}

} // namespace publishwin
