/*
 * Runs the standalone sqlite3 shell as a child process on the test's filing database and checks
 * that, with the program's SQLite extension loaded, the shell orders, matches and folds text as
 * the program does and its changes leave the program's tree consistent. Each test gets a fresh
 * TestProgramFolder holding one row for each of six owners whose names differ in case and accents.
 * runShell builds the command line and collects the exit code and output, digest compares the
 * file's bytes before and after runs that must not write, and inProgramOrder and ownersInTree give
 * the program's own ordering and tree to compare the shell's results with.
 */
#include "db/DatabaseAccess.h"
#include "db/FindReads.h"
#include "db/NodeTree.h"
#include "db/TextMatching.h"
#include "db/TreeBuilder.h"
#include "support/RowHelpers.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <algorithm>

using namespace dossaro;
using dossaro::test::addStoredRow;
using dossaro::test::TestProgramFolder;

namespace {

// exitCode stays -1 when the shell did not finish within the timeout.
struct Shell
{
    int exitCode = -1;
    QString output;
    QString errors;
};

// The standard SQLite shell on the test's filing database, with or without our extension.
Shell runShell(const QString& database, const QString& sql, bool withExtension, bool readOnly = false)
{
    QStringList arguments;
    // sqlite3 takes its options before the database name, so these go first.
    if (readOnly) {
        arguments << QStringLiteral("-readonly");
    }
    if (withExtension) {
        // The .load runs through -cmd before the SQL, so the extension's collation and functions
        // exist when the statements are prepared; SQLITE_EXTENSION must expand to a string
        // literal.
        arguments << QStringLiteral("-cmd") << QStringLiteral(".load ") + QStringLiteral(SQLITE_EXTENSION);
    }
    // -bail stops at the first failing statement and gives a nonzero exit code instead of running
    // the rest.
    arguments << QStringLiteral("-bail") << database << sql;
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), arguments);
    Shell result;
    // After 60 seconds the shell is killed and the default result, with exit code -1, is returned.
    if (!shell.waitForFinished(60000)) {
        shell.kill();
        return result;
    }
    result.exitCode = shell.exitCode();
    result.output = QString::fromUtf8(shell.readAllStandardOutput());
    result.errors = QString::fromUtf8(shell.readAllStandardError());
    return result;
}

QByteArray digest(const QString& path)
{
    QFile file(path);
    // An unreadable file gives an empty array, so two failed reads compare equal.
    return file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                                          : QByteArray();
}

// Owner names whose order depends on case and accents, so a match with the program's order needs
// the extension's collation.
const QStringList kOwners{QStringLiteral("Zoe"),      QStringLiteral("Émile"), QStringLiteral("anna"),
                          QStringLiteral("Ångström"), QStringLiteral("Eve"),   QStringLiteral("Über")};

QStringList inProgramOrder(QStringList names)
{
    // stable_sort keeps the given order among names compareNames counts as equal.
    std::stable_sort(names.begin(), names.end(),
                     [](const QString& a, const QString& b) { return compareNames(a, b) < 0; });
    return names;
}

QStringList ownersInTree()
{
    EngineError error;
    auto db = OpenFilingDatabase(&error);
    NodeTree tree;
    QStringList owners;
    // A failure to open or build is only logged; the empty list then fails the caller's
    // comparison.
    if (!db || !buildNodeTree(*db, &tree, &error)) {
        qWarning("%s", qPrintable(error.description));
    } else {
        // Only the root's direct children, the owners, are collected.
        for (const auto& child : tree.root()->children) {
            owners << child->text;
        }
    }
    return owners;
}

} // namespace

class TestSqliteShell : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestProgramFolder> m_folder;

