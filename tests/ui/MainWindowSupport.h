// The main window as the program starts it: made, shown, and its first activation run (the
// engine and the views exist afterwards).
#pragma once

#include <QApplication>
#include <QElapsedTimer>

#include <memory>
#include <string>
#include <vector>

#include "Component.h"
#include "F_Main.h"

namespace uitest {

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
