/*
 * Times pasting one generated hanging folder, with everything under it, into an empty cabinet of a
 * separate owner, next to a single INSERT … SELECT of the same rows. Registration stores the
 * database path, the source hanging folder and the destination cabinet in one shared context, and
 * both benchmark functions read it at run time. Both go through timePastes. It prepares the owner
 * and cabinet, clears the pasted rows before each round, times only the paste itself, and checks
 * the copied row count against the source. It then removes the owner.
 */
#include "PasteBenchmarks.h"

#include "BenchData.h"
#include "BenchServer.h"

#include "db/Database.h"
#include "db/DatabaseAccess.h"
#include "db/NameEncoding.h"
#include "db/RecordOperations.h"

#include <QDir>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

namespace dossaro::bench {

namespace {

const QString kPasteOwner = QStringLiteral("Bench Paste");
const QString kPasteCabinet = QStringLiteral("Cabinet");

// Filled once by registerPasteBenchmarks before any benchmark runs; the lambdas passed to
// timePastes capture nothing and read it through context().
struct PasteContext
{
    QString databasePath;
    RecordData source;
    RecordData destination;
};

PasteContext& context()
{
    static PasteContext instance;
    return instance;
}

// The rows of the hanging folder `names` (owner, cabinet, hanging folder): its own, its file folders' and their
// documents'.
qint64 hangingFolderRows(Database& db, const QStringList& names)
{
    // Names are stored encoded, so each part of the key goes through EncodeName before it is
    // compared.
    Query count = db.query(QStringLiteral("SELECT COUNT(*) FROM Records WHERE Folder_Owner = ? AND File_Cabinet = ?"
                                          " AND Hanging_Folder = ?"),
                           {EncodeName(names[0]), EncodeName(names[1]), EncodeName(names[2])});
    // Returns -1 when the count yields no row, which the final check treats the same as an empty
    // source.
    return count.next() ? count.integer(0) : -1;
}

// Empties the cabinet before every round (untimed), then times `paste`; checks that the hanging folder arrived whole.
void timePastes(benchmark::State& state, Engine engine, const std::function<bool(Database&, EngineError*)>& paste)
{
    const EngineScope scope(engine);
    EngineError error;
    std::unique_ptr<Database> db = openRawDatabase(engine, context().databasePath, false, &error);
    if (!db || !putOwnerWithEmptyCabinet(*db, kPasteOwner, kPasteCabinet, &error)) {
        state.SkipWithError(qPrintable(QStringLiteral("preparing the cabinet: ") + error.description));
        return;
    }
    const RecordData& source = context().source;
    // Counted once, before any round, on the source owner's rows; every round's pasted count must
    // equal it.
    const qint64 expected = hangingFolderRows(*db, {source.Folder_Owner, source.File_Cabinet, source.Hanging_Folder});
    qint64 rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Deletes only the owner's rows that carry a hanging folder, so each paste lands in an
        // empty cabinet again. This happens while timing is paused, so the deletion is not part of
        // the measured time.
        if (!db->execute(QStringLiteral("DELETE FROM Records WHERE Folder_Owner = ? AND Hanging_Folder IS NOT NULL"),
                         {EncodeName(kPasteOwner)}, &error)) {
            state.SkipWithError(qPrintable(error.description));
            break;
        }
        state.ResumeTiming();
        if (!paste(*db, &error)) {
            state.SkipWithError(error.description.isEmpty() ? "the paste failed" : qPrintable(error.description));
            break;
        }
        state.PauseTiming();
        // Only the last round's count survives the loop and is the one checked below.
        rows = hangingFolderRows(*db, {kPasteOwner, kPasteCabinet, source.Hanging_Folder});
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rows);
    // Fails the run when the source had no rows (expected 0 or -1) or when the pasted count
    // differs, for example 0 pasted of 120 expected.
    if (!state.error_occurred() && (expected <= 0 || rows != expected)) {
        state.SkipWithError("the cabinet did not receive the whole hanging folder");
    }
    // Runs after a skip too, provided the database opened, so the owner does not stay in the kept
    // file.
    clearOwner(*db, kPasteOwner, nullptr);
}

void pasteHangingFolder(benchmark::State& state, Engine engine)
{
    // The third argument (true) is passed through to pasteEntry as given.
    timePastes(state, engine,
               [](Database&, EngineError*) { return pasteEntry(context().source, context().destination, true); });
}

// The same rows copied by one statement in one transaction.
void pasteRaw(benchmark::State& state, Engine engine)
{
    timePastes(state, engine, [](Database& db, EngineError* error) {
        const RecordData& source = context().source;
        return db.begin(error) &&
               db.execute(QStringLiteral("INSERT INTO Records (Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder,"
                                         " Document, Active_Document, Document_Date, Comments)"
                                         " SELECT ?, ?, Hanging_Folder, File_Folder, Document, Active_Document,"
                                         " Document_Date, Comments FROM Records"
                                         " WHERE Folder_Owner = ? AND File_Cabinet = ? AND Hanging_Folder = ?"),
                          {EncodeName(kPasteOwner), EncodeName(kPasteCabinet), EncodeName(source.Folder_Owner),
                           EncodeName(source.File_Cabinet), EncodeName(source.Hanging_Folder)},
                          error) &&
               db.commit(error);
    });
}

} // namespace

void registerPasteBenchmarks(const FilingShape& shape, const QString& programFolder)
{
    PasteContext& paste = context();
    paste.databasePath = QDir(programFolder).filePath(kDatabaseFileName);
    paste.source = middleHangingFolder(shape);
    paste.destination = cabinetEntry(kPasteOwner, kPasteCabinet);

    // The file engine is always measured; the server engine is added only when benchServer()
    // yields a server.
    std::vector<Engine> engines = {Engine::File};
    if (benchServer()) {
        engines.push_back(Engine::Server);
    }
    for (const Engine engine : engines) {
        benchmark::RegisterBenchmark(benchName("Paste/copy_hanging_folder", engine).c_str(), pasteHangingFolder, engine)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(benchName("Paste/copy_hanging_folder_raw", engine).c_str(), pasteRaw, engine)
            ->Unit(benchmark::kMillisecond);
    }
}

} // namespace dossaro::bench
