/*
 * Tests the operations that mark, unmark, copy and move records in a table of owner, cabinet,
 * hanging folder, file folder and document rows: MarkEntry, MoveMarkedEntries, unmarkAllEntries,
 * copyMarkedEntries and RemoveDuplicateRows. Each slot gets a fresh fixture folder from init and
 * loses it in cleanup. Most tests snapshot the table, run one operation and compare the difference
 * from changes(), whose entries read "old>new", with "*" on a marked row and an empty side for a
 * row that did not exist. A failure-injection case checks that a refused statement undoes the
 * whole operation and leaves exactly one message.
 */
#include "db/RecordFixture.h"
#include "db/RecordOperations.h"

#include <QTest>

using namespace dossaro;
using namespace dossaro::test;

namespace {

// Every link column, appended to the record columns so the copy test can compare originals and
// copies on the link fields as well.
const QString kLinkColumns = QStringLiteral(
    "Document_Link_HadDocumentLink, Document_Link, Document_Link_CreationDate, Document_Link_LastAccessDate,"
    " Document_Link_LastModified, Document_Link_Type, Document_Link_Size, Document_Link_Directory,"
    " Document_Link_IsReadOnly, Document_Link_IsNormal, Document_Link_IsHidden, Document_Link_IsDirectory,"
    " Document_Link_IsCompressed, Document_Link_IsTemporary, Document_Link_IsSystem, Document_Link_IsArchived");

} // namespace

class TestRecordMarks : public QObject, RecordTestBase
{
    Q_OBJECT

    // Marks the rows whose stored path is one of `paths`, directly.
    void markRows(const QStringList& paths)
    {
        // The table maps each Counter to the row's path; a row already marked carries "*" and so
        // never matches a plain path here.
        const auto rows = table(folder());
        for (auto it = rows.begin(); it != rows.end(); ++it) {
            if (paths.contains(it.value())) {
                // Marks by Counter alone, bypassing MarkEntry, so only the listed rows are marked
                // and their children are not.
                QVERIFY(folder().exec(QStringLiteral("UPDATE Records SET Record_Marked = 1 WHERE Counter = ?"),
                                      {it.key()}));
            }
        }
    }

    void giveTheDocumentALink()
    {
        // Only the row with Document 'd1' gets a link; the link columns not set here keep their
        // fixture values.
        QVERIFY(folder().exec(QStringLiteral(
            "UPDATE Records SET Document_Link_HadDocumentLink = 1, Document_Link = '/home/a/scan ch39.pdf',"
            " Document_Link_CreationDate = '2004-05-25T01:32:17', Document_Link_LastAccessDate = '2004-05-26T00:00:00',"
            " Document_Link_LastModified = '2004-05-25T02:00:00', Document_Link_Type = 'PDF', Document_Link_Size = "
            "1234,"
            " Document_Link_Directory = '/home/a', Document_Link_IsReadOnly = 1, Document_Link_IsArchived = 1"
            " WHERE Document = 'd1'")));
    }

private Q_SLOTS:
    void init() { setUpFolder(); }
    void cleanup() { tearDownFolder(); }

