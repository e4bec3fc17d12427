/*
 * Checks the change journal's undo and redo of record operations against the full content of the
 * database. A table of change cases pairs each operation with the description the journal should
 * give it and with an SQL change that conflicts with its rows, and the data functions turn that
 * table into one row per case. Each test runs its change inside a RecordedChange, calls
 * change_journal's undo and redo, and compares every column of Records, plus the Trash tables
 * where needed, with snapshots taken before and after. The journal outlives test functions, so
 * init clears it and cleanup restores its testing hooks.
 */
#include "core/AppInfo.h"
#include "db/ChangeJournal.h"
#include "db/Database.h"
#include "db/RecordFixture.h"
#include "db/RecordOperations.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>

using namespace dossaro;
using namespace dossaro::test;

namespace {

// One kind of change as the windows make it, and a change that another window or person makes to one of the rows it
// wrote, through a connection of its own.
struct ChangeCase
{
    // name is the Qt Test row name, and text is the description that undo and redo are expected to
    // give.
    const char* name;
    QString text;
    // describe builds the description handed to RecordedChange before run performs the operation;
    // run returns whether the operation succeeded.
    std::function<ChangeDescription()> describe;
    std::function<bool()> run;
    // SQL run on another connection after the change; it must change exactly one row, one that the
    // change wrote.
    QString conflictingChange;
};

RecordData changedDocument()
{
    return document(QStringLiteral("A/B/H/F/d9"), QDate(2021, 3, 4), QStringLiteral("NO"), QStringLiteral("new"));
}

const QList<ChangeCase>& changeCases()
{
    // Some tests pick cases by index, such as at(6) for the hanging folder's delete and at(9) for
    // the move onto D/B, so new cases belong at the end.
    static const QList<ChangeCase> cases = {
        {"add cabinet", QStringLiteral("Add of 'X'"), [] { return addChange(entryAt(QStringLiteral("A/X"))); },
         [] { return AddEntry(entryAt(QStringLiteral("A/X")), QStringLiteral("X")); },
         QStringLiteral("UPDATE Records SET Comments = 'x' WHERE File_Cabinet = 'X'")},
        {"add owner", QStringLiteral("Add of 'Z'"), [] { return addChange(entryAt(QStringLiteral("Z"))); },
         [] { return AddFolderOwnerRow(QStringLiteral("Z")); },
         QStringLiteral("DELETE FROM Records WHERE Folder_Owner = 'Z'")},
        {"add document with its link", QStringLiteral("Add of 'd2'"),
         [] { return addChange(entryAt(QStringLiteral("A/B/H/F/d2"))); },
         [] {
             RecordData added =
                 document(QStringLiteral("A/B/H/F/d2"), QDate(2022, 5, 6), QStringLiteral("YES"), QStringLiteral("c"));
             // The link fields are filled so that the add writes the document's link as well as
             // its row.
             added.Link.HadDocumentLink = true;
             added.Document_Link = QStringLiteral("/tmp/scan.pdf");
             added.Link.Size = 1234;
             return addDocumentWithLink(added);
         },
         QStringLiteral("UPDATE Records SET Active_Document = 'NO' WHERE Document = 'd2'")},
        {"rename cabinet", QStringLiteral("Rename of 'B' to 'Q'"),
         [] { return renameChange(entryAt(QStringLiteral("A/B")), QStringLiteral("Q")); },
         [] { return RenameEntryIfFree(entryAt(QStringLiteral("A/B")), QStringLiteral("Q")); },
         QStringLiteral("INSERT INTO Records (Folder_Owner, File_Cabinet) VALUES ('A', 'B')")},
        {"rename owner", QStringLiteral("Rename of 'A' to 'Z'"),
         [] { return renameChange(entryAt(QStringLiteral("A")), QStringLiteral("Z")); },
         [] { return RenameFolderOwner(entryAt(QStringLiteral("A")), QStringLiteral("Z")); },
         QStringLiteral("UPDATE Records SET Comments = 'x' WHERE Folder_Owner = 'Z' AND File_Cabinet = 'C'")},
        {"modify document", QStringLiteral("Modify of 'd1'"),
         [] { return modifyChange(storedDocument(), changedDocument()); },
         [] { return saveDocumentEditWithLink(storedDocument(), changedDocument()); },
         QStringLiteral("DELETE FROM Records WHERE Document = 'd9'")},
        {"delete hanging folder", QStringLiteral("Delete of 'H'"),
         [] { return deleteChange({entryAt(QStringLiteral("A/B/H"))}); },
         [] { return DeleteEntryConfirmed(entryAt(QStringLiteral("A/B/H")), false); },
         QStringLiteral("INSERT INTO Records (Folder_Owner, File_Cabinet, Hanging_Folder) VALUES ('A', 'B', 'H')")},
        {"delete owner", QStringLiteral("Delete of 'A'"), [] { return deleteChange({entryAt(QStringLiteral("A"))}); },
         [] { return DeleteFolderOwnerConfirmed(entryAt(QStringLiteral("A")), false); },
         QStringLiteral("INSERT INTO Records (Folder_Owner) VALUES ('A')")},
        {"delete several", QStringLiteral("Delete of 2 entries"),
         [] {
             // The document and A/B/K are deleted in one change, which is described as two
             // entries.
             return deleteChange({storedDocument(), entryAt(QStringLiteral("A/B/K"))});
         },
         [] {
             return deleteEntries({storedDocument(), entryAt(QStringLiteral("A/B/K"))});
         },
         QStringLiteral("INSERT INTO Records (Folder_Owner, File_Cabinet, Hanging_Folder) VALUES ('A', 'B', 'K')")},
        {"move onto a folder of the same name", QStringLiteral("Move of 'H'"),
         [] { return pasteChange({entryAt(QStringLiteral("A/B/H"))}, entryAt(QStringLiteral("D/B")), false); },
         [] { return pasteEntry(entryAt(QStringLiteral("A/B/H")), entryAt(QStringLiteral("D/B")), false); },
         QStringLiteral("UPDATE Records SET Comments = 'x' WHERE Document = 'd1'")},
        {"copy", QStringLiteral("Copy of 'F'"),
         [] { return pasteChange({entryAt(QStringLiteral("A/B/H/F"))}, entryAt(QStringLiteral("A/B/K")), true); },
         [] { return pasteEntry(entryAt(QStringLiteral("A/B/H/F")), entryAt(QStringLiteral("A/B/K")), true); },
         QStringLiteral("DELETE FROM Records WHERE Hanging_Folder = 'K' AND File_Folder = 'F' AND Document IS NULL")},
        {"drop of two", QStringLiteral("Move of 2 entries"),
         [] {
             return pasteChange({entryAt(QStringLiteral("A/B/H")), entryAt(QStringLiteral("A/B/K"))},
                                entryAt(QStringLiteral("A/C")), false);
         },
         [] {
             return dropEntries({entryAt(QStringLiteral("A/B/H")), entryAt(QStringLiteral("A/B/K"))},
                                entryAt(QStringLiteral("A/C")), false);
         },
         QStringLiteral("INSERT INTO Records (Folder_Owner, File_Cabinet, Hanging_Folder) VALUES ('A', 'B', 'K')")},
        {"whole table over two transactions", QStringLiteral("Migration"), [] { return migrationChange(); },
         [] {
             // Three operations under one recording: adding owner Z, adding cabinet Z/Y and
             // deleting D/B; the whole chain must succeed.
             return AddFolderOwnerRow(QStringLiteral("Z")) &&
                    AddEntry(entryAt(QStringLiteral("Z/Y")), QStringLiteral("Y")) &&
                    DeleteEntryConfirmed(entryAt(QStringLiteral("D/B")), false);
         },
         QStringLiteral("DELETE FROM Records WHERE File_Cabinet = 'Y'")},
        // The journal takes a rename's rows after it from their images before: a row the rename wrote and someone
        // changed since is a conflict, and in letter case alone both of the scope's paths find the same rows.
        {"rename hanging folder", QStringLiteral("Rename of 'H' to 'G'"),
         [] { return renameChange(entryAt(QStringLiteral("A/B/H")), QStringLiteral("G")); },
         [] { return RenameEntryIfFree(entryAt(QStringLiteral("A/B/H")), QStringLiteral("G")); },
         QStringLiteral("UPDATE Records SET Active_Document = 'NO' WHERE Document = 'd1'")},
        {"rename cabinet in letter case", QStringLiteral("Rename of 'B' to 'b'"),
         [] { return renameChange(entryAt(QStringLiteral("A/B")), QStringLiteral("b")); },
         [] { return RenameEntryIfFree(entryAt(QStringLiteral("A/B")), QStringLiteral("b")); },
         QStringLiteral("UPDATE Records SET Comments = 'x' WHERE Document = 'd1'")},
    };
    return cases;
}

} // namespace

