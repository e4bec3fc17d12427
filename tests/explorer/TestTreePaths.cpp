#include "db/ChangeJournal.h"
#include "db/DataFileBuilder.h"
#include "db/DataFileUpkeep.h"
#include "db/Database.h"
#include "db/DatabaseAccess.h"
#include "db/EntryTransfer.h"
#include "db/NameEncoding.h"
#include "db/NodeKey.h"
#include "db/NodeTree.h"
#include "db/RecordOperations.h"
#include "db/ServerSchema.h"
#include "db/TreeBuilder.h"
#include "support/RecordingMessageService.h"
#include "support/RowHelpers.h"
#include "support/TreeOutline.h"

#include <QMap>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <memory>
#include <optional>

using namespace dossaro;
using dossaro::test::addStoredRow;
using dossaro::test::builtOutline;
using dossaro::test::entryAt;
using dossaro::test::RecordingMessageService;
using dossaro::test::TestProgramFolder;

namespace {

// The paths of Tree_Paths as "owner|cabinet|hanging|folder|rows", sorted.
QStringList keptPaths(const TestProgramFolder& folder)
{
    QStringList paths = folder.rows(
        QStringLiteral("SELECT Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder, Path_Rows FROM Tree_Paths"));
    paths.sort();
    return paths;
}

// The same counted from the rows of Records: each row's names down to its first NULL one, byte for byte.
QStringList countedPaths(const TestProgramFolder& folder)
{
    QMap<QString, int> counts;
    const QStringList rows =
        folder.rows(QStringLiteral("SELECT Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder FROM Records"));
    const QString null = QStringLiteral("<null>");
    for (const QString& row : rows) {
        QStringList names = row.split(QLatin1Char('|'));
        if (names.value(0) == null) {
            continue;
        }
        for (qsizetype i = 1; i < names.size(); ++i) {
            if (names[i - 1] == null) {
                names[i] = null;
            }
        }
        ++counts[names.join(QLatin1Char('|'))];
    }
    QStringList paths;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        paths << it.key() + QLatin1Char('|') + QString::number(it.value());
    }
    paths.sort();
    return paths;
}

// Names that differ in letter case, diacritics and stored tokens, so that random changes make trees of spellings.
const QStringList kNames{QStringLiteral("Tax"),    QStringLiteral("TAX"),   QStringLiteral("tax"),
                         QStringLiteral("Äpfel"),  QStringLiteral("äpfel"), QStringLiteral("O'Hara"),
                         QStringLiteral("o'hara"), QStringLiteral("Zeta"),  QStringLiteral("50%")};

// One random change after another, each recorded for Undo, with undo and redo among them.
class RandomChanges
{
public:
    RandomChanges(quint32 seed, QString kinds) : m_random(seed), m_kinds(std::move(kinds)) {}

