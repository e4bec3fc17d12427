#include "print/PrintedReport.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <map>

namespace dossaro {

namespace {

constexpr double kPointsPerInch = 72.0;
constexpr double kReportMargin = 0.25 * kPointsPerInch;
// A table cell's text keeps this share of the text size clear of the column's edges.
constexpr double kCellPadShare = 0.4;
constexpr double kSmallestLabelFont = 4.0;
// A line may shrink to this share of the label's text size before it is cut short with an ellipsis.
constexpr double kSmallestLineShare = 0.6;
constexpr int kPdfResolution = 1200;

const QColor kOutlineColor(160, 160, 160);
const QColor kUsedLabelColor(225, 225, 225);

// Fonts sized in the painter's unit (one point), whatever the device's resolution: the device turns a font's
// point size into its own pixels and the caller's scale then applies again, so the size is divided by the
// device's points-per-pixel first. Fonts and their metrics are kept per size for one page; the references handed
// out stay valid while the box lives.
class FontBox
{
public:
    explicit FontBox(const QPainter& painter) : FontBox(painter.device()) {}

    explicit FontBox(QPaintDevice* device) : m_device(device)
    {
        const int dpi = m_device ? m_device->logicalDpiY() : 72;
        m_pointsPerUnit = dpi > 0 ? kPointsPerInch / dpi : 1.0;
    }

    struct Entry
    {
        QFont font;
        QFontMetricsF metrics;
    };

