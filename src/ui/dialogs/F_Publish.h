// The publish window: progress of a publication with an animation, the remaining time, the
// published address, the errors of the run and the log list; and the small progress window of
// a preview run. Both take the run's events from the event hub, queued on the main thread.
#pragma once

#include <QAbstractTableModel>
#include <QDialog>
#include <QPixmap>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class QEventLoop;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;
class QTimer;
class QWidget;
class TCustomLog;
class TKivo_Server;

namespace appevents {
class EventHub;
}

namespace publishwin {

// Dialog results of the publish window.
constexpr int kResultOK = 1;
constexpr int kResultCancel = 2;
constexpr int kResultPublishAgain = 4;
// Results of the server-properties dialog the connection-error flow shows.
constexpr int kServerDialogOK = 1;
constexpr int kServerDialogPublish = 6;

constexpr int kAnimationFrames = 18;
constexpr int kAnimationWidth = 340;
constexpr int kAnimationHeight = 60;

// The 18 frames of the publish animation: a picture travelling from a camera to a globe.
std::vector<QPixmap> MakeAnimationFrames();

// The remaining-time text for a fraction `permille` / 1000 done after `elapsedSeconds`: empty
// for no progress yet, "Remaining time hh:nn:ss", `previous` when the time reaches 24 hours.
QString RemainingTimeText(int permille, std::int64_t elapsedSeconds, const QString& previous);

// The log records as a virtual list, newest first unless sorted otherwise: it holds a row
// count and the order of the records, and reads a record under the log's lock when a row is
// shown. Records added while the window is up are counted once per turn of the main thread's
// queue. Column 0 sorts by the records' times, column 1 by their texts.
class LogListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit LogListModel(TCustomLog& log, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // Called for every record added to the log (main thread); the row count follows once.
    void LogLogAdded();
    // Reads the log's record count now.
    void UpdateRowCount();

private:
    // FOrder for the sort column and order, over the first FRows records.
    void Reorder();

    TCustomLog& FLog;
    int FRows = 0;
    std::vector<int> FOrder; // row -> record index
    int FSortColumn = 0;
    Qt::SortOrder FSortOrder = Qt::DescendingOrder;
    bool FUpdatePending = false;
};

class TfrmPublish : public QDialog {
    Q_OBJECT
public:
    TfrmPublish(appevents::EventHub& hub, TCustomLog& log, QWidget* parent = nullptr);
    ~TfrmPublish() override;

    // The publish target of the run (not owned).
    TKivo_Server* Server() const { return FServer; }
    void SetServer(TKivo_Server* server) { FServer = server; }

    // 1 after OK, 2 Cancel (also closing the window), 4 publish again. Hidden while the
    // program sits in the tray, the window keeps waiting for its answer and is modal again
    // when shown.
    int ShowModal();
    void done(int result) override;
    void reject() override;
    void StopAnimation();
    void SetButtonOK(bool value);

    // Whole seconds of a monotonic clock; tests set their own.
    std::function<std::int64_t()> Clock;
    // Stops the run and waits for its thread; called before the target's parameters change.
    std::function<void()> StopRun;
    // Shows the server-properties dialog on a copy of the target's parameters and answers its
    // result (1 OK, 6 Publish); without one the parameters stay as they are.
    std::function<int(TKivo_Server& parameters)> ShowServerProperties;
    // Shows the hosting-space notice modally; without one a warning box shows the text.
    std::function<void(const QString& text)> ShowWebSpaceNotice;
    // Opens an address with the desktop's default program; without one xdg-open does.
    std::function<void(const QString& address)> OpenAddress;

    // The widgets under their component names, for the main window and tests.
    QProgressBar* pb_progress = nullptr;
    QPushButton* bt_cancel = nullptr;
    QLabel* lb_remainingtime = nullptr;
    QLabel* lb_message = nullptr;
    QLabel* lb_url = nullptr;
    // The run's warnings (pictures skipped, an album left unprotected), one per line.
    QLabel* lb_warning = nullptr;
    QLabel* im_anim = nullptr;
    QWidget* p_anim = nullptr;
    QWidget* dxp_quota = nullptr;
    QTableView* vst_infolog = nullptr;
    QTimer* Timer1 = nullptr;
    LogListModel* InfoLog = nullptr;

    int CurrentFrame() const { return FImage; }
    bool ButtonOpensAddress() const { return FOK; }

signals:
    // The tray icon's hint: empty to clear it.
    void trayHint(const QString& text);
    // The window was minimised: the main window iconises the program.
    void minimised();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void OnConnectionError(const QString& text);
    void OnProgress(int permille);
    void OnSuccess(const QString& address);
    void OnWarning(const QString& text);
    void OnError(const QString& text, int code);
    void bt_cancelClick();
    void lb_urlClick();
    void Timer1Timer();
    void ShowFrame();
    void Open(const QString& address);
    void ResetProgress();

    TKivo_Server* FServer = nullptr;
    std::int64_t FStartTime = 0;
    bool FAnswered = false; // done() ran since ShowModal began
    QEventLoop* FHiddenWait = nullptr; // runs while the window is hidden for the tray
    bool FOK = false;
    int FImage = 0;
    std::vector<QPixmap> pil_anim;
};

class TfrmUpdatePreview : public QDialog {
    Q_OBJECT
public:
    explicit TfrmUpdatePreview(appevents::EventHub& hub, QWidget* parent = nullptr);
    // 1 when the run ended, 2 Cancel.
    int ShowModal();

    // Whole seconds of a monotonic clock; tests set their own.
    std::function<std::int64_t()> Clock;

    QProgressBar* pb_progress = nullptr;
    QPushButton* bt_cancel = nullptr;
    QLabel* lb_remainingtime = nullptr;

private:
    void OnProgress(int permille);

    std::int64_t FStartTime = 0;
};

} // namespace publishwin
