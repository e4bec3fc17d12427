/*
 * Checks the record operations that rename and move entries and save document edits, against a
 * fixture folder whose rows form the paths A, A/B, A/B/H, A/B/H/F, A/B/H/F/d1, A/B/K, A/C, D, D/B
 * and D/B/H, as the expected lists show. Most tests are data-driven: they take a snapshot of the
 * table, run one operation, then compare the changed rows with the expected list. Each entry in
 * that list reads "old path>new path", and an empty side marks a row added or removed. The fixture
 * collects the messages an operation raises, and each test expects either none or exactly one
 * critical message with a set title and text. Statement failures injected with failEvery show that
 * one refused statement rolls back every change made before it.
 */
#include "db/NameEncoding.h"
#include "db/RecordFixture.h"
#include "db/RecordOperations.h"

#include <QTest>

using namespace dossaro;
using namespace dossaro::test;

namespace {

// Builds the refusal text that RenameEntryIfFree and RenameFolderOwner are expected to show when
// the new name is taken. Here current is the entry's present name and wanted is the new name as
// typed, not in encoded form.
QString renameRefused(const QString& current, const QString& wanted)
{
    return QStringLiteral("Cannot rename ") + current + QStringLiteral(". The new name you specified, ") + wanted +
           QStringLiteral(", already exists. Please specify a different name.");
}

} // namespace

// Each test function gets a fresh fixture folder from init, and cleanup tears it down, so rows
// added by one test never reach the next.
class TestRecordRenames : public QObject, RecordTestBase
{
    Q_OBJECT

    void expectOneMessage(const QString& title, const QString& text)
    {
        // Checking the count first makes last() refer to the only message raised.
        QCOMPARE(messages().count(), 1);
        QCOMPARE(messages().last().title, title);
        QCOMPARE(messages().last().text, text);
        // Every caller expects Critical, for refusals and for failed transactions alike.
        QCOMPARE(messages().last().icon, MessageIcon::Critical);
    }

private Q_SLOTS:
    void init() { setUpFolder(); }
    void cleanup() { tearDownFolder(); }

    void renameEntry_data()
    {
        // An empty expected list means the call must return false and leave the table untouched.
        QTest::addColumn<RecordData>("record");
        QTest::addColumn<QString>("newName");
        QTest::addColumn<QStringList>("changed");
        // Renaming an owner rewrites every row under it, down to the document d1, and leaves the D
        // rows alone.
        QTest::newRow("owner") << entryAt(QStringLiteral("A")) << QStringLiteral("Z")
                               << QStringList{QStringLiteral("A/B/H/F/d1>Z/B/H/F/d1"),
                                              QStringLiteral("A/B/H/F>Z/B/H/F"),
                                              QStringLiteral("A/B/H>Z/B/H"),
                                              QStringLiteral("A/B/K>Z/B/K"),
                                              QStringLiteral("A/B>Z/B"),
                                              QStringLiteral("A/C>Z/C"),
                                              QStringLiteral("A>Z")};
        // Only A/B's subtree changes, although D also has a cabinet B. The new name "C'x" is
        // stored in encoded form, so the rows show Cch39x.
        QTest::newRow("cabinet, not the one of the same name under D")
            << entryAt(QStringLiteral("A/B")) << QStringLiteral("C'x")
            << QStringList{QStringLiteral("A/B/H/F/d1>A/Cch39x/H/F/d1"), QStringLiteral("A/B/H/F>A/Cch39x/H/F"),
                           QStringLiteral("A/B/H>A/Cch39x/H"), QStringLiteral("A/B/K>A/Cch39x/K"),
                           QStringLiteral("A/B>A/Cch39x")};
        QTest::newRow("hanging folder") << entryAt(QStringLiteral("A/B/H")) << QStringLiteral("Q")
                                        << QStringList{QStringLiteral("A/B/H/F/d1>A/B/Q/F/d1"),
                                                       QStringLiteral("A/B/H/F>A/B/Q/F"),
                                                       QStringLiteral("A/B/H>A/B/Q")};
        QTest::newRow("file folder") << entryAt(QStringLiteral("A/B/H/F")) << QStringLiteral("G")
                                     << QStringList{QStringLiteral("A/B/H/F/d1>A/B/H/G/d1"),
                                                    QStringLiteral("A/B/H/F>A/B/H/G")};
        // The lower-case path still finds A/B/H, and the levels that are not renamed keep their
        // stored case.
        QTest::newRow("the path matches whatever its letter case")
            << entryAt(QStringLiteral("a/b/h")) << QStringLiteral("Q")
            << QStringList{QStringLiteral("A/B/H/F/d1>A/B/Q/F/d1"), QStringLiteral("A/B/H/F>A/B/Q/F"),
                           QStringLiteral("A/B/H>A/B/Q")};
        // A document record returns false and changes nothing. Documents take new names through
        // MoveEntry or SaveDocumentEdit instead.
        QTest::newRow("a document is not renamed here") << storedDocument() << QStringLiteral("d9") << QStringList();
    }
    void renameEntry()
    {
        QFETCH(RecordData, record);
        QFETCH(QString, newName);
        QFETCH(QStringList, changed);
        // The snapshot is taken before the call, so changes() can pair each row's old path with
        // its new one.
        const auto before = table(folder());
        // The call must return true exactly when some row changed.
        QCOMPARE(RenameEntry(record, newName), !changed.isEmpty());
        QCOMPARE(changes(before, table(folder())), changed);
        // No rename in this data raises a message, whether it succeeds or not.
        QCOMPARE(messages().count(), 0);
    }

