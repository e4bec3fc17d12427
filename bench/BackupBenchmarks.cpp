/*
 * Registers three benchmarks that time backing up the data file in three ways: the full automatic
 * backup, the engine's snapshot alone into a freshly made empty file, and a plain file-system copy
 * of the bytes. Each one runs through timeCopies. timeCopies makes a temporary folder under the
 * program folder that registerBackupBenchmarks stored, copies into a Backups subfolder on each
 * round and removes that subfolder with the clock paused. registerBackupBenchmarks must run before
 * the benchmarks do, because the folder is only read when they run.
 */
#include "BackupBenchmarks.h"

#include "db/DatabaseAccess.h"
#include "db/DatabaseCopy.h"
#include "maintenance/AutoBackup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>

namespace dossaro::bench {

namespace {

// Holds the program folder from registration until the run. As a function-local static it exists
// before any benchmark reads it.
QString& programFolderOfBench()
{
    static QString folder;
    return folder;
}

// Times `copy` into an empty folder beside the program folder (the same disk), emptied again untimed after each round.
void timeCopies(benchmark::State& state, const std::function<bool(const QString& folder, QString* error)>& copy)
{
    QTemporaryDir folder(QDir(programFolderOfBench()).filePath(QStringLiteral("bench-backups-XXXXXX")));
    if (!folder.isValid()) {
        state.SkipWithError("no folder for the copies");
        return;
    }
    const QString backups = QDir(folder.path()).filePath(QStringLiteral("Backups"));
    for (auto _ : state) {
        QString error;
        if (!copy(backups, &error)) {
            // A failed copy ends the whole benchmark with the copy's own message rather than
            // timing further rounds.
            state.SkipWithError(qPrintable(error));
            break;
        }
        state.PauseTiming();
        QDir(backups).removeRecursively();
        state.ResumeTiming();
    }
    // Reports the data file's size in mebibytes next to the times, e.g. 52,428,800 bytes /
    // 1,048,576 = 50.
    state.counters["MB"] = double(QFile(databaseFilePath()).size()) / (1 << 20);
}

void automaticBackup(benchmark::State& state)
{
    timeCopies(state, [](const QString& folder, QString* error) {
        AutoBackupOptions options;
        options.folder = folder;
        const AutoBackupResult result = makeAutomaticBackup(options);
        *error = result.message;
        return result.ok;
    });
}

// The engine's snapshot alone, without the check of the copy.
void snapshotOnly(benchmark::State& state)
{
    timeCopies(state, [](const QString& folder, QString* error) {
        QDir().mkpath(folder);
        const QString target = QDir(folder).filePath(QStringLiteral("snapshot.mdb"));
        // Creating the empty target file is inside the timed round, since it happens in the lambda
        // and not in the paused section.
        QFile empty(target);
        if (!empty.open(QIODevice::WriteOnly)) {
            *error = empty.errorString();
            return false;
        }
        empty.close();
        EngineError engineError;
        const bool ok = copyDatabaseSnapshot(databaseFilePath(), target, &engineError);
        *error = engineError.description;
        return ok;
    });
}

// The floor: the data file's bytes copied by the file system, no engine, no check.
void rawCopy(benchmark::State& state)
{
    timeCopies(state, [](const QString& folder, QString* error) {
        QDir().mkpath(folder);
        QFile source(databaseFilePath());
        const bool ok = source.copy(QDir(folder).filePath(QStringLiteral("raw.mdb")));
        *error = source.errorString();
        return ok;
    });
}

} // namespace

void registerBackupBenchmarks(const QString& programFolder)
{
    programFolderOfBench() = programFolder;
    // Each benchmark runs exactly three iterations and reports in milliseconds. Each iteration
    // copies the whole data file.
    benchmark::RegisterBenchmark("Backup/automatic", automaticBackup)->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark("Backup/snapshot", snapshotOnly)->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark("Backup/raw_copy", rawCopy)->Unit(benchmark::kMillisecond)->Iterations(3);
}

} // namespace dossaro::bench
