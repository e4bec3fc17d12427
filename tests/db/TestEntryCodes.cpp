/*
 * Checks that every record row carries an entry code that no other row shares, and that
 * operations, undo and redo, deletion, the layout upgrade, concurrent adds, backup restores and
 * the reads all keep or hand out those codes correctly. Each test starts from the standard fixture
 * numbered by init(). Most tests snapshot the codes by path and the counter, run something, and
 * compare the new snapshot against the old. checkCodesUnique and checkCase hold the shared rules:
 * no null code, no repeated code in Records or Trash_Records, and new codes at or past the old
 * counter. cleanup() clears the change journal so undo history never carries into the next test.
 */
#include "db/BackupContent.h"
#include "db/ChangeJournal.h"
#include "db/DataFileBuilder.h"
#include "db/DataFileUpkeep.h"
#include "db/Database.h"
#include "db/EntryCodes.h"
#include "db/FindReads.h"
#include "db/PrintReads.h"
#include "db/RecordFixture.h"
#include "db/RecordOperations.h"
#include "db/RecordReads.h"
#include "db/ServerSchema.h"
#include "db/Trash.h"
#include "db/TreeBuilder.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <thread>

using namespace dossaro;
using namespace dossaro::test;

namespace {

// Every row's code by its path ("A/B/H"; a document "A/B/H/F/d1"); a path held by several rows keeps the lowest.
QMap<QString, qint64> codesByPath(const TestProgramFolder& folder)
{
    // Keyed by the names joined with '/', leaving out the null levels, so a cabinet row reads
    // "A/B" and a document row reads "A/B/H/F/d1".
    QMap<QString, qint64> codes;
    for (const QString& row :
         folder.rows(QStringLiteral("SELECT Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder, Document,"
                                    " Entry_Code FROM Records ORDER BY Counter"))) {
        // The query's last column is the code, so takeLast() leaves only the five name levels; for
        // example "A|B|H|<null>|<null>|7" gives code 7 and path "A/B/H".
        QStringList fields = row.split(QLatin1Char('|'));
        const QString last = fields.takeLast();
        // A null code is recorded as 0, which checkCase rejects as a former code because it needs
        // a value above 0.
        const qint64 code = last == QLatin1String("<null>") ? 0 : last.toLongLong();
        fields.removeAll(QStringLiteral("<null>"));
        const QString path = fields.join(QLatin1Char('/'));
        // When rows share a path the smallest code wins, whatever order the rows come in; a null
        // code, read as 0, always wins.
        if (!codes.contains(path) || codes.value(path) > code) {
            codes.insert(path, code);
        }
    }
    return codes;
}

qint64 nextCode(const TestProgramFolder& folder)
{
    // Next_Code is the next number the counter will hand out, so every code already given must lie
    // below it.
    return folder.count(QStringLiteral("SELECT MAX(Next_Code) FROM Code_Counter"));
}

// Every code in Records and the Trash, once each, none missing.
void checkCodesUnique(const TestProgramFolder& folder)
{
    // UNION ALL keeps repeated codes, so the distinct count below can fall short of the full count
    // when a code appears twice, counting live and trashed rows together.
    const QString all = QStringLiteral("SELECT Entry_Code FROM Records UNION ALL SELECT Entry_Code FROM Trash_Records");
    QCOMPARE(
        folder.count(QStringLiteral("SELECT COUNT(*) FROM (") + all + QStringLiteral(") c WHERE Entry_Code IS NULL")),
        0);
    // The distinct count equals the row count only when no code appears twice across Records and
    // Trash_Records.
    QCOMPARE(folder.count(QStringLiteral("SELECT COUNT(DISTINCT Entry_Code) FROM (") + all + QStringLiteral(") c")),
             folder.count(QStringLiteral("SELECT COUNT(*) FROM (") + all + QStringLiteral(") c")));
    // The counter must be strictly above the highest code: with codes up to 13 it must read at
    // least 14, so the next code handed out is new.
    QVERIFY(nextCode(folder) >
            folder.count(QStringLiteral("SELECT MAX(Entry_Code) FROM (") + all + QStringLiteral(") c")));
}

// What an operation does to the codes: where each entry that keeps its code now stands ("after<before"), and the
// entries that are new and get new codes.
struct CodeCase
{
    // Each item is "now<was"; for example "A/Q<A/B" means the row now at A/Q must have the code
    // the row at A/B had before.
    QStringList kept;
    // Paths that must hold a code the counter had not handed out before the operation ran.
    QStringList fresh;
};

struct Operation
{
    const char* name;
    // Returns whether every step of the operation succeeded; the test fails on false before
    // comparing any codes.
    std::function<bool()> run;
    CodeCase expected;
};

RecordData changedDocument()
{
    // Same file folder as the stored document but renamed to d9 with another date and values, so
    // the edit changes the path while the code must stay.
    return document(QStringLiteral("A/B/H/F/d9"), QDate(2021, 3, 4), QStringLiteral("NO"), QStringLiteral("new"));
}

const QList<Operation>& operations()
{
    // Built once and kept, because the data rows only hold an index into this list and the test
    // looks the operation up again by that index.
    static const QList<Operation> list = {
        {"add owner", [] { return AddFolderOwnerRow(QStringLiteral("Z")); }, {{}, {QStringLiteral("Z")}}},
        {"add cabinet",
         [] { return AddEntry(entryAt(QStringLiteral("A/X")), QStringLiteral("X")); },
         {{QStringLiteral("A<A")}, {QStringLiteral("A/X")}}},
        {"add hanging folder",
         [] { return AddEntry(entryAt(QStringLiteral("A/B/X")), QStringLiteral("X")); },
         {{QStringLiteral("A/B<A/B")}, {QStringLiteral("A/B/X")}}},
        {"add file folder",
         [] { return AddEntry(entryAt(QStringLiteral("A/B/H/X")), QStringLiteral("X")); },
         {{QStringLiteral("A/B/H<A/B/H")}, {QStringLiteral("A/B/H/X")}}},
        {"add document",
         [] {
             // Adding d2 beside d1 must leave d1's code where it was and give d2 a new one.
             return addDocumentWithLink(
                 document(QStringLiteral("A/B/H/F/d2"), QDate(2022, 5, 6), QStringLiteral("YES"), QString()));
         },
         {{QStringLiteral("A/B/H/F/d1<A/B/H/F/d1")}, {QStringLiteral("A/B/H/F/d2")}}},
        {"rename cabinet",
         [] { return RenameEntryIfFree(entryAt(QStringLiteral("A/B")), QStringLiteral("Q")); },
         {{QStringLiteral("A/Q<A/B"), QStringLiteral("A/Q/H/F<A/B/H/F"), QStringLiteral("A/Q/H/F/d1<A/B/H/F/d1")}, {}}},
        {"rename owner",
         [] { return RenameFolderOwner(entryAt(QStringLiteral("A")), QStringLiteral("Y")); },
         {{QStringLiteral("Y<A"), QStringLiteral("Y/B/H/F/d1<A/B/H/F/d1")}, {}}},
        {"modify document",
         [] { return saveDocumentEditWithLink(storedDocument(), changedDocument()); },
         {{QStringLiteral("A/B/H/F/d9<A/B/H/F/d1")}, {}}},
        {"move by paste",
         [] { return pasteEntry(entryAt(QStringLiteral("A/B/H")), entryAt(QStringLiteral("A/C")), false); },
         {{QStringLiteral("A/C/H<A/B/H"), QStringLiteral("A/C/H/F/d1<A/B/H/F/d1")}, {}}},
        {"copy by paste",
         [] { return pasteEntry(entryAt(QStringLiteral("A/B/H/F")), entryAt(QStringLiteral("A/B/K")), true); },
         {{QStringLiteral("A/B/H/F<A/B/H/F"), QStringLiteral("A/B/H/F/d1<A/B/H/F/d1")},
          {QStringLiteral("A/B/K/F"), QStringLiteral("A/B/K/F/d1")}}},
        // The destination's folder of the same name keeps its code, the one on its label.
        {"move onto a folder of the same name",
         [] { return pasteEntry(entryAt(QStringLiteral("A/B/H")), entryAt(QStringLiteral("D/B")), false); },
         {{QStringLiteral("D/B/H<D/B/H"), QStringLiteral("D/B/H/F<A/B/H/F"), QStringLiteral("D/B/H/F/d1<A/B/H/F/d1")},
          {}}},
        {"copy onto a folder of the same name",
         [] { return pasteEntry(entryAt(QStringLiteral("A/B/H")), entryAt(QStringLiteral("D/B")), true); },
         {{QStringLiteral("D/B/H<D/B/H"), QStringLiteral("A/B/H<A/B/H")},
          {QStringLiteral("D/B/H/F"), QStringLiteral("D/B/H/F/d1")}}},
        {"drop of two, moved",
         [] {
             // Both dropped hanging folders move together and each keeps its own code, as does the
             // document below H.
             return dropEntries({entryAt(QStringLiteral("A/B/H")), entryAt(QStringLiteral("A/B/K"))},
                                entryAt(QStringLiteral("A/C")), false);
         },
         {{QStringLiteral("A/C/H<A/B/H"), QStringLiteral("A/C/K<A/B/K"), QStringLiteral("A/C/H/F/d1<A/B/H/F/d1")}, {}}},
        {"drop, copied",
         [] { return dropEntries({entryAt(QStringLiteral("A/B/H"))}, entryAt(QStringLiteral("A/C")), true); },
         {{QStringLiteral("A/B/H<A/B/H")},
          {QStringLiteral("A/C/H"), QStringLiteral("A/C/H/F"), QStringLiteral("A/C/H/F/d1")}}},
        {"copy of the marked rows",
         [] { return MarkEntry(entryAt(QStringLiteral("A/B/H/F")), true) && copyMarkedEntries(); },
         {{QStringLiteral("A/B/H/F<A/B/H/F"), QStringLiteral("A/B/H/F/d1<A/B/H/F/d1")}, {}}},
        {"moving the marked rows",
         [] {
             // The && stops before the move if marking failed, so a failed mark fails the case
             // instead of moving nothing.
             return MarkEntry(entryAt(QStringLiteral("A/B/H")), true) &&
                    MoveMarkedEntries(entryAt(QStringLiteral("A/C")));
         },
         {{QStringLiteral("A/C/H<A/B/H"), QStringLiteral("A/C/H/F/d1<A/B/H/F/d1")}, {}}},
        {"delete and restore",
         [] {
             // DeleteEntry fills ids with the Trash ids it made; the size check guards ids.first()
             // and requires the deletion to make exactly one.
             QList<qint64> ids;
             return DeleteEntry(entryAt(QStringLiteral("A/B/H")), &ids) && ids.size() == 1 &&
                    restoreTrashEntry(ids.first(), RestoreChoice::Refuse).outcome == RestoreOutcome::Restored;
         },
         {{QStringLiteral("A/B/H<A/B/H"), QStringLiteral("A/B/H/F<A/B/H/F"), QStringLiteral("A/B/H/F/d1<A/B/H/F/d1")},
          {}}},
        // The owner's own row is gone with the owner; restoring the cabinet makes it again, a new row.
        {"restore under a folder made again",
         [] {
             // The cabinet is deleted before its owner, so the cabinet's Trash id is in cabinet
             // and the owner's in owner; only the cabinet is restored.
             QList<qint64> cabinet;
             QList<qint64> owner;
             return DeleteEntry(entryAt(QStringLiteral("D/B")), &cabinet) &&
                    DeleteEntry(entryAt(QStringLiteral("D")), &owner) &&
                    restoreTrashEntry(cabinet.first(), RestoreChoice::Refuse).outcome == RestoreOutcome::Restored;
         },
         {{QStringLiteral("D/B<D/B"), QStringLiteral("D/B/H<D/B/H")}, {QStringLiteral("D")}}},
        {"restore as a second entry beside a new one",
         [] {
             // K is deleted, added again under the same name, and the old K is then restored with
             // KeepBoth, so it comes back as "K (2)" with its old code while the new K has a new
             // one.
             QList<qint64> ids;
             return DeleteEntry(entryAt(QStringLiteral("A/B/K")), &ids) &&
                    AddEntry(entryAt(QStringLiteral("A/B/K")), QStringLiteral("K")) &&
                    restoreTrashEntry(ids.first(), RestoreChoice::KeepBoth).outcome == RestoreOutcome::Restored;
         },
         {{QStringLiteral("A/B/K (2)<A/B/K")}, {QStringLiteral("A/B/K")}}},
    };
    return list;
}

} // namespace

