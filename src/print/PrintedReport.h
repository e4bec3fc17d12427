#pragma once

#include "db/PrintReads.h"
#include "print/Calibration.h"
#include "print/ReportDefinition.h"

#include <QDate>
#include <QList>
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
    PrintedReport(ReportDefinition definition, QList<PrintRow> rows, int startRow, int startColumn, ReportTexts texts);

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

private:
    ReportDefinition m_definition;
    QList<PrintRow> m_rows;
    int m_startRow = 0;
    int m_startColumn = 0;
    ReportTexts m_texts;
    // pagination state as the implementation needs it
};

// The alignment test of a label sheet: every label's outline and a cross at its centre, with the calibration.
void paintAlignmentPage(QPainter& painter, const LabelStock& stock, const Calibration& calibration);

} // namespace dossaro
