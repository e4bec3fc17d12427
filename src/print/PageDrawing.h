#pragma once

#include "db/PrintReads.h"
#include "print/Calibration.h"

#include <QFont>
#include <QFontMetricsF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <map>

class QPainter;
class QPaintDevice;

// What label pages and report pages draw alike: fonts sized in points on any device, text fitted into a box, a
// field's text as one printed line. Painting is in points from the page's top-left corner.
namespace dossaro::drawing {

inline constexpr double kPointsPerInch = 72.0;

// Fonts sized in the painter's unit (one point), whatever the device's resolution: the device turns a font's
// point size into its own pixels and the caller's scale then applies again, so the size is divided by the
// device's points-per-pixel first. Fonts and their metrics are kept per size for one page; the references handed
// out stay valid while the box lives.
class FontBox
{
public:
    explicit FontBox(const QPainter& painter);
    explicit FontBox(QPaintDevice* device);

    struct Entry
    {
        QFont font;
        QFontMetricsF metrics;
    };

    const Entry& at(double points, bool bold);

private:
    QPaintDevice* m_device = nullptr;
    double m_pointsPerUnit = 1.0;
    std::map<int, Entry> m_entries; // a node map: entries never move
};

enum class Align { Left, Centre, Right };

// Draws `text` on one line of a box: vertically centred, aligned across as asked, cut short with an ellipsis
// when it does not fit across.
void drawFitted(QPainter& painter, const FontBox::Entry& font, const QRectF& box, const QString& text,
                Align align = Align::Left);

// Every field a pattern names, in order.
QStringList placeholders(const QString& pattern);

// Line breaks and the like print as one blank each: a cell or a label line is one run of text.
QString oneLine(QString text);

// A field's text as it prints: on one line.
QString printedText(const RecordRow& row, const QString& field);

void applyCalibration(QPainter& painter, const Calibration& calibration);

} // namespace dossaro::drawing
