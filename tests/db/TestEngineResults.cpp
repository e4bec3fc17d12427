// The same reads on both engines in one run: one table of filing rows, put into a file and into a server database,
// and every case read from both. Each case must give the expected rows, and the two engines the same ones in the same
// order, where the order is one the program promises (the tree's siblings, a folder's documents).
#include "db/FindReads.h"
#include "db/NodeTree.h"
#include "db/RecordReads.h"
#include "db/ServerSchema.h"
#include "db/TreeBuilder.h"
#include "support/PgTestServer.h"
#include "support/RowHelpers.h"
#include "support/TestProgramFolder.h"

#include <QtTest>

using namespace dossaro;
using namespace dossaro::test;

// QTest::addColumn and QFETCH need each column's type registered with the meta-type system, so
// these three enums can be data columns only after these declarations.
Q_DECLARE_METATYPE(dossaro::SearchKind)
Q_DECLARE_METATYPE(dossaro::MatchMode)
Q_DECLARE_METATYPE(dossaro::ActiveFilter)

namespace {

// FindInOrder and AllRows: in the order they come, which must be the file's on both engines.
enum class Read { Find, FindInOrder, Tree, Documents, AllRows };

} // namespace

// Registered for the same reason, so each data row can carry which read to run.
Q_DECLARE_METATYPE(Read)

namespace {

// The subtree below the node at `path` (display names), one line per node, indented by depth.
void outline(const TreeNode* node, int depth, QStringList* lines)
{
    // The walk is depth-first and lists each child before its own children, so a node's subtree
    // follows directly under it. The starting node itself is never written. For example, starting
    // from the root, "Ann" gets depth 0, its cabinet "Tax" gets "  Tax", and "Taxes" below that
    // gets "    Taxes".
    for (const auto& child : node->children) {
        lines->append(QString(depth * 2, QLatin1Char(' ')) + child->text);
        outline(child.get(), depth + 1, lines);
    }
}

// The node reached by following `path` from the root, or null when a name along the way has no
// matching child.
const TreeNode* nodeAt(const NodeTree& tree, const QString& path)
{
    const TreeNode* node = tree.root();
    // Because empty parts are skipped, an empty scope (or "/") stays at the root, and "Ann//Tax"
    // walks the same way as "Ann/Tax".
    for (const QString& name : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const TreeNode* next = nullptr;
        for (const auto& child : node->children) {
            // The match is exact and case-sensitive, so "TAX" does not find "Tax". The loop does
            // not stop at a match, so if two siblings share a text, the last one is taken.
            if (child->text == name) {
                next = child.get();
            }
        }
        if (!next) {
            return nullptr;
        }
        node = next;
    }
    return node;
}

// Rows in display form: {path, date, active, comments}.
const QList<QStringList> kRows = {
    {QStringLiteral("Ann")},
    {QStringLiteral("Ann/Tax")},
    {QStringLiteral("Ann/Tax/Taxes")},
    {QStringLiteral("Ann/Tax/Taxes/2020")},
    {QStringLiteral("Ann/Tax/Taxes/2020/Tax 2020"), QStringLiteral("2020-04-01"), QStringLiteral("YES"),
     QStringLiteral("paid in full")},
    {QStringLiteral("Ann/Tax/Taxes/2020/tax 2020"), QStringLiteral("2020-04-02"), QStringLiteral("NO"),
     QStringLiteral("O'Brien's copy")},
    {QStringLiteral("Ann/Tax/Taxes/2020/Résumé"), QStringLiteral("2021-01-01"), QStringLiteral("YES"),
     QStringLiteral("[draft] 100%")},
    {QStringLiteral("Ann/Tax/Taxes/2020/resume"), QStringLiteral("2021-02-01"), QStringLiteral("NO"),
     QStringLiteral("Straße")},
    {QStringLiteral("Ann/Tax/Taxes/2020/a*b"), QStringLiteral("2019-01-01"), QStringLiteral("YES"),
     QStringLiteral("x|y")},
    {QStringLiteral("Ann/Tax/Taxes/2020/x-y"), QStringLiteral("2019-01-02"), QStringLiteral("YES")},
    {QStringLiteral("Ann/Tax/Taxes/2020/x y"), QStringLiteral("2019-01-03"), QStringLiteral("NO")},
    {QStringLiteral("Ann/Tax/Taxes/2020/x'y"), QStringLiteral("2019-01-04"), QStringLiteral("YES")},
    {QStringLiteral("Ann/Tax/Taxes/2020/x:y"), QStringLiteral("2019-01-05"), QStringLiteral("YES")},
    {QStringLiteral("Ann/Tax/Taxes/2020/x1y"), QStringLiteral("2019-01-06"), QStringLiteral("YES")},
    {QStringLiteral("Ann/Tax/Taxes/2020/Øre"), QStringLiteral("2019-01-07"), QStringLiteral("YES")},
    {QStringLiteral("Ann/Tax/Taxes/2020/Oz"), QStringLiteral("2019-01-08"), QStringLiteral("YES")},
    {QStringLiteral("Ann/TAX/Other")},
    {QStringLiteral("Ann/a:")},
    {QStringLiteral("Ann/a1")},
    {QStringLiteral("Ann/a_")},
    {QStringLiteral("Ann/a{")},
    {QStringLiteral("Ann/az")},
    {QStringLiteral("Ann/File 10")},
    {QStringLiteral("Ann/File 9")},
    {QStringLiteral("Ann/[Box]")},
    {QStringLiteral("Ann/50%")},
    {QStringLiteral("Ann/#1")},
    {QStringLiteral("Ann/x|y")},
    {QStringLiteral("Ann/O'Brien")},
    {QStringLiteral("Ann/O-Brien")},
    {QStringLiteral("Ann/OBrien")},
    {QStringLiteral("Ann/Éclair")},
    {QStringLiteral("Ann/eclair2")},
    {QStringLiteral("Ann/İnci")},
    {QStringLiteral("Ann/è")},
    {QStringLiteral("Ann/é")},
    {QStringLiteral("Ørsted")},
    {QStringLiteral("Ørsted/Æble")},
    {QStringLiteral("Ørsted/Afble")},
    {QStringLiteral("Ørsted/Æble/Hanging")},
    {QStringLiteral("éclair")},
    {QStringLiteral("ECLAIR/Cab")},
    {QStringLiteral("O'Brien")},
    {QStringLiteral("Zed")},
};

} // namespace