    // Marking an entry marks it and every row beneath it. A document matches only when its date
    // and comments agree, and letter case is ignored in its name, active flag and comments.
    void markEntry_data()
    {
        QTest::addColumn<QString>("extraDocument");
        QTest::addColumn<RecordData>("record");
        QTest::addColumn<QStringList>("changed");
        // A/B marks its five rows (A/B, A/B/H, A/B/H/F, d1 and A/B/K) but leaves D/B, which has
        // the same cabinet name under another owner.
        QTest::newRow("cabinet, not the one of the same name under D")
            << QString() << entryAt(QStringLiteral("A/B"))
            << QStringList{QStringLiteral("A/B/H/F/d1>A/B/H/F/d1*"), QStringLiteral("A/B/H/F>A/B/H/F*"),
                           QStringLiteral("A/B/H>A/B/H*"), QStringLiteral("A/B/K>A/B/K*"), QStringLiteral("A/B>A/B*")};
        QTest::newRow("hanging folder") << QString() << entryAt(QStringLiteral("A/B/H"))
                                        << QStringList{QStringLiteral("A/B/H/F/d1>A/B/H/F/d1*"),
                                                       QStringLiteral("A/B/H/F>A/B/H/F*"),
                                                       QStringLiteral("A/B/H>A/B/H*")};
        QTest::newRow("file folder") << QString() << entryAt(QStringLiteral("A/B/H/F"))
                                     << QStringList{QStringLiteral("A/B/H/F/d1>A/B/H/F/d1*"),
                                                    QStringLiteral("A/B/H/F>A/B/H/F*")};
        QTest::newRow("document with all its details")
            << QString() << storedDocument() << QStringList{QStringLiteral("A/B/H/F/d1>A/B/H/F/d1*")};
        QTest::newRow("comments compare without letter case")
            << QString()
            << document(QStringLiteral("A/B/H/F/D1"), QDate(2020, 1, 2), QStringLiteral("yes"), QStringLiteral("C1"))
            << QStringList{QStringLiteral("A/B/H/F/d1>A/B/H/F/d1*")};
        // Comments "c2" against the stored "c1" match no row, so the expected change list is
        // empty.
        QTest::newRow("document whose comments differ")
            << QString()
            << document(QStringLiteral("A/B/H/F/d1"), QDate(2020, 1, 2), QStringLiteral("YES"), QStringLiteral("c2"))
            << QStringList();
        QTest::newRow("document whose date differs")
            << QString()
            << document(QStringLiteral("A/B/H/F/d1"), QDate(2020, 1, 3), QStringLiteral("YES"), QStringLiteral("c1"))
            << QStringList();
        // The extra row e has its comments set to NULL, while the record passes an empty QString;
        // the expected mark shows that the two compare equal.
        QTest::newRow("stored NULL comments match empty ones")
            << QStringLiteral("A/B/H/F/e")
            << document(QStringLiteral("A/B/H/F/e"), QDate(2020, 1, 2), QStringLiteral("NO"), QString())
            << QStringList{QStringLiteral("A/B/H/F/e>A/B/H/F/e*")};
    }
    void markEntry()
    {
        QFETCH(QString, extraDocument);
        QFETCH(RecordData, record);
        QFETCH(QStringList, changed);
        if (!extraDocument.isEmpty()) {
            addRow(folder(), extraDocument, QDate(2020, 1, 2), QStringLiteral("NO"), QString());
            // Forces a real NULL into the stored comments, whatever addRow wrote.
            QVERIFY(folder().exec(QStringLiteral("UPDATE Records SET Comments = NULL WHERE Document = 'e'")));
        }
        const auto before = table(folder());
        QVERIFY(MarkEntry(record, true));
        QCOMPARE(changes(before, table(folder())), changed);
        // Unmarking the same record must restore the snapshot exactly, so it clears exactly the
        // rows that marking set.
        QVERIFY(MarkEntry(record, false));
        QCOMPARE(table(folder()), before);
        QCOMPARE(messages().count(), 0);
    }

    // An owner-level entry is refused: MarkEntry returns false and everything(), which covers the
    // whole folder, stays unchanged.
    void markEntryDoesNothingForAnOwner()
    {
        const QStringList before = everything(folder());
        QVERIFY(!MarkEntry(entryAt(QStringLiteral("A")), true));
        QCOMPARE(everything(folder()), before);
    }

