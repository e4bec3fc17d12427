/*
 * Makes backup copies of the program folder's data and workgroup files. backupDataFiles checks the
 * base names, finds each file whatever its letter case, and names the copies from the version and
 * the data file's access time, or the clock when that time is unreadable. Under the folder lock,
 * which first clears copies a killed backup left, it picks one number free for both names.
 * writeSnapshot writes each copy to a flushed temporary file, which is then placed under a free
 * name and the folder synced. backupBeforeUpdate makes one copy in the program folder through
 * copySnapshot, which renames over an existing copy of that name.
 */
#include "maintenance/Backup.h"

#include "core/AppInfo.h"
#include "core/ProgramFolder.h"
#include "db/DatabaseAccess.h"
#include "db/DatabaseCopy.h"
#include "db/ServerCopy.h"
#include "links/DocumentLinks.h"
#include "maintenance/FileOps.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <filesystem>
#include <system_error>

namespace dossaro {

namespace {

// Starts every failure message, followed by a blank line and the reason; a cancel shows
// kBackupCancelled alone.
const QString kNotBackedUp = QStringLiteral("The program was not able to backup the database files.");
const QString kBackupCancelled = QStringLiteral("The Backup operation is canceled. No backup files were made.");

bool isPlainBaseName(const QString& baseName)
{
    // Keeps the source inside the program folder: a slash, backslash, colon or ".." could point
    // elsewhere, and an empty name is refused too.
    return !baseName.isEmpty() && !baseName.contains(QLatin1Char('/')) && !baseName.contains(QLatin1Char('\\')) &&
           !baseName.contains(QLatin1Char(':')) && baseName != QLatin1String("..");
}

// The program folder's file of that name; letter case is ignored, as the menu names the files in lower case.
QString programFolderFile(const QString& baseName, const QString& extension)
{
    const QString name = baseName + extension;
    // The exact name is tried first, so the folder is scanned only when letter case differs; with
    // no match the exact path still comes back, and writeSnapshot then reports it missing.
    const QString exact = programFilePath(name);
    if (QFileInfo::exists(exact)) {
        return exact;
    }
    const QDir folder(programFolder());
    for (const QString& entry : folder.entryList(QDir::Files | QDir::Hidden)) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0) {
            return folder.filePath(entry);
        }
    }
    return exact;
}

bool replaceFile(const QString& from, const QString& to, QString* reason)
{
    std::error_code code;
    // The rename replaces any target of that name; the error text comes from the system in its
    // 8-bit encoding.
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()), std::filesystem::path(to.toStdU16String()),
                            code);
    if (code) {
        *reason = QString::fromLocal8Bit(code.message());
        return false;
    }
    return true;
}

// A snapshot copy of `source` written under a temporary name that nobody else may read and flushed to the disk;
// the caller gives it its name. `partial` removes it unless told otherwise.
bool writeSnapshot(const QString& source, const QString& target, QTemporaryFile* partial,
                   const ProgressCallback& progress, QString* reason, const std::function<bool()>& cancelRequested = {},
                   bool* cancelled = nullptr)
{
    if (!QFileInfo(source).isFile()) {
        *reason = QStringLiteral("The file ") + QDir::toNativeSeparators(source) + QStringLiteral(" does not exist.");
        return false;
    }
    // The temporary file sits in the target's folder, so the final rename stays on one file
    // system, and its six-character suffix is what BackupFolderLock's pattern expects.
    partial->setFileTemplate(target + QStringLiteral(".part-XXXXXX"));
    if (!partial->open()) {
        *reason = QStringLiteral("The file cannot be written in ") +
                  QDir::toNativeSeparators(QFileInfo(target).absolutePath()) + QStringLiteral(" (") +
                  partial->errorString() + QStringLiteral(").");
        return false;
    }
    // Opened only to create the file under a unique name and closed again so the copy routine can
    // write it by path; the QTemporaryFile still deletes it on destruction unless auto-removal is
    // turned off.
    partial->close();
    EngineError error;
    if (!copyDatabaseSnapshot(source, partial->fileName(), &error, progress, cancelRequested)) {
        // Only the engine's Cancelled error counts as a cancel; any other failure leaves cancelled
        // false and passes its description on as the reason.
        if (cancelled) {
            *cancelled = error.number == copy_error::Cancelled;
        }
        *reason = error.description;
        return false;
    }
    return file_ops::syncFile(partial->fileName(), reason);
}

