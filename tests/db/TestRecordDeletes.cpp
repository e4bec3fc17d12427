/*
 * Exercises the delete-side record operations against the same seeded fixture folder: single,
 * confirmed and batch deletes, plus duplicate-row cleanup. A folder entry takes every row below
 * its path with it, matched regardless of letter case and within its parents, while a document
 * must match its name, date, active flag and comments. Tests compare snapshots through changes(),
 * where a trailing '>' marks a removed path. They count the dialogs messages() records, and
 * pushAnswer queues the reply before a confirmed delete asks. failEvery forces failures to show
 * that single and batch deletes roll back whole, while duplicate cleanup keeps the levels finished
 * before the failing one.
 */
#include "db/RecordFixture.h"
#include "db/RecordOperations.h"
#include "db/RecordReads.h"

#include <QTest>

using namespace dossaro;
using namespace dossaro::test;

// RecordTestBase gives the slots the fixture helpers, and QObject with Q_OBJECT lets QTest run
// them.
class TestRecordDeletes : public QObject, RecordTestBase
{
    Q_OBJECT

private Q_SLOTS:
    void init() { setUpFolder(); }
    void cleanup() { tearDownFolder(); }

    // deleted lists the paths the call must remove. An empty list means no row matches and
    // DeleteEntry must report the entry as gone. A/B cascades to d1, F, H and K but leaves D/B,
    // since cabinets belong to their owner; a/b/h shows that the path match ignores letter case.
    void deleteEntry_data()
    {
        QTest::addColumn<RecordData>("record");
        QTest::addColumn<QStringList>("deleted");
        QTest::newRow("owner with everything it has")
            << entryAt(QStringLiteral("D"))
            << QStringList{QStringLiteral("D/B/H>"), QStringLiteral("D/B>"), QStringLiteral("D>")};
        QTest::newRow("cabinet, not the one of the same name under D")
            << entryAt(QStringLiteral("A/B"))
            << QStringList{QStringLiteral("A/B/H/F/d1>"), QStringLiteral("A/B/H/F>"), QStringLiteral("A/B/H>"),
                           QStringLiteral("A/B/K>"), QStringLiteral("A/B>")};
        QTest::newRow("hanging folder") << entryAt(QStringLiteral("a/b/h"))
                                        << QStringList{QStringLiteral("A/B/H/F/d1>"), QStringLiteral("A/B/H/F>"),
                                                       QStringLiteral("A/B/H>")};
        QTest::newRow("file folder") << entryAt(QStringLiteral("A/B/H/F"))
                                     << QStringList{QStringLiteral("A/B/H/F/d1>"), QStringLiteral("A/B/H/F>")};
        QTest::newRow("document") << storedDocument() << QStringList{QStringLiteral("A/B/H/F/d1>")};
        // Same name and date as the stored d1, first with other comments and then with another
        // active flag. Every detail takes part in the match, so neither row removes anything.
        QTest::newRow("document whose comments differ")
            << document(QStringLiteral("A/B/H/F/d1"), QDate(2020, 1, 2), QStringLiteral("YES"), QStringLiteral("c"))
            << QStringList();
        QTest::newRow("document whose active flag differs")
            << document(QStringLiteral("A/B/H/F/d1"), QDate(2020, 1, 2), QStringLiteral("NO"), QStringLiteral("c1"))
            << QStringList();
        QTest::newRow("folder that is gone") << entryAt(QStringLiteral("A/X")) << QStringList();
    }
    void deleteEntry()
    {
        QFETCH(RecordData, record);
        QFETCH(QStringList, deleted);
        const auto before = table(folder());
        // A delete that finds no row says so instead of reporting success.
        QCOMPARE(DeleteEntry(record), !deleted.isEmpty());
        QCOMPARE(changes(before, table(folder())), deleted);
        // A gone entry is an information-level user message, not a critical error, and the table
        // must be unchanged.
        if (deleted.isEmpty()) {
            QCOMPARE(messages().count(), 1);
            QCOMPARE(messages().last().title, QStringLiteral("User Error."));
            QCOMPARE(messages().last().text, QStringLiteral("The entry to delete no longer exists: it was renamed, "
                                                            "moved, changed or deleted after it was shown."));
            QCOMPARE(messages().last().icon, MessageIcon::Information);
        } else {
            QCOMPARE(messages().count(), 0);
        }
    }

