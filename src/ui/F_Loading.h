// The loading window: the pictures of an opened project that could not be found, listed after
// the load; it shows itself at the first missing picture and stays open after the load when
// pictures were missing.
#pragma once

#include <QDialog>
#include <QStringList>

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

    // Before a load: no warning, the bar at its start, no paths.
    void start();
    // Hides the window ("OK").
    void close();

    const QStringList& InvalidFiles() const { return FInvalidFiles; }

    QProgressBar* pb_progress = nullptr;
    QLabel* lb_warningmessage = nullptr;
    QListView* vst_filelist = nullptr;
    QPushButton* Button1 = nullptr;

private:
    void OnMissingPicture(const QString& path);
    void OnLoadProgress(int percentTimes100);
    void OnLoadFinished();

    QStringList FInvalidFiles;
    QStringListModel* FList = nullptr;
};

} // namespace publishwin