// On Windows nothing is done; elsewhere the folder is synced and any error is dropped, since the
// copy already has its name by then.
void syncFolder(const QString& folder)
{
#ifndef Q_OS_WIN
    // The new name reaches the disk with the folder.
    QString ignored;
    file_ops::syncFile(folder, &ignored);
#else
    Q_UNUSED(folder);
#endif
}

// One snapshot copy that replaces a copy of the same name.
bool copySnapshot(const QString& source, const QString& target, const ProgressCallback& progress, QString* reason)
{
    QTemporaryFile partial;
    if (!writeSnapshot(source, target, &partial, progress, reason) ||
        !replaceFile(partial.fileName(), target, reason)) {
        return false;
    }
    // Reached only after the rename succeeded; on every earlier failure the destructor deletes the
    // temporary file, so no partial copy is left.
    partial.setAutoRemove(false);
    syncFolder(QFileInfo(target).absolutePath());
    return true;
}

// "name.ext" for the first copy, "name (n).ext" for the n-th copy of the same stamp.
QString numberedName(const QString& name, int number)
{
    if (number <= 1) {
        return name;
    }
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Example: "data.mdb" with number 3 gives "data (3).mdb", the form the stale-copy pattern's
    // optional " (n)" accepts.
    return name.left(dot) + QStringLiteral(" (") + QString::number(number) + QLatin1Char(')') + name.mid(dot);
}

// One snapshot copy under `name` in `folder`, or under the first free numbered name from `number` on: an existing
// backup is never replaced. `number` and `name` answer the name taken.
bool copySnapshotUnderFreeName(const QString& source, const QDir& folder, QString* name, int* number,
                               const ProgressCallback& progress, QString* reason,
                               const std::function<bool()>& cancelRequested, bool* cancelled)
{
    QTemporaryFile partial;
    // The snapshot is written once; only its final name is searched for below, so a taken name
    // costs no second copy.
    if (!writeSnapshot(source, folder.filePath(*name), &partial, progress, reason, cancelRequested, cancelled)) {
        return false;
    }
    constexpr int kMostCopiesOfAStamp = 1000;
    // Moves to the next number only when placeUnderFreeName reports the name taken; any other
    // failure ends the search with its reason. Example: if number 2 was taken meanwhile, the data
    // copy gets 3 and the workgroup copy starts its search from 3.
    for (int candidate = *number; candidate < kMostCopiesOfAStamp; ++candidate) {
        const QString named = numberedName(*name, candidate);
        bool taken = false;
        if (file_ops::placeUnderFreeName(partial.fileName(), folder.filePath(named), &taken, reason)) {
            partial.setAutoRemove(false);
            syncFolder(folder.absolutePath());
            *name = named;
            *number = candidate;
            return true;
        }
        if (!taken) {
            return false;
        }
    }
    *reason = QStringLiteral("Too many backups carry the same time stamp.");
    return false;
}

// The first number under which neither copy's name is taken yet.
int firstFreeNumber(const QDir& folder, const QString& dataName, const QString& workgroupName)
{
    // Both names are checked at each number so the two copies normally share it; isSymLink is
    // asked besides exists because exists follows a link and reports false for one whose target is
    // gone.
    int number = 1;
    while (QFileInfo(folder.filePath(numberedName(dataName, number))).exists() ||
           QFileInfo(folder.filePath(numberedName(dataName, number))).isSymLink() ||
           QFileInfo(folder.filePath(numberedName(workgroupName, number))).exists() ||
           QFileInfo(folder.filePath(numberedName(workgroupName, number))).isSymLink()) {
        ++number;
    }
    return number;
}