// Each data row names one read and its inputs. The read runs against the file and the server copy,
// and both results are checked against each other and against the expected lines.
class TestEngineResults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Builds the file's rows and copies them to the server once, before any data row runs, so
    // every case reads the same data on both engines.
    void initTestCase();
    void cleanupTestCase();
    void sameOnBothEngines_data();
    void sameOnBothEngines();

private:
    // Runs one read and turns its result into text lines that can be compared. On failure it
    // returns "<failed>" followed by the error text, so the failure shows in the QCOMPARE output
    // instead of stopping the test early.
    QStringList read(Database& db, Read what, SearchKind kind, const QString& text, MatchMode mode, ActiveFilter active,
                     const QString& scope);

    // Held by pointer so that it is created in initTestCase and released in cleanupTestCase.
    std::unique_ptr<TestProgramFolder> m_folder;
    PgScratchDatabase m_server;
};

void TestEngineResults::initTestCase()
{
    m_folder = std::make_unique<TestProgramFolder>();
    // The rows are added to the file engine first and copied from there, so the folder must not be
    // a server one.
    QVERIFY(!m_folder->onServer());
    // The rows are given in display form; what is actually stored is read back below and copied as
    // it is.
    QVERIFY(addStoredRows(*m_folder, kRows, NameForm::Display));
    PG_CREATE_SCRATCH(m_server);
    EngineError error;
    std::unique_ptr<Connection> connection = m_server.open(&error);
    // The schema goes in over a plain connection before the database is opened, so Records exists
    // when the rows are inserted. If opening fails, the short-circuit skips the schema call.
    QVERIFY2(connection && server_schema::createServerSchema(*connection, &error), qPrintable(error.description));
    auto serverDb = Database::openServer(m_server.address(), {}, &error);
    QVERIFY2(serverDb, qPrintable(error.description));
    // The file's rows as stored, copied as they are.
    auto fileDb = m_folder->openDirect();
    RowSet rows;
    // ORDER BY Counter copies the rows in the order they were added to the file, so the server
    // gets them in the same order. The "found everywhere in the order of the rows" case depends on
    // this.
    QVERIFY(fileDb->snapshot(QStringLiteral("SELECT Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder, Document,"
                                            " Document_Date, Active_Document, Comments FROM Records ORDER BY Counter"),
                             {}, &rows));
    for (const QVariantList& row : rows.rows()) {
        // The column list matches the SELECT above in the same order, so each row's values bind to
        // the placeholders by position.
        QVERIFY2(serverDb->execute(QStringLiteral("INSERT INTO Records (Folder_Owner, File_Cabinet, Hanging_Folder,"
                                                  " File_Folder, Document, Document_Date, Active_Document, Comments)"
                                                  " VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                                   row, &error),
                 qPrintable(error.description));
    }
}

void TestEngineResults::cleanupTestCase()
{
    // Drops the scratch server database and then removes the program folder.
    m_server.drop();
    m_folder.reset();
}

QStringList TestEngineResults::read(Database& db, Read what, SearchKind kind, const QString& text, MatchMode mode,
                                    ActiveFilter active, const QString& scope)
{
    EngineError error;
    // A sentinel shared by every failure path. The last return adds no error text.
    const QStringList failed{QStringLiteral("<failed>")};
    switch (what) {
    case Read::Find:
    // Both reads use the same query. They differ only in how the results become lines: foundRows
    // for Find, whose expected list the test sorts, and foundRowsInOrder for FindInOrder, which is
    // compared as returned.
    case Read::FindInOrder: {
        FindQuery query;
        query.kind = kind;
        query.text = text;
        query.mode = mode;
        query.active = active;
        query.scope = entryAt(scope);
        QList<RecordData> found;
        if (!readFoundEntries(db, query, &found, &error)) {
            return failed + QStringList{error.description};
        }
        return what == Read::Find ? foundRows(found) : foundRowsInOrder(found);
    }
    // Each exported row becomes the names it has, joined by '/'. Unset names are skipped, so a row
    // holding only an owner reads "Ann" and a cabinet row reads "Ann/Tax".
    case Read::AllRows: {
        QStringList lines;
        const bool read = readAllRows(
            db,
            [&lines](const TableRow& row) {
                QStringList names;
                for (const std::optional<QString>& name : row.names) {
                    if (name) {
                        names << *name;
                    }
                }
                lines << names.join(QLatin1Char('/'));
                return true;
            },
            &error);
        return read ? lines : failed + QStringList{error.description};
    }
    // Two trees are built on the same engine, one by buildNodeTree and one by
    // buildNodeTreePerParent, and the subtree at `scope` is outlined from each.
    case Read::Tree: {
        NodeTree tree;
        NodeTree reference;
        if (!buildNodeTree(db, &tree, &error) || !buildNodeTreePerParent(db, &reference, &error)) {
            return failed + QStringList{error.description};
        }
        QStringList lines;
        QStringList referenceLines;
        const TreeNode* node = nodeAt(tree, scope);
        const TreeNode* referenceNode = nodeAt(reference, scope);
        // The scope path was not found in one of the two trees.
        if (!node || !referenceNode) {
            return {QStringLiteral("<no node>")};
        }
        outline(node, 0, &lines);
        outline(referenceNode, 0, &referenceLines);
        // The one-query tree and the per-parent reference agree on each engine.
        return lines == referenceLines ? lines : QStringList{QStringLiteral("<reference differs>")} + referenceLines;
    }
    // Each document becomes "name|date" with an ISO date, the form used in the expected "documents
    // of a folder" list, e.g. "Tax 2020|2020-04-01".
    case Read::Documents: {
        QList<DocumentIdentity> documents;
        if (!readFolderDocuments(db, entryAt(scope), &documents, &error)) {
            return failed + QStringList{error.description};
        }
        QStringList names;
        for (const DocumentIdentity& document : documents) {
            names << document.name + QLatin1Char('|') + document.date.toString(Qt::ISODate);
        }
        return names;
    }
    }
    // Reached only if `what` holds none of the five named enumerators. The result then carries no
    // error text.
    return failed;
}

void TestEngineResults::sameOnBothEngines_data()
{
    // The column order here must match the order of the << in the row helper below.
    QTest::addColumn<Read>("what");
    QTest::addColumn<SearchKind>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<MatchMode>("mode");
    QTest::addColumn<ActiveFilter>("active");
    QTest::addColumn<QString>("scope");
    QTest::addColumn<QStringList>("expected");

    const auto P = MatchMode::Pattern;
    const auto W = MatchMode::WholeWord;
    const auto all = ActiveFilter::All;
    const auto doc = SearchKind::Document;
    const auto find = Read::Find;
    const QString folder = QStringLiteral("Ann/Tax/Taxes/2020");
    // Builds one expected Find line: full path, '|', then active, date and comments. For example,
    // d("x-y", "YES|2019-01-02|") gives "Ann/Tax/Taxes/2020/x-y|YES|2019-01-02|", with a trailing
    // bar for the empty comments.
    const auto d = [&folder](const char* name, const char* rest) -> QString {
        return folder + QLatin1Char('/') + QString::fromUtf8(name) + QLatin1Char('|') + QString::fromUtf8(rest);
    };
    const QString tax2020 = d("Tax 2020", "YES|2020-04-01|paid in full");
    const QString lowerTax2020 = d("tax 2020", "NO|2020-04-02|O'Brien's copy");
    const QString resumeAccent = d("Résumé", "YES|2021-01-01|[draft] 100%");
    const QString resume = d("resume", "NO|2021-02-01|Straße");
    const QString star = d("a*b", "YES|2019-01-01|x|y");
    const QString hyphen = d("x-y", "YES|2019-01-02|");
    const QString space = d("x y", "NO|2019-01-03|");
    const QString apostrophe = d("x'y", "YES|2019-01-04|");
    const QString colon = d("x:y", "YES|2019-01-05|");
    const QString digit = d("x1y", "YES|2019-01-06|");
    const QString oStroke = d("Øre", "YES|2019-01-07|");

    // Empty scope arguments ({}) mean the whole table. Kind, text, mode and active are passed to
    // every read but are used only by Find and FindInOrder.
    const auto row = [](const char* name, Read what, SearchKind kind, const QString& text, MatchMode mode,
                        ActiveFilter active, const QString& scope, const QStringList& expected) {
        QTest::newRow(name) << what << kind << text << mode << active << scope << expected;
    };
    // Find: every pattern form, whole word, the kinds and the scopes.
    row("prefix ignores case", find, doc, QStringLiteral("TAX"), P, all, {}, {tax2020, lowerTax2020});
    row("whole word ignores case", find, doc, QStringLiteral("tAX 2020"), W, all, {}, {tax2020, lowerTax2020});
    // "Tax" is only the start of "Tax 2020", so whole-word mode finds nothing here, while the
    // pattern case above matches it as a prefix.
    row("whole word is no prefix", find, doc, QStringLiteral("Tax"), W, all, {}, {});
    row("whole word keeps accents", find, doc, QStringLiteral("RÉSUMÉ"), W, all, {}, {resumeAccent});
    // '?' takes one letter, so "r?sum?" matches both "resume" and "Résumé".
    row("question mark takes an accented letter", find, doc, QStringLiteral("r?sum?"), P, all, {},
        {resume, resumeAccent});
    row("hash is a digit", find, doc, QStringLiteral("x#y"), P, all, {}, {digit});
    row("list", find, doc, QStringLiteral("x[ -]y"), P, all, {}, {space, hyphen});
    // Every "x?y" document except "x1y" matches: space, apostrophe, hyphen and colon, four in all.
    row("negated list", find, doc, QStringLiteral("x[!1]y"), P, all, {}, {space, apostrophe, hyphen, colon});
    // In prefix form, "[n-p]" matches names whose first letter is n to p in either case. "Oz"
    // starts with O; "Øre" starts with Ø, which the range leaves out.
    row("range leaves a stroked letter out", find, doc, QStringLiteral("[n-p]"), P, all, {},
        {d("Oz", "YES|2019-01-08|")});
    row("stroked letter", find, doc, QStringLiteral("øRE"), W, all, {}, {oStroke});
    row("encoded apostrophe", find, doc, QStringLiteral("x'y"), W, all, {}, {apostrophe});
    // Inside brackets '*' is a plain character, so only "a*b" matches.
    row("asterisk in a list", find, doc, QStringLiteral("a[*]b"), P, all, {}, {star});
    row("asterisk runs", find, doc, QStringLiteral("*2020"), P, all, {}, {tax2020, lowerTax2020});
    // Every document lies under Ann/Tax. The nine marked YES are listed, and the three marked NO
    // (tax 2020, resume, x y) are left out.
    row("active only", find, doc, QStringLiteral("*"), P, ActiveFilter::ActiveOnly, QStringLiteral("Ann/Tax"),
        {tax2020, resumeAccent, star, hyphen, apostrophe, colon, digit, oStroke, d("Oz", "YES|2019-01-08|")});
    row("inactive only", find, doc, QStringLiteral("*"), P, ActiveFilter::InactiveOnly, folder,
        {space, resume, lowerTax2020});
    row("comments with an apostrophe", find, SearchKind::CommentsInDocuments, QStringLiteral("o'brien"), P, all, {},
        {lowerTax2020});
    // "[[]" matches a literal '[', so the pattern reads "[draft]", anything, then '%'. It matches
    // "[draft] 100%".
    row("comments with brackets and percent", find, SearchKind::CommentsInDocuments, QStringLiteral("[[]draft]*%"), P,
        all, {}, {resumeAccent});
    // The capital sharp s (U+1E9E) in the search text must match the lower "ß" of "Straße" when
    // case is ignored.
    row("comments sharp s", find, SearchKind::CommentsInDocuments, QStringLiteral("STRA\u1E9EE"), W, all, {}, {resume});
    row("comments bar", find, SearchKind::CommentsInDocuments, QStringLiteral("x|y"), W, all, {}, {star});
    // "a[!a-z]" excludes "az", leaving the four cabinets whose second character is not a letter.
    // Inside brackets, '#' in the next case stays a plain character, so "[#5]" matches "#1" and
    // "50%".
    row("cabinets by punctuation", find, SearchKind::FileCabinet, QStringLiteral("a[!a-z]"), P, all, {},
        {QStringLiteral("Ann/a1"), QStringLiteral("Ann/a:"), QStringLiteral("Ann/a_"), QStringLiteral("Ann/a{")});
    row("cabinets encoded", find, SearchKind::FileCabinet, QStringLiteral("[box]"), W, all, {},
        {QStringLiteral("Ann/[Box]")});
    row("cabinets percent and hash", find, SearchKind::FileCabinet, QStringLiteral("[#5]"), P, all, {},
        {QStringLiteral("Ann/#1"), QStringLiteral("Ann/50%")});
    // "é*" matches "Éclair" and "é" but not "è", "eclair2", or the owner "éclair", which is not a
    // cabinet.
    row("cabinets accent", find, SearchKind::FileCabinet, QStringLiteral("é*"), P, all, {},
        {QStringLiteral("Ann/Éclair"), QStringLiteral("Ann/é")});
    // Only the two cabinets under Ørsted are listed; "Hanging" is a hanging folder and does not
    // count.
    row("cabinets scoped to an owner", find, SearchKind::FileCabinet, QStringLiteral("*"), P, all,
        QStringLiteral("Ørsted"), {QStringLiteral("Ørsted/Afble"), QStringLiteral("Ørsted/Æble")});
    // "Taxes" is shared by sixteen... by many rows in the table but is listed once. TAX/Other
    // comes from a cabinet spelled differently in case.
    row("hanging folders once each", find, SearchKind::HangingFolder, QStringLiteral("*"), P, all,
        QStringLiteral("Ann"), {QStringLiteral("Ann/TAX/Other"), QStringLiteral("Ann/Tax/Taxes")});
    // '#' is a digit, and of all file folders only "2020" starts with one.
    row("file folders by digit", find, SearchKind::FileFolder, QStringLiteral("#"), P, all, {}, {folder});

    // The order the program promises: the tree's siblings and a folder's documents, as the file's collation orders
    // the stored names.
    // Siblings in the order of the stored names ("#" is stored as "ch35", "'" as "ch39", "|" as "ch124"); of two
    // names that differ in letter case alone, the one of the folder's own row shows.
    QStringList tree;
    // The outline starts at the root, so the owners have no indent. "Other" sits under the single
    // "Tax" node: Ann/Tax has its own row, while Ann/TAX does not.
    for (const char* line : {"Ann",       "  50%",      "  İnci",      "  a1",     "  a:",      "  a_",     "  az",
                             "  a{",      "  #1",       "  [Box]",     "  è",      "  é",       "  Éclair", "  eclair2",
                             "  File 10", "  File 9",   "  O-Brien",   "  OBrien", "  O'Brien", "  Tax",    "    Other",
                             "    Taxes", "      2020", "  x|y",       "ECLAIR",   "  Cab",     "éclair",   "O'Brien",
                             "Ørsted",    "  Æble",     "    Hanging", "  Afble",  "Zed"}) {
        tree << QString::fromUtf8(line);
    }
    row("tree", Read::Tree, doc, {}, P, all, {}, tree);
    // The stored names again ("*" is stored as "ch42"); two names that differ in letter case alone by their rows'
    // order.
    QStringList documents;
    for (const char* line : {"a*b|2019-01-01", "Øre|2019-01-07", "Oz|2019-01-08", "resume|2021-02-01",
                             "Résumé|2021-01-01", "Tax 2020|2020-04-01", "tax 2020|2020-04-02", "x y|2019-01-03",
                             "x-y|2019-01-02", "x1y|2019-01-06", "x:y|2019-01-05", "x'y|2019-01-04"}) {
        documents << QString::fromUtf8(line);
    }
    // Not a Find read, so this list is compared in the order given.
    row("documents of a folder", Read::Documents, doc, {}, P, all, folder, documents);

    // Find's results and the export's rows in the file's order on both engines: a search of documents everywhere in
    // the order the rows were added, every other one in the order of the stored names, NULL first, as the file's
    // path index gives them; a search of folders keeps the first row of each folder.
    const QString oz = d("Oz", "YES|2019-01-08|");
    // With no scope, the five x-names come in the order of kRows: x-y, x y, x'y, x:y, x1y.
    row("found everywhere in the order of the rows", Read::FindInOrder, doc, QStringLiteral("x"), P, all, {},
        {hyphen, space, apostrophe, colon, digit});
    row("found in a scope by the stored names", Read::FindInOrder, doc, QStringLiteral("*"), P, all,
        QStringLiteral("Ann"),
        {star, oStroke, oz, resume, resumeAccent, tax2020, lowerTax2020, space, hyphen, digit, colon, apostrophe});
    // Only the five documents that have comments appear. The seven with none are not found, even
    // by "*".
    row("found comments by the stored names", Read::FindInOrder, SearchKind::CommentsInDocuments, QStringLiteral("*"),
        P, all, QStringLiteral("Ann/Tax/Taxes"), {star, resume, resumeAccent, tax2020, lowerTax2020});
    // Of the cabinets Tax and TAX the one with the cabinet's own row.
    QStringList cabinets;
    for (const char* line : {"Ann/50%",     "Ann/İnci",    "Ann/a1",     "Ann/a:",      "Ann/a_",      "Ann/az",
                             "Ann/a{",      "Ann/#1",      "Ann/[Box]",  "Ann/è",       "Ann/é",       "Ann/Éclair",
                             "Ann/eclair2", "Ann/File 10", "Ann/File 9", "Ann/O-Brien", "Ann/OBrien",  "Ann/O'Brien",
                             "Ann/Tax",     "Ann/x|y",     "ECLAIR/Cab", "Ørsted/Æble", "Ørsted/Afble"}) {
        cabinets << QString::fromUtf8(line);
    }
    // Of the cabinets "Tax" and "TAX", only "Ann/Tax" appears, because it has its own row.
    row("found folders by the stored names", Read::FindInOrder, SearchKind::FileCabinet, QStringLiteral("*"), P, all,
        {}, cabinets);
    // The export: NULL before a name, so that a folder's own row comes before its contents.
    QStringList rows;
    // Ann/Tax has no hanging folder, so it comes before Ann/TAX/Other and Ann/Tax/Taxes. In the
    // same way, Ann/Tax/Taxes/2020 comes before its documents.
    for (const char* line : {"Ann",
                             "Ann/50%",
                             "Ann/İnci",
                             "Ann/a1",
                             "Ann/a:",
                             "Ann/a_",
                             "Ann/az",
                             "Ann/a{",
                             "Ann/#1",
                             "Ann/[Box]",
                             "Ann/è",
                             "Ann/é",
                             "Ann/Éclair",
                             "Ann/eclair2",
                             "Ann/File 10",
                             "Ann/File 9",
                             "Ann/O-Brien",
                             "Ann/OBrien",
                             "Ann/O'Brien",
                             "Ann/Tax",
                             "Ann/TAX/Other",
                             "Ann/Tax/Taxes",
                             "Ann/Tax/Taxes/2020",
                             "Ann/Tax/Taxes/2020/a*b",
                             "Ann/Tax/Taxes/2020/Øre",
                             "Ann/Tax/Taxes/2020/Oz",
                             "Ann/Tax/Taxes/2020/resume",
                             "Ann/Tax/Taxes/2020/Résumé",
                             "Ann/Tax/Taxes/2020/Tax 2020",
                             "Ann/Tax/Taxes/2020/tax 2020",
                             "Ann/Tax/Taxes/2020/x y",
                             "Ann/Tax/Taxes/2020/x-y",
                             "Ann/Tax/Taxes/2020/x1y",
                             "Ann/Tax/Taxes/2020/x:y",
                             "Ann/Tax/Taxes/2020/x'y",
                             "Ann/x|y",
                             "ECLAIR/Cab",
                             "éclair",
                             "O'Brien",
                             "Ørsted",
                             "Ørsted/Æble",
                             "Ørsted/Æble/Hanging",
                             "Ørsted/Afble",
                             "Zed"}) {
        rows << QString::fromUtf8(line);
    }
    row("every row", Read::AllRows, doc, {}, P, all, {}, rows);
}

// Both databases are opened again for each data row. The server open passes no error pointer, so a
// failure shows only in the QVERIFY below.
void TestEngineResults::sameOnBothEngines()
{
    QFETCH(Read, what);
    QFETCH(SearchKind, kind);
    QFETCH(QString, text);
    QFETCH(MatchMode, mode);
    QFETCH(ActiveFilter, active);
    QFETCH(QString, scope);
    QFETCH(QStringList, expected);
    auto fileDb = m_folder->openDirect();
    auto serverDb = Database::openServer(m_server.address(), {}, nullptr);
    QVERIFY(fileDb && serverDb);
    const QStringList onFile = read(*fileDb, what, kind, text, mode, active, scope);
    const QStringList onServer = read(*serverDb, what, kind, text, mode, active, scope);
    // The engines are compared with each other first, so a difference between them is reported
    // before any difference from the expected lines.
    QCOMPARE(onServer, onFile);
    // Only plain Find compares without order, by sorting the expected list. Every other read must
    // match the listed order exactly.
    if (what == Read::Find) {
        expected.sort();
    }
    QCOMPARE(onFile, expected);
}

// The test needs no GUI application object. The moc include below is required because the Q_OBJECT
// class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestEngineResults)
#include "TestEngineResults.moc"