// Qt test class whose slots each run on the fixture that init() numbers; its helpers read the
// print rows and the tree as text so that tests can compare them before and after a change.
class TestEntryCodes : public QObject, RecordTestBase
{
    Q_OBJECT

    // The index reports' rows (names, without the codes) over the owner O's entries, and the labels' rows.
    static QStringList reportTexts()
    {
        // Returns the text instead of using QVERIFY, because QVERIFY's bare return cannot compile
        // in a function that returns a value; an error line makes the later comparison fail
        // instead.
        QStringList texts;
        // Kinds 0 to 7 are read in pairs over the same entry: 0 and 7 on the file folder, 1 and 6
        // on the hanging folder, 2 and 5 on the cabinet, 3 and 4 on the owner.
        for (int kind = 0; kind <= 7; ++kind) {
            const QString path = kind == 7 || kind == 0   ? QStringLiteral("O/C/H/F")
                                 : kind == 6 || kind == 1 ? QStringLiteral("O/C/H")
                                 : kind == 5 || kind == 2 ? QStringLiteral("O/C")
                                                          : QStringLiteral("O");
            QList<RecordRow> rows;
            EngineError error;
            if (!readPrintRows(kind, PrintRange::All, entryAt(path), &rows, &error)) {
                return {QStringLiteral("unreadable: ") + error.description};
            }
            for (const RecordRow& row : std::as_const(rows)) {
                // One line per row as "kind:owner/cabinet/hanging/folder/document"; empty levels
                // leave trailing slashes, which the upgrade test chops before looking a path up.
                texts << QString::number(kind) + QLatin1Char(':') + row.Folder_Owner + QLatin1Char('/') +
                             row.File_Cabinet + QLatin1Char('/') + row.Hanging_Folder + QLatin1Char('/') +
                             row.File_Folder + QLatin1Char('/') + row.Document;
            }
        }
        return texts;
    }

