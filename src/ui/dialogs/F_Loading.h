// The loading window: the pictures of an opened project that could not be found, listed after
// the load; it shows itself at the first missing picture and stays open after the load when
// pictures were missing. A load that takes longer than a moment shows it too, with the
// progress, the remaining time and a Cancel button that asks the load to stop.
#pragma once

#include <QDialog>
#include <QStringList>

#include <cstdint>
#include <functional>

class QLabel;
class QListView;
class QProgressBar;
class QPushButton;
class QStringListModel;

namespace appevents {
class EventHub;
}

namespace publishwin {

class TFrmLoading : public QDialog {
    Q_OBJECT
public:
    explicit TFrmLoading(appevents::EventHub& hub, QWidget* parent = nullptr);

    // Before a load: no warning, the bar at its start, no paths, no cancel request; the load's
    // time starts.
    void start();
    // True once Cancel was pressed during the current load.
    bool CancelRequested() const { return FCancelRequested; }
    // The milliseconds the load has run after which its progress is shown.
    static constexpr std::int64_t kShowAfterMs = 500;
    // The clock of the remaining time, in milliseconds (a steady clock unless a test sets one).
    std::function<std::int64_t()> Clock;
    // Hides the window ("OK").
    void close();

    const QStringList& InvalidFiles() const { return FInvalidFiles; }

    QProgressBar* pb_progress = nullptr;
    QLabel* lb_warningmessage = nullptr;
    QListView* vst_filelist = nullptr;
    QPushButton* Button1 = nullptr;
    QLabel* lb_remaining = nullptr;
    QPushButton* bt_cancel = nullptr;

private:
    void OnMissingPicture(const QString& path);
    void OnLoadProgress(int percentTimes100);
    void OnLoadFinished();

    QStringList FInvalidFiles;
    bool FLoading = false;
    bool FCancelRequested = false;
    std::int64_t FStarted = 0;
    QStringListModel* FList = nullptr;
};

} // namespace publishwin