    void renameEntryIfFree_data()
    {
        QTest::addColumn<RecordData>("record");
        QTest::addColumn<QString>("newName");
        QTest::addColumn<QStringList>("changed");
        // K's sibling under A/B is already called H, so the rename is refused and nothing changes.
        QTest::newRow("name of a sibling") << entryAt(QStringLiteral("A/B/K")) << QStringLiteral("H") << QStringList();
        // Sibling names are compared without regard to letter case, so "b" collides with the
        // cabinet B beside A/C.
        QTest::newRow("name of a sibling in another letter case")
            << entryAt(QStringLiteral("A/C")) << QStringLiteral("b") << QStringList();
        // Its own name, not a sibling's: renamed, at every level.
        QTest::newRow("own name in another letter case")
            << entryAt(QStringLiteral("A/C")) << QStringLiteral("c") << QStringList{QStringLiteral("A/C>A/c")};
        // The owner is given in lower case in the path and is still found. The new case reaches
        // every row below the cabinet.
        QTest::newRow("a cabinet's own name in another letter case, every row below")
            << entryAt(QStringLiteral("a/B")) << QStringLiteral("b")
            << QStringList{QStringLiteral("A/B/H/F/d1>A/b/H/F/d1"), QStringLiteral("A/B/H/F>A/b/H/F"),
                           QStringLiteral("A/B/H>A/b/H"), QStringLiteral("A/B/K>A/b/K"), QStringLiteral("A/B>A/b")};
        QTest::newRow("a hanging folder's own name in another letter case")
            << entryAt(QStringLiteral("A/B/H")) << QStringLiteral("h")
            << QStringList{QStringLiteral("A/B/H/F/d1>A/B/h/F/d1"), QStringLiteral("A/B/H/F>A/B/h/F"),
                           QStringLiteral("A/B/H>A/B/h")};
        QTest::newRow("a file folder's own name in another letter case")
            << entryAt(QStringLiteral("A/B/H/F")) << QStringLiteral("f")
            << QStringList{QStringLiteral("A/B/H/F/d1>A/B/H/f/d1"), QStringLiteral("A/B/H/F>A/B/H/f")};
        // K exists only under A/B, so D/B/H may take that name. Only siblings under the same
        // parent block a name.
        QTest::newRow("name used in another cabinet only")
            << entryAt(QStringLiteral("D/B/H")) << QStringLiteral("K") << QStringList{QStringLiteral("D/B/H>D/B/K")};
        QTest::newRow("free name") << entryAt(QStringLiteral("A/B/H/F")) << QStringLiteral("G")
                                   << QStringList{QStringLiteral("A/B/H/F/d1>A/B/H/G/d1"),
                                                  QStringLiteral("A/B/H/F>A/B/H/G")};
    }
    void renameEntryIfFree()
    {
        QFETCH(RecordData, record);
        QFETCH(QString, newName);
        QFETCH(QStringList, changed);
        const auto before = table(folder());
        // The call must return true exactly when the rename went through.
        QCOMPARE(RenameEntryIfFree(record, newName), !changed.isEmpty());
        QCOMPARE(changes(before, table(folder())), changed);
        if (changed.isEmpty()) {
            // The refusal names the entry by its current name, taken with GetEntryName, and quotes
            // the new name as typed.
            expectOneMessage(QStringLiteral("User Entry Error!"), renameRefused(GetEntryName(record), newName));
        } else {
            QCOMPARE(messages().count(), 0);
        }
    }