    // The tree's nodes as their paths, sorted.
    static QStringList sortedTreeTexts()
    {
        NodeTree tree;
        EngineError error;
        if (!buildNodeTree(&tree, &error)) {
            return {QStringLiteral("unreadable: ") + error.description};
        }
        QStringList texts;
        // Held in a std::function so the lambda can call itself for each child; a plain auto
        // lambda cannot refer to itself.
        std::function<void(const TreeNode*, const QString&)> walk = [&](const TreeNode* node, const QString& above) {
            // Each node's path is its parent's path, a '/', then its text, so even the root gets a
            // leading '/'.
            const QString path = above + QLatin1Char('/') + node->text;
            texts << path;
            for (const auto& child : node->children) {
                walk(child.get(), path);
            }
        };
        walk(tree.root(), QString());
        // Sorted so the comparison ignores the order in which siblings are built.
        texts.sort();
        return texts;
    }

    // The standard fixture with every row numbered, as an upgraded database has it.
    void numberFixture()
    {
        // Writes through a direct connection inside a single transaction, so the fixture is either
        // fully numbered or left as it was.
        auto db = folder().openDirect();
        QVERIFY(db && db->begin());
        EngineError error;
        // Numbers the fixture's rows the way the layout upgrade does, so every test starts from
        // rows that all have codes.
        QVERIFY2(entry_codes::assignMissingCodes(*db, &error), qPrintable(error.description));
        QVERIFY(db->commit());
        // Confirms the numbered fixture already meets the uniqueness rules before any test changes
        // it.
        checkCodesUnique(folder());
    }

