#include "ui/ListColumns.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QStyle>

namespace dossaro {

int columnsWidth(const QAbstractScrollArea* view)
{
    const int width = view->viewport()->width();
    const QScrollBar* bar = view->verticalScrollBar();
    if (bar->isVisibleTo(view) || view->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff) {
        return width;
    }
    const QStyle* style = view->style();
    int barWidth = bar->sizeHint().width();
    if (style->styleHint(QStyle::SH_ScrollView_FrameOnlyAroundContents, nullptr, view)) {
        barWidth += style->pixelMetric(QStyle::PM_ScrollView_ScrollBarSpacing, nullptr, view);
    }
    return qMax(0, width - barWidth);
}

} // namespace dossaro
