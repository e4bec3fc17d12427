#include "print/LabelPages.h"

#include "print/LabelCode.h"
#include "print/PageDrawing.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace dossaro {

using namespace drawing;

namespace {

constexpr double kSmallestLabelFont = 4.0;
// A line may shrink to this share of the label's text size before it is cut short with an ellipsis.
constexpr double kSmallestLineShare = 0.6;

const QColor kOutlineColor(160, 160, 160);
const QColor kUsedLabelColor(225, 225, 225);

// A label line is left out when it names fields and all of them are empty.
bool lineIsEmpty(const QString& pattern, const RecordRow& row)
{
    const QStringList fields = placeholders(pattern);
    return !fields.isEmpty() && std::all_of(fields.cbegin(), fields.cend(),
                                            [&row](const QString& field) { return fieldText(row, field).isEmpty(); });
}

QString listTitle(const QString& field)
{
    if (field == QLatin1String("Active_Document")) {
        return QStringLiteral("Active?");
    }
    if (field == QLatin1String("Document_Date")) {
        return QStringLiteral("Doc. Date");
    }
    QString title = field;
    return title.replace(QLatin1Char('_'), QLatin1Char(' '));
}

struct LabelLine
{
    QString text;
    bool bold;
};

// A line broken at blanks into pieces that fit `width`; a word wider than that stays a piece of its own. False as
// soon as there are more than `limit` pieces: the rest is not measured.
bool wrapLine(const LabelLine& line, const QFontMetricsF& metrics, double width, qsizetype limit,
              QList<LabelLine>* pieces)
{
    if (metrics.horizontalAdvance(line.text) <= width) {
        pieces->append(line);
        return pieces->size() <= limit;
    }
    QString current;
    for (const QString& word : line.text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString longer = current.isEmpty() ? word : current + QLatin1Char(' ') + word;
        if (!current.isEmpty() && metrics.horizontalAdvance(longer) > width) {
            pieces->append(LabelLine{current, line.bold});
            if (pieces->size() > limit) {
                return false;
            }
            current = word;
        } else {
            current = longer;
        }
    }
    if (!current.isEmpty()) {
        pieces->append(LabelLine{current, line.bold});
    }
    return pieces->size() <= limit;
}

// One label's lines inside `inner`, the room the label leaves them. Lines too long for the label wrap at blanks while
// the label has room below; otherwise the text size shrinks until the lines fit down the label. A line still too wide
// shrinks further, down to a share of that size, and what then does not fit is cut short with an ellipsis. Nothing is
// drawn outside the label.
void paintLabel(QPainter& painter, FontBox& fonts, const ReportDefinition& definition, const QRectF& inner,
                const RecordRow& row)
{
    QList<LabelLine> lines;
    for (int i = 0; i < definition.labelLines.size(); ++i) {
        const QString& pattern = definition.labelLines[i];
        if (!lineIsEmpty(pattern, row)) {
            lines.append(LabelLine{oneLine(fillPlaceholders(pattern, row)), i < definition.boldLines});
        }
    }
    if (lines.isEmpty()) {
        return;
    }
    if (inner.width() <= 0 || inner.height() <= 0) {
        return;
    }
    // The largest size at which the wrapped lines fit down the label.
    double size = definition.fontSize;
    QList<LabelLine> pieces;
    bool fits = false;
    while (true) {
        pieces.clear();
        // How many lines the label holds at this size: wrapping stops once there are more.
        const auto room = static_cast<qsizetype>(std::floor(inner.height() / fonts.at(size, true).metrics.height()));
        fits = lines.size() <= room;
        for (qsizetype i = 0; i < lines.size() && fits; ++i) {
            fits = wrapLine(lines[i], fonts.at(size, lines[i].bold).metrics, inner.width(), room, &pieces);
        }
        if (fits) {
            break;
        }
        if (size <= kSmallestLabelFont) {
            break;
        }
        size = std::max(kSmallestLabelFont, size * 0.85);
    }
    if (!fits) {
        // Too much text even at the smallest size: one line each, as large as lets them fit down the label.
        pieces = lines;
        const double needed = pieces.size() * fonts.at(definition.fontSize, true).metrics.height();
        size = std::max(kSmallestLabelFont, definition.fontSize * std::min(1.0, inner.height() / needed));
    }
    const int count = static_cast<int>(pieces.size());
    const double lineHeight = std::min(fonts.at(size, true).metrics.height(), inner.height() / count);
    const double top = inner.top() + (inner.height() - count * lineHeight) / 2;
    for (int i = 0; i < count; ++i) {
        const LabelLine& line = pieces[i];
        const FontBox::Entry* font = &fonts.at(size, line.bold);
        const double width = font->metrics.horizontalAdvance(line.text);
        if (width > inner.width()) {
            const double smaller = std::max(size * kSmallestLineShare, size * inner.width() / width);
            font = &fonts.at(std::max(kSmallestLabelFont, smaller), line.bold);
        }
        drawFitted(painter, *font, QRectF(inner.left(), top + i * lineHeight, inner.width(), lineHeight), line.text,
                   definition.centred ? Align::Centre : Align::Left);
    }
}

} // namespace

