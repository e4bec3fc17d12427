#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The automatic backups: a verified snapshot of the filing database in the Backups folder of the program folder,
// made at every exit and at a start when the newest is more than a day old, and the copy a restore keeps of the
// database it replaces. The folder is the program's own (mode 0700, each file 0600); a folder or file planted there as
// a symbolic link is refused, never followed. Rotation deletes only the automatic backups this names, by their
// names' pattern. Shows nothing: the result carries the text to show.
namespace dossaro {

enum class AutoBackupKind {
    Automatic,
    // The database as it was just before a restore; kept out of the rotation.
    BeforeRestore,
};

struct AutoBackupOptions
{
    // backupsFolder() when empty.
    QString folder;
    // The local time the name carries and the rotation counts from; the system's clock unless a test says otherwise.
    std::function<QDateTime()> now;
    // Kept: the newest backup of each of the last `daily` days and of each of the last `weekly` weeks. Negative: the
    // settings (BackupsDaily, BackupsWeekly; 7 and 4 when unset or unreadable).
    int daily = -1;
    int weekly = -1;
};

struct AutoBackupResult
{
    bool ok = false;
    // The file made, on success.
    QString path;
    // Why no backup was made, as a sentence to show, and alone; empty on success.
    QString message;
    QString reason;
};

QString backupsFolder();

// "dossaros--auto--yyyy-MM-dd--HH-mm-ss.mdb", or "dossaros--before-restore--…" for the copy a restore keeps.
QString autoBackupName(const QDateTime& time, AutoBackupKind kind);
// The time in a name of that pattern; nullopt for any other name.
std::optional<QDateTime> autoBackupTime(const QString& fileName, AutoBackupKind kind = AutoBackupKind::Automatic);

// The automatic backups to delete among the names of the folder's files: every one of the Automatic pattern that is
// not the newest of one of the `daily` newest days or of one of the `weekly` newest weeks (ISO weeks). Other names are
// never listed.
QStringList backupsToRotate(const QStringList& fileNames, int daily, int weekly);

// Copies the filing database into the folder as one consistent snapshot (on a server, the server's content copied into
// a new data file), checks an Automatic copy with the engine's quick integrity check, and only then gives it its name;
// then, for Automatic, deletes the backups the rotation no longer keeps. A BeforeRestore copy is kept unchecked: it is
// the database as it was, damaged or not. On any failure nothing is left of the copy and nothing else is touched. No
// connection of the caller may hold a write transaction.
AutoBackupResult makeAutomaticBackup(const AutoBackupOptions& options = {},
                                     AutoBackupKind kind = AutoBackupKind::Automatic);

// Whether automatic backups are made at all: not when both counts are 0.
bool automaticBackupsOn(const AutoBackupOptions& options = {});
// True when the folder holds no automatic backup, or its newest is more than a day older than now. Off (false) when
// both counts are 0.
bool isAutomaticBackupDue(const AutoBackupOptions& options = {});

// The failure of an automatic backup made when no one could be told (at exit), for the next start; taking it clears
// it, so it is told once.
void keepBackupProblem(const QString& message);
QString takeBackupProblem();

// The title of the automatic backup's and the restore's messages.
QString autoBackupTitle();

} // namespace dossaro
