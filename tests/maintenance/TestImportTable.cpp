/*
 * Checks the path from a sheet of rows to an import plan. Cells are read from comma-separated text
 * or from an .xlsx workbook, each header is matched to an import field, and planImport turns the
 * remaining rows into entries with a depth and into problems naming line, column and reason. The
 * helpers in the anonymous namespace build the settings from the header row, as a caller would,
 * and flatten entries and problems to text so that whole plans can be compared in one step. Each
 * test builds its own table or temporary workbook and shares no state with the others, and the
 * test that needs soffice is skipped when it cannot be found.
 */
#include "maintenance/CsvReader.h"
#include "maintenance/ImportTable.h"
#include "maintenance/TableExport.h"
#include "maintenance/TableImport.h"
#include "maintenance/WorkbookFiles.h"
#include "print/ReportExport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace dossaro;
using namespace dossaro::test;

namespace {

// Parses the bytes with the dialect detection of readCsv. A parse failure is only logged and
// whatever table readCsv left is returned, so the test then fails on its comparisons rather than
// here.
SheetTable csvTable(const QByteArray& bytes)
{
    SheetTable table;
    CsvDialect dialect;
    QString error;
    if (!readCsv(bytes, &table, &dialect, &error)) {
        qWarning() << error;
    }
    return table;
}

// Maps the header row (row 0) to fields, and headers that fieldOfHeader does not know become
// Ignore, so the field list is always as long as the header row. Pass false for workbook tables,
// whose cells carry no formula guard. A table with no rows gives an empty field list, because
// value(0) then returns an empty list.
ImportSettings settingsFor(const SheetTable& table, bool commaSeparated = true)
{
    ImportSettings settings;
    for (const QString& header : table.rows.value(0)) {
        settings.fields << fieldOfHeader(header).value_or(ImportField::Ignore);
    }
    settings.removeFormulaGuard = commaSeparated;
    // The separator is guessed from the Path column's cells only when such a column exists; in
    // pathColumn, cells like "Ann > Old", "Ann\Old" and "Ann/Old" each yield their own separator.
    const int path = static_cast<int>(settings.fields.indexOf(ImportField::Path));
    if (path >= 0) {
        settings.pathSeparator = detectPathSeparator(table, path);
    }
    return settings;
}

// An entry as one text: level depth, the names, active, date, comments, link, code.
QString described(const ImportEntry& entry)
{
    // The date is written as ISO yyyy-mm-dd and an invalid date as empty text, so a cell holding
    // 03/04/2023 reads 2023-03-04 here. Note that Active comes before Date in this order.
    return QString::number(depthOf(entry.level)) + QLatin1Char(':') +
           QStringList{entry.Folder_Owner,
                       entry.File_Cabinet,
                       entry.Hanging_Folder,
                       entry.File_Folder,
                       entry.Document,
                       entry.Active_Document,
                       entry.Document_Date.toString(Qt::ISODate),
                       entry.Comments,
                       entry.Document_Link,
                       entry.codeText}
               .join(QLatin1Char('|'));
}

QStringList describedEntries(const ImportPlan& plan)
{
    QStringList texts;
    for (const ImportEntry& entry : plan.entries) {
        texts << described(entry);
    }
    return texts;
}

// One text per problem in the form line|column|reason, for example 2|Owner (A)|a file cabinet
// without a folder owner; the column text already carries the sheet letter.
QStringList describedProblems(const ImportPlan& plan)
{
    QStringList texts;
    for (const ImportProblem& problem : plan.problems) {
        texts << QString::number(problem.line) + QLatin1Char('|') + problem.column + QLatin1Char('|') + problem.reason;
    }
    return texts;
}

// Runs LibreOffice headless with its profile in `dir`; false when it failed.
bool convertWithOffice(const QString& office, const QTemporaryDir& dir, const QString& source, const QString& format,
                       const QStringList& extra = {})
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // HOME and the UserInstallation profile both point into the temporary directory, so the run
    // never touches the user's own profile and each test starts from a fresh one.
    environment.insert(QStringLiteral("HOME"), dir.path());
    process.setProcessEnvironment(environment);
    process.start(office, QStringList{QStringLiteral("--headless"), QStringLiteral("-env:UserInstallation=file://") +
                                                                        dir.filePath(QStringLiteral("profile"))} +
                              extra +
                              QStringList{QStringLiteral("--convert-to"), format, QStringLiteral("--outdir"),
                                          dir.path(), source});
    // Waits at most 180000 ms (three minutes); a timeout, a crash and a nonzero exit code all give
    // false. The output lands in dir, named after the source with the new extension, and the
    // caller checks that it exists.
    return process.waitForFinished(180000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

// Each private slot is a test run by QTest; a slot named x_data fills the rows that slot x reads
// with QFETCH, and x runs once per row.
class TestImportTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void headers_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<int>("field");
        QTest::newRow("exact") << QStringLiteral("Hanging Folder") << int(ImportField::HangingFolder);
        // Matching ignores letter case and blanks, including inner ones: "  file FOLDER " and
        // "electronicversion" both match their fields.
        QTest::newRow("case and blanks") << QStringLiteral("  file FOLDER ") << int(ImportField::FileFolder);
        QTest::newRow("no blank") << QStringLiteral("electronicversion") << int(ImportField::ElectronicVersion);
        QTest::newRow("table column name") << QStringLiteral("Folder_Owner") << int(ImportField::FolderOwner);
        QTest::newRow("path") << QStringLiteral("PATH") << int(ImportField::Path);
        QTest::newRow("code") << QStringLiteral("Code") << int(ImportField::Code);
        // -1 stands for no field, matching how headers() turns an empty optional into -1.
        QTest::newRow("unknown") << QStringLiteral("Notes") << -1;
    }