class TestChangeJournal : public QObject, RecordTestBase
{
    Q_OBJECT

    static void addCaseRows()
    {
        QTest::addColumn<int>("index");
        for (int index = 0; index < changeCases().size(); ++index) {
            QTest::newRow(changeCases().at(index).name) << index;
        }
    }

    // Runs a change as the windows do, recorded.
    static bool recorded(const ChangeCase& change)
    {
        // The recording object stays alive while run executes and ends when this function returns,
        // so the operation's writes come under its description.
        RecordedChange recording(change.describe());
        return change.run();
    }

    // Records and the Trash: a delete's undo takes its Trash entry out again.
    QStringList filingContent() const
    {
        // Records, Trash and Trash_Records, each in a fixed order, so that two snapshots compare
        // row by row.
        return everything(folder()) + folder().rows(QStringLiteral("SELECT * FROM Trash ORDER BY Trash_Id")) +
               folder().rows(QStringLiteral("SELECT * FROM Trash_Records ORDER BY Trash_Row"));
    }

    void changeElsewhere(const QString& sql)
    {
        auto other = folder().openDirect();
        QVERIFY(other);
        QVERIFY(other->execute(sql));
        // Exactly one row must change, so a conflict statement that matched nothing fails the test
        // instead of passing without any conflict.
        QCOMPARE(other->changes(), 1);
    }

