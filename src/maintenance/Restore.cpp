/*
 * Lists and describes the backup files a restore can use, checks a chosen one, and restores the
 * database from it. restoreFromBackup refuses a backup that is the data file itself or fails
 * checkBackupFile, then has makeAutomaticBackup keep the current database before anything is
 * written. After that it fills either the server's database or the local data file;
 * restoreIntoFile builds the content in a temporary filing database, checks it, and commits it
 * over the data file while holding the data file's lock. Every outcome comes back as a message
 * text for the caller to show.
 */
#include "maintenance/Restore.h"

#include "core/ProgramFolder.h"
#include "core/Settings.h"
#include "db/DataFileBuilder.h"
#include "db/DataFileUpkeep.h"
#include "db/DatabaseAccess.h"
#include "db/DatabaseCopy.h"
#include "db/Engine.h"
#include "maintenance/DataFilePaths.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace dossaro {

namespace {

using maintenance::DataFilePaths;

// Appended to refusals and failures; it starts with a space so it can follow a finished sentence
// directly.
const QString kNothingChanged = QStringLiteral(" Nothing was changed.");

// Only exactly one takes the singular: 1 gives "1 entry", while 0 and 2 give "0 entries" and "2
// entries".
QString entriesText(qint64 entries)
{
    return QString::number(entries) + (entries == 1 ? QStringLiteral(" entry") : QStringLiteral(" entries"));
}

// The result stays not ok with no before-restore copy. A full stop is added only when the reason
// lacks one, so "the file chosen is the database itself" becomes "The database was not restored:
// the file chosen is the database itself. Nothing was changed."
BackupRestoreResult refused(const QString& why)
{
    BackupRestoreResult result;
    result.message = QStringLiteral("The database was not restored: ") + why;
    if (!result.message.endsWith(QLatin1Char('.'))) {
        result.message += QLatin1Char('.');
    }
    result.message += kNothingChanged;
    return result;
}

// The backup's content written into the data file itself through a fresh filing database of today's layout.
bool restoreIntoFile(const QString& backup, qint64* entries, EngineError* error, const ProgressCallback& progress)
{
    const DataFilePaths files = DataFilePaths::forBaseName(QStringLiteral("Dossaros"));
    if (Engine::instance().openCount(files.data) != 0) {
        *error = maintenance::maintenanceError(QStringLiteral("The database is still open."));
        return false;
    }
    // Runs on every exit, success included, so the temporary restore copy never outlives the call;
    // errors from this removal are ignored.
    const auto cleanUp = [&files] {
        maintenance::removeTemporary(files.restoreCopy, nullptr);
    };
    // A restore copy left by an earlier run is removed first so that the fresh filing database can
    // be created at that path.
    if (!maintenance::removeTemporary(files.restoreCopy, error) ||
        !data_files::createFilingDatabase(files.restoreCopy, databasePassword(), error)) {
        cleanUp();
        return false;
    }
    maintenance::reportProgress(progress, 10);
    QString problem;
    std::unique_ptr<Database> check;
    bool ok = backup_content::fillFromBackup(files.restoreCopy, backup, files.data, entries, error);
    if (ok) {
        // The filled copy is checked through its own connection, which is released before the
        // overwrite. A check that runs but reports a problem counts as a failure, with that
        // problem as the reason.
        check = Database::openFile(files.restoreCopy, false, true, error);
        ok = check && upkeep::checkIntegrity(*check, &problem, error);
        check.reset();
        if (ok && !problem.isEmpty()) {
            *error = maintenance::maintenanceError(problem);
            ok = false;
        }
    }
    // This is reported even after a failure. Through stageProgress(30, 100) this 60 shows as 30 +
    // 70 * 60 / 100 = 72 of the whole.
    maintenance::reportProgress(progress, 60);
    if (ok) {
        // From here until the commit no one else reads or writes the data file; the write is journalled.
        std::unique_ptr<DatabaseOverwrite> overwrite = DatabaseOverwrite::lock(files.data, files.restoreCopy, error);
        // The overwrite object is destroyed at the end of this block, before cleanUp deletes the
        // file it commits from.
        ok = overwrite && overwrite->commit(error);
    }
    cleanUp();
    return ok;
}

} // namespace

