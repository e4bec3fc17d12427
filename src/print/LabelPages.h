#pragma once

#include "db/PrintReads.h"
#include "print/Calibration.h"
#include "print/ReportDefinition.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

// Rows printed one to a label on sheets of a label stock. The first sheet starts at a chosen label, the labels
// before it stay blank; every later sheet starts at its first label.
namespace dossaro {

class LabelPages
{
public:
    // Where a row of a page is printed.
    struct Placement
    {
        int row = 0; // index into the rows
        QRectF rect; // the label, in points
    };

    // A start row or column outside the sheet is taken as the nearest one on it.
    LabelPages(ReportDefinition definition, QList<RecordRow> rows, int startRow, int startColumn);

    const ReportDefinition& definition() const { return m_definition; }
    const QList<RecordRow>& rows() const { return m_rows; }
    int pageCount() const;
    int skippedLabelCount() const { return m_skipped; }
    QList<Placement> placements(int page) const;

    // The page's labels, in points from the sheet's top-left; with outlines, every label's shape too and the
    // skipped ones shaded.
    void paint(QPainter& painter, int page, bool outlines) const;

    // Exports: each field the label lines name, once, in order, and its column title.
    QStringList exportFields() const;
    QStringList exportHeader() const;
    QString pdfTitle() const { return m_definition.stock.name; }

private:
    ReportDefinition m_definition;
    QList<RecordRow> m_rows;
    int m_skipped = 0;
    QList<QRectF> m_labelRects;
};

// The alignment test of a label sheet: every label's outline and a cross at its centre, with the calibration.
void paintAlignmentPage(QPainter& painter, const LabelStock& stock, const Calibration& calibration);

} // namespace dossaro
