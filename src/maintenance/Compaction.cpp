#include "maintenance/Compaction.h"

#include "core/Settings.h"
#include "db/Database.h"
#include "db/Engine.h"

namespace dossaro::maintenance {

namespace {

bool countRows(Database& db, qint64* rows, EngineError* error)
{
    RowSet result;
    if (!db.snapshot(QStringLiteral("SELECT COUNT(*) FROM Records"), {}, &result, error)) {
        return false;
    }
    *rows = result.value(0).toLongLong();
    return true;
}

bool writeCompactCopy(const DataFilePaths& files, qint64* rows, EngineError* error)
{
    std::unique_ptr<Database> source = Engine::instance().openDatabase(files.data, databasePassword(), error);
    return source && countRows(*source, rows, error) &&
           source->execute(QStringLiteral("VACUUM INTO ?"), {files.compactCopy}, error);
}

bool checkCopy(const DataFilePaths& files, qint64 expectedRows, EngineError* error)
{
    qint64 rows = -1;
    if (!checkSoundDatabase(files.compactCopy, &rows, error)) {
        return false;
    }
    if (rows != expectedRows) {
        *error = maintenanceError(QStringLiteral("The compacted copy holds ") + QString::number(rows) +
                                  QStringLiteral(" records instead of ") + QString::number(expectedRows) +
                                  QStringLiteral("."));
        return false;
    }
    return true;
}

} // namespace

bool checkSoundDatabase(const QString& path, qint64* rows, EngineError* error)
{
    std::unique_ptr<Database> db = Engine::instance().openDatabase(path, databasePassword(), error);
    if (!db) {
        return false;
    }
    RowSet check;
    if (!db->snapshot(QStringLiteral("PRAGMA integrity_check"), {}, &check, error)) {
        return false;
    }
    if (check.recordCount() != 1 || check.value(0).toString() != QLatin1String("ok")) {
        *error = maintenanceError(QStringLiteral("The database failed its integrity check (") +
                                  check.value(0).toString() + QStringLiteral(")."));
        return false;
    }
    return countRows(*db, rows, error);
}

bool runCompaction(const DataFilePaths& files, EngineError* error, const ProgressCallback& progress)
{
    EngineError localError;
    if (!error) {
        error = &localError;
    }
    reportProgress(progress, 0);
    if (Engine::instance().openCount() != 0) {
        // Replacing the file under an open connection would let that connection write into the old one.
        *error = maintenanceError(QStringLiteral("The database is still open."));
        return false;
    }
    if (!removeTemporary(files.compactCopy, error)) {
        return false;
    }
    const auto fail = [&files] {
        removeTemporary(files.compactCopy, nullptr);
        return false;
    };
    qint64 rows = 0;
    if (!writeCompactCopy(files, &rows, error)) {
        return fail();
    }
    reportProgress(progress, 60);
    if (!checkCopy(files, rows, error)) {
        return fail();
    }
    reportProgress(progress, 80);
    if (!putInPlace(files.compactCopy, files.data, files.folder, error)) {
        return fail();
    }
    reportProgress(progress, 100);
    return true;
}

} // namespace dossaro::maintenance
