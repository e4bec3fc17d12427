#pragma once

class QWidget;

namespace dossaro {

// Centres a top-level window on its screen, unless it is minimised, maximised or full screen.
void centreOnScreen(QWidget* window);

} // namespace dossaro
