/*
 * Tests the Needs_Label flag on Records rows: which edits set it, how the print selection reads
 * it, how clearing after a print removes it, and how Trash, undo/redo and a layout update carry
 * it. Each test starts from a fresh fixture folder with an empty change journal and every flag
 * cleared, so the only flags seen are those its own steps set. The helper flagged reads the flag
 * straight from SQL, while printed goes through readPrintRows. Expected lists are compared whole,
 * so both helpers must return paths in a stable order.
 */
#include "db/ChangeJournal.h"
#include "db/DataFileBuilder.h"
#include "db/DataFileUpkeep.h"
#include "db/DatabaseAccess.h"
#include "db/PrintReads.h"
#include "db/RecordFixture.h"
#include "db/RecordOperations.h"
#include "db/Trash.h"

#include <QTest>

#include <functional>

using namespace dossaro;
using namespace dossaro::test;

namespace {

// The entries whose own row needs a label, as stored paths "A/B/H", sorted.
QStringList flagged(const TestProgramFolder& folder, const QString& table = QStringLiteral("Records"))
{
    // The SELECT names the five levels in order, so each result row turns into a path by position.
    QStringList paths;
    for (const QString& row :
         folder.rows(QStringLiteral("SELECT Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder, Document FROM ") +
                     table + QStringLiteral(" WHERE Needs_Label = 1"))) {
        // A cabinet row such as A|B|<null>|<null>|<null> loses its three <null> parts and becomes
        // A/B.
        QStringList names = row.split(QLatin1Char('|'));
        names.removeAll(QStringLiteral("<null>"));
        paths << names.join(QLatin1Char('/'));
    }
    // Sorting makes the comparison independent of the order the database returns rows in.
    paths.sort();
    return paths;
}

// One data row of the operations test: a label for the row, the action to run on the fixture, and
// the sorted paths expected to be flagged afterwards.
struct Operation
{
    const char* name;
    std::function<bool()> run;
    // Kept in sorted order, since it is compared whole with the sorted result of flagged.
    QStringList flagged;
};

const QList<Operation>& operations()
{
    // Built once; the data function and the test both index into this same list, so a row's index
    // always picks the same operation.
    static const QList<Operation> list = {
        {"add a document",
         [] {
             return InsertEntry(document(QStringLiteral("A/B/H/F/d2"), QDate(2021, 3, 4), QStringLiteral("YES"),
                                         QStringLiteral("new")));
         },
         {QStringLiteral("A/B/H/F/d2")}},
        {"add a cabinet",
         [] { return AddEntry(entryAt(QStringLiteral("A/E")), QStringLiteral("E")); },
         {QStringLiteral("A/E")}},
        {"add a folder owner", [] { return AddFolderOwnerRow(QStringLiteral("Z")); }, {QStringLiteral("Z")}},
        {"rename a hanging folder: it and everything below",
         [] { return RenameEntry(entryAt(QStringLiteral("A/B/H")), QStringLiteral("Q")); },
         {QStringLiteral("A/B/Q"), QStringLiteral("A/B/Q/F"), QStringLiteral("A/B/Q/F/d1")}},
        {"rename a folder owner",
         [] { return RenameFolderOwner(entryAt(QStringLiteral("D")), QStringLiteral("E")); },
         {QStringLiteral("E"), QStringLiteral("E/B"), QStringLiteral("E/B/H")}},
        {"rename a document",
         [] {
             // storedDocument is read twice, once as the old state and once as the copy to change,
             // so only the name differs between the two.
             RecordData renamed = storedDocument();
             renamed.Document = QStringLiteral("d9");
             return SaveDocumentEdit(storedDocument(), renamed);
         },
         {QStringLiteral("A/B/H/F/d9")}},
        {"modify a document's date, flag and comments: no new label",
         [] {
             // Only non-name fields change here, and the expected empty list shows such an edit
             // queues no label.
             RecordData edited = storedDocument();
             edited.Document_Date = QDate(2022, 5, 6);
             edited.Active_Document = QStringLiteral("NO");
             edited.Comments = QStringLiteral("changed");
             return SaveDocumentEdit(storedDocument(), edited);
         },
         {}},
        {"move a file folder",
         [] { return MoveEntry(entryAt(QStringLiteral("A/B/H/F")), entryAt(QStringLiteral("A/B/K/F"))); },
         {QStringLiteral("A/B/K/F"), QStringLiteral("A/B/K/F/d1")}},
        {"paste a copy: the copies, not the originals",
         [] { return pasteEntry(entryAt(QStringLiteral("A/B/H/F")), entryAt(QStringLiteral("A/B/K")), true); },
         {QStringLiteral("A/B/K/F"), QStringLiteral("A/B/K/F/d1")}},
        {"paste after cut",
         [] { return pasteEntry(entryAt(QStringLiteral("A/B/H/F")), entryAt(QStringLiteral("A/B/K")), false); },
         {QStringLiteral("A/B/K/F"), QStringLiteral("A/B/K/F/d1")}},
        {"drop, moving",
         [] { return dropEntries({entryAt(QStringLiteral("A/B/H"))}, entryAt(QStringLiteral("A/C")), false); },
         {QStringLiteral("A/C/H"), QStringLiteral("A/C/H/F"), QStringLiteral("A/C/H/F/d1")}},
        {"move marked",
         [] {
             // The move runs only if marking succeeded, because && stops at the first false.
             return MarkEntry(entryAt(QStringLiteral("A/B/K")), true) &&
                    MoveMarkedEntries(entryAt(QStringLiteral("D/B")));
         },
         {QStringLiteral("D/B/K")}},
        {"marks alone: no new label",
         [] { return MarkEntry(entryAt(QStringLiteral("A/B/H")), true) && unmarkAllEntries(); },
         {}},
    };
    return list;
}

// Opens its own database handle and returns false when the open fails, before clearNeedsLabel is
// tried; the error text is not passed back.
bool clearPrinted(int kind, PrintRange range, const RecordData& entry, const QList<RecordRow>& rows)
{
    EngineError error;
    std::unique_ptr<Database> db = OpenFilingDatabase(&error);
    return db && clearNeedsLabel(*db, kind, range, entry, rows, &error);
}

QStringList printed(int kind, PrintRange range, const RecordData& entry)
{
    QList<RecordRow> rows;
    EngineError error;
    // On failure the list holds one failed: entry, so a QCOMPARE prints the error text instead of
    // a bare mismatch.
    if (!readPrintRows(kind, range, entry, &rows, &error)) {
        return {QStringLiteral("failed: ") + error.description};
    }
    QStringList paths;
    for (const RecordRow& row : rows) {
        QStringList names{row.Folder_Owner, row.File_Cabinet, row.Hanging_Folder, row.File_Folder, row.Document};
        // Empty fields are dropped, so paths start at the first filled level, as in the expected
        // B/K below.
        names.removeAll(QString());
        paths << names.join(QLatin1Char('/'));
    }
    return paths;
}

} // namespace

