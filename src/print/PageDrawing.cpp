/*
 * Holds drawing helpers shared by label and report pages. FontBox caches a font and its metrics
 * per quarter-point size and weight for one paint device, scaling the point size by the device's
 * points per logical unit so that measured text matches the painter's point coordinates.
 * drawFitted draws one line of text from such an entry, elided and aligned in a box. placeholders,
 * oneLine and printedText turn patterns and field values into printed text, and applyCalibration
 * shifts and scales the painter.
 */
#include "print/PageDrawing.h"

#include "print/ReportDefinition.h"

#include <QPaintDevice>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace dossaro::drawing {

FontBox::FontBox(const QPainter& painter) : FontBox(painter.device()) {}

FontBox::FontBox(QPaintDevice* device) : m_device(device)
{
    // Without a device, or with a non-positive resolution, the factor is 1 and sizes are used as
    // given. At 600 dpi the factor is 0.12, so a 10-point entry gets a 1.2-point font.
    const int dpi = m_device ? m_device->logicalDpiY() : 72;
    m_pointsPerUnit = dpi > 0 ? kPointsPerInch / dpi : 1.0;
}

const FontBox::Entry& FontBox::at(double points, bool bold)
{
    // Sizes are kept in quarter points, rounded down so that a fitted size never grows.
    const int quarters = std::max(1, static_cast<int>(std::floor(points * 4 + 1e-9)));
    // The quarters are doubled and the low bit marks bold: 10 pt regular is key 80 and 10 pt bold
    // is 81. Anything under a quarter point becomes one quarter.
    const int key = quarters * 2 + (bold ? 1 : 0);
    auto found = m_entries.find(key);
    if (found == m_entries.end()) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setStyleHint(QFont::SansSerif);
        font.setPointSizeF(quarters / 4.0 * m_pointsPerUnit);
        font.setBold(bold);
        // The entry is emplaced into a node map, so references returned earlier stay valid as more
        // sizes are added.
        found = m_entries.emplace(key, Entry{font, QFontMetricsF(font, m_device)}).first;
    }
    return found->second;
}

void drawFitted(QPainter& painter, const FontBox::Entry& font, const QRectF& box, const QString& text, Align align)
{
    if (text.isEmpty()) {
        return;
    }
    QString shown = text;
    double width = font.metrics.horizontalAdvance(shown);
    // Text wider than the box is cut with an ellipsis. The width is then measured again, so
    // centring and right alignment use the shortened text.
    if (width > box.width()) {
        shown = font.metrics.elidedText(text, Qt::ElideRight, box.width());
        width = font.metrics.horizontalAdvance(shown);
    }
    double x = box.left();
    if (align == Align::Centre) {
        x += (box.width() - width) / 2;
    } else if (align == Align::Right) {
        x = box.right() - width;
    }
    // The font's line height is centred in the box: a 20-point box with a 12-point line height and
    // a 9-point ascent puts the baseline 13 points below the top.
    const double baseline = box.top() + (box.height() - font.metrics.height()) / 2 + font.metrics.ascent();
    painter.setFont(font.font);
    painter.drawText(QPointF(x, baseline), shown);
}

QStringList placeholders(const QString& pattern)
{
    QStringList fields;
    qsizetype at = 0;
    // Each '{' is paired with the next '}' after it, and the text between them becomes a name, so
    // '{a}x{b}' gives a and b, and '{}' gives an empty name. An unclosed '{' ends the scan.
    while ((at = pattern.indexOf(QLatin1Char('{'), at)) >= 0) {
        const qsizetype end = pattern.indexOf(QLatin1Char('}'), at);
        if (end < 0) {
            break;
        }
        fields << pattern.mid(at + 1, end - at - 1);
        at = end + 1;
    }
    return fields;
}

QString oneLine(QString text)
{
    // CRLF is matched first as a single break, so it becomes one space rather than two. The single
    // characters cover the other line and page separators.
    static const QRegularExpression breaks(QStringLiteral("\\r\\n|[\\r\\n\\v\\f\\x{85}\\x{2028}\\x{2029}]"));
    // The replace runs only when a break is present; otherwise the text is returned as it came.
    if (text.contains(breaks)) {
        text.replace(breaks, QStringLiteral(" "));
    }
    return text;
}

QString printedText(const RecordRow& row, const QString& field)
{
    return oneLine(fieldText(row, field));
}

void applyCalibration(QPainter& painter, const Calibration& calibration)
{
    // Translating before scaling keeps the offsets unscaled, while the scale applies to everything
    // drawn afterwards.
    painter.translate(calibration.offsetX, calibration.offsetY);
    painter.scale(calibration.scaleX, calibration.scaleY);
}

} // namespace dossaro::drawing
