#include "PrintFixtures.h"

#include <QProcess>
#include <QRegularExpression>

namespace dossaro::test {

LabelStock addressSheet()
{
    LabelStock stock;
    stock.name = QStringLiteral("5160");
    stock.pageSize = QSizeF(612, 792);
    stock.labelSize = QSizeF(189, 72);
    stock.cornerRadius = 4.5;
    stock.columns = 3;
    stock.rows = 10;
    stock.origin = QPointF(13.5, 36);
    stock.pitch = QSizeF(198, 72);
    return stock;
}

std::shared_ptr<const PrintedReport> labelReport(int count)
{
    ReportDefinition definition;
    definition.type = ReportDefinition::Type::Labels;
    definition.stock = addressSheet();
    definition.labelLines = {QStringLiteral("{Document}"), QStringLiteral("{File_Folder}")};
    QList<PrintRow> rows;
    for (int i = 1; i <= count; ++i) {
        PrintRow row;
        row.Folder_Owner = QStringLiteral("Ann");
        row.File_Cabinet = QStringLiteral("Home");
        row.Hanging_Folder = QStringLiteral("Taxes");
        row.File_Folder = QStringLiteral("Folder A");
        row.Document = QStringLiteral("Doc%1").arg(i);
        rows << row;
    }
    return std::make_shared<const PrintedReport>(definition, rows, 0, 0,
                                                 ReportTexts{QString(), QStringLiteral("All"), QDate(2026, 12, 12)});
}

std::shared_ptr<const PrintedReport> indexReport(int count)
{
    ReportDefinition definition;
    definition.type = ReportDefinition::Type::Report;
    definition.stock.pageSize = QSizeF(612, 792);
    definition.title = QStringLiteral("Document Index");
    definition.columns = {{QStringLiteral("File Folder"), QStringLiteral("File_Folder"), 1},
                          {QStringLiteral("Document"), QStringLiteral("Document"), 1},
                          {QStringLiteral("Comments"), QStringLiteral("Comments"), 2}};
    QList<PrintRow> rows;
    for (int i = 1; i <= count; ++i) {
        PrintRow row;
        row.Folder_Owner = QStringLiteral("Ann");
        row.File_Cabinet = QStringLiteral("Home");
        row.Hanging_Folder = QStringLiteral("Taxes");
        row.File_Folder = QStringLiteral("Folder A");
        row.Document = QStringLiteral("Doc%1").arg(i);
        row.Comments = QStringLiteral("note %1, \"quoted\"").arg(i);
        rows << row;
    }
    return std::make_shared<const PrintedReport>(definition, rows, 0, 0,
                                                 ReportTexts{QString(), QStringLiteral("All"), QDate(2026, 12, 12)});
}

PdfWord PdfText::word(const QString& text) const
{
    for (const PdfWord& w : words) {
        if (w.text == text) {
            return w;
        }
    }
    return {};
}

PdfText readPdfText(const QString& path)
{
    PdfText result;
    readPdfWords(path, &result.words);
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {QStringLiteral("-l"), QStringLiteral("100000"), path});
    info.waitForFinished(60000);
    static const QRegularExpression pageSize(QStringLiteral("^Page +\\d+ size: +([0-9.]+) x ([0-9.]+) pts"),
                                             QRegularExpression::MultilineOption);
    auto it = pageSize.globalMatch(QString::fromUtf8(info.readAllStandardOutput()));
    while (it.hasNext()) {
        const auto match = it.next();
        result.pageSizes << QSizeF(match.captured(1).toDouble(), match.captured(2).toDouble());
    }
    return result;
}

} // namespace dossaro::test
