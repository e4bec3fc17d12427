/*
 * Builds fixed print inputs for the print tests: the 5160 label stock, and label and index reports
 * over rows of sampleRow with the same ReportTexts. PrintScratchFolders creates a program folder
 * and an output folder in open() and removes them in close().
 */
#include "PrintFixtures.h"

namespace dossaro::test {

namespace {

// Document "Doc<i>" in Ann's cabinet Home, hanging folder Taxes, file folder "Folder A".
RecordRow sampleRow(int i)
{
    RecordRow row;
    row.Folder_Owner = QStringLiteral("Ann");
    row.File_Cabinet = QStringLiteral("Home");
    row.Hanging_Folder = QStringLiteral("Taxes");
    row.File_Folder = QStringLiteral("Folder A");
    row.Document = QStringLiteral("Doc%1").arg(i);
    return row;
}

std::shared_ptr<const PrintedReport> sampleReport(const ReportDefinition& definition, const QList<RecordRow>& rows)
{
    // The fixed date keeps the printed output the same on every run, whatever the current date is.
    return std::make_shared<const PrintedReport>(definition, rows, 0, 0,
                                                 ReportTexts{QString(), QStringLiteral("All"), QDate(2026, 12, 12)});
}

} // namespace

void PrintScratchFolders::open()
{
    m_program = std::make_unique<TestProgramFolder>(false);
    m_out = std::make_unique<QTemporaryDir>();
}

void PrintScratchFolders::close()
{
    // Released in the reverse order of open(); when it is destroyed, QTemporaryDir removes its
    // folder and contents.
    m_out.reset();
    m_program.reset();
}

LabelStock addressSheet()
{
    LabelStock stock;
    stock.name = QStringLiteral("5160");
    // The sizes are in points at 72 per inch: 612 x 792 is 8.5" x 11", and each label is 189 x 72
    // (2.625" x 1").
    stock.pageSize = QSizeF(612, 792);
    stock.labelSize = QSizeF(189, 72);
    stock.cornerRadius = 4.5;
    stock.columns = 3;
    stock.rows = 10;
    stock.origin = QPointF(13.5, 36);
    // The horizontal pitch is 189 plus a 9 point gap and the vertical pitch has no gap. So the
    // sheet ends at 13.5 + 2 × 198 + 189 = 598.5 across and at 36 + 10 × 72 = 756 down, which
    // leaves margins of 13.5 and 36.
    stock.pitch = QSizeF(198, 72);
    return stock;
}

std::shared_ptr<const PrintedReport> labelReport(int count)
{
    ReportDefinition definition;
    definition.type = ReportDefinition::Type::Labels;
    definition.stock = addressSheet();
    definition.labelLines = {QStringLiteral("{Document}"), QStringLiteral("{File_Folder}")};
    QList<RecordRow> rows;
    // Rows are numbered from 1, so count 3 gives Doc1 to Doc3, and a count of 0 gives an empty
    // report.
    for (int i = 1; i <= count; ++i) {
        rows << sampleRow(i);
    }
    return sampleReport(definition, rows);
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
    QList<RecordRow> rows;
    for (int i = 1; i <= count; ++i) {
        RecordRow row = sampleRow(i);
        // Each comment holds a comma and double quotes; row 2, for example, gets: note 2,
        // "quoted".
        row.Comments = QStringLiteral("note %1, \"quoted\"").arg(i);
        rows << row;
    }
    return sampleReport(definition, rows);
}

} // namespace dossaro::test
