#pragma once

#include "db/BackupContent.h"
#include "maintenance/AutoBackup.h"
#include "maintenance/Progress.h"

#include <QDateTime>
#include <QList>
#include <QString>

// Restore from Backup: the backups to choose from, the check of a chosen file, and the restore itself. Shows
// nothing; the results carry the texts to show.
namespace dossaro {

struct BackupFile
{
    QString path;
    // The time its name carries (automatic backups), else the file's last change.
    QDateTime time;
    qint64 size = 0;
    QString kind;
};

// The automatic backups and before-restore copies of the Backups folder and the copies the start-up update left in
// the program folder, newest first. Links are left out.
QList<BackupFile> listBackupFiles(const QString& backupsFolderPath = {});
BackupFile describeBackupFile(const QString& path);

struct BackupCheck
{
    bool ok = false;
    backup_content::BackupSummary summary;
    // Why the file cannot be restored.
    QString problem;
};

// Reads the file, never writing it: see backup_content::inspectBackupFile.
BackupCheck checkBackupFile(const QString& path);

struct BackupRestoreResult
{
    bool ok = false;
    QString message;
    // The copy of the database as it was before, in the Backups folder.
    QString beforeRestoreCopy;
};

// Checks the backup, keeps a copy of today's database in the Backups folder (refusing to go on without one), then
// puts the backup's content in place: in the data file itself, which keeps its identity (same file, links, owner and
// mode), in one journalled write so that a crash leaves the old or the new content, never a mix; on a server, the
// rows in one transaction. A backup of an older layout is brought up to date on the way. No connection may be open.
BackupRestoreResult restoreFromBackup(const QString& backup, const AutoBackupOptions& options = {},
                                      const ProgressCallback& progress = {});

} // namespace dossaro
