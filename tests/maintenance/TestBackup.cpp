/*
 * Tests the manual backup of the data and workgroup files into a chosen folder. It covers
 * version-and-time names that take a numbered suffix when a name is taken, the cleanup of a killed
 * backup's temporary copies, page-for-page content while another connection writes, and the
 * failure, cancel and dialog paths of the BackupDatabase command. Most cases call backupDataFiles
 * in process with a fixed access-time reader, so the names are known in advance. The busy,
 * read-only and full-disk cases run the maintenance child and parse its single output line, which
 * starts with ok| or failed|. The command cases script the folder dialog and record the messages
 * shown.
 */
#include "core/AppInfo.h"
#include "db/Database.h"
#include "maintenance/Backup.h"
#include "maintenance/MaintenanceCommands.h"
#include "maintenance/MaintenanceFixture.h"
#include "support/RecordingMessageService.h"
#include "support/ScriptedFileDialogs.h"
#include "support/TestProgramFolder.h"
#include "ui/JobProgress.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace dossaro;
using namespace dossaro::test;

namespace {

// The program folder's base name in its own case; the command cases pass lower case instead.
const QString kBaseName = QStringLiteral("Dossaros");
// The first line of every failure message; the reason follows after a blank line.
const QString kNotBackedUp = QStringLiteral("The program was not able to backup the database files.");

// A database file's bytes without the header fields that count changes (change counter, schema cookie,
// version-valid-for and the engine's version number): a snapshot copy sets them anew, the pages are the source's.
QByteArray contentOf(const QString& path)
{
    QByteArray bytes = fileBytes(path);
    // A field that would run past the end of a short file is skipped rather than padded, so a
    // truncated copy still differs from its source.
    for (const auto& [offset, length] : {std::pair{24, 4}, std::pair{40, 4}, std::pair{92, 8}}) {
        if (bytes.size() >= offset + length) {
            bytes.replace(offset, length, QByteArray(length, '\0'));
        }
    }
    return bytes;
}

// Options for version 3.1 with the given revision, and a reader that returns the same access time
// for any path, so the stamp in the names is known. An invalid time makes the backup fall back to
// the clock, as copiesHoldTheSourcesContent shows.
BackupOptions fixedTime(const QDateTime& time, int revision = 3)
{
    BackupOptions options;
    options.major = 3;
    options.minor = 1;
    options.revision = revision;
    options.accessTime = [time](const QString&) {
        return time;
    };
    return options;
}

// Files, hidden ones included, sorted by name; folders are left out.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

QString escapedLineBreaks(QString text)
{
    // The child prints its message on one line with the breaks written out. This turns an expected
    // message into that form: a CR LF pair becomes the four characters backslash, r, backslash, n.
    return text.replace(QLatin1Char('\n'), QStringLiteral("\\n")).replace(QLatin1Char('\r'), QStringLiteral("\\r"));
}

} // namespace

