#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

// Label sheet geometry. Every length is in points (1/72 inch) from the page's top-left corner.
namespace dossaro {

struct LabelStock
{
    QString name;    // "5160"
    QSizeF pageSize; // US Letter: 612 x 792
    QSizeF labelSize;
    qreal cornerRadius = 0;
    int columns = 0;
    int rows = 0;
    QPointF origin; // the first label's top-left corner
    QSizeF pitch;   // from one label's corner to the next one's, across and down

    bool operator==(const LabelStock&) const = default;
};

// Every label of a full sheet, row by row from the top-left.
QList<QRectF> labelRects(const LabelStock& stock);

// How many labels of the first sheet are skipped when printing starts at (row, column): row x columns +
// column. Rows and columns count from 0.
int skippedLabels(const LabelStock& stock, int startRow, int startColumn);

} // namespace dossaro
