/*
 * Draws a scaled label sheet centred in a small fixed-size widget and turns a left click on a
 * label into a start position. setStock caches the sheet's label rectangles in points. pageRect
 * fits the page into the widget less a 2-pixel border and gives the points-to-pixels factor.
 * labelRectOnWidget applies that factor to a cached rectangle, and both painting and hit-testing
 * go through it. The start is kept as a row and a column and turned into a row-by-row index only
 * when painting, so the labels before it are shaded as used and the one at it is highlighted.
 */
#include "print/LabelSheetPicture.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPalette>

namespace dossaro {

LabelSheetPicture::LabelSheetPicture(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Click the label where printing is to start."));
}

void LabelSheetPicture::setStock(const LabelStock& stock)
{
    m_stock = stock;
    // A stock with no rows or no columns leaves the list empty, so nothing is painted and no click
    // finds a label.
    m_labels = stock.columns > 0 && stock.rows > 0 ? labelRects(stock) : QList<QRectF>{};
    update();
}

void LabelSheetPicture::setStart(int row, int column)
{
    m_startRow = row;
    m_startColumn = column;
    update();
}

QRectF LabelSheetPicture::pageRect(qreal* scale) const
{
    // An empty page size falls back to 612 x 792 points, so the division below never has a zero or
    // negative page.
    const QSizeF page = m_stock.pageSize.isEmpty() ? QSizeF(612, 792) : m_stock.pageSize;
    const QRectF area = QRectF(rect()).adjusted(2, 2, -2, -2);
    // The smaller ratio fits the whole page. With the 100 x 130 size hint, the area is 96 x 126,
    // and a 612 x 792 page gives min(0.157, 0.159) = 0.157, so the width fills and the height is
    // centred.
    const qreal factor = std::min(area.width() / page.width(), area.height() / page.height());
    *scale = factor;
    const QSizeF shown = page * factor;
    return {area.left() + (area.width() - shown.width()) / 2, area.top() + (area.height() - shown.height()) / 2,
            shown.width(), shown.height()};
}

QRectF LabelSheetPicture::labelRectOnWidget(int index) const
{
    // An index outside the cached labels gives an empty rectangle, which contains no point.
    if (index < 0 || index >= m_labels.size()) {
        return {};
    }
    qreal scale = 1;
    const QRectF page = pageRect(&scale);
    const QRectF label = m_labels[index];
    return {page.left() + label.left() * scale, page.top() + label.top() * scale, label.width() * scale,
            label.height() * scale};
}

int LabelSheetPicture::labelAt(const QPointF& point) const
{
    // Labels are scanned in row-by-row order, and pageRect is worked out anew for each one; the
    // first label containing the point wins.
    for (int i = 0; i < m_labels.size(); ++i) {
        if (labelRectOnWidget(i).contains(point)) {
            return i;
        }
    }
    return -1;
}

QSize LabelSheetPicture::sizeHint() const
{
    return {100, 130};
}

QSize LabelSheetPicture::minimumSizeHint() const
{
    return {62, 80};
}

void LabelSheetPicture::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    qreal scale = 1;
    const QRectF page = pageRect(&scale);
    const bool on = isEnabled();
    const QPalette& colors = palette();
    painter.setPen(colors.color(on ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.setBrush(on ? Qt::white : colors.color(QPalette::Disabled, QPalette::Base));
    painter.drawRect(page);

    // This is the start as a row-by-row index: row 1, column 2 on a 3-column sheet is 5, so labels
    // 0 to 4 are shaded as used. A sheet without columns gives -1, which marks no label.
    const int start = m_stock.columns > 0 ? m_startRow * m_stock.columns + m_startColumn : -1;
    const QColor used = on ? QColor(0xb0, 0xb0, 0xb0) : QColor(0xd0, 0xd0, 0xd0);
    const QColor chosen = on ? colors.color(QPalette::Highlight) : QColor(0xa0, 0xa0, 0xa0);
    const QColor outline = on ? QColor(0x60, 0x60, 0x60) : QColor(0xb0, 0xb0, 0xb0);
    for (int i = 0; i < m_labels.size(); ++i) {
        const QRectF label = labelRectOnWidget(i);
        // Pen width 0 is a cosmetic line, one pixel wide whatever the scale.
        painter.setPen(QPen(outline, 0));
        painter.setBrush(i < start ? used : i == start ? chosen : QColor(Qt::white));
        // The corner radius is in points, so it is scaled like the label itself.
        const qreal radius = m_stock.cornerRadius * scale;
        painter.drawRoundedRect(label, radius, radius);
    }
}

void LabelSheetPicture::mousePressEvent(QMouseEvent* event)
{
    const int index = labelAt(event->position());
    // Clicks other than the left button, clicks outside every label, and clicks on a sheet without
    // columns go to the base class unchanged.
    if (event->button() != Qt::LeftButton || index < 0 || m_stock.columns <= 0) {
        QWidget::mousePressEvent(event);
        return;
    }
    // The index runs row by row, so the quotient is the row and the remainder the column: index 7
    // on a 3-column sheet is row 2, column 1.
    const int row = index / m_stock.columns;
    const int column = index % m_stock.columns;
    // The start is stored and repainted before the signal is sent, so startRow and startColumn
    // already return the new position to receivers.
    setStart(row, column);
    Q_EMIT startClicked(row, column);
}

} // namespace dossaro