    void checkCase(const QMap<QString, qint64>& before, qint64 nextBefore, const CodeCase& expected)
    {
        const QMap<QString, qint64> after = codesByPath(folder());
        checkCodesUnique(folder());
        for (const QString& kept : expected.kept) {
            // section splits at '<': "A/Q<A/B" gives now "A/Q" and was "A/B".
            const QString now = kept.section(QLatin1Char('<'), 0, 0);
            const QString was = kept.section(QLatin1Char('<'), 1, 1);
            QVERIFY2(after.contains(now), qPrintable(now));
            // QMap::value returns 0 for a missing path, so this also fails when the old path was
            // not in the snapshot.
            QVERIFY2(before.value(was) > 0, qPrintable(was));
            QCOMPARE(after.value(now), before.value(was));
        }
        for (const QString& fresh : expected.fresh) {
            // A missing path also reads 0 here, so a fresh entry that was never made fails unless
            // the counter was at 0.
            QVERIFY2(after.value(fresh) >= nextBefore, qPrintable(fresh + QStringLiteral(" has an old code")));
        }
        // No code given before is given again: every row whose code is new got one the counter had not given.
        const QList<qint64> old = before.values();
        // Checks the rows too that no case names, such as copies left out of fresh, so no
        // operation can reuse a code quietly.
        for (auto row = after.cbegin(); row != after.cend(); ++row) {
            QVERIFY2(old.contains(row.value()) || row.value() >= nextBefore, qPrintable(row.key()));
        }
    }

private Q_SLOTS:
    // Each test function gets its own folder, already numbered.
    void init()
    {
        setUpFolder();
        numberFixture();
    }
    void cleanup()
    {
        // The journal is cleared before the folder is torn down, so no recorded change carries
        // into the next test.
        change_journal::clear();
        tearDownFolder();
    }

    // One data row per operation, named after it, carrying only its index into operations().
    void operationsKeepOrGiveCodes_data()
    {
        QTest::addColumn<int>("index");
        for (int index = 0; index < operations().size(); ++index) {
            QTest::newRow(operations().at(index).name) << index;
        }
    }

    void operationsKeepOrGiveCodes()
    {
        QFETCH(int, index);
        const Operation& operation = operations().at(index);
        // The codes and the counter are both taken before the run, because checkCase measures what
        // is fresh against the counter's old value.
        const QMap<QString, qint64> before = codesByPath(folder());
        const qint64 next = nextCode(folder());
        QVERIFY(operation.run());
        checkCase(before, next, operation.expected);
    }

    // Undo puts every row back with its code; redo gives the rows the codes they had after the change.
    void undoAndRedoKeepTheCodes()
    {
        // The snapshot is taken before any recorded change, so the first undo must return exactly
        // to it.
        const QMap<QString, qint64> before = codesByPath(folder());
        {
            // The block ends the recording's lifetime right after the paste, before undo is
            // called.
            RecordedChange recording(
                pasteChange({entryAt(QStringLiteral("A/B/H/F"))}, entryAt(QStringLiteral("A/B/K")), true));
            QVERIFY(pasteEntry(entryAt(QStringLiteral("A/B/H/F")), entryAt(QStringLiteral("A/B/K")), true));
        }
        const QMap<QString, qint64> after = codesByPath(folder());
        // Undoing the copy must remove its new rows and leave every other code as before; redo
        // must bring back the same codes the copy made, not newer ones.
        QVERIFY(change_journal::undo());
        QCOMPARE(codesByPath(folder()), before);
        QVERIFY(change_journal::redo());
        QCOMPARE(codesByPath(folder()), after);
        checkCodesUnique(folder());
        {
            // The second change, a move onto D/B's hanging folder H, is recorded on top of the
            // first so undo and redo now act on the merge.
            RecordedChange recording(
                pasteChange({entryAt(QStringLiteral("A/B/H"))}, entryAt(QStringLiteral("D/B")), false));
            QVERIFY(pasteEntry(entryAt(QStringLiteral("A/B/H")), entryAt(QStringLiteral("D/B")), false));
        }
        const QMap<QString, qint64> merged = codesByPath(folder());
        QVERIFY(change_journal::undo());
        // Undoing the merge returns to the state after the copy and its redo, not to the fixture.
        QCOMPARE(codesByPath(folder()), after);
        QVERIFY(change_journal::redo());
        QCOMPARE(codesByPath(folder()), merged);
        checkCodesUnique(folder());
    }

