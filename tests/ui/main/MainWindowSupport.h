// The main window as the program starts it: made, shown, and its first activation run (the
// engine and the views exist afterwards); and an action run whenever a window shows.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Component.h"
#include "F_Main.h"

namespace uitest {

// Runs an action on a window each time it is shown, inside the window's own loop (a modal
// dialog's, say).
class OnEachShow : public QObject {
public:
    OnEachShow(QWidget& window, std::function<void(int show)> act)
        : act_(std::move(act))
    {
        window.installEventFilter(this);
    }
    int Shows() const { return shows_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            const int show = ++shows_;
            QTimer::singleShot(0, this, [this, show] { act_(show); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(int)> act_;
    int shows_ = 0;
};

// Shows a window made by the test and lets the loop run until its first activation has ended.
inline void ShowAndActivate(TFrmMain& window)
{
    window.show();
    QElapsedTimer timer;
    timer.start();
    while (!window.Initialized() && timer.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
}

inline std::unique_ptr<TFrmMain> StartMainWindow(
    components::Application& application, std::vector<std::string> parameters = {})
{
    auto window = std::make_unique<TFrmMain>(application, std::move(parameters));
    ShowAndActivate(*window);
    return window;
}

} // namespace uitest
