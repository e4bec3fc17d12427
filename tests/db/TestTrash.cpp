/*
 * Tests the Trash, where deleting an entry moves its Records rows into Trash_Records under one
 * Trash row, and restoring moves them back. Each test starts from the fixture folder made in init
 * and removed in cleanup. Most tests snapshot exact column values before and after, so a round
 * trip must reproduce every value, not just names. Further cases cover name clashes on restore
 * (refuse, merge, keep both), purging by age, deleting for good, and failures that must leave both
 * tables unchanged. The rest cover adding the Trash tables to an earlier layout in place, and
 * reads that must never show trashed rows.
 */
#include "db/RecordFixture.h"
#include "db/RecordOperations.h"
#include "db/Trash.h"

#include "db/DataFileBuilder.h"
#include "db/DataFileUpkeep.h"
#include "db/FindReads.h"
#include "db/PrintReads.h"
#include "db/RecordReads.h"

#include <QFile>
#include <QTest>

#include <sys/stat.h>

using namespace dossaro;
using namespace dossaro::test;

namespace {

// Every row of a table exactly: on the file each value quoted with its type (text, integer, NULL), on the server
// the values of typed columns.
QStringList exactRows(const TestProgramFolder& folder, const QString& table, const QString& order)
{
    // On the server the typed columns already tell values apart, so a plain SELECT * is enough.
    if (folder.onServer()) {
        return folder.rows(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" ORDER BY ") + order);
    }
    QStringList quoted;
    for (const QString& column :
         folder.rows(QStringLiteral("SELECT name FROM pragma_table_info('") + table + QStringLiteral("')"))) {
        quoted << QStringLiteral("quote(") + column + QLatin1Char(')');
    }
    return folder.rows(QStringLiteral("SELECT ") + quoted.join(QStringLiteral(" || '|' || ")) +
                       QStringLiteral(" FROM ") + table + QStringLiteral(" ORDER BY ") + order);
}

QStringList exactRecords(const TestProgramFolder& folder)
{
    return exactRows(folder, QStringLiteral("Records"), QStringLiteral("Counter"));
}

// Both Trash tables, every column.
QStringList trashState(const TestProgramFolder& folder)
{
    // Trash rows are ordered by id, and Trash_Records rows by id then Counter, so two snapshots
    // compare row for row.
    return exactRows(folder, QStringLiteral("Trash"), QStringLiteral("Trash_Id")) +
           exactRows(folder, QStringLiteral("Trash_Records"), QStringLiteral("Trash_Id, Counter"));
}

QStringList sortedPaths(const TestProgramFolder& folder)
{
    // The paths are sorted so comparisons with expected lists do not depend on the order rows are
    // read in.
    QStringList rows = table(folder).values();
    rows.sort();
    return rows;
}

// The fixture's rows given link columns, marks and odd values, so that a round trip has more to keep than names.
void giveRowsDetails(const TestProgramFolder& folder)
{
    // Document d1 gets a mark and every link column set, and the rows of hanging folder K in
    // cabinet B get a comment, all of which a restore must bring back exactly.
    QVERIFY(folder.exec(QStringLiteral("UPDATE Records SET Record_Marked = 1, Document_Link_HadDocumentLink = 1,"
                                       " Document_Link = 'file:///x/d1.pdf', Document_Link_Size = 4096,"
                                       " Document_Link_LastModified = '2021-03-04T05:06:07', Document_Link_IsHidden = 1"
                                       " WHERE Document = 'd1'")));
    QVERIFY(folder.exec(QStringLiteral("UPDATE Records SET Comments = 'kept' WHERE File_Cabinet = 'B' AND"
                                       " Hanging_Folder = 'K'")));
}

// The data file's identity on the disk; 0 on a server.
ino_t inode(const TestProgramFolder& folder)
{
    // stat runs only on the file; a failed stat also gives 0.
    struct stat status = {};
    return !folder.onServer() && ::stat(QFile::encodeName(folder.databasePath()).constData(), &status) == 0
               ? status.st_ino
               : 0;
}

