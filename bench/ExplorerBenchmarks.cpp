/*
 * Registers Google Benchmark cases that time the explorer's steps on the generated filing data:
 * opening the database, building the node tree, listing one file folder's documents, expanding the
 * tree view and walking the model. Most application-level cases sit beside a raw query or direct
 * node walk over the same rows, so the gap between the two figures is the application's own cost.
 * registerExplorerBenchmarks fills the single static BenchContext before it registers anything,
 * and the benchmark functions read that context only when they run. The view and walk cases share
 * one node tree, which sharedTree builds on first use. Server variants are registered only when
 * benchServer() reports a server database.
 */
#include "ExplorerBenchmarks.h"

#include "BenchServer.h"

#include "db/Database.h"
#include "db/DatabaseAccess.h"
#include "db/NameEncoding.h"
#include "db/NodeTree.h"
#include "db/RecordReads.h"
#include "db/TreeBuilder.h"
#include "explorer/DocumentList.h"
#include "ui/ExplorerIcons.h"
#include "ui/TreeModelAdapter.h"

#include <QCoreApplication>
#include <QDir>
#include <QHeaderView>
#include <QPixmap>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

namespace dossaro::bench {

namespace {

// The statements of db/RecordReads.cpp, repeated here so the raw figures step over exactly the same rows.
const QString kTreeSql = QStringLiteral("SELECT Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder FROM Records"
                                        " ORDER BY Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder");
// The server form names NULLS FIRST on every key because PostgreSQL puts NULL last in ascending
// order while SQLite puts it first. Document and Counter extend the sort key.
const QString kServerTreeSql =
    QStringLiteral("SELECT Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder FROM Records"
                   " ORDER BY Folder_Owner NULLS FIRST, File_Cabinet NULLS FIRST, Hanging_Folder NULLS FIRST,"
                   " File_Folder NULLS FIRST, Document NULLS FIRST, Counter");
// The paths statements read Tree_Paths rather than Records; populateTreeRaw picks them when
// `paths` is true.
const QString kPathsSql =
    QStringLiteral("SELECT Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder FROM Tree_Paths"
                   " ORDER BY Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder");
const QString kServerPathsSql =
    QStringLiteral("SELECT Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder FROM Tree_Paths"
                   " ORDER BY Folder_Owner NULLS FIRST, File_Cabinet NULLS FIRST, Hanging_Folder NULLS FIRST,"
                   " File_Folder NULLS FIRST");
// The four placeholders take the encoded names in encodedFolder, in owner, cabinet, hanging
// folder, file folder order. Rows whose Document is NULL are left out.
const QString kDocumentsSql =
    QStringLiteral("SELECT Document, Active_Document, Document_Date, Comments FROM Records"
                   " WHERE Folder_Owner = ? AND File_Cabinet = ? AND Hanging_Folder = ? AND File_Folder = ?"
                   " AND Document IS NOT NULL"
                   " ORDER BY Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder, Document");
// Appending Counter after Document makes it the last sort key on the server.
const QString kServerDocumentsSql = kDocumentsSql + QStringLiteral(", Counter");

// Process-wide settings written once at registration and read by every benchmark below.
struct BenchContext
{
    // Its documentsPerFolder is the count benchShowDocuments expects to see.
    FilingShape shape;
    QString databasePath;
    // The file folder whose documents the ShowDocuments cases read.
    RecordData folder;
    // The same folder's four names passed through EncodeName, ready to bind to the raw documents
    // statements.
    QVariantList encodedFolder;
    // Built on first use by the view and walk benchmarks, then shared.
    std::unique_ptr<NodeTree> tree;
};

// A function-local static, so there is one context for the whole process, created on the first
// call.
BenchContext& context()
{
    static BenchContext instance;
    return instance;
}

// Reads every column of every row the way a caller gets it: pointer and length, plus one byte so the text
// is really produced.
qint64 stepRaw(Query& query)
{
    // The sum counts each column's byte length, plus the value of its first byte, plus one for
    // each row, so the reads cannot be optimised away. For example, a row of two columns "ab" and
    // "" adds 2 + 97 + 0 + 1 = 100.
    qint64 touched = 0;
    const int columns = query.columnCount();
    while (query.next()) {
        for (int column = 0; column < columns; ++column) {
            const QByteArrayView bytes = query.utf8(column);
            touched += bytes.size() + (bytes.isEmpty() ? 0 : bytes.front());
        }
        ++touched;
    }
    return touched;
}

// Opens the database through the application's own path (OpenFilingDatabase). On failure it marks
// the benchmark as skipped and returns null, so every caller must check the result before using
// it.
std::unique_ptr<Database> openLoggedIn(benchmark::State& state)
{
    EngineError error;
    std::unique_ptr<Database> db = OpenFilingDatabase(&error);
    if (!db) {
        state.SkipWithError(qPrintable(QStringLiteral("OpenFilingDatabase: ") + error.description));
    }
    return db;
}

// Opens the database at the context's path directly with openRawDatabase. Failure is handled as in
// openLoggedIn. Engine::File is the default, so callers that pass no engine measure only the file
// database.
std::unique_ptr<Database> openRaw(benchmark::State& state, Engine engine = Engine::File)
{
    EngineError error;
    std::unique_ptr<Database> db = openRawDatabase(engine, context().databasePath, true, &error);
    if (!db) {
        state.SkipWithError(qPrintable(QStringLiteral("raw open: ") + error.description));
    }
    return db;
}

// Returns the shared tree, building it through the login path on the first call. After a failure
// bench.tree stays empty, so the next benchmark tries again. Once the tree is built it is never
// rebuilt, so every view and walk case sees the same tree.
NodeTree* sharedTree(benchmark::State& state)
{
    BenchContext& bench = context();
    if (!bench.tree) {
        auto db = openLoggedIn(state);
        auto tree = std::make_unique<NodeTree>();
        EngineError error;
        if (!db || !buildNodeTree(*db, tree.get(), &error)) {
            state.SkipWithError(qPrintable(QStringLiteral("buildNodeTree: ") + error.description));
            return nullptr;
        }
        bench.tree = std::move(tree);
    }
    return bench.tree.get();
}

using TreeBuilder = bool (*)(Database&, NodeTree*, EngineError*);

void benchPopulateTree(benchmark::State& state, TreeBuilder build, Engine engine)
{
    // The scope object lives until the function returns, so the open and every build below run
    // under `engine`.
    const EngineScope scope(engine);
    auto db = openLoggedIn(state);
    if (!db) {
        return;
    }
    qsizetype nodes = 0;
    for (auto _ : state) {
        // The old tree goes away at every rebuild too, so its destruction is part of the figure.
        NodeTree tree;
        EngineError error;
        // `build` is the builder under test (single query, every row or per parent) and fills a
        // fresh tree each round.
        if (!build(*db, &tree, &error)) {
            state.SkipWithError(qPrintable(error.description));
            break;
        }
        nodes = tree.count();
    }
    // The counter is the node count of the last tree built.
    state.counters["nodes"] = double(nodes);
}

void populateTreeRaw(benchmark::State& state, Engine engine, bool paths)
{
    auto db = openRaw(state, engine);
    if (!db) {
        return;
    }
    // There are four statements: tree rows or paths, each in the file or server ordering.
    const QString& sql = paths ? (engine == Engine::File ? kPathsSql : kServerPathsSql)
                               : (engine == Engine::File ? kTreeSql : kServerTreeSql);
    qint64 rows = 0;
    for (auto _ : state) {
        Query query = db->query(sql);
        // Routing the assignment through DoNotOptimize keeps the stepping from being removed; the
        // last count becomes the counter.
        benchmark::DoNotOptimize(rows = stepRaw(query));
    }
    state.counters["touched"] = double(rows);
}

// Appends "key=text" for the node and then, recursively, for its children: a pre-order listing.
// Two trees match exactly when their listings are equal line by line.
void outline(const TreeNode* node, QStringList* lines)
{
    lines->append(node->key + QLatin1Char('=') + node->text);
    for (const auto& child : node->children) {
        outline(child.get(), lines);
    }
}

// Builds the tree from the paths and from every row and fails, naming the first difference, unless they are the same.
void checkSameTree(benchmark::State& state, Engine engine)
{
    const EngineScope scope(engine);
    auto db = openLoggedIn(state);
    if (!db) {
        return;
    }
    for (auto _ : state) {
        NodeTree fromPaths;
        NodeTree fromRows;
        EngineError error;
        if (!buildNodeTree(*db, &fromPaths, &error) || !buildNodeTreeFromAllRows(*db, &fromRows, &error)) {
            state.SkipWithError(qPrintable(error.description));
            return;
        }
        QStringList paths;
        QStringList rows;
        outline(fromPaths.root(), &paths);
        outline(fromRows.root(), &rows);
        if (paths != rows) {
            // `at` stops at the first unequal line or at the end of the shorter list. For example,
            // if paths has 5 lines and rows has only the first 4 of them, `at` is 4 and
            // rows.value(4) gives an empty string.
            qsizetype at = 0;
            while (at < paths.size() && at < rows.size() && paths[at] == rows[at]) {
                ++at;
            }
            state.SkipWithError(qPrintable(
                QStringLiteral("the trees differ at node %1: %2 / %3").arg(at).arg(paths.value(at), rows.value(at))));
            return;
        }
        // Registered for one iteration, so this is the size of the single comparison.
        state.counters["nodes"] = double(paths.size());
    }
}

// Other ways to ask for the tree's rows, to see what the query itself could gain.
void treeQueryVariant(benchmark::State& state, const char* sql)
{
    // There is no engine argument, so the variants run only against the file database.
    auto db = openRaw(state);
    if (!db) {
        return;
    }
    qint64 rows = 0;
    for (auto _ : state) {
        EngineError error;
        // An invalid query usually means the variant's SQL did not prepare, and the error says
        // why.
        Query query = db->query(QString::fromLatin1(sql), {}, &error);
        if (!query.isValid()) {
            state.SkipWithError(qPrintable(error.description));
            break;
        }
        benchmark::DoNotOptimize(rows = stepRaw(query));
    }
    state.counters["touched"] = double(rows);
}

// Fetches the middle folder's documents over one open connection and loads them into the list
// model each round. After timing, it fails the case if the count differs from the shape's
// documents per folder.
void benchShowDocuments(benchmark::State& state, Engine engine)
{
    const EngineScope scope(engine);
    auto db = openLoggedIn(state);
    if (!db) {
        return;
    }
    DocumentListModel model;
    qsizetype shown = 0;
    for (auto _ : state) {
        QList<DocumentIdentity> documents;
        EngineError error;
        if (!readFolderDocuments(*db, context().folder, &documents, &error)) {
            state.SkipWithError(qPrintable(error.description));
            break;
        }
        // The model is reused, so each setRows replaces the previous round's rows.
        model.setRows(documentRows(std::move(documents)));
        shown = model.rowCount();
    }
    state.counters["documents"] = double(shown);
    // The check runs after the loop on the last round's count; a wrong folder or empty result
    // turns the figure into an error.
    if (shown != context().shape.documentsPerFolder) {
        state.SkipWithError("the middle file folder did not show its documents");
    }
}

// The raw counterpart of benchShowDocuments: the same statement with the encoded folder bound,
// over a connection opened once.
void showDocumentsRaw(benchmark::State& state, Engine engine)
{
    auto db = openRaw(state, engine);
    if (!db) {
        return;
    }
    const QString& sql = engine == Engine::File ? kDocumentsSql : kServerDocumentsSql;
    for (auto _ : state) {
        Query query = db->query(sql, context().encodedFolder);
        benchmark::DoNotOptimize(stepRaw(query));
    }
}

// The open before the loop only checks that the login path works; its connection is a temporary
// dropped at once. Inside the loop, the readFolderDocuments overload that takes no Database is
// timed, with whatever opening it does.
void showDocumentsWithOpen(benchmark::State& state)
{
    if (!openLoggedIn(state)) {
        return;
    }
    DocumentListModel model;
    for (auto _ : state) {
        EngineError error;
        QList<DocumentIdentity> documents;
        if (!readFolderDocuments(context().folder, &documents, &error)) {
            state.SkipWithError(qPrintable(error.description));
            break;
        }
        model.setRows(documentRows(std::move(documents)));
    }
}

// Each round opens the file directly, runs the documents statement and closes it again when `db`
// goes out of scope.
void showDocumentsWithOpenRaw(benchmark::State& state)
{
    for (auto _ : state) {
        auto db = openRaw(state);
        if (!db) {
            break;
        }
        Query query = db->query(kDocumentsSql, context().encodedFolder);
        benchmark::DoNotOptimize(stepRaw(query));
    }
}

void openWithLogin(benchmark::State& state)
{
    // Warm: the first open of the run checks the account and the database password; later opens reuse that.
    if (!openLoggedIn(state)) {
        return;
    }
    for (auto _ : state) {
        // The returned pointer is a temporary, so each round both opens and closes a connection.
        if (!openLoggedIn(state)) {
            break;
        }
    }
}

void openRawFile(benchmark::State& state)
{
    for (auto _ : state) {
        // Each round's connection closes at the end of the body, so closing is timed too.
        auto db = openRaw(state);
        if (!db) {
            break;
        }
        // SQLite reads the schema lazily; one statement on the table makes the open complete.
        Query query = db->query(QStringLiteral("SELECT 1 FROM Records LIMIT 1"));
        benchmark::DoNotOptimize(stepRaw(query));
    }
}

// Times a model reset followed by expanding, scrolling and painting the whole shared tree in a
// QTreeView, with or without uniform row heights.
void expandAllInView(benchmark::State& state, bool uniformRowHeights)
{
    NodeTree* tree = sharedTree(state);
    if (!tree) {
        return;
    }
    // Configured as the explorer's tree view is: no header, the shipped icons, the column as wide as the
    // names it shows.
    TreeModelAdapter adapter(tree);
    adapter.setIconProvider(&explorerIcon);
    QTreeView view;
    view.setHeaderHidden(true);
    view.setUniformRowHeights(uniformRowHeights);
    view.setModel(&adapter);
    view.header()->setStretchLastSection(false);
    view.header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    // A fixed size gives every round the same viewport to lay out and grab.
    view.resize(300, 600);
    view.show();
    // Lets the show and the first layout happen before timing starts.
    QCoreApplication::processEvents();
    for (auto _ : state) {
        // A rebuild resets the model, which collapses everything; then the user opens it all.
        adapter.beginRebuild();
        adapter.endRebuild();
        // Expanding every node and scrolling to the end forces layout of all rows. Grabbing the
        // viewport then paints the visible ones, and the pixmap's cache key keeps that work from
        // being dropped.
        view.expandAll();
        view.scrollToBottom();
        const QPixmap shown = view.viewport()->grab();
        benchmark::DoNotOptimize(shown.cacheKey());
    }
}

// Recursively visits column 0 under `parent`, asking for each index's parent, display text and
// decoration as a view would. It returns 1 per index visited plus the text lengths. For example, a
// root with one leaf child "ab" gives 1 + 2 + 1 = 4.
qint64 walkModel(const QAbstractItemModel& model, const QModelIndex& parent)
{
    qint64 seen = 1;
    const int rows = model.rowCount(parent);
    for (int row = 0; row < rows; ++row) {
        const QModelIndex child = model.index(row, 0, parent);
        benchmark::DoNotOptimize(model.parent(child));
        seen += model.data(child, Qt::DisplayRole).toString().size();
        benchmark::DoNotOptimize(model.data(child, Qt::DecorationRole));
        seen += walkModel(model, child);
    }
    return seen;
}

// The direct counterpart: 1 per node plus its text and key lengths, with no model in between.
qint64 walkNodes(const TreeNode* node)
{
    qint64 seen = 1 + node->text.size() + node->key.size();
    for (const auto& child : node->children) {
        seen += walkNodes(child.get());
    }
    return seen;
}

// What the model walk takes of every node, taken of the nodes directly: the parent, a shared copy of the text and
// the level's icon. The model's overhead is the difference between the two walks.
qint64 walkNodesTaking(const TreeNode* node, const std::array<QIcon, 5>& icons)
{
    // The root adds 1 but none of its own text; each child adds its text length and its subtree's
    // count.
    qint64 seen = 1;
    for (const auto& child : node->children) {
        benchmark::DoNotOptimize(child->parent);
        const QString text = child->text;
        seen += text.size();
        // The node's depth indexes the array directly, so it must lie between 0 and 4. Slot 0
        // stays a null QIcon because walkNodeTreeTaking fills only slots 1 to 4.
        QIcon icon = icons[static_cast<size_t>(child->depth)];
        benchmark::DoNotOptimize(icon);
        seen += walkNodesTaking(child.get(), icons);
    }
    return seen;
}

// Walks every index of a fresh adapter over the shared tree, with the same icon provider as the
// view.
void walkEveryIndex(benchmark::State& state)
{
    NodeTree* tree = sharedTree(state);
    if (!tree) {
        return;
    }
    TreeModelAdapter adapter(tree);
    adapter.setIconProvider(&explorerIcon);
    for (auto _ : state) {
        benchmark::DoNotOptimize(walkModel(adapter, {}));
    }
}

void walkNodeTree(benchmark::State& state)
{
    NodeTree* tree = sharedTree(state);
    if (!tree) {
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(walkNodes(tree->root()));
    }
}

void walkNodeTreeTaking(benchmark::State& state)
{
    NodeTree* tree = sharedTree(state);
    if (!tree) {
        return;
    }
    // The icons are looked up once, before timing, so the timed walk only copies them.
    std::array<QIcon, 5> icons;
    for (int depth = 1; depth < 5; ++depth) {
        icons[static_cast<size_t>(depth)] = explorerIcon(levelImageKey(levelAt(depth)));
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(walkNodesTaking(tree->root(), icons));
    }
}

} // namespace

// The context must be filled before any benchmark runs, because the functions read it only then.
// encodedFolder is derived from `folder`, so it is assigned after it.
void registerExplorerBenchmarks(const FilingShape& shape, const QString& programFolder)
{
    BenchContext& bench = context();
    bench.shape = shape;
    bench.databasePath = QDir(programFolder).filePath(kDatabaseFileName);
    bench.folder = middleFileFolder(shape);
    bench.encodedFolder = {EncodeName(bench.folder.Folder_Owner), EncodeName(bench.folder.File_Cabinet),
                           EncodeName(bench.folder.Hanging_Folder), EncodeName(bench.folder.File_Folder)};

    const auto ms = benchmark::kMillisecond;
    const auto us = benchmark::kMicrosecond;
    benchmark::RegisterBenchmark("OpenDatabase/login_check", openWithLogin)->Unit(us);
    benchmark::RegisterBenchmark("OpenDatabase/raw_open", openRawFile)->Unit(us);
    // TreeBuilder lets one benchmark function time each builder; RegisterBenchmark forwards the
    // extra arguments to it.
    const TreeBuilder oneQuery = &buildNodeTree;
    // The server's figures only when a server database was loaded.
    std::vector<Engine> engines = {Engine::File};
    if (benchServer()) {
        engines.push_back(Engine::Server);
    }
    for (const Engine engine : engines) {
        benchmark::RegisterBenchmark(benchName("PopulateTree/one_query", engine).c_str(), benchPopulateTree, oneQuery,
                                     engine)
            ->Unit(ms)
            ->MinTime(2.0);
        benchmark::RegisterBenchmark(benchName("PopulateTree/raw_query", engine).c_str(), populateTreeRaw, engine,
                                     false)
            ->Unit(ms)
            ->MinTime(2.0);
        benchmark::RegisterBenchmark(benchName("PopulateTree/raw_paths_query", engine).c_str(), populateTreeRaw, engine,
                                     true)
            ->Unit(ms)
            ->MinTime(2.0);
        benchmark::RegisterBenchmark(benchName("PopulateTree/every_row", engine).c_str(), benchPopulateTree,
                                     &buildNodeTreeFromAllRows, engine)
            ->Unit(ms)
            ->MinTime(2.0);
        // A correctness check rather than a timing, so one iteration.
        benchmark::RegisterBenchmark(benchName("PopulateTree/check_same_tree", engine).c_str(), checkSameTree, engine)
            ->Unit(ms)
            ->Iterations(1);
    }
    // Tens of thousands of queries at full size: once is enough to see the order of magnitude.
    benchmark::RegisterBenchmark("PopulateTree/per_parent", benchPopulateTree, &buildNodeTreePerParent, Engine::File)
        ->Unit(ms)
        ->Iterations(1);
    // Two alternative statements over Records: distinct paths, or only the rows without a
    // Document.
    benchmark::RegisterBenchmark("TreeQuery/distinct_paths", treeQueryVariant,
                                 "SELECT DISTINCT Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder FROM Records"
                                 " ORDER BY Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder")
        ->Unit(ms);
    benchmark::RegisterBenchmark("TreeQuery/container_rows", treeQueryVariant,
                                 "SELECT Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder FROM Records"
                                 " WHERE Document IS NULL"
                                 " ORDER BY Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder")
        ->Unit(ms);
    // The documents list per engine, as application path and raw query.
    for (const Engine engine : engines) {
        benchmark::RegisterBenchmark(benchName("ShowDocuments/fetch_and_model", engine).c_str(), benchShowDocuments,
                                     engine)
            ->Unit(us);
        benchmark::RegisterBenchmark(benchName("ShowDocuments/raw_query", engine).c_str(), showDocumentsRaw, engine)
            ->Unit(us);
    }
    // These two include the opening of the database in each round, and run only against the file
    // database.
    benchmark::RegisterBenchmark("ShowDocuments/open_fetch_and_model", showDocumentsWithOpen)->Unit(us);
    benchmark::RegisterBenchmark("ShowDocuments/raw_open_and_query", showDocumentsWithOpenRaw)->Unit(us);
    // The same view with uniform row heights off and on.
    benchmark::RegisterBenchmark("TreeView/expand_all", expandAllInView, false)->Unit(ms);
    benchmark::RegisterBenchmark("TreeView/expand_all_uniform_heights", expandAllInView, true)->Unit(ms);
    benchmark::RegisterBenchmark("TreeModel/walk_every_index", walkEveryIndex)->Unit(ms);
    benchmark::RegisterBenchmark("NodeTree/walk", walkNodeTree)->Unit(ms);
    benchmark::RegisterBenchmark("NodeTree/walk_taking_text_and_icon", walkNodeTreeTaking)->Unit(ms);
}

} // namespace dossaro::bench
