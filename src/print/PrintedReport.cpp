/*
 * Turns a report definition and its rows into pages. At construction it builds either label pages
 * or report pages, chosen by the definition's type, and keeps them in one variant. Accessors that
 * both kinds share dispatch with std::visit, while label placements and skipped labels answer
 * empty or zero for reports and report lines answer empty for labels. paintPage draws one page
 * with calibration applied, and writePdf draws every page through it into a PDF file; exportHeader
 * and exportRows give the table for other exports.
 */
#include "print/PrintedReport.h"

#include "print/PageDrawing.h"

#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace dossaro {

namespace {

constexpr int kPdfResolution = 1200;

QSizeF pageSizeOf(const ReportDefinition& definition)
{
    const QSizeF size = definition.stock.pageSize;
    // A definition without a usable size gets 612 by 792 points, the unit writePdf gives
    // QPageSize.
    return size.isValid() && !size.isEmpty() ? size : QSizeF(612, 792);
}

std::variant<LabelPages, ReportPages> pagesOf(ReportDefinition definition, QList<RecordRow> rows, int startRow,
                                              int startColumn, ReportTexts texts, LabelBarcodeChoice barcode)
{
    if (definition.type == ReportDefinition::Type::Labels) {
        // Label pages take no texts, so their print date is never set.
        return LabelPages(std::move(definition), std::move(rows), startRow, startColumn, barcode);
    }
    if (!texts.printDate.isValid()) {
        texts.printDate = QDate::currentDate();
    }
    // Read before the definition is moved into ReportPages below.
    const QSizeF size = pageSizeOf(definition);
    return ReportPages(std::move(definition), std::move(rows), std::move(texts), size);
}

} // namespace

PrintedReport::PrintedReport(ReportDefinition definition, QList<RecordRow> rows, int startRow, int startColumn,
                             ReportTexts texts, LabelBarcodeChoice barcode)
    : m_pages(pagesOf(std::move(definition), std::move(rows), startRow, startColumn, std::move(texts), barcode))
{}

const ReportDefinition& PrintedReport::definition() const
{
    return std::visit([](const auto& pages) -> const ReportDefinition& { return pages.definition(); }, m_pages);
}

QSizeF PrintedReport::pageSize() const
{
    return pageSizeOf(definition());
}

int PrintedReport::pageCount() const
{
    return std::visit([](const auto& pages) { return pages.pageCount(); }, m_pages);
}

int PrintedReport::skippedLabelCount() const
{
    const auto* labels = std::get_if<LabelPages>(&m_pages);
    return labels ? labels->skippedLabelCount() : 0;
}

QList<PrintedReport::LabelPlacement> PrintedReport::labelPlacements(int page) const
{
    const auto* labels = std::get_if<LabelPages>(&m_pages);
    return labels ? labels->placements(page) : QList<LabelPlacement>{};
}

QList<PrintedReport::ReportLine> PrintedReport::reportLines(int page) const
{
    const auto* report = std::get_if<ReportPages>(&m_pages);
    return report ? report->lines(page) : QList<ReportLine>{};
}

void PrintedReport::paintPage(QPainter& painter, int page, const PaintOptions& options) const
{
    // A page outside 0..pageCount-1 draws nothing.
    if (page < 0 || page >= pageCount()) {
        return;
    }
    // save and restore keep the calibration and render hints from leaking into the caller's
    // painter.
    painter.save();
    drawing::applyCalibration(painter, options.calibration);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    if (const auto* labels = std::get_if<LabelPages>(&m_pages)) {
        // Only labels use the outline option.
        labels->paint(painter, page, options.labelOutlines);
    } else {
        std::get<ReportPages>(m_pages).paint(painter, page);
    }
    painter.restore();
}

bool PrintedReport::writePdf(const QString& path, QString* error) const
{
    // The pages appear under the name only once complete; a failure leaves whatever was there before.
    QSaveFile file(path);
    // A failed open puts the file's error text in error.
    if (!file.open(QIODevice::WriteOnly)) {
        if (error) {
            *error = file.errorString();
        }
        return false;
    }
    {
        // Scoped so the writer is finished before commit moves the file into place.
        QPdfWriter writer(&file);
        writer.setCreator(QStringLiteral("Dossaro"));
        writer.setTitle(std::visit([](const auto& pages) { return pages.pdfTitle(); }, m_pages));
        writer.setResolution(kPdfResolution);
        // No margins and the definition's size in points, so page coordinates start at the paper's
        // corner.
        writer.setPageLayout(QPageLayout(QPageSize(pageSize(), QPageSize::Point), QPageLayout::Portrait,
                                         QMarginsF(0, 0, 0, 0), QPageLayout::Point));
        QPainter painter;
        if (!painter.begin(&writer)) {
            // Nothing is written under the name when painting cannot start.
            file.cancelWriting();
            if (error) {
                *error = QStringLiteral("The PDF could not be started.");
            }
            return false;
        }
        // Pages are drawn in points while the writer counts 1200 units per inch, so each point is
        // scaled by 1200 over the points per inch.
        const double scale = kPdfResolution / drawing::kPointsPerInch;
        for (int page = 0; page < pageCount(); ++page) {
            if (page > 0) {
                // Every page after the first starts a new PDF page.
                writer.newPage();
            }
            painter.save();
            painter.scale(scale, scale);
            paintPage(painter, page);
            painter.restore();
        }
        painter.end();
    }
    // commit replaces the file only now; a failure leaves the old file and reports why.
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
    return std::visit([](const auto& pages) { return pages.exportHeader(); }, m_pages);
}

QList<QStringList> PrintedReport::exportRows() const
{
    // Label pages build their own export rows.
    if (const auto* labels = std::get_if<LabelPages>(&m_pages)) {
        return labels->exportRows();
    }
    const QStringList fields = std::visit([](const auto& pages) { return pages.exportFields(); }, m_pages);
    const QList<RecordRow>& rows =
        std::visit([](const auto& pages) -> const QList<RecordRow>& { return pages.rows(); }, m_pages);
    QList<QStringList> texts;
    texts.reserve(rows.size());
    // One row per record, its cells the report's export fields in order, each read through
    // fieldText.
    for (const RecordRow& row : rows) {
        QStringList cells;
        for (const QString& field : fields) {
            cells << fieldText(row, field);
        }
        texts << cells;
    }
    return texts;
}

} // namespace dossaro
