/*
 * Makes timestamped copies of the database in a private Backups folder and prunes old automatic
 * ones. makeAutomaticBackup prepares the folder, then snapshots the database into a dot-named
 * .part file with a random name. The source is the filing server when one is set, else the local
 * file. The copy is then quick-checked (except before a restore), synced, and moved to a name
 * carrying its kind and time. For automatic copies, rotate then keeps one per day for the newest
 * days and one per week for the newest weeks. isAutomaticBackupDue reads only the names in the
 * folder, and a failure message waits in settings from keepBackupProblem until takeBackupProblem
 * reads and clears it.
 */
#include "maintenance/AutoBackup.h"

#include "core/AppInfo.h"
#include "core/ProgramFolder.h"
#include "core/Settings.h"
#include "db/DataFileUpkeep.h"
#include "db/Database.h"
#include "db/DatabaseAccess.h"
#include "db/DatabaseCopy.h"
#include "db/ServerCopy.h"
#include "maintenance/DataFilePaths.h"
#include "maintenance/FileOps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

#ifndef Q_OS_WIN
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace dossaro {

namespace {

// Counts used when neither the caller nor the settings give a usable one.
constexpr int kDefaultDaily = 7;
constexpr int kDefaultWeekly = 4;

// Sorts in time order as plain text, and is parsed back with the same format by autoBackupTime.
const QString kStampFormat = QStringLiteral("yyyy-MM-dd--HH-mm-ss");

QString kindWord(AutoBackupKind kind)
{
    return kind == AutoBackupKind::Automatic ? QStringLiteral("auto") : QStringLiteral("before-restore");
}

// A given count of 0 or more wins; otherwise the setting, trimmed. With given -1, a setting of "
// 10 " gives 10, while "x" or "-2" gives the fallback. Zero is kept, so 0 turns that kind of
// keeping off.
int countSetting(const QString& name, int given, int fallback)
{
    if (given >= 0) {
        return given;
    }
    bool ok = false;
    const int value = readSetting(name).trimmed().toInt(&ok);
    return ok && value >= 0 ? value : fallback;
}

// Adds a final period only when missing: reason "disk full" gives "...: disk full." and a reason
// already ending in "." gets none.
AutoBackupResult failed(const QString& reason)
{
    AutoBackupResult result;
    result.reason = reason;
    result.message = QStringLiteral("The automatic backup of the database was not made: ") + reason;
    if (!result.message.endsWith(QLatin1Char('.'))) {
        result.message += QLatin1Char('.');
    }
    return result;
}

QString systemText(int code)
{
    return qt_error_string(code);
}

// The folder made private to its owner, or refused: a symbolic link in its place is never followed (someone else
// may have planted it to have the copies written where they can read them).
bool prepareFolder(const QString& folder, QString* reason)
{
    const QString shown = QDir::toNativeSeparators(folder);
#ifndef Q_OS_WIN
    const QByteArray path = QFile::encodeName(folder);
    struct stat status = {};
    // lstat, not stat, so a symbolic link in the folder's place is seen as a link and not as what
    // it points to.
    if (::lstat(path.constData(), &status) != 0) {
        if (errno != ENOENT) {
            *reason = QStringLiteral("the folder ") + shown + QStringLiteral(" cannot be read (") + systemText(errno) +
                      QStringLiteral(")");
            return false;
        }
        // Made with owner-only permissions from the start; a missing folder needs no further
        // checks.
        if (::mkdir(path.constData(), 0700) != 0) {
            *reason = QStringLiteral("the folder ") + shown + QStringLiteral(" cannot be made (") + systemText(errno) +
                      QStringLiteral(")");
            return false;
        }
        return true;
    }
    if (S_ISLNK(status.st_mode)) {
        *reason = QStringLiteral("the folder ") + shown +
                  QStringLiteral(" is a symbolic link, which is not followed; remove it and a folder is made in its "
                                 "place");
        return false;
    }
    if (!S_ISDIR(status.st_mode)) {
        *reason = shown + QStringLiteral(" is not a folder");
        return false;
    }
    // Permissions are narrowed to 0700 only when this user owns the folder; a folder owned by
    // another user is accepted with its mode unchanged.
    if ((status.st_mode & 07777) != 0700 && status.st_uid == ::geteuid()) {
        ::chmod(path.constData(), 0700);
    }
    return true;
#else
    // Windows has no lstat here, so only the link test and mkpath are made.
    if (QFileInfo(folder).isSymLink()) {
        *reason = QStringLiteral("the folder ") + shown + QStringLiteral(" is a link, which is not followed");
        return false;
    }
    if (!QDir().mkpath(folder)) {
        *reason = QStringLiteral("the folder ") + shown + QStringLiteral(" cannot be made");
        return false;
    }
    return true;
#endif
}

// A 64-bit random number in base 36 keeps names apart; should one exist already, the exclusive
// create in createPrivateFile fails instead of reusing it.
QString randomPartName(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral(".dossaros-backup-") +
                                 QString::number(QRandomGenerator::global()->generate64(), 36) +
                                 QStringLiteral(".part"));
}

// A new empty file for the engine to copy into: made here, private from its first byte, and never through a link.
bool createPrivateFile(const QString& path, QString* reason)
{
#ifndef Q_OS_WIN
    // O_EXCL fails on any existing name and O_NOFOLLOW on a link at the last component, so the
    // engine never writes into a file someone else prepared; 0600 applies from creation.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        *reason = QStringLiteral("the file cannot be written in ") +
                  QDir::toNativeSeparators(QFileInfo(path).absolutePath()) + QStringLiteral(" (") + systemText(errno) +
                  QStringLiteral(")");
        return false;
    }
    ::close(fd);
    return true;
#else
    QFile file(path);
    // NewOnly fails when the name exists, like O_EXCL above.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        *reason = file.errorString();
        return false;
    }
    return true;
