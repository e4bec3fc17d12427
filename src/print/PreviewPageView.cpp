/*
 * Paints one page of a shared printed report inside a fixed-size widget whose size follows the
 * page size and the pixels-per-point zoom. Each paint event renders only the exposed part of the
 * sheet into a white image at the screen's pixel ratio. The report's page painter draws into that
 * image in points, clipped to the page. A translucent shadow and a grey border frame the sheet.
 */
#include "print/PreviewPageView.h"

#include "print/PrintedReport.h"

#include <QPaintEvent>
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
    // The widget is resized to the new hint at once, and updateGeometry tells the enclosing scroll
    // area and layout of the change.
    resize(sizeHint());
    updateGeometry();
    update();
}

QSize PreviewPageView::sizeHint() const
{
    const QSizeF page = m_report->pageSize() * m_pixelsPerPoint;
    // The size is the page's pixels rounded up, plus a margin on both sides and the shadow once. A
    // 612-point-wide page at 1.5 is 918 + 32 + 5 = 955 pixels.
    return {static_cast<int>(std::ceil(page.width())) + 2 * kMargin + kShadow,
            static_cast<int>(std::ceil(page.height())) + 2 * kMargin + kShadow};
}

QImage PreviewPageView::renderArea(const QRectF& sheet, const QRect& area) const
{
    const double ratio = devicePixelRatioF();
    // The image covers the exposed area in device pixels, so on a 2x screen a 100 x 50 area is 200
    // x 100 pixels.
    QImage image((QSizeF(area.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    constexpr int kDotsPerMetreAt72Dpi = 2835;
    // 72 / 0.0254 ≈ 2835 dots per metre, so FontBox reads a 72 dpi device and sizes fonts directly
    // in points.
    image.setDotsPerMeterX(kDotsPerMetreAt72Dpi);
    image.setDotsPerMeterY(kDotsPerMetreAt72Dpi);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    // The order is device ratio, then a shift making the area's corner the image origin, then the
    // zoom. The page painter therefore works in points from the sheet's top-left.
    painter.scale(ratio, ratio);
    painter.translate(sheet.topLeft() - area.topLeft());
    painter.scale(m_pixelsPerPoint, m_pixelsPerPoint);
    // The clip is set in points, after the zoom, so nothing painted past the page's edge reaches
    // the margin.
    painter.setClipRect(QRectF(QPointF(0, 0), m_report->pageSize()));
    PaintOptions options;
    options.labelOutlines = true;
    m_report->paintPage(painter, m_page, options);
    painter.end();
    image.setDevicePixelRatio(ratio);
    return image;
}

void PreviewPageView::paintEvent(QPaintEvent* event)
{
    // A page outside the report's range paints nothing, not even the sheet or its shadow.
    if (m_page < 0 || m_page >= m_report->pageCount()) {
        return;
    }
    QPainter painter(this);
    const QSizeF pageSize = m_report->pageSize();
    const QRectF sheet(kMargin, kMargin, pageSize.width() * m_pixelsPerPoint, pageSize.height() * m_pixelsPerPoint);
    painter.fillRect(sheet.translated(kShadow, kShadow), QColor(0, 0, 0, 80));
    // Only the exposed part of the sheet is rendered. An expose that touches only the margin or
    // the shadow draws no image.
    const QRect area = event->rect() & sheet.toAlignedRect();
    if (!area.isEmpty()) {
        painter.drawImage(area.topLeft(), renderArea(sheet, area));
    }
    painter.setPen(QPen(QColor(0x80, 0x80, 0x80), 0));
    painter.drawRect(sheet);
}

} // namespace dossaro