qint64 trashCount(const TestProgramFolder& folder)
{
    return folder.count(QStringLiteral("SELECT COUNT(*) FROM Trash"));
}

} // namespace

class TestTrash : public QObject, RecordTestBase
{
    Q_OBJECT

private Q_SLOTS:
    void init() { setUpFolder(); }
    void cleanup() { tearDownFolder(); }

    // Columns give the entry, its level name, its Trash path with backslashes, the Contents count
    // stored in the Trash row, and how many Records rows leave. Contents is always rows minus one,
    // since the entry's own row is not counted. For example, owner A removes 7 rows and records 6,
    // while a lone document removes 1 and records 0.
    void deleteMakesOneTrashEntry_data()
    {
        QTest::addColumn<RecordData>("record");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("contents");
        QTest::addColumn<qint64>("rows");
        QTest::newRow("folder owner") << entryAt(QStringLiteral("A")) << QStringLiteral("Folder_Owner")
                                      << QStringLiteral("A") << qint64(6) << qint64(7);
        QTest::newRow("file cabinet") << entryAt(QStringLiteral("A/B")) << QStringLiteral("File_Cabinet")
                                      << QStringLiteral("A\\B") << qint64(4) << qint64(5);
        QTest::newRow("hanging folder") << entryAt(QStringLiteral("A/B/H")) << QStringLiteral("Hanging_Folder")
                                        << QStringLiteral("A\\B\\H") << qint64(2) << qint64(3);
        QTest::newRow("file folder") << entryAt(QStringLiteral("A/B/H/F")) << QStringLiteral("File_Folder")
                                     << QStringLiteral("A\\B\\H\\F") << qint64(1) << qint64(2);
        QTest::newRow("document") << storedDocument() << QStringLiteral("Document") << QStringLiteral("A\\B\\H\\F\\d1")
                                  << qint64(0) << qint64(1);
    }
    void deleteMakesOneTrashEntry()
    {
        QFETCH(RecordData, record);
        QFETCH(QString, level);
        QFETCH(QString, path);
        QFETCH(qint64, contents);
        QFETCH(qint64, rows);
        // The window for Deleted_At opens one second before the delete and closes one second after
        // the check, giving the stored stamp a margin on both sides.
        const qint64 before = folder().count();
        const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-1);
        QList<qint64> ids;
        QVERIFY(DeleteEntry(record, &ids));
        QCOMPARE(folder().count(), before - rows);
        QCOMPARE(ids.size(), 1);