#endif
}

bool snapshotInto(const QString& partial, QString* reason)
{
    EngineError error;
    // The server copy creates the file itself, so createPrivateFile is not called first; it would
    // leave the name taken.
    if (const std::optional<ServerAddress> server = filingServer()) {
        // The server's content as one consistent snapshot, into a file the copy makes itself under that name.
        if (!copyServerToFile(*server, serverPassword(), partial, {}, nullptr, &error)) {
            *reason = error.description;
            return false;
        }
        return true;
    }
    if (!createPrivateFile(partial, reason)) {
        return false;
    }
    // The local copy goes into the empty private file made just above.
    if (!copyDatabaseSnapshot(databaseFilePath(), partial, &error)) {
        *reason = error.description;
        return false;
    }
    return true;
}

// The quick check: on a million documents the full one takes some twenty seconds at every exit, for the one thing it
// adds, indexes that disagree with their table, which a page copy of a sound file cannot bring about. Restore checks a
// backup in full before it takes it.
bool checkCopy(const QString& partial, QString* reason)
{
    EngineError error;
    QString problem;
    // Two ways to fail: false with an engine error when the check could not run or stopped, or
    // true with problem text when it ran and found something.
    if (!checkCopyQuickly(partial, &problem, &error)) {
        // The check stops at damage it cannot step over: the copy failed it all the same.
        *reason = (isDamagedFileError(error) ? QStringLiteral("the copy failed the integrity check (")
                                             : QStringLiteral("the copy cannot be checked (")) +
                  error.description + QStringLiteral(")");
        return false;
    }
    if (!problem.isEmpty()) {
        *reason = QStringLiteral("the copy failed the integrity check (") + problem + QStringLiteral(")");
        return false;
    }
    return true;
}