    // Makes one change; `what` says which, for the failure message.
    void step(const TestProgramFolder& folder, QString* what)
    {
        const QChar kind = m_kinds.at(m_random.bounded(static_cast<int>(m_kinds.size())));
        const std::optional<RecordData> entry = randomEntry();
        switch (kind.unicode()) {
        case 'a': {
            // Below an entry of the tree, or a new owner.
            RecordData record = entry && entry->Level != Level::FileFolder ? *entry : RecordData{};
            const Level level = record.Level == Level::Root ? Level::FolderOwner : childLevel(record.Level);
            pathName(record, level) = name();
            record.Level = level;
            if (level == Level::Document) {
                record.Document_Date = QDate(2020, 1, 1 + m_random.bounded(28));
                record.Active_Document = QStringLiteral("YES");
            }
            *what = QStringLiteral("add ") + nodeKeyFor(record);
            RecordedChange change(addChange(record));
            InsertEntry(record);
            break;
        }
        case 'd':
            // A document below a file folder, so that deletes and pastes carry documents too.
            if (entry && entry->Level == Level::FileFolder) {
                RecordData record = *entry;
                record.Document = name();
                record.Level = Level::Document;
                record.Document_Date = QDate(2021, 2, 3);
                record.Active_Document = QStringLiteral("NO");
                *what = QStringLiteral("add document below ") + nodeKeyFor(*entry);
                RecordedChange change(addChange(record));
                InsertEntry(record);
            }
            break;
        case 'r':
            if (entry) {
                const QString newName = name();
                *what = QStringLiteral("rename ") + nodeKeyFor(*entry) + QStringLiteral(" to ") + newName;
                RecordedChange change(renameChange(*entry, newName));
                RenameEntry(*entry, newName);
            }
            break;
        case 'p': {
            const std::optional<RecordData> destination = randomEntry();
            if (entry && destination && entry->Level != Level::FolderOwner &&
                childLevel(destination->Level) == entry->Level) {
                const bool copy = m_random.bounded(2) == 0;
                *what = (copy ? QStringLiteral("copy ") : QStringLiteral("move ")) + nodeKeyFor(*entry) +
                        QStringLiteral(" to ") + nodeKeyFor(*destination);
                RecordedChange change(pasteChange({*entry}, *destination, copy));
                pasteEntry(*entry, *destination, copy);
            }
            break;
        }
        case 'i': {
            // A few entries below a random one, or new owners, their missing folders with them; by names that meet
            // folders there under other spellings. An import writes its rows by the thousand, not one by one.
            const EntryPath base = entry ? EntryPath::of(*entry) : EntryPath{};
            QList<ImportEntry> entries;
            const int count = 1 + m_random.bounded(6);
            for (int i = 0; i < count; ++i) {
                ImportEntry imported;
                const int depth = std::min(5, depthOf(base.level) + 1 + m_random.bounded(3));
                for (int at = 1; at <= depth; ++at) {
                    imported.name(levelAt(at)) = at <= depthOf(base.level) ? base.name(levelAt(at)) : name();
                }
                imported.level = levelAt(depth);
                if (imported.level == Level::Document) {
                    imported.Document_Date = QDate(2022, 3, 1 + m_random.bounded(28));
                    imported.Active_Document = QStringLiteral("YES");
                    imported.Comments = name();
                }
                entries << imported;
            }
            ImportOptions options;
            options.updateExisting = m_random.bounded(2) == 0;
            *what = QStringLiteral("import of %1 entries below ").arg(count) + base.nodeKey();
            RecordedChange change(importChange(entries));
            auto db = OpenFilingDatabase(nullptr);
            ImportCounts counts;
            EngineError error;
            if (!db || importEntries(*db, entries, options, &counts, &error) != ImportOutcome::Done) {
                *what += QStringLiteral(" failed: ") + error.description;
            }
            break;
        }
        case 'x':
            if (entry) {
                *what = QStringLiteral("delete ") + nodeKeyFor(*entry);
                RecordedChange change(deleteChange({*entry}));
                DeleteEntry(*entry);
            }
            break;
        case 'u':
            *what = QStringLiteral("undo");
            change_journal::undo();
            break;
        case 'o':
            *what = QStringLiteral("redo");
            change_journal::redo();
            break;
        case 'n': {
            // What only the SQL of another tool does: a name of one row made NULL, or spelled otherwise.
            const int column = m_random.bounded(4);
            const QString columnName = levelName(levelAt(column + 1));
            const QVariant value = m_random.bounded(3) == 0 ? QVariant() : QVariant(EncodeName(name()));
            *what = QStringLiteral("set ") + columnName + QStringLiteral(" of one row to ") + value.toString();
            folder.exec(
                QStringLiteral("UPDATE Records SET ") + columnName +
                    QStringLiteral(" = ? WHERE Counter = (SELECT MIN(Counter) FROM Records WHERE Counter >= ?)"),
                {value, m_random.bounded(1, 60)});
            break;
        }
        default:
            break;
        }
    }

private:
    QString name() { return kNames.at(m_random.bounded(static_cast<int>(kNames.size()))); }

    // A random node of the tree as it is now (from every row, the reference), as the explorer hands it on.
    std::optional<RecordData> randomEntry()
    {
        auto db = OpenFilingDatabase(nullptr);
        NodeTree tree;
        if (!db || !buildNodeTreeFromAllRows(*db, &tree, nullptr) || tree.count() < 2) {
            return std::nullopt;
        }
        QList<const TreeNode*> nodes{tree.root()};
        for (qsizetype i = 0; i < nodes.size(); ++i) {
            for (const auto& child : nodes[i]->children) {
                nodes << child.get();
            }
        }
        RecordData record;
        GetNodePath(nodes.at(1 + m_random.bounded(static_cast<int>(nodes.size() - 1))), &record);
        return record;
    }

