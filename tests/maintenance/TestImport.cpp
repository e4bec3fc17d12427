/*
 * Tests the import of spreadsheet rows into the filing records. Each test builds CSV text under
 * kHeader, reads it with readCsv and maps each header to an import field. It plans the import with
 * planImport, then passes the planned entries to importIntoFilingDatabase or
 * findPresentInFilingDatabase and checks counts, messages and stored rows. init and cleanup give
 * every test a fresh folder from RecordTestBase and an empty change journal, so undo and redo see
 * only that test's import. Other cases cover rollback on cancel or failure, an export and
 * re-import round trip, and entry codes that clash.
 */
#include "db/ChangeJournal.h"
#include "db/DatabaseAccess.h"
#include "db/RecordFixture.h"
#include "maintenance/CsvReader.h"
#include "maintenance/ImportTable.h"
#include "maintenance/TableExport.h"
#include "maintenance/TableImport.h"

#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace dossaro;
using namespace dossaro::test;

namespace {

// Columns compared in the checks; the expected rows show values joined by '|' and NULL written as
// <null>.
const QString kAllColumns =
    QStringLiteral("SELECT Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder, Document, Active_Document,"
                   " Document_Date, Comments, Document_Link_HadDocumentLink, Document_Link FROM Records");

// Header row of every CSV here; note Date comes before Active, the reverse of their order in
// kAllColumns.
const QByteArray kHeader =
    "Owner,Cabinet,Hanging Folder,File Folder,Document,Date,Active,Comments,Code,Electronic Version\n";

// One field per cell of the first row, with unknown headers ignored; removeFormulaGuard follows
// commaSeparated.
ImportSettings settingsFor(const SheetTable& table, bool commaSeparated)
{
    ImportSettings settings;
    for (const QString& header : table.rows.value(0)) {
        settings.fields << fieldOfHeader(header).value_or(ImportField::Ignore);
    }
    settings.removeFormulaGuard = commaSeparated;
    return settings;
}

// Returns the planned entries, or an empty list when the CSV cannot be read; read errors and plan
// problems are only logged.
QList<ImportEntry> entriesOf(const QByteArray& csv)
{
    SheetTable table;
    CsvDialect dialect;
    QString error;
    if (!readCsv(csv, &table, &dialect, &error)) {
        qWarning() << error;
        return {};
    }
    const ImportPlan plan = planImport(table, settingsFor(table, true));
    for (const ImportProblem& problem : plan.problems) {
        qWarning() << problem.line << problem.column << problem.reason;
    }
    return plan.entries;
}

// Sorted so the comparison does not depend on storage order.
QStringList sortedRows(const TestProgramFolder& folder, const QString& columns = kAllColumns)
{
    QStringList rows = folder.rows(columns);
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace

class TestImport : public QObject, RecordTestBase
{
    Q_OBJECT

private Q_SLOTS:
    // Clearing the journal both before and after keeps undo and redo steps from crossing between
    // tests.
    void init()
    {
        setUpFolder();
        setupEngineLogin();
        change_journal::clear();
    }
    void cleanup()
    {
        change_journal::clear();
        tearDownFolder();
    }

    void addsEntriesWithTheFoldersAboveThem()
    {
        const qint64 before = folder().count();
        const QList<ImportEntry> entries = entriesOf(kHeader + "a,b,h,f,d2,2021-03-04,NO,\"two\nlines\",D0000001,"
                                                               "/home/x/it's.pdf\n"
                                                               "E,,,,,,,,,\n"
                                                               "E,Empty,,,,,,,,\n"
                                                               "N,X,Y,Z,doc,03/04/2021,,,,\n"
                                                               "a,b,h,f,d1,,,,,\n"
                                                               "a,c,,,,,,,,\n");
        QCOMPARE(entries.size(), 6);
        const ImportResult result = importIntoFilingDatabase(entries, {});
        QCOMPARE(int(result.outcome), int(ImportOutcome::Done));
        // d2, E, E › Empty and the N path count as added; d1 and a › c are already present and
        // counted as skipped.
        QCOMPARE(result.counts.added, 4);
        QCOMPARE(result.counts.skipped, 2);
        QCOMPARE(result.counts.updated, 0);
        QCOMPARE(result.message, QStringLiteral("The import is complete: 4 entries added, 2 entries already present."));
        // Under folders already present the rows take their spelling; names are stored encoded.
        QCOMPARE(folder().rows(kAllColumns + QStringLiteral(" WHERE Counter > ? ORDER BY Counter"), {before}),
                 (QStringList{QStringLiteral("A|B|H|F|d2|NO|2021-03-04|two\nlines|1|/home/x/itch39s.pdf"),
                              QStringLiteral("E|<null>|<null>|<null>|<null>|<null>|<null>|<null>|0|<null>"),
                              QStringLiteral("E|Empty|<null>|<null>|<null>|<null>|<null>|<null>|0|<null>"),
                              QStringLiteral("N|<null>|<null>|<null>|<null>|<null>|<null>|<null>|0|<null>"),
                              QStringLiteral("N|X|<null>|<null>|<null>|<null>|<null>|<null>|0|<null>"),
                              QStringLiteral("N|X|Y|<null>|<null>|<null>|<null>|<null>|0|<null>"),
                              QStringLiteral("N|X|Y|Z|<null>|<null>|<null>|<null>|0|<null>"),
                              QStringLiteral("N|X|Y|Z|doc|YES|2021-03-04||0|<null>")}));
    }

    void presentEntriesAreFoundAsTheDatabaseComparesNames()
    {
        const QList<ImportEntry> entries = entriesOf(kHeader + "a,B,h,f,D1,,,,,\n"
                                                               "a,B,h,f,d9,,,,,\n"
                                                               "a,B,X,,,,,,,\n"
                                                               "d,b,,,,,,,,\n"
                                                               "a,,,,,,,,,\n");
        QList<bool> present;
        QString error;
        QVERIFY2(findPresentInFilingDatabase(entries, &present, nullptr, &error), qPrintable(error));
        // D1 matches d1 in spite of its case, d9 and hanging folder X are new, while d › b and the
        // owner a alone are present.
        QCOMPARE(present, (QList<bool>{true, false, false, true, true}));
    }

    void manyOwnersAreMatchedToo()
    {
        // Past a few owners the whole table is read instead of owner by owner: the same entries are found.
        QByteArray csv = kHeader + "a,b,h,f,d1,,,,,\nd,B,,,,,,,,\n";
        // Sixty new owners, each with one cabinet, to pass the point where owners are no longer
        // looked up one by one.
        for (int owner = 0; owner < 60; ++owner) {
            csv += "Owner " + QByteArray::number(owner) + ",Cabinet,,,,,,,,\n";
        }
        const QList<ImportEntry> entries = entriesOf(csv);
        const qint64 before = folder().count();
        QList<bool> present;
        QString error;
        QVERIFY(findPresentInFilingDatabase(entries, &present, nullptr, &error));
        // Only the first two lines are present.
        QCOMPARE(present.count(true), 2);
        const ImportResult result = importIntoFilingDatabase(entries, {});
        // Each new entry adds an owner and a cabinet, 120 rows in all, and one undo removes them
        // all.
        QCOMPARE(result.counts.added, 60);
        QCOMPARE(result.counts.skipped, 2);
        QCOMPARE(folder().count(), before + 120);
        QCOMPARE(change_journal::undoDescription(), QStringLiteral("Import"));
        QVERIFY(change_journal::undo());
        QCOMPARE(folder().count(), before);
    }

    void updateExisting_data()
    {
        QTest::addColumn<bool>("update");
        QTest::newRow("skipped") << false;
        QTest::newRow("updated") << true;
    }

    // With updateExisting off, the present entry is skipped and nothing changes. With it on, the
    // row takes the table's active flag, date, comments and link, with lowercase no stored as NO,
    // and no row is added.
    void updateExisting()
    {
        QFETCH(bool, update);
        const QStringList before = everything(folder());
        ImportOptions options;
        options.updateExisting = update;
        const ImportResult result =
            importIntoFilingDatabase(entriesOf(kHeader + "A,B,H,F,d1,2022-02-02,no,new,,/p/x.pdf\n"), options);
        QCOMPARE(int(result.outcome), int(ImportOutcome::Done));
        QCOMPARE(result.counts.updated, update ? 1 : 0);
        QCOMPARE(result.counts.skipped, update ? 0 : 1);
        if (!update) {
            QCOMPARE(everything(folder()), before);
            return;
        }
        QCOMPARE(folder().rows(kAllColumns + QStringLiteral(" WHERE Document = 'd1'")),
                 QStringList{QStringLiteral("A|B|H|F|d1|NO|2022-02-02|new|1|/p/x.pdf")});
        QCOMPARE(folder().count(), qint64(before.size()));
    }

    void cancelLeavesTheDatabaseAsItWas()
    {
        QByteArray csv = kHeader;
        // Six hundred lines give the import enough work to ask the cancel callback more than once.
        for (int i = 0; i < 600; ++i) {
            csv += "N,X,Y,Z,doc" + QByteArray::number(i) + ",,,,,\n";
        }
        const QStringList before = everything(folder());
        int asked = 0;
        ImportOptions options;
        // The first rows are written before the second question.
        options.cancelRequested = [&asked] {
            return ++asked > 1;
        };
        const ImportResult result = importIntoFilingDatabase(entriesOf(csv), options);
        QCOMPARE(int(result.outcome), int(ImportOutcome::Cancelled));
        QCOMPARE(result.message, QStringLiteral("The import was cancelled. The database is as it was before."));
        QVERIFY(asked > 1);
        // Rows written before the cancel are gone, and no undo step is recorded.
        QCOMPARE(everything(folder()), before);
        QCOMPARE(change_journal::undoDescription(), QString());
    }

    void failureLeavesTheDatabaseAsItWas()
    {
        const QStringList before = everything(folder());
        // Every INSERT is made to fail; the result must be Failed, carry the refusal text and
        // leave neither rows nor an undo step.
        failEvery(QStringLiteral("INSERT"));
        const ImportResult result = importIntoFilingDatabase(entriesOf(kHeader + "N,,,,,,,,,\nN,X,,,,,,,,\n"), {});
        QCOMPARE(int(result.outcome), int(ImportOutcome::Failed));
        QVERIFY2(result.message.contains(kRefusedByTest), qPrintable(result.message));
        QVERIFY(result.message.endsWith(QStringLiteral("The database is as it was before.")));
        QVERIFY(folder().stopFailing(QStringLiteral("INSERT")));
        QCOMPARE(everything(folder()), before);
        QCOMPARE(change_journal::undoDescription(), QString());
    }

    void isOneStepOfUndo()
    {
        const QStringList before = everything(folder());
        // Three entries add seven rows: N, X, Y, Z and doc, then d2 under the present A path, then
        // owner E.
        const ImportResult result = importIntoFilingDatabase(
            entriesOf(kHeader + "N,X,Y,Z,doc,,,,,\nA,B,H,F,d2,,,,,\nE,,,,,,,,,\n"), ImportOptions{});
        QCOMPARE(int(result.outcome), int(ImportOutcome::Done));
        const QStringList after = everything(folder());
        QCOMPARE(after.size(), before.size() + 7);
        QCOMPARE(change_journal::undoDescription(), QStringLiteral("Import"));
        // One undo restores the earlier rows; one redo brings back the same number of rows.
        QVERIFY(change_journal::undo());
        QCOMPARE(everything(folder()), before);
        QCOMPARE(change_journal::redoDescription(), QStringLiteral("Import"));
        QVERIFY(change_journal::redo());
        QCOMPARE(sortedRows(folder()).size(), after.size());
    }

    void exportImportsBackTheSameRows_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("CSV") << int(TableFormat::CommaSeparated);
        QTest::newRow("workbook") << int(TableFormat::Workbook);
    }

    void exportImportsBackTheSameRows()
    {
        QFETCH(int, format);
        // Texts a spreadsheet would run, an apostrophe of the user's own, line breaks, a link, an empty cabinet.
        addRow(folder(), QStringLiteral("A/B/H/F/=SUM(1)"), QDate(2019, 12, 31), QStringLiteral("NO"),
               QStringLiteral("line\r\nbreak\nand \"quotes\", commas"));
        addRow(folder(), QStringLiteral("A/B/H/F/ch39=x"), QDate(2001, 1, 1), QStringLiteral("YES"),
               QStringLiteral("-5"));
        // A name starting with +; below come non-ASCII names and names already in stored encoded
        // form, one level deeper each time.
        addRow(folder(), QStringLiteral("A/+plus"));
        for (const char* path : {"Zoë", "Zoë/Émile", "Zoë/Émile/ch39s", "Zoë/Émile/ch39s/ch91xch93"}) {
            addRow(folder(), QString::fromUtf8(path));
        }
        // Gives d1 a link and every row an entry code, so both columns travel through the export
        // and back.
        QVERIFY(folder().exec(QStringLiteral("UPDATE Records SET Document_Link_HadDocumentLink = 1,"
                                             " Document_Link = '/home/a/itch39s.pdf' WHERE Document = 'd1'")));
        QVERIFY(folder().exec(QStringLiteral("UPDATE Records SET Entry_Code = 7000 + Counter")));
        // Adds Entry_Code to the compared columns.
        const QString withCodes =
            QString(kAllColumns).replace(QStringLiteral(" FROM"), QStringLiteral(", Entry_Code FROM"));
        const QStringList before = sortedRows(folder(), withCodes);

        QTemporaryDir dir;
        const auto tableFormat = static_cast<TableFormat>(format);
        const QString path = dir.filePath(QStringLiteral("all.") + tableFormatExtension(tableFormat));
        const ExportResult exported = exportEntriesAsTable(tableFormat, path);
        QVERIFY2(exported.ok, qPrintable(exported.message));
        // One exported line per stored row.
        QCOMPARE(exported.lines, qint64(before.size()));

        // The table is emptied so every row must come back from the file.
        QVERIFY(folder().exec(QStringLiteral("DELETE FROM Records")));
        QCOMPARE(folder().count(), 0);
        ImportFile file;
        QString error;
        QVERIFY2(file.open(path, &error), qPrintable(error));
        SheetTable table;
        QVERIFY2(file.readSheet(0, &table, &error), qPrintable(error));
        QCOMPARE(table.rows.value(0), exportedHeaders());
        // Whether the formula guard is removed follows the kind of file opened, through
        // settingsFor.
        const ImportPlan plan = planImport(table, settingsFor(table, file.commaSeparated()));
        QCOMPARE(plan.problems.size(), 0);
        const ImportResult result = importIntoFilingDatabase(plan.entries, {});
        QCOMPARE(int(result.outcome), int(ImportOutcome::Done));
        QCOMPARE(result.counts.added, qint64(before.size()));
        // Same sorted rows, codes included, as before the export.
        QCOMPARE(sortedRows(folder(), withCodes), before);
    }

    void codesAreKeptUnlessTakenAndNeverGivenAgain()
    {
        addRow(folder(), QStringLiteral("Taken"));
        // Code 5 is taken by the owner Taken.
        QVERIFY(folder().exec(QStringLiteral("UPDATE Records SET Entry_Code = 5 WHERE Folder_Owner = 'Taken'")));
        // The preview refuses such codes; the import itself still meets them when another desk took one since, or
        // in entries put together from two tables.
        const QList<ImportEntry> entries = entriesOf(kHeader + "O,C1,,,,,,,D0000005,\n"
                                                               "O,C2,,,,,,,D0000900,\n") +
                                           entriesOf(kHeader + "O,C3,,,,,,,D0000900,\n"
                                                               "O,C4,,,,,,,,\n");
        // Planned from two tables apart, so C3 repeats C2's code D0000900 without either plan
        // seeing the clash.
        QCOMPARE(entries.size(), 4);
        const ImportResult result = importIntoFilingDatabase(entries, {});
        QCOMPARE(int(result.outcome), int(ImportOutcome::Done));
        const auto codeOf = [this](const char* cabinet) {
            return folder().count(QStringLiteral("SELECT Entry_Code FROM Records WHERE File_Cabinet = '") +
                                  QLatin1String(cabinet) + QStringLiteral("' AND File_Folder IS NULL"));
        };
        // The table's own code where it is free; a code another entry has, or an earlier row took, is given anew.
        QCOMPARE(codeOf("C2"), qint64(900));
        QVERIFY(codeOf("C1") > 900);
        QVERIFY(codeOf("C3") > 900);
        QVERIFY(codeOf("C4") > 900);
        // No two rows share a code.
        QCOMPARE(folder().count(QStringLiteral("SELECT COUNT(DISTINCT Entry_Code) FROM Records")),
                 folder().count(QStringLiteral("SELECT COUNT(*) FROM Records WHERE Entry_Code IS NOT NULL")));
        // The code counter has moved past every code the import handed out.
        QVERIFY(folder().count(QStringLiteral("SELECT Next_Code FROM Code_Counter")) >
                std::max({codeOf("C1"), codeOf("C3"), codeOf("C4")}));
    }

    void takenCodesAreRowsInErrorInThePreview_data()
    {
        QTest::addColumn<QByteArray>("rows");
        QTest::addColumn<QStringList>("problems");
        QTest::addColumn<QList<bool>>("present");
        // Each row gives the CSV lines, the expected problems as line|column|reason, and the
        // present flags left after refusal.
        QTest::newRow("free code") << QByteArray("O,C1,,,,,,,D0000900,\n") << QStringList() << QList<bool>{false};
        QTest::newRow("code of another entry")
            << QByteArray("O,C1,,,,,,,D0000005,\nO,C2,,,,,,,,\n")
            << QStringList{QStringLiteral("2|Code (I)|D0000005 is already used by Taken › Box")} << QList<bool>{false};
        // Lowercase d with code 7, held by document d1 under A › B › H › F; the message shortens
        // the middle of the path.
        QTest::newRow("code of a document, the path shortened")
            << QByteArray("O,C1,,,,,,,d0000007,\n")
            << QStringList{QStringLiteral("2|Code (I)|D0000007 is already used by A › B › … › d1")} << QList<bool>();
        QTest::newRow("code in the Trash")
            << QByteArray("O,C1,,,,,,,D0000006,\n")
            << QStringList{QStringLiteral("2|Code (I)|D0000006 is already used by Gone › Box (in the Trash)")}
            << QList<bool>();
        QTest::newRow("taken by an earlier line")
            << QByteArray("O,C1,,,,,,,D0000900,\nO,C2,,,,,,,D0000900,\nO,C3,,,,,,,d900,\n")
            << QStringList{QStringLiteral("3|Code (I)|D0000900 is used by line 2"),
                           QStringLiteral("4|Code (I)|D0000900 is used by line 2")}
            << QList<bool>{false};
        // A code on its own present entry is no clash.
        QTest::newRow("present with its own code") << QByteArray("A,B,H,F,d1,,,,D0000007,\nTaken,Box,,,,,,,D0000005,\n")
                                                   << QStringList() << QList<bool>{true, true};
        QTest::newRow("another prefix")
            << QByteArray("O,C1,,,,,,,X0000005,\n")
            << QStringList{QStringLiteral("2|Code (I)|The code \"X0000005\" begins with \"X\", not with this filing "
                                          "system's \"D\"")}
            << QList<bool>();
    }

    // Codes 5, 7 and 6 go to Taken › Box, document d1 and a Trash entry Gone › Box.
    // refuseTakenCodes then turns the clashes found by findPresentInFilingDatabase into problems.
    // It drops those entries together with their present flags.
    void takenCodesAreRowsInErrorInThePreview()
    {
        QFETCH(QByteArray, rows);
        QFETCH(QStringList, problems);
        QFETCH(QList<bool>, present);
        addRow(folder(), QStringLiteral("Taken/Box"));
        QVERIFY(folder().exec(QStringLiteral("UPDATE Records SET Entry_Code = 5 WHERE File_Cabinet = 'Box'")));
        QVERIFY(folder().exec(QStringLiteral("UPDATE Records SET Entry_Code = 7 WHERE Document = 'd1'")));
        // Trash rows are written directly so that a code held only in the Trash is covered.
        QVERIFY(folder().exec(QStringLiteral("INSERT INTO Trash (Trash_Id, Deleted_At, Entry_Level, Entry_Path)"
                                             " VALUES (1, '2024-01-01 00:00:00', 'File Cabinet', 'Gone/Box')")));
        QVERIFY(folder().exec(QStringLiteral("INSERT INTO Trash_Records (Trash_Id, Counter, Folder_Owner,"
                                             " File_Cabinet, Entry_Code) VALUES (1, 90000, 'Gone', 'Box', 6)")));
        SheetTable table;
        CsvDialect dialect;
        QString error;
        QVERIFY(readCsv(kHeader + rows, &table, &dialect, &error));
        ImportPlan plan = planImport(table, settingsFor(table, true));
        QList<bool> flags;
        QList<CodeClash> clashes;
        QVERIFY2(findPresentInFilingDatabase(plan.entries, &flags, &clashes, &error), qPrintable(error));
        refuseTakenCodes(&plan, &flags, clashes);
        QStringList found;
        for (const ImportProblem& problem : std::as_const(plan.problems)) {
            found << QString::number(problem.line) + QLatin1Char('|') + problem.column + QLatin1Char('|') +
                         problem.reason;
        }
        QCOMPARE(found, problems);
        QCOMPARE(flags, present);
        QCOMPARE(plan.entries.size(), present.size());
    }

    void aCodeOfAnotherPrefixIsARowInError()
    {
        SheetTable table;
        CsvDialect dialect;
        QString error;
        // A code with another prefix is already a problem at planImport, before any database
        // lookup, reported on the first data line.
        QVERIFY(readCsv(kHeader + "O,C1,,,,,,,X0000005,\n", &table, &dialect, &error));
        const ImportPlan plan = planImport(table, settingsFor(table, true));
        QCOMPARE(plan.problems.size(), 1);
        QCOMPARE(plan.problems.first().line, 2);
    }
};

// QTEST_MAIN builds a main function that runs each private slot; the moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestImport)
#include "TestImport.moc"