    void renameFolderOwner_data()
    {
        // These rows are added before the snapshot, so they count as part of the starting table.
        QTest::addColumn<QStringList>("extraRows");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("newName");
        QTest::addColumn<QStringList>("changed");
        // "O'Hara" is stored in encoded form, as Och39Hara, in the owner row and in every row
        // under it.
        QTest::newRow("renames everything the owner has, one owner row")
            << QStringList() << QStringLiteral("D") << QStringLiteral("O'Hara")
            << QStringList{QStringLiteral("D/B/H>Och39Hara/B/H"), QStringLiteral("D/B>Och39Hara/B"),
                           QStringLiteral("D>Och39Hara")};
        // E/X has no owner row for E, so the rename inserts one (">Z") as well as rewriting E/X.
        QTest::newRow("an owner without its own row gets one")
            << QStringList{QStringLiteral("E/X")} << QStringLiteral("E") << QStringLiteral("Z")
            << QStringList{QStringLiteral(">Z"), QStringLiteral("E/X>Z/X")};
        QTest::newRow("its own name in another letter case")
            << QStringList() << QStringLiteral("D") << QStringLiteral("d")
            << QStringList{QStringLiteral("D/B/H>d/B/H"), QStringLiteral("D/B>d/B"), QStringLiteral("D>d")};
        // With a second D row added, one D row is removed ("D>") and the other is renamed, which
        // leaves a single owner row.
        QTest::newRow("an owner with two rows keeps one")
            << QStringList{QStringLiteral("D")} << QStringLiteral("D") << QStringLiteral("Z")
            << QStringList{QStringLiteral("D/B/H>Z/B/H"), QStringLiteral("D/B>Z/B"), QStringLiteral("D>"),
                           QStringLiteral("D>Z")};
    }
    void renameFolderOwner()
    {
        QFETCH(QStringList, extraRows);
        QFETCH(QString, owner);
        QFETCH(QString, newName);
        QFETCH(QStringList, changed);
        for (const QString& row : extraRows) {
            addRow(folder(), row);
        }
        const auto before = table(folder());
        QVERIFY(RenameFolderOwner(entryAt(owner), newName));
        QCOMPARE(changes(before, table(folder())), changed);
        // Whatever the starting rows, exactly one owner row with no cabinet must carry the new
        // name. The name is compared in its encoded form, because that is how it is stored.
        QCOMPARE(folder().count(QStringLiteral("SELECT COUNT(*) FROM Records WHERE File_Cabinet IS NULL AND "
                                               "Folder_Owner = '") +
                                EncodeName(newName) + QStringLiteral("'")),
                 1);
        QCOMPARE(messages().count(), 0);
    }

    void renameFolderOwnerRefusesATakenName_data()
    {
        QTest::addColumn<QString>("newName");
        QTest::newRow("another owner's name") << QStringLiteral("D");
        // Letter case does not free a taken owner name.
        QTest::newRow("in another letter case") << QStringLiteral("d");
    }
    void renameFolderOwnerRefusesATakenName()
    {
        QFETCH(QString, newName);
        // The whole folder is compared before and after, so a refusal must leave no trace.
        const QStringList before = everything(folder());
        QVERIFY(!RenameFolderOwner(entryAt(QStringLiteral("A")), newName));
        QCOMPARE(everything(folder()), before);
        expectOneMessage(QStringLiteral("User Entry Error!"), renameRefused(QStringLiteral("A"), newName));
    }

    void renameFolderOwnerIsOneTransaction()
    {
        // The owner row is inserted after the other rows were renamed; its failure undoes the rename.
        addRow(folder(), QStringLiteral("E/X"));
        // Every INSERT is made to fail. E has no owner row, so the rename has to insert one and
        // reaches this failure.
        failEvery(QStringLiteral("INSERT"));
        const QStringList before = everything(folder());
        QVERIFY(!RenameFolderOwner(entryAt(QStringLiteral("E")), QStringLiteral("Z")));
        QCOMPARE(everything(folder()), before);
        // A failed transaction shows the title "Dossaro", with text built by transactionMessage
        // from the test's refusal reason.
        expectOneMessage(QStringLiteral("Dossaro"), transactionMessage(kRefusedByTest));
    }

