#pragma once

#include "print/LabelStock.h"

#include <QRectF>
#include <QWidget>

// A small picture of one label sheet for choosing where printing starts: the labels before the start are
// drawn as used, the start label is marked, and a click on a label chooses it (startClicked). The picture
// shows nothing for a stock without labels.
namespace dossaro {

class LabelSheetPicture : public QWidget
{
    Q_OBJECT

public:
    explicit LabelSheetPicture(QWidget* parent = nullptr);

    void setStock(const LabelStock& stock);
    const LabelStock& stock() const { return m_stock; }
    // Out-of-sheet positions are kept as given and mark no label.
    void setStart(int row, int column);
    int startRow() const { return m_startRow; }
    int startColumn() const { return m_startColumn; }

    // Where label `index` (row by row) is drawn on the widget.
    QRectF labelRectOnWidget(int index) const;
    // The label under a point of the widget, or -1.
    int labelAt(const QPointF& point) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void startClicked(int row, int column);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // The page's rectangle on the widget and the points-to-pixels factor.
    QRectF pageRect(qreal* scale) const;

    LabelStock m_stock;
    QList<QRectF> m_labels;
    int m_startRow = 0;
    int m_startColumn = 0;
};

} // namespace dossaro