    // Marked rows one level below the destination move under it and lose their mark; e.g. d1
    // marked with the file folder D/B/H/G as destination gives "A/B/H/F/d1*>D/B/H/G/d1".
    void moveMarkedEntries_data()
    {
        QTest::addColumn<QStringList>("marked");
        QTest::addColumn<RecordData>("destination");
        QTest::addColumn<QStringList>("changed");
        QTest::newRow("documents into a file folder")
            << QStringList{QStringLiteral("A/B/H/F/d1")} << entryAt(QStringLiteral("D/B/H/G"))
            << QStringList{QStringLiteral("A/B/H/F/d1*>D/B/H/G/d1")};
        QTest::newRow("file folders into a hanging folder")
            << QStringList{QStringLiteral("A/B/H/F"), QStringLiteral("A/B/H/F/d1")} << entryAt(QStringLiteral("D/B/H"))
            << QStringList{QStringLiteral("A/B/H/F*>D/B/H/F"), QStringLiteral("A/B/H/F/d1*>D/B/H/F/d1")};
        QTest::newRow("hanging folders into a cabinet")
            << QStringList{QStringLiteral("A/B/K")} << entryAt(QStringLiteral("A/C"))
            << QStringList{QStringLiteral("A/B/K*>A/C/K")};
        QTest::newRow("cabinets into an owner")
            << QStringList{QStringLiteral("A/C")} << entryAt(QStringLiteral("D'Arcy"))
            << QStringList{QStringLiteral("A/C*>Dch39Arcy/C")};
        // The destination is a hanging folder, which takes only file folders, so the marked
        // cabinet A/C and hanging folder A/B/K stay in place and are only unmarked.
        QTest::newRow("a row at the destination's level stays where it is, unmarked")
            << QStringList{QStringLiteral("A/C"), QStringLiteral("A/B/K")} << entryAt(QStringLiteral("D/B/H"))
            << QStringList{QStringLiteral("A/B/K*>A/B/K"), QStringLiteral("A/C*>A/C")};
        // With the cabinet D/B as destination, the owner A and the cabinet A/C are both the wrong
        // level and are only unmarked.
        QTest::newRow("an owner row is never turned into a cabinet")
            << QStringList{QStringLiteral("A"), QStringLiteral("A/C")} << entryAt(QStringLiteral("D/B"))
            << QStringList{QStringLiteral("A*>A"), QStringLiteral("A/C*>A/C")};
    }
    void moveMarkedEntries()
    {
        QFETCH(QStringList, marked);
        QFETCH(RecordData, destination);
        QFETCH(QStringList, changed);
        // Rows are marked directly, so a child moves only when it is listed too, as d1 is in the
        // file-folder case.
        markRows(marked);
        const auto before = table(folder());
        QVERIFY(MoveMarkedEntries(destination));
        QCOMPARE(changes(before, table(folder())), changed);
        QCOMPARE(messages().count(), 0);
    }

    // A document cannot receive entries: the move returns false and leaves even the marks as they
    // were.
    void aDocumentIsNoDestination()
    {
        markRows({QStringLiteral("A/C")});
        const QStringList before = everything(folder());
        QVERIFY(!MoveMarkedEntries(storedDocument()));
        QCOMPARE(everything(folder()), before);
    }

    void unmarkAllEntriesClearsEveryMark()
    {
        markRows({QStringLiteral("A/C"), QStringLiteral("A/B/H/F/d1"), QStringLiteral("D")});
        const auto before = table(folder());
        QVERIFY(unmarkAllEntries());
        // Marks on rows of any level (document, cabinet, owner) are all cleared, and nothing else
        // changes.
        QCOMPARE(changes(before, table(folder())), (QStringList{QStringLiteral("A/B/H/F/d1*>A/B/H/F/d1"),
                                                                QStringLiteral("A/C*>A/C"), QStringLiteral("D*>D")}));
    }

    void copyMarkedEntriesDuplicatesTheRowsUnmarked()
    {
        giveTheDocumentALink();
        // Marking the file folder marks F and its document d1, so two rows are copied.
        QVERIFY(MarkEntry(entryAt(QStringLiteral("A/B/H/F")), true));
        const auto before = table(folder());
        QVERIFY(copyMarkedEntries());
        // The copies appear as new rows with no old side and no "*", so they are inserted
        // unmarked.
        QCOMPARE(changes(before, table(folder())),
                 (QStringList{QStringLiteral(">A/B/H/F"), QStringLiteral(">A/B/H/F/d1")}));
        // Every column but the counter and the mark is copied, the link included.
        const QString columns = QStringLiteral("Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder, Document,"
                                               " Active_Document, Document_Date, Comments, ") +
                                kLinkColumns;
        const QStringList originals =
            folder().rows(QStringLiteral("SELECT ") + columns +
                          QStringLiteral(" FROM Records WHERE Record_Marked = 1 ORDER BY Counter"));
        // The originals keep their marks, which is how the query finds them.
        QCOMPARE(originals.size(), 2);
        // The fixture's counters stay at or below 10, so every row above 10 is a copy, and the
        // copies must match the originals column for column in Counter order.
        QCOMPARE(folder().rows(QStringLiteral("SELECT ") + columns +
                               QStringLiteral(" FROM Records WHERE Counter > 10 ORDER BY Counter")),
                 originals);
    }