    // A deleted entry's code stays given out: emptied from the Trash, it is still not given to a new entry.
    void aDeletedCodeIsNeverGivenAgain()
    {
        // The fixture's highest code belongs to D/B/H, which the next line confirms.
        const qint64 highest = folder().count(QStringLiteral("SELECT MAX(Entry_Code) FROM Records"));
        const qint64 last = codesByPath(folder()).value(QStringLiteral("D/B/H"));
        QCOMPARE(last, highest);
        QVERIFY(DeleteEntry(entryAt(QStringLiteral("D/B/H"))));
        QVERIFY(emptyTrash());
        // H is added again under the same name after its row has left the Trash; with a highest
        // code of 9, for example, it must get 10, never 9 again.
        QVERIFY(AddEntry(entryAt(QStringLiteral("D/B/H")), QStringLiteral("H")));
        QCOMPARE(codesByPath(folder()).value(QStringLiteral("D/B/H")), highest + 1);
    }

    // A database of the previous layout: no code column, no counter, and containers that exist only through the rows
    // below them. The upgrade makes their rows, numbers every row in tree order, and leaves the tree and the reports as
    // they were.
    void anOlderDatabaseIsNumberedInTreeOrder()
    {
        QVERIFY(folder().exec(QStringLiteral("DELETE FROM Records")));
        // Only leaf rows are inserted, in mixed order; five-level paths are documents, given a
        // date and "YES", while the others have neither.
        for (const char* path : {"O/C/H/F/doc2", "P", "O/C/H/F/doc1", "O/C2/H2", "O/C/H3/F3/doc3", "O/C/H/F4"}) {
            const QStringList names = QString::fromLatin1(path).split(QLatin1Char('/'));
            addRow(folder(), QString::fromLatin1(path), names.size() == 5 ? QDate(2020, 1, 2) : QDate(),
                   names.size() == 5 ? QStringLiteral("YES") : QString());
        }
        // Read while the rows still stand as they were.
        const QStringList pathsBefore = sortedTreeTexts();
        // Both readings are taken while the rows still carry their codes, so they show the tree
        // and reports that the upgrade must keep.
        const QStringList reportsBefore = reportTexts();
        // The index goes first because SQLite will not drop a column that an index still uses.
        QVERIFY(folder().exec(QStringLiteral("DROP INDEX Records_Code")));
        QVERIFY(folder().exec(QStringLiteral("ALTER TABLE Records DROP COLUMN Entry_Code")));
        QVERIFY(folder().exec(QStringLiteral("ALTER TABLE Trash_Records DROP COLUMN Entry_Code")));
        QVERIFY(folder().exec(QStringLiteral("DROP TABLE Code_Counter")));
        // Marks the database as layout 3, on a server through SchemaVersion and in a file through
        // user_version.
        QVERIFY(folder().exec(folder().onServer() ? QStringLiteral("UPDATE SchemaVersion SET Version = 3")
                                                  : QStringLiteral("PRAGMA user_version = 3")));
        EngineError error;

        bool updated = false;
        // updated reports whether the upgrade changed anything; this first run must have.
        QVERIFY2(upkeep::updateFilingDatabaseLayout(&updated, &error), qPrintable(error.description));
        QVERIFY(updated);
        const QString version = folder().onServer() ? QStringLiteral("SELECT Version FROM SchemaVersion")
                                                    : QStringLiteral("PRAGMA user_version");
        // After the upgrade the stored version must equal the one the program writes for new
        // databases.
        QCOMPARE(folder().rows(version), QStringList{QString::number(data_files::kSchemaVersion)});
        checkCodesUnique(folder());
        // Every container got its own row, and the codes follow the tree.
        QCOMPARE(
            folder().rows(QStringLiteral("SELECT Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder, Document,"
                                         " Entry_Code FROM Records ORDER BY Entry_Code")),
            (QStringList{
                QStringLiteral("O|<null>|<null>|<null>|<null>|1"), QStringLiteral("O|C|<null>|<null>|<null>|2"),
                QStringLiteral("O|C|H|<null>|<null>|3"), QStringLiteral("O|C|H|F|<null>|4"),
                QStringLiteral("O|C|H|F|doc1|5"), QStringLiteral("O|C|H|F|doc2|6"), QStringLiteral("O|C|H|F4|<null>|7"),
                QStringLiteral("O|C|H3|<null>|<null>|8"), QStringLiteral("O|C|H3|F3|<null>|9"),
                QStringLiteral("O|C|H3|F3|doc3|10"), QStringLiteral("O|C2|<null>|<null>|<null>|11"),
                QStringLiteral("O|C2|H2|<null>|<null>|12"), QStringLiteral("P|<null>|<null>|<null>|<null>|13")}));
        // Thirteen rows numbered 1 to 13, so the counter must stand at 14.
        QCOMPARE(nextCode(folder()), 14);
        QCOMPARE(sortedTreeTexts(), pathsBefore);
        // The reports and labels list the rows they listed, and beside them the containers' own rows now made, as
        // they list them in a database this version made.
        const QStringList made{QStringLiteral("O"),       QStringLiteral("O/C"),    QStringLiteral("O/C/H"),
                               QStringLiteral("O/C/H/F"), QStringLiteral("O/C/H3"), QStringLiteral("O/C/H3/F3"),
                               QStringLiteral("O/C2")};
        QStringList reportsAfter;
        for (const QString& line : reportTexts()) {
            // Everything after the first ':', so "2:O/C///" gives "O/C///", then chopped to "O/C".
            QString path = line.section(QLatin1Char(':'), 1);
            while (path.endsWith(QLatin1Char('/'))) {
                path.chop(1);
            }
            // Lines for the containers the upgrade made are left out, since reportsBefore was read
            // when those containers had no rows of their own.
            if (!made.contains(path)) {
                reportsAfter << line;
            }
        }
        QCOMPARE(reportsAfter, reportsBefore);
        // Run again, nothing changes.
        QVERIFY(upkeep::updateFilingDatabaseLayout(&updated, &error));
        QVERIFY(!updated);
        QCOMPARE(nextCode(folder()), 14);
    }

