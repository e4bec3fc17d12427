#include "maintenance/Compaction.h"

#include "core/Settings.h"
#include "db/DataFileUpkeep.h"
#include "db/Database.h"
#include "db/Engine.h"

namespace dossaro::maintenance {

bool checkSoundDatabase(const QString& path, qint64* rows, EngineError* error)
{
    std::unique_ptr<Database> db = Engine::instance().openDatabase(path, databasePassword(), error);
    QString problem;
    if (!db || !upkeep::checkIntegrity(*db, &problem, error)) {
        return false;
    }
    if (!problem.isEmpty()) {
        *error = maintenanceError(QStringLiteral("The database failed its integrity check (") + problem +
                                  QStringLiteral(")."));
        return false;
    }
    return upkeep::countRecords(*db, rows, error);
}

bool runCompaction(const DataFilePaths& files, EngineError* error, const ProgressCallback& progress)
{
    EngineError localError;
    if (!error) {
        error = &localError;
    }
    reportProgress(progress, 0);
    if (Engine::instance().openCount() != 0) {
        // The routine's callers promise a closed database; an open one means something is still at work on it.
        *error = maintenanceError(QStringLiteral("The database is still open."));
        return false;
    }
    // Earlier versions compacted into a copy; one left by an interrupted run goes.
    if (!removeTemporary(files.compactCopy, error)) {
        return false;
    }
    std::unique_ptr<Database> db = Engine::instance().openDatabase(files.data, databasePassword(), error);
    if (!db || !upkeep::compactInPlace(*db, error)) {
        return false;
    }
    reportProgress(progress, 100);
    return true;
}

} // namespace dossaro::maintenance