    const Entry& at(double points, bool bold)
    {
        // Sizes are kept in quarter points, rounded down so that a fitted size never grows.
        const int quarters = std::max(1, static_cast<int>(std::floor(points * 4 + 1e-9)));
        const int key = quarters * 2 + (bold ? 1 : 0);
        auto found = m_entries.find(key);
        if (found == m_entries.end()) {
            QFont font(QStringLiteral("DejaVu Sans"));
            font.setStyleHint(QFont::SansSerif);
            font.setPointSizeF(quarters / 4.0 * m_pointsPerUnit);
            font.setBold(bold);
            found = m_entries.emplace(key, Entry{font, QFontMetricsF(font, m_device)}).first;
        }
        return found->second;
    }

private:
    QPaintDevice* m_device = nullptr;
    double m_pointsPerUnit = 1.0;
    std::map<int, Entry> m_entries; // a node map: entries never move
};

// Every field a pattern names, in order.
QStringList placeholders(const QString& pattern)
{
    QStringList fields;
    qsizetype at = 0;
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

// The report's vertical layout in points, the same for every page and device.
struct ReportLayout
{
    double fontSize = 10;
    double lineHeight = 14;
    double titleHeight = 24;
    double headerBottom = 0; // where the column headings start
    double bodyTop = 0;      // the first table line
    double bodyBottom = 0;   // below the last table line
    int linesPerPage = 1;

    ReportLayout(const ReportDefinition& definition, const ReportTexts& texts, double pageHeight)
    {
        fontSize = definition.fontSize;
        lineHeight = fontSize * 1.5;
        titleHeight = (fontSize + 6) * 1.6;
        int headerLines = static_cast<int>(definition.headingLines.size());
        headerLines += texts.reportOwner.isEmpty() ? 0 : 1;
        headerLines += texts.selectedRecords.isEmpty() ? 0 : 1;
        headerBottom = kReportMargin + titleHeight + headerLines * lineHeight + lineHeight / 2;
        bodyTop = headerBottom + lineHeight + 2;
        bodyBottom = pageHeight - kReportMargin - lineHeight * 1.5;
        linesPerPage = std::max(2, static_cast<int>(std::floor((bodyBottom - bodyTop) / lineHeight)));
    }
};

// Draws `text` on one line of a box: vertically centred, aligned across as asked, cut short with an ellipsis
// when it does not fit across.
enum class Align { Left, Centre, Right };

void drawFitted(QPainter& painter, const FontBox::Entry& font, const QRectF& box, const QString& text,
                Align align = Align::Left)
{
    if (text.isEmpty()) {
        return;
    }
    QString shown = text;
    double width = font.metrics.horizontalAdvance(shown);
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
    const double baseline = box.top() + (box.height() - font.metrics.height()) / 2 + font.metrics.ascent();
    painter.setFont(font.font);
    painter.drawText(QPointF(x, baseline), shown);
}

// A table cell's line, from the box's left edge. Pagination measured it, so it is drawn as it is.
void drawCellLine(QPainter& painter, const FontBox::Entry& font, const QRectF& box, const QString& text)
{
    if (text.isEmpty()) {
        return;
    }
    const double baseline = box.top() + (box.height() - font.metrics.height()) / 2 + font.metrics.ascent();
    painter.setFont(font.font);
    painter.drawText(QPointF(box.left(), baseline), text);
}

// The report table's column widths in points, from the columns' shares of the table's width.
QList<double> columnWidths(const ReportDefinition& definition, double tableWidth)
{
    double shares = 0;
    for (const ReportColumn& column : definition.columns) {
        shares += column.width;
    }
    shares = shares > 0 ? shares : 1;
    QList<double> widths;
    for (const ReportColumn& column : definition.columns) {
        widths.append(tableWidth * column.width / shares);
    }
    return widths;
}

// Text measured without a painter: at 72 dots per inch a font's pixels are its points, as on every device once
// FontBox has sized the font for it, so the lines broken here are the lines printed.
QImage measuringImage()
{
    QImage image(1, 1, QImage::Format_Mono);
    const int dotsPerMeter = qRound(kPointsPerInch / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    return image;
}

// The longest run of `word` from cut `from` that fits `width`, as the index of its end cut; the cuts lie between
// the characters the reader sees, and the run takes one at least. The runs tried grow twice as long each time and
// the last step halves, so that the work is a small multiple of the run found, not of the whole word.
qsizetype fittingCut(const QString& word, const QList<qsizetype>& cuts, qsizetype from, const QFontMetricsF& metrics,
                     double width)
{
    const qsizetype start = cuts[from];
    const auto fits = [&](qsizetype cut) {
        return metrics.horizontalAdvance(word.mid(start, cuts[cut] - start)) <= width;
    };
    const qsizetype last = cuts.size() - 1;
    qsizetype low = from + 1; // the first character always counts
    qsizetype high = last;
    for (qsizetype step = 1; low + step <= last; step *= 2) {
        if (!fits(low + step)) {
            high = low + step - 1;
            break;
        }
        low += step;
    }
    while (low < high) {
        const qsizetype middle = (low + high + 1) / 2;
        if (fits(middle)) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    return low;
}

// Line breaks and the like print as one blank each: a cell or a label line is one run of text.
QString oneLine(QString text)
{
    static const QRegularExpression breaks(QStringLiteral("\\r\\n|[\\r\\n\\v\\f\\x{85}\\x{2028}\\x{2029}]"));
    if (text.contains(breaks)) {
        text.replace(breaks, QStringLiteral(" "));
    }
    return text;
}

QString printedText(const RecordRow& row, const QString& field)
{
    return oneLine(fieldText(row, field));
}

// A cell's text as lines no wider than `width`: broken at blanks, and inside a word only where the word alone is
// wider. At most `limit` lines: the caller keeps no more, so the rest of a long text is never measured.
QStringList wrapCell(const QString& text, const QFontMetricsF& metrics, double width, qsizetype limit)
{
    if (metrics.horizontalAdvance(text) <= width) {
        return {text};
    }
    static const QRegularExpression words(QStringLiteral("\\S+"));
    QStringList pieces;
    QString current;
    QRegularExpressionMatchIterator next = words.globalMatch(text);
    while (next.hasNext() && pieces.size() < limit) {
        QString word = next.next().captured();
        const QString longer = current.isEmpty() ? word : current + QLatin1Char(' ') + word;
        if (metrics.horizontalAdvance(longer) <= width) {
            current = longer;
            continue;
        }
        if (!current.isEmpty()) {
            pieces.append(current);
            current.clear();
        }
        if (metrics.horizontalAdvance(word) <= width) {
            current = word;
            continue;
        }
        // A word wider than the column: its graphemes found once, then cut line by line from where the last ended.
        QList<qsizetype> cuts{0};
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, word);
        for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary()) {
            cuts.append(at);
        }
        qsizetype cut = 0; // index into cuts of where the rest starts
        while (cut + 1 < cuts.size() && pieces.size() < limit) {
            const qsizetype end = fittingCut(word, cuts, cut, metrics, width);
            const QString piece = word.mid(cuts[cut], cuts[end] - cuts[cut]);
            cut = end;
            if (cut + 1 == cuts.size()) {
                current = piece; // the word's end starts the next line
                break;
            }
            pieces.append(piece);
        }
    }
    if (!current.isEmpty() && pieces.size() < limit) {
        pieces.append(current);
    }
    return pieces;
}

void applyCalibration(QPainter& painter, const Calibration& calibration)
{
    painter.translate(calibration.offsetX, calibration.offsetY);
    painter.scale(calibration.scaleX, calibration.scaleY);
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

// One label's lines inside its rectangle. Lines too long for the label wrap at blanks while the label has room
// below; otherwise the text size shrinks until the lines fit down the label. A line still too wide shrinks
// further, down to a share of that size, and what then does not fit is cut short with an ellipsis. Nothing is
// drawn outside the label.
void paintLabel(QPainter& painter, FontBox& fonts, const ReportDefinition& definition, const QRectF& rect,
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
    // Text keeps clear of the label's edge and its rounded corners.
    const double padX = std::min(0.08 * kPointsPerInch, rect.width() * 0.05) + definition.stock.cornerRadius / 2;
    const double padY = std::min(0.04 * kPointsPerInch, rect.height() * 0.08);
    const QRectF inner = rect.adjusted(padX, padY, -padX, -padY);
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

PrintedReport::PrintedReport(ReportDefinition definition, QList<RecordRow> rows, int startRow, int startColumn,
                             ReportTexts texts)
    : m_definition(std::move(definition)), m_rows(std::move(rows)), m_startRow(startRow), m_startColumn(startColumn),
      m_texts(std::move(texts))
{
    if (m_definition.type == ReportDefinition::Type::Labels) {
        const LabelStock& stock = m_definition.stock;
        // A start outside the sheet starts at its nearest label, so that the first sheet keeps at least one.
        m_startRow = std::clamp(m_startRow, 0, std::max(0, stock.rows - 1));
        m_startColumn = std::clamp(m_startColumn, 0, std::max(0, stock.columns - 1));
        m_skipped = skippedLabels(stock, m_startRow, m_startColumn);
        m_labelRects = labelRects(stock);
    } else {
        m_startRow = 0;
        m_startColumn = 0;
        paginateReport();
    }
    if (!m_texts.printDate.isValid()) {
        m_texts.printDate = QDate::currentDate();
    }
}

QSizeF PrintedReport::pageSize() const
{
    return m_definition.stock.pageSize.isValid() && !m_definition.stock.pageSize.isEmpty() ? m_definition.stock.pageSize
                                                                                           : QSizeF(612, 792);
}

int PrintedReport::pageCount() const
{
    if (m_definition.type == ReportDefinition::Type::Report) {
        return std::max(1, static_cast<int>(m_reportPages.size()));
    }
    const qsizetype perSheet = m_labelRects.size();
    if (perSheet == 0) {
        return 1;
    }
    return std::max<int>(1, static_cast<int>((m_skipped + m_rows.size() + perSheet - 1) / perSheet));
}

QList<PrintedReport::LabelPlacement> PrintedReport::labelPlacements(int page) const
{
    QList<LabelPlacement> placements;
    if (m_definition.type != ReportDefinition::Type::Labels || page < 0 || page >= pageCount()) {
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
        placements.append(LabelPlacement{static_cast<int>(row), m_labelRects[slot]});
    }
    return placements;
}

QList<PrintedReport::ReportLine> PrintedReport::reportLines(int page) const
{
    return page >= 0 && page < m_reportPages.size() ? m_reportPages[page] : QList<ReportLine>{};
}

void PrintedReport::paginateReport()
{
    const ReportLayout layout(m_definition, m_texts, pageSize().height());
    const QString& groupField = m_definition.groupField;
    const bool grouped = !groupField.isEmpty();
    const QList<ReportColumn>& columns = m_definition.columns;
    QList<double> textWidths = columnWidths(m_definition, pageSize().width() - 2 * kReportMargin);
    for (double& width : textWidths) {
        width -= 2 * kCellPadShare * layout.fontSize;
    }
    QImage device = measuringImage();
    FontBox fonts(&device);
    const QFontMetricsF& metrics = fonts.at(layout.fontSize, false).metrics;
    // A row taller than a page's table, with its group's heading repeated above it, is cut to fit one.
    const int tallest = std::max(1, layout.linesPerPage - (grouped ? 1 : 0));
    m_wrappedRows.clear();
    // The lines row i takes. Nearly every cell fits on one line: each is measured once, and only the rows with a
    // wider one are broken into lines, kept for painting.
    auto rowLines = [&](int i) {
        const RecordRow& row = m_rows[i];
        bool fits = true;
        QStringList texts;
        for (int column = 0; column < columns.size() && fits; ++column) {
            const QString text = printedText(row, columns[column].field);
            fits = text.isEmpty() || metrics.horizontalAdvance(text) <= textWidths[column];
            texts.append(text);
        }
        if (fits) {
            return 1;
        }
        QList<QStringList> cells;
        int lines = 1;
        for (int column = 0; column < columns.size(); ++column) {
            const QString text = column < texts.size() ? texts[column] : printedText(row, columns[column].field);
            // One line more than a row keeps tells that the text goes on.
            QStringList pieces =
                text.isEmpty() ? QStringList() : wrapCell(text, metrics, textWidths[column], tallest + 1);
            if (pieces.size() > tallest) {
                // The last line kept ends in an ellipsis: the text goes on.
                const QString last = pieces[tallest - 1] + QLatin1Char(' ') + pieces[tallest];
                pieces.resize(tallest);
                pieces.last() = metrics.elidedText(last, Qt::ElideRight, textWidths[column]);
            }
            lines = std::max(lines, static_cast<int>(pieces.size()));
            cells.append(pieces);
        }
        m_wrappedRows.insert(i, cells);
        return lines;
    };
    QList<ReportLine> lines;
    QList<int> groupStart; // per line: the first row of its group
    int start = 0;
    QString group;
    for (int i = 0; i < m_rows.size(); ++i) {
        const RecordRow& row = m_rows[i];
        if (grouped) {
            const QString value = fieldText(row, groupField);
            // The table orders and compares names without regard to letter case; so do the groups.
            if (i == 0 || value.compare(group, Qt::CaseInsensitive) != 0) {
                group = value;
                start = i;
                lines.append(ReportLine{ReportLine::Kind::GroupHeading, i, false});
                groupStart.append(i);
            }
            // The listed entry's own row (nothing below it) is its group heading alone.
            const bool empty =
                std::all_of(m_definition.columns.cbegin(), m_definition.columns.cend(),
                            [&row](const ReportColumn& column) { return fieldText(row, column.field).isEmpty(); });
            if (empty) {
                continue;
            }
        }
        lines.append(ReportLine{ReportLine::Kind::Row, i, false, rowLines(i)});
        groupStart.append(start);
    }
    m_reportPages.clear();
    QList<ReportLine> page;
    int used = 0; // the page's table lines so far
    const int capacity = layout.linesPerPage;
    for (int i = 0; i < lines.size(); ++i) {
        const ReportLine& line = lines[i];
        // A group heading never ends a page: it needs room for the line after it too.
        const bool heading = line.kind == ReportLine::Kind::GroupHeading;
        const int needed = line.lines + (heading ? (i + 1 < lines.size() ? lines[i + 1].lines : 1) : 0);
        if (!page.isEmpty() && used + needed > capacity) {
            m_reportPages.append(page);
            page.clear();
            used = 0;
            if (grouped && !heading) {
                page.append(ReportLine{ReportLine::Kind::GroupHeading, groupStart[i], true});
                used = 1;
            }
        }
        page.append(line);
        used += line.lines;
    }
    if (!page.isEmpty() || m_reportPages.isEmpty()) {
        m_reportPages.append(page);
    }
}

void PrintedReport::paintPage(QPainter& painter, int page, const PaintOptions& options) const
{
    if (page < 0 || page >= pageCount()) {
        return;
    }
    painter.save();
    applyCalibration(painter, options.calibration);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    if (m_definition.type == ReportDefinition::Type::Labels) {
        paintLabels(painter, page, options);
    } else {
        paintReport(painter, page);
    }
    painter.restore();
}

void PrintedReport::paintLabels(QPainter& painter, int page, const PaintOptions& options) const
{
    const LabelStock& stock = m_definition.stock;
    if (options.labelOutlines) {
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
    for (const LabelPlacement& placement : labelPlacements(page)) {
        paintLabel(painter, fonts, m_definition, placement.rect, m_rows[placement.row]);
    }
}

void PrintedReport::paintReport(QPainter& painter, int page) const
{
    const QSizeF size = pageSize();
    const ReportLayout layout(m_definition, m_texts, size.height());
    FontBox fonts(painter);
    const FontBox::Entry& plain = fonts.at(layout.fontSize, false);
    const FontBox::Entry& bold = fonts.at(layout.fontSize, true);
    const double left = kReportMargin;
    const double width = size.width() - 2 * kReportMargin;
    painter.setPen(Qt::black);

    double y = kReportMargin;
    const QString date = QStringLiteral("Printed ") + m_texts.printDate.toString(QStringLiteral("MM/dd/yyyy"));
    const double dateWidth = plain.metrics.horizontalAdvance(date) + layout.fontSize;
    drawFitted(painter, fonts.at(layout.fontSize + 6, true), QRectF(left, y, width - dateWidth, layout.titleHeight),
               m_definition.title);
    drawFitted(painter, plain, QRectF(left, y, width, layout.titleHeight), date, Align::Right);
    y += layout.titleHeight;
    QStringList header;
    const RecordRow first = m_rows.isEmpty() ? RecordRow{} : m_rows.first();
    for (const QString& line : m_definition.headingLines) {
        header << oneLine(fillPlaceholders(line, first));
    }
    for (const QString& text : {m_texts.reportOwner, m_texts.selectedRecords}) {
        if (!text.isEmpty()) {
            header << oneLine(text);
        }
    }
    for (const QString& line : std::as_const(header)) {
        drawFitted(painter, plain, QRectF(left, y, width, layout.lineHeight), line);
        y += layout.lineHeight;
    }

    QList<QRectF> cells;
    double x = left;
    for (const double w : columnWidths(m_definition, width)) {
        cells.append(QRectF(x, 0, w, layout.lineHeight));
        x += w;
    }
    const double cellPad = layout.fontSize * kCellPadShare;
    auto cellBox = [&](int column, double top) {
        const QRectF& cell = cells[column];
        return QRectF(cell.left() + cellPad, top, cell.width() - 2 * cellPad, layout.lineHeight);
    };

    y = layout.headerBottom;
    painter.fillRect(QRectF(left, y, width, layout.lineHeight), QColor(235, 235, 235));
    for (int column = 0; column < cells.size(); ++column) {
        drawFitted(painter, bold, cellBox(column, y), m_definition.columns[column].title);
    }
    painter.setPen(QPen(Qt::black, 0.75));
    painter.drawLine(QPointF(left, y + layout.lineHeight), QPointF(left + width, y + layout.lineHeight));

    y = layout.bodyTop;
    const QPen rule(QColor(190, 190, 190), 0.5);
    for (const ReportLine& line : reportLines(page)) {
        const RecordRow& row = m_rows[line.row];
        painter.setPen(Qt::black);
        if (line.kind == ReportLine::Kind::GroupHeading) {
            QString text = m_definition.groupTitle + QStringLiteral(": ") + printedText(row, m_definition.groupField);
            if (line.continued) {
                text += QStringLiteral(" (continued)");
            }
            drawFitted(painter, bold, QRectF(left, y, width, layout.lineHeight), text);
            painter.setPen(rule);
            painter.drawLine(QPointF(left, y + layout.lineHeight), QPointF(left + width, y + layout.lineHeight));
        } else if (const auto wrapped = m_wrappedRows.constFind(line.row); wrapped != m_wrappedRows.cend()) {
            for (int column = 0; column < cells.size(); ++column) {
                const QStringList& pieces = wrapped.value()[column];
                for (int i = 0; i < pieces.size(); ++i) {
                    drawCellLine(painter, plain, cellBox(column, y + i * layout.lineHeight), pieces[i]);
                }
            }
        } else {
            for (int column = 0; column < cells.size(); ++column) {
                drawCellLine(painter, plain, cellBox(column, y), printedText(row, m_definition.columns[column].field));
            }
        }
        y += line.lines * layout.lineHeight;
    }

    painter.setPen(QPen(Qt::black, 0.5));
    const double footerTop = size.height() - kReportMargin - layout.lineHeight;
    painter.drawLine(QPointF(left, footerTop), QPointF(left + width, footerTop));
    drawFitted(painter, plain, QRectF(left, footerTop, width, layout.lineHeight),
               QStringLiteral("Page %1 of %2").arg(page + 1).arg(pageCount()), Align::Centre);
}

bool PrintedReport::writePdf(const QString& path, QString* error) const
{
    // The pages appear under the name only once complete; a failure leaves whatever was there before.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error) {
            *error = file.errorString();
        }
        return false;
    }
    {
        QPdfWriter writer(&file);
        writer.setCreator(QStringLiteral("Dossaro"));
        writer.setTitle(m_definition.type == ReportDefinition::Type::Report ? m_definition.title
                                                                            : m_definition.stock.name);
        writer.setResolution(kPdfResolution);
        writer.setPageLayout(QPageLayout(QPageSize(pageSize(), QPageSize::Point), QPageLayout::Portrait,
                                         QMarginsF(0, 0, 0, 0), QPageLayout::Point));
        QPainter painter;
        if (!painter.begin(&writer)) {
            file.cancelWriting();
            if (error) {
                *error = QStringLiteral("The PDF could not be started.");
            }
            return false;
        }
        const double scale = kPdfResolution / kPointsPerInch;
        for (int page = 0; page < pageCount(); ++page) {
            if (page > 0) {
                writer.newPage();
            }
            painter.save();
            painter.scale(scale, scale);
            paintPage(painter, page);
            painter.restore();
        }
        painter.end();
    }
    if (!file.commit()) {
        if (error) {
            *error = file.errorString();
        }
        return false;
    }
    return true;
}

QStringList PrintedReport::exportHeader() const
{
    QStringList header;
    if (m_definition.type == ReportDefinition::Type::Report) {
        if (!m_definition.groupField.isEmpty()) {
            header << m_definition.groupTitle;
        }
        for (const ReportColumn& column : m_definition.columns) {
            header << column.title;
        }
        return header;
    }
    QStringList fields;
    for (const QString& line : m_definition.labelLines) {
        for (const QString& field : placeholders(line)) {
            if (!fields.contains(field)) {
                fields << field;
            }
        }
    }
    for (const QString& field : std::as_const(fields)) {
        header << listTitle(field);
    }
    return header;
}

QList<QStringList> PrintedReport::exportRows() const
{
    QStringList fields;
    if (m_definition.type == ReportDefinition::Type::Report) {
        if (!m_definition.groupField.isEmpty()) {
            fields << m_definition.groupField;
        }
        for (const ReportColumn& column : m_definition.columns) {
            fields << column.field;
        }
    } else {
        for (const QString& line : m_definition.labelLines) {
            for (const QString& field : placeholders(line)) {
                if (!fields.contains(field)) {
                    fields << field;
                }
            }
        }
    }
    QList<QStringList> rows;
    rows.reserve(m_rows.size());
    for (const RecordRow& row : m_rows) {
        QStringList texts;
        for (const QString& field : std::as_const(fields)) {
            texts << fieldText(row, field);
        }
        rows << texts;
    }
    return rows;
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
