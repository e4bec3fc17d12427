#include "print/PrintedReport.h"

#include <QPainter>

namespace dossaro {

PrintedReport::PrintedReport(ReportDefinition definition, QList<PrintRow> rows, int startRow, int startColumn,
                             ReportTexts texts)
    : m_definition(std::move(definition)), m_rows(std::move(rows)), m_startRow(startRow), m_startColumn(startColumn),
      m_texts(std::move(texts))
{}

QSizeF PrintedReport::pageSize() const
{
    return m_definition.stock.pageSize.isValid() ? m_definition.stock.pageSize : QSizeF(612, 792);
}

int PrintedReport::pageCount() const
{
    return 1;
}

void PrintedReport::paintPage(QPainter& painter, int page, const PaintOptions& options) const
{
    Q_UNUSED(painter);
    Q_UNUSED(page);
    Q_UNUSED(options);
}

bool PrintedReport::writePdf(const QString& path, QString* error) const
{
    Q_UNUSED(path);
    if (error) {
        *error = QStringLiteral("not yet");
    }
    return false;
}

QStringList PrintedReport::exportHeader() const
{
    return {};
}

QList<QStringList> PrintedReport::exportRows() const
{
    return {};
}

void paintAlignmentPage(QPainter& painter, const LabelStock& stock, const Calibration& calibration)
{
    Q_UNUSED(painter);
    Q_UNUSED(stock);
    Q_UNUSED(calibration);
}

} // namespace dossaro