// Names the finished copy, never in place of anything already there: a second copy of the same second gets " (n)".
bool placeCopy(const QString& partial, const QString& folder, const QString& name, QString* placed, QString* reason)
{
    // Names from autoBackupName always end in ".mdb", so the suffix goes before it: "name.mdb"
    // becomes "name (2).mdb", then "name (3).mdb", up to 99.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    for (int number = 1; number < 100; ++number) {
        const QString candidate = number == 1 ? name
                                              : name.left(dot) + QStringLiteral(" (") + QString::number(number) +
                                                    QLatin1Char(')') + name.mid(dot);
        bool taken = false;
        // Only a name already taken moves on to the next number; any other failure stops at once
        // with its reason.
        if (file_ops::placeUnderFreeName(partial, QDir(folder).filePath(candidate), &taken, reason)) {
            *placed = QDir(folder).filePath(candidate);
            return true;
        }
        if (!taken) {
            return false;
        }
    }
    *reason = QStringLiteral("too many backups carry the same time");
    return false;
}

void rotate(const QString& folder, int daily, int weekly)
{
    const QDir dir(folder);
    // Links are left out: whatever a link of our pattern leads to, this did not make it.
    const QStringList names = dir.entryList(QDir::Files | QDir::NoSymLinks | QDir::Hidden);
    for (const QString& name : backupsToRotate(names, daily, weekly)) {
        QFile::remove(dir.filePath(name));
    }
}

// options.now lets a caller fix the clock; otherwise the current local time.
QDateTime nowFrom(const AutoBackupOptions& options)
{
    return options.now ? options.now() : QDateTime::currentDateTime();
}

} // namespace

QString backupsFolder()
{
    return programFilePath(QStringLiteral("Backups"));
}

QString autoBackupTitle()
{
    return appTitle() + QStringLiteral(" - Backups");
}

QString autoBackupName(const QDateTime& time, AutoBackupKind kind)
{
    return QStringLiteral("dossaros--") + kindWord(kind) + QStringLiteral("--") + time.toString(kStampFormat) +
           QStringLiteral(".mdb");
}

std::optional<QDateTime> autoBackupTime(const QString& fileName, AutoBackupKind kind)
{
    // The optional " (n)" matches the suffix placeCopy adds; a stamp that is no real time, such as
    // month 13, gives nullopt below.
    static const QRegularExpression automatic(
        QStringLiteral("^dossaros--auto--(\\d{4}-\\d\\d-\\d\\d--\\d\\d-\\d\\d-\\d\\d)( \\(\\d+\\))?\\.mdb$"));
    static const QRegularExpression beforeRestore(
        QStringLiteral("^dossaros--before-restore--(\\d{4}-\\d\\d-\\d\\d--\\d\\d-\\d\\d-\\d\\d)( \\(\\d+\\))?\\.mdb$"));
    const QRegularExpressionMatch match =
        (kind == AutoBackupKind::Automatic ? automatic : beforeRestore).match(fileName);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const QDateTime time = QDateTime::fromString(match.captured(1), kStampFormat);
    return time.isValid() ? std::optional<QDateTime>(time) : std::nullopt;
}