    QRandomGenerator m_random;
    QString m_kinds;
};

} // namespace

class TestTreePaths : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Not at init: the journal, made before the engine's first database, would outlive the engine at exit.
    void cleanup() { change_journal::clear(); }

    void treeMatchesTheFillFromEveryRow_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::newRow("folders known only through their documents")
            << QStringList{QStringLiteral("A/B/H/F/d1"), QStringLiteral("A/B/H/F/d2"), QStringLiteral("A/C/K/G/d"),
                           QStringLiteral("A"), QStringLiteral("Q/R")};
        QTest::newRow("nulls anywhere") << QStringList{QStringLiteral("-/a"), QStringLiteral("A/-/b"),
                                                       QStringLiteral("A/B/-/c"), QStringLiteral("A/B/C/-/d"),
                                                       QStringLiteral("-/-/-/-/e")};
        QTest::newRow("stored tokens") << QStringList{
            QStringLiteral("Och39Brien/ch35 1/H/F"), QStringLiteral("ach42b*c/Cabinet"),
            QStringLiteral("x & Chr(39) & y/z"), QStringLiteral("Och39Brien/ch35 1/h")};
        QTest::newRow("colliding keys") << QStringList{QStringLiteral("ab/c"), QStringLiteral("a/bc"),
                                                       QStringLiteral("a/b/c"), QStringLiteral("ab/c/d")};
        // Of names that differ in letter case alone the tree shows the spelling of the entry's first row in the
        // tree's order: by the names below it, then the document's name, then the row's number.
        QTest::newRow("spelling of the first row below")
            << QStringList{QStringLiteral("Tax/b"), QStringLiteral("TAX/a"), QStringLiteral("tax/c/x")};
        QTest::newRow("spelling of the owner's own row")
            << QStringList{QStringLiteral("TAX/a"), QStringLiteral("Tax"), QStringLiteral("tax/a/b")};
        QTest::newRow("spelling by the document")
            << QStringList{QStringLiteral("A/Tax/H/F/z"), QStringLiteral("A/TAX/H/F/y"), QStringLiteral("A/tax/H/F")};
        QTest::newRow("spelling by the row's number")
            << QStringList{QStringLiteral("A/B/Tax/F/d"), QStringLiteral("A/B/TAX/F/d"), QStringLiteral("A/B/tax/F/d")};
        QTest::newRow("spellings at every level")
            << QStringList{QStringLiteral("äpfel/X/y/Z/1"), QStringLiteral("Äpfel/x/Y/z/2"),
                           QStringLiteral("ÄPFEL/x/y/z"), QStringLiteral("apfel/x"), QStringLiteral("Äpfel/X/Y")};
        // The fill makes each stored name's strings once and shares them: a name must never stand in for another
        // that differs in letter case, accents or tokens, below this parent or any other.
        QTest::newRow("names shared below many parents")
            << QStringList{QStringLiteral("A/Tax/H/Och39Brien"),      QStringLiteral("B/TAX/H/O'Brien"),
                           QStringLiteral("B/Äpfel/Tax/och39brien"),  QStringLiteral("C/Tax/Och39Brien/Apfel"),
                           QStringLiteral("C/äpfel/ch35 1"),          QStringLiteral("D/ch35 1/Och39Brien"),
                           QStringLiteral("D/Apfel/tax/Och39Brien/d")};
        QTest::newRow("empty names beside null ones") << QStringList{
            QStringLiteral("A//b"), QStringLiteral("A/-/c"), QStringLiteral("A/B//-/d"), QStringLiteral("A/B/-/e"),
            QStringLiteral("/x/y"), QStringLiteral("-/z"),   QStringLiteral("A/B///f")};
    }
    void treeMatchesTheFillFromEveryRow()
    {
        QFETCH(QStringList, paths);
        TestProgramFolder folder;
        for (const QString& path : paths) {
            QVERIFY(addStoredRow(folder, path));
        }
        const QStringList tree = builtOutline(&buildNodeTree);
        QVERIFY(tree.size() > 1);
        QCOMPARE(tree, builtOutline(&buildNodeTreeFromAllRows));
        QCOMPARE(tree, builtOutline(&buildNodeTreePerParent));
        QCOMPARE(keptPaths(folder), countedPaths(folder));
        // The fill hashes each key from its parts: every node must still be found by its key as a whole.
        auto db = OpenFilingDatabase(nullptr);
        NodeTree built;
        QVERIFY(db && buildNodeTree(*db, &built, nullptr));
        QList<const TreeNode*> nodes{built.root()};
        for (qsizetype i = 0; i < nodes.size(); ++i) {
            QCOMPARE(built.find(QString(nodes[i]->key)), nodes[i]);
            for (const auto& child : nodes[i]->children) {
                nodes << child.get();
            }
        }
    }

    void pathsStayExactThroughChanges_data()
    {
        QTest::addColumn<quint32>("seed");
        // a add, d add a document, r rename, p paste (copy or move), x delete, u undo, o redo, n a name set by SQL,
        // i import
        QTest::addColumn<QString>("kinds");
        QTest::newRow("adds and renames") << 11u << QStringLiteral("aaaddrr");
        QTest::newRow("pastes and deletes") << 23u << QStringLiteral("aaddppx");
        QTest::newRow("undo and redo") << 37u << QStringLiteral("aadrpxuuo");
        QTest::newRow("names set by SQL") << 41u << QStringLiteral("aaddrnn");
        QTest::newRow("everything") << 59u << QStringLiteral("aaddrppxuon");
        QTest::newRow("imports and pastes") << 61u << QStringLiteral("aiipprx");
        QTest::newRow("imports undone and redone") << 67u << QStringLiteral("aiiipuuoo");
    }
    void pathsStayExactThroughChanges()
    {
        QFETCH(quint32, seed);
        QFETCH(QString, kinds);
        TestProgramFolder folder;
        RecordingMessageService messages;
        RandomChanges changes(seed, kinds);
        int made = 0;
        for (int step = 0; step < 40; ++step) {
            QString what;
            changes.step(folder, &what);
            made += what.isEmpty() ? 0 : 1;
            const QString context = QStringLiteral("step %1: %2").arg(step).arg(what);
            QVERIFY2(keptPaths(folder) == countedPaths(folder), qPrintable(context));
            QVERIFY2(builtOutline(&buildNodeTree) == builtOutline(&buildNodeTreeFromAllRows), qPrintable(context));
        }
        QVERIFY(made >= 20);
    }

    void updateFillsThePathsOfAnOlderLayout()
    {
        TestProgramFolder folder;
        for (const char* path : {"A/B/H/F/d1", "A/B/H/F/d2", "A/b/h", "a", "-/x", "Och39Brien/-/H"}) {
            QVERIFY(addStoredRow(folder, QString::fromUtf8(path)));
        }
        const QStringList paths = countedPaths(folder);
        // The layout an older version made: no paths, no triggers.
        const bool onServer = folder.onServer();
        const QString on = onServer ? QStringLiteral(" ON Records") : QString();
        for (const char* trigger : {"Tree_Paths_Insert", "Tree_Paths_Delete", "Tree_Paths_Update"}) {
            QVERIFY(folder.exec(QStringLiteral("DROP TRIGGER ") + QString::fromLatin1(trigger) + on));
        }
        QVERIFY(folder.exec(QStringLiteral("DROP TABLE Tree_Paths")));
        QVERIFY(folder.exec(onServer ? QStringLiteral("UPDATE SchemaVersion SET Version = 3")
                                     : QStringLiteral("PRAGMA user_version = 3")));
        QVERIFY(addStoredRow(folder, QStringLiteral("Late/row")));
        QCOMPARE(folder.count(QStringLiteral("SELECT COUNT(*) FROM Records")), 7);

        auto db = folder.openDirect();
        QVERIFY(db);
        bool updated = false;
        EngineError error;
        const bool ok = onServer ? server_schema::updateServerSchema(db->connection(), &updated, &error)
                                 : upkeep::updateFileLayout(*db, &updated, &error);
        QVERIFY2(ok, qPrintable(error.description));
        QVERIFY(updated);
        QCOMPARE(keptPaths(folder), countedPaths(folder));
        QVERIFY(keptPaths(folder).size() == paths.size() + 1);
        QCOMPARE(builtOutline(&buildNodeTree), builtOutline(&buildNodeTreeFromAllRows));
        // The triggers came with it.
        QVERIFY(addStoredRow(folder, QStringLiteral("Later/row/h")));
        QCOMPARE(keptPaths(folder), countedPaths(folder));
        QCOMPARE(folder.count(onServer ? QStringLiteral("SELECT MAX(Version) FROM SchemaVersion")
                                       : QStringLiteral("PRAGMA user_version")),
                 qint64(data_files::kSchemaVersion));
    }

    // A file whose insert triggers fire on every row, as the layout before bulk inserts made them: its update makes
    // them skip the rows of a bulk insert, which are then counted once, not twice.
    void updateLetsBulkInsertsFillThePaths()
    {
        TestProgramFolder folder;
        if (folder.onServer()) {
            QSKIP("the server's triggers work per statement");
        }
        for (const char* path : {"A/B/H/F/doc1", "A/B/H/F/doc2", "A/B/H/G", "A/C"}) {
            QVERIFY(addStoredRow(folder, QString::fromUtf8(path)));
        }
        const QString pathsTrigger =
            folder.rows(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'Tree_Paths_Insert'")).value(0);
        const QString indexTrigger =
            folder.rows(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'Find_Index_Insert'")).value(0);
        QVERIFY(pathsTrigger.contains(QStringLiteral("BULK_FILLING")));
        QVERIFY(indexTrigger.contains(QStringLiteral("BULK_FILLING")));
        QVERIFY(folder.exec(QStringLiteral("DROP TRIGGER Tree_Paths_Insert")));
        QVERIFY(folder.exec(QStringLiteral("DROP TRIGGER Find_Index_Insert")));
        QVERIFY(folder.exec(QString(pathsTrigger).replace(QStringLiteral("WHEN NOT BULK_FILLING() "), QString())));
        QVERIFY(folder.exec(QString(indexTrigger).replace(QStringLiteral(" AND NOT BULK_FILLING()"), QString())));
        QVERIFY(folder.exec(QStringLiteral("PRAGMA user_version = 7")));

        auto db = folder.openDirect();
        QVERIFY(db);
        bool updated = false;
        EngineError error;
        QVERIFY2(upkeep::updateFileLayout(*db, &updated, &error), qPrintable(error.description));
        QVERIFY(updated);
        db.reset();
        QVERIFY(pasteEntry(entryAt(QStringLiteral("A/B/H")), entryAt(QStringLiteral("A/C")), true));
        QCOMPARE(keptPaths(folder), countedPaths(folder));
        QCOMPARE(folder.count(QStringLiteral("SELECT COUNT(*) FROM Find_Index WHERE Find_Index MATCH 'oc1'")), 2);
        QCOMPARE(folder.count(QStringLiteral("PRAGMA user_version")), qint64(data_files::kSchemaVersion));
    }

    // Only the program's own statements may switch the insert triggers off: a trigger stored in a file that tries to
    // fails, and the paths stay kept.
    void aFilesOwnTriggerCannotSwitchTheFillOff()
    {
        TestProgramFolder folder;
        if (folder.onServer()) {
            QSKIP("the server has no such switch");
        }
        QVERIFY(folder.exec(QStringLiteral("CREATE TRIGGER Quiet BEFORE INSERT ON Records BEGIN "
                                           "SELECT BULK_FILLING(1); END")));
        QVERIFY(!addStoredRow(folder, QStringLiteral("A/B/H/F/doc1")));
        QVERIFY(folder.exec(QStringLiteral("DROP TRIGGER Quiet")));
        QVERIFY(addStoredRow(folder, QStringLiteral("A/B/H/F/doc1")));
        QCOMPARE(keptPaths(folder), countedPaths(folder));
    }
};

QTEST_MAIN(TestTreePaths)
#include "TestTreePaths.moc"
