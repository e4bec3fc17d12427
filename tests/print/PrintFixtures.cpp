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
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    process.waitForFinished(60000);
    const QString html = QString::fromUtf8(process.readAllStandardOutput());
    PdfText result;
    static const QRegularExpression pageTag(QString(QLatin1String(R"re(<page width="([\d.]+)" height="([\d.]+)">)re")));
    static const QRegularExpression wordTag(QString(
        QLatin1String(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re")));
    static const QRegularExpression anyTag(QString(QLatin1String(R"re(<page [^>]*>|<word [^>]*>[^<]*</word>)re")));
    auto it = anyTag.globalMatch(html);
    while (it.hasNext()) {
        const QString tag = it.next().captured();
        if (const auto page = pageTag.match(tag); page.hasMatch()) {
            result.pageSizes << QSizeF(page.captured(1).toDouble(), page.captured(2).toDouble());
        } else if (const auto word = wordTag.match(tag); word.hasMatch()) {
            const double x0 = word.captured(1).toDouble();
            const double y0 = word.captured(2).toDouble();
            QString text = word.captured(5);
            text.replace(QStringLiteral("&quot;"), QStringLiteral("\""))
                .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
                .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
                .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
            result.words << PdfWord{
                static_cast<int>(result.pageSizes.size()) - 1, text,
                QRectF(QPointF(x0, y0), QPointF(word.captured(3).toDouble(), word.captured(4).toDouble()))};
        }
    }
    return result;
}

} // namespace dossaro::test