    // After the copy, the marked originals move to G and the unmarked copies stay in F; after the
    // clean-up d1 exists once in each folder, unmarked, each with the same link.
    void copyAndPasteKeepsTheLinkInBothPlaces()
    {
        // Copy and paste of a document: copy the marked rows in place, move the marked ones, clean up.
        giveTheDocumentALink();
        const QString link = QStringLiteral("SELECT Document_Link FROM Records WHERE Document IS NOT NULL "
                                            "ORDER BY File_Folder, Counter");
        QVERIFY(MarkEntry(storedDocument(), true));
        QVERIFY(copyMarkedEntries());
        QVERIFY(MoveMarkedEntries(entryAt(QStringLiteral("A/B/K/G"))));
        QVERIFY(RemoveDuplicateRows());
        QCOMPARE(folder().rows(QStringLiteral("SELECT File_Folder, Record_Marked FROM Records WHERE Document = 'd1' "
                                              "ORDER BY File_Folder")),
                 (QStringList{QStringLiteral("F|0"), QStringLiteral("G|0")}));
        QCOMPARE(folder().rows(link),
                 (QStringList{QStringLiteral("/home/a/scan ch39.pdf"), QStringLiteral("/home/a/scan ch39.pdf")}));
    }

    // The operation index picks the call in the test below; only MoveMarkedEntries reports under a
    // different title.
    void aFailedChangeIsUndoneWithOneMessage_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<QString>("title");
        QTest::newRow("MarkEntry") << 0 << QStringLiteral("Error!.");
        QTest::newRow("MoveMarkedEntries") << 1 << QStringLiteral("Dossaro");
        QTest::newRow("unmarkAllEntries") << 2 << QStringLiteral("Error!.");
        QTest::newRow("copyMarkedEntries") << 3 << QStringLiteral("Error!.");
    }
    void aFailedChangeIsUndoneWithOneMessage()
    {
        QFETCH(int, operation);
        QFETCH(QString, title);
        markRows({QStringLiteral("A/B/H/F"), QStringLiteral("A/B/H/F/d1")});
        // The second row of each statement fails, after the first was changed.
        failEvery(QStringLiteral("UPDATE"), QStringLiteral("NEW.Document IS NOT NULL"));
        failEvery(QStringLiteral("INSERT"), QStringLiteral("NEW.Document IS NOT NULL"));
        const QStringList before = everything(folder());
        // Every operation here touches both the file folder row and its document row, so each one
        // reaches the failing row partway through its work.
        const bool ok = operation == 0   ? MarkEntry(entryAt(QStringLiteral("A/B/H")), true)
                        : operation == 1 ? MoveMarkedEntries(entryAt(QStringLiteral("D/B/H")))
                        : operation == 2 ? unmarkAllEntries()
                                         : copyMarkedEntries();
        QVERIFY(!ok);
        // Nothing in the folder differs from before, so the change made before the failure was
        // rolled back.
        QCOMPARE(everything(folder()), before);
        QCOMPARE(messages().count(), 1);
        QCOMPARE(messages().last().title, title);
        // The single message carries the transaction text built from the test's refusal.
        QCOMPARE(messages().last().text, transactionMessage(kRefusedByTest));
    }
};

// Builds the test runner's main without a GUI application object.
QTEST_GUILESS_MAIN(TestRecordMarks)
#include "TestRecordMarks.moc"