    void expectRefusal(const QString& text, const QString& verb)
    {
        QCOMPARE(messages().count(), 1);
        // The refusal must be one warning whose title is the application title plus the verb, and
        // whose text names the change and the first changed row found.
        QCOMPARE(messages().last().title, appTitle() + QStringLiteral(" - ") + verb);
        QVERIFY2(messages().last().text.startsWith(QStringLiteral("The ") + text + QStringLiteral(" cannot be ")),
                 qPrintable(messages().last().text));
        QVERIFY(messages().last().text.contains(QStringLiteral("First change found: ")));
        QCOMPARE(messages().last().icon, MessageIcon::Warning);
    }

private Q_SLOTS:
    void init()
    {
        setUpFolder();
        // The journal keeps its steps across test functions, so each test starts with an empty
        // one.
        change_journal::clear();
    }
    void cleanup()
    {
        // The hooks are reset here rather than in the tests, so a test that stops halfway leaves
        // no planned failure or smaller memory limit behind.
        change_journal::testing::failAfterWrites(-1);
        change_journal::testing::holdAtMost(change_journal::kHeldImageBytes);
        tearDownFolder();
    }

    void undoAndRedoGiveTheRowsBack_data() { addCaseRows(); }
    void undoAndRedoGiveTheRowsBack()
    {
        QFETCH(int, index);
        const ChangeCase& change = changeCases().at(index);
        QCOMPARE(change_journal::undoDescription(), QString());
        // Every column of every row, Counter included: a row put back is the same row.
        const QStringList before = filingContent();
        QVERIFY(recorded(change));
        const QStringList after = filingContent();
        // The change must alter something, or comparing the undone state with before would prove
        // nothing.
        QVERIFY(after != before);
        QCOMPARE(change_journal::undoDescription(), change.text);
        QCOMPARE(change_journal::redoDescription(), QString());

        QVERIFY(change_journal::undo());
        QCOMPARE(filingContent(), before);
        QCOMPARE(change_journal::undoDescription(), QString());
        QCOMPARE(change_journal::redoDescription(), change.text);

        QVERIFY(change_journal::redo());
        QCOMPARE(filingContent(), after);
        QCOMPARE(change_journal::undoDescription(), change.text);
        QCOMPARE(change_journal::redoDescription(), QString());

        // A second undo after the redo shows that a redone step can be undone again; no message
        // may appear at any point.
        QVERIFY(change_journal::undo());
        QCOMPARE(filingContent(), before);
        QCOMPARE(messages().count(), 0);
    }

