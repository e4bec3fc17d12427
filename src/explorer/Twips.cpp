/*
 * Converts between pixels and twips, 1440 per inch, at the widget's horizontal logical DPI,
 * rounding to the nearest whole number.
 */
#include "explorer/Twips.h"

#include <QWidget>

#include <cmath>

namespace dossaro {

namespace {
double dotsPerInch(const QWidget* widget)
{
    // With no widget, or a DPI that is not positive, 96 is used, so 96 pixels make 1440 twips.
    const int dpi = widget ? widget->logicalDpiX() : 96;
    return dpi > 0 ? dpi : 96;
}
} // namespace

int pixelsToTwips(const QWidget* widget, int pixels)
{
    return static_cast<int>(std::lround(pixels * 1440.0 / dotsPerInch(widget)));
}

int twipsToPixels(const QWidget* widget, int twips)
{
    return static_cast<int>(std::lround(twips * dotsPerInch(widget) / 1440.0));
}

} // namespace dossaro
