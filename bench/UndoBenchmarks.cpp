/*
 * Registers six Undo benchmarks per engine, all working on one shared context: the database path,
 * a generated hanging folder, the empty cabinet it is pasted into, and the row that paste creates.
 * Each benchmark pairs an untimed preparing step with a timed step. Before every round, timeRounds
 * clears the change journal and empties the cabinet, so each round starts from the same rows.
 * registerUndoBenchmarks must fill the context before any benchmark runs, because the run lambdas
 * read it only then.
 */
#include "UndoBenchmarks.h"

#include "BenchData.h"
#include "BenchServer.h"

#include "db/ChangeJournal.h"
#include "db/Database.h"
#include "db/DatabaseAccess.h"
#include "db/NameEncoding.h"
#include "db/RecordOperations.h"

#include <QDir>

#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

namespace dossaro::bench {

namespace {

const QString kUndoOwner = QStringLiteral("Bench Undo");
const QString kUndoCabinet = QStringLiteral("Cabinet");

struct UndoContext
{
    QString databasePath;
    RecordData source;      // a hanging folder of the generated rows
    RecordData destination; // the empty cabinet
    RecordData copy;        // the hanging folder pasted into it
};

// A single instance for the whole program: filled at registration, read by every round.
UndoContext& context()
{
    static UndoContext instance;
    return instance;
}

bool emptyCabinet(Database& db, EngineError* error)
{
    // Only rows below cabinet level go, so the owner and its cabinet remain for the next round's
    // paste.
    return db.execute(QStringLiteral("DELETE FROM Records WHERE Folder_Owner = ? AND Hanging_Folder IS NOT NULL"),
                      {EncodeName(kUndoOwner)}, error);
}

bool paste()
{
    return pasteEntry(context().source, context().destination, true);
}

bool recordedPaste()
{
    // The recorded change object stays alive until after paste() returns, so the paste runs inside
    // its scope.
    RecordedChange change(pasteChange({context().source}, context().destination, true));
    return paste();
}

bool deleteCopy()
{
    return deleteEntries({context().copy});
}

bool recordedDelete()
{
    RecordedChange change(deleteChange({context().copy}));
    return deleteCopy();
}

// One round: `prepare` untimed (after the cabinet was emptied and the lists forgotten), then `timed`.
void timeRounds(benchmark::State& state, Engine engine, const std::function<bool()>& prepare,
                const std::function<bool()>& timed)
{
    const EngineScope scope(engine);
    EngineError error;
    // This connection only sets up, empties and finally clears the owner's rows; the timed steps
    // do not use it.
    std::unique_ptr<Database> db = openRawDatabase(engine, context().databasePath, false, &error);
    if (!db || !putOwnerWithEmptyCabinet(*db, kUndoOwner, kUndoCabinet, &error)) {
        state.SkipWithError(qPrintable(QStringLiteral("preparing the cabinet: ") + error.description));
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        // With a fresh journal each round, undo() meets only the change that this round's prepare
        // recorded.
        change_journal::clear();
        if (!emptyCabinet(*db, &error) || !prepare()) {
            // After SkipWithError the loop must be left; the database's own description is used
            // when it reported an error.
            state.SkipWithError(error.isError() ? qPrintable(error.description) : "preparing the round failed");
            break;
        }
        state.ResumeTiming();
        if (!timed()) {
            state.SkipWithError("the timed step failed");
            break;
        }
    }
    // Reached after the last round and after a failure alike, so the owner and its rows are
    // removed either way.
    change_journal::clear();
    clearOwner(*db, kUndoOwner, nullptr);
}

void registerOn(Engine engine)
{
    const auto add = [engine](const char* name, std::function<bool()> prepare, std::function<bool()> timed) {
        const auto run = [engine, prepare, timed](benchmark::State& state) {
            timeRounds(state, engine, prepare, timed);
        };
        benchmark::internal::Benchmark* registered = benchmark::RegisterBenchmark(benchName(name, engine).c_str(), run);
        registered->Unit(benchmark::kMillisecond);
        // A server round's untimed paste takes long; a quick timed part would otherwise ask for a hundred rounds.
        if (engine == Engine::Server) {
            registered->Iterations(10);
        }
    };
    const auto nothing = [] {
        return true;
    };
    add("Undo/paste_unrecorded", nothing, paste);
    add("Undo/paste_recorded", nothing, recordedPaste);
    // Preparing with a recorded paste gives the journal the change that the timed undo() reverses.
    add("Undo/undo_of_paste", recordedPaste, [] { return change_journal::undo(); });
    // The delete benchmarks paste untimed first, so the copy exists to be deleted.
    add("Undo/delete_unrecorded", paste, deleteCopy);
    add("Undo/delete_recorded", paste, recordedDelete);
    add(
        "Undo/undo_of_delete", [] { return paste() && recordedDelete(); }, [] { return change_journal::undo(); });
}

} // namespace

void registerUndoBenchmarks(const FilingShape& shape, const QString& programFolder)
{
    UndoContext& undo = context();
    undo.databasePath = QDir(programFolder).filePath(kDatabaseFileName);
    undo.source = middleHangingFolder(shape);
    undo.destination = cabinetEntry(kUndoOwner, kUndoCabinet);
    // The copy is the cabinet entry narrowed to the source's hanging folder: the row a paste of
    // the source into the cabinet produces, which the delete steps name.
    undo.copy = undo.destination;
    undo.copy.Hanging_Folder = undo.source.Hanging_Folder;
    undo.copy.Level = Level::HangingFolder;

    registerOn(Engine::File);
    if (benchServer()) {
        registerOn(Engine::Server);
    }
}

} // namespace dossaro::bench
