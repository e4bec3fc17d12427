#include "print/PreviewPageView.h"

#include "print/PrintedReport.h"

#include <QPainter>

#include <cmath>

namespace dossaro {

PreviewPageView::PreviewPageView(std::shared_ptr<const PrintedReport> report, QWidget* parent)
    : QWidget(parent), m_report(std::move(report))
{
    setObjectName(QStringLiteral("pagePreview"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PreviewPageView::setPage(int page)
{
    m_page = page;
    update();
}

void PreviewPageView::setPixelsPerPoint(double pixelsPerPoint)
{
    m_pixelsPerPoint = pixelsPerPoint;
    resize(sizeHint());
    updateGeometry();
    update();
}

QSize PreviewPageView::sizeHint() const
{
    const QSizeF page = m_report->pageSize() * m_pixelsPerPoint;
    return {static_cast<int>(std::ceil(page.width())) + 2 * kMargin + kShadow,
            static_cast<int>(std::ceil(page.height())) + 2 * kMargin + kShadow};
}

void PreviewPageView::paintEvent(QPaintEvent*)
{
    if (m_page < 0 || m_page >= m_report->pageCount()) {
        return;
    }
    QPainter painter(this);
    const QSizeF pageSize = m_report->pageSize();
    const QRectF sheet(kMargin, kMargin, pageSize.width() * m_pixelsPerPoint, pageSize.height() * m_pixelsPerPoint);
    painter.fillRect(sheet.translated(kShadow, kShadow), QColor(0, 0, 0, 80));
    painter.fillRect(sheet, Qt::white);
    painter.setPen(QPen(QColor(0x80, 0x80, 0x80), 0));
    painter.drawRect(sheet);

    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    painter.setClipRect(sheet);
    painter.translate(sheet.topLeft());
    painter.scale(m_pixelsPerPoint, m_pixelsPerPoint);
    PaintOptions options;
    options.labelOutlines = true;
    m_report->paintPage(painter, m_page, options);
}

} // namespace dossaro
