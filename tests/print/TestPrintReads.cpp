/*
 * Checks the print reads against one small table built in initTestCase: the record list, the label
 * rows, the list kept by row counters, the index reports, stored dates and a failing read. Rows
 * are added by display name and stored encoded, so every read has to decode them. describe()
 * flattens a row into a slash path plus details, so the expected results can be written as
 * strings. init() clears all marks before each test, and tests that add rows remove them with
 * scope guards, leaving the shared table unchanged. The kind is an int: 0 to 3 select documents,
 * file folders, hanging folders and cabinets, and 4 to 7 select the index reports.
 */
#include "db/Database.h"
#include "db/PrintReads.h"
#include "db/RecordStatements.h"
#include "support/RowHelpers.h"
#include "support/TestProgramFolder.h"

#include <QScopeGuard>
#include <QTest>

using namespace dossaro;
using namespace dossaro::test;

// Registers PrintRange with Qt's meta-type system.
Q_DECLARE_METATYPE(dossaro::PrintRange)

namespace {

// A row as "owner/cabinet/hanging/folder/document|active|yyyy-MM-dd|comments", the details only when any is set.
QString describe(const RecordRow& row)
{
    // All five names are always joined, empty ones included, so the number of trailing slashes
    // shows the level. For example, a cabinet row reads "O'Neil/Home///".
    QString text =
        QStringList{row.Folder_Owner, row.File_Cabinet, row.Hanging_Folder, row.File_Folder, row.Document}.join(
            QLatin1Char('/'));
    // Any one detail adds all three fields. Zed's receipt, with no comments, reads
    // "...Receipt|NO|2021-01-01|", and rows without details stay bare paths.
    if (!row.Active_Document.isEmpty() || row.Document_Date.isValid() || !row.Comments.isEmpty()) {
        text += QLatin1Char('|') + row.Active_Document + QLatin1Char('|') + row.Document_Date.toString(Qt::ISODate) +
                QLatin1Char('|') + row.Comments;
    }
    return text;
}

QStringList describeAll(const QList<RecordRow>& rows)
{
    QStringList texts;
    for (const RecordRow& row : rows) {
        texts << describe(row);
    }
    return texts;
}

// Takes its argument by value, so only the copy is sorted. It is used where the order is not under
// test.
QStringList sorted(QStringList texts)
{
    texts.sort();
    return texts;
}

} // namespace