class TestBackup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void namesCarryVersionAndAccessTime_data()
    {
        QTest::addColumn<int>("revision");
        QTest::addColumn<QString>("dataName");
        QTest::addColumn<QString>("workgroupName");
        // Revision 0 is dropped from the version text, giving 3.1 rather than 3.1.3. The stamp is
        // month-day-year then hour-minute-second of the access time, and the workgroup copy shares
        // the data copy's name with .mdw.
        QTest::newRow("revision 3") << 3 << QStringLiteral("dossaros--Ver 3.1.3--05-25-2004--01-32-17.mdb")
                                    << QStringLiteral("dossaros--Ver 3.1.3--05-25-2004--01-32-17.mdw");
        QTest::newRow("revision 0") << 0 << QStringLiteral("dossaros--Ver 3.1--05-25-2004--01-32-17.mdb")
                                    << QStringLiteral("dossaros--Ver 3.1--05-25-2004--01-32-17.mdw");
    }

    void namesCarryVersionAndAccessTime()
    {
        QFETCH(int, revision);
        QFETCH(QString, dataName);
        QFETCH(QString, workgroupName);
        TestProgramFolder folder;
        QTemporaryDir target;
        // UTC, so the stamp shows the time as given with no zone conversion.
        const QDateTime accessed(QDate(2004, 5, 25), QTime(1, 32, 17), Qt::UTC);
        QString askedFor;
        BackupOptions options = fixedTime(accessed, revision);
        // Records the path whose access time is asked for, to show it is the database file's.
        options.accessTime = [&](const QString& path) {
            askedFor = path;
            return accessed;
        };
        // The menu names the files in lower case; the program folder's files are found all the same.
        const BackupResult result =
            backupDataFiles(target.path(), QStringLiteral("dossaros"), QStringLiteral("dossaros"), options);
        QVERIFY2(result.ok, qPrintable(result.message));
        QCOMPARE(askedFor, folder.databasePath());
        QCOMPARE(result.dataBackupName, dataName);
        QCOMPARE(result.workgroupBackupName, workgroupName);
        // The message lines end with CR LF, and the folder is shown with native separators.
        QCOMPARE(result.message, QStringLiteral("The backup database filenames are: \r\n\r\nDb Name: ") + dataName +
                                     QStringLiteral("\r\nSys Name: ") + workgroupName +
                                     QStringLiteral("\r\n\r\nThese files are located in: ") +
                                     QDir::toNativeSeparators(target.path()));
        QCOMPARE(filesIn(target.path()), (QStringList{dataName, workgroupName}));
        // Private from the first byte, whatever the source's mode.
        QCOMPARE(QFile::permissions(target.filePath(dataName)) & QFileDevice::Permissions(0x0077),
                 QFileDevice::Permissions());

        // A second and a third backup within the same second (the access time does not move on a relatime or
        // noatime disk) never replace the first: they are numbered.
        const QMap<qint64, QString> first = recordsOf(folder.databasePath());
        // A row added after the first backup: the numbered copies must hold it, while the first
        // copy keeps its earlier rows.
        QVERIFY(folder.exec(QStringLiteral("INSERT INTO Records (Folder_Owner) VALUES ('Later')")));
        for (const QString& number : {QStringLiteral(" (2)"), QStringLiteral(" (3)")}) {
            const BackupResult again =
                backupDataFiles(target.path(), QStringLiteral("dossaros"), QStringLiteral("dossaros"), options);
            QVERIFY2(again.ok, qPrintable(again.message));
            // Both copies of a run share one number: (2) on the second run, (3) on the third.
            QCOMPARE(again.dataBackupName,
                     QString(dataName).replace(QStringLiteral(".mdb"), number + QStringLiteral(".mdb")));
            QCOMPARE(again.workgroupBackupName,
                     QString(workgroupName).replace(QStringLiteral(".mdw"), number + QStringLiteral(".mdw")));
            QVERIFY2(again.message.contains(QStringLiteral("Db Name: ") + again.dataBackupName),
                     qPrintable(again.message));
            QCOMPARE(recordsOf(target.filePath(again.dataBackupName)), recordsOf(folder.databasePath()));
        }
        // Three runs of two files each.
        QCOMPARE(filesIn(target.path()).size(), 6);
        QCOMPARE(recordsOf(target.filePath(dataName)), first);
    }

    // A name that is taken, by a file or by a link planted there, is never written through or replaced.
    void takenNameIsNotReplaced()
    {
        TestProgramFolder folder;
        QTemporaryDir target;
        QTemporaryDir elsewhere;
        const BackupOptions options = fixedTime(QDateTime(QDate(2004, 5, 25), QTime(1, 32, 17), Qt::UTC));
        const QString dataName = QStringLiteral("Dossaros--Ver 3.1.3--05-25-2004--01-32-17.mdb");
        const QString victim = elsewhere.filePath(QStringLiteral("victim"));
        QVERIFY(writeFile(victim, "the victim's own content"));
        // A link to a file elsewhere takes the data copy's plain name.
        QVERIFY(QFile::link(victim, target.filePath(dataName)));
        // Only the workgroup's second name is taken: both copies move on to the third.
        QVERIFY(writeFile(target.filePath(QStringLiteral("Dossaros--Ver 3.1.3--05-25-2004--01-32-17 (2).mdw")),
                          "an older backup"));
        const BackupResult result = backupDataFiles(target.path(), kBaseName, kBaseName, options);
        QVERIFY2(result.ok, qPrintable(result.message));
        // The link takes the data copy's plain name and a file takes the workgroup copy's (2), so
        // the pair moves to the first number free for both, (3).
        QCOMPARE(result.dataBackupName, QStringLiteral("Dossaros--Ver 3.1.3--05-25-2004--01-32-17 (3).mdb"));
        QCOMPARE(result.workgroupBackupName, QStringLiteral("Dossaros--Ver 3.1.3--05-25-2004--01-32-17 (3).mdw"));
        QCOMPARE(fileBytes(victim), QByteArray("the victim's own content"));
        QCOMPARE(fileBytes(target.filePath(QStringLiteral("Dossaros--Ver 3.1.3--05-25-2004--01-32-17 (2).mdw"))),
                 QByteArray("an older backup"));
        QCOMPARE(recordsOf(target.filePath(result.dataBackupName)), recordsOf(folder.databasePath()));
    }

    // Copies that a killed backup left under their temporary names are removed by the next backup to that folder;
    // other files that look alike are not ours and stay, and so do the copies of a backup still running there.
    void staleCopiesOfAKilledBackupAreRemoved()
    {
        TestProgramFolder folder;
        QTemporaryDir target;
        // Temporary copies in this program's form: a backup name, then .part- and a suffix.
        const QStringList ours = {QStringLiteral("dossaros--Ver 3.1.3--12-04-2026--08-15-30.mdb.part-a1B2c3"),
                                  QStringLiteral("dossaros--Ver 3.1--12-04-2026--08-15-30 (2).mdw.part-XyZ789")};
        // Lookalikes that are not ours: a .part- file of another name, a finished backup, and a
        // .part- file whose name has no version and stamp.
        const QStringList others = {QStringLiteral("notes.txt.part-a1B2c3"),
                                    QStringLiteral("dossaros--Ver 3.1.3--12-04-2026--08-15-30.mdb"),
                                    QStringLiteral("dossaros.mdb.part-a1B2c3")};
        for (const QString& name : ours + others) {
            QVERIFY(writeFile(target.filePath(name), "left behind"));
        }
        {
            // A backup that is still writing there holds the folder's lock: nothing of it is removed.
            QLockFile running(target.filePath(backupFolderLockName()));
            // tryLock(0) does not wait: it takes the lock at once or fails.
            QVERIFY(running.tryLock(0));
            // The backup still succeeds while another holds the folder's lock.
            const BackupResult result = backupDataFiles(target.path(), kBaseName, kBaseName, fixedTime(QDateTime()));
            QVERIFY2(result.ok, qPrintable(result.message));
            for (const QString& name : ours) {
                QVERIFY2(QFileInfo::exists(target.filePath(name)), qPrintable(name));
            }
        }
        // The lock was released when running left its scope, so this backup may clean up.
        const BackupResult result = backupDataFiles(target.path(), kBaseName, kBaseName, fixedTime(QDateTime()));
        QVERIFY2(result.ok, qPrintable(result.message));
        for (const QString& name : ours) {
            QVERIFY2(!QFileInfo::exists(target.filePath(name)), qPrintable(name));
        }
        for (const QString& name : others) {
            QCOMPARE(fileBytes(target.filePath(name)), QByteArray("left behind"));
        }
        // The lock goes with the backup.
        QVERIFY(!QFileInfo::exists(target.filePath(backupFolderLockName())));
    }

    // Another process commits every 20 ms throughout a backup of a file that takes several copy steps: the
    // backup still ends, in a process of its own, with a consistent copy holding at least what was committed
    // before it started.
    void busyDatabaseIsBackedUp()
    {
        TestProgramFolder folder;
        // 60000 rows of 400-character comments make a file that needs several copy steps.
        QVERIFY(fillRecords(folder, 60000, 400));
        QProcess committer;
        // The child commits every 20 ms until it is killed.
        committer.start(QStringLiteral(MAINTENANCE_CHILD), {QStringLiteral("commit"), QStringLiteral("20")});
        QVERIFY(committer.waitForStarted());
        QByteArray output;
        // Waits up to 30 s for three lines of output before the backup starts; the row count below
        // expects at least three rows beyond the 60000.
        QVERIFY(QTest::qWaitFor(
            [&] {
                committer.waitForReadyRead(50);
                output += committer.readAllStandardOutput();
                return output.count('\n') >= 3;
            },
            30000));
        QTemporaryDir target;
        QProcess backup;
        backup.start(QStringLiteral(MAINTENANCE_CHILD), {QStringLiteral("backup"), target.path()});
        const bool ended = backup.waitForFinished(60000);
        // A backup that never ends is killed, so the test reports the failure instead of hanging.
        if (!ended) {
            backup.kill();
            backup.waitForFinished(30000);
        }
        // The committer is stopped before any check, so it never outlives a failure.
        committer.kill();
        QVERIFY(committer.waitForFinished(30000));
        QVERIFY2(ended, "the backup did not end while another process kept committing");
        const QString result = QString::fromUtf8(backup.readAllStandardOutput()).trimmed();
        QVERIFY2(result.startsWith(QStringLiteral("ok|")), qPrintable(result));
        const QStringList copies = QDir(target.path()).entryList({QStringLiteral("*.mdb")}, QDir::Files);
        QCOMPARE(copies.size(), 1);
        const QString copy = target.filePath(copies.first());
        // At least the 60000 filled rows plus three committed before the backup started.
        QVERIFY(recordsOf(copy).size() >= 60003);
        auto check = Database::openFile(copy, false, true, nullptr);
        QVERIFY(check);
        RowSet rows;
        QVERIFY(check->snapshot(QStringLiteral("PRAGMA integrity_check"), {}, &rows));
        QCOMPARE(rows.value(QStringLiteral("integrity_check")).toString(), QStringLiteral("ok"));
    }

    void timeStampIsTheFileTimeAsItIs()
    {
        // Late in the day in UTC: a conversion to any other zone would change the date or the hour.
        QCOMPARE(backupTimeStamp(QDateTime(QDate(2026, 12, 4), QTime(23, 5, 9), Qt::UTC)),
                 QStringLiteral("12-04-2026--23-05-09"));
        TestProgramFolder folder;
        // The fixture's database file has a readable access time.
        const QDateTime accessed = fileLastAccessTime(folder.databasePath());
        QVERIFY(accessed.isValid());
        // The file-time reader gives whole seconds.
        QVERIFY(qAbs(accessed.msecsTo(QFileInfo(folder.databasePath()).lastRead())) <= 500);
        QCOMPARE(accessed.timeSpec(), Qt::UTC);
    }

    void copiesHoldTheSourcesContent()
    {
        TestProgramFolder folder;
        // 3000 rows with every third then deleted leaves 2000, and the freed pages stay in the
        // file.
        QVERIFY(fillRecords(folder, 3000));
        // Free pages too: the copy is the file page by page, not a rewritten one.
        QVERIFY(folder.exec(QStringLiteral("DELETE FROM Records WHERE Counter % 3 = 0")));
        QTemporaryDir target;
        const BackupResult result = backupDataFiles(target.path(), kBaseName, kBaseName, fixedTime(QDateTime()));
        QVERIFY2(result.ok, qPrintable(result.message));
        // The comparison ignores only the header counters, so it shows that every page, free ones
        // included, came across.
        QCOMPARE(contentOf(target.filePath(result.dataBackupName)), contentOf(folder.databasePath()));
        QCOMPARE(contentOf(target.filePath(result.workgroupBackupName)), contentOf(folder.workgroupPath()));
        QCOMPARE(recordsOf(target.filePath(result.dataBackupName)).size(), 2000);
        // No access time to read: the clock gives the stamp.
        QVERIFY(result.dataBackupName.startsWith(QStringLiteral("Dossaros--Ver 3.1.3--")));
        // The same length as the pattern, because the stamp has a fixed width.
        QCOMPARE(result.dataBackupName.size(), QStringLiteral("Dossaros--Ver 3.1.3--mm-dd-yyyy--hh-mm-ss.mdb").size());
    }

    void copyIsConsistentWhileAWriteIsPending()
    {
        TestProgramFolder folder;
        QVERIFY(fillRecords(folder, 500));
        const QMap<qint64, QString> committed = recordsOf(folder.databasePath());
        const QByteArray committedContent = contentOf(folder.databasePath());

        // A direct connection opens a transaction and leaves a delete and an insert uncommitted
        // during the backup.
        std::unique_ptr<Database> writer = folder.openDirect();
        QVERIFY(writer && writer->begin());
        QVERIFY(writer->execute(QStringLiteral("DELETE FROM Records WHERE Counter % 2 = 0")));
        QVERIFY(writer->execute(QStringLiteral("INSERT INTO Records (Folder_Owner) VALUES ('Pending')")));
        QTemporaryDir target;
        // The backup must neither wait for the pending writes nor see them.
        const BackupResult result = backupDataFiles(target.path(), kBaseName, kBaseName, fixedTime(QDateTime()));
        QVERIFY2(result.ok, qPrintable(result.message));
        // The writer can still commit afterwards, so the backup left no lock in its way.
        QVERIFY(writer->commit());
        writer.reset();

        const QString copy = target.filePath(result.dataBackupName);
        // The copy matches what was committed before the transaction, in rows and in pages.
        QCOMPARE(recordsOf(copy), committed);
        QCOMPARE(contentOf(copy), committedContent);
        auto check = Database::openFile(copy, false, true, nullptr);
        QVERIFY(check);
        RowSet rows;
        QVERIFY(check->snapshot(QStringLiteral("PRAGMA integrity_check"), {}, &rows));
        QCOMPARE(rows.value(QStringLiteral("integrity_check")).toString(), QStringLiteral("ok"));
    }

    void writeAheadLogIsCopiedToo()
    {
        // A file that keeps a write-ahead log holds its latest commits in the log until a checkpoint: the copy
        // carries them all the same.
        TestProgramFolder folder;
        QVERIFY(fillRecords(folder, 200));
        std::unique_ptr<Database> writer = folder.openDirect();
        QVERIFY(writer);
        RowSet mode;
        QVERIFY(writer->snapshot(QStringLiteral("PRAGMA journal_mode=WAL"), {}, &mode));
        QCOMPARE(mode.value(0).toString(), QStringLiteral("wal"));
        // Automatic checkpoints are off, so the next two commits stay in the log rather than the
        // main file.
        QVERIFY(writer->execute(QStringLiteral("PRAGMA wal_autocheckpoint=0")));
        QVERIFY(writer->execute(QStringLiteral("DELETE FROM Records WHERE Counter % 2 = 0")));
        QVERIFY(writer->execute(QStringLiteral("INSERT INTO Records (Folder_Owner) VALUES ('In the log')")));
        // Read from the source, the committed rows include the ones held in the log, as the check
        // below shows for the inserted row.
        const QMap<qint64, QString> committed = recordsOf(folder.databasePath());
        QVERIFY(std::any_of(committed.cbegin(), committed.cend(),
                            [](const QString& row) { return row.contains(QStringLiteral("In the log")); }));
        QTemporaryDir target;
        const BackupResult result = backupDataFiles(target.path(), kBaseName, kBaseName, fixedTime(QDateTime()));
        QVERIFY2(result.ok, qPrintable(result.message));
        // The copy carries the log's commits.
        QCOMPARE(recordsOf(target.filePath(result.dataBackupName)), committed);
    }

    void missingWorkgroupFileKeepsTheDataCopy()
    {
        TestProgramFolder folder;
        // Only the workgroup file is removed. The data file is copied first, and its copy stays in
        // the target.
        QVERIFY(QFile::remove(folder.workgroupPath()));
        QTemporaryDir target;
        const BackupResult result = backupDataFiles(target.path(), kBaseName, kBaseName, fixedTime(QDateTime()));
        // The result fails but reports that the data copy was made, and the message names the
        // missing file.
        QVERIFY(!result.ok);
        QVERIFY(result.dataFileCopied);
        QVERIFY2(result.message.startsWith(kNotBackedUp + QStringLiteral("\r\n\r\nThe file ")),
                 qPrintable(result.message));
        QCOMPARE(filesIn(target.path()), QStringList{result.dataBackupName});
    }

    void readOnlyTargetFolderCopiesNothing()
    {
        TestProgramFolder folder;
        QVERIFY(fillRecords(folder, 50));
        // The program folder itself is the target here, made read-only for the child.
        const QStringList before = folderFiles(folder);
        const auto child =
            folder.runWithReadOnlyFolder(QStringLiteral(MAINTENANCE_CHILD), {QStringLiteral("backup"), folder.path()});
        QVERIFY(child.finished);
        const QString output = child.output.trimmed();
        // The child's output and errors are shown if the message differs.
        QVERIFY2(output.startsWith(QStringLiteral("failed|") +
                                   escapedLineBreaks(kNotBackedUp + QStringLiteral("\r\n\r\n") +
                                                     QStringLiteral("The file cannot be written in "))),
                 qPrintable(output + child.errors));
        QCOMPARE(folderFiles(folder), before);
    }

    void fullDiskLeavesNoPartialCopy()
    {
        TestProgramFolder folder;
        QVERIFY(fillRecords(folder, 3000));
        QTemporaryDir target;
        // Half the database's size, passed to the child as its limit, so the copy runs out of room
        // partway through.
        const qint64 limit = QFileInfo(folder.databasePath()).size() / 2;
        QProcess child;
        child.start(QStringLiteral(MAINTENANCE_CHILD),
                    {QStringLiteral("backup"), target.path(), QString::number(limit)});
        QVERIFY(child.waitForFinished(60000));
        const QString output = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
        // The engine's disk-full message follows the standard first line, and nothing partial
        // stays in the target.
        QCOMPARE(output, QStringLiteral("failed|") +
                             escapedLineBreaks(kNotBackedUp + QStringLiteral("\r\n\r\ndatabase or disk is full")));
        QCOMPARE(filesIn(target.path()), QStringList());
    }

    void cancelLeavesNoCopy_data()
    {
        QTest::addColumn<int>("padding");
        // Copied in one step: the cancel is heard once the data file's copy has its name, which then goes again.
        QTest::newRow("small file") << 0;
        // Many steps: the copy stops at the cancel and never gets a name.
        QTest::newRow("large file") << 12 * 1024 * 1024;
    }

    void cancelLeavesNoCopy()
    {
        // Cancel pressed at the progress dialog's first step: neither copy is left, nor anything half-written, an
        // earlier file in the folder stays, and the message says the backup was cancelled.
        QFETCH(int, padding);
        TestProgramFolder folder;
        QVERIFY(fillRecords(folder, 50));
        if (padding > 0) {
            // A zero-filled blob of the padding size makes the file large enough to need many copy
            // steps.
            QVERIFY(folder.exec(QStringLiteral("CREATE TABLE Padding (Bytes BLOB)")));
            QVERIFY(folder.exec(QStringLiteral("INSERT INTO Padding VALUES (zeroblob(?))"), {padding}));
        }
        RecordingMessageService messages;
        ScriptedFileDialogs dialogs;
        QTemporaryDir target;
        QVERIFY(writeFile(target.filePath(QStringLiteral("earlier.txt")), "kept"));
        // The folder dialog answers with the target.
        dialogs.pushFiles({target.path()});
        QList<int> steps;
        // Called at each progress step. On the first step it clicks the progress dialog's push
        // button, its Cancel.
        JobProgress::setStepWatcher([&steps](QProgressDialog& dialog) {
            steps << dialog.value();
            if (steps.size() == 1) {
                dialog.findChild<QPushButton*>()->click();
            }
        });
        // Runs the whole command: the folder dialog, the copy with progress, and its message.
        BackupDatabase(nullptr, QStringLiteral("dossaros"), QStringLiteral("dossaros"));
        // The watcher is cleared so later tests are not affected.
        JobProgress::setStepWatcher({});
        // Only one step: no progress is reported after the cancel.
        QCOMPARE(steps.size(), 1);
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.last().title, appTitle() + QStringLiteral(" -Database Backup"));
        QCOMPARE(messages.last().text, QStringLiteral("The Backup operation is canceled. No backup files were made."));
        // Neither copy nor any temporary file remains, and the earlier file is untouched.
        QCOMPARE(filesIn(target.path()), QStringList{QStringLiteral("earlier.txt")});
        QCOMPARE(fileBytes(target.filePath(QStringLiteral("earlier.txt"))), QByteArray("kept"));
    }

    void commandAsksForAFolderAndShowsTheResult()
    {
        TestProgramFolder folder;
        RecordingMessageService messages;
        ScriptedFileDialogs dialogs;
        QTemporaryDir target;

        // Cancelling the folder dialog ends the command with no message and no file.
        dialogs.pushCancel();
        BackupDatabase(nullptr, QStringLiteral("dossaros"), QStringLiteral("dossaros"));
        QCOMPARE(dialogs.requests().size(), 1);
        QCOMPARE(dialogs.requests().first().mode, FileDialogRequest::Mode::Folder);
        QCOMPARE(dialogs.requests().first().title,
                 QStringLiteral("Please select a directory where you want to save your database backups."));
        QCOMPARE(messages.count(), 0);
        QCOMPARE(filesIn(target.path()), QStringList());

        // The stamp is computed from the database's access time before the backup, to build the
        // expected name.
        const QString stamp = backupTimeStamp(fileLastAccessTime(folder.databasePath()));
        dialogs.pushFiles({target.path()});
        BackupDatabase(nullptr, QStringLiteral("dossaros"), QStringLiteral("dossaros"));
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.last().title, appTitle() + QStringLiteral(" -Database Backup"));
        QCOMPARE(messages.last().icon, MessageIcon::Information);
        // The expected name is built with the same helpers from the running program's version.
        const QString version = backupVersionText(versionMajor(), versionMinor(), versionRevision());
        const QString dataName = backupFileName(QStringLiteral("dossaros"), version, stamp, QStringLiteral(".mdb"));
        QVERIFY2(messages.last().text.contains(QStringLiteral("Db Name: ") + dataName),
                 qPrintable(messages.last().text));
        QVERIFY(QFileInfo::exists(target.filePath(dataName)));
    }
};

// QTEST_MAIN gives the test a GUI application, which the progress dialog and its button need.
QTEST_MAIN(TestBackup)
#include "TestBackup.moc"