    // Another program may write a day that does not exist, or a time of day: the row read is deleted by its text.
    void deleteDocumentReadWithAnyStoredDate_data()
    {
        // stored is the raw Document_Date bound into the insert. shown is the date
        // readFolderDocuments must give, which is invalid when the text is not a real day or is
        // null.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QDate>("shown");
        QTest::newRow("day that does not exist") << QVariant(QStringLiteral("2024-02-30")) << QDate();
        QTest::newRow("time of day") << QVariant(QStringLiteral("2024-01-01 10:30:00")) << QDate(2024, 1, 1);
        QTest::newRow("date and time with T") << QVariant(QStringLiteral("2024-01-01T10:30:00")) << QDate(2024, 1, 1);
        QTest::newRow("no date") << QVariant() << QDate();
        QTest::newRow("plain day") << QVariant(QStringLiteral("2024-01-01")) << QDate(2024, 1, 1);
    }
    // Inserts a row with a raw date, reads it back, then deletes it using the storedDateText from
    // the read. This lets a date that QDate cannot hold still reach its row, and only the seeded
    // d1 may remain.
    void deleteDocumentReadWithAnyStoredDate()
    {
        QFETCH(QVariant, stored);
        QFETCH(QDate, shown);
        QVERIFY(folder().exec(QStringLiteral("INSERT INTO Records (Folder_Owner, File_Cabinet, Hanging_Folder,"
                                             " File_Folder, Document, Active_Document, Document_Date, Comments)"
                                             " VALUES ('A', 'B', 'H', 'F', 'odd', 'YES', ?, 'x')"),
                              {stored}));
        QList<DocumentIdentity> documents;
        EngineError error;
        QVERIFY(readFolderDocuments(entryAt(QStringLiteral("A/B/H/F")), &documents, &error));
        // The seeded d1 plus the inserted row, which the test expects last.
        QCOMPARE(documents.size(), 2);
        const DocumentIdentity& odd = documents.last();
        QCOMPARE(odd.name, QStringLiteral("odd"));
        QCOMPARE(odd.date, shown);
        RecordData record = document(QStringLiteral("A/B/H/F/odd"), odd.date, odd.active, odd.comments);
        // The parsed date alone is invalid for 2024-02-30 or null, and drops the time for a timed
        // value, so the read text is carried along with it.
        record.storedDateText = odd.storedDateText;
        QVERIFY(DeleteEntry(record));
        QCOMPARE(messages().count(), 0);
        QCOMPARE(folder().rows(QStringLiteral("SELECT Document FROM Records WHERE Document IS NOT NULL")),
                 QStringList{QStringLiteral("d1")});
    }

    // A record whose date was changed after the read no longer stands for the text it was read with.
    void aChangedDateIsNotMatchedByTheOldText()
    {
        // Adds a second d1 with the same details as the seeded one, except for a timed date.
        QVERIFY(folder().exec(QStringLiteral("INSERT INTO Records (Folder_Owner, File_Cabinet, Hanging_Folder,"
                                             " File_Folder, Document, Active_Document, Document_Date, Comments)"
                                             " VALUES ('A', 'B', 'H', 'F', 'd1', 'YES', '2020-01-02 08:00', 'c1')")));
        RecordData record = storedDocument();
        record.storedDateText = QStringLiteral("2020-01-02 08:00");
        record.Document_Date = QDate(2020, 1, 2);
        const auto before = table(folder());
        // With storedDateText equal to the timed row's text, only that row goes; the plain-date d1
        // stays, as the next query shows.
        QVERIFY(DeleteEntry(record));
        QCOMPARE(changes(before, table(folder())), QStringList{QStringLiteral("A/B/H/F/d1>")});
        QCOMPARE(folder().rows(QStringLiteral("SELECT Document_Date FROM Records WHERE Document IS NOT NULL")),
                 QStringList{QStringLiteral("2020-01-02")});
        // Read as of another day, then given the plain row's date: the text no longer counts.
        record.storedDateText = QStringLiteral("2020-01-05 08:00");
        // The stale text matches no stored date. The match then falls to Document_Date and the
        // other details, which fit the plain row, so that row is deleted.
        QVERIFY(DeleteEntry(record));
        QCOMPARE(folder().count(QStringLiteral("SELECT COUNT(*) FROM Records WHERE Document IS NOT NULL")), 0);
    }

