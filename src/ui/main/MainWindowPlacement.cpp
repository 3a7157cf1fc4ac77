/*
 * Computes two window rectangles from the values passed in and returns them; no window is read or
 * moved here.
 */
#include "MainWindowPlacement.h"

#include "U_KivoZarn_WindowsEditorOption.h"

namespace mainwindow {

QRect PublishWindowPlace(
    const QRect& main, const QRect& current, const TKivoZarn_WindowsEditorOption& option)
{
    const int width
        = option.GetInfologWindowWidth() >= 0 ? option.GetInfologWindowWidth() : current.width();
    const int height
        = option.GetInfologWindowHeight() >= 0 ? option.GetInfologWindowHeight() : current.height();
    // Example of the centred case: main left 100 and width 800 with a width of 1001 gives 100 +
    // (-201) / 2 = 100 - 100 = 0.
    if (option.GetInfologWindowX() >= 0 && option.GetInfologWindowY() >= 0)
        return QRect(option.GetInfologWindowX(), option.GetInfologWindowY(), width, height);
    // C++ division truncates toward zero, as the halves are to be rounded.
    return QRect(main.left() + (main.width() - width) / 2,
        main.top() + (main.height() - height) / 2, width, height);
}

QRect FitToWorkArea(const QRect& window, const QRect& workArea)
{
    QRect fitted = window;
    if (fitted.width() > workArea.width()) {
        fitted.setWidth(workArea.width());
        fitted.moveLeft(workArea.left());
    }
    // Runs after the width check, so the centring uses the width already cut: a window both too
    // wide and too high gets an offset of zero.
    if (workArea.height() < fitted.height()) {
        fitted.setHeight(workArea.height());
        fitted.moveTop(workArea.top());
        fitted.moveLeft(workArea.left() + (workArea.width() - fitted.width()) / 2);
    }
    return fitted;
}

} // namespace mainwindow
