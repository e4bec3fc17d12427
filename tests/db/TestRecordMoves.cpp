#include "db/RecordFixture.h"
#include "db/RecordOperations.h"
#include "support/OneProcessor.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <QThread>

#include <array>

#include <unistd.h>

using namespace dossaro;
using namespace dossaro::test;

namespace {

// Every row's stored path, a "*" appended when it is marked, sorted.
QStringList paths(const TestProgramFolder& folder)
{
    QStringList rows = table(folder).values();
    rows.sort();
    return rows;
}

QStringList sorted(QStringList rows)
{
    rows.sort();
    return rows;
}

constexpr int kLargePaste = 50000;
constexpr int kTargetDocuments = 1000;

// A file folder A/B/H/F of kLargePaste documents, marked, to be pasted into the hanging folder A/B/K, which already
// holds a file folder F with kTargetDocuments documents of the same names.
void buildLargePaste(const TestProgramFolder& folder)
{
    const QString documents = QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?)"
        " INSERT INTO Records (Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder, Document, Document_Date,"
        " Active_Document, Comments, Record_Marked)"
        " SELECT 'A', 'B', ?, 'F', 'document ' || i, '2020-01-02', 'YES', ?, ? FROM n");
    QVERIFY(folder.exec(QStringLiteral("INSERT INTO Records (Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder,"
                                       " Record_Marked) VALUES ('A', 'B', 'H', NULL, 0), ('A', 'B', 'H', 'F', 1),"
                                       " ('A', 'B', 'K', NULL, 0), ('A', 'B', 'K', 'F', 0)")));
    QVERIFY(folder.exec(documents, {kLargePaste, QStringLiteral("H"), QStringLiteral("pasted"), 1}));
    QVERIFY(folder.exec(documents, {kTargetDocuments, QStringLiteral("K"), QStringLiteral("target's"), 0}));
}

// Starts the child's paste of the large entry and waits until it says its transaction has begun; what it wrote.
// `pinned`, when given: the child runs on this process's processor alone.
QByteArray startPaste(QProcess& child, const OneProcessor* pinned = nullptr)
{
    if (pinned) {
        child.setChildProcessModifier(pinned->childModifier());
    }
    child.start(QStringLiteral(MOVES_CHILD), {QStringLiteral("paste")});
    QByteArray output;
    for (int wait = 0; wait < 60 && !output.contains("begin"); ++wait) {
        child.waitForReadyRead(500);
        output += child.readAllStandardOutput();
    }
    return output;
}

} // namespace

class TestRecordMoves : public QObject, RecordTestBase
{
    Q_OBJECT

private Q_SLOTS:
    void init() { setUpFolder(); }
    void cleanup() { tearDownFolder(); }

