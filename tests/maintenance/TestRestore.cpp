#include "db/DataFileBuilder.h"
#include "db/Database.h"
#include "db/DatabaseAccess.h"
#include "db/Engine.h"
#include "maintenance/AutoBackup.h"
#include "maintenance/BackupClock.h"
#include "maintenance/MaintenanceFixture.h"
#include "maintenance/Restore.h"
#include "support/OneProcessor.h"
#include "support/TestProgramFolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

using namespace dossaro;
using namespace dossaro::test;

namespace {

// Rows of every level, written the same way on both engines.
bool addRows(const TestProgramFolder& folder, int first, int count)
{
    return folder.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT CAST(? AS INTEGER) UNION ALL SELECT i + 1 FROM n "
                                      "WHERE i < CAST(? AS INTEGER))"
                                      " INSERT INTO Records (Folder_Owner, File_Cabinet, Document, Document_Date,"
                                      " Comments, Document_Link_Size)"
                                      " SELECT 'Owner ' || (i % 7), 'Cabinet ' || i, 'Doc ' || i, '2021-03-04',"
                                      " 'Comment ' || i, i * 10 FROM n"),
                       {first, first + count - 1});
}

// Every column of every row, in the order of their numbers.
QStringList content(const TestProgramFolder& folder)
{
    return folder.rows(QStringLiteral("SELECT * FROM Records ORDER BY Counter"));
}

const QDateTime kMonday(QDate(2026, 12, 7), QTime(9, 30, 0));