    // deleteEntries runs the whole list as one transaction. When the third delete is refused, the
    // first two are rolled back and one dialog reports it. After stopFailing the same list
    // succeeds, and the callback hears the running count after each record: 1, 2, 3. An empty list
    // returns false.
    void deleteEntriesInOneTransaction()
    {
        addRow(folder(), QStringLiteral("A/B/H/F/d2"), QDate(2020, 1, 3), QStringLiteral("NO"), QStringLiteral("c2"));
        addRow(folder(), QStringLiteral("A/B/H/F/d3"), QDate(2020, 1, 4), QStringLiteral("NO"), QStringLiteral("c3"));
        const QList<RecordData> documents{
            storedDocument(),
            document(QStringLiteral("A/B/H/F/d2"), QDate(2020, 1, 3), QStringLiteral("NO"), QStringLiteral("c2")),
            document(QStringLiteral("A/B/H/F/d3"), QDate(2020, 1, 4), QStringLiteral("NO"), QStringLiteral("c3"))};

        // A refusal of the last one leaves the first two as well.
        failEvery(QStringLiteral("DELETE"), QStringLiteral("OLD.Document = 'd3'"));
        const QStringList before = everything(folder());
        QVERIFY(!deleteEntries(documents));
        QCOMPARE(everything(folder()), before);
        QCOMPARE(messages().count(), 1);
        QCOMPARE(messages().last().text, transactionMessage(kRefusedByTest));
        QVERIFY(folder().stopFailing(QStringLiteral("DELETE")));

        QList<qsizetype> heard;
        QVERIFY(deleteEntries(documents, [&heard](qsizetype done) { heard << done; }));
        QCOMPARE(heard, (QList<qsizetype>{1, 2, 3}));
        QCOMPARE(folder().count(QStringLiteral("SELECT COUNT(*) FROM Records WHERE Document IS NOT NULL")), 0);
        QCOMPARE(messages().count(), 1);
        QVERIFY(!deleteEntries({}));
    }