    void headers()
    {
        QFETCH(QString, header);
        QFETCH(int, field);
        const std::optional<ImportField> found = fieldOfHeader(header);
        QCOMPARE(found ? int(*found) : -1, field);
    }

    void exportedHeadersAreReadBack()
    {
        QCOMPARE(exportedHeaders(),
                 (QStringList{QStringLiteral("Owner"), QStringLiteral("Cabinet"), QStringLiteral("Hanging Folder"),
                              QStringLiteral("File Folder"), QStringLiteral("Document"), QStringLiteral("Date"),
                              QStringLiteral("Active"), QStringLiteral("Comments"), QStringLiteral("Code"),
                              QStringLiteral("Electronic Version")}));
        // Every exported header must map back to a field, so a file written by the export can be
        // imported again without remapping columns.
        for (const QString& header : exportedHeaders()) {
            QVERIFY(fieldOfHeader(header).has_value());
        }
    }

    void mappingProblems_data()
    {
        QTest::addColumn<QList<ImportField>>("fields");
        QTest::addColumn<QString>("problem");
        using F = ImportField;
        // An empty expected text means mappingProblem accepts the column list.
        QTest::newRow("owner") << QList<F>{F::FolderOwner, F::Ignore} << QString();
        QTest::newRow("path") << QList<F>{F::Path, F::Document} << QString();
        QTest::newRow("none") << QList<F>{F::Document, F::Ignore}
                              << QStringLiteral("No column is given as Owner or Path: the table needs one of them.");
        QTest::newRow("twice") << QList<F>{F::FolderOwner, F::Date, F::Date}
                               << QStringLiteral("Two columns are given as Date: give one of them another field or "
                                                 "\"(ignore)\".");
        // A Path column next to even one name column, here Cabinet, is refused.
        QTest::newRow("path and names") << QList<F>{F::Path, F::FileCabinet}
                                        << QStringLiteral("The folders come either from one Path column or from the "
                                                          "Owner, Cabinet, Hanging Folder and File Folder columns, "
                                                          "not from both.");
    }

    void mappingProblems()
    {
        QFETCH(QList<ImportField>, fields);
        QFETCH(QString, problem);
        QCOMPARE(mappingProblem(fields), problem);
    }

    void rowsBecomeEntries()
    {
        const SheetTable table =
            csvTable("owner,CABINET,Hanging Folder,File Folder,Document,Date,Active,Comments,Code,Electronic Version\n"
                     "Ann,,,,,,,,,\n"
                     "Ann,Taxes,,,,,,,,\n"
                     " Ann , Taxes ,2023,Receipts,Rent,03/04/2023,no,\"two\r\nlines\",D0001234,/home/ann/rent.pdf\n"
                     "Ann,Taxes,2023,Receipts,Power,2023-05-06,,,,\n"
                     "Ann,Taxes,,,,,,,,\n"
                     ",,,,,,,,,\n"
                     "Bob,'=SUM(1),,,,,,,,\n");
        const ImportPlan plan = planImport(table, settingsFor(table));
        QCOMPARE(describedProblems(plan), QStringList());
        // The depth is 1 for an owner row, 2 for a cabinet and 5 for a document, however many
        // trailing columns the row leaves empty.
        QCOMPARE(describedEntries(plan),
                 (QStringList{QStringLiteral("1:Ann|||||||||"), QStringLiteral("2:Ann|Taxes||||||||"),
                              QStringLiteral("5:Ann|Taxes|2023|Receipts|Rent|NO|2023-03-04|two\r\nlines|/home/ann/"
                                             "rent.pdf|D0001234"),
                              QStringLiteral("5:Ann|Taxes|2023|Receipts|Power|YES|2023-05-06|||"),
                              QStringLiteral("2:Bob|=SUM(1)||||||||")}));
        QCOMPARE(plan.entries.at(2).line, 4);
    }