    // Two desks adding at once on a server: the counter's lock hands them different numbers, one after the other.
    void concurrentAddsGetDifferentCodes()
    {
        // Skipped on a file database, where only one connection writes at a time.
        if (!folder().onServer()) {
            QSKIP("The row lock is the server's; the file has one writer at a time.");
        }
        // Two separate connections, each in its own transaction, stand for the two desks.
        auto first = folder().openDirect();
        auto second = folder().openDirect();
        const qint64 start = nextCode(folder());
        QVERIFY(first && second && first->begin() && second->begin());
        qint64 firstCode = 0;
        EngineError error;
        // The first takes the counter and reserves five codes, so it gets start and moves the
        // counter to start + 5 inside its open transaction.
        QVERIFY(entry_codes::waitForCounter(*first, &error));
        QVERIFY(entry_codes::reserveCodes(first->connection(), 5, &firstCode, &error));
        qint64 secondCode = 0;
        bool secondDone = false;
        EngineError secondError;
        // The second connection works on its own thread, because waitForCounter blocks while the
        // first transaction holds the counter.
        std::thread other([&] {
            secondDone = entry_codes::waitForCounter(*second, &secondError) &&
                         entry_codes::reserveCodes(second->connection(), 3, &secondCode, &secondError) &&
                         second->commit(&secondError);
        });
        // The second waits for the first's transaction.
        QTest::qWait(300);
        QVERIFY(first->commit(&error));
        other.join();
        QVERIFY2(secondDone, qPrintable(secondError.description));
        // Five codes for the first and three for the second, in order: start, then start + 5,
        // leaving the counter at start + 8.
        QCOMPARE(firstCode, start);
        QCOMPARE(secondCode, start + 5);
        QCOMPARE(nextCode(folder()), start + 8);

        // The same through the operations, from two threads: every add gets a code of its own.
        std::thread desk([] {
            for (int i = 0; i < 10; ++i) {
                AddEntry(entryAt(QStringLiteral("A/T") + QString::number(i)), QStringLiteral("T") + QString::number(i));
            }
        });
        for (int i = 0; i < 10; ++i) {
            QVERIFY(AddEntry(entryAt(QStringLiteral("D/T") + QString::number(i)),
                             QStringLiteral("T") + QString::number(i)));
        }
        desk.join();
        // Counts the cabinet rows other than the fixture's B and C cabinets, that is the ten T
        // cabinets under A and the ten under D.
        QCOMPARE(folder().count(QStringLiteral("SELECT COUNT(*) FROM Records WHERE Hanging_Folder IS NULL"
                                               " AND File_Cabinet NOT IN ('B', 'C')")),
                 20);
        checkCodesUnique(folder());
        // Neither thread may have raised a message while adding.
        QCOMPARE(messages().count(), 0);
    }