class TestLabelQueue : public QObject, RecordTestBase
{
    Q_OBJECT

    // Every entry has its label.
    void allLabelled() { QVERIFY(folder().exec(QStringLiteral("UPDATE Records SET Needs_Label = 0"))); }

private Q_SLOTS:
    // The journal is cleared after the fixture is set up, so an undo can't reach changes from an
    // earlier test; clearing flags last hides those the fixture's own inserts set.
    void init()
    {
        setUpFolder();
        change_journal::clear();
        allLabelled();
    }
    void cleanup() { tearDownFolder(); }

    void newEntriesNeedALabel()
    {
        // The INSERT names no Needs_Label value, so the flag checked below comes from the table
        // itself and not from an operation.
        QVERIFY(folder().exec(QStringLiteral("INSERT INTO Records (Folder_Owner) VALUES ('N')")));
        QCOMPARE(flagged(folder()), QStringList{QStringLiteral("N")});
    }

    void operationsThatNeedANewLabel_data()
    {
        QTest::addColumn<int>("index");
        // One data row per operation, named after it; init and cleanup run around every row, so
        // each operation starts from the same fixture.
        for (int index = 0; index < operations().size(); ++index) {
            QTest::newRow(operations().at(index).name) << index;
        }
    }

    void operationsThatNeedANewLabel()
    {
        QFETCH(int, index);
        const Operation& operation = operations().at(index);
        QVERIFY(operation.run());
        QCOMPARE(flagged(folder()), operation.flagged);
        // No message may be raised by any of the operations.
        QCOMPARE(messages().count(), 0);
    }