    void undoRefusesAfterAConflictingChange_data() { addCaseRows(); }
    void undoRefusesAfterAConflictingChange()
    {
        QFETCH(int, index);
        const ChangeCase& change = changeCases().at(index);
        QVERIFY(recorded(change));
        changeElsewhere(change.conflictingChange);
        const QStringList elsewhere = everything(folder());
        QVERIFY(!change_journal::undo());
        // A refused undo writes nothing: the rows stay as the other connection left them.
        QCOMPARE(everything(folder()), elsewhere);
        expectRefusal(change.text, QStringLiteral("Undo"));
        // A conflict does not heal by itself: the step goes, rather than block the ones before it.
        QCOMPARE(change_journal::undoDescription(), QString());
        QCOMPARE(change_journal::redoDescription(), QString());
    }

    void redoRefusesAfterAConflictingChange()
    {
        QVERIFY(recorded(changeCases().at(6))); // delete A/B/H
        QVERIFY(change_journal::undo());
        // The conflict is made after the undo has put d1 back, so the redo's delete meets a row
        // that changed in the meantime.
        changeElsewhere(QStringLiteral("UPDATE Records SET Comments = 'x' WHERE Document = 'd1'"));
        const QStringList elsewhere = everything(folder());
        QVERIFY(!change_journal::redo());
        QCOMPARE(everything(folder()), elsewhere);
        expectRefusal(QStringLiteral("Delete of 'H'"), QStringLiteral("Redo"));
        QCOMPARE(change_journal::redoDescription(), QString());
    }

    void marksAreNoChange()
    {
        const QStringList before = everything(folder());
        QVERIFY(recorded(changeCases().at(9))); // move A/B/H onto D/B
        // Marking the moved folder between the change and its undo does not block the undo. The
        // marks are cleared afterwards because Record_Marked is among the compared columns.
        QVERIFY(MarkEntry(entryAt(QStringLiteral("D/B/H")), true));
        QVERIFY(change_journal::undo());
        QVERIFY(unmarkAllEntries());
        QCOMPARE(everything(folder()), before);
    }

    void olderStepsUndoInTurnAndANewChangeEmptiesRedo()
    {
        const QStringList start = everything(folder());
        QVERIFY(recorded(changeCases().at(0))); // add A/X
        const QStringList afterAdd = everything(folder());
        QVERIFY(recorded(changeCases().at(3))); // rename A/B to A/Q
        QCOMPARE(change_journal::undoDescription(), QStringLiteral("Rename of 'B' to 'Q'"));
        QVERIFY(change_journal::undo());
        QCOMPARE(everything(folder()), afterAdd);
        QCOMPARE(change_journal::undoDescription(), QStringLiteral("Add of 'X'"));
        QVERIFY(change_journal::undo());
        QCOMPARE(everything(folder()), start);
        QCOMPARE(change_journal::redoDescription(), QStringLiteral("Add of 'X'"));

        // A new recorded change empties the redo list, so redo then returns false.
        QVERIFY(recorded(changeCases().at(1))); // add owner Z
        QCOMPARE(change_journal::redoDescription(), QString());
        QVERIFY(!change_journal::redo());
    }

