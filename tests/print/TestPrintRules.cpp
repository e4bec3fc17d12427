/*
 * Checks the pure print rules and the lazily read record list model. Data rows map each level to
 * its default label and report kind, and map start-position text to a row and column or to a
 * refusal. A fixed RecordRow shows which names each kind keeps. The list test drives
 * PrintRecordList through a counting reader lambda, so the number and size of reads, the page cap,
 * deleted rows and a single readFailed signal can all be seen. A last reset switches the list to
 * rows held in memory.
 */
#include "print/PrintRecordList.h"
#include "print/PrintRules.h"

#include <QSignalSpy>
#include <QTest>

using namespace dossaro;
using namespace dossaro::print_rules;

// Registers Level as a metatype so that QTest::addColumn<Level> and QFETCH can carry it in data
// rows.
Q_DECLARE_METATYPE(dossaro::Level)

class TestPrintRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void defaultKindByLevelAndTab_data()
    {
        // Kinds are given as ints. The labels column is what defaultKind gives on the label tab,
        // and the report column is what it gives off it, which must also match reportKindFor.
        QTest::addColumn<Level>("level");
        QTest::addColumn<int>("labels");
        QTest::addColumn<int>("report");
        // The root takes the same kinds as a file folder or a document: label kind 0 and report
        // kind 7.
        QTest::newRow("root") << Level::Root << 0 << 7;
        QTest::newRow("folder owner") << Level::FolderOwner << 3 << 4;
        QTest::newRow("file cabinet") << Level::FileCabinet << 2 << 5;
        QTest::newRow("hanging folder") << Level::HangingFolder << 1 << 6;
        QTest::newRow("file folder") << Level::FileFolder << 0 << 7;
        QTest::newRow("document") << Level::Document << 0 << 7;
    }
    void defaultKindByLevelAndTab()
    {
        QFETCH(Level, level);
        QFETCH(int, labels);
        QFETCH(int, report);
        // The bool picks the tab, true for labels and false for reports.
        QCOMPARE(int(defaultKind(level, true)), labels);
        QCOMPARE(int(defaultKind(level, false)), report);
        QCOMPARE(int(reportKindFor(level)), report);
    }

    void startPosition_data()
    {
        // Row and column come in as the text typed in the boxes. The expected value is the parsed
        // pair, or "refused" when startPosition returns no value.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("expected"); // "row,column" or "refused"
        QTest::newRow("first label") << 0 << QStringLiteral("0") << QStringLiteral("0") << QStringLiteral("0,0");
        QTest::newRow("last label of 5160") << 0 << QStringLiteral("9") << QStringLiteral("2") << QStringLiteral("9,2");
        // Kind 0 allows columns 0 to 2, so column 3 is refused. Kind 3 stops at row 4, so row 5 is
        // refused.
        QTest::newRow("column beyond 5160")
            << 0 << QStringLiteral("9") << QStringLiteral("3") << QStringLiteral("refused");
        QTest::newRow("last row of 5266") << 1 << QStringLiteral("14") << QStringLiteral("1") << QStringLiteral("14,1");
        QTest::newRow("row beyond 5371") << 3 << QStringLiteral("5") << QStringLiteral("0")
                                         << QStringLiteral("refused");
        // Negative, fractional and empty text are each refused, not clamped.
        QTest::newRow("negative") << 2 << QStringLiteral("-1") << QStringLiteral("0") << QStringLiteral("refused");
        QTest::newRow("fraction") << 2 << QStringLiteral("1.5") << QStringLiteral("0") << QStringLiteral("refused");
        QTest::newRow("empty column") << 2 << QStringLiteral("1") << QString() << QStringLiteral("refused");
        // Kind 5 is a report, so it takes any text, even text that does not parse, and starts at
        // 0,0.
        QTest::newRow("a report ignores both") << 5 << QStringLiteral("x") << QString() << QStringLiteral("0,0");
    }
    void startPosition()
    {
        QFETCH(int, kind);
        QFETCH(QString, row);
        QFETCH(QString, column);
        QFETCH(QString, expected);
        // Turning both outcomes into one string lets a single QCOMPARE check a position and a
        // refusal alike.
        const auto position = print_rules::startPosition(static_cast<PrintKind>(kind), row, column);
        const QString got =
            position ? QStringLiteral("%1,%2").arg(position->row).arg(position->column) : QStringLiteral("refused");
        QCOMPARE(got, expected);
    }

    // A listed row stands for the entry the kind prints, with only the names of that level and above.
    void recordForEachKind()
    {
        // The first member holds the five names from owner down to document. "YES", the date and
        // "c" come back as Active_Document, Document_Date and Comments.
        RecordRow row{
            {QStringLiteral("O"), QStringLiteral("C"), QStringLiteral("H"), QStringLiteral("F"), QStringLiteral("d")},
            QStringLiteral("YES"),
            QDate(2020, 1, 2),
            QStringLiteral("c")};
        const RecordData cabinet = recordForRow(PrintKind::FileCabinetLabel, row);
        QCOMPARE(cabinet.Level, Level::FileCabinet);
        QCOMPARE(cabinet.File_Cabinet, QStringLiteral("C"));
        // A cabinet label keeps the cabinet name and drops the hanging folder and everything below
        // it.
        QVERIFY(cabinet.Hanging_Folder.isEmpty());
        const RecordData folder = recordForRow(PrintKind::FileFolderLabel, row);
        QCOMPARE(folder.Level, Level::FileFolder);
        QCOMPARE(folder.File_Folder, QStringLiteral("F"));
        QVERIFY(folder.Document.isEmpty());
        const RecordData document = recordForRow(PrintKind::DocumentLabel, row);
        QCOMPARE(document.Level, Level::Document);
        QCOMPARE(document.Document_Date, QDate(2020, 1, 2));
        QCOMPARE(document.Active_Document, QStringLiteral("YES"));
        QCOMPARE(document.Comments, QStringLiteral("c"));
        // The date cell is month first: 2 January 2020 is shown as 01/02/2020.
        QCOMPARE(recordListCells(PrintKind::DocumentLabel, row),
                 (QStringList{QStringLiteral("O"), QStringLiteral("C"), QStringLiteral("H"), QStringLiteral("F"),
                              QStringLiteral("d"), QStringLiteral("YES"), QStringLiteral("01/02/2020"),
                              QStringLiteral("c")}));
        // A hanging folder label lists only three cells: owner, cabinet and hanging folder.
        QCOMPARE(recordListCells(PrintKind::HangingFolderLabel, row),
                 (QStringList{QStringLiteral("O"), QStringLiteral("C"), QStringLiteral("H")}));
    }

    // A list kept by its rows' numbers reads the page of a row shown, keeps a few pages, reads a selection at once,
    // shows a row deleted since as empty, and says once that a read failed.
    void recordListReadsRowsAsShown()
    {
        // Two pages more than the cache keeps, so reading every page forces older pages out.
        const int count = PrintRecordList::kPageRows * (PrintRecordList::kKeptPages + 2);
        PrintListRows rows;
        // byCounter means each row is named by a counter and fetched through the reader, not held
        // directly.
        rows.byCounter = true;
        for (int at = 0; at < count; ++at) {
            // Numbers not in row order; 7 is deleted.
            rows.counters << qint64(count - at) * 10 + (at == 3 ? 7 : 0);
        }
        // readSizes records how many counters each reader call asked for. Setting fail makes the
        // reader report an error.
        QList<int> readSizes;
        bool fail = false;
        const auto reader = [&](const QList<qint64>& counters, QHash<qint64, RecordRow>* read, EngineError* error) {
            readSizes << int(counters.size());
            if (fail) {
                error->description = QStringLiteral("gone");
                return false;
            }
            for (const qint64 counter : counters) {
                // Only multiples of 10 exist. Row 3's counter ends in 7, so it is left out of the
                // result and reads as a deleted row.
                if (counter % 10 == 0) {
                    RecordRow row;
                    row.Folder_Owner = QStringLiteral("O");
                    row.Document = QString::number(counter);
                    read->insert(counter, row);
                }
            }
            return true;
        };
        PrintRecordList list;
        QSignalSpy failed(&list, &PrintRecordList::readFailed);
        list.reset(PrintKind::DocumentLabel, rows, reader);
        // reset reads nothing yet. The row count comes from the counter list, and no row is built
        // until it is shown.
        QCOMPARE(list.rowCount(), count);
        QCOMPARE(list.builtRows(), 0);
        // Column 4 shows Document, which the reader sets to the counter, so row 1 shows (count -
        // 1) * 10. Showing it reads one whole page.
        QCOMPARE(list.data(list.index(1, 4), Qt::DisplayRole).toString(), QString::number((count - 1) * 10));
        QCOMPARE(readSizes, QList<int>{PrintRecordList::kPageRows});
        // Row 2 is on the page already read, so there is no second read.
        QCOMPARE(list.data(list.index(2, 4), Qt::DisplayRole).toString(), QString::number((count - 2) * 10));
        QCOMPARE(readSizes.size(), 1);
        // Row 3's counter was not returned, so its cells are empty.
        QVERIFY(list.data(list.index(3, 0), Qt::DisplayRole).toString().isEmpty());
        // Touching the first row of pages 1 to kKeptPages + 1 reads more pages than the cache
        // keeps. The built rows therefore stay capped at kKeptPages pages.
        for (int page = 1; page <= PrintRecordList::kKeptPages + 1; ++page) {
            QVERIFY(!list.data(list.index(page * PrintRecordList::kPageRows, 0), Qt::DisplayRole).toString().isEmpty());
        }
        QVERIFY(list.builtRows() <= PrintRecordList::kPageRows * PrintRecordList::kKeptPages);
        readSizes.clear();
        // rowsAt returns rows in the order asked. The last row has counter 10, row 3 is empty, and
        // row 0 has count * 10.
        const QList<RecordRow> selected = list.rowsAt({count - 1, 3, 0});
        QCOMPARE(selected.size(), 3);
        QCOMPARE(selected[0].Document, QStringLiteral("10"));
        QVERIFY(selected[1].Folder_Owner.isEmpty());
        QCOMPARE(selected[2].Document, QString::number(count * 10));
        QCOMPARE(list.rowAt(count - 1).Document, QStringLiteral("10"));
        QCOMPARE(failed.count(), 0);
        // With the reader failing, a fresh reset gives empty rows through both data and rowsAt,
        // yet readFailed is emitted only once.
        fail = true;
        list.reset(PrintKind::DocumentLabel, rows, reader);
        QVERIFY(list.data(list.index(0, 0), Qt::DisplayRole).toString().isEmpty());
        QVERIFY(list.rowsAt({count - 1}).first().Folder_Owner.isEmpty());
        QCOMPARE(failed.count(), 1);
        // Rows kept as rows are the rows.
        RecordRow kept;
        kept.Folder_Owner = QStringLiteral("K");
        // The overload that takes RecordRows holds them as given and uses no reader.
        list.reset(PrintKind::DocumentLabel, QList<RecordRow>{kept});
        QCOMPARE(list.rowCount(), 1);
        QCOMPARE(list.rowAt(0).Folder_Owner, QStringLiteral("K"));
        QCOMPARE(list.data(list.index(0, 0), Qt::DisplayRole).toString(), QStringLiteral("K"));
    }
};

QTEST_MAIN(TestPrintRules)
#include "TestPrintRules.moc"