    // The label kinds' selection lists the entries of their level below the entry whose own row needs a label,
    // and nothing for the root.
    void theSelectionListsThem()
    {
        // Flags every K hanging folder, each d1 document, and the row of cabinet C that has no
        // hanging folder.
        QVERIFY(
            folder().exec(QStringLiteral("UPDATE Records SET Needs_Label = 1 WHERE Hanging_Folder = 'K'"
                                         " OR Document = 'd1' OR (File_Cabinet = 'C' AND Hanging_Folder IS NULL)")));
        QCOMPARE(printed(2, PrintRange::NeedsLabel, entryAt(QStringLiteral("A/B"))),
                 QStringList{QStringLiteral("B/K")});
        // With All the unflagged H is listed too; with NeedsLabel only K.
        QCOMPARE(printed(2, PrintRange::All, entryAt(QStringLiteral("A/B"))),
                 (QStringList{QStringLiteral("B/H"), QStringLiteral("B/K")}));
        // The file folder above the flagged document has its label.
        QCOMPARE(printed(1, PrintRange::NeedsLabel, entryAt(QStringLiteral("A/B/H"))), QStringList());
        QCOMPARE(printed(0, PrintRange::NeedsLabel, entryAt(QStringLiteral("A/B/H/F"))),
                 QStringList{QStringLiteral("B/H/F/d1")});
        QCOMPARE(printed(3, PrintRange::NeedsLabel, entryAt(QStringLiteral("A"))), QStringList{QStringLiteral("C")});
        // Nothing under D is flagged at this level, so the selection is empty.
        QCOMPARE(printed(3, PrintRange::NeedsLabel, entryAt(QStringLiteral("D"))), QStringList());
        // The empty path is the root, which lists nothing even though rows are flagged.
        QCOMPARE(printed(2, PrintRange::NeedsLabel, entryAt(QString())), QStringList());
    }

    // After a print that came out right only the printed entries leave the queue: not the entries below them,
    // not the others of the level, not those of another owner.
    void aGoodPrintClearsThePrintedOnly()
    {
        QVERIFY(folder().exec(QStringLiteral("UPDATE Records SET Needs_Label = 1")));
        QList<RecordRow> rows;
        EngineError error;
        QVERIFY(readPrintRows(2, PrintRange::NeedsLabel, entryAt(QStringLiteral("A/B")), &rows, &error));
        // The two rows are H then K, the order printed shows for All.
        QCOMPARE(rows.size(), 2);
        rows.removeLast(); // K was not printed
        // Clears only the rows passed in, even though the range would select K as well.
        QVERIFY(clearPrinted(2, PrintRange::NeedsLabel, entryAt(QStringLiteral("A/B")), rows));
        QVERIFY(!flagged(folder()).contains(QStringLiteral("A/B/H")));
        QVERIFY(flagged(folder()).contains(QStringLiteral("A/B/K")));
        QVERIFY(flagged(folder()).contains(QStringLiteral("A/B/H/F")));
        QVERIFY(flagged(folder()).contains(QStringLiteral("D/B/H")));

        // A marked selection is found by its marks.
        QVERIFY(MarkEntry(entryAt(QStringLiteral("A/B/K")), true));
        // rows is refilled from the marks, so the clear below sees only the marked K.
        QVERIFY(readPrintRows(2, PrintRange::Marked, entryAt(QStringLiteral("A/B")), &rows, &error));
        QVERIFY(clearPrinted(2, PrintRange::Marked, entryAt(QStringLiteral("A/B")), rows));
        QVERIFY(!flagged(folder()).contains(QStringLiteral("A/B/K")));
        QVERIFY(flagged(folder()).contains(QStringLiteral("D/B/H")));

        // Documents: each row of the printed name.
        QVERIFY(readPrintRows(0, PrintRange::All, entryAt(QStringLiteral("A/B/H/F")), &rows, &error));
        QVERIFY(clearPrinted(0, PrintRange::All, entryAt(QStringLiteral("A/B/H/F")), rows));
        QVERIFY(!flagged(folder()).contains(QStringLiteral("A/B/H/F/d1")));
        QVERIFY(flagged(folder()).contains(QStringLiteral("A/B/H/F")));
    }

    // Delete into the Trash and restore, undo and redo: the flag comes back as it was.
    void trashAndUndoCarryTheFlag()
    {
        // before records the flagged paths once, and every later check compares against it.
        QVERIFY(folder().exec(QStringLiteral("UPDATE Records SET Needs_Label = 1 WHERE File_Folder = 'F'")));
        const QStringList before = flagged(folder());
        QList<qint64> trashIds;
        QVERIFY(DeleteEntry(entryAt(QStringLiteral("A/B/H")), &trashIds));
        // A whole subtree deleted at once yields one trash id.
        QCOMPARE(trashIds.size(), 1);
        // The trashed rows keep their flags unchanged in Trash_Records.
        QCOMPARE(flagged(folder(), QStringLiteral("Trash_Records")), before);
        QCOMPARE(restoreTrashEntry(trashIds.first(), RestoreChoice{}).outcome, RestoreOutcome::Restored);
        QCOMPARE(flagged(folder()), before);

        {
            // The delete runs while the recording is alive, and the block ends it before the undo
            // below.
            RecordedChange recording(deleteChange({entryAt(QStringLiteral("A/B/H"))}));
            QVERIFY(DeleteEntry(entryAt(QStringLiteral("A/B/H"))));
        }
        // The empty list shows that every row flagged above lay under A/B/H.
        QCOMPARE(flagged(folder()), QStringList());
        QVERIFY(change_journal::undo());
        QCOMPARE(flagged(folder()), before);
    }