    void aChangeThatWritesNothingLeavesNoStep()
    {
        QSignalSpy lists(&ChangeJournalNotifier::instance(), &ChangeJournalNotifier::listsChanged);
        {
            // The add is refused because A/B already exists; with nothing written, no step is
            // added and listsChanged is never emitted.
            RecordedChange recording(addChange(entryAt(QStringLiteral("A/B"))));
            QVERIFY(!AddEntry(entryAt(QStringLiteral("A/B")), QStringLiteral("B"))); // taken: refused
        }
        QCOMPARE(change_journal::undoDescription(), QString());
        QCOMPARE(lists.count(), 0);
    }

    void keepsTheLastTwentyChanges()
    {
        // Two more changes than the journal holds. With made = kDepth + 2, the undos go from
        // N(kDepth+1) down to N2, and the table then equals states.at(2), the state after N1 was
        // added; the steps for N0 and N1 are gone.
        const int made = change_journal::kDepth + 2;
        QList<QStringList> states{everything(folder())};
        for (int i = 0; i < made; ++i) {
            const QString name = QStringLiteral("N") + QString::number(i);
            RecordedChange recording(addChange(entryAt(QStringLiteral("A/") + name)));
            QVERIFY(AddEntry(entryAt(QStringLiteral("A/") + name), name));
            states << everything(folder());
        }
        for (int undone = 1; undone <= change_journal::kDepth; ++undone) {
            QCOMPARE(change_journal::undoDescription(), QStringLiteral("Add of 'N%1'").arg(made - undone));
            QVERIFY(change_journal::undo());
            QCOMPARE(everything(folder()), states.at(made - undone));
        }
        QCOMPARE(change_journal::undoDescription(), QString());
        QVERIFY(!change_journal::undo());
        QCOMPARE(everything(folder()), states.at(2));
    }

    void aFailureMidUndoLeavesEverything()
    {
        const ChangeCase& change = changeCases().at(9); // move with a merge: deletes, updates and a put-back
        QVERIFY(recorded(change));
        const QStringList after = everything(folder());
        // At each of the undo's three writes: the moved folder's own row put back, its two other rows moved back.
        for (int writes = 0; writes < 3; ++writes) {
            // Each pass plans a failure after 0, 1 or 2 writes. The undo leaves the rows as they
            // were after the change, reports a critical message with the failure's text, and keeps
            // the step.
            change_journal::testing::failAfterWrites(writes);
            QVERIFY(!change_journal::undo());
            QCOMPARE(everything(folder()), after);
            QCOMPARE(messages().last().icon, MessageIcon::Critical);
            QVERIFY(messages().last().text.contains(QStringLiteral("A write failed on purpose.")));
            // An engine's failure is no conflict: the step stays to be tried again.
            QCOMPARE(change_journal::undoDescription(), change.text);
        }
        // After the three failed attempts, the same step still undoes.
        QVERIFY(change_journal::undo());
        QVERIFY(everything(folder()) != after);
    }

