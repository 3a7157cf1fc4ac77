// The "Add photos" window: shown, without system buttons, over the main window while pictures
// are added, with a bar, the time left and a Cancel that stops the run after the file at work
// (what was added stays).
#pragma once

#include <QDialog>
#include <QElapsedTimer>

#include "PictureCommands.h"

class QLabel;
class QProgressBar;
class QPushButton;

class TfrmAddPhoto : public QDialog, public pictures::IAddProgress {
    Q_OBJECT
public:
    // The bar's designed maximum, which "Add folder" keeps.
    static constexpr int kDesignedMaximum = 310;

    explicit TfrmAddPhoto(QWidget* parent = nullptr);

    // Centred on its parent, bar at 0 (maximum set unless below 0), Cancel cleared.
    void Begin(int maximum) override;
    int Maximum() const override;
    void Progress(int position, int done, int total) override;
    bool Cancelled() const override { return FCancelled; }
    void End() override;

    QLabel* Label1 = nullptr;
    QProgressBar* pb_progress = nullptr;
    QLabel* lb_remainingtime = nullptr;
    QPushButton* bt_cancel = nullptr;

protected:
    // Escape and the window manager's close ask to cancel too; the window itself stays until
    // the run ends.
    void reject() override;

private:
    bool FCancelled = false;
    QElapsedTimer FClock;
};