// Held while a backup writes into a folder. A copy that was being written when its backup was killed stays behind
// under its temporary name; whoever holds the lock next knows that no live backup writes there and removes them.
class BackupFolderLock
{
public:
    explicit BackupFolderLock(const QDir& folder) : m_lock(folder.filePath(backupFolderLockName()))
    {
        // A lock is stale when its process is gone, however long a live backup takes.
        m_lock.setStaleLockTime(0);
        // tryLock(0) does not wait: when a live backup holds the lock, this one goes on without it
        // and removes nothing, since those temporary copies may be that backup's own. The lock is
        // released when m_lock is destroyed.
        if (m_lock.tryLock(0)) {
            removeStaleCopies(folder);
        }
    }

private:
    static void removeStaleCopies(const QDir& folder)
    {
        // Matches only the temporary names of backupDataFiles' copies: base name, version, time
        // stamp, optional " (n)", .mdb or .mdw, then ".part-" and six letters or digits.
        static const QRegularExpression partOfABackup(
            QStringLiteral("^.+--Ver [0-9.]+--\\d\\d-\\d\\d-\\d{4}--\\d\\d-\\d\\d-\\d\\d( \\(\\d+\\))?\\.md[bw]"
                           "\\.part-[A-Za-z0-9]{6}$"),
            QRegularExpression::CaseInsensitiveOption);
        for (const QFileInfo& entry : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
            // Symbolic links are skipped, so no link's target is deleted.
            if (!entry.isSymLink() && partOfABackup.match(entry.fileName()).hasMatch()) {
                QFile::remove(entry.filePath());
            }
        }
    }

    QLockFile m_lock;
};

} // namespace

QString backupVersionText(int major, int minor, int revision)
{
    return QStringLiteral("Ver ") + versionNumber(major, minor, revision);
}

QString backupTimeStamp(const QDateTime& time)
{
    // No zone conversion: a time of 14:05:09 ends the stamp in "--14-05-09" after the MM-dd-yyyy
    // date.
    return time.toString(QStringLiteral("MM-dd-yyyy")) + QStringLiteral("--") +
           time.toString(QStringLiteral("HH-mm-ss"));
}

QString backupFileName(const QString& baseName, const QString& versionText, const QString& timeStamp,
                       const QString& extension)
{
    return baseName + QStringLiteral("--") + versionText + QStringLiteral("--") + timeStamp + extension;
}

QDateTime fileLastAccessTime(const QString& path)
{
    QDateTime creation;
    QDateTime lastAccess;
    QDateTime lastWrite;
    // Only the last-access time is used; a failed read gives an invalid QDateTime, on which the
    // callers stamp with options.now.
    return GetFileTimes(path, &creation, &lastAccess, &lastWrite, false) ? lastAccess : QDateTime();
}

BackupOptions::BackupOptions()
    : major(versionMajor()), minor(versionMinor()), revision(versionRevision()), accessTime(&fileLastAccessTime),
      now([] { return QDateTime::currentDateTimeUtc(); })
{}

QString backupFolderLockName()
{
    return QStringLiteral(".dossaro-backup.lock");
}

QString backupMessageTitle()
{
    return appTitle() + QStringLiteral(" -Database Backup");
}