    // A restore from a backup gives the rows back with their codes, and the counter stays past every number given out
    // since the backup, so that no code is given twice; a backup of the layout before codes gets them.
    void restoreFromBackupKeepsTheCounterAhead()
    {
        // Skipped on a server, where the backup is not a file this test can copy.
        if (folder().onServer()) {
            QSKIP("A backup is a file; the server's restore is the maintenance suite's.");
        }
        QTemporaryDir dir;
        const QString backup = dir.filePath(QStringLiteral("backup.mdb"));
        // The backup copy is taken before the two adds, so the live counter moves past every code
        // the backup holds.
        QVERIFY(QFile::copy(folder().databasePath(), backup));
        const QMap<QString, qint64> backedUp = codesByPath(folder());
        QVERIFY(AddEntry(entryAt(QStringLiteral("A/X")), QStringLiteral("X")));
        QVERIFY(AddEntry(entryAt(QStringLiteral("A/Y")), QStringLiteral("Y")));
        const qint64 next = nextCode(folder());

        // Makes a fresh database, fills it from a backup while passing the live database path,
        // then reads back its codes by path and its counter, and removes the file so the lambda
        // can run again.
        const auto restored = [&](const QString& from, QMap<QString, qint64>* codes, qint64* counter) {
            const QString target = dir.filePath(QStringLiteral("target.mdb"));
            EngineError error;
            qint64 entries = 0;
            backup_content::BackupSummary summary;
            QVERIFY2(backup_content::inspectBackupFile(from, &summary, &error), qPrintable(error.description));
            QVERIFY(data_files::createFilingDatabase(target, QStringLiteral("secret"), &error));
            QVERIFY2(backup_content::fillFromBackup(target, from, folder().databasePath(), &entries, &error),
                     qPrintable(error.description));
            auto db = Database::openFile(target, false, true, &error);
            RowSet rows;
            QVERIFY(db && db->snapshot(QStringLiteral("SELECT Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder,"
                                                      " Document, Entry_Code FROM Records"),
                                       {}, &rows, &error));
            codes->clear();
            // The path is built as in codesByPath, from the non-null name columns only, with
            // column 5 holding the code.
            for (const QVariantList& row : rows.rows()) {
                QStringList names;
                for (int column = 0; column < 5; ++column) {
                    if (!row.value(column).isNull()) {
                        names << row.value(column).toString();
                    }
                }
                codes->insert(names.join(QLatin1Char('/')), row.value(5).toLongLong());
            }
            QVERIFY(db->snapshot(QStringLiteral("SELECT Next_Code FROM Code_Counter"), {}, &rows, &error));
            // The counter table must have exactly one row, whose Next_Code is read.
            QCOMPARE(rows.recordCount(), 1);
            *counter = rows.value(0).toLongLong();
            // The database is closed before its file is removed.
            db.reset();
            QVERIFY(QFile::remove(target));
        };
        QMap<QString, qint64> codes;
        qint64 counter = 0;
        restored(backup, &codes, &counter);
        QCOMPARE(codes, backedUp);
        // The restored counter equals the live one, which already counts X and Y, and not the
        // counter stored in the backup, so X's and Y's codes are never handed out again.
        QCOMPARE(counter, next);

        // The layout before codes, with a file folder known only by its document.
        {
            // Turns the backup into the old layout, with a document g1 under a file folder G that
            // has no row of its own.
            auto old = Database::openFile(backup, false, false, nullptr);
            QVERIFY(old);
            for (const char* sql :
                 {"INSERT INTO Records (Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder, Document)"
                  " VALUES ('D', 'B', 'H', 'G', 'g1')",
                  "DROP INDEX Records_Code", "ALTER TABLE Records DROP COLUMN Entry_Code",
                  "ALTER TABLE Trash_Records DROP COLUMN Entry_Code", "DROP TABLE Code_Counter",
                  "PRAGMA user_version = 3"}) {
                // The INSERT runs before the column is dropped; the index is dropped before its
                // column for the same SQLite rule as in the upgrade test.
                QVERIFY2(old->execute(QString::fromLatin1(sql)), sql);
            }
        }
        restored(backup, &codes, &counter);
        // The restore adds two rows: G's own container row and g1.
        QCOMPARE(codes.size(), backedUp.size() + 2);
        // Both new codes come from past the live counter, G first and g1 after it, and the counter
        // ends one past g1.
        QVERIFY(codes.value(QStringLiteral("D/B/H/G")) >= next);
        QVERIFY(codes.value(QStringLiteral("D/B/H/G/g1")) > codes.value(QStringLiteral("D/B/H/G")));
        QCOMPARE(counter, codes.value(QStringLiteral("D/B/H/G/g1")) + 1);
        QVERIFY(!codes.values().contains(0));
    }

