#pragma once

class QWidget;

// Layout values are stored in twips (1/1440 inch) so that they mean the same on screens of another
// resolution.
namespace dossaro {

int pixelsToTwips(const QWidget* widget, int pixels);
int twipsToPixels(const QWidget* widget, int twips);

} // namespace dossaro