class TestPrintReads : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Built once for the whole class. Every data row below depends on these exact rows, including
    // the two Receipt rows in 2020 and Zed's matching names.
    void initTestCase()
    {
        m_folder = std::make_unique<TestProgramFolder>();
        // Display names, stored encoded. "Receipt" twice in one folder (two rows), and again under another owner.
        const QList<QStringList> rows = {
            {QStringLiteral("O'Neil")},
            {QStringLiteral("O'Neil/Home")},
            {QStringLiteral("O'Neil/Home/Taxes")},
            {QStringLiteral("O'Neil/Home/Taxes/2020")},
            {QStringLiteral("O'Neil/Home/Taxes/2020/Form [A]"), QStringLiteral("2020-04-01"), QStringLiteral("YES"),
             QStringLiteral("paid")},
            {QStringLiteral("O'Neil/Home/Taxes/2020/Receipt"), QStringLiteral("2020-04-02"), QStringLiteral("NO"),
             QStringLiteral("it's late")},
            {QStringLiteral("O'Neil/Home/Taxes/2020/Receipt"), QStringLiteral("2020-04-03"), QStringLiteral("YES"),
             QStringLiteral("copy")},
            {QStringLiteral("O'Neil/Home/Taxes/2021")},
            {QStringLiteral("O'Neil/Home/Bills")},
            {QStringLiteral("O'Neil/Work")},
            {QStringLiteral("Zed")},
            {QStringLiteral("Zed/Home/Taxes/2020/Receipt"), QStringLiteral("2021-01-01"), QStringLiteral("NO"),
             QString()},
            {QStringLiteral("Lone")},
        };
        QVERIFY(addStoredRows(*m_folder, rows, NameForm::Display));
        // The stored form really is encoded, so that decoding is what the reads show.
        QCOMPARE(m_folder->count(QStringLiteral("SELECT COUNT(*) FROM Records WHERE Folder_Owner = 'O''Neil'")), 0);
    }

    // Releases the folder after the last test.
    void cleanupTestCase() { m_folder.reset(); }

    // Runs before each test because markedRows and reports leave marks set.
    void init() { QVERIFY(m_folder->exec(QStringLiteral("UPDATE Records SET Record_Marked = 0"))); }

    void recordList_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("expected");

        const QString form = QStringLiteral("O'Neil/Home/Taxes/2020/Form [A]|YES|2020-04-01|paid");
        const QString late = QStringLiteral("O'Neil/Home/Taxes/2020/Receipt|NO|2020-04-02|it's late");
        const QString copy = QStringLiteral("O'Neil/Home/Taxes/2020/Receipt|YES|2020-04-03|copy");
        // An entry listed with the kind one level below it gives its children, one row each. The
        // owner at kind 3 gives its two cabinets.
        QTest::newRow("owner lists cabinets")
            << QStringLiteral("O'Neil") << 3
            << QStringList{QStringLiteral("O'Neil/Home///"), QStringLiteral("O'Neil/Work///")};
        QTest::newRow("cabinet lists hanging folders")
            << QStringLiteral("O'Neil/Home") << 2
            << QStringList{QStringLiteral("O'Neil/Home/Bills//"), QStringLiteral("O'Neil/Home/Taxes//")};
        QTest::newRow("hanging folder lists file folders")
            << QStringLiteral("O'Neil/Home/Taxes") << 1
            << QStringList{QStringLiteral("O'Neil/Home/Taxes/2020/"), QStringLiteral("O'Neil/Home/Taxes/2021/")};
        // Documents are listed row by row: the two receipts are two rows.
        QTest::newRow("file folder lists every document row")
            << QStringLiteral("O'Neil/Home/Taxes/2020") << 0 << QStringList{form, late, copy};
        // Zed's folders carry the same names as O'Neil's, but the owner differs, so only Zed's one
        // receipt comes back.
        QTest::newRow("other owner's names do not match")
            << QStringLiteral("Zed/Home/Taxes/2020") << 0
            << QStringList{QStringLiteral("Zed/Home/Taxes/2020/Receipt|NO|2021-01-01|")};
        // An owner with nothing under it gives an empty list, and the read still succeeds.
        QTest::newRow("owner without cabinets") << QStringLiteral("Lone") << 3 << QStringList{};
        // A report kind gives no record list, but the read still succeeds.
        QTest::newRow("report kind lists nothing") << QStringLiteral("O'Neil") << 4 << QStringList{};
    }

    // Both sides are sorted because order is covered by listedInNameOrder. This test only checks
    // which rows come back and that the error stays clear.
    void recordList()
    {
        QFETCH(QString, entry);
        QFETCH(int, kind);
        QFETCH(QStringList, expected);
        QList<RecordRow> rows;
        EngineError error;
        QVERIFY(readPrintRecordList(entryAt(entry), kind, &rows, &error));
        QVERIFY(!error.isError());
        QCOMPARE(sorted(describeAll(rows)), sorted(expected));
    }

    // The record list and the labels come in name order on either engine, whatever order the rows were added in
    // ("Bills" after "Taxes"); a document's rows keep the order they were added in.
    void listedInNameOrder_data()
    {
        QTest::addColumn<bool>("labels");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("record list of hanging folders")
            << false << 2 << QStringLiteral("O'Neil/Home")
            << QStringList{QStringLiteral("O'Neil/Home/Bills//"), QStringLiteral("O'Neil/Home/Taxes//")};
        QTest::newRow("record list of documents")
            << false << 0 << QStringLiteral("O'Neil/Home/Taxes/2020")
            << QStringList{QStringLiteral("O'Neil/Home/Taxes/2020/Form [A]|YES|2020-04-01|paid"),
                           QStringLiteral("O'Neil/Home/Taxes/2020/Receipt|NO|2020-04-02|it's late"),
                           QStringLiteral("O'Neil/Home/Taxes/2020/Receipt|YES|2020-04-03|copy")};
        QTest::newRow("hanging folder labels")
            << true << 2 << QStringLiteral("O'Neil/Home")
            << QStringList{QStringLiteral("/Home/Bills//"), QStringLiteral("/Home/Taxes//")};
        QTest::newRow("cabinet labels") << true << 3 << QStringLiteral("O'Neil")
                                        << QStringList{QStringLiteral("/Home///"), QStringLiteral("/Work///")};
    }

    void listedInNameOrder()
    {
        QFETCH(bool, labels);
        QFETCH(int, kind);
        QFETCH(QString, entry);
        QFETCH(QStringList, expected);
        if (m_folder->onServer()) {
            // A server hands rows out in hash or table order when it neither sorts nor follows an index, as it
            // chooses to on a large table; made so here for a small one.
            for (const char* setting :
                 {"enable_sort", "enable_indexscan", "enable_indexonlyscan", "enable_bitmapscan"}) {
                // The database's name is quoted as an identifier by format's %I, and %1 is filled
                // by QString::arg before the SQL is sent, once per planner setting.
                QVERIFY(m_folder->exec(QStringLiteral("DO $$ BEGIN EXECUTE format('ALTER DATABASE %I SET %s = off',"
                                                      " current_database(), '%1'); END $$")
                                           .arg(QLatin1String(setting))));
            }
        }
        // The guard resets every setting of the database however the test ends, including an early
        // return from a failed QVERIFY, so later tests get their usual plans.
        const auto sortAgain = qScopeGuard([this] {
            if (m_folder->onServer()) {
                m_folder->exec(QStringLiteral(
                    "DO $$ BEGIN EXECUTE format('ALTER DATABASE %I RESET ALL', current_database()); END $$"));
            }
        });
        QList<RecordRow> rows;
        EngineError error;
        // Compared without sorting, because the order itself is under test.
        QVERIFY(labels ? readPrintRows(kind, PrintRange::All, entryAt(entry), &rows, &error)
                       : readPrintRecordList(entryAt(entry), kind, &rows, &error));
        QCOMPARE(describeAll(rows), expected);
    }

    // The root and a document list every row of the table, the higher levels' rows with empty document columns.
    void recordListOfRootAndDocument_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::newRow("root") << QString();
        QTest::newRow("document") << QStringLiteral("O'Neil/Home/Taxes/2020/Receipt");
    }

    void recordListOfRootAndDocument()
    {
        QFETCH(QString, entry);
        QList<RecordRow> rows;
        // The error pointer is null here, and the read is still expected to succeed.
        QVERIFY(readPrintRecordList(entryAt(entry), 0, &rows, nullptr));
        // count() with no query is compared as the number of rows in the table. The list must be
        // that long, with "O'Neil/Home///" and a document row both present.
        QCOMPARE(rows.size(), m_folder->count());
        QVERIFY(describeAll(rows).contains(QStringLiteral("O'Neil/Home///")));
        QVERIFY(describeAll(rows).contains(QStringLiteral("O'Neil/Home/Taxes/2020/Receipt|NO|2020-04-02|it's late")));
    }

    // The list kept by its rows' numbers reads the same rows in the same order, with the same codes, as the list read
    // whole: the file's numbers come in the order of the path index or of the table, as its rows do.
    void listKeptByNumbers_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("kind");
        QTest::newRow("root") << QString() << 0;
        QTest::newRow("owner, rows added out of name order") << QStringLiteral("O'Neil") << 0;
        QTest::newRow("cabinet") << QStringLiteral("O'Neil/Home") << 0;
        QTest::newRow("file folder, a name on two rows") << QStringLiteral("O'Neil/Home/Taxes/2020") << 0;
        QTest::newRow("document") << QStringLiteral("O'Neil/Home/Taxes/2020/Receipt") << 0;
        QTest::newRow("folder kind") << QStringLiteral("O'Neil/Home") << 2;
    }

    void listKeptByNumbers()
    {
        QFETCH(QString, entry);
        QFETCH(int, kind);
        // A folder named in another letter case, and a document added after the others, out of their order.
        QVERIFY(addStoredRows(*m_folder,
                              {{QStringLiteral("O'Neil/HOME/Alpha/1/Later [B]"), QStringLiteral("2022-01-01"),
                                QStringLiteral("NO"), QStringLiteral("50% #1")},
                               {QStringLiteral("O'Neil/Home/Taxes/2020/Bill"), QStringLiteral("2022-01-02"),
                                QStringLiteral("YES"), QString()}},
                              NameForm::Display));
        // Each data row adds the two rows again, so the guard deletes them by their stored
        // document names once the row ends.
        const auto removeThem = qScopeGuard([this] {
            m_folder->exec(QStringLiteral("DELETE FROM Records WHERE Document IN ('Later ch91Bch93', 'Bill')"));
        });
        QList<RecordRow> whole;
        EngineError error;
        // The whole list is read first and is the reference for both the order and the fields.
        QVERIFY(readPrintRecordList(entryAt(entry), kind, &whole, &error));
        PrintListRows list;
        QVERIFY(readPrintListRows(entryAt(entry), kind, &list, &error));
        QVERIFY(!error.isError());
        QCOMPARE(list.size(), whole.size());
        // Rows are expected to be kept by counter only for kind 0 on the file engine. On a server,
        // or for any other kind, they come whole in list.rows.
        QCOMPARE(list.byCounter, kind == 0 && !m_folder->onServer());
        QList<RecordRow> rows = list.rows;
        // In the counter case, the rows fetched by counter are appended to list.rows in the
        // counters' order. Their order must then match the whole list row for row.
        if (list.byCounter) {
            QHash<qint64, RecordRow> read;
            // A row deleted since is missing.
            QVERIFY(readRecordListRows(list.counters + QList<qint64>{999999}, &read, &error));
            // The read map is keyed by counter, so 999999 adds no entry and the size equals the
            // number of real counters.
            QCOMPARE(read.size(), list.counters.size());
            for (const qint64 counter : std::as_const(list.counters)) {
                rows << read.value(counter);
            }
        }
        QCOMPARE(describeAll(rows), describeAll(whole));
        // Entry codes and the stored date text are compared too, because describe() leaves them
        // out.
        for (qsizetype at = 0; at < rows.size(); ++at) {
            QCOMPARE(rows[at].Entry_Code, whole[at].Entry_Code);
            QCOMPARE(rows[at].storedDateText, whole[at].storedDateText);
        }
    }

    void printRows_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QStringList>("expected");

        // Labels select their own names without the owner; a document's name prints once however many rows it has.
        QTest::newRow("document labels") << 0 << QStringLiteral("O'Neil/Home/Taxes/2020")
                                         << QStringList{QStringLiteral("/Home/Taxes/2020/Form [A]"),
                                                        QStringLiteral("/Home/Taxes/2020/Receipt")};
        QTest::newRow("file folder labels")
            << 1 << QStringLiteral("O'Neil/Home/Taxes")
            << QStringList{QStringLiteral("/Home/Taxes/2020/"), QStringLiteral("/Home/Taxes/2021/")};
        QTest::newRow("hanging folder labels")
            << 2 << QStringLiteral("O'Neil/Home")
            << QStringList{QStringLiteral("/Home/Bills//"), QStringLiteral("/Home/Taxes//")};
        QTest::newRow("cabinet labels") << 3 << QStringLiteral("O'Neil")
                                        << QStringList{QStringLiteral("/Home///"), QStringLiteral("/Work///")};
        // The root's names are empty and match no row.
        for (int kind = 0; kind <= 3; ++kind) {
            // With an empty entry, every name the kind selects is empty, so kinds 0 to 3 each give
            // an empty result.
            QTest::addRow("labels of the root, kind %d", kind) << kind << QString() << QStringList{};
        }
        // A kind below the entry's level needs names the entry does not have.
        QTest::newRow("document labels of a cabinet") << 0 << QStringLiteral("O'Neil/Home") << QStringList{};
        // Lone has no cabinet rows, so cabinet labels come back empty.
        QTest::newRow("cabinet labels of an owner without") << 3 << QStringLiteral("Lone") << QStringList{};
    }

    void printRows()
    {
        QFETCH(int, kind);
        QFETCH(QString, entry);
        QFETCH(QStringList, expected);
        QList<RecordRow> rows;
        EngineError error;
        QVERIFY(readPrintRows(kind, PrintRange::All, entryAt(entry), &rows, &error));
        QCOMPARE(sorted(describeAll(rows)), sorted(expected));
    }

    // Marked rows, distinct over what the kind selects: the receipts of two owners are one label.
    void markedRows_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("documents") << 0 << QStringList{QStringLiteral("/Home/Taxes/2020/Receipt")};
        QTest::newRow("file folders") << 1 << QStringList{QStringLiteral("/Home/Taxes/2020/")};
        QTest::newRow("hanging folders") << 2 << QStringList{QStringLiteral("/Home/Taxes//")};
        QTest::newRow("cabinets") << 3 << QStringList{QStringLiteral("/Home///")};
    }

    void markedRows()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, expected);
        // Marks the Receipt rows of both owners: the two in O'Neil's 2020 folder and Zed's. Labels
        // drop the owner and are distinct, so each kind expects exactly one row.
        QVERIFY(m_folder->exec(QStringLiteral("UPDATE Records SET Record_Marked = 1 WHERE Document = 'Receipt'")));
        QList<RecordRow> rows;
        // The entry plays no part in marked rows.
        QVERIFY(readPrintRows(kind, PrintRange::Marked, entryAt(QStringLiteral("Lone")), &rows, nullptr));
        QCOMPARE(describeAll(rows), expected);

        // With every mark cleared, the same read must succeed and give nothing.
        QVERIFY(m_folder->exec(QStringLiteral("UPDATE Records SET Record_Marked = 0")));
        QVERIFY(readPrintRows(kind, PrintRange::Marked, entryAt(QStringLiteral("Lone")), &rows, nullptr));
        QVERIFY(rows.isEmpty());
    }

    void reports_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QStringList>("expected");

        // Report rows are expected with an empty active flag and an empty date, keeping only the
        // comments, e.g. "|||paid".
        const QString form = QStringLiteral("O'Neil/Home/Taxes/2020/Form [A]|||paid");
        const QString late = QStringLiteral("O'Neil/Home/Taxes/2020/Receipt|||it's late");
        const QString copy = QStringLiteral("O'Neil/Home/Taxes/2020/Receipt|||copy");
        // Ordered by the listed level, then the levels below it; the entry's own row is left out.
        QTest::newRow("cabinet index") << 4 << QStringLiteral("O'Neil")
                                       << QStringList{QStringLiteral("O'Neil/Home///"),
                                                      QStringLiteral("O'Neil/Home/Bills//"),
                                                      QStringLiteral("O'Neil/Home/Taxes//"),
                                                      QStringLiteral("O'Neil/Home/Taxes/2020/"),
                                                      form,
                                                      late,
                                                      copy,
                                                      QStringLiteral("O'Neil/Home/Taxes/2021/"),
                                                      QStringLiteral("O'Neil/Work///")};
        QTest::newRow("hanging folder index") << 5 << QStringLiteral("O'Neil/Home")
                                              << QStringList{QStringLiteral("O'Neil/Home/Bills//"),
                                                             QStringLiteral("O'Neil/Home/Taxes//"),
                                                             QStringLiteral("O'Neil/Home/Taxes/2020/"),
                                                             form,
                                                             late,
                                                             copy,
                                                             QStringLiteral("O'Neil/Home/Taxes/2021/")};
        QTest::newRow("file folder index") << 6 << QStringLiteral("O'Neil/Home/Taxes")
                                           << QStringList{QStringLiteral("O'Neil/Home/Taxes/2020/"), form, late, copy,
                                                          QStringLiteral("O'Neil/Home/Taxes/2021/")};
        QTest::newRow("document index") << 7 << QStringLiteral("O'Neil/Home/Taxes/2020")
                                        << QStringList{form, late, copy};
        // An owner with no cabinets gives an empty report.
        QTest::newRow("owner without cabinets") << 4 << QStringLiteral("Lone") << QStringList{};
        // The root at kind 7 gives no report rows.
        QTest::newRow("root") << 7 << QString() << QStringList{};
    }

    void reports()
    {
        QFETCH(int, kind);
        QFETCH(QString, entry);
        QFETCH(QStringList, expected);
        QList<RecordRow> rows;
        // Marks do not matter to reports.
        QVERIFY(m_folder->exec(QStringLiteral("UPDATE Records SET Record_Marked = 1")));
        // Every row is marked and the range is Marked, yet the results exclude the entry's own row
        // and rows of other branches.
        QVERIFY(readPrintRows(kind, PrintRange::Marked, entryAt(entry), &rows, nullptr));
        QCOMPARE(describeAll(rows), expected);
    }

    void storedDatesGiveTheirDay()
    {
        // However a date was stored, a row shows the day its first ten characters read as, in rows whose dates
        // repeat and change.
        const QStringList dates = {QStringLiteral("2020-04-01"),          QStringLiteral("2020-04-01"),
                                   QStringLiteral("2020-04-01 10:30:00"), QStringLiteral("2020-04-01T10:30:00"),
                                   QStringLiteral("2020-04-011"),         QStringLiteral("2020-13-01"),
                                   QStringLiteral("2021-02-29"),          QStringLiteral("0000-01-01"),
                                   QStringLiteral("2020/04/02"),          QStringLiteral("2020-4-2"),
                                   QStringLiteral("+2020-04-01"),         QStringLiteral("April 1"),
                                   QStringLiteral("2020-04-01")};
        QList<QStringList> rows;
        for (qsizetype at = 0; at < dates.size(); ++at) {
            // Documents are named d10 to d22, all two digits, so name order matches the order they
            // were added. With d2 beside d10, d10 would sort first.
            rows << QStringList{QStringLiteral("Dated/Box/Hang/Folder/d") + QString::number(at + 10), dates[at],
                                QStringLiteral("YES"), QString()};
        }
        QVERIFY(addStoredRows(*m_folder, rows, NameForm::Display));
        const auto removeThem =
            qScopeGuard([this] { m_folder->exec(QStringLiteral("DELETE FROM Records WHERE Folder_Owner = 'Dated'")); });
        QList<RecordRow> read;
        EngineError error;
        QVERIFY(readPrintRecordList(entryAt(QStringLiteral("Dated/Box/Hang/Folder")), 0, &read, &error));
        // Every date, repeated, malformed or not, still gives one row, so none is dropped.
        QCOMPARE(read.size(), dates.size());
        for (qsizetype at = 0; at < dates.size(); ++at) {
            // The list comes in name order, so read[at] lines up with dates[at].
            QCOMPARE(read[at].Document, QStringLiteral("d") + QString::number(at + 10));
            // record_sql::storedDay is the reference for how each stored text turns into a day.
            QCOMPARE(read[at].Document_Date, record_sql::storedDay(dates[at]));
        }
        // Two checks that do not rely on storedDay: the plain date gives 2020-04-01, and index 5,
        // "2020-13-01", has month 13 and gives an invalid date.
        QCOMPARE(read[0].Document_Date, QDate(2020, 4, 1));
        QVERIFY(!read[5].Document_Date.isValid());
    }

    void failedReadIsAnError()
    {
        // An empty program folder, held for the rest of the test, so the reads below have no data
        // to open.
        TestProgramFolder empty(false);
        if (filingServer()) {
            QSKIP("a program folder without its data files is the file's failure; the server's data is elsewhere");
        }
        // Starts with one row already in the list, so a failed read does not begin from an empty
        // list.
        QList<RecordRow> rows{RecordRow{}};
        EngineError error;
        QVERIFY(!readPrintRows(4, PrintRange::All, entryAt(QStringLiteral("O'Neil")), &rows, &error));
        QVERIFY(error.isError());
        QVERIFY(!readPrintRecordList(entryAt(QStringLiteral("O'Neil")), 3, &rows, &error));
        QVERIFY(error.isError());
        PrintListRows list;
        // Cleared so the last check sees only the error from readPrintListRows.
        error = {};
        QVERIFY(!readPrintListRows(entryAt(QStringLiteral("O'Neil")), 0, &list, &error));
        QVERIFY(error.isError());
    }

private:
    // Shared by every test: created in initTestCase and released in cleanupTestCase.
    std::unique_ptr<TestProgramFolder> m_folder;
};

// No widgets are used, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestPrintReads)
#include "TestPrintReads.moc"
