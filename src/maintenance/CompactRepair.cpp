#include "maintenance/CompactRepair.h"

#include "core/Settings.h"
#include "db/DataFileUpkeep.h"
#include "db/Database.h"
#include "db/DatabaseAccess.h"
#include "db/Engine.h"
#include "db/FilingServer.h"
#include "maintenance/DataFilePaths.h"
#include "maintenance/Salvage.h"

#include <QDir>

namespace dossaro {

namespace {

using maintenance::DataFilePaths;

// The engine's login from the settings, with the workgroup file of the base name; the program's own workgroup
// file is set back afterwards if that was another one.
class EngineLogin
{
public:
    explicit EngineLogin(const DataFilePaths& files) : m_other(files.workgroup != workgroupFilePath())
    {
        setupEngineLogin(files.workgroup);
    }
    ~EngineLogin()
    {
        if (m_other) {
            setupEngineLogin();
        }
    }
    EngineLogin(const EngineLogin&) = delete;
    EngineLogin& operator=(const EngineLogin&) = delete;

private:
    bool m_other;
};

// Compacts the data file in place, opened with the engine's login (a refused login fails like any open): the file
// keeps its identity (links, owner, group, mode), other connections can neither read nor write it until the end, so
// no commit of theirs is lost, and every failure or crash leaves it as it was. The workgroup file is only read. No
// connection may be open.
bool compactInPlace(const DataFilePaths& files, EngineError* error, const ProgressCallback& progress = {})
{
    maintenance::reportProgress(progress, 0);
    if (Engine::instance().openCount(files.data) != 0) {
        // The routine's callers promise a closed database; an open one means something is still at work on it.
        *error = maintenance::maintenanceError(QStringLiteral("The database is still open."));
        return false;
    }
    // Earlier versions compacted into a copy; one left by an interrupted run goes.
    if (!maintenance::removeTemporary(files.compactCopy, error)) {
        return false;
    }
    std::unique_ptr<Database> db = Engine::instance().openForUpkeep(files.data, databasePassword(), error);
    if (!db || !upkeep::compactInPlace(*db, error)) {
        return false;
    }
    maintenance::reportProgress(progress, 100);
    return true;
}

const QString kInvalidName = QStringLiteral("Not a valid database name.");

QString compactFailedText(const QString& description)
{
    return QStringLiteral("Compacting the database was not successful. The orignal database is still intact. ") +
           description + kCrLf + kCrLf + QStringLiteral("Exit and restart the program.");
}

QString repairFailedText(const QString& description)
{
    return QStringLiteral("Repairing the database was not successful.") + kCrLf + description + kCrLf +
           QStringLiteral("Exit and restart the program.") + kCrLf;
}

QString compactAfterRepairFailedText(const QString& description)
{
    return QStringLiteral("However, compacting the database was not successful. The orignal database is still "
                          "intact.") +
           kCrLf + description + kCrLf + QStringLiteral("Exit and restart the program.") + kCrLf;
}

QString salvageText(const maintenance::SalvageResult& salvage)
{
    const QString records = salvage.rowsSaved == 1 ? QStringLiteral("1 record")
                                                   : QString::number(salvage.rowsSaved) + QStringLiteral(" records");
    return QStringLiteral("The database was damaged. The records that could still be read were saved in a new "
                          "database: ") +
           records + QStringLiteral(". Any record that could not be read is lost.") + kCrLf + kCrLf +
           QStringLiteral("The damaged database was kept as ") + QDir::toNativeSeparators(salvage.damagedCopy) +
           QStringLiteral(".");
}

bool finish(QString* message, const QString& text, bool ok)
{
    if (message) {
        *message = text;
    }
    return ok;
}

} // namespace

bool CompactDataFile(const QString& baseName, QString* message, const ProgressCallback& progress)
{
    const DataFilePaths files = DataFilePaths::forBaseName(baseName);
    if (!files.isValid()) {
        return finish(message, compactFailedText(kInvalidName), false);
    }
    const EngineLogin login(files);
    EngineError error;
    if (!compactInPlace(files, &error, progress)) {
        return finish(message, compactFailedText(error.description), false);
    }
    return finish(message, QStringLiteral("Database successfully compacted."), true);
}

bool compactFilingDatabase(const QString& baseName, QString* message, const ProgressCallback& progress)
{
    if (!filingServer()) {
        return CompactDataFile(baseName, message, progress);
    }
    maintenance::reportProgress(progress, 0);
    EngineError error;
    std::unique_ptr<Database> db = OpenFilingDatabase(&error);
    if (!db || !upkeep::compactServerDatabase(*db, &error)) {
        return finish(message, compactFailedText(error.description), false);
    }
    maintenance::reportProgress(progress, 100);
    return finish(message, QStringLiteral("Database successfully compacted."), true);
}

bool RepairDataFile(const QString& baseName, QString* message, const ProgressCallback& progress)
{
    const DataFilePaths files = DataFilePaths::forBaseName(baseName);
    if (!files.isValid()) {
        return finish(message, repairFailedText(kInvalidName), false);
    }
    const EngineLogin login(files);
    maintenance::reportProgress(progress, 0);
    EngineError error;
    maintenance::DataFileState state = maintenance::DataFileState::Sound;
    if (!maintenance::checkIntegrity(files, &state, &error)) {
        return finish(message, repairFailedText(error.description), false);
    }
    maintenance::reportProgress(progress, 10);
    if (state == maintenance::DataFileState::Sound) {
        if (!compactInPlace(files, &error, maintenance::stageProgress(progress, 10, 100))) {
            return finish(message,
                          QStringLiteral("Repairing the database was successful.") + kCrLf + kCrLf +
                              compactAfterRepairFailedText(error.description),
                          false);
        }
        return finish(message, QStringLiteral("Database successfully repaired and compacted."), true);
    }

    maintenance::SalvageResult salvage;
    if (!maintenance::salvageDataFile(files, &salvage, &error, maintenance::stageProgress(progress, 10, 60))) {
        return finish(message, repairFailedText(error.description), false);
    }
    if (!compactInPlace(files, &error, maintenance::stageProgress(progress, 60, 100))) {
        return finish(message, salvageText(salvage) + kCrLf + kCrLf + compactAfterRepairFailedText(error.description),
                      false);
    }
    return finish(message, salvageText(salvage) + kCrLf + kCrLf + QStringLiteral("The new database was compacted."),
                  true);
}

void tidyUpkeepLeftovers(const QString& baseName)
{
    maintenance::tidyLeftovers(DataFilePaths::forBaseName(baseName));
}

} // namespace dossaro
