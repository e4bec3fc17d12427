#pragma once

#include "db/PrintReads.h"
#include "print/Calibration.h"
#include "print/LabelBarcode.h"
#include "print/ReportDefinition.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <map>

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

    // A start row or column outside the sheet is taken as the nearest one on it. With a barcode chosen, every
    // label of an entry with a code carries it (the print window has checked that the labels hold it).
    LabelPages(ReportDefinition definition, QList<RecordRow> rows, int startRow, int startColumn,
               LabelBarcodeChoice barcode = {});

    const ReportDefinition& definition() const { return m_definition; }
    const QList<RecordRow>& rows() const { return m_rows; }
    const LabelBarcodeChoice& barcode() const { return m_barcode; }
    int pageCount() const;
    int skippedLabelCount() const { return m_skipped; }
    QList<Placement> placements(int page) const;

    // The page's labels, in points from the sheet's top-left; with outlines, every label's shape too and the
    // skipped ones shaded.
    void paint(QPainter& painter, int page, bool outlines) const;

    // Exports: each field the label lines name, once, in order, and its column title; then the entry's code when
    // any row has one.
    QStringList exportFields() const;
    QStringList exportHeader() const;
    QList<QStringList> exportRows() const;
    QString pdfTitle() const { return m_definition.stock.name; }

private:
    bool hasCodes() const;
    const BarcodeSymbol* symbolFor(const QString& code) const;

    ReportDefinition m_definition;
    QList<RecordRow> m_rows;
    LabelBarcodeChoice m_barcode;
    // Painting runs on the window's thread only; the preview paints a page many times.
    mutable std::map<QString, std::optional<BarcodeSymbol>> m_symbols;
    int m_skipped = 0;
    QList<QRectF> m_labelRects;
};

// The alignment test of a label sheet: every label's outline and a cross at its centre, with the calibration.
void paintAlignmentPage(QPainter& painter, const LabelStock& stock, const Calibration& calibration);

} // namespace dossaro