    void undoesTenThousandDocuments_data()
    {
        QTest::addColumn<bool>("copy");
        QTest::newRow("delete") << false;
        QTest::newRow("paste") << true;
    }
    void undoesTenThousandDocuments()
    {
        QFETCH(bool, copy);
        {
            auto db = folder().openDirect();
            QVERIFY(db && db->begin());
            // Ten thousand documents go under A/B/H/F in one transaction before the change is
            // made.
            for (int i = 0; i < 10000; ++i) {
                QVERIFY(insertStoredRow(*db, QStringLiteral("A/B/H/F/doc") + QString::number(i), QDate(2020, 1, 1),
                                        QStringLiteral("YES"), QStringLiteral("c")));
            }
            QVERIFY(db->commit());
        }
        const QStringList before = everything(folder());
        {
            // The paste copies A/B/H into D/B, which already holds a hanging folder H; the delete
            // removes A/B/H with every document under it.
            if (copy) {
                RecordedChange recording(
                    pasteChange({entryAt(QStringLiteral("A/B/H"))}, entryAt(QStringLiteral("D/B")), true));
                QVERIFY(pasteEntry(entryAt(QStringLiteral("A/B/H")), entryAt(QStringLiteral("D/B")), true));
            } else {
                RecordedChange recording(deleteChange({entryAt(QStringLiteral("A/B/H"))}));
                QVERIFY(DeleteEntryConfirmed(entryAt(QStringLiteral("A/B/H")), false));
            }
        }
        const QStringList after = everything(folder());
        // Undo and redo of more than ten thousand rows must give back every column, Counter
        // included.
        QVERIFY(change_journal::undo());
        QCOMPARE(everything(folder()), before);
        QVERIFY(change_journal::redo());
        QCOMPARE(everything(folder()), after);
    }

    // The changes that rewrite every row below a folder: each row's image before and after goes through the journal.
    void undoesTheMoveOfTenThousandDocuments_data()
    {
        QTest::addColumn<bool>("rename");
        // Images past the bytes held in memory go to the scratch file before the change.
        QTest::addColumn<qsizetype>("held");
        // kHeldImageBytes is the normal limit; 100000 bytes makes most of the images go to the
        // scratch file.
        QTest::newRow("rename cabinet") << true << change_journal::kHeldImageBytes;
        QTest::newRow("drop hanging folder") << false << change_journal::kHeldImageBytes;
        QTest::newRow("rename cabinet, most images written first") << true << qsizetype(100000);
        QTest::newRow("drop hanging folder, most images written first") << false << qsizetype(100000);
    }
    void undoesTheMoveOfTenThousandDocuments()
    {
        QFETCH(bool, rename);
        QFETCH(qsizetype, held);
        change_journal::testing::holdAtMost(held);
        {
            auto db = folder().openDirect();
            QVERIFY(db && db->begin());
            for (int i = 0; i < 10000; ++i) {
                // The documents are spread over F0 to F6 by i % 7, with comments c0 to c2 by i %
                // 3; for example, i = 10 gives A/B/H/F3/doc10 with comment c1.
                QVERIFY(insertStoredRow(*db, QStringLiteral("A/B/H/F%1/doc%2").arg(i % 7).arg(i), QDate(2020, 1, 1),
                                        QStringLiteral("YES"), QString(QStringLiteral("c") + QString::number(i % 3))));
            }
            QVERIFY(db->commit());
        }
        const QStringList before = everything(folder());
        // Tree_Paths is compared as well, so undo and redo must also bring that table back.
        const QStringList pathsBefore = treePaths();
        {
            if (rename) {
                RecordedChange recording(renameChange(entryAt(QStringLiteral("A/B")), QStringLiteral("Q")));
                QVERIFY(RenameEntryIfFree(entryAt(QStringLiteral("A/B")), QStringLiteral("Q")));
            } else {
                RecordedChange recording(
                    pasteChange({entryAt(QStringLiteral("A/B/H"))}, entryAt(QStringLiteral("A/C")), false));
                QVERIFY(dropEntries({entryAt(QStringLiteral("A/B/H"))}, entryAt(QStringLiteral("A/C")), false));
            }
        }
        const QStringList after = everything(folder());
        const QStringList pathsAfter = treePaths();
        QVERIFY(after != before);
        QVERIFY(change_journal::undo());
        QCOMPARE(everything(folder()), before);
        QCOMPARE(treePaths(), pathsBefore);
        QVERIFY(change_journal::redo());
        QCOMPARE(everything(folder()), after);
        QCOMPARE(treePaths(), pathsAfter);
    }

