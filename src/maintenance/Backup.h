#pragma once

#include "maintenance/Progress.h"

#include <QDateTime>
#include <QString>

#include <functional>

// Backup copies of the data file <database base name>.mdb and the workgroup file <workgroup base name>.mdw of the
// program folder, under names that carry the program's version and the data file's last-access time. Shows nothing;
// the caller shows the message.
namespace dossaro {

// "Ver 3.1" when the revision is 0, "Ver 3.1.3" otherwise.
QString backupVersionText(int major, int minor, int revision);
// The time as it is, no conversion to local time: "mm-dd-yyyy--hh-mm-ss", 24-hour hours.
QString backupTimeStamp(const QDateTime& time);
// base name--version text--time stamp followed by the extension (".mdb" or ".mdw").
QString backupFileName(const QString& baseName, const QString& versionText, const QString& timeStamp,
                       const QString& extension);

// The last-access time of a file in UTC, as the file system reports it; invalid when the file cannot be read.
QDateTime fileLastAccessTime(const QString& path);

struct BackupOptions
{
    int major;
    int minor;
    int revision;
    // Reads the data file's time stamp; fileLastAccessTime unless a test says otherwise.
    std::function<QDateTime(const QString& path)> accessTime;
    // Where the data file has no time to read, its copy is stamped with this one.
    std::function<QDateTime()> now;
    ProgressCallback progress;
    // Asked between steps of the copies; true stops the backup, which then removes the copies it made.
    std::function<bool()> cancelRequested;

    BackupOptions();
};

struct BackupResult
{
    // Both copies were made.
    bool ok = false;
    // Stopped by the user: no copy of this backup is left.
    bool cancelled = false;
    bool dataFileCopied = false;
    QString dataBackupName;
    QString workgroupBackupName;
    // The text to show, whatever the outcome.
    QString message;
};

// Copies both files into `targetFolder` as consistent snapshots, each written under a temporary name readable by its
// owner only and named when complete. An existing backup is never replaced: when the names are taken (a second
// backup of the same time stamp), both copies get the first free " (n)" before their extension. The data file is
// copied first; when the workgroup file fails, the data file's copy stays, when the backup is cancelled it goes too.
// Temporary copies that a killed backup
// left in the folder are removed, those of a backup still running there are not (backupFolderLockName()).
BackupResult backupDataFiles(const QString& targetFolder, const QString& databaseBaseName,
                             const QString& workgroupBaseName, const BackupOptions& options = {});

// The copy of the data file that the start-up update makes in the program folder before it changes anything:
// "dossaros--<version text>--<time stamp>.mdb", replacing a copy of that name. On failure `reason` says why.
struct UpdateBackupResult
{
    bool ok = false;
    QString name;
    QString reason;
};
UpdateBackupResult backupBeforeUpdate(const BackupOptions& options = {});

// The lock file a backup holds in its target folder while it writes there.
QString backupFolderLockName();

// The title of the backup's messages: the program title and " -Database Backup".
QString backupMessageTitle();

} // namespace dossaro