    // answer is false when any record is gone. The message counts the gone ones, uses singular or
    // plural wording, and for a mix adds that the others were deleted. Deleting a folder and then
    // rows it already took, or the same row twice, is not reported as gone.
    void deleteEntriesSaysWhichAreGone_data()
    {
        QTest::addColumn<QList<RecordData>>("records");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("message");
        const RecordData gone = entryAt(QStringLiteral("A/X"));
        QTest::newRow("a folder and what it holds")
            << QList<RecordData>{entryAt(QStringLiteral("A/B/H")), entryAt(QStringLiteral("a/b/h/f")), storedDocument()}
            << true << QString();
        QTest::newRow("the same row twice")
            << QList<RecordData>{storedDocument(), storedDocument()} << true << QString();
        QTest::newRow("one gone among others")
            << QList<RecordData>{entryAt(QStringLiteral("A/C")), gone, entryAt(QStringLiteral("D/B"))} << false
            << QStringLiteral("1 of the entries to delete no longer exists: it was renamed, moved, changed or deleted "
                              "after it was shown. The others were deleted.");
        QTest::newRow("all gone") << QList<RecordData>{gone, entryAt(QStringLiteral("D/Y"))} << false
                                  << QStringLiteral("2 of the entries to delete no longer exist: they were renamed, "
                                                    "moved, changed or deleted after they were shown.");
    }
    void deleteEntriesSaysWhichAreGone()
    {
        QFETCH(QList<RecordData>, records);
        QFETCH(bool, answer);
        QFETCH(QString, message);
        QCOMPARE(deleteEntries(records), answer);
        QCOMPARE(messages().count(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty()) {
            QCOMPARE(messages().last().text, message);
        }
    }

    // A batch confirmation asks one question, naming only the first record (C). No keeps every
    // row. Yes deletes A/C plus D/B with its H: three rows in all.
    void deleteEntriesConfirmedAsksOnceAboutTheFirst()
    {
        const QList<RecordData> folders{entryAt(QStringLiteral("A/C")), entryAt(QStringLiteral("D/B"))};
        const QStringList before = everything(folder());
        messages().pushAnswer(MessageAnswer::No);
        QVERIFY(!deleteEntriesConfirmed(folders, true));
        QCOMPARE(everything(folder()), before);
        QCOMPARE(messages().last().text, QStringLiteral("Are you sure you want to delete C, with all its contents?"));
        messages().pushAnswer(MessageAnswer::Yes);
        QVERIFY(deleteEntriesConfirmed(folders, true));
        QCOMPARE(messages().count(), 2);
        QCOMPARE(folder().count(), before.size() - 3);
    }

    // Two d1 rows differ only in their comments. Passing c2 deletes that row and leaves the seeded
    // c1 row.
    void deleteEntryTellsDocumentsApartByTheirDetails()
    {
        addRow(folder(), QStringLiteral("A/B/H/F/d1"), QDate(2020, 1, 2), QStringLiteral("YES"), QStringLiteral("c2"));
        QVERIFY(DeleteEntry(
            document(QStringLiteral("A/B/H/F/d1"), QDate(2020, 1, 2), QStringLiteral("YES"), QStringLiteral("c2"))));
        QCOMPARE(folder().rows(QStringLiteral("SELECT Comments FROM Records WHERE Document IS NOT NULL")),
                 QStringList{QStringLiteral("c1")});
    }

    // rowsDeleted is the size of the cascade: B takes B, K, H, F and d1 (5), and F takes F and d1
    // (2). Folders and documents get different titles, and the document question is the same
    // whatever the name.
    void deleteEntryConfirmed_data()
    {
        QTest::addColumn<RecordData>("record");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("question");
        QTest::addColumn<int>("rowsDeleted");
        QTest::newRow("cabinet") << entryAt(QStringLiteral("A/B")) << QStringLiteral("Confirm Folder Delete")
                                 << QStringLiteral("Are you sure you want to delete B, with all its contents?") << 5;
        QTest::newRow("file folder") << entryAt(QStringLiteral("A/B/H/F")) << QStringLiteral("Confirm Folder Delete")
                                     << QStringLiteral("Are you sure you want to delete F, with all its contents?")
                                     << 2;
        QTest::newRow("document") << storedDocument() << QStringLiteral("Confirm Document Delete")
                                  << QStringLiteral("Are you sure you want to delete the selected document(s)?") << 1;
    }
    // No must leave every row after one YesNo question with no icon. Yes then deletes, and the
    // count of two shows the second call added only its question.
    void deleteEntryConfirmed()
    {
        QFETCH(RecordData, record);
        QFETCH(QString, title);
        QFETCH(QString, question);
        QFETCH(int, rowsDeleted);
        const QStringList before = everything(folder());

        messages().pushAnswer(MessageAnswer::No);
        QVERIFY(!DeleteEntryConfirmed(record, true));
        QCOMPARE(everything(folder()), before);
        QCOMPARE(messages().count(), 1);
        QCOMPARE(messages().last().title, title);
        QCOMPARE(messages().last().text, question);
        QCOMPARE(messages().last().icon, MessageIcon::None);
        QCOMPARE(messages().last().buttons, MessageButtons::YesNo);

        messages().pushAnswer(MessageAnswer::Yes);
        QVERIFY(DeleteEntryConfirmed(record, true));
        QCOMPARE(messages().count(), 2);
        QCOMPARE(folder().count(), before.size() - rowsDeleted);
    }

    // false skips the question, so the document goes with no dialog at all.
    void deleteEntryConfirmedWithoutAskingAsksNothing()
    {
        QVERIFY(DeleteEntryConfirmed(storedDocument(), false));
        QCOMPARE(messages().count(), 0);
        QCOMPARE(folder().count(QStringLiteral("SELECT COUNT(*) FROM Records WHERE Document IS NOT NULL")), 0);
    }

    // The question shows the owner's name decoded while the rows hold it encoded. Yes removes the
    // two O'Hara rows. Passing false for D then removes D, D/B and D/B/H without asking, five rows
    // in total, and the dialog count stays at the two questions.
    void deleteFolderOwnerConfirmed()
    {
        addRow(folder(), QStringLiteral("Och39Hara/X"));
        addRow(folder(), QStringLiteral("Och39Hara"));
        const RecordData owner = entryAt(QStringLiteral("O'Hara"));
        const QStringList before = everything(folder());

        messages().pushAnswer(MessageAnswer::No);
        QVERIFY(!DeleteFolderOwnerConfirmed(owner, true));
        QCOMPARE(everything(folder()), before);
        QCOMPARE(messages().last().title, QStringLiteral("Confirm Folder Owner Delete"));
        QCOMPARE(messages().last().text,
                 QStringLiteral("Are you sure you want to delete O'Hara with all its related contents?"));
        QCOMPARE(messages().last().buttons, MessageButtons::YesNo);

        messages().pushAnswer(MessageAnswer::Yes);
        QVERIFY(DeleteFolderOwnerConfirmed(owner, true));
        QCOMPARE(folder().count(), before.size() - 2);
        QVERIFY(DeleteFolderOwnerConfirmed(entryAt(QStringLiteral("D")), false));
        QCOMPARE(folder().count(), before.size() - 5);
        QCOMPARE(messages().count(), 2);
    }

    // extraRows are added after the seed, so they are newer, and deleted lists what the cleanup
    // removes. Two more A/C rows make three, and the two older go. Case differences still count as
    // duplicates, the same name under another parent does not, and owner rows are never cleaned.
    void removeDuplicateRows_data()
    {
        QTest::addColumn<QStringList>("extraRows");
        QTest::addColumn<QStringList>("deleted");
        QTest::newRow("nothing to clean") << QStringList() << QStringList();
        QTest::newRow("older cabinet row goes, the newest stays")
            << QStringList{QStringLiteral("A/C"), QStringLiteral("A/C")}
            << QStringList{QStringLiteral("A/C>"), QStringLiteral("A/C>")};
        // a/b/k duplicates A/B/K and A/B/H/f duplicates A/B/H/F. The seeded upper-case rows are
        // the older ones, so they are the ones reported removed.
        QTest::newRow("duplicates found whatever their letter case")
            << QStringList{QStringLiteral("a/b/k"), QStringLiteral("A/B/H/f")}
            << QStringList{QStringLiteral("A/B/H/F>"), QStringLiteral("A/B/K>")};
        QTest::newRow("same name, other parent is no duplicate")
            << QStringList{QStringLiteral("D/C"), QStringLiteral("D/B/K")} << QStringList();
        QTest::newRow("owner rows are not cleaned")
            << QStringList{QStringLiteral("A"), QStringLiteral("D")} << QStringList();
    }
    void removeDuplicateRows()
    {
        QFETCH(QStringList, extraRows);
        QFETCH(QStringList, deleted);
        for (const QString& row : extraRows) {
            addRow(folder(), row);
        }
        const auto before = table(folder());
        QVERIFY(RemoveDuplicateRows());
        QCOMPARE(changes(before, table(folder())), deleted);
        // The newest row of a path always stays.
        QVERIFY(table(folder()).contains(before.lastKey()));
        QCOMPARE(messages().count(), 0);
    }

    void removeDuplicateRowsKeepsTheNewestDocument()
    {
        // Documents are grouped by path only: the older goes even though its details differ.
        addRow(folder(), QStringLiteral("A/B/H/F/d1"), QDate(2021, 6, 7), QStringLiteral("NO"),
               QStringLiteral("newer"));
        // The added d1 gets Counter 11 after the ten seeded rows, so it is the row kept, with its
        // newer comments.
        QVERIFY(RemoveDuplicateRows());
        QCOMPARE(folder().rows(QStringLiteral("SELECT Counter, Comments FROM Records WHERE Document IS NOT NULL")),
                 QStringList{QStringLiteral("11|newer")});
    }

    void removeDuplicateRowsStopsAtAFailingLevel()
    {
        // Cabinets and hanging folders are cleaned, the file-folder statement fails, documents are not reached.
        for (const char* path : {"A/C", "A/B/K", "A/B/H/F"}) {
            addRow(folder(), QString::fromLatin1(path));
        }
        addRow(folder(), QStringLiteral("A/B/H/F/d1"), QDate(2020, 1, 2), QStringLiteral("YES"), QStringLiteral("c1"));
        // The condition refuses only deletes of file-folder rows, so that level's statement is the
        // first to fail. The cabinet and hanging-folder deletes before it stay done, unlike the
        // batch delete, which rolls back everything.
        failEvery(QStringLiteral("DELETE"), QStringLiteral("OLD.File_Folder IS NOT NULL AND OLD.Document IS NULL"));
        const auto before = table(folder());
        QVERIFY(!RemoveDuplicateRows());
        QCOMPARE(changes(before, table(folder())), (QStringList{QStringLiteral("A/B/K>"), QStringLiteral("A/C>")}));
        QCOMPARE(messages().count(), 1);
        QCOMPARE(messages().last().title, QStringLiteral("Error!."));
        QCOMPARE(messages().last().text, transactionMessage(kRefusedByTest));
    }

    void aFailedDeleteIsUndoneWithOneMessage()
    {
        // The cascade fails when it reaches a document row, so both DeleteEntry and the owner
        // delete must leave everything. There are three dialogs: the first failure, the question
        // answered Yes, and the second failure, so only shown()[0] and shown()[2] carry the
        // transaction message.
        failEvery(QStringLiteral("DELETE"), QStringLiteral("OLD.Document IS NOT NULL"));
        const QStringList before = everything(folder());
        QVERIFY(!DeleteEntry(entryAt(QStringLiteral("A/B"))));
        messages().pushAnswer(MessageAnswer::Yes);
        QVERIFY(!DeleteFolderOwnerConfirmed(entryAt(QStringLiteral("A")), true));
        QCOMPARE(everything(folder()), before);
        QCOMPARE(messages().count(), 3);
        for (int i : {0, 2}) {
            QCOMPARE(messages().shown()[i].title, QStringLiteral("Dossaro"));
            QCOMPARE(messages().shown()[i].text, transactionMessage(kRefusedByTest));
            QCOMPARE(messages().shown()[i].icon, MessageIcon::Critical);
        }
    }

    void aMissingTableIsAnErrorNotASuccess()
    {
        // With the table dropped, both calls must report a failure rather than take zero affected
        // rows as success. The engine's wording differs between a server and a local database.
        QVERIFY(folder().exec(QStringLiteral("DROP TABLE Records")));
        QVERIFY(!DeleteEntry(entryAt(QStringLiteral("A"))));
        QVERIFY(!RemoveDuplicateRows());
        QCOMPARE(messages().count(), 2);
        QVERIFY(messages().shown()[0].text.contains(folder().onServer() ? QStringLiteral("does not exist")
                                                                        : QStringLiteral("no such table")));
    }
};

QTEST_GUILESS_MAIN(TestRecordDeletes)
#include "TestRecordDeletes.moc"