    // Every kind of value a row holds comes back exactly: NULL apart from an empty text, text outside the basic
    // plane, an integer beyond a double's precision, a time stamp's text.
    void undoGivesBackEveryKindOfValue_data()
    {
        QTest::addColumn<bool>("remove");
        QTest::newRow("rename above it") << false;
        QTest::newRow("delete") << true;
    }
    void undoGivesBackEveryKindOfValue()
    {
        QFETCH(bool, remove);
        {
            auto db = folder().openDirect();
            QVERIFY(db);
            // A document whose name has an accented letter and a character outside the basic
            // plane, with a NULL date, a NULL active flag and an empty comment.
            QVERIFY(insertStoredRow(*db, QStringLiteral("A/B/H/F/R\u00e9sum\u00e9 \U0001F4C4"), QVariant(), QVariant(),
                                    QStringLiteral("")));
            // Only the new document has a NULL date, so the update reaches that one row, as
            // changes() confirms.
            QVERIFY(db->execute(QStringLiteral("UPDATE Records SET Document_Link = ?, Document_Link_Size = ?,"
                                               " Document_Link_CreationDate = ?, Document_Link_HadDocumentLink = 1"
                                               " WHERE Document IS NOT NULL AND Document_Date IS NULL"),
                                {QStringLiteral("/scans/\u5927.pdf"), qlonglong(9007199254740993LL),
                                 QStringLiteral("2021-02-03T04:05:06")}));
            QCOMPARE(db->changes(), 1);
        }
        const QStringList before = everything(folder());
        // Taken before the change, then compared after the undo and also with a fixed expected
        // line.
        const QStringList kinds = valueKinds();
        {
            if (remove) {
                RecordedChange recording(deleteChange({entryAt(QStringLiteral("A/B/H"))}));
                QVERIFY(DeleteEntryConfirmed(entryAt(QStringLiteral("A/B/H")), false));
            } else {
                RecordedChange recording(renameChange(entryAt(QStringLiteral("A/B/H")), QStringLiteral("G")));
                QVERIFY(RenameEntryIfFree(entryAt(QStringLiteral("A/B/H")), QStringLiteral("G")));
            }
        }
        QVERIFY(everything(folder()) != before);
        QVERIFY(change_journal::undo());
        QCOMPARE(everything(folder()), before);
        QCOMPARE(valueKinds(), kinds);
        // The expected line reads: comment empty but not NULL, active flag NULL, date NULL, size
        // exact, and size not rounded to its neighbour 9007199254740992.
        QCOMPARE(valueKinds(), QStringList{QStringLiteral("1|1|1|9007199254740993|0")});
    }

private:
    QStringList treePaths() const
    {
        // Path_Key and Path_Rows of every row, ordered by key, so two snapshots compare line by
        // line.
        return folder().rows(QStringLiteral("SELECT Path_Key, Path_Rows FROM Tree_Paths ORDER BY Path_Key"));
    }

    // Which of the odd values the document holds, as numbers both engines give alike.
    QStringList valueKinds() const
    {
        return folder().rows(QStringLiteral(
            "SELECT CASE WHEN Comments = '' THEN 1 ELSE 0 END, CASE WHEN Active_Document IS NULL THEN 1 ELSE 0 END,"
            " CASE WHEN Document_Date IS NULL THEN 1 ELSE 0 END, Document_Link_Size - 0,"
            " CASE WHEN Document_Link_Size = 9007199254740992 THEN 1 ELSE 0 END FROM Records"
            " WHERE Document IS NOT NULL AND Document_Date IS NULL"));
    }
};

QTEST_GUILESS_MAIN(TestChangeJournal)
#include "TestChangeJournal.moc"
