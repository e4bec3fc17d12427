#pragma once

#include "db/PrintReads.h"
#include "print/Calibration.h"
#include "print/LabelPages.h"
#include "print/ReportDefinition.h"
#include "print/ReportPages.h"

#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <variant>

class QPainter;

// One printed output laid out in pages: the rows, the definition and, for labels, where on the first sheet
// printing starts. paintPage is the one drawing function: the preview, the printer and PDF all call it. The pages
// are label sheets (LabelPages) or an index report (ReportPages), as the definition's type says.
namespace dossaro {

struct PaintOptions
{
    bool labelOutlines = false; // the preview shows where the labels are; printing and PDF never do
    Calibration calibration;    // printing only
};

class PrintedReport
{
public:
    // A start row or column outside the sheet is taken as the nearest one on it; reports ignore both, and the
    // barcode. Without a print date the report shows today's.
    PrintedReport(ReportDefinition definition, QList<RecordRow> rows, int startRow, int startColumn, ReportTexts texts,
                  LabelBarcodeChoice barcode = {});

    const ReportDefinition& definition() const;
    QSizeF pageSize() const; // points
    int pageCount() const;

    // Draws page `page` (0-based) with the painter's unit one point from the page's top-left corner: the
    // caller scales the painter for its device first.
    void paintPage(QPainter& painter, int page, const PaintOptions& options = {}) const;

    // Every page, at 100 %, from the paper's edge. False with the system's reason when the file cannot be
    // written.
    bool writePdf(const QString& path, QString* error) const;

    // What exports write: the shown columns' titles and the rows' texts in the same order.
    QStringList exportHeader() const;
    QList<QStringList> exportRows() const;

    // Labels: how many labels of the first sheet stay blank, and where each row of a page is printed; none for
    // reports.
    using LabelPlacement = LabelPages::Placement;
    int skippedLabelCount() const;
    QList<LabelPlacement> labelPlacements(int page) const;

    // Reports: the lines of a page's table (see ReportPages::Line); none for labels.
    using ReportLine = ReportPages::Line;
    QList<ReportLine> reportLines(int page) const;

private:
    std::variant<LabelPages, ReportPages> m_pages;
};

} // namespace dossaro