    void moveEntry_data()
    {
        QTest::addColumn<RecordData>("from");
        QTest::addColumn<RecordData>("to");
        QTest::addColumn<QStringList>("changed");
        // Only the cabinet row moves, because A/C has nothing below it.
        QTest::newRow("cabinet to another owner") << entryAt(QStringLiteral("A/C")) << entryAt(QStringLiteral("D/C"))
                                                  << QStringList{QStringLiteral("A/C>D/C")};
        // The last segment of the destination path is ignored, so the folder keeps its name H
        // under A/C.
        QTest::newRow("hanging folder to another cabinet, keeping its name")
            << entryAt(QStringLiteral("A/B/H")) << entryAt(QStringLiteral("A/C/ignored"))
            << QStringList{QStringLiteral("A/B/H/F/d1>A/C/H/F/d1"), QStringLiteral("A/B/H/F>A/C/H/F"),
                           QStringLiteral("A/B/H>A/C/H")};
        // A/B/K/F does not exist yet. The folder moves under K and takes d1 along with it.
        QTest::newRow("file folder with its documents")
            << entryAt(QStringLiteral("A/B/H/F")) << entryAt(QStringLiteral("A/B/K/F"))
            << QStringList{QStringLiteral("A/B/H/F/d1>A/B/K/F/d1"), QStringLiteral("A/B/H/F>A/B/K/F")};
        // The document takes its name and folder from the destination record, and its date, flag
        // and comments too. "d#9" is stored in encoded form, as dch359.
        QTest::newRow("document to a new name and folder")
            << storedDocument()
            << document(QStringLiteral("D/B/H/G/d#9"), QDate(2021, 12, 31), QStringLiteral("NO"), QStringLiteral("new"))
            << QStringList{QStringLiteral("A/B/H/F/d1>D/B/H/G/dch359")};
        // Moving an owner changes nothing and returns false.
        QTest::newRow("no statement for an owner")
            << entryAt(QStringLiteral("A")) << entryAt(QStringLiteral("Z")) << QStringList();
    }
    void moveEntry()
    {
        QFETCH(RecordData, from);
        QFETCH(RecordData, to);
        QFETCH(QStringList, changed);
        const auto before = table(folder());
        QCOMPARE(MoveEntry(from, to), !changed.isEmpty());
        QCOMPARE(changes(before, table(folder())), changed);
        QCOMPARE(messages().count(), 0);
    }

    void moveEntryRewritesADocumentButNotItsLink()
    {
        // The link columns are set directly, so the test can check that they survive the move.
        QVERIFY(
            folder().exec(QStringLiteral("UPDATE Records SET Document_Link_HadDocumentLink = 1,"
                                         " Document_Link = '/x/y.pdf', Document_Link_Size = 7 WHERE Document = 'd1'")));
        // The destination keeps d1's path. Only the date, the flag and the comments differ, and
        // the comments hold a line break and quotes.
        const RecordData to = document(QStringLiteral("A/B/H/F/d1"), QDate(2021, 12, 31), QStringLiteral("NO"),
                                       QStringLiteral("two\r\nlines 'quoted'"));
        QVERIFY(MoveEntry(storedDocument(), to));
        // The row is read as columns joined by "|". It holds the new date and flag, the comments
        // with their quotes in encoded form, and the link values set above, unchanged.
        QCOMPARE(folder().rows(QStringLiteral("SELECT Document_Date, Active_Document, Comments,"
                                              " Document_Link_HadDocumentLink, Document_Link, Document_Link_Size"
                                              " FROM Records WHERE Document IS NOT NULL")),
                 QStringList{QStringLiteral("2021-12-31|NO|two\r\nlines ch39quotedch39|1|/x/y.pdf|7")});
    }