BackupResult backupDataFiles(const QString& targetFolder, const QString& databaseBaseName,
                             const QString& workgroupBaseName, const BackupOptions& options)
{
    BackupResult result;
    if (!isPlainBaseName(databaseBaseName) || !isPlainBaseName(workgroupBaseName)) {
        result.message = kNotBackedUp + kCrLf + kCrLf + QStringLiteral("Not a valid database name.");
        return result;
    }
    const QString dataFile = programFolderFile(databaseBaseName, QStringLiteral(".mdb"));
    const QString workgroupFile = programFolderFile(workgroupBaseName, QStringLiteral(".mdw"));
    // Both copies carry the data file's time stamp, so a pair of backups can be matched by name.
    QDateTime stamp = options.accessTime ? options.accessTime(dataFile) : QDateTime();
    if (!stamp.isValid() && options.now) {
        stamp = options.now();
    }
    const QString version = backupVersionText(options.major, options.minor, options.revision);
    const QString timeStamp = backupTimeStamp(stamp);
    result.dataBackupName = backupFileName(databaseBaseName, version, timeStamp, QStringLiteral(".mdb"));
    result.workgroupBackupName = backupFileName(workgroupBaseName, version, timeStamp, QStringLiteral(".mdw"));
    const QDir target(targetFolder);
    const QString folderText = QDir::toNativeSeparators(targetFolder);

    const BackupFolderLock lock(target);
    // The data file is by far the larger one: it takes most of the progress.
    QString reason;
    // One number serves both copies; the workgroup copy starts from whichever number the data copy
    // ended at.
    int number = firstFreeNumber(target, result.dataBackupName, result.workgroupBackupName);
    const auto cancelRequested = [&options] {
        return options.cancelRequested && options.cancelRequested();
    };
    if (!copySnapshotUnderFreeName(dataFile, target, &result.dataBackupName, &number,
                                   maintenance::stageProgress(options.progress, 0, 95), &reason, cancelRequested,
                                   &result.cancelled)) {
        result.message = result.cancelled ? kBackupCancelled : kNotBackedUp + kCrLf + kCrLf + reason;
        return result;
    }
    result.dataFileCopied = true;
    bool workgroupCopied = false;
    // A cancel arriving between the two copies stops the backup before the workgroup copy starts.
    if (cancelRequested()) {
        result.cancelled = true;
    } else {
        workgroupCopied = copySnapshotUnderFreeName(workgroupFile, target, &result.workgroupBackupName, &number,
                                                    maintenance::stageProgress(options.progress, 95, 100), &reason,
                                                    cancelRequested, &result.cancelled);
    }
    if (result.cancelled) {
        // The data file's copy went in under a name that was free: it is this backup's own, and goes again.
        QFile::remove(target.filePath(result.dataBackupName));
        syncFolder(target.absolutePath());
        result.dataFileCopied = false;
        result.message = kBackupCancelled;
        return result;
    }
    // A failed workgroup copy keeps the data copy, and the message names it so the user can find
    // it.
    if (!workgroupCopied) {
        result.message = kNotBackedUp + kCrLf + kCrLf + reason + kCrLf + kCrLf +
                         QStringLiteral("The copy of the data file was made: ") + result.dataBackupName +
                         QStringLiteral(" in ") + folderText + QStringLiteral(".");
        return result;
    }
    maintenance::reportProgress(options.progress, 100);
    result.ok = true;
    result.message = QStringLiteral("The backup database filenames are: ") + kCrLf + kCrLf +
                     QStringLiteral("Db Name: ") + result.dataBackupName + kCrLf + QStringLiteral("Sys Name: ") +
                     result.workgroupBackupName + kCrLf + kCrLf + QStringLiteral("These files are located in: ") +
                     folderText;
    return result;
}

UpdateBackupResult backupBeforeUpdate(const BackupOptions& options)
{
    UpdateBackupResult result;
    // No base-name check and no folder lock here: the fixed base name "dossaros" names the copy in
    // the program folder.
    const QString dataFile = databaseFilePath();
    QDateTime stamp = options.accessTime ? options.accessTime(dataFile) : QDateTime();
    if (!stamp.isValid() && options.now) {
        stamp = options.now();
    }
    result.name =
        backupFileName(QStringLiteral("dossaros"), backupVersionText(options.major, options.minor, options.revision),
                       backupTimeStamp(stamp), QStringLiteral(".mdb"));
    result.ok = copySnapshot(dataFile, programFilePath(result.name), options.progress, &result.reason);
    return result;
}

} // namespace dossaro
