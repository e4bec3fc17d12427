/*
 * Computes column widths for list views. setKeptWidth stores the kept columns' width as a dynamic
 * property on the view, and columnsWidth subtracts it from the viewport width. While the vertical
 * bar is hidden, columnsWidth also subtracts the room that bar will take, so widths set now still
 * fit once rows bring the bar in.
 */
#include "ui/ListColumns.h"

#include <QAbstractScrollArea>
#include <QFontMetrics>
#include <QScrollBar>
#include <QStyle>
#include <QVariant>

#include <algorithm>

namespace dossaro {

namespace {

const char* const kKeptWidth = "dossaroKeptColumnsWidth";

} // namespace

void setKeptWidth(QAbstractScrollArea* view, int width)
{
    view->setProperty(kKeptWidth, width);
}

int codeColumnWidth(const QWidget* view)
{
    const QFontMetrics metrics = view->fontMetrics();
    return std::max(metrics.horizontalAdvance(QStringLiteral("D00000000")),
                    metrics.horizontalAdvance(QStringLiteral("Code"))) +
           2 * metrics.averageCharWidth() + 8;
}

int columnsWidth(const QAbstractScrollArea* view)
{
    // An absent, zero or negative kept width subtracts nothing.
    const int width = view->viewport()->width() - std::max(0, view->property(kKeptWidth).toInt());
    const QScrollBar* bar = view->verticalScrollBar();
    if (bar->isVisibleTo(view) || view->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff) {
        return width;
    }
    const QStyle* style = view->style();
    int barWidth = bar->sizeHint().width();
    // Styles that frame only the contents leave a gap between viewport and bar, and the bar's
    // share includes that gap.
    if (style->styleHint(QStyle::SH_ScrollView_FrameOnlyAroundContents, nullptr, view)) {
        barWidth += style->pixelMetric(QStyle::PM_ScrollView_ScrollBarSpacing, nullptr, view);
    }
    return qMax(0, width - barWidth);
}

} // namespace dossaro
