#include "print/ReportPages.h"

#include "print/PageDrawing.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace dossaro {

using namespace drawing;

namespace {

constexpr double kReportMargin = 0.25 * kPointsPerInch;
// A table cell's text keeps this share of the text size clear of the column's edges.
constexpr double kCellPadShare = 0.4;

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

} // namespace

ReportPages::ReportPages(ReportDefinition definition, QList<RecordRow> rows, ReportTexts texts, QSizeF pageSize)
    : m_definition(std::move(definition)), m_rows(std::move(rows)), m_texts(std::move(texts)), m_pageSize(pageSize)
{
    paginate();
}

QList<ReportPages::Line> ReportPages::lines(int page) const
{
    return page >= 0 && page < m_pages.size() ? m_pages[page] : QList<Line>{};
}

void ReportPages::paginate()
{
    const ReportLayout layout(m_definition, m_texts, m_pageSize.height());
    const QString& groupField = m_definition.groupField;
    const bool grouped = !groupField.isEmpty();
    const QList<ReportColumn>& columns = m_definition.columns;
    QList<double> textWidths = columnWidths(m_definition, m_pageSize.width() - 2 * kReportMargin);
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
    QList<Line> lines;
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
                lines.append(Line{Line::Kind::GroupHeading, i, false});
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
        lines.append(Line{Line::Kind::Row, i, false, rowLines(i)});
        groupStart.append(start);
    }
    m_pages.clear();
    QList<Line> page;
    int used = 0; // the page's table lines so far
    const int capacity = layout.linesPerPage;
    for (int i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        // A group heading never ends a page: it needs room for the line after it too.
        const bool heading = line.kind == Line::Kind::GroupHeading;
        const int needed = line.lines + (heading ? (i + 1 < lines.size() ? lines[i + 1].lines : 1) : 0);
        if (!page.isEmpty() && used + needed > capacity) {
            m_pages.append(page);
            page.clear();
            used = 0;
            if (grouped && !heading) {
                page.append(Line{Line::Kind::GroupHeading, groupStart[i], true});
                used = 1;
            }
        }
        page.append(line);
        used += line.lines;
    }
    if (!page.isEmpty() || m_pages.isEmpty()) {
        m_pages.append(page);
    }
}

void ReportPages::paint(QPainter& painter, int page) const
{
    const QSizeF size = m_pageSize;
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
    for (const Line& line : lines(page)) {
        const RecordRow& row = m_rows[line.row];
        painter.setPen(Qt::black);
        if (line.kind == Line::Kind::GroupHeading) {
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

QStringList ReportPages::exportFields() const
{
    QStringList fields;
    if (!m_definition.groupField.isEmpty()) {
        fields << m_definition.groupField;
    }
    for (const ReportColumn& column : m_definition.columns) {
        fields << column.field;
    }
    return fields;
}

QStringList ReportPages::exportHeader() const
{
    QStringList header;
    if (!m_definition.groupField.isEmpty()) {
        header << m_definition.groupTitle;
    }
    for (const ReportColumn& column : m_definition.columns) {
        header << column.title;
    }
    return header;
}

} // namespace dossaro
