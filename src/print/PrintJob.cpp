/*
 * Prints a report's pages, or a one-page alignment test, on a QPrinter at true size from the
 * paper's edge. Both entry points first call setFullPageLayout for a full-page, zero-margin,
 * 72-dpi layout of the output's page size. They then hand a per-page painting callback to
 * paintPages, which opens one painter for the whole job, scales it to points and starts a printer
 * page between pages. Any failure ends the job with a user message naming the printer, or the PDF
 * file when printing to one.
 */
#include "print/PrintJob.h"

#include "print/LabelStock.h"
#include "print/PrintedReport.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

#include <functional>

namespace dossaro {

namespace {

// The name used in error messages: the output file when printing to a named PDF, else the
// printer's name, or "(default)" when it has none.
QString printerLabel(const QPrinter& printer)
{
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        return printer.outputFileName();
    }
    return printer.printerName().isEmpty() ? QStringLiteral("(default)") : printer.printerName();
}

// Paints pages first..last (0-based) with one painter unit one point from the paper's corner.
bool paintPages(QPrinter& printer, int first, int last, const std::function<void(QPainter&, int)>& paint,
                QString* error)
{
    // A failed begin means no job was opened, so the message says nothing was printed.
    QPainter painter;
    if (!painter.begin(&printer)) {
        *error =
            QStringLiteral("Nothing was printed: the printer \"%1\" could not be opened.").arg(printerLabel(printer));
        return false;
    }
    // Device units per point: at the 72 dpi that setFullPageLayout asks for this is 1.0, while a
    // printer left at 600 dpi would give about 8.33.
    const qreal unitX = printer.logicalDpiX() / 72.0;
    const qreal unitY = printer.logicalDpiY() / 72.0;
    for (int page = first; page <= last; ++page) {
        // The first page is already open after begin, so a new page is asked for only between
        // pages. On refusal the painter is ended before returning, and the message gives the page
        // 1-based.
        if (page > first && !printer.newPage()) {
            painter.end();
            *error = QStringLiteral("Printing stopped: the printer \"%1\" refused page %2.")
                         .arg(printerLabel(printer))
                         .arg(page + 1);
            return false;
        }
        // Saving and restoring around each page keeps the scale from compounding: without it, the
        // second page would be drawn at unitX squared. It also discards any painter state the
        // callback changed.
        painter.save();
        painter.scale(unitX, unitY);
        paint(painter, page);
        painter.restore();
    }
    if (!painter.end()) {
        *error =
            QStringLiteral("Printing failed: the printer \"%1\" did not finish the job.").arg(printerLabel(printer));
        return false;
    }
    return true;
}

} // namespace

// A wider-than-high size is stored transposed with Landscape orientation, e.g. 792 x 612 becomes a
// 612 x 792 page printed landscape. ExactMatch keeps the size as given instead of snapping it to a
// nearby standard size.
void setFullPageLayout(QPrinter& printer, const QSizeF& pageSize)
{
    const bool landscape = pageSize.width() > pageSize.height();
    const QPageSize size(landscape ? pageSize.transposed() : pageSize, QPageSize::Point, QString(),
                         QPageSize::ExactMatch);
    QPageLayout layout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(),
                       QPageLayout::Point);
    layout.setMode(QPageLayout::FullPageMode);
    printer.setFullPage(true);
    // Fonts given in points are sized by the device's resolution before the painter's scale applies; at 72 dpi
    // the two agree. Output stays vector, so nothing is lost.
    printer.setResolution(72);
    printer.setPageLayout(layout);
    printer.setPageMargins(QMarginsF(), QPageLayout::Point);
}

// An empty report returns true without opening the printer.
bool printReport(const PrintedReport& report, QPrinter& printer, const Calibration& calibration, QString* error)
{
    const int pageCount = report.pageCount();
    if (pageCount <= 0) {
        return true;
    }
    int first = 0;
    int last = pageCount - 1;
    // The dialog's page numbers are 1-based. Example: 5 pages and a range of 2 to 9 give first 1
    // and last qBound(1, 8, 4) = 4, that is pages 2 to 5. A toPage of 0 keeps the last page, and a
    // toPage below fromPage prints just the first page.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = qBound(0, printer.fromPage() - 1, pageCount - 1);
        last = qBound(first, printer.toPage() > 0 ? printer.toPage() - 1 : last, pageCount - 1);
    }
    setFullPageLayout(printer, report.pageSize());
    PaintOptions options;
    options.calibration = calibration;
    return paintPages(
        printer, first, last, [&](QPainter& painter, int page) { report.paintPage(painter, page, options); }, error);
}

// Always paints page 0 only, on the label stock's page size; the page index the callback receives
// is ignored.
bool printAlignmentTest(const LabelStock& stock, QPrinter& printer, const Calibration& calibration, QString* error)
{
    setFullPageLayout(printer, stock.pageSize);
    return paintPages(
        printer, 0, 0, [&](QPainter& painter, int) { paintAlignmentPage(painter, stock, calibration); }, error);
}

} // namespace dossaro