        QList<TrashEntry> entries;
        EngineError error;
        QVERIFY2(readTrashEntries(&entries, &error), qPrintable(error.description));
        QCOMPARE(entries.size(), 1);
        const TrashEntry& entry = entries.first();
        QCOMPARE(entry.id, ids.first());
        QCOMPARE(levelName(entry.level), level);
        QCOMPARE(entry.path, path);
        QCOMPARE(entry.contents, contents);
        QVERIFY(!entry.deletedBy.isEmpty());
        QVERIFY2(entry.deletedAt >= start && entry.deletedAt <= QDateTime::currentDateTimeUtc().addSecs(1),
                 qPrintable(entry.deletedAt.toString(Qt::ISODate)));
        // Trash_Records must hold exactly the rows that left Records, under this entry's id, and
        // the delete must show no message.
        QCOMPARE(folder().count(QStringLiteral("SELECT COUNT(*) FROM Trash_Records WHERE Trash_Id = ") +
                                QString::number(entry.id)),
                 rows);
        QCOMPARE(messages().count(), 0);
    }

    // On the server the one who deleted is the login; on the file, the person logged in here.
    void deletedByNamesTheLogin()
    {
        QVERIFY(DeleteEntry(entryAt(QStringLiteral("A/C"))));
        const QString expected = folder().onServer() ? folder().rows(QStringLiteral("SELECT current_user")).first()
                                                     : qEnvironmentVariable("USER");
        // With no USER variable on the file there is nothing to compare against, so the check is
        // skipped.
        if (!expected.isEmpty()) {
            QCOMPARE(folder().rows(QStringLiteral("SELECT Deleted_By FROM Trash")), QStringList{expected});
        }
    }

    void severalEntriesMakeOneTrashEntryEach()
    {
        QList<qint64> ids;
        // The file folder lies in the cabinet deleted first: it adds no entry of its own.
        QVERIFY(deleteEntries({entryAt(QStringLiteral("A/B")), entryAt(QStringLiteral("A/B/H/F")),
                               entryAt(QStringLiteral("A/C")), entryAt(QStringLiteral("D/B/H"))},
                              {}, &ids));
        // Four entries give three ids, because A/B/H/F went with A/B.
        QCOMPARE(ids.size(), 3);
        QCOMPARE(folder().rows(QStringLiteral("SELECT Entry_Path FROM Trash ORDER BY Trash_Id")),
                 (QStringList{QStringLiteral("A\\B"), QStringLiteral("A\\C"), QStringLiteral("D\\B\\H")}));
        QList<TrashEntry> entries;
        QVERIFY(readTrashEntries(&entries, nullptr));
        QCOMPARE(entries.size(), 3);
        // One time for one delete: the newest first is the last made.
        QCOMPARE(entries.first().id, ids.last());
    }

    void restoreGivesBackTheSameRows_data()
    {
        QTest::addColumn<RecordData>("record");
        QTest::newRow("folder owner") << entryAt(QStringLiteral("A"));
        QTest::newRow("file cabinet") << entryAt(QStringLiteral("A/B"));
        QTest::newRow("hanging folder") << entryAt(QStringLiteral("A/B/H"));
        QTest::newRow("file folder") << entryAt(QStringLiteral("A/B/H/F"));
        QTest::newRow("document") << storedDocument();
    }
    // Each level is deleted and restored with Refuse. Records must match the snapshot taken before
    // the delete, marks, links and comments included, and both Trash tables must be empty
    // afterwards.
    void restoreGivesBackTheSameRows()
    {
        QFETCH(RecordData, record);
        giveRowsDetails(folder());
        const QStringList before = exactRecords(folder());
        QList<qint64> ids;
        QVERIFY(DeleteEntry(record, &ids));
        // This check proves the delete changed Records, so the later equality is not trivially
        // true.
        QVERIFY(exactRecords(folder()) != before);
        const RestoreResult result = restoreTrashEntry(ids.first(), RestoreChoice::Refuse);
        QCOMPARE(result.outcome, RestoreOutcome::Restored);
        // The returned entry must be the one restored, at the same level and under the same name.
        QCOMPARE(result.entry.Level, record.Level);
        QCOMPARE(GetEntryName(result.entry), GetEntryName(record));
        QCOMPARE(exactRecords(folder()), before);
        QCOMPARE(trashState(folder()), QStringList());
        QCOMPARE(messages().count(), 0);
        // Gone from the Trash: a second restore finds nothing.
        QCOMPARE(restoreTrashEntry(ids.first(), RestoreChoice::Refuse).outcome, RestoreOutcome::Gone);
        QCOMPARE(exactRecords(folder()), before);
    }

    // d1 is trashed first, then owner A, whose entry is deleted for good. Restoring d1 must remake
    // A, A/B, A/B/H and A/B/H/F around it. A/C and A/B/K do not come back, and D's branch is
    // untouched.
    void restoreRemakesDeletedParents()
    {
        QList<qint64> document;
        QVERIFY(DeleteEntry(storedDocument(), &document));
        QList<qint64> owner;
        QVERIFY(DeleteEntry(entryAt(QStringLiteral("A")), &owner));
        QVERIFY(deleteTrashEntryForGood(owner.first()));
        QCOMPARE(restoreTrashEntry(document.first(), RestoreChoice::Refuse).outcome, RestoreOutcome::Restored);
        QCOMPARE(sortedPaths(folder()),
                 (QStringList{QStringLiteral("A"), QStringLiteral("A/B"), QStringLiteral("A/B/H"),
                              QStringLiteral("A/B/H/F"), QStringLiteral("A/B/H/F/d1"), QStringLiteral("D"),
                              QStringLiteral("D/B"), QStringLiteral("D/B/H")}));
    }

    // Each row gives the choice, the paths expected afterwards and the cabinet name the restore
    // reports. The trashed A/B held H, F, d1 and K; the new A/B holds H, F, d1 and X. Refuse keeps
    // only the new cabinet. Merge adds K into it. KeepBoth places the trashed cabinet beside it as
    // B (2).
    void restoreWhenTheNameIsTaken_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QString>("restoredName");
        const QStringList others{QStringLiteral("A"), QStringLiteral("A/C"), QStringLiteral("D"), QStringLiteral("D/B"),
                                 QStringLiteral("D/B/H")};
        QTest::newRow("refused: nothing changes")
            << int(RestoreChoice::Refuse)
            << others + QStringList{QStringLiteral("A/B"), QStringLiteral("A/B/H"), QStringLiteral("A/B/H/F"),
                                    QStringLiteral("A/B/H/F/d1"), QStringLiteral("A/B/X")}
            << QStringLiteral("B");
        QTest::newRow("merged: one cabinet with both contents")
            << int(RestoreChoice::Merge)
            << others + QStringList{QStringLiteral("A/B"),        QStringLiteral("A/B/H"), QStringLiteral("A/B/H/F"),
                                    QStringLiteral("A/B/H/F/d1"), QStringLiteral("A/B/K"), QStringLiteral("A/B/X")}
            << QStringLiteral("B");
        QTest::newRow("both kept: the restored one renamed")
            << int(RestoreChoice::KeepBoth)
            << others +
                   QStringList{
                       QStringLiteral("A/B"),         QStringLiteral("A/B (2)"),        QStringLiteral("A/B (2)/H"),
                       QStringLiteral("A/B (2)/H/F"), QStringLiteral("A/B (2)/H/F/d1"), QStringLiteral("A/B (2)/K"),
                       QStringLiteral("A/B/H"),       QStringLiteral("A/B/H/F"),        QStringLiteral("A/B/H/F/d1"),
                       QStringLiteral("A/B/X")}
            << QStringLiteral("B (2)");
    }
    void restoreWhenTheNameIsTaken()
    {
        QFETCH(int, choice);
        QFETCH(QStringList, paths);
        QFETCH(QString, restoredName);
        QList<qint64> ids;
        QVERIFY(DeleteEntry(entryAt(QStringLiteral("A/B")), &ids));
        // A new cabinet of the same name since, holding a document of the same path and a folder of its own.
        for (const char* path : {"A/B", "A/B/H", "A/B/H/F", "A/B/X"}) {
            addRow(folder(), QString::fromLatin1(path));
        }
        addRow(folder(), QStringLiteral("A/B/H/F/d1"), QDate(2024, 5, 6), QStringLiteral("NO"), QStringLiteral("new"));
        // Snapshot used to show that a refused restore leaves the Trash as it was.
        const QStringList trashBefore = trashState(folder());

        const RestoreResult result = restoreTrashEntry(ids.first(), RestoreChoice(choice));
        QCOMPARE(result.entry.File_Cabinet, restoredName);
        paths.sort();
        QCOMPARE(sortedPaths(folder()), paths);
        if (RestoreChoice(choice) == RestoreChoice::Refuse) {
            QCOMPARE(result.outcome, RestoreOutcome::NameTaken);
            QCOMPARE(trashState(folder()), trashBefore);
            return;
        }
        QCOMPARE(result.outcome, RestoreOutcome::Restored);
        // A successful restore removes the Trash entry; this was the only one, so the Trash is
        // empty.
        QCOMPARE(trashCount(folder()), 0);
        // Of the two documents of one path a merge keeps the restored one, as a paste keeps the pasted one.
        const QString mergedDate =
            RestoreChoice(choice) == RestoreChoice::Merge ? QStringLiteral("2020-01-02") : QStringLiteral("2024-05-06");
        QCOMPARE(folder().rows(QStringLiteral("SELECT Document_Date FROM Records WHERE File_Cabinet = 'B'"
                                              " AND Document = 'd1'")),
                 QStringList{mergedDate});
    }

    // Both C and C (2) are taken, so KeepBoth must skip to C (3), and exactly one row carries that
    // name.
    void keepBothTakesTheFirstFreeNumber()
    {
        QList<qint64> ids;
        QVERIFY(DeleteEntry(entryAt(QStringLiteral("A/C")), &ids));
        addRow(folder(), QStringLiteral("A/C"));
        addRow(folder(), QStringLiteral("A/C (2)"));
        const RestoreResult result = restoreTrashEntry(ids.first(), RestoreChoice::KeepBoth);
        QCOMPARE(result.outcome, RestoreOutcome::Restored);
        QCOMPARE(result.entry.File_Cabinet, QStringLiteral("C (3)"));
        QCOMPARE(folder().count(QStringLiteral("SELECT COUNT(*) FROM Records WHERE File_Cabinet = 'C (3)'")), 1);
    }

    // Builds O/Big/H/F holding ten thousand documents through a recursive query, to show the Trash
    // copes with a large entry.
    void aLargeCabinetGoesAndComesBack()
    {
        constexpr int kDocuments = 10000;
        QVERIFY(folder().exec(QStringLiteral("INSERT INTO Records (Folder_Owner, File_Cabinet, Hanging_Folder,"
                                             " File_Folder) VALUES ('O', NULL, NULL, NULL), ('O', 'Big', NULL, NULL),"
                                             " ('O', 'Big', 'H', NULL),"
                                             " ('O', 'Big', 'H', 'F')")));
        QVERIFY(folder().exec(
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?)"
                           " INSERT INTO Records (Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder, Document,"
                           " Document_Date, Active_Document, Comments)"
                           " SELECT 'O', 'Big', 'H', 'F', 'document ' || i, '2020-01-02', 'YES', 'c' || i FROM n"),
            {kDocuments}));
        const QStringList before = exactRecords(folder());
        QList<qint64> ids;
        // Deleting O/Big must leave only O's own row. Contents must be 10002, the documents plus H
        // and F, because the cabinet's own row is not counted.
        QVERIFY(DeleteEntry(entryAt(QStringLiteral("O/Big")), &ids));
        QCOMPARE(folder().count(QStringLiteral("SELECT COUNT(*) FROM Records WHERE Folder_Owner = 'O'")), 1);
        QCOMPARE(folder().rows(QStringLiteral("SELECT Contents FROM Trash")),
                 QStringList{QString::number(kDocuments + 2)});
        QCOMPARE(restoreTrashEntry(ids.first(), RestoreChoice::Refuse).outcome, RestoreOutcome::Restored);
        // Restoring must bring every row back exactly and leave no Trash_Records rows behind.
        QCOMPARE(exactRecords(folder()), before);
        QCOMPARE(folder().count(QStringLiteral("SELECT COUNT(*) FROM Trash_Records")), 0);
    }

    // Now is fixed in the test, so with 30 days the cut-off lies 30 days before it. The stamp one
    // second before the cut-off is removed and the stamp exactly at it is kept, so the cut-off
    // itself counts as young enough. With 0 days every earlier stamp goes. An empty Trash removes
    // nothing.
    void purgeRemovesWhatIsOlderThanTheDays_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<QStringList>("deletedAt");
        QTest::addColumn<QStringList>("kept");
        const QStringList times{QStringLiteral("2026-10-01 12:00:00"), QStringLiteral("2026-11-13 11:59:59"),
                                QStringLiteral("2026-11-13 12:00:00"), QStringLiteral("2026-12-13 11:00:00")};
        QTest::newRow("thirty days") << 30 << times << times.mid(2);
        QTest::newRow("none older") << 365 << times << times;
        QTest::newRow("no days: all but this moment's") << 0 << times << QStringList();
        QTest::newRow("empty trash") << 30 << QStringList() << QStringList();
    }
    void purgeRemovesWhatIsOlderThanTheDays()
    {
        QFETCH(int, days);
        QFETCH(QStringList, deletedAt);
        QFETCH(QStringList, kept);
        // Each Trash row gets one Trash_Records row under the newest Trash_Id, holding the same
        // time text in File_Cabinet. The second query can then show that each entry's rows go with
        // their entry.
        for (const QString& time : deletedAt) {
            QVERIFY(folder().exec(QStringLiteral("INSERT INTO Trash (Deleted_At, Deleted_By, Entry_Level, Entry_Path)"
                                                 " VALUES (?, 'x', 'File_Cabinet', ?)"),
                                  {time, time}));
            QVERIFY(folder().exec(QStringLiteral("INSERT INTO Trash_Records (Trash_Id, Counter, Folder_Owner,"
                                                 " File_Cabinet) SELECT MAX(Trash_Id), 1, 'A', ? FROM Trash"),
                                  {time}));
        }
        const QDateTime now = QDateTime::fromString(QStringLiteral("2026-12-13T12:00:00Z"), Qt::ISODate);
        // removed starts at -1 so the count must be written even when nothing is removed.
        qint64 removed = -1;
        EngineError error;
        QVERIFY2(purgeTrash(now, days, &removed, &error), qPrintable(error.description));
        QCOMPARE(removed, deletedAt.size() - kept.size());
        QCOMPARE(folder().rows(QStringLiteral("SELECT Deleted_At FROM Trash ORDER BY Deleted_At")), kept);
        QCOMPARE(folder().rows(QStringLiteral("SELECT File_Cabinet FROM Trash_Records ORDER BY File_Cabinet")), kept);
    }

    void aFailedDeleteLeavesBothTables()
    {
        // D is trashed first so the Trash is not empty; that entry must survive the failed call
        // unchanged.
        QVERIFY(DeleteEntry(entryAt(QStringLiteral("D"))));
        const QStringList records = exactRecords(folder());
        const QStringList trash = trashState(folder());
        // The last entry's delete is refused after the first two and every Trash row were written.
        failEvery(QStringLiteral("DELETE"), QStringLiteral("OLD.File_Cabinet = 'C'"));
        // d1 and A/B/K are deleted before A/C, whose delete is refused. The call returns false and
        // both tables match their snapshots, so the earlier deletes and their Trash rows were
        // undone.
        QVERIFY(!deleteEntries({storedDocument(), entryAt(QStringLiteral("A/B/K")), entryAt(QStringLiteral("A/C"))}));
        QCOMPARE(exactRecords(folder()), records);
        QCOMPARE(trashState(folder()), trash);
        // Exactly one message is shown, carrying the refusal's text.
        QCOMPARE(messages().count(), 1);
        QCOMPARE(messages().last().text, transactionMessage(kRefusedByTest));
    }

    void aFailedRestoreLeavesBothTables()
    {
        QList<qint64> ids;
        QVERIFY(DeleteEntry(entryAt(QStringLiteral("A/B")), &ids));
        const QStringList records = exactRecords(folder());
        const QStringList trash = trashState(folder());
        // Any insert of d1's row is refused during the restore. Failed must leave Records without
        // A/B and keep its Trash entry and rows intact.
        failEvery(QStringLiteral("INSERT"), QStringLiteral("NEW.Document = 'd1'"));
        QCOMPARE(restoreTrashEntry(ids.first(), RestoreChoice::Refuse).outcome, RestoreOutcome::Failed);
        QCOMPARE(exactRecords(folder()), records);
        QCOMPARE(trashState(folder()), trash);
        QCOMPARE(messages().count(), 1);
        QCOMPARE(messages().last().text, transactionMessage(kRefusedByTest));
    }

    // A database an earlier version laid out gets the tables at start, changed in place, its rows kept.
    void anOlderLayoutGetsTheTrashTables()
    {
        giveRowsDetails(folder());
        // Dropping both Trash tables and setting the version to 2 gives a database in the earlier
        // layout, with the detailed rows kept.
        QVERIFY(folder().exec(QStringLiteral("DROP TABLE Trash_Records")));
        QVERIFY(folder().exec(QStringLiteral("DROP TABLE Trash")));
        QVERIFY(folder().exec(folder().onServer() ? QStringLiteral("UPDATE SchemaVersion SET Version = 2")
                                                  : QStringLiteral("PRAGMA user_version = 2")));
        const QStringList records = exactRecords(folder());
        const QString version = folder().onServer() ? QStringLiteral("SELECT Version FROM SchemaVersion")
                                                    : QStringLiteral("PRAGMA user_version");
        // The inode is taken so the update can be shown to change the file in place; on a server
        // it is 0 both times.
        const ino_t file = inode(folder());

        bool updated = false;
        EngineError error;
        QVERIFY2(upkeep::updateFilingDatabaseLayout(&updated, &error), qPrintable(error.description));
        QVERIFY(updated);
        // The version must rise to the current one, every Records value must be kept, and the new
        // tables must start empty.
        QCOMPARE(folder().rows(version), QStringList{QString::number(data_files::kSchemaVersion)});
        QCOMPARE(exactRecords(folder()), records);
        QCOMPARE(trashState(folder()), QStringList());
        // Changed where it lies, never replaced.
        QCOMPARE(inode(folder()), file);
        // The new tables must work: a delete and restore round trip returns to the same rows.
        QList<qint64> ids;
        QVERIFY(DeleteEntry(entryAt(QStringLiteral("A/B")), &ids));
        QCOMPARE(restoreTrashEntry(ids.first(), RestoreChoice::Refuse).outcome, RestoreOutcome::Restored);
        QCOMPARE(exactRecords(folder()), records);

        // A second run finds the layout current and reports updated as false.
        QVERIFY(upkeep::updateFilingDatabaseLayout(&updated, &error));
        QVERIFY(!updated);
    }

    // A layout update that fails half-way leaves the database of the earlier layout as it was.
    void aFailedLayoutUpdateChangesNothing()
    {
        QVERIFY(folder().exec(QStringLiteral("DROP TABLE Trash_Records")));
        QVERIFY(folder().exec(QStringLiteral("DROP TABLE Trash")));
        QVERIFY(folder().exec(folder().onServer() ? QStringLiteral("UPDATE SchemaVersion SET Version = 2")
                                                  : QStringLiteral("PRAGMA user_version = 2")));
        // Something else under the second table's name: its table or its index cannot be made.
        QVERIFY(folder().exec(QStringLiteral("CREATE VIEW Trash_Records AS SELECT Counter FROM Records")));
        const QStringList records = exactRecords(folder());
        // updated starts true so the failing update must set it false itself.
        bool updated = true;
        EngineError error;
        QVERIFY(!upkeep::updateFilingDatabaseLayout(&updated, &error));
        QVERIFY(!updated);
        QVERIFY(error.isError());
        // The version stays 2 and no Trash table exists, so whatever the update made before
        // failing was undone.
        QCOMPARE(folder().rows(folder().onServer() ? QStringLiteral("SELECT Version FROM SchemaVersion")
                                                   : QStringLiteral("PRAGMA user_version")),
                 QStringList{QStringLiteral("2")});
        QCOMPARE(folder().rows(folder().onServer()
                                   ? QStringLiteral("SELECT COUNT(*) FROM pg_class WHERE relname = 'trash'")
                                   : QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'Trash'")),
                 QStringList{QStringLiteral("0")});
        QCOMPARE(exactRecords(folder()), records);
    }

    // The export, Find, labels, reports, the tree and the list read Records alone: the Trash's rows never show.
    void theReadsNeverSeeTheTrash()
    {
        giveRowsDetails(folder());
        // A/B and D go to the Trash, leaving only A and A/C in Records.
        QVERIFY(deleteEntries({entryAt(QStringLiteral("A/B")), entryAt(QStringLiteral("D"))}));
        QVERIFY(folder().count(QStringLiteral("SELECT COUNT(*) FROM Trash_Records")) > 0);
        EngineError error;

        QStringList exported;
        // Each exported row's names are joined with '/', an absent level giving an empty field;
        // A//// is owner A's own row and A/C/// the cabinet's.
        QVERIFY(readAllRows(
            [&exported](const TableRow& row) {
                QStringList names;
                for (const auto& name : row.names) {
                    names << name.value_or(QString());
                }
                exported << names.join(QLatin1Char('/'));
                return true;
            },
            &error));
        exported.sort();
        QCOMPARE(exported, (QStringList{QStringLiteral("A////"), QStringLiteral("A/C///")}));

        QList<RecordData> found;
        FindQuery query;
        query.text = QStringLiteral("d");
        // Find by the text d, then by cabinet B, must return nothing, since d1 and every cabinet
        // named B are in the Trash.
        QVERIFY(readFoundEntries(query, &found, &error));
        QCOMPARE(found.size(), 0);
        query.kind = SearchKind::FileCabinet;
        query.text = QStringLiteral("B");
        QVERIFY(readFoundEntries(query, &found, &error));
        QCOMPARE(found.size(), 0);

        QList<RecordRow> printed;
        // The marked document is in the Trash: no label for it.
        QVERIFY(readPrintRows(0, PrintRange::Marked, entryAt(QString()), &printed, &error));
        QCOMPARE(printed.size(), 0);
        // Reports 4 to 7 over all rows must show nothing from cabinet B or owner D.
        for (int report = 4; report <= 7; ++report) {
            QVERIFY(readPrintRows(report, PrintRange::All, entryAt(QString()), &printed, &error));
            for (const RecordRow& row : printed) {
                QVERIFY2(row.File_Cabinet != QLatin1String("B") && row.Folder_Owner != QLatin1String("D"),
                         qPrintable(row.File_Cabinet));
            }
        }

        // The tree under A lists only C, the trashed folder has no documents, and A/B no longer
        // exists.
        const auto db = folder().openDirect();
        QStringList cabinets;
        QVERIFY(readChildNames(*db, Level::FileCabinet, {QStringLiteral("A")}, &cabinets, &error));
        QCOMPARE(cabinets, QStringList{QStringLiteral("C")});
        QList<DocumentIdentity> documents;
        QVERIFY(readFolderDocuments(entryAt(QStringLiteral("A/B/H/F")), &documents, &error));
        QCOMPARE(documents.size(), 0);
        bool exists = true;
        QVERIFY(readEntryExists(entryAt(QStringLiteral("A/B")), &exists, &error));
        QVERIFY(!exists);
    }

    void deleteForGoodAndEmpty()
    {
        QList<qint64> ids;
        // A/C and D are trashed, giving two ids in delete order.
        QVERIFY(deleteEntries({entryAt(QStringLiteral("A/C")), entryAt(QStringLiteral("D"))}, {}, &ids));
        QCOMPARE(ids.size(), 2);
        const QStringList records = exactRecords(folder());
        // Deleting for good removes the entry and its Trash_Records rows while Records stays as it
        // was; a second call on the same id returns false.
        QVERIFY(deleteTrashEntryForGood(ids.first()));
        QCOMPARE(folder().rows(QStringLiteral("SELECT Entry_Path FROM Trash")), QStringList{QStringLiteral("D")});
        QCOMPARE(folder().count(QStringLiteral("SELECT COUNT(*) FROM Trash_Records WHERE Trash_Id = ") +
                                QString::number(ids.first())),
                 0);
        // Not there any more: false, nothing changed.
        QVERIFY(!deleteTrashEntryForGood(ids.first()));
        // emptyTrash clears the remaining entry, leaving both Trash tables empty, Records
        // unchanged and no message shown.
        QVERIFY(emptyTrash());
        QCOMPARE(trashState(folder()), QStringList());
        QCOMPARE(exactRecords(folder()), records);
        QCOMPARE(messages().count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestTrash)
#include "TestTrash.moc"
