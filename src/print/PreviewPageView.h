#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>

#include <memory>

// One page of a printed output on screen: a white sheet with a shadow, drawn by the report's own page painter
// with the label outlines shown, at `pixelsPerPoint`. Only the page shown is painted, so a long report opens
// at once, and only the part exposed, so a high zoom costs no more memory than the window. It is drawn on an
// image of 72 dpi, as on the printer, so fonts sized in points keep their size.
namespace dossaro {

class PrintedReport;

class PreviewPageView : public QWidget
{
public:
    static constexpr int kMargin = 16;
    static constexpr int kShadow = 5;

    PreviewPageView(std::shared_ptr<const PrintedReport> report, QWidget* parent = nullptr);

    void setPage(int page);
    int page() const { return m_page; }
    void setPixelsPerPoint(double pixelsPerPoint);
    double pixelsPerPoint() const { return m_pixelsPerPoint; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The part `area` (widget pixels) of the sheet at `sheet`.
    QImage renderArea(const QRectF& sheet, const QRect& area) const;

    std::shared_ptr<const PrintedReport> m_report;
    int m_page = 0;
    double m_pixelsPerPoint = 1;
};

} // namespace dossaro