// The automatic-backup name is tried first, then the before-restore name, and otherwise the file's
// last change time is used. RestoreWindow compares against "Backup copy", so that text must stay
// in step.
BackupFile describeBackupFile(const QString& path)
{
    const QFileInfo info(path);
    BackupFile file;
    file.path = info.absoluteFilePath();
    file.size = info.size();
    if (const std::optional<QDateTime> time = autoBackupTime(info.fileName())) {
        file.time = *time;
        file.kind = QStringLiteral("Automatic");
    } else if (const std::optional<QDateTime> before = autoBackupTime(info.fileName(), AutoBackupKind::BeforeRestore)) {
        file.time = *before;
        file.kind = QStringLiteral("Before a restore");
    } else {
        file.time = info.lastModified();
        file.kind = QStringLiteral("Backup copy");
    }
    return file;
}

QList<BackupFile> listBackupFiles(const QString& backupsFolderPath)
{
    QList<BackupFile> files;
    const QDir backups(backupsFolderPath.isEmpty() ? backupsFolder() : backupsFolderPath);
    // A Backups folder that is itself a link is skipped whole. Only names that one of the two
    // automatic patterns recognises are listed.
    if (!QFileInfo(backups.absolutePath()).isSymLink()) {
        for (const QString& name : backups.entryList(QDir::Files | QDir::NoSymLinks)) {
            if (autoBackupTime(name) || autoBackupTime(name, AutoBackupKind::BeforeRestore)) {
                files << describeBackupFile(backups.filePath(name));
            }
        }
    }
    // The copies the start-up update makes beside the data file.
    static const QRegularExpression updateCopy(QStringLiteral("^dossaros--Ver [0-9.]+--.+\\.mdb$"),
                                               QRegularExpression::CaseInsensitiveOption);
    const QDir program(programFolder());
    for (const QString& name : program.entryList(QDir::Files | QDir::NoSymLinks)) {
        if (updateCopy.match(name).hasMatch()) {
            files << describeBackupFile(program.filePath(name));
        }
    }
    // Sorted newest first. The stable sort keeps listing order on equal times, so a Backups folder
    // file stays ahead of a program folder copy.
    std::stable_sort(files.begin(), files.end(),
                     [](const BackupFile& a, const BackupFile& b) { return a.time > b.time; });
    return files;
}

BackupCheck checkBackupFile(const QString& path)
{
    BackupCheck check;
    EngineError error;
    check.ok = backup_content::inspectBackupFile(path, &check.summary, &error);
    check.problem = check.ok ? QString() : error.description;
    return check;
}

BackupRestoreResult restoreFromBackup(const QString& backup, const AutoBackupOptions& options,
                                      const ProgressCallback& progress)
{
    // Overall progress is 0 on entry, 10 once the backup checks out and 30 once the before-restore
    // copy exists; the restore itself spans 30 to 100.
    maintenance::reportProgress(progress, 0);
    if (QFileInfo(backup).absoluteFilePath() == QFileInfo(databaseFilePath()).absoluteFilePath()) {
        return refused(QStringLiteral("the file chosen is the database itself"));
    }
    const BackupCheck check = checkBackupFile(backup);
    if (!check.ok) {
        return refused(check.problem);
    }
    maintenance::reportProgress(progress, 10);
    // The current database is copied before anything is written, and failing to make that copy
    // stops the restore here.
    const AutoBackupResult before = makeAutomaticBackup(options, AutoBackupKind::BeforeRestore);
    if (!before.ok) {
        return refused(QStringLiteral("no copy of the database as it is could be kept (") + before.reason +
                       QStringLiteral(")"));
    }
    maintenance::reportProgress(progress, 30);
    qint64 entries = 0;
    EngineError error;
    bool ok = false;
    const ProgressCallback rest = maintenance::stageProgress(progress, 30, 100);
    // With a filing server in use, the rows go into the server's database; otherwise the local
    // data file is rewritten.
    if (filingServer()) {
        std::unique_ptr<Database> server = OpenFilingDatabase(&error);
        ok = server && backup_content::restoreServerContent(*server, backup, &entries, &error, rest);
    } else {
        ok = restoreIntoFile(backup, &entries, &error, rest);
    }
    // By this point the before-restore copy exists, so both outcomes name it.
    BackupRestoreResult result;
    result.beforeRestoreCopy = before.path;
    const QString keptText = QStringLiteral("The database as it was before is kept as ") +
                             QDir::toNativeSeparators(before.path) + QLatin1Char('.');
    if (!ok) {
        result.message = QStringLiteral("The database was not restored: ") + error.description + kNothingChanged +
                         kCrLf + kCrLf + keptText;
        return result;
    }
    maintenance::reportProgress(progress, 100);
    result.ok = true;
    result.message = QStringLiteral("The database was restored from ") + QDir::toNativeSeparators(backup) +
                     QStringLiteral(": ") + entriesText(entries) + QLatin1Char('.') + kCrLf + kCrLf + keptText;
    return result;
}

} // namespace dossaro
