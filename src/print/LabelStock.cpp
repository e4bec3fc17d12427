/*
 * Computes label sheet geometry in points: each label's rectangle from the stock's origin and
 * pitch, and how many labels of the first sheet a start position skips.
 */
#include "print/LabelStock.h"

namespace dossaro {

QList<QRectF> labelRects(const LabelStock& stock)
{
    QList<QRectF> rects;
    if (stock.rows <= 0 || stock.columns <= 0) {
        return rects;
    }
    rects.reserve(stock.rows * stock.columns);
    for (int row = 0; row < stock.rows; ++row) {
        for (int column = 0; column < stock.columns; ++column) {
            // With origin (13.5, 36) and pitch (198, 72), the label at row 1, column 2 has its
            // corner at (409.5, 108).
            const QPointF corner(stock.origin.x() + column * stock.pitch.width(),
                                 stock.origin.y() + row * stock.pitch.height());
            rects.append(QRectF(corner, stock.labelSize));
        }
    }
    return rects;
}

int skippedLabels(const LabelStock& stock, int startRow, int startColumn)
{
    return startRow * stock.columns + startColumn;
}

} // namespace dossaro