    void pasteOfAnEntry_data()
    {
        QTest::addColumn<RecordData>("marked");
        QTest::addColumn<RecordData>("destination");
        QTest::addColumn<bool>("copy");
        QTest::addColumn<QStringList>("added"); // rows besides the standard fixture's, before the paste
        QTest::addColumn<QStringList>("after"); // every row afterwards
        const QStringList fixture = {QStringLiteral("A"),       QStringLiteral("A/B"),        QStringLiteral("A/B/H"),
                                     QStringLiteral("A/B/H/F"), QStringLiteral("A/B/H/F/d1"), QStringLiteral("A/B/K"),
                                     QStringLiteral("A/C"),     QStringLiteral("D"),          QStringLiteral("D/B"),
                                     QStringLiteral("D/B/H")};
        QTest::newRow("a document copied into another file folder")
            << storedDocument() << entryAt(QStringLiteral("A/B/K/G")) << true << QStringList{QStringLiteral("A/B/K/G")}
            << sorted(fixture + QStringList{QStringLiteral("A/B/K/G"), QStringLiteral("A/B/K/G/d1")});
        QTest::newRow("a hanging folder moved into another cabinet with its contents")
            << entryAt(QStringLiteral("A/B/H")) << entryAt(QStringLiteral("A/C")) << false << QStringList{}
            << sorted({QStringLiteral("A"), QStringLiteral("A/B"), QStringLiteral("A/C/H"), QStringLiteral("A/C/H/F"),
                       QStringLiteral("A/C/H/F/d1"), QStringLiteral("A/B/K"), QStringLiteral("A/C"),
                       QStringLiteral("D"), QStringLiteral("D/B"), QStringLiteral("D/B/H")});
        QTest::newRow("a cabinet copied to another owner")
            << entryAt(QStringLiteral("A/C")) << entryAt(QStringLiteral("D")) << true << QStringList{}
            << sorted(fixture + QStringList{QStringLiteral("D/C")});
        // The target's hanging folder H merges with the pasted one: its own file folder G stays.
        QTest::newRow("folders of the same name merge")
            << entryAt(QStringLiteral("A/B/H")) << entryAt(QStringLiteral("D/B")) << false
            << QStringList{QStringLiteral("D/B/H/G")}
            << sorted({QStringLiteral("A"), QStringLiteral("A/B"), QStringLiteral("D/B/H"), QStringLiteral("D/B/H/F"),
                       QStringLiteral("D/B/H/F/d1"), QStringLiteral("D/B/H/G"), QStringLiteral("A/B/K"),
                       QStringLiteral("A/C"), QStringLiteral("D"), QStringLiteral("D/B")});
        // Names that differ in letter case alone are the same folder.
        QTest::newRow("folders whose names differ in letter case merge")
            << entryAt(QStringLiteral("A/B/H")) << entryAt(QStringLiteral("D/B")) << true
            << QStringList{QStringLiteral("D/b/h/G"), QStringLiteral("D/B/h/F/d1")}
            << sorted(fixture +
                      QStringList{QStringLiteral("D/B/H/F"), QStringLiteral("D/B/H/F/d1"), QStringLiteral("D/b/h/G")});
    }
    void pasteOfAnEntry()
    {
        QFETCH(RecordData, marked);
        QFETCH(RecordData, destination);
        QFETCH(bool, copy);
        QFETCH(QStringList, added);
        QFETCH(QStringList, after);
        for (const QString& path : std::as_const(added)) {
            addRow(folder(), path);
        }
        // Marked as the clipboard marks it; every mark is cleared, the source's too.
        QVERIFY(MarkEntry(marked, true));
        QVERIFY(pasteEntry(marked, destination, copy));
        QCOMPARE(paths(folder()), after);
        QCOMPARE(messages().count(), 0);
    }

    // Two rows of one document in the pasted folder: the newer stays, as the clean-up of the whole table keeps it.
    void duplicatesAmongThePastedRowsAreRemoved_data()
    {
        QTest::addColumn<bool>("copy");
        QTest::newRow("moved") << false;
        QTest::newRow("copied") << true;
    }
    void duplicatesAmongThePastedRowsAreRemoved()
    {
        QFETCH(bool, copy);
        addRow(folder(), QStringLiteral("A/B/H/F/d1"), QDate(2022, 2, 2), QStringLiteral("NO"),
               QStringLiteral("newer"));
        QVERIFY(pasteEntry(entryAt(QStringLiteral("A/B/H/F")), entryAt(QStringLiteral("D/B/H")), copy));
        QCOMPARE(
            folder().rows(QStringLiteral("SELECT Comments FROM Records WHERE Folder_Owner = 'D' AND Document = 'd1'")),
            QStringList{QStringLiteral("newer")});
        QCOMPARE(folder().count(QStringLiteral("SELECT COUNT(*) FROM Records WHERE Folder_Owner = 'D'")), 5);
    }

    void aCopyKeepsTheDocumentsDetails()
    {
        addRow(folder(), QStringLiteral("A/B/K/G"));
        QVERIFY(pasteEntry(storedDocument(), entryAt(QStringLiteral("A/B/K/G")), true));
        QCOMPARE(
            folder().rows(QStringLiteral("SELECT File_Folder, Document_Date, Active_Document, Comments FROM Records"
                                         " WHERE Document = 'd1' ORDER BY File_Folder")),
            (QStringList{QStringLiteral("F|2020-01-02|YES|c1"), QStringLiteral("G|2020-01-02|YES|c1")}));
    }

