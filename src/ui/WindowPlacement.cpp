/*
 * Centres a window's frame within its screen's available area; it does nothing for windows in
 * those states or without a screen.
 */
#include "ui/WindowPlacement.h"

#include <QScreen>
#include <QWidget>

namespace dossaro {

void centreOnScreen(QWidget* window)
{
    if (window->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) {
        return;
    }
    const QScreen* screen = window->screen();
    if (!screen) {
        return;
    }
    const QRect area = screen->availableGeometry();
    const QRect frame = window->frameGeometry();
    // E.g. an area 1920 wide from x 0 and a frame 800 wide give x = 0 + 1120 / 2 = 560.
    window->move(area.x() + (area.width() - frame.width()) / 2, area.y() + (area.height() - frame.height()) / 2);
}

} // namespace dossaro