LabelPages::LabelPages(ReportDefinition definition, QList<RecordRow> rows, int startRow, int startColumn,
                       LabelBarcodeChoice barcode)
    : m_definition(std::move(definition)), m_rows(std::move(rows)), m_barcode(barcode)
{
    const LabelStock& stock = m_definition.stock;
    // A start outside the sheet starts at its nearest label, so that the first sheet keeps at least one.
    startRow = std::clamp(startRow, 0, std::max(0, stock.rows - 1));
    startColumn = std::clamp(startColumn, 0, std::max(0, stock.columns - 1));
    m_skipped = skippedLabels(stock, startRow, startColumn);
    m_labelRects = labelRects(stock);
}

int LabelPages::pageCount() const
{
    const qsizetype perSheet = m_labelRects.size();
    if (perSheet == 0) {
        return 1;
    }
    return std::max<int>(1, static_cast<int>((m_skipped + m_rows.size() + perSheet - 1) / perSheet));
}

QList<LabelPages::Placement> LabelPages::placements(int page) const
{
    QList<Placement> placements;
    if (page < 0 || page >= pageCount()) {
        return placements;
    }
    const qsizetype perSheet = m_labelRects.size();
    // Slot s of page p holds row p * perSheet + s - skipped: the first sheet's first labels stay blank and every
    // later sheet starts at its first label.
    for (qsizetype slot = page == 0 ? m_skipped : 0; slot < perSheet; ++slot) {
        const qsizetype row = page * perSheet + slot - m_skipped;
        if (row >= m_rows.size()) {
            break;
        }
        placements.append(Placement{static_cast<int>(row), m_labelRects[slot]});
    }
    return placements;
}

void LabelPages::paint(QPainter& painter, int page, bool outlines) const
{
    const LabelStock& stock = m_definition.stock;
    if (outlines) {
        painter.setPen(QPen(kOutlineColor, 0.5));
        for (int slot = 0; slot < m_labelRects.size(); ++slot) {
            // The labels before the start position are shown as used.
            painter.setBrush(page == 0 && slot < m_skipped ? QBrush(kUsedLabelColor) : QBrush(Qt::NoBrush));
            painter.drawRoundedRect(m_labelRects[slot], stock.cornerRadius, stock.cornerRadius);
        }
        painter.setBrush(Qt::NoBrush);
    }
    painter.setPen(Qt::black);
    FontBox fonts(painter);
    const double textHeight = m_barcode.isOn() ? fullTextHeight(m_definition, fonts) : 0;
    for (const Placement& placement : placements(page)) {
        const RecordRow& row = m_rows[placement.row];
        // Text keeps clear of the label's edge and its rounded corners.
        QRectF textArea = labelInnerRect(m_definition, placement.rect);
        const QString code = m_barcode.isOn() ? labelCodeText(row) : QString();
        if (const BarcodeSymbol* symbol = code.isEmpty() ? nullptr : symbolFor(code)) {
            const FontBox::Entry& codeFont = fonts.at(barcode_figures::kCodeTextSize, false);
            const auto layout = layoutLabelBarcode(textArea, textHeight, *symbol, m_barcode.placement,
                                                   codeFont.metrics.horizontalAdvance(code), codeFont.metrics.height());
            if (layout) {
                paintBarcode(painter, *symbol, layout->symbol);
                painter.setPen(Qt::black);
                drawFitted(painter, codeFont, layout->codeText, code, Align::Centre);
                textArea = layout->text;
            }
        }
        paintLabel(painter, fonts, m_definition, textArea, row);
    }
}

bool LabelPages::hasCodes() const
{
    return std::any_of(m_rows.cbegin(), m_rows.cend(), [](const RecordRow& row) { return row.Entry_Code > 0; });
}

const BarcodeSymbol* LabelPages::symbolFor(const QString& code) const
{
    auto found = m_symbols.find(code);
    if (found == m_symbols.end()) {
        found = m_symbols.emplace(code, encodeBarcode(m_barcode.kind, code)).first;
    }
    return found->second ? &*found->second : nullptr;
}

QStringList LabelPages::exportFields() const
{
    QStringList fields;
    for (const QString& line : m_definition.labelLines) {
        for (const QString& field : placeholders(line)) {
            if (!fields.contains(field)) {
                fields << field;
            }
        }
    }
    return fields;
}

QStringList LabelPages::exportHeader() const
{
    QStringList header;
    for (const QString& field : exportFields()) {
        header << listTitle(field);
    }
    if (hasCodes()) {
        header << QStringLiteral("Code");
    }
    return header;
}

QList<QStringList> LabelPages::exportRows() const
{
    const QStringList fields = exportFields();
    const bool codes = hasCodes();
    QList<QStringList> texts;
    texts.reserve(m_rows.size());
    for (const RecordRow& row : m_rows) {
        QStringList cells;
        for (const QString& field : fields) {
            cells << fieldText(row, field);
        }
        if (codes) {
            cells << labelCodeText(row);
        }
        texts << cells;
    }
    return texts;
}

void paintAlignmentPage(QPainter& painter, const LabelStock& stock, const Calibration& calibration)
{
    painter.save();
    applyCalibration(painter, calibration);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(Qt::black, 0.5));
    painter.setBrush(Qt::NoBrush);
    for (const QRectF& rect : labelRects(stock)) {
        painter.drawRoundedRect(rect, stock.cornerRadius, stock.cornerRadius);
        const double arm = std::min(0.125 * kPointsPerInch, std::min(rect.width(), rect.height()) * 0.4);
        const QPointF centre = rect.center();
        painter.drawLine(centre - QPointF(arm, 0), centre + QPointF(arm, 0));
        painter.drawLine(centre - QPointF(0, arm), centre + QPointF(0, arm));
    }
    painter.restore();
}

} // namespace dossaro