// Keeps, newest first, the first copy of each of the newest `daily` days and the first of each of
// the newest `weekly` weeks; all the rest are returned, newest first. With daily 2 and weekly 1
// and three copies on three days of one week, the two newest stay and the oldest is returned.
QStringList backupsToRotate(const QStringList& fileNames, int daily, int weekly)
{
    // Newest first; names of the same second in their number's order, the highest number newest.
    QList<std::pair<QDateTime, QString>> backups;
    for (const QString& name : fileNames) {
        if (const std::optional<QDateTime> time = autoBackupTime(name)) {
            backups.append({*time, name});
        }
    }
    std::sort(backups.begin(), backups.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) {
            return a.first > b.first;
        }
        // Among copies of the same second, a longer name has a larger number: "x (10).mdb" sorts
        // before "x (9).mdb", and the plain name, having none, comes last as the oldest.
        return a.second.size() != b.second.size() ? a.second.size() > b.second.size() : a.second > b.second;
    });
    QSet<QString> kept;
    QSet<QDate> days;
    QSet<int> weeks;
    for (const auto& [time, name] : backups) {
        const QDate day = time.date();
        int weekYear = 0;
        const int week = day.weekNumber(&weekYear);
        // ISO week-year times 100 plus the week, so weeks of different years never share a key,
        // even where the week-year differs from the date's calendar year.
        const int weekKey = weekYear * 100 + week;
        // Once `daily` days are taken, older copies can only be kept by the week rule; with daily
        // 0 none are kept by day.
        if (!days.contains(day) && days.size() < daily) {
            days.insert(day);
            kept.insert(name);
        }
        if (!weeks.contains(weekKey) && weeks.size() < weekly) {
            weeks.insert(weekKey);
            kept.insert(name);
        }
    }
    QStringList removed;
    for (const auto& backup : backups) {
        if (!kept.contains(backup.second)) {
            removed << backup.second;
        }
    }
    return removed;
}

AutoBackupResult makeAutomaticBackup(const AutoBackupOptions& options, AutoBackupKind kind)
{
    const QString folder = options.folder.isEmpty() ? backupsFolder() : options.folder;
    QString reason;
    if (!prepareFolder(folder, &reason)) {
        return failed(reason);
    }
    const QString partial = randomPartName(folder);
    QString placed;
    // The copy kept before a restore is the database as it was, damaged or not: a damaged database is what a restore
    // is often for.
    const bool ok = snapshotInto(partial, &reason) &&
                    (kind == AutoBackupKind::BeforeRestore || checkCopy(partial, &reason)) &&
                    file_ops::syncFile(partial, &reason) &&
                    placeCopy(partial, folder, autoBackupName(nowFrom(options), kind), &placed, &reason);
    if (!ok) {
        // Removed on every failure, even when the .part file was never made.
        maintenance::removeTemporary(partial, nullptr);
        return failed(reason);
    }
    // Syncing the folder makes the new name durable; its result does not change the outcome.
    file_ops::syncFile(folder, &reason);
    // Copies made before a restore are never pruned here.
    if (kind == AutoBackupKind::Automatic) {
        rotate(folder, countSetting(setting::BackupsDaily, options.daily, kDefaultDaily),
               countSetting(setting::BackupsWeekly, options.weekly, kDefaultWeekly));
    }
    AutoBackupResult result;
    result.ok = true;
    result.path = placed;
    return result;
}

bool automaticBackupsOn(const AutoBackupOptions& options)
{
    // On while either count is above zero; both zero turns the automatic copies off.
    return countSetting(setting::BackupsDaily, options.daily, kDefaultDaily) > 0 ||
           countSetting(setting::BackupsWeekly, options.weekly, kDefaultWeekly) > 0;
}

bool isAutomaticBackupDue(const AutoBackupOptions& options)
{
    if (!automaticBackupsOn(options)) {
        return false;
    }
    const QString folder = options.folder.isEmpty() ? backupsFolder() : options.folder;
    std::optional<QDateTime> newest;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::NoSymLinks | QDir::Hidden)) {
        const std::optional<QDateTime> time = autoBackupTime(name);
        if (time && (!newest || *time > *newest)) {
            newest = time;
        }
    }
    // Due when no name in the folder parses as an automatic copy, or the newest is more than 24
    // hours old; a newest copy dated in the future gives a negative span and is not due.
    return !newest || newest->secsTo(nowFrom(options)) > 24 * 60 * 60;
}

void keepBackupProblem(const QString& message)
{
    writeSetting(setting::BackupProblem, message);
}

QString takeBackupProblem()
{
    const QString message = readSetting(setting::BackupProblem);
    // Cleared on reading, so a stored problem is handed out once.
    if (!message.isEmpty()) {
        writeSetting(setting::BackupProblem, QString());
    }
    return message;
}

} // namespace dossaro
