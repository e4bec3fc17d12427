// Runs compaction, repair or a second connection's commits against the program folder of DOSSARO_HOME, for the
// tests that need a real process.
//   compact — compacts once and prints "ok|<message>" or "failed|<message>" (line breaks as \r and \n)
//   loop    — compacts again and again, printing "compacted <n>" after each, until it is killed
//   commit  — commits one row after another, each in a transaction of its own, printing "committed <Counter> <n>"
//             once the row with Comments = n is committed, until it is killed; refused attempts are tried again.
//             `commit <ms>` waits that long between commits (1 ms without it)
//   hold <ms> — adds one row in a transaction that locks the data file exclusively (no one else reads or writes
//             it), prints "holding" and commits <ms> later, printing "committed <Counter> held" or "failed|<message>"
//   repair <bytes> — repairs once under a file-size limit of <bytes>, printing as compact does
//   backup <folder> [<bytes>] — backs the data files up into <folder>, under a file-size limit when given, printing
//             as compact does
//   export <file> [<bytes>] — exports the table into <file>, likewise
//   autobackup [<bytes>] — makes an automatic backup into the Backups folder, under a file-size limit when given,
//             printing as compact does
//   restore <backup> — restores the database from <backup>, printing as compact does

#include "db/DatabaseAccess.h"
#include "maintenance/AutoBackup.h"
#include "maintenance/Backup.h"
#include "maintenance/CompactRepair.h"
#include "maintenance/Restore.h"
#include "maintenance/TextExport.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

using namespace dossaro;

namespace {

const QString kBaseName = QStringLiteral("Dossaros");

int printResult(bool ok, QString message)
{
    message.replace(QLatin1Char('\n'), QStringLiteral("\\n")).replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    std::printf("%s|%s\n", ok ? "ok" : "failed", qPrintable(message));
    return ok ? 0 : 1;
}

void limitFileSize(qint64 bytes)
{
#ifdef Q_OS_UNIX
    // As the program does: a write past the limit fails like one to a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    const auto limit = static_cast<rlim_t>(bytes);
    const rlimit fileSize{limit, limit};
    setrlimit(RLIMIT_FSIZE, &fileSize);
#else
    Q_UNUSED(bytes);
#endif
}

[[noreturn]] void commitForever(unsigned long pauseMs)
{
    for (qint64 n = 0;;) {
        EngineError error;
        std::unique_ptr<Database> db = OpenFilingDatabase(&error);
        if (db && db->begin(&error) &&
            db->execute(QStringLiteral("INSERT INTO Records (Folder_Owner, Comments) VALUES ('Committer', ?)"),
                        {QString::number(n)}, &error) &&
            db->commit(&error)) {
            std::printf("committed %lld %lld\n", db->lastInsertId(), n);
            std::fflush(stdout);
            ++n;
        }
        db.reset();
        // A user's pace, not a flood: the other side's lock requests get their turn.
        QThread::msleep(pauseMs);
    }
}

int holdOneTransaction(unsigned long holdMs)
{
    EngineError error;
    std::unique_ptr<Database> db = OpenFilingDatabase(&error);
    if (!db || !db->execute(QStringLiteral("BEGIN EXCLUSIVE"), {}, &error) ||
        !db->execute(QStringLiteral("INSERT INTO Records (Folder_Owner, Comments) VALUES ('Committer', 'held')"), {},
                     &error)) {
        return printResult(false, error.description);
    }
    std::printf("holding\n");
    std::fflush(stdout);
    QThread::msleep(holdMs);
    if (!db->execute(QStringLiteral("COMMIT"), {}, &error)) {
        return printResult(false, error.description);
    }
    std::printf("committed %lld held\n", db->lastInsertId());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString mode = app.arguments().value(1);
    QString message;
    if (mode == QLatin1String("compact")) {
        const bool ok = CompactDataFile(kBaseName, &message);
        return printResult(ok, message);
    }
    if (mode == QLatin1String("loop")) {
        for (int round = 0;; ++round) {
            if (!CompactDataFile(kBaseName, &message)) {
                std::printf("failed|%s\n", qPrintable(message));
                return 1;
            }
            std::printf("compacted %d\n", round);
            std::fflush(stdout);
        }
    }
    if (mode == QLatin1String("commit")) {
        commitForever(app.arguments().size() > 2 ? app.arguments().value(2).toULong() : 1);
    }
    if (mode == QLatin1String("hold")) {
        return holdOneTransaction(app.arguments().value(2).toULong());
    }
    if (mode == QLatin1String("repair")) {
        limitFileSize(app.arguments().value(2).toLongLong());
        const bool ok = RepairDataFile(kBaseName, &message);
        return printResult(ok, message);
    }
    if (mode == QLatin1String("backup")) {
        if (app.arguments().size() > 3) {
            limitFileSize(app.arguments().value(3).toLongLong());
        }
        const BackupResult result = backupDataFiles(app.arguments().value(2), kBaseName, kBaseName);
        return printResult(result.ok, result.message);
    }
    if (mode == QLatin1String("autobackup")) {
        if (app.arguments().size() > 2) {
            limitFileSize(app.arguments().value(2).toLongLong());
        }
        const AutoBackupResult result = makeAutomaticBackup();
        return printResult(result.ok, result.ok ? result.path : result.message);
    }
    if (mode == QLatin1String("restore")) {
        setupEngineLogin();
        const BackupRestoreResult result = restoreFromBackup(app.arguments().value(2));
        return printResult(result.ok, result.message);
    }
    if (mode == QLatin1String("export")) {
        if (app.arguments().size() > 3) {
            limitFileSize(app.arguments().value(3).toLongLong());
        }
        setupEngineLogin();
        const ExportResult result = exportRecordsToText(app.arguments().value(2));
        return printResult(result.ok, result.message);
    }
    return 2;
}
