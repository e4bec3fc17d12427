#include "maintenance/Salvage.h"

#include "core/Settings.h"
#include "db/DataFileBuilder.h"
#include "db/DataFileUpkeep.h"
#include "db/Database.h"
#include "db/DatabaseCopy.h"
#include "db/Engine.h"
#include "maintenance/FileOps.h"

#include <QDir>
#include <QFile>

namespace dossaro::maintenance {

namespace {

// Copies an open file into a new one that no one may read who may not read the data file, from its first byte.
bool copyPrivately(QFile& source, const QString& target, const QString& data, bool* made, EngineError* error)
{
    QFile copy(target);
    const auto fail = [&](const QString& reason) {
        *error =
            maintenanceError(QStringLiteral("The damaged database cannot be copied (") + reason + QStringLiteral(")."));
        return false;
    };
    if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered, recordFilePermissions(data))) {
        return fail(copy.errorString());
    }
    *made = true;
    if (!source.seek(0)) {
        return fail(source.errorString());
    }
    while (!source.atEnd()) {
        const QByteArray block = source.read(1 << 20);
        if (block.isEmpty() && source.error() != QFileDevice::NoError) {
            return fail(source.errorString());
        }
        // A short write says nothing; the next one tells why.
        for (qint64 done = 0; done < block.size();) {
            const qint64 written = copy.write(block.constData() + done, block.size() - done);
            if (written <= 0) {
                return fail(copy.errorString());
            }
            done += written;
        }
    }
    copy.close();
    QString systemError;
    return file_ops::syncFile(target, &systemError) || fail(systemError);
}

// The file to read the damaged file's rows from: the kept copy itself, or for a file cut short a mended copy of it.
bool readableCopy(const DataFilePaths& files, const QString& kept, QString* source, bool* made, EngineError* error)
{
    *source = kept;
    if (!upkeep::isCutShort(kept)) {
        return true;
    }
    QFile keptFile(kept);
    if (!keptFile.open(QIODevice::ReadOnly)) {
        *error = maintenanceError(QStringLiteral("The damaged database cannot be copied (") + keptFile.errorString() +
                                  QStringLiteral(")."));
        return false;
    }
    QString reason;
    if (!copyPrivately(keptFile, files.readCopy, files.data, made, error)) {
        return false;
    }
    if (!upkeep::mendCutShort(files.readCopy, &reason)) {
        *error = maintenanceError(QStringLiteral("The damaged database cannot be mended for reading (") + reason +
                                  QStringLiteral(")."));
        return false;
    }
    *source = files.readCopy;
    return true;
}

bool isUnchanged(const QFile& original, const file_ops::FileIdentity& before, EngineError* error)
{
    file_ops::FileIdentity open;
    file_ops::FileIdentity named;
    QString systemError;
    if (!file_ops::identityOf(original, &open, &systemError) ||
        !file_ops::identityOf(original.fileName(), &named, &systemError)) {
        *error = maintenanceError(systemError);
        return false;
    }
    if (open != before || named != before) {
        *error = maintenanceError(QStringLiteral("The database was changed by another program during the repair and "
                                                 "was not replaced."));
        return false;
    }
    return true;
}

// Whether a database file opens with the engine's login and passes the full integrity check; the number of
// its Records rows. The connection is closed again before it returns.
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

} // namespace

bool checkIntegrity(const DataFilePaths& files, DataFileState* state, EngineError* error)
{
    EngineError checkError;
    std::unique_ptr<Database> db = Engine::instance().openForUpkeep(files.data, databasePassword(), &checkError);
    QString problem;
    if (db && upkeep::checkIntegrity(*db, &problem, &checkError)) {
        *state = problem.isEmpty() ? DataFileState::Sound : DataFileState::Damaged;
        return true;
    }
    if (isDamagedFileError(checkError)) {
        *state = DataFileState::Damaged;
        return true;
    }
    *error = checkError;
    return false;
}

bool salvageDataFile(const DataFilePaths& files, SalvageResult* result, EngineError* error,
                     const ProgressCallback& progress)
{
    reportProgress(progress, 0);
    if (Engine::instance().openCount(files.data) != 0) {
        *error = maintenanceError(QStringLiteral("The database is still open."));
        return false;
    }
    if (!removeTemporary(files.salvageCopy, error) || !removeTemporary(files.readCopy, error)) {
        return false;
    }
    const QString kept = files.damagedCopyPath(QDateTime::currentDateTime());
    // Read only through this handle while the engine holds its lock: closing another handle of the file would drop
    // the engine's lock with it. So it is closed after the lock has ended.
    QFile original(files.data);
    std::unique_ptr<DatabaseOverwrite> overwrite;
    bool keptMade = false;
    bool readCopyMade = false;
    const auto fail = [&] {
        overwrite.reset();
        removeTemporary(files.salvageCopy, nullptr);
        if (readCopyMade) {
            removeTemporary(files.readCopy, nullptr);
        }
        if (keptMade) {
            removeTemporary(kept, nullptr);
        }
        return false;
    };
    if (!data_files::createFilingDatabase(files.salvageCopy, databasePassword(), error)) {
        return fail();
    }
    if (!original.open(QIODevice::ReadOnly)) {
        *error = maintenanceError(QStringLiteral("The damaged database cannot be read (") + original.errorString() +
                                  QStringLiteral(")."));
        return fail();
    }
    // From here until the new content is in place no one else reads or writes the data file: a commit lands either
    // in what is copied now or in the repaired file.
    overwrite = DatabaseOverwrite::lock(files.data, files.salvageCopy, error);
    if (!overwrite) {
        return fail();
    }
    file_ops::FileIdentity identity;
    QString systemError;
    if (!file_ops::identityOf(original, &identity, &systemError)) {
        *error = maintenanceError(systemError);
        return fail();
    }
    QString source;
    qint64 rows = 0;
    if (!copyPrivately(original, kept, files.data, &keptMade, error) ||
        !readableCopy(files, kept, &source, &readCopyMade, error) ||
        !upkeep::copyReadableRecords(files.salvageCopy, source, &result->rowsSaved, error,
                                     stageProgress(progress, 0, 90)) ||
        !checkSoundDatabase(files.salvageCopy, &rows, error) || !isUnchanged(original, identity, error) ||
        !overwrite->commit(error)) {
        return fail();
    }
    overwrite.reset();
    original.close();
    removeTemporary(files.salvageCopy, nullptr);
    removeTemporary(files.readCopy, nullptr);
    result->damagedCopy = kept;
    reportProgress(progress, 100);
    return true;
}

} // namespace dossaro::maintenance
