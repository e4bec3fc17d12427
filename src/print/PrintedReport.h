#pragma once

#include "db/PrintReads.h"
#include "print/Calibration.h"
#include "print/ReportDefinition.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

class QPainter;

// One printed output laid out in pages: the rows, the definition and, for labels, where on the first sheet
// printing starts. paintPage is the one drawing function: the preview, the printer and PDF all call it.
namespace dossaro {

struct ReportTexts
{
    QString reportOwner;     // ReportOwner
    QString selectedRecords; // SelectedRecords: how the records were chosen
    QDate printDate;
};

struct PaintOptions
{
    bool labelOutlines = false; // the preview shows where the labels are; printing and PDF never do
    Calibration calibration;    // printing only
};

class PrintedReport
{
public:
    // A start row or column outside the sheet is taken as the nearest one on it; reports ignore both. Without a
    // print date the report shows today's.
    PrintedReport(ReportDefinition definition, QList<RecordRow> rows, int startRow, int startColumn, ReportTexts texts);

    const ReportDefinition& definition() const { return m_definition; }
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

    // Labels: how many labels of the first sheet stay blank, and where each row of a page is printed.
    struct LabelPlacement
    {
        int row = 0; // index into the rows
        QRectF rect; // the label, in points
    };
    int skippedLabelCount() const { return m_skipped; }
    QList<LabelPlacement> labelPlacements(int page) const;

    // Reports: the lines of a page's table under the repeated column headings. A group heading starts each
    // group; a page that begins inside a group repeats its heading, marked as continued. A cell's text too wide
    // for its column wraps within the cell and its row grows to the tallest cell; a row never splits across pages.
    struct ReportLine
    {
        enum class Kind { GroupHeading, Row };
        Kind kind = Kind::Row;
        int row = 0; // the row shown, or the first row of the group
        bool continued = false;
        int lines = 1; // the table lines it takes
    };
    QList<ReportLine> reportLines(int page) const;

private:
    void paginateReport();
    void paintLabels(QPainter& painter, int page, const PaintOptions& options) const;
    void paintReport(QPainter& painter, int page) const;

    ReportDefinition m_definition;
    QList<RecordRow> m_rows;
    int m_startRow = 0;
    int m_startColumn = 0;
    ReportTexts m_texts;
    int m_skipped = 0;
    QList<QRectF> m_labelRects;
    QList<QList<ReportLine>> m_reportPages;
    // The rows with a cell wider than its column: per column, the lines its text prints on.
    QHash<int, QList<QStringList>> m_wrappedRows;
};

// The alignment test of a label sheet: every label's outline and a cross at its centre, with the calibration.
void paintAlignmentPage(QPainter& painter, const LabelStock& stock, const Calibration& calibration);

} // namespace dossaro