private Q_SLOTS:
    void init()
    {
        m_folder.reset(); // it restores the environment it found, so it goes before the next one comes
        m_folder = std::make_unique<TestProgramFolder>();
        for (const QString& owner : kOwners) {
            // One row for each owner, all in a cabinet named Cabinet.
            QVERIFY(addStoredRow(*m_folder, owner + QStringLiteral("/Cabinet/-/-/-")));
        }
    }

    void shellWithTheExtensionChecksSortsAndChanges()
    {
        const QString database = m_folder->databasePath();
        // integrity_check uses the UNICODE_NOCASE collation the extension supplies; the last test
        // shows it failing without the extension.
        const Shell check = runShell(database, QStringLiteral("PRAGMA integrity_check;"), true);
        QVERIFY2(check.exitCode == 0, qPrintable(check.errors));
        QCOMPARE(check.output.trimmed(), QStringLiteral("ok"));

        const Shell ordered = runShell(
            database, QStringLiteral("SELECT DISTINCT Folder_Owner FROM Records ORDER BY Folder_Owner;"), true);
        QVERIFY2(ordered.exitCode == 0, qPrintable(ordered.errors));
        // ORDER BY in the shell must give the same order as the program's compareNames.
        QCOMPARE(ordered.output.trimmed().split(QLatin1Char('\n')), inProgramOrder(kOwners));

        // 'ö*' matches the inserted Ödön despite its capital and none of the six others, so the
        // count is 1.
        const Shell insert =
            runShell(database,
                     QStringLiteral("INSERT INTO Records (Folder_Owner) VALUES ('Ödön');"
                                    "SELECT COUNT(*) FROM Records WHERE PATTERN_MATCH(Folder_Owner, 'ö*');"),
                     true);
        QVERIFY2(insert.exitCode == 0, qPrintable(insert.errors));
        QCOMPARE(insert.output.trimmed(), QStringLiteral("1"));
        // The program's tree then shows the shell's insert in the program's order.
        QCOMPARE(ownersInTree(), inProgramOrder(kOwners + QStringList{QStringLiteral("Ödön")}));
    }

    // Find's index follows a change made in the shell: its triggers fold the text with the extension's FIND_FOLD.
    void shellChangesReachFindsIndex()
    {
        // The UPDATE replaces the inserted comment, so the second search also shows the update
        // triggers refolding text; both searches differ in case from the stored text and are
        // answered through Find's index.
        const Shell insert = runShell(
            m_folder->databasePath(),
            QStringLiteral("INSERT INTO Records (Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder, Document,"
                           " Comments) VALUES ('Ann', 'Cabinet', 'H', 'F', 'Ärzte Och39Brien', 'STRAẞE');"
                           "UPDATE Records SET Comments = 'Straße 2' WHERE Document IS NOT NULL;"),
            true);
        QVERIFY2(insert.exitCode == 0, qPrintable(insert.errors));
        const QList<std::pair<SearchKind, QString>> searches = {
            {SearchKind::Document, QStringLiteral("*e O'BRIEN")},
            {SearchKind::CommentsInDocuments, QStringLiteral("*raße 2")}};
        for (const auto& [kind, text] : searches) {
            FindQuery query;
            query.kind = kind;
            query.text = text;
            QList<RecordData> found;
            EngineError error;
            QVERIFY2(readFoundEntries(query, &found, &error), qPrintable(error.description));
            // The one row, carrying the comment set by the UPDATE.
            QCOMPARE(test::foundRows(found), QStringList{QStringLiteral("Ann/Cabinet/H/F/Ärzte O'Brien|||Straße 2")});
        }
    }

    void shellChangesKeepTheTreesPaths()
    {
        const QString database = m_folder->databasePath();
        // The WHERE clauses name owners in another case ('ANNA', 'eve'), so they only hit rows
        // through the column's collation; the insert also adds a row with empty Hanging_Folder and
        // Document.
        const Shell change = runShell(
            database,
            QStringLiteral(
                "INSERT INTO Records (Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder, Document)"
                " VALUES ('zoe', 'Drawer', 'H', 'F', 'd'), ('Eve', 'Drawer', NULL, 'lost', NULL);"
                "UPDATE Records SET File_Cabinet = 'Shelf' WHERE Folder_Owner = 'ANNA';"
                "UPDATE Records SET Folder_Owner = 'Eva' WHERE Folder_Owner = 'eve' AND File_Cabinet = 'Cabinet';"
                "DELETE FROM Records WHERE Folder_Owner = 'Über';"),
            true);
        QVERIFY2(change.exitCode == 0, qPrintable(change.errors));
        auto db = OpenFilingDatabase(nullptr);
        NodeTree fromPaths;
        NodeTree fromRows;
        // buildNodeTree reads the stored path table and buildNodeTreeFromAllRows reads every row;
        // after the shell's changes both must give the same tree.
        QVERIFY(db && buildNodeTree(*db, &fromPaths, nullptr) && buildNodeTreeFromAllRows(*db, &fromRows, nullptr));
        QStringList paths;
        QStringList rows;
        for (const NodeTree* tree : {&fromPaths, &fromRows}) {
            QStringList& keys = tree == &fromPaths ? paths : rows;
            // Breadth-first walk: nodes grows while it is scanned, so an index is used, because
            // appending can move the list's storage.
            QList<const TreeNode*> nodes{tree->root()};
            for (qsizetype i = 0; i < nodes.size(); ++i) {
                // Each entry joins key and caption, so both have to agree.
                keys << nodes[i]->key + QLatin1Char('=') + nodes[i]->text;
                for (const auto& child : nodes[i]->children) {
                    nodes << child.get();
                }
            }
        }
        QCOMPARE(paths, rows);
        // anna's cabinet was moved to Shelf, and its key joins owner and cabinet.
        QVERIFY(paths.contains(QStringLiteral("File Cabinet: annaShelf=Shelf")));
        QVERIFY(!paths.contains(QStringLiteral("Folder Owner: Über=Über")));
        QVERIFY(paths.contains(QStringLiteral("Folder Owner: Eva=Eva")));
    }

    void readOnlyShellReadsAndWritesNothing()
    {
        const QString database = m_folder->databasePath();
        const QByteArray before = digest(database);
        const Shell read = runShell(
            database, QStringLiteral("SELECT COUNT(*) FROM Records WHERE Folder_Owner = 'ÅNGSTRÖM';"), true, true);
        QVERIFY2(read.exitCode == 0, qPrintable(read.errors));
        QCOMPARE(read.output.trimmed(), QStringLiteral("1"));
        // The file is byte-for-byte unchanged after the read-only session.
        QCOMPARE(digest(database), before);
    }

    void shellWithoutTheExtensionFailsCleanly()
    {
        const QString database = m_folder->databasePath();
        const QByteArray before = digest(database);
        // Without the extension the collation is unknown, so the check fails with a nonzero exit
        // code.
        const Shell check = runShell(database, QStringLiteral("PRAGMA integrity_check;"), false);
        QVERIFY(check.exitCode != 0);
        QVERIFY2(check.errors.contains(QStringLiteral("no such collation sequence: UNICODE_NOCASE")),
                 qPrintable(check.errors));
        // The failed run left the file unchanged and the program still reads it in its own order.
        QCOMPARE(digest(database), before);
        QCOMPARE(ownersInTree(), inProgramOrder(kOwners));
    }
};

QTEST_GUILESS_MAIN(TestSqliteShell)
#include "TestSqliteShell.moc"