    // The target held a file folder F whose document d1 is newer than the pasted one (a greater Counter). The
    // pasted document replaces it, with its contents; the target's other document stays.
    void thePastedEntryReplacesTheTargetsOwn_data()
    {
        QTest::addColumn<bool>("drop");
        QTest::addColumn<bool>("copy");
        QTest::newRow("paste, moved") << false << false;
        QTest::newRow("paste, copied") << false << true;
        QTest::newRow("drop, moved") << true << false;
        QTest::newRow("drop, copied") << true << true;
    }
    void thePastedEntryReplacesTheTargetsOwn()
    {
        QFETCH(bool, drop);
        QFETCH(bool, copy);
        addRow(folder(), QStringLiteral("A/B/K/F"));
        addRow(folder(), QStringLiteral("A/B/K/F/d1"), QDate(2021, 5, 6), QStringLiteral("NO"),
               QStringLiteral("the target's"));
        addRow(folder(), QStringLiteral("A/B/K/F/e"), QDate(2021, 5, 7), QStringLiteral("NO"), QStringLiteral("stays"));
        const RecordData source = entryAt(QStringLiteral("A/B/H/F"));
        const RecordData target = entryAt(QStringLiteral("A/B/K"));
        if (drop) {
            QVERIFY(dropEntries({source}, target, copy));
        } else {
            QVERIFY(pasteEntry(source, target, copy));
        }
        QCOMPARE(
            folder().rows(QStringLiteral("SELECT Document, Document_Date, Active_Document, Comments FROM Records"
                                         " WHERE Hanging_Folder = 'K' AND Document IS NOT NULL ORDER BY Document")),
            (QStringList{QStringLiteral("d1|2020-01-02|YES|c1"), QStringLiteral("e|2021-05-07|NO|stays")}));
        QCOMPARE(folder().count(QStringLiteral("SELECT COUNT(*) FROM Records WHERE Hanging_Folder = 'K'")), 4);
        QCOMPARE(folder().count(
                     QStringLiteral("SELECT COUNT(*) FROM Records WHERE Folder_Owner = 'A' AND Hanging_Folder = 'H'")),
                 copy ? 3 : 1);
    }