    // The reads the list, the tree's tooltip, Find, labels and Go to Code use.
    void readsCarryTheCodes()
    {
        const QMap<QString, qint64> codes = codesByPath(folder());
        QList<DocumentIdentity> documents;
        EngineError error;
        // The document list of a file folder carries each document's code.
        QVERIFY(readFolderDocuments(entryAt(QStringLiteral("A/B/H/F")), &documents, &error));
        QCOMPARE(documents.size(), 1);
        QCOMPARE(documents.first().code, codes.value(QStringLiteral("A/B/H/F/d1")));

        qint64 code = 0;
        // readEntryCode works for containers as well as documents.
        QVERIFY(entry_codes::readEntryCode(entryAt(QStringLiteral("A/B/H")), &code, &error));
        QCOMPARE(code, codes.value(QStringLiteral("A/B/H")));
        QVERIFY(entry_codes::readEntryCode(storedDocument(), &code, &error));
        QCOMPARE(code, codes.value(QStringLiteral("A/B/H/F/d1")));

        RecordData found;
        bool exists = false;
        // Looking up by code gives back the whole entry, including its level and date.
        QVERIFY(entry_codes::readEntryByCode(codes.value(QStringLiteral("A/B/H/F/d1")), &found, &exists, &error));
        QVERIFY(exists);
        QCOMPARE(found.Level, Level::Document);
        QCOMPARE(EntryPath::of(found), EntryPath::of(storedDocument()));
        QCOMPARE(found.Document_Date, QDate(2020, 1, 2));
        QVERIFY(entry_codes::readEntryByCode(codes.value(QStringLiteral("D/B")), &found, &exists, &error));
        QVERIFY(exists);
        QCOMPARE(found.Level, Level::FileCabinet);
        QCOMPARE(found.Folder_Owner, QStringLiteral("D"));
        // The counter's value has not been handed out yet, so no entry has it and exists comes
        // back false.
        QVERIFY(entry_codes::readEntryByCode(nextCode(folder()), &found, &exists, &error));
        QVERIFY(!exists);

        // Find: a range, in code order, within a scope; and the codes of found folders.
        FindQuery query;
        // Searches a code range from A/B's code to d1's; the results come back in code order.
        query.kind = SearchKind::Code;
        query.firstCode = codes.value(QStringLiteral("A/B"));
        query.lastCode = codes.value(QStringLiteral("A/B/H/F/d1"));
        QList<RecordData> results;
        QVERIFY(readFoundEntries(query, &results, &error));
        QStringList shown;
        for (const RecordData& entry : std::as_const(results)) {
            // Each result is shown as its offset from the first code, so "B=0, H=1, F=2, d1=3"
            // means the fixture numbered these four entries one after another.
            shown << GetEntryName(entry) + QLatin1Char('=') + QString::number(entry.Entry_Code - query.firstCode);
        }
        QCOMPARE(shown, (QStringList{QStringLiteral("B=0"), QStringLiteral("H=1"), QStringLiteral("F=2"),
                                     QStringLiteral("d1=3")}));
        QCOMPARE(results.last().Level, Level::Document);
        QCOMPARE(results.first().Level, Level::FileCabinet);
        // Limiting the same range to the scope A/B/H leaves out the cabinet B and keeps H, F and
        // d1.
        query.scope = entryAt(QStringLiteral("A/B/H"));
        QVERIFY(readFoundEntries(query, &results, &error));
        QCOMPARE(results.size(), 3);
        // A range made only of the code not yet handed out finds nothing.
        query.firstCode = query.lastCode = nextCode(folder());
        QVERIFY(readFoundEntries(query, &results, &error));
        QVERIFY(results.isEmpty());
        query = FindQuery{};
        // Searching hanging folders named H finds A/B/H and D/B/H, each with its own code.
        query.kind = SearchKind::HangingFolder;
        query.text = QStringLiteral("H");
        QVERIFY(readFoundEntries(query, &results, &error));
        QCOMPARE(results.size(), 2);
        for (const RecordData& entry : std::as_const(results)) {
            QCOMPARE(entry.Entry_Code, codes.value(entry.Folder_Owner + QStringLiteral("/B/H")));
        }
        query.kind = SearchKind::Document;
        query.text = QStringLiteral("d1");
        QVERIFY(readFoundEntries(query, &results, &error));
        QCOMPARE(results.size(), 1);
        QCOMPARE(results.first().Entry_Code, codes.value(QStringLiteral("A/B/H/F/d1")));

        // Labels: each label the entry's own code; the reports every row's.
        QList<RecordRow> rows;
        // Labels of kind 2 for cabinet A/B: one row per hanging folder, each carrying that
        // folder's own code.
        QVERIFY(readPrintRows(2, PrintRange::All, entryAt(QStringLiteral("A/B")), &rows, &error));
        QCOMPARE(rows.size(), 2);
        for (const RecordRow& row : std::as_const(rows)) {
            QCOMPARE(row.Entry_Code, codes.value(QStringLiteral("A/B/") + row.Hanging_Folder));
        }
        // Kind 0 on the file folder lists its one document with d1's code.
        QVERIFY(readPrintRows(0, PrintRange::All, entryAt(QStringLiteral("A/B/H/F")), &rows, &error));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().Entry_Code, codes.value(QStringLiteral("A/B/H/F/d1")));
        QVERIFY(readPrintRecordList(entryAt(QStringLiteral("A/B")), 2, &rows, &error));
        QCOMPARE(rows.size(), 2);
        for (const RecordRow& row : std::as_const(rows)) {
            QCOMPARE(row.Entry_Code, codes.value(QStringLiteral("A/B/") + row.Hanging_Folder));
        }
        // Kind 7 lists the folder's rows, and the last of them is d1's.
        QVERIFY(readPrintRows(7, PrintRange::All, entryAt(QStringLiteral("A/B/H/F")), &rows, &error));
        QVERIFY(!rows.isEmpty());
        QCOMPARE(rows.last().Entry_Code, codes.value(QStringLiteral("A/B/H/F/d1")));

        // The export's rows.
        QStringList exported;
        // The callback returns true to keep reading; a row with no code would be exported as
        // "none".
        QVERIFY(readAllRows(
            [&](const TableRow& row) {
                exported << (row.code ? QString::number(*row.code) : QStringLiteral("none"));
                return true;
            },
            &error));
        // One exported row per path in the snapshot, and every one of them carries a code.
        QCOMPARE(exported.size(), codes.size());
        QVERIFY(!exported.contains(QStringLiteral("none")));
    }
};

// Runs the test class without a GUI application; the moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestEntryCodes)
#include "TestEntryCodes.moc"