    void pathColumn_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::newRow("angle") << QByteArray("Path,Document\n\"Ann > Taxes > 2023 > Receipts\",Rent\nAnn > Old,\n");
        QTest::newRow("backslash") << QByteArray("Path,Document\nAnn\\Taxes\\2023\\Receipts,Rent\nAnn\\Old,\n");
        // Semicolons and lowercase headers check that readCsv detects the delimiter and that
        // header matching ignores case.
        QTest::newRow("slash") << QByteArray("path;document\nAnn/Taxes/2023/Receipts;Rent\nAnn/Old;\n");
    }

    void pathColumn()
    {
        QFETCH(QByteArray, csv);
        const SheetTable table = csvTable(csv);
        const ImportPlan plan = planImport(table, settingsFor(table));
        QCOMPARE(describedProblems(plan), QStringList());
        // A two-part path gives a cabinet at depth 2 and a four-part path with a document gives a
        // depth-5 entry, the same as separate name columns would.
        QCOMPARE(describedEntries(plan), (QStringList{QStringLiteral("5:Ann|Taxes|2023|Receipts|Rent|YES||||"),
                                                      QStringLiteral("2:Ann|Old||||||||")}));
    }

    void rowsInError_data()
    {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<QString>("problem");
        // 41 characters, one past the 40 that the message names.
        const QString fortyOne(41, QLatin1Char('x'));
        QTest::newRow("document without a folder") << QByteArray("Ann,Taxes,,,Rent,,,,,")
                                                   << QStringLiteral("2|Hanging Folder (C)|a document without a "
                                                                     "hanging folder");
        QTest::newRow("no owner") << QByteArray(",Taxes,,,,,,,,")
                                  << QStringLiteral("2|Owner (A)|a file cabinet without a folder owner");
        QTest::newRow("not a date") << QByteArray("Ann,T,H,F,Rent,31/31/2020,,,,")
                                    << QStringLiteral("2|Date (F)|\"31/31/2020\" is not a date (mm/dd/yyyy or "
                                                      "yyyy-mm-dd)");
        QTest::newRow("active") << QByteArray("Ann,T,H,F,Rent,,maybe,,,")
                                << QStringLiteral("2|Active (G)|\"maybe\" is neither YES nor NO");
        // Only 14 characters as read, so this row fails on the length it would have once stored,
        // not on the length of the text.
        const QString apostrophes = QStringLiteral("Rent") + QString(10, QLatin1Char('\''));
        QTest::newRow("too long once stored") << (QByteArray("Ann,T,H,F,") + apostrophes.toLatin1() + ",,,,,")
                                              << QStringLiteral("2|Document (E)|the document name \"") + apostrophes +
                                                     QStringLiteral("\" is longer than 40 characters once stored");
        QTest::newRow("forty-one") << (QByteArray("Ann,") + fortyOne.toLatin1() + ",,,,,,,,")
                                   << QStringLiteral("2|Cabinet (B)|the file cabinet name \"") + fortyOne +
                                          QStringLiteral("\" is longer than 40 characters once stored");
        QTest::newRow("comment on a folder")
            << QByteArray("Ann,T,,,,,,note,,")
            << QStringLiteral("2|Comments (H)|only a document has a comments: the row is a file cabinet (is its "
                              "document name missing?)");
        QTest::newRow("bad code") << QByteArray("Ann,T,,,,,,,12AB,")
                                  << QStringLiteral("2|Code (I)|\"12AB\" is not a code (letters, then digits)");
        // A comma-separated cell that starts with = and has no apostrophe is refused as an
        // unevaluated formula instead of being imported as text.
        QTest::newRow("formula") << QByteArray("Ann,=A1&\"x\",,,,,,,,")
                                 << QStringLiteral("2|Cabinet (B)|the cell holds the formula =A1&\"x\", not its value: "
                                                   "save the sheet as a workbook, or put an apostrophe in front to "
                                                   "import it as text");
        QTest::newRow("line break in a name") << QByteArray("Ann,\"T\nx\",,,,,,,,")
                                              << QStringLiteral("2|Cabinet (B)|the file cabinet name holds a line "
                                                                "break or a tab");
    }

    void rowsInError()
    {
        QFETCH(QByteArray, row);
        QFETCH(QString, problem);
        const SheetTable table = csvTable(
            "Owner,Cabinet,Hanging Folder,File Folder,Document,Date,Active,Comments,Code,Electronic Version\n" + row +
            "\nAnn,Good,,,,,,,,\n");
        const ImportPlan plan = planImport(table, settingsFor(table));
        QCOMPARE(describedProblems(plan), QStringList{problem});
        // The other rows are still imported.
        QCOMPARE(describedEntries(plan).last(), QStringLiteral("2:Ann|Good||||||||"));
    }

    void namesTheDatabaseTakesAsOne()
    {
        const SheetTable table = csvTable("Owner,Cabinet,Hanging Folder,File Folder,Document\n"
                                          "Ann,Taxes,H,F,Rent\n"
                                          "Ann,TAXES,H,F,Power\n"
                                          "Ann,Taxes,H,F,rent\n"
                                          "Ann,Taxes,H,F,Rent\n"
                                          "Ann,Taxes,,,\n"
                                          "Ann,Taxes,,,\n");
        const ImportPlan plan = planImport(table, settingsFor(table));
        QCOMPARE(
            describedProblems(plan),
            (QStringList{QStringLiteral("3|Cabinet (B)|\"TAXES\" and \"Taxes\" on line 2 are one name to the "
                                        "filing database (letter case is not told apart)"),
                         QStringLiteral("4|Document (E)|\"rent\" and \"Rent\" on line 2 are one name to the filing "
                                        "database (letter case is not told apart)"),
                         QStringLiteral("5|Document (E)|the file folder holds the document \"Rent\" already, on "
                                        "line 2")}));
        // The cabinet listed twice is one entry.
        QCOMPARE(describedEntries(plan),
                 (QStringList{QStringLiteral("5:Ann|Taxes|H|F|Rent|YES||||"), QStringLiteral("2:Ann|Taxes||||||||")}));
    }

    void formulaGuardComesOff_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("guarded");
        // Each case is a text and its guarded form, split at the first |. An apostrophe is added
        // in front of a text starting with =, +, -, @ or a tab, or with apostrophes followed by
        // one of these, so an apostrophe already present is never taken for the guard. Plain text,
        // empty text and a lone apostrophe stay unchanged.
        const QStringList cases{QStringLiteral("=SUM(A1)|'=SUM(A1)"),
                                QStringLiteral("+1|'+1"),
                                QStringLiteral("-5|'-5"),
                                QStringLiteral("@x|'@x"),
                                QStringLiteral("'=x|''=x"),
                                QStringLiteral("''+y|'''+y"),
                                QStringLiteral("'plain|'plain"),
                                QStringLiteral("plain|plain"),
                                QStringLiteral("|"),
                                QStringLiteral("'|'"),
                                QStringLiteral("\tx|'\tx")};
        for (const QString& pair : cases) {
            QTest::newRow(qPrintable(pair))
                << pair.section(QLatin1Char('|'), 0, 0) << pair.section(QLatin1Char('|'), 1);
        }
    }

    // Both directions are checked, so guarding and unguarding stay exact inverses over these
    // cases.
    void formulaGuardComesOff()
    {
        QFETCH(QString, text);
        QFETCH(QString, guarded);
        QCOMPARE(withFormulaGuard(text), guarded);
        QCOMPARE(withoutFormulaGuard(guarded), text);
    }

    void workbookCellsAreNotUnguarded()
    {
        // A workbook cell is text as it stands: only comma-separated values carry the guard.
        const SheetTable table{
            {{QStringLiteral("Owner"), QStringLiteral("Cabinet")}, {QStringLiteral("Ann"), QStringLiteral("'=x")}},
            {1, 2}};
        // Passing false keeps removeFormulaGuard off, so the leading apostrophe survives into the
        // entry.
        const ImportPlan plan = planImport(table, settingsFor(table, false));
        QCOMPARE(describedEntries(plan), QStringList{QStringLiteral("2:Ann|'=x||||||||")});
    }

    void mergedCellsLeaveRowsInError()
    {
        // A merged cell keeps its value in its first row only: the rows below it lack the owner.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("merged.xlsx"));
        // workbookParts gives the zip parts of a one-sheet workbook holding these rows. The merge
        // range is then inserted as text into sheet1.xml, after sheetData, where the sheet format
        // places mergeCells.
        ZipParts parts = workbookParts("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Owner</t></is></c>"
                                       "<c r=\"B1\" t=\"inlineStr\"><is><t>Cabinet</t></is></c></row>"
                                       "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>Ann</t></is></c>"
                                       "<c r=\"B2\" t=\"inlineStr\"><is><t>One</t></is></c></row>"
                                       "<row r=\"3\"><c r=\"A3\"/><c r=\"B3\" t=\"inlineStr\"><is><t>Two</t></is></c>"
                                       "</row>");
        for (auto& part : parts) {
            if (part.first.endsWith(QLatin1String("sheet1.xml"))) {
                part.second.replace("</sheetData>",
                                    "</sheetData><mergeCells count=\"1\"><mergeCell ref=\"A2:A3\"/></mergeCells>");
            }
        }
        QVERIFY(writeZip(path, parts));
        ImportFile file;
        QString error;
        QVERIFY2(file.open(path, &error), qPrintable(error));
        // commaSeparated() tells the caller which settings to use; it is false here, which matches
        // settingsFor(table, false) below.
        QVERIFY(!file.commaSeparated());
        SheetTable table;
        QVERIFY(file.readSheet(0, &table, &error));
        const ImportPlan plan = planImport(table, settingsFor(table, false));
        // A3 is empty in the sheet, so row 3 is a cabinet without an owner instead of taking Ann
        // from the merge.
        QCOMPARE(describedEntries(plan), QStringList{QStringLiteral("2:Ann|One||||||||")});
        QCOMPARE(describedProblems(plan),
                 QStringList{QStringLiteral("3|Owner (A)|a file cabinet without a folder owner")});
    }

    void formulasWithoutAValueAreRowsInError()
    {
        // A workbook written by a program that does not calculate holds formulas without their values.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("formulas.xlsx"));
        // B2 has a formula and no stored value, B3 has both, and C3 holds a formula in the Notes
        // column, which settingsFor maps to Ignore. A4 holds only a formula.
        QVERIFY(writeZip(path, workbookParts("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Owner</t></is></c>"
                                             "<c r=\"B1\" t=\"inlineStr\"><is><t>Cabinet</t></is></c>"
                                             "<c r=\"C1\" t=\"inlineStr\"><is><t>Notes</t></is></c></row>"
                                             "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>Ann</t></is></c>"
                                             "<c r=\"B2\" t=\"str\"><f>A2&amp;\"1\"</f></c></row>"
                                             "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>Bob</t></is></c>"
                                             "<c r=\"B3\" t=\"str\"><f>A3&amp;\"1\"</f><v>Bob1</v></c>"
                                             "<c r=\"C3\"><f>1+1</f></c></row>"
                                             "<row r=\"4\"><c r=\"A4\"><f>B4</f></c></row>")));
        ImportFile file;
        QString error;
        QVERIFY2(file.open(path, &error), qPrintable(error));
        SheetTable table;
        QVERIFY2(file.readSheet(0, &table, &error), qPrintable(error));
        const ImportPlan plan = planImport(table, settingsFor(table, false));
        // The ignored column's formula says nothing; a calculated one gives its value.
        QCOMPARE(describedEntries(plan), QStringList{QStringLiteral("2:Bob|Bob1||||||||")});
        const QString reason =
            QStringLiteral("a formula without a computed value: open and save the workbook in a spreadsheet program "
                           "first");
        // Each formula that lacks a value is reported with its row and column, and its whole row
        // is left out, so Ann's row 2 gives no entry at all.
        QCOMPARE(describedProblems(plan),
                 (QStringList{QStringLiteral("2|Cabinet (B)|") + reason, QStringLiteral("4|Owner (A)|") + reason}));
    }

    void badFilesAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << QStringLiteral("empty.csv") << QByteArray()
                               << QStringLiteral("The file is empty: it holds no header and no rows.");
        // The length 16 is passed because the bytes contain NUL characters, where the one-argument
        // QByteArray constructor would stop.
        QTest::newRow("binary named .csv")
            << QStringLiteral("picture.csv") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)
            << QStringLiteral("The file is not a text file of comma-separated values: "
                              "it holds binary data.");
        // Its bytes stay empty because badFilesAreRefused writes a zip archive for this name
        // instead, so the file is judged by its content and not by its .csv extension.
        QTest::newRow("zip named .csv") << QStringLiteral("archive.csv") << QByteArray()
                                        << QStringLiteral("The file is not an Excel workbook (.xlsx): the zip archive "
                                                          "holds no workbook.");
    }

    void badFilesAreRefused()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        if (name == QLatin1String("archive.csv")) {
            QVERIFY(writeZip(path, {qMakePair(QStringLiteral("a.txt"), QByteArray("a"))}));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        ImportFile file;
        QString error;
        // open must fail and report exactly the expected message.
        QVERIFY(!file.open(path, &error));
        QCOMPARE(error, message);
    }

    void headerOnlyGivesNothing()
    {
        // A header with no rows is not an error: the plan is simply empty, unlike an empty file,
        // which open refuses.
        const SheetTable table = csvTable("Owner,Cabinet\n");
        const ImportPlan plan = planImport(table, settingsFor(table));
        QVERIFY(plan.entries.isEmpty());
        QVERIFY(plan.problems.isEmpty());
    }

    void filesWrittenByLibreOffice_data()
    {
        // Reads workbooks produced along two routes, directly from the CSV and through an ods
        // file.
        QTest::addColumn<bool>("throughOds");
        QTest::newRow("CSV to xlsx") << false;
        QTest::newRow("ods to xlsx") << true;
    }

    void filesWrittenByLibreOffice()
    {
        QFETCH(bool, throughOds);
        // soffice is looked up on the PATH, and the test is skipped, not failed, when it is
        // missing.
        const QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        if (office.isEmpty()) {
            QSKIP("LibreOffice (soffice) is not installed");
        }
        QTemporaryDir dir;
        const QString csv = dir.filePath(QStringLiteral("folders.csv"));
        {
            QFile file(csv);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The rows hold a non-ASCII name, a quoted comment with a line break, a document named
            // only by digits, and dates in both accepted forms, all to be read back from the
            // workbook.
            file.write("Owner,Cabinet,Hanging Folder,File Folder,Document,Date,Active,Comments\n"
                       "José,Taxes,,,,,,\n"
                       "José,Taxes,2023,Receipts,Rent,2023-03-04,NO,\"first\nsecond\"\n"
                       "José,Taxes,2023,Receipts,1234,12/31/2022,YES,\n");
        }
        // Comma, double quote, UTF-8, from the first line.
        const QStringList csvFilter{QStringLiteral("--infilter=CSV:44,34,76,1")};
        QString source = csv;
        if (throughOds) {
            // The first pass writes folders.ods into the same directory, named after folders.csv.
            QVERIFY(convertWithOffice(office, dir, csv, QStringLiteral("ods"), csvFilter));
            source = dir.filePath(QStringLiteral("folders.ods"));
            QVERIFY(QFile::exists(source));
        }
        // The CSV filter only describes how to read CSV input, so the conversion from ods gets no
        // extra arguments.
        QVERIFY(convertWithOffice(office, dir, source, QStringLiteral("xlsx"), throughOds ? QStringList() : csvFilter));
        const QString workbook = dir.filePath(QStringLiteral("folders.xlsx"));
        QVERIFY(QFile::exists(workbook));

        ImportFile file;
        QString error;
        QVERIFY2(file.open(workbook, &error), qPrintable(error));
        SheetTable table;
        QVERIFY2(file.readSheet(0, &table, &error), qPrintable(error));
        const ImportPlan plan = planImport(table, settingsFor(table, false));
        QCOMPARE(describedProblems(plan), QStringList());
        // The reader must give back 1234 as the text 1234 and both dates in the same ISO form,
        // whatever cell types the office program chose when storing them.
        QCOMPARE(describedEntries(plan),
                 (QStringList{QStringLiteral("2:José|Taxes||||||||"),
                              QStringLiteral("5:José|Taxes|2023|Receipts|Rent|NO|2023-03-04|first\nsecond||"),
                              QStringLiteral("5:José|Taxes|2023|Receipts|1234|YES|2022-12-31|||")}));
    }
};

// Builds main() on a QCoreApplication, which is enough because no test here needs widgets.
QTEST_GUILESS_MAIN(TestImportTable)
#include "TestImportTable.moc"
