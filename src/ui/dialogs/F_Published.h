// The published-address dialog: where an album was published, as a link. The publish window
// shows the address itself; no command opens this one. Main thread only.
#pragma once

#include <QDialog>

class QLabel;

class TfrmPublished : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPublished(QWidget* parent = nullptr);

    // The address shown (and opened by a click on it).
    void SetAddress(const QString& address);
    // Opens the address with the user's programs.
    void lb_urlClick();

    QLabel* lb_url = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