    void aFailingStepLeavesTheTableAsItWas_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<bool>("copy");
        QTest::addColumn<bool>("drop");
        // The marks are cleared first, the copies inserted, the rows moved, the met rows deleted.
        QTest::newRow("paste: clearing the marks") << QStringLiteral("UPDATE") << false << false;
        QTest::newRow("paste: the copy") << QStringLiteral("INSERT") << true << false;
        QTest::newRow("paste: replacing, after the move") << QStringLiteral("DELETE") << false << false;
        QTest::newRow("paste: replacing, after the copy") << QStringLiteral("DELETE") << true << false;
        QTest::newRow("drop: the move") << QStringLiteral("UPDATE") << false << true;
        QTest::newRow("drop: replacing, after the copy") << QStringLiteral("DELETE") << true << true;
    }
    void aFailingStepLeavesTheTableAsItWas()
    {
        QFETCH(QString, failing);
        QFETCH(bool, copy);
        QFETCH(bool, drop);
        addRow(folder(), QStringLiteral("D/B/H/F"));
        addRow(folder(), QStringLiteral("D/B/H/F/d1"), QDate(2021, 5, 6), QStringLiteral("NO"), QStringLiteral("old"));
        QVERIFY(MarkEntry(entryAt(QStringLiteral("A/B/H")), true));
        // Only the statements of the paste itself fail; the mark above is made.
        failEvery(failing);
        const QStringList before = everything(folder());
        const bool done = drop ? dropEntries({entryAt(QStringLiteral("A/B/H"))}, entryAt(QStringLiteral("D/B")), copy)
                               : pasteEntry(entryAt(QStringLiteral("A/B/H")), entryAt(QStringLiteral("D/B")), copy);
        QVERIFY(!done);
        QCOMPARE(everything(folder()), before);
        QCOMPARE(messages().count(), 1);
        QCOMPARE(messages().last().title, QStringLiteral("Error!."));
        QCOMPARE(messages().last().text, transactionMessage(kRefusedByTest));
    }

    // The print window clears every mark when it closes, or marks its own selection: the paste still takes the
    // clipboard's entry, and only it.
    void thePasteTakesTheEntryNotTheMarks_data()
    {
        QTest::addColumn<QString>("marked"); // empty: no mark at all
        QTest::newRow("no marks left") << QString();
        QTest::newRow("another selection marked") << QStringLiteral("A/C");
    }
    void thePasteTakesTheEntryNotTheMarks()
    {
        QFETCH(QString, marked);
        if (!marked.isEmpty()) {
            QVERIFY(MarkEntry(entryAt(marked), true));
        }
        QVERIFY(pasteEntry(entryAt(QStringLiteral("A/B/H")), entryAt(QStringLiteral("D")), false) == false);
        QVERIFY(pasteEntry(entryAt(QStringLiteral("A/B/H/F")), entryAt(QStringLiteral("D/B/H")), false));
        QCOMPARE(paths(folder()),
                 sorted({QStringLiteral("A"), QStringLiteral("A/B"), QStringLiteral("A/B/H"), QStringLiteral("D/B/H/F"),
                         QStringLiteral("D/B/H/F/d1"), QStringLiteral("A/B/K"), QStringLiteral("A/C"),
                         QStringLiteral("D"), QStringLiteral("D/B"), QStringLiteral("D/B/H")}));
    }

    void aDropOfSeveralDocumentsMovesThemAllAndKeepsTheMarks()
    {
        addRow(folder(), QStringLiteral("A/B/H/F/d2"), QDate(2020, 3, 4), QStringLiteral("NO"), QStringLiteral("c2"));
        addRow(folder(), QStringLiteral("A/B/H/F/d1"), QDate(1999, 1, 1), QStringLiteral("NO"),
               QStringLiteral("same name, not dropped"));
        addRow(folder(), QStringLiteral("A/B/K/G"));
        QVERIFY(MarkEntry(entryAt(QStringLiteral("A/C")), true));
        const RecordData second =
            document(QStringLiteral("A/B/H/F/d2"), QDate(2020, 3, 4), QStringLiteral("NO"), QStringLiteral("c2"));
        QVERIFY(dropEntries({storedDocument(), second}, entryAt(QStringLiteral("A/B/K/G")), false));
        QCOMPARE(folder().rows(QStringLiteral("SELECT File_Folder, Document, Comments FROM Records"
                                              " WHERE Document IS NOT NULL ORDER BY File_Folder, Document")),
                 (QStringList{QStringLiteral("F|d1|same name, not dropped"), QStringLiteral("G|d1|c1"),
                              QStringLiteral("G|d2|c2")}));
        QCOMPARE(folder().rows(QStringLiteral("SELECT Folder_Owner || '/' || File_Cabinet FROM Records"
                                              " WHERE Record_Marked = 1")),
                 QStringList{QStringLiteral("A/C")});
    }

    void aDropRefusesEntriesOfAnotherLevel_data()
    {
        QTest::addColumn<QList<RecordData>>("sources");
        QTest::addColumn<RecordData>("destination");
        QTest::newRow("a hanging folder onto a hanging folder")
            << QList<RecordData>{entryAt(QStringLiteral("A/B/H"))} << entryAt(QStringLiteral("D/B/H"));
        QTest::newRow("one of two of the wrong level")
            << QList<RecordData>{entryAt(QStringLiteral("A/B/H/F")), entryAt(QStringLiteral("A/B/H"))}
            << entryAt(QStringLiteral("D/B/H"));
        QTest::newRow("onto a document") << QList<RecordData>{storedDocument()} << storedDocument();
        QTest::newRow("nothing") << QList<RecordData>{} << entryAt(QStringLiteral("D/B/H"));
    }
    void aDropRefusesEntriesOfAnotherLevel()
    {
        QFETCH(QList<RecordData>, sources);
        QFETCH(RecordData, destination);
        const QStringList before = everything(folder());
        QVERIFY(!dropEntries(sources, destination, false));
        QCOMPARE(everything(folder()), before);
        QCOMPARE(messages().count(), 0);
    }

    // A paste killed at any moment leaves all of it or none of it.
    void aKilledPasteLeavesAllOrNothing()
    {
        // How long a whole paste takes here, to kill the child at points spread over it.
        setUpFolder(false);
        if (folder().onServer()) {
            QSKIP("the child pastes into the program folder's file; a server transaction cut off by a killed client "
                  "is test_pg_connection's");
        }
        buildLargePaste(folder());
        QElapsedTimer clock;
        clock.start();
        QVERIFY(pasteEntry(entryAt(QStringLiteral("A/B/H/F")), entryAt(QStringLiteral("A/B/K")), false));
        const qint64 duration = clock.elapsed();
        const QString holding = QStringLiteral("SELECT COUNT(*) FROM Records WHERE Hanging_Folder = '%1'");
        // Rows of the hanging folders H and K, and marked rows; H's own row stays.
        const qint64 whole[] = {1, kLargePaste + 2, 0};
        const qint64 none[] = {kLargePaste + 2, kTargetDocuments + 2, kLargePaste + 1};
        const auto state = [&] {
            return std::array<qint64, 3>{
                folder().count(holding.arg(QLatin1Char('H'))), folder().count(holding.arg(QLatin1Char('K'))),
                folder().count(QStringLiteral("SELECT COUNT(*) FROM Records WHERE Record_Marked = 1"))};
        };
        const auto shown = [](const std::array<qint64, 3>& rows) {
            return QStringLiteral("%1 %2 %3").arg(rows[0]).arg(rows[1]).arg(rows[2]);
        };
        QCOMPARE(shown(state()), shown({whole[0], whole[1], whole[2]}));

        int killedBefore = 0;
        int killedAfter = 0;
        for (int round = 0; round < 6; ++round) {
            setUpFolder(false);
            buildLargePaste(folder());
            QProcess child;
            const QByteArray output = startPaste(child);
            QVERIFY2(output.contains("begin"), output.constData());
            // From a tenth of the paste's time to well past its end.
            QTest::qWait(static_cast<int>(duration * (3 * round + 1) / 10));
            child.kill();
            QVERIFY(child.state() == QProcess::NotRunning || child.waitForFinished(30000));
            const auto now = state();
            const bool all = now == std::array<qint64, 3>{whole[0], whole[1], whole[2]};
            const bool nothing = now == std::array<qint64, 3>{none[0], none[1], none[2]};
            QVERIFY2(all || nothing, qPrintable(shown(now)));
            (all ? killedAfter : killedBefore) += 1;
            QCOMPARE(folder().rows(QStringLiteral("PRAGMA integrity_check")), QStringList{QStringLiteral("ok")});
        }
        qInfo("paste of %d rows: %lld ms; killed before its commit %d times, after it %d times", kLargePaste, duration,
              killedBefore, killedAfter);

        // Killed the moment its journal appears: a hot journal left beside the file proves that the kill landed
        // inside the transaction, and the next open rolls the paste back completely.
        // On this process's processor, the child does not run while this process looks: it cannot finish the whole
        // transaction between the look and the kill.
        const OneProcessor pinned;
        QVERIFY(pinned.isPinned());
        int insideTheTransaction = 0;
        for (int round = 0; round < 32 && insideTheTransaction < 2; ++round) {
            setUpFolder(false);
            buildLargePaste(folder());
            const QString journal = folder().databasePath() + QStringLiteral("-journal");
            QProcess child;
            const QByteArray output = startPaste(child, &pinned);
            QVERIFY2(output.contains("begin"), output.constData());
            QElapsedTimer waited;
            waited.start();
            while (!QFileInfo::exists(journal) && child.state() == QProcess::Running && waited.elapsed() < 30000) {
                QThread::usleep(100);
            }
            child.kill();
            QVERIFY(child.state() == QProcess::NotRunning || child.waitForFinished(30000));
            // Looked at before anything opens the file, which would roll the journal back.
            const bool hot = QFileInfo(journal).size() > 0;
            const auto now = state();
            if (hot) {
                ++insideTheTransaction;
                QCOMPARE(shown(now), shown({none[0], none[1], none[2]}));
            } else {
                QVERIFY2(now == (std::array<qint64, 3>{whole[0], whole[1], whole[2]}) ||
                             now == (std::array<qint64, 3>{none[0], none[1], none[2]}),
                         qPrintable(shown(now)));
            }
            QCOMPARE(folder().rows(QStringLiteral("PRAGMA integrity_check")), QStringList{QStringLiteral("ok")});
        }
        QVERIFY2(insideTheTransaction > 0, "no kill landed inside the paste's transaction");
    }
};

QTEST_GUILESS_MAIN(TestRecordMoves)
#include "TestRecordMoves.moc"