    void saveDocumentEdit_data()
    {
        QTest::addColumn<RecordData>("edited");
        QTest::addColumn<QString>("storedRow");
        // Each row edits one field of the stored d1. storedRow is the expected row after the save,
        // or empty when the save must be refused.
        const RecordData same = storedDocument();
        const QString unchanged = QStringLiteral("d1|2020-01-02|YES|c1");
        RecordData record = same;
        // An edit identical to the stored document counts as existing information, so it is
        // refused with the message.
        QTest::newRow("nothing changed") << record << QString();
        record.Document = QStringLiteral("D1");
        QTest::newRow("only the letter case of the name") << record << QStringLiteral("D1|2020-01-02|YES|c1");
        record.Document = QStringLiteral("d2");
        // d2 is added in the test body, which makes this name taken within the same file folder.
        QTest::newRow("name of another document in the folder") << record << QString();
        record.Document = QStringLiteral("d3");
        QTest::newRow("free name") << record << QStringLiteral("d3|2020-01-02|YES|c1");
        record = same;
        record.Document_Date = QDate(2020, 1, 3);
        QTest::newRow("date") << record << QStringLiteral("d1|2020-01-03|YES|c1");
        record = same;
        record.Active_Document = QStringLiteral("NO");
        QTest::newRow("active flag") << record << QStringLiteral("d1|2020-01-02|NO|c1");
        record = same;
        record.Comments = QStringLiteral("C1");
        // Comments are compared with letter case, so C1 differs from c1 and the save goes through.
        QTest::newRow("comments, letter case counts") << record << QStringLiteral("d1|2020-01-02|YES|C1");
        record = same;
        record.Link.HadDocumentLink = true;
        // Edits to the link let the save succeed, but the four queried columns stay as they were.
        QTest::newRow("link flag") << record << unchanged;
        record = same;
        record.Document_Link = QStringLiteral("/x.pdf");
        QTest::newRow("link path") << record << unchanged;
    }
    void saveDocumentEdit()
    {
        QFETCH(RecordData, edited);
        QFETCH(QString, storedRow);
        // Adds a second document, d2, to the same file folder, so that a rename to d2 collides.
        addRow(folder(), QStringLiteral("A/B/H/F/d2"), QDate(2019, 1, 1), QStringLiteral("NO"), QString());
        const QString query = QStringLiteral("SELECT Document, Document_Date, Active_Document, Comments FROM Records"
                                             " WHERE Counter = 5");
        const QStringList before = everything(folder());
        // The save must return true exactly when a stored row is expected.
        QCOMPARE(SaveDocumentEdit(storedDocument(), edited), !storedRow.isEmpty());
        if (storedRow.isEmpty()) {
            QCOMPARE(everything(folder()), before);
            // The refusal names the stored document d1 and then the edited name.
            expectOneMessage(
                QStringLiteral("User Entry Error!"),
                QStringLiteral("Cannot rename/edit d1. The exact information you specified for ") + edited.Document +
                    QStringLiteral(" already exists. Please edit the information or press Cancel to exit."));
        } else {
            QCOMPARE(folder().rows(query), QStringList{storedRow});
            QCOMPARE(messages().count(), 0);
        }
    }

    void aFailedChangeIsUndoneWithOneMessage_data()
    {
        // The integer picks which of the four calls the test body runs. The expected title differs
        // between the two renames and the move and save calls.
        QTest::addColumn<int>("operation");
        QTest::addColumn<QString>("title");
        QTest::newRow("RenameEntry") << 0 << QStringLiteral("Dossaro");
        QTest::newRow("RenameEntryIfFree") << 1 << QStringLiteral("Dossaro");
        QTest::newRow("MoveEntry") << 2 << QStringLiteral("Error!.");
        QTest::newRow("SaveDocumentEdit") << 3 << QStringLiteral("Error!.");
    }
    void aFailedChangeIsUndoneWithOneMessage()
    {
        QFETCH(int, operation);
        QFETCH(QString, title);
        // Only updates of rows that hold a document fail. Each call below touches d1, so each
        // reaches the failure, and every row it had already updated must come back.
        failEvery(QStringLiteral("UPDATE"), QStringLiteral("NEW.Document IS NOT NULL"));
        const QStringList before = everything(folder());
        RecordData edited = storedDocument();
        edited.Comments = QStringLiteral("changed");
        // Two calls rename a subtree that holds d1, one moves it, and the last edits d1 itself.
        const bool ok = operation == 0   ? RenameEntry(entryAt(QStringLiteral("A/B")), QStringLiteral("Z"))
                        : operation == 1 ? RenameEntryIfFree(entryAt(QStringLiteral("A/B/H")), QStringLiteral("Z"))
                        : operation == 2
                            ? MoveEntry(entryAt(QStringLiteral("A/B/H/F")), entryAt(QStringLiteral("A/B/K/F")))
                            : SaveDocumentEdit(storedDocument(), edited);
        // The call must report the failure.
        QVERIFY(!ok);
        QCOMPARE(everything(folder()), before);
        expectOneMessage(title, transactionMessage(kRefusedByTest));
    }
};

// Runs the tests with a core application object and no GUI.
QTEST_GUILESS_MAIN(TestRecordRenames)
#include "TestRecordRenames.moc"