    // Labels printed between a rename and its undo: the undo still runs (the flag is no conflict) and gives the rows
    // their old names and flags.
    void undoAfterALabelPrint()
    {
        {
            RecordedChange recording(renameChange(entryAt(QStringLiteral("A/B/K")), QStringLiteral("L")));
            QVERIFY(RenameEntry(entryAt(QStringLiteral("A/B/K")), QStringLiteral("L")));
        }
        QCOMPARE(flagged(folder()), QStringList{QStringLiteral("A/B/L")});
        RecordRow printedRow;
        // A hand-built row carrying the new name L, as a print of that level would return it.
        printedRow.Folder_Owner = QStringLiteral("A");
        printedRow.File_Cabinet = QStringLiteral("B");
        printedRow.Hanging_Folder = QStringLiteral("L");
        QVERIFY(clearPrinted(2, PrintRange::All, entryAt(QStringLiteral("A/B")), {printedRow}));
        QCOMPARE(flagged(folder()), QStringList());
        QVERIFY(change_journal::undo());
        // The undo raises no message, even though the flag changed after the rename.
        QCOMPARE(messages().count(), 0);
        QCOMPARE(folder().count(QStringLiteral("SELECT COUNT(*) FROM Records WHERE Hanging_Folder = 'K'")), 1);
        // The restored K row keeps the cleared flag init gave it, not the flag its renamed row
        // later had.
        QCOMPARE(flagged(folder()), QStringList());
        QVERIFY(change_journal::redo());
        // Redo sets the flag on the renamed row again.
        QCOMPARE(flagged(folder()), QStringList{QStringLiteral("A/B/L")});
    }

    // A filing database of the layout before the label queue: its entries have their labels; what is added after
    // the update needs one.
    void anOlderLayoutStartsWithEveryLabelPrinted()
    {
        QVERIFY(folder().exec(QStringLiteral("ALTER TABLE Records DROP COLUMN Needs_Label")));
        QVERIFY(folder().exec(QStringLiteral("ALTER TABLE Trash_Records DROP COLUMN Needs_Label")));
        QVERIFY(folder().exec(folder().onServer() ? QStringLiteral("UPDATE SchemaVersion SET Version = 3")
                                                  : QStringLiteral("PRAGMA user_version = 3")));
        const qint64 rows = folder().count();
        bool updated = false;
        EngineError error;
        QVERIFY2(upkeep::updateFilingDatabaseLayout(&updated, &error), qPrintable(error.description));
        QVERIFY(updated);
        // Every row present before the update, counted above, ends up with the flag at 0.
        QCOMPARE(folder().count(QStringLiteral("SELECT COUNT(*) FROM Records WHERE Needs_Label = 0")), rows);
        QCOMPARE(folder().rows(folder().onServer() ? QStringLiteral("SELECT Version FROM SchemaVersion")
                                                   : QStringLiteral("PRAGMA user_version")),
                 QStringList{QString::number(data_files::kSchemaVersion)});
        QVERIFY(AddEntry(entryAt(QStringLiteral("A/E")), QStringLiteral("E")));
        // After the update new entries are flagged again, and deleting them carries the flag into
        // the Trash.
        QCOMPARE(flagged(folder()), QStringList{QStringLiteral("A/E")});
        QList<qint64> trashIds;
        QVERIFY(DeleteEntry(entryAt(QStringLiteral("A/E")), &trashIds));
        QCOMPARE(flagged(folder(), QStringLiteral("Trash_Records")), QStringList{QStringLiteral("A/E")});

        QVERIFY(upkeep::updateFilingDatabaseLayout(&updated, &error));
        // A second run finds the current layout and reports nothing done.
        QVERIFY(!updated);
    }
};

// QTEST_MAIN supplies main, and the .moc include is needed because the Q_OBJECT class is declared
// in this .cpp file.
QTEST_MAIN(TestLabelQueue)
#include "TestLabelQueue.moc"