ino_t inodeOf(const QString& path)
{
    struct stat status = {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

// A copy of a backup, changed by `change` (statements run on the copy without the engine's login).
QString alteredCopy(const QString& backup, const QString& name, const QString& change)
{
    const QString copy = QFileInfo(backup).dir().filePath(name);
    QFile::remove(copy);
    if (!QFile::copy(backup, copy)) {
        return {};
    }
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    if (!change.isEmpty()) {
        auto db = Database::openFile(copy, false, false, nullptr);
        if (!db || !db->executeScript(change)) {
            return {};
        }
    }
    return copy;
}

} // namespace

class TestRestore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { Engine::instance().closeWorkspace(); }

    // backup, change, restore: the backup's rows, every byte of them, on either engine; the database as it was
    // before the restore kept; numbers given out since the backup not given out again.
    void roundTrip()
    {
        TestProgramFolder folder;
        setupEngineLogin();
        QVERIFY(addRows(folder, 1, 500));
        const QStringList backedUp = content(folder);
        const AutoBackupResult backup = makeAutomaticBackup(clockAt(kMonday));
        QVERIFY2(backup.ok, qPrintable(backup.message));
        QCOMPARE(QFileInfo(backup.path).fileName(), QStringLiteral("dossaros--auto--2026-12-07--09-30-00.mdb"));

        QVERIFY(folder.exec(QStringLiteral("DELETE FROM Records WHERE Counter % 3 = 0")));
        QVERIFY(folder.exec(QStringLiteral("UPDATE Records SET Comments = 'changed' WHERE Counter < 50")));
        QVERIFY(addRows(folder, 1000, 40));
        const QStringList changed = content(folder);
        const qint64 highest = folder.count(QStringLiteral("SELECT MAX(Counter) FROM Records"));
        const ino_t inode = folder.onServer() ? 0 : inodeOf(folder.databasePath());

        const BackupRestoreResult result = restoreFromBackup(backup.path, clockAt(kMonday.addSecs(3600)));
        QVERIFY2(result.ok, qPrintable(result.message));
        QCOMPARE(content(folder), backedUp);
        QVERIFY(result.message.startsWith(QStringLiteral("The database was restored from ") +
                                          QDir::toNativeSeparators(backup.path) + QStringLiteral(": 500 entries.")));
        QCOMPARE(QFileInfo(result.beforeRestoreCopy).fileName(),
                 QStringLiteral("dossaros--before-restore--2026-12-07--10-30-00.mdb"));
        QCOMPARE(recordsOf(result.beforeRestoreCopy).size(), changed.size());
        if (!folder.onServer()) {
            QCOMPARE(inodeOf(folder.databasePath()), inode);
            QCOMPARE(recordsOf(folder.databasePath()), recordsOf(backup.path));
        }
        QVERIFY(addRows(folder, 5000, 1));
        QVERIFY(folder.count(QStringLiteral("SELECT MAX(Counter) FROM Records")) > highest);

        // And back again from the copy kept before the restore.
        const BackupRestoreResult back = restoreFromBackup(result.beforeRestoreCopy, clockAt(kMonday.addSecs(7200)));
        QVERIFY2(back.ok, qPrintable(back.message));
        QCOMPARE(content(folder), changed);
    }

    void refusedBackupChangesNothing_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("problem");
        QTest::newRow("truncated") << QStringLiteral("truncated") << QStringLiteral("The backup is damaged");
        QTest::newRow("damaged") << QStringLiteral("damaged") << QStringLiteral("The backup is damaged");
        QTest::newRow("another program's file")
            << QStringLiteral("foreign") << QStringLiteral("The file is not a filing database.");
        QTest::newRow("a column missing")
            << QStringLiteral("column") << QStringLiteral("The file is not a filing database.");
        QTest::newRow("no database key") << QStringLiteral("key")
                                         << QStringLiteral("The file is not a filing database.");
        QTest::newRow("newer layout") << QStringLiteral("newer")
                                      << QStringLiteral("The backup was written by a newer version");
        QTest::newRow("text file") << QStringLiteral("text") << QStringLiteral("The file is not a filing database.");
        QTest::newRow("empty file") << QStringLiteral("empty") << QStringLiteral("The file is not a filing database.");
        QTest::newRow("the database itself")
            << QStringLiteral("itself") << QStringLiteral("the file chosen is the database itself");
    }
    void refusedBackupChangesNothing()
    {
        QFETCH(QString, fault);
        QFETCH(QString, problem);
        TestProgramFolder folder;
        setupEngineLogin();
        QVERIFY(addRows(folder, 1, 2000));
        QVERIFY(folder.exec(QStringLiteral("DELETE FROM Records WHERE Counter > 1500")));
        const QStringList before = content(folder);
        const QString spare = folder.filePath(QStringLiteral("spare.mdb"));

        QString chosen;
        if (fault == QLatin1String("itself")) {
            if (folder.onServer()) {
                QSKIP("The server's database is no file to choose.");
            }
            chosen = folder.databasePath();
        } else if (fault == QLatin1String("foreign") || fault == QLatin1String("text") ||
                   fault == QLatin1String("empty")) {
            chosen = spare;
            if (fault == QLatin1String("foreign")) {
                auto db = Database::openFile(chosen, true, false, nullptr);
                QVERIFY(db && db->executeScript(QStringLiteral("CREATE TABLE Notes (Id INTEGER PRIMARY KEY, Text TEXT);"
                                                               "INSERT INTO Notes (Text) VALUES ('hello');")));
            } else {
                QVERIFY(writeFile(chosen,
                                  fault == QLatin1String("text") ? QByteArray("Owner,Cabinet\nA,B\n") : QByteArray()));
            }
        } else {
            QVERIFY(data_files::createFilingDatabase(spare, QStringLiteral("x"), nullptr));
            {
                auto db = Database::openFile(spare, false, false, nullptr);
                QVERIFY(db);
                QVERIFY(db->executeScript(
                    QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)"
                                   " INSERT INTO Records (Folder_Owner, Comments) SELECT 'Owner', printf('%0400d', i)"
                                   " FROM n;")));
                if (fault == QLatin1String("column")) {
                    // Find's index names the column: a backup without it has no index either.
                    QVERIFY(db->executeScript(
                        QStringLiteral("DROP TRIGGER Find_Index_Insert; DROP TRIGGER Find_Index_Delete;"
                                       " DROP TRIGGER Find_Index_Update_Old; DROP TRIGGER Find_Index_Update_New; DROP "
                                       "TABLE Find_Index;")));
                    QVERIFY(db->executeScript(QStringLiteral("ALTER TABLE Records DROP COLUMN Comments;")));
                } else if (fault == QLatin1String("key")) {
                    QVERIFY(db->executeScript(QStringLiteral("DROP TABLE DatabaseKey;")));
                } else if (fault == QLatin1String("newer")) {
                    QVERIFY(db->executeScript(QStringLiteral("PRAGMA user_version = ") +
                                              QString::number(data_files::kSchemaVersion + 1)));
                }
            }
            if (fault == QLatin1String("truncated")) {
                const QByteArray bytes = fileBytes(spare);
                QVERIFY(writeFile(spare, bytes.left(bytes.size() / 2 + 100)));
            } else if (fault == QLatin1String("damaged")) {
                const QList<int> leaves = pagesOf(spare, QStringLiteral("Records"), QStringLiteral("leaf"));
                QVERIFY(leaves.size() > 3);
                QVERIFY(overwritePages(spare, {leaves.at(2)}));
            }
            chosen = spare;
        }
        const QByteArray chosenBytes = fileBytes(chosen);
        const QByteArray dataBytes = folder.onServer() ? QByteArray() : fileBytes(folder.databasePath());

        if (fault != QLatin1String("itself")) {
            const BackupCheck check = checkBackupFile(chosen);
            QVERIFY(!check.ok);
            QVERIFY2(check.problem.contains(problem), qPrintable(check.problem));
        }
        const BackupRestoreResult result = restoreFromBackup(chosen, clockAt(kMonday.addSecs(60)));
        QVERIFY(!result.ok);
        QVERIFY2(result.message.contains(problem), qPrintable(result.message));
        QVERIFY(result.message.endsWith(QStringLiteral(" Nothing was changed.")));
        QCOMPARE(content(folder), before);
        if (!folder.onServer()) {
            QCOMPARE(fileBytes(folder.databasePath()), dataBytes);
        }
        QCOMPARE(fileBytes(chosen), chosenBytes);
        // Refused before anything was written: no copy of the database was made for it either.
        QCOMPARE(QDir(backupsFolder()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // A backup of the previous layout is restored in today's: the indexes in today's name order, the layout
    // version ours.
    void olderLayoutIsBroughtUpToDate()
    {
        TestProgramFolder folder;
        if (folder.onServer()) {
            QSKIP("Layout versions are the file's.");
        }
        QVERIFY(addRows(folder, 1, 300));
        const AutoBackupResult backup = makeAutomaticBackup(clockAt(kMonday));
        QVERIFY2(backup.ok, qPrintable(backup.message));
        const QString older =
            alteredCopy(backup.path, QStringLiteral("older.mdb"), QStringLiteral("PRAGMA user_version = 1;"));
        QVERIFY(!older.isEmpty());
        const QStringList backedUp = content(folder);
        QVERIFY(folder.exec(QStringLiteral("DELETE FROM Records")));

        const BackupRestoreResult result = restoreFromBackup(older, clockAt(kMonday.addSecs(60)));
        QVERIFY2(result.ok, qPrintable(result.message));
        QCOMPARE(content(folder), backedUp);
        QCOMPARE(folder.rows(QStringLiteral("PRAGMA user_version")),
                 QStringList{QString::number(data_files::kSchemaVersion)});
        QCOMPARE(folder.rows(QStringLiteral("PRAGMA integrity_check")), QStringList{QStringLiteral("ok")});
    }

    // A damaged database, what a restore is often for, is replaced by the backup's content; the copy kept before the
    // restore is the damaged file as it was.
    void damagedDatabaseIsRestored()
    {
        TestProgramFolder folder;
        if (folder.onServer()) {
            QSKIP("Damaged pages are the file's.");
        }
        QVERIFY(fillRecords(folder, 3000));
        const AutoBackupResult backup = makeAutomaticBackup(clockAt(kMonday));
        QVERIFY2(backup.ok, qPrintable(backup.message));
        const QList<int> leaves = pagesOf(folder.databasePath(), QStringLiteral("Records"), QStringLiteral("leaf"));
        QVERIFY(leaves.size() > 3);
        QVERIFY(overwritePages(folder.databasePath(), {leaves.at(1)}));
        const QByteArray damaged = fileBytes(folder.databasePath());

        const BackupRestoreResult result = restoreFromBackup(backup.path, clockAt(kMonday.addSecs(60)));
        QVERIFY2(result.ok, qPrintable(result.message));
        QCOMPARE(recordsOf(folder.databasePath()), recordsOf(backup.path));
        QCOMPARE(folder.rows(QStringLiteral("PRAGMA integrity_check")), QStringList{QStringLiteral("ok")});
        QCOMPARE(fileBytes(result.beforeRestoreCopy).size(), damaged.size());
        QVERIFY(!checkBackupFile(result.beforeRestoreCopy).ok);
    }

    // A restore killed at any moment leaves the database as it was or as the backup is, never a mix: the backup's
    // content goes into the data file as one journalled write. Some kills provably land inside that write (a hot
    // journal left, rolled back to the old content).
    void killedRestoreLeavesTheOldOrTheNewContent()
    {
        TestProgramFolder folder;
        if (folder.onServer()) {
            QSKIP("A server undoes the transaction of a client that is gone.");
        }
        QVERIFY(fillRecords(folder, 3000));
        const AutoBackupResult backup = makeAutomaticBackup(clockAt(kMonday));
        QVERIFY2(backup.ok, qPrintable(backup.message));
        const QMap<qint64, QString> restored = recordsOf(backup.path);
        QVERIFY(folder.exec(QStringLiteral("DELETE FROM Records WHERE Counter % 2 = 0")));
        QVERIFY(
            folder.exec(QStringLiteral("UPDATE Records SET Comments = Comments || ' and more' WHERE Counter < 900")));
        const QString data = folder.databasePath();
        const QString journal = data + QStringLiteral("-journal");
        const QByteArray old = fileBytes(data);
        const QMap<qint64, QString> oldRecords = recordsOf(data);

        int duringTheWrite = 0;
        const OneProcessor pinned;
        QVERIFY(pinned.isPinned());
        for (int round = 0; round < 32 && duringTheWrite < 2; ++round) {
            QVERIFY(writeFile(data, old));
            // A journal that an earlier kill left empty, or before its header was flushed, is not rolled back and
            // stays: this round's child would be taken to have begun its write at once.
            QVERIFY(!QFileInfo::exists(journal) || QFile::remove(journal));
            QProcess child;
            // On this process's processor, the child does not run while this process looks: it cannot finish the
            // whole write between the look and the kill.
            child.setChildProcessModifier(pinned.childModifier());
            child.start(QStringLiteral(MAINTENANCE_CHILD), {QStringLiteral("restore"), backup.path});
            QVERIFY(child.waitForStarted());
            QElapsedTimer waited;
            waited.start();
            while (!QFileInfo::exists(journal) && child.state() == QProcess::Running && waited.elapsed() < 30000) {
                QThread::usleep(100);
            }
            QThread::usleep(static_cast<unsigned long>(round % 8) * 1000);
            child.kill();
            QVERIFY(child.state() == QProcess::NotRunning || child.waitForFinished(30000));
            const bool hot = QFileInfo(journal).size() > 0;
            // Opening the file rolls a hot journal back.
            const QMap<qint64, QString> now = recordsOf(data);
            if (now == oldRecords) {
                duringTheWrite += hot ? 1 : 0;
            } else {
                QCOMPARE(now, restored);
            }
            QCOMPARE(folder.rows(QStringLiteral("PRAGMA integrity_check")), QStringList{QStringLiteral("ok")});
        }
        qInfo("kills inside the write: %d", duringTheWrite);
        QVERIFY2(duringTheWrite > 0, "no kill landed inside the write");
        // The next restore completes, the leftovers of the killed ones gone.
        setupEngineLogin();
        const BackupRestoreResult result = restoreFromBackup(backup.path, clockAt(kMonday.addDays(1)));
        QVERIFY2(result.ok, qPrintable(result.message));
        QCOMPARE(recordsOf(data), restored);
    }

    // The list offers the automatic backups and the start-up update's copies, newest first, and nothing else.
    void listOfBackups()
    {
        TestProgramFolder folder;
        QVERIFY(addRows(folder, 1, 20));
        QVERIFY(makeAutomaticBackup(clockAt(kMonday)).ok);
        QVERIFY(makeAutomaticBackup(clockAt(kMonday.addDays(1))).ok);
        QVERIFY(makeAutomaticBackup(clockAt(kMonday.addDays(1)), AutoBackupKind::BeforeRestore).ok);
        const QString updateCopy = folder.filePath(QStringLiteral("dossaros--Ver 3.0--12-01-2026--08-00-00.mdb"));
        QVERIFY(
            QFile::copy(folder.onServer()
                            ? QDir(backupsFolder()).filePath(QStringLiteral("dossaros--auto--2026-12-07--09-30-00.mdb"))
                            : folder.databasePath(),
                        updateCopy));
        {
            QFile copy(updateCopy);
            QVERIFY(copy.open(QIODevice::ReadWrite));
            QVERIFY(copy.setFileTime(QDateTime(QDate(2026, 12, 1), QTime(8, 0)), QFileDevice::FileModificationTime));
        }
        QVERIFY(writeFile(QDir(backupsFolder()).filePath(QStringLiteral("notes.mdb")), QByteArray("x")));

        QStringList listed;
        for (const BackupFile& file : listBackupFiles()) {
            listed << QFileInfo(file.path).fileName() + QLatin1Char('|') + file.kind;
        }
        QCOMPARE(listed, (QStringList{
                             QStringLiteral("dossaros--auto--2026-12-08--09-30-00.mdb|Automatic"),
                             QStringLiteral("dossaros--before-restore--2026-12-08--09-30-00.mdb|Before a restore"),
                             QStringLiteral("dossaros--auto--2026-12-07--09-30-00.mdb|Automatic"),
                             QStringLiteral("dossaros--Ver 3.0--12-01-2026--08-00-00.mdb|Backup copy"),
                         }));
        const BackupCheck check = checkBackupFile(listBackupFiles().first().path);
        QVERIFY2(check.ok, qPrintable(check.problem));
        QCOMPARE(check.summary.entries, 20);
        QCOMPARE(check.summary.documents, 20);
    }
};

QTEST_GUILESS_MAIN(TestRestore)
#include "TestRestore.moc"
