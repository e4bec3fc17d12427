/*
 * Registers the Find benchmarks: each search kind run through the application with its index, by
 * scanning every row, and as a raw LIKE query. Beside these come fragment searches, a check that
 * index and scan return the same entries, the index's size on disk, filling results views with ten
 * thousand made-up rows, and deleting ten thousand rows two ways. registerFindBenchmarks sets
 * g_databasePath before it registers anything; raw cases open that path with openRawDatabase,
 * while application cases go through OpenFilingDatabase. The delete cases insert their own rows
 * under a separate owner before every timed round, outside the timing.
 */
#include "FindBenchmarks.h"

#include "BenchServer.h"

#include "db/Database.h"
#include "db/DatabaseAccess.h"
#include "db/FindReads.h"
#include "db/NameEncoding.h"
#include "db/RecordOperations.h"
#include "find/FindResultsModel.h"
#include "find/FindRules.h"
#include "ui/StepProgress.h"

#include <QDir>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <tuple>
#include <vector>

namespace dossaro::bench {

namespace {

// Set at registration to the database inside the program folder; read by the raw, size and delete
// cases.
QString g_databasePath;

// The text and raw statement used for one search kind.
struct FindCase
{
    SearchKind kind;
    // The text handed to Find. The raw statement matches it as a prefix by appending "%".
    const char* text;
    // The raw scan over the same column returning the same columns; its one parameter is the text with "%", matched
    // by the one LIKE placeholder.
    const char* rawSql;
};

// Completed by a Document-level case's condition: the clause ends in "WHERE ", so rawSql appends
// "Document LIKE ?" or "Comments LIKE ?".
const char* const kDocumentColumns = "SELECT Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder, Document,"
                                     " Active_Document, Document_Date, Comments FROM Records WHERE ";

// Document and DocumentDates leave the switch and share the last return. DocumentDates therefore
// gets "Receipt 10" with a Document LIKE condition.
FindCase findCase(SearchKind kind)
{
    switch (kind) {
    case SearchKind::FileFolder:
        return {kind, "March 2010",
                "SELECT DISTINCT Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder FROM Records"
                " WHERE File_Folder LIKE ?"};
    case SearchKind::HangingFolder:
        return {kind, "Pay",
                "SELECT DISTINCT Folder_Owner, File_Cabinet, Hanging_Folder FROM Records"
                " WHERE Hanging_Folder LIKE ?"};
    case SearchKind::FileCabinet:
        return {kind, "Cabinet B", "SELECT DISTINCT Folder_Owner, File_Cabinet FROM Records WHERE File_Cabinet LIKE ?"};
    case SearchKind::CommentsInDocuments:
        return {kind, "paid", "Comments LIKE ?"};
    case SearchKind::Document:
    case SearchKind::DocumentDates:
        break;
    }
    return {kind, "Receipt 10", "Document LIKE ?"};
}

QString rawSql(const FindCase& c, Engine engine)
{
    QString sql = QString::fromUtf8(c.rawSql);
    if (engine == Engine::Server) {
        // The server cannot match LIKE against the name columns' case-blind collation: the byte order's case-blind
        // ILIKE comes closest to the file's LIKE, which ignores the case of ASCII letters.
        sql.replace(QStringLiteral(" LIKE ?"), QStringLiteral(" COLLATE \"C\" ILIKE ?"));
    }
    // When foundLevel gives Level::Document, the case holds only a condition, which gets the eight
    // document columns in front of it. Other cases hold their whole statement.
    return foundLevel(c.kind) == Level::Document ? QString::fromLatin1(kDocumentColumns) + sql : sql;
}

// `text` in place of the case's own (a fragment anywhere in the name); `useIndex` false reads every row, as Find did
// before its index.
void search(benchmark::State& state, SearchKind kind, Engine engine, bool useIndex, const char* text)
{
    const EngineScope scope(engine);
    const FindCase c = findCase(kind);
    FindQuery query;
    query.kind = kind;
    // A null `text` means the case's own text is used.
    query.text = QString::fromUtf8(text ? text : c.text);
    query.useIndex = useIndex;
    EngineError error;
    std::unique_ptr<Database> db = OpenFilingDatabase(&error);
    if (!db) {
        state.SkipWithError(qPrintable(error.description));
        return;
    }
    // As the window does: the rows found, then the entries of the first rows, those it shows.
    FindResultsModel model;
    // The model calls this reader to fetch entries by counter. It captures `db` by reference; `db`
    // is declared before `model`, so it outlives the model.
    const auto reader = [&db](const QList<qint64>& counters, QHash<qint64, RecordData>* entries, EngineError* error) {
        return readDocumentRows(*db, counters, entries, error);
    };
    qsizetype hits = 0;
    for (auto _ : state) {
        FoundRows found;
        if (!readFoundRows(*db, query, &found, &error)) {
            state.SkipWithError(qPrintable(error.description));
            break;
        }
        hits = found.size();
        // The found rows move into the model each round. Cell (0,0) is read only when there was a
        // hit, because an empty model has no valid first index.
        model.setResults(kind, std::move(found), reader);
        if (hits > 0) {
            benchmark::DoNotOptimize(model.data(model.index(0, 0)));
        }
    }
    // The hit count of the last round.
    state.counters["hits"] = double(hits);
}

// Every search of the benchmarks, read through the index and by every row: the same entries in the same order, or
// the line fails. `cases` counts the searches compared.
void indexCheck(benchmark::State& state, Engine engine)
{
    const EngineScope scope(engine);
    EngineError error;
    std::unique_ptr<Database> db = OpenFilingDatabase(&error);
    if (!db) {
        state.SkipWithError(qPrintable(error.description));
        return;
    }
    // Eleven searches: the five kinds with their benchmark texts, three wildcard texts under
    // FindQuery's default kind, and three comment fragments.
    QList<FindQuery> queries;
    for (const SearchKind kind : {SearchKind::Document, SearchKind::FileFolder, SearchKind::HangingFolder,
                                  SearchKind::FileCabinet, SearchKind::CommentsInDocuments}) {
        FindQuery query;
        query.kind = kind;
        query.text = QString::fromUtf8(findCase(kind).text);
        queries << query;
    }
    for (const char* text : {"*eipt 1234", "*ceipt 99*", "Inv*"}) {
        FindQuery query;
        query.text = QString::fromUtf8(text);
        queries << query;
    }
    for (const char* text : {"*fire safe", "*50% by", "*year's"}) {
        FindQuery query;
        query.kind = SearchKind::CommentsInDocuments;
        query.text = QString::fromUtf8(text);
        queries << query;
    }
    qsizetype hits = 0;
    for (auto _ : state) {
        hits = 0;
        // Each query is taken by value, so switching useIndex does not touch the list.
        for (FindQuery query : queries) {
            QList<RecordData> indexed;
            QList<RecordData> scanned;
            query.useIndex = true;
            const bool read = readFoundEntries(*db, query, &indexed, &error);
            query.useIndex = false;
            if (!read || !readFoundEntries(*db, query, &scanned, &error)) {
                state.SkipWithError(qPrintable(error.description));
                return;
            }
            // Entries are compared through their Document-kind result cells, whatever the query's
            // kind. The order must match as well as the count.
            if (indexed.size() != scanned.size() ||
                !std::equal(indexed.cbegin(), indexed.cend(), scanned.cbegin(),
                            [](const RecordData& a, const RecordData& b) {
                                return find_rules::resultCells(SearchKind::Document, a) ==
                                       find_rules::resultCells(SearchKind::Document, b);
                            })) {
                state.SkipWithError(qPrintable(QStringLiteral("the index and the scan differ on ") + query.text));
                return;
            }
            // Summed over every query, so hits is the total across all eleven searches.
            hits += indexed.size();
        }
    }
    state.counters["cases"] = double(queries.size());
    state.counters["hits"] = double(hits);
}

// The index's room on disk, in bytes (the counter), beside the whole database's.
void indexSize(benchmark::State& state, Engine engine)
{
    // The file database sums the dbstat pages of every object whose name starts with Find_Index,
    // beside page_count × page_size for the whole file. The server adds the sizes of two named
    // relations, each COALESCEd to 0 if to_regclass finds no such relation, beside
    // pg_database_size.
    EngineError error;
    std::unique_ptr<Database> db = openRawDatabase(engine, g_databasePath, true, &error);
    if (!db) {
        state.SkipWithError(qPrintable(error.description));
        return;
    }
    const QString sql =
        engine == Engine::File
            ? QStringLiteral("SELECT (SELECT SUM(pgsize) FROM dbstat WHERE name LIKE 'Find_Index%'),"
                             " (SELECT page_count * page_size FROM pragma_page_count, pragma_page_size)")
            : QStringLiteral("SELECT COALESCE(pg_relation_size(to_regclass('records_find_document')), 0) +"
                             " COALESCE(pg_relation_size(to_regclass('records_find_comments')), 0),"
                             " pg_database_size(current_database())");
    qint64 bytes = 0;
    qint64 total = 0;
    for (auto _ : state) {
        Query rows = db->query(sql, {}, &error);
        // A query that runs but returns no row is also treated as failure.
        if (!rows.isValid() || !rows.next()) {
            state.SkipWithError(qPrintable(error.description));
            return;
        }
        bytes = rows.integer(0);
        total = rows.integer(1);
    }
    state.counters["index_bytes"] = double(bytes);
    state.counters["database_bytes"] = double(total);
}

// Runs the case's raw statement with the prefix pattern, touching every column of every row. The
// hit counter is the row count of the last round.
void searchRaw(benchmark::State& state, SearchKind kind, Engine engine)
{
    const FindCase c = findCase(kind);
    EngineError error;
    std::unique_ptr<Database> db = openRawDatabase(engine, g_databasePath, true, &error);
    if (!db) {
        state.SkipWithError(qPrintable(error.description));
        return;
    }
    const QString sql = rawSql(c, engine);
    // For example, "Pay" becomes "Pay%", which matches hanging folders whose names begin with Pay.
    const QString pattern = QString::fromUtf8(c.text) + QLatin1Char('%');
    qint64 hits = 0;
    for (auto _ : state) {
        Query rows = db->query(sql, {pattern}, &error);
        if (!rows.isValid()) {
            state.SkipWithError(qPrintable(error.description));
            break;
        }
        hits = 0;
        while (rows.next()) {
            for (int column = 0; column < rows.columnCount(); ++column) {
                benchmark::DoNotOptimize(rows.utf8(column).data());
            }
            ++hits;
        }
    }
    state.counters["hits"] = double(hits);
}

// Ten thousand made-up Document-level entries that never touch the database. The moduli repeat the
// folder names: i = 123 gives Owner 23, Cabinet 3, Hanging 3, Folder 23 and Receipt 123, dated 123
// days after the base date.
QList<RecordData> tenThousandHits()
{
    QList<RecordData> entries;
    for (int i = 0; i < 10000; ++i) {
        RecordData entry;
        entry.Level = Level::Document;
        entry.Folder_Owner = QStringLiteral("Owner ") + QString::number(i % 100);
        entry.File_Cabinet = QStringLiteral("Cabinet ") + QString::number(i % 10);
        entry.Hanging_Folder = QStringLiteral("Hanging ") + QString::number(i % 20);
        entry.File_Folder = QStringLiteral("Folder ") + QString::number(i % 50);
        entry.Document = QStringLiteral("Receipt ") + QString::number(i);
        entry.Active_Document = QStringLiteral("YES");
        entry.Document_Date = QDate(2020, 1, 1).addDays(i % 365);
        entry.Comments = QStringLiteral("paid");
        entries << entry;
    }
    return entries;
}

// The list as the window shows it: the model's rows laid out in a view.
void fillResults(benchmark::State& state)
{
    // The entries are built once, outside the timing.
    const QList<RecordData> entries = tenThousandHits();
    QTreeView view;
    view.resize(800, 400);
    FindResultsModel model;
    view.setModel(&model);
    view.setUniformRowHeights(true);
    for (auto _ : state) {
        // This setResults overload takes the entries themselves, with no reader. doItemsLayout
        // lays the rows out at once instead of waiting for the event loop.
        model.setResults(SearchKind::Document, entries);
        view.doItemsLayout();
    }
}

// The same rows as items of a standard model, cell by cell.
void fillItemModel(benchmark::State& state)
{
    const QList<RecordData> entries = tenThousandHits();
    QTreeView view;
    view.resize(800, 400);
    QStandardItemModel model;
    view.setModel(&model);
    view.setUniformRowHeights(true);
    for (auto _ : state) {
        // clear() deletes the previous round's items; appendRow hands the new ones to the model.
        model.clear();
        for (const RecordData& entry : entries) {
            QList<QStandardItem*> row;
            const QStringList cells = find_rules::resultCells(SearchKind::Document, entry);
            for (const QString& cell : cells) {
                row << new QStandardItem(cell);
            }
            model.appendRow(row);
        }
        view.doItemsLayout();
    }
}

// 10,000 documents of one file folder under an owner of their own, put in before each timed delete and gone after
// it, so that the kept bench database ends as it began.
constexpr int kDeleteRows = 10000;
// The owner under which every deleteHit row is filed; each timed delete removes only this owner's
// rows.
const QString kDeleteOwner = QStringLiteral("Bench Delete");

// Every row shares the same owner, cabinet, hanging folder and file folder. Rows differ only in
// the document number and in a date that cycles over 365 days.
RecordData deleteHit(int i)
{
    RecordData entry;
    entry.Level = Level::Document;
    entry.Folder_Owner = kDeleteOwner;
    entry.File_Cabinet = QStringLiteral("Cabinet");
    entry.Hanging_Folder = QStringLiteral("Hanging");
    entry.File_Folder = QStringLiteral("Folder");
    entry.Document = QStringLiteral("Receipt ") + QString::number(i);
    entry.Active_Document = QStringLiteral("YES");
    entry.Document_Date = QDate(2020, 1, 1).addDays(i % 365);
    entry.Comments = QStringLiteral("paid");
    return entry;
}

// First drops any rows left under the delete owner, for example by an earlier failed round. Then
// it inserts all entries in one transaction, encoding the names as stored; Active_Document and the
// date are bound as they are.
bool putDeleteRows(Database& db, const QList<RecordData>& hits, EngineError* error)
{
    if (!db.execute(QStringLiteral("DELETE FROM Records WHERE Folder_Owner = ?"), {EncodeName(kDeleteOwner)}, error) ||
        !db.begin(error)) {
        return false;
    }
    for (const RecordData& hit : hits) {
        if (!db.execute(QStringLiteral("INSERT INTO Records (Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder,"
                                       " Document, Active_Document, Document_Date, Comments)"
                                       " VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                        {EncodeName(hit.Folder_Owner), EncodeName(hit.File_Cabinet), EncodeName(hit.Hanging_Folder),
                         EncodeName(hit.File_Folder), EncodeName(hit.Document), hit.Active_Document, hit.Document_Date,
                         EncodeName(hit.Comments)},
                        error)) {
            // Rolling back leaves no partial set for the next round to delete.
            db.rollback();
            return false;
        }
    }
    return db.commit(error);
}

// Puts the rows back before every round (untimed), then times `remove` on them.
void timeDeletes(benchmark::State& state,
                 const std::function<bool(Database&, const QList<RecordData>&, EngineError*)>& remove)
{
    QList<RecordData> hits;
    for (int i = 0; i < kDeleteRows; ++i) {
        hits << deleteHit(i);
    }
    EngineError error;
    // One connection for the whole case. A failed open is caught in the first round, where it
    // skips with the open's error.
    std::unique_ptr<Database> db = Database::openFile(g_databasePath, false, false, &error);
    for (auto _ : state) {
        // Timing is paused, so the inserts are not in the figure.
        state.PauseTiming();
        if (!db || !putDeleteRows(*db, hits, &error)) {
            state.SkipWithError(qPrintable(error.description));
            break;
        }
        state.ResumeTiming();
        if (!remove(*db, hits, &error)) {
            // Some removers do not fill `error`, hence the fixed message when the description is
            // empty.
            state.SkipWithError(error.description.isEmpty() ? "the delete failed" : qPrintable(error.description));
            break;
        }
    }
    state.counters["rows"] = double(hits.size());
}

// Find's delete of a selection: the record operation with the window's progress dialog (which stays hidden when the
// work ends within 0.4 s); the search that follows is timed as Find/Document.
void deleteSelection(benchmark::State& state)
{
    // The lambda ignores the Database and EngineError it is given. deleteEntriesConfirmed receives
    // only the entries, a false flag and the progress dialog's callback.
    timeDeletes(state, [](Database&, const QList<RecordData>& hits, EngineError*) {
        StepProgress progress(nullptr, QStringLiteral("Deleting"), hits.size());
        return deleteEntriesConfirmed(hits, false, progress.callback());
    });
}

// The same rows gone by one statement in one transaction.
void deleteRaw(benchmark::State& state)
{
    // The lambda ignores the entries and removes every row of the delete owner by a single
    // statement.
    timeDeletes(state, [](Database& db, const QList<RecordData>&, EngineError* error) {
        return db.begin(error) &&
               db.execute(QStringLiteral("DELETE FROM Records WHERE Folder_Owner = ?"), {EncodeName(kDeleteOwner)},
                          error) &&
               db.commit(error);
    });
}

} // namespace

// Must run before any Find benchmark, since g_databasePath is set only here.
void registerFindBenchmarks(const QString& programFolder)
{
    g_databasePath = QDir(programFolder).filePath(kDatabaseFileName);
    const auto ms = benchmark::kMillisecond;
    // DocumentDates is not among these five, so it has no Find case of its own.
    const std::pair<const char*, SearchKind> kinds[] = {{"Document", SearchKind::Document},
                                                        {"FileFolder", SearchKind::FileFolder},
                                                        {"HangingFolder", SearchKind::HangingFolder},
                                                        {"FileCabinet", SearchKind::FileCabinet},
                                                        {"Comments", SearchKind::CommentsInDocuments}};
    std::vector<Engine> engines = {Engine::File};
    if (benchServer()) {
        engines.push_back(Engine::Server);
    }
    for (const Engine engine : engines) {
        for (const auto& [name, kind] : kinds) {
            // Each kind is registered three ways: through the index, by scan (_scan), and as the
            // raw LIKE prefix query (_raw_like).
            benchmark::RegisterBenchmark(benchName(std::string("Find/") + name, engine).c_str(), search, kind, engine,
                                         true, nullptr)
                ->Unit(ms);
            benchmark::RegisterBenchmark(benchName(std::string("Find/") + name + "_scan", engine).c_str(), search, kind,
                                         engine, false, nullptr)
                ->Unit(ms);
            benchmark::RegisterBenchmark(benchName(std::string("Find/") + name + "_raw_like", engine).c_str(),
                                         searchRaw, kind, engine)
                ->Unit(ms);
        }
        // A fragment from inside the names and comments: what the index is for.
        const std::tuple<const char*, SearchKind, const char*> fragments[] = {
            {"Document_fragment", SearchKind::Document, "*eipt 1234"},
            {"Comments_fragment", SearchKind::CommentsInDocuments, "*fire safe"}};
        for (const auto& [name, kind, text] : fragments) {
            // The fragment texts start with "*" and are registered with and without the index.
            for (const bool useIndex : {true, false}) {
                benchmark::RegisterBenchmark(
                    benchName(std::string("Find/") + name + (useIndex ? "" : "_scan"), engine).c_str(), search, kind,
                    engine, useIndex, text)
                    ->Unit(ms);
            }
        }
        // Both run once per engine: the first as a comparison, the second as a measurement.
        benchmark::RegisterBenchmark(benchName("Find/index_check", engine).c_str(), indexCheck, engine)
            ->Unit(ms)
            ->Iterations(1);
        benchmark::RegisterBenchmark(benchName("Find/index_size", engine).c_str(), indexSize, engine)
            ->Unit(ms)
            ->Iterations(1);
    }
    // The results and delete cases run only against the file database.
    benchmark::RegisterBenchmark("FindResults/fill_10000", fillResults)->Unit(ms);
    benchmark::RegisterBenchmark("FindResults/item_model_10000", fillItemModel)->Unit(ms);
    benchmark::RegisterBenchmark("FindResults/delete_10000", deleteSelection)->Unit(ms);
    benchmark::RegisterBenchmark("FindResults/delete_10000_raw", deleteRaw)->Unit(ms);
}

} // namespace dossaro::bench
