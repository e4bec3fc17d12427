/*
 * Exercises the routines that repair or compact the filing database by calling RepairDataFile and
 * CompactDataFile on a TestProgramFolder filled with rows. Each test then checks the returned
 * message, the records, the folder's file list and the workgroup file. Damage is made by
 * overwriting pages that pagesOf finds, and readableRecords gives the rows a salvage must keep, so
 * each result is compared with that set and not with the original rows. Some tests start a
 * separate maintenance child process, either to cap file sizes or to kill a repair part way.
 */
#include "core/Settings.h"
#include "db/DatabaseAccess.h"
#include "db/Engine.h"
#include "maintenance/CompactRepair.h"
#include "maintenance/MaintenanceFixture.h"
#include "support/OneProcessor.h"
#include "support/RecordingMessageService.h"
#include "support/TestProgramFolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

#include <unistd.h>

using namespace dossaro;
using namespace dossaro::test;

namespace {

// Base name passed to RepairDataFile and CompactDataFile; the expected data files below share it.
const QString kBaseName = QStringLiteral("Dossaros");
// The folder's full file list when no damaged copy was kept; tests compare against it after
// success and after failures that must leave the folder as it was.
const QStringList kDataFiles = {QStringLiteral("Dossaros.mdb"), QStringLiteral("Dossaros.mdw")};
// Enough rows that Records spans more than 20 leaf pages, so overwriting one page loses only a
// small share of them.
constexpr int kRows = 3000;

// Expected message when a repair fails without changing anything, with the given description
// framed by CRLF line breaks.
QString repairFailedText(const QString& description)
{
    return QStringLiteral("Repairing the database was not successful.\r\n") + description +
           QStringLiteral("\r\nExit and restart the program.\r\n");
}

// Expected message after a salvage: rows is the number of records written into the new database,
// and keptAs is the path of the damaged copy, shown with native separators.
QString salvagedText(qsizetype rows, const QString& keptAs)
{
    return QStringLiteral("The database was damaged. The records that could still be read were saved in a new "
                          "database: ") +
           QString::number(rows) +
           QStringLiteral(" records. Any record that could not be read is lost.\r\n\r\nThe damaged database was "
                          "kept as ") +
           QDir::toNativeSeparators(keptAs) + QStringLiteral(".");
}

// Gives only the owner read and write, so any wider access seen afterwards came from the routine
// under test.
const auto kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;

// The first leaf page of the Records table overwritten: a damage that leaves most rows readable.
bool damageFirstLeaf(const QString& data)
{
    const QList<int> leaves = pagesOf(data, QStringLiteral("Records"), QStringLiteral("leaf"));
    // Returns false when Records has no leaf page, so the caller's QVERIFY fails instead of
    // testing an undamaged file.
    return !leaves.isEmpty() && overwritePages(data, {leaves.first()});
}

} // namespace

// Each slot builds its own TestProgramFolder; results come back through the message out-parameter,
// and the RecordingMessageService instances check that no message box is shown as well.
class TestRepair : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before every slot, so no workspace is still open on an earlier test's database.
    void init() { Engine::instance().closeWorkspace(); }

    // An undamaged file takes the compaction path only: no damaged copy is kept, and the workgroup
    // file stays byte for byte the same.
    void repairOfASoundFile()
    {
        TestProgramFolder folder;
        QVERIFY(fillRecords(folder, 300));
        // Deleting every even Counter leaves free space for compaction to reclaim, while the
        // remaining rows must come back unchanged.
        QVERIFY(folder.exec(QStringLiteral("DELETE FROM Records WHERE Counter % 2 = 0")));
        const QMap<qint64, QString> before = recordsOf(folder.databasePath());
        const QByteArray workgroup = fileBytes(folder.workgroupPath());
        RecordingMessageService messages;

        QList<int> progress;
        QString message;
        // The callback collects each reported percent; the list must be non-decreasing and end at
        // 100.
        QVERIFY(RepairDataFile(kBaseName, &message, [&progress](int percent) { progress << percent; }));
        QCOMPARE(message, QStringLiteral("Database successfully repaired and compacted."));
        QCOMPARE(messages.count(), 0);
        QCOMPARE(recordsOf(folder.databasePath()), before);
        QCOMPARE(fileBytes(folder.workgroupPath()), workgroup);
        QCOMPARE(folderFiles(folder), kDataFiles);
        QCOMPARE(progress.last(), 100);
        QVERIFY(std::is_sorted(progress.cbegin(), progress.cend()));
    }

    // Each row names the pages to overwrite; the index case hits only the Records_Path index,
    // which must cost no row.
    void repairKeepsEveryReadableRow_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("leaf pages in the middle") << QStringLiteral("middle");
        QTest::newRow("first leaf page") << QStringLiteral("first");
        // The highest numbers are then known only from the table of numbers given out.
        QTest::newRow("last leaf page") << QStringLiteral("last");
        QTest::newRow("index pages only") << QStringLiteral("index");
    }
    void repairKeepsEveryReadableRow()
    {
        QFETCH(QString, damage);
        TestProgramFolder folder;
        QVERIFY(fillRecords(folder, kRows));
        const QString data = folder.databasePath();
        const QMap<qint64, QString> original = recordsOf(data);
        // Taken in the order pagesOf returns them; row kRows is expected to live in the last one,
        // as the check on readable.contains(kRows) shows.
        const QList<int> leaves = pagesOf(data, QStringLiteral("Records"), QStringLiteral("leaf"));
        QVERIFY(leaves.size() > 20);
        QList<int> pages;
        if (damage == QLatin1String("middle")) {
            // With 30 leaves this overwrites indices 10, 15 and 16: two adjacent pages and one
            // further back.
            pages = {leaves.at(leaves.size() / 3), leaves.at(leaves.size() / 2), leaves.at(leaves.size() / 2 + 1)};
        } else if (damage == QLatin1String("first")) {
            pages = {leaves.first()};
        } else if (damage == QLatin1String("last")) {
            pages = {leaves.last()};
        } else {
            // Two leaf pages of the Records_Path index, skipping its first three; the table's own
            // pages stay whole.
            pages = pagesOf(data, QStringLiteral("Records_Path"), QStringLiteral("leaf")).mid(3, 2);
        }
        QVERIFY(overwritePages(data, pages));
        // Kept to check later that the repair's saved copy is exactly the damaged file.
        const QByteArray damaged = fileBytes(data);
        // Each row is looked up by number from 1 to kRows; every row found must match the original
        // value.
        const QMap<qint64, QString> readable = readableRecords(data, kRows);
        for (auto it = readable.cbegin(); it != readable.cend(); ++it) {
            QCOMPARE(it.value(), original.value(it.key()));
        }
        if (damage == QLatin1String("index")) {
            QCOMPARE(readable.size(), kRows);
        } else {
            QVERIFY(readable.size() < kRows);
            // Losing one to three leaves must cost some rows but keep more than 2400 of the 3000.
            QVERIFY(readable.size() > kRows * 8 / 10);
            QCOMPARE(readable.contains(kRows), damage != QLatin1String("last"));
        }
        const QByteArray workgroup = fileBytes(folder.workgroupPath());
        RecordingMessageService messages;

        QString message;
        QVERIFY2(RepairDataFile(kBaseName, &message), qPrintable(message));

        // After a salvage the folder holds three files, and the kept damaged copy is expected
        // first, ahead of the two data files.
        const QStringList files = folderFiles(folder);
        QCOMPARE(files.size(), 3);
        const QString keptName = files.first();
        QVERIFY2(
            QRegularExpression(QStringLiteral("^Dossaros\\.damaged-\\d{8}-\\d{6}\\.mdb$")).match(keptName).hasMatch(),
            qPrintable(keptName));
        QCOMPARE(files.mid(1), kDataFiles);
        const QString kept = folder.filePath(keptName);
        QCOMPARE(fileBytes(kept), damaged);
        // The count in the message must equal the number of rows readableRecords found, and the
        // text must end with the note that the new database was compacted.
        QCOMPARE(message,
                 salvagedText(readable.size(), kept) + QStringLiteral("\r\n\r\nThe new database was compacted."));
        QCOMPARE(messages.count(), 0);

        QCOMPARE(recordsOf(data), readable);
        QCOMPARE(folder.rows(QStringLiteral("PRAGMA integrity_check")), QStringList{QStringLiteral("ok")});
        QCOMPARE(fileBytes(folder.workgroupPath()), workgroup);
        EngineError error;
        // The rebuilt file must also open through OpenFilingDatabase, not only through the
        // folder's direct queries.
        QVERIFY2(OpenFilingDatabase(&error), qPrintable(error.description));
        // Numbers of lost rows are not given out again.
        QVERIFY(folder.exec(QStringLiteral("INSERT INTO Records (Folder_Owner) VALUES ('New')")));
        // In the last-leaf case row 3000 is lost, yet the next number must still be 3001, past the
        // highest number given out and not the highest row left.
        QCOMPARE(folder.count(QStringLiteral("SELECT MAX(Counter) FROM Records")), kRows + 1);
    }

    // The Trash comes along, whether the file is compacted (sound) or its rows salvaged into a new one (damaged).
    void repairKeepsTheTrash_data()
    {
        QTest::addColumn<bool>("damaged");
        QTest::newRow("sound") << false;
        QTest::newRow("damaged") << true;
    }
    void repairKeepsTheTrash()
    {
        QFETCH(bool, damaged);
        TestProgramFolder folder;
        QVERIFY(fillRecords(folder, kRows));
        // Two Trash entries and three rows under them, numbered from 90001 so they cannot clash
        // with the 3000 Records counters.
        QVERIFY(
            folder.exec(QStringLiteral("INSERT INTO Trash (Deleted_At, Deleted_By, Entry_Level, Entry_Path, Contents)"
                                       " VALUES ('2026-12-01 10:00:00', 'ann', 'File_Cabinet', 'A\\B', 1),"
                                       " ('2026-12-02 10:00:00', 'bob', 'Document', 'A\\B\\H\\F\\d', 0)")));
        QVERIFY(folder.exec(QStringLiteral("INSERT INTO Trash_Records (Trash_Id, Counter, Folder_Owner, File_Cabinet,"
                                           " Hanging_Folder, Comments) VALUES (1, 90001, 'A', 'B', NULL, 'x'),"
                                           " (1, 90002, 'A', 'B', 'H', NULL), (2, 90003, 'A', 'B', 'H', 'y')")));
        // A snapshot of both tables in a fixed order, compared after the repair.
        const QStringList trash = folder.rows(QStringLiteral("SELECT * FROM Trash ORDER BY Trash_Id")) +
                                  folder.rows(QStringLiteral("SELECT * FROM Trash_Records ORDER BY Counter"));
        const QString data = folder.databasePath();
        if (damaged) {
            const QList<int> leaves = pagesOf(data, QStringLiteral("Records"), QStringLiteral("leaf"));
            // Only the damaged case overwrites a page, which sends the repair down its salvage
            // path instead of plain compaction.
            QVERIFY(overwritePages(data, {leaves.at(leaves.size() / 2)}));
        }
        RecordingMessageService messages;
        QString message;
        QVERIFY2(RepairDataFile(kBaseName, &message), qPrintable(message));
        QCOMPARE(folder.rows(QStringLiteral("SELECT * FROM Trash ORDER BY Trash_Id")) +
                     folder.rows(QStringLiteral("SELECT * FROM Trash_Records ORDER BY Counter")),
                 trash);
        // No Trash row among the rows, and a new Trash entry numbered past the old ones.
        QCOMPARE(folder.count(QStringLiteral("SELECT COUNT(*) FROM Records WHERE Counter > 90000")), 0);
        QVERIFY(folder.exec(QStringLiteral("INSERT INTO Trash (Deleted_At, Entry_Level, Entry_Path)"
                                           " VALUES ('2026-12-03 10:00:00', 'Folder_Owner', 'C')")));
        // Two entries came through, so a new entry must get id 3.
        QCOMPARE(folder.count(QStringLiteral("SELECT MAX(Trash_Id) FROM Trash")), 3);
    }

    // Each round overwrites the middle leaf of the file the previous round rebuilt, then repairs
    // it again.
    void repairKeepsEachDamagedFile()
    {
        TestProgramFolder folder;
        QVERIFY(fillRecords(folder, 1000));
        for (int round = 0; round < 2; ++round) {
            const QList<int> leaves = pagesOf(folder.databasePath(), QStringLiteral("Records"), QStringLiteral("leaf"));
            QVERIFY(overwritePages(folder.databasePath(), {leaves.at(leaves.size() / 2)}));
            QString message;
            QVERIFY2(RepairDataFile(kBaseName, &message), qPrintable(message));
        }
        // Two repairs in the same second keep two files.
        QCOMPARE(folderFiles(folder).size(), 4);
    }

    void repairWhoseCompactionFails_data()
    {
        QTest::addColumn<bool>("damaged");
        QTest::newRow("sound file") << false;
        QTest::newRow("damaged file") << true;
    }
    void repairWhoseCompactionFails()
    {
        QFETCH(bool, damaged);
        TestProgramFolder folder;
        QVERIFY(fillRecords(folder, 1000));
        const QString data = folder.databasePath();
        if (damaged) {
            const QList<int> leaves = pagesOf(data, QStringLiteral("Records"), QStringLiteral("leaf"));
            QVERIFY(overwritePages(data, {leaves.at(leaves.size() / 2)}));
        }
        // Computed after any damage, so it is what a salvage should put into the new file.
        const QMap<qint64, QString> readable = readableRecords(data, 1000);
        // Shows that in the sound case the failed compaction changed nothing, and that in the
        // damaged case the kept copy equals this file.
        const QByteArray before = fileBytes(data);
        // A folder under the compacted copy's name cannot be deleted: the compaction step fails.
        const QString blocked = folder.filePath(QStringLiteral("~Dossaros.new"));
        // mkpath creates the folder with a subfolder inside, so it is not empty.
        QVERIFY(QDir(blocked).mkpath(QStringLiteral("inside")));

        QString message;
        // A failed compaction makes the whole call return false, even after a successful salvage.
        QVERIFY(!RepairDataFile(kBaseName, &message));
        const QString compactionFailed =
            QStringLiteral("However, compacting the database was not successful. The orignal database is still "
                           "intact.\r\nThe temporary file ") +
            QDir::toNativeSeparators(blocked) +
            QStringLiteral(" cannot be deleted.\r\nExit and restart the program.\r\n");
        // The damaged case reports the salvage first and then the compaction failure; the sound
        // case reports repair success and then the same failure.
        if (damaged) {
            const QStringList files = folderFiles(folder);
            QCOMPARE(files.size(), 3);
            QCOMPARE(message, salvagedText(readable.size(), folder.filePath(files.first())) +
                                  QStringLiteral("\r\n\r\n") + compactionFailed);
            QCOMPARE(fileBytes(folder.filePath(files.first())), before);
            // The rebuilt file stays in place; only the compaction of it failed.
            QCOMPARE(recordsOf(data), readable);
        } else {
            QCOMPARE(message, QStringLiteral("Repairing the database was successful.\r\n\r\n") + compactionFailed);
            QCOMPARE(fileBytes(data), before);
            QCOMPARE(folderFiles(folder), kDataFiles);
        }
    }

    void truncatedFileYieldsItsReadableRows()
    {
        TestProgramFolder folder;
        QVERIFY(fillRecords(folder, kRows));
        const QString data = folder.databasePath();
        const QMap<qint64, QString> original = recordsOf(data);
        // Cut off in the middle of a page, as a full disk or an interrupted copy leaves a file.
        const qint64 wholePages = QFileInfo(data).size() / 2 / 4096 * 4096;
        // A 1,000,000-byte file gives 500,000 / 4096 = 122 whole pages, or 499,712 bytes, and is
        // then cut to 500,712 bytes, a thousand bytes into the next page.
        QVERIFY(QFile::resize(data, wholePages + 1000));
        const QByteArray truncated = fileBytes(data);
        // The cut file cannot be read as a whole: a plain read of Records returns nothing.
        QVERIFY(recordsOf(data).isEmpty());
        // What can be read: each row looked up in the whole pages left, on a copy whose header no longer claims the
        // lost ones. The rows of the partial page are lost: what is left of them is not what was stored.
        const QString probe = folder.filePath(QStringLiteral("probe"));
        // Only the probe copy loses its header page count; the data file stays truncated for the
        // repair.
        QVERIFY(writeFile(probe, truncated.left(wholePages)) && forgetHeaderPageCount(probe));
        const QMap<qint64, QString> readable = readableRecords(probe, kRows);
        QVERIFY(QFile::remove(probe));
        // With the cut at half the file, between a third and two thirds of the 3000 rows must stay
        // readable.
        QVERIFY(readable.size() > kRows / 3 && readable.size() < kRows * 2 / 3);
        for (auto it = readable.cbegin(); it != readable.cend(); ++it) {
            QCOMPARE(it.value(), original.value(it.key()));
        }

        QString message;
        QVERIFY2(RepairDataFile(kBaseName, &message), qPrintable(message));
        const QStringList files = folderFiles(folder);
        QCOMPARE(files.size(), 3);
        const QString kept = folder.filePath(files.first());
        // The kept copy is the truncated file as it was, partial page included.
        QCOMPARE(fileBytes(kept), truncated);
        QCOMPARE(message,
                 salvagedText(readable.size(), kept) + QStringLiteral("\r\n\r\nThe new database was compacted."));
        QCOMPARE(recordsOf(data), readable);
        QCOMPARE(folder.rows(QStringLiteral("PRAGMA integrity_check")), QStringList{QStringLiteral("ok")});
        // Numbers of the lost rows are not given out again.
        QVERIFY(folder.exec(QStringLiteral("INSERT INTO Records (Folder_Owner) VALUES ('New')")));
        QCOMPARE(folder.count(QStringLiteral("SELECT MAX(Counter) FROM Records")), kRows + 1);
    }

    void dataFileKeepsItsIdentity_data()
    {
        QTest::addColumn<bool>("repair");
        QTest::newRow("compaction") << false;
        QTest::newRow("repair of a damaged file") << true;
    }
    void dataFileKeepsItsIdentity()
    {
        QFETCH(bool, repair);
        TestProgramFolder folder;
        QVERIFY(fillRecords(folder, 1000));
        // The data file is a link to a file elsewhere, which has a second name, another owner and its own mode.
        const QString target = folder.filePath(QStringLiteral("shared/Dossaros.mdb"));
        const QString secondName = folder.filePath(QStringLiteral("shared/second-name.mdb"));
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("shared")));
        QVERIFY(QFile::rename(folder.databasePath(), target));
        QVERIFY(QFile::link(target, folder.databasePath()));
        // A hard link to the same file under a second name; the final byte comparison shows
        // whether the new content went into that file.
        QCOMPARE(::link(QFile::encodeName(target).constData(), QFile::encodeName(secondName).constData()), 0);
        const auto mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup;
        QVERIFY(QFile::setPermissions(target, mode));
        // Changing the owner needs root; otherwise owner and group are only checked to be
        // unchanged.
        if (::geteuid() == 0) {
            QCOMPARE(::chown(QFile::encodeName(target).constData(), 65534, 65534), 0);
        }
        // Owner and group are recorded before the run.
        const QFileInfo before(target);
        if (repair) {
            QVERIFY(damageFirstLeaf(target));
        }
        const QMap<qint64, QString> readable = readableRecords(target, 1000);
        QVERIFY(readable.size() > 900);

        QString message;
        // Both routines face the same checks.
        QVERIFY2(repair ? RepairDataFile(kBaseName, &message) : CompactDataFile(kBaseName, &message),
                 qPrintable(message));

        const QFileInfo link(folder.databasePath());
        QVERIFY(link.isSymLink());
        QCOMPARE(link.symLinkTarget(), target);
        const QFileInfo after(target);
        QCOMPARE(after.ownerId(), before.ownerId());
        QCOMPARE(after.groupId(), before.groupId());
        // The mask keeps the owner, group and other bits of Qt's permission flags and leaves out
        // the current-user bits.
        QCOMPARE(QFile::permissions(target) & QFile::Permissions(0x7077), mode);
        QCOMPARE(recordsOf(folder.databasePath()), readable);
        // Equal bytes under the second name mean the data was written into the linked file itself.
        QCOMPARE(fileBytes(secondName), fileBytes(target));
    }

    void noOtherUserReadsARecord_data()
    {
        QTest::addColumn<bool>("repair");
        QTest::newRow("compaction") << false;
        QTest::newRow("repair of a damaged file") << true;
    }
    void noOtherUserReadsARecord()
    {
        QFETCH(bool, repair);
        TestProgramFolder folder;
        QVERIFY(fillRecords(folder, kRows));
        for (const QString& file : {folder.databasePath(), folder.workgroupPath()}) {
            QVERIFY(QFile::setPermissions(file, kOwnerOnly));
        }
        // The folder lets others through, as a program folder in a home folder does: the files' own permissions
        // are all that keeps their records private.
        const auto open = QFile::Permissions(0x7755);
        // The owner has full access; everyone else may read and enter.
        QVERIFY(QFile::setPermissions(folder.path(), open));
        // The data file must first be seen as private, so that any later finding points to the
        // routine.
        QVERIFY(!readableByAnotherUser(folder.databasePath()));
        const QString probe = folder.filePath(QStringLiteral("probe"));
        // A control file readable by everyone confirms that readableByAnotherUser can report true.
        QVERIFY(writeFile(probe, "readable") && QFile::setPermissions(probe, QFile::Permissions(0x6644)));
        QVERIFY(readableByAnotherUser(probe));
        QVERIFY(QFile::remove(probe));
        if (repair) {
            QVERIFY(damageFirstLeaf(folder.databasePath()));
        }
        QStringList readable;
        // Records each file name that another user could read, once only; it runs at every new
        // percent and at the end, so temporary files are checked while they exist.
        const auto look = [&] {
            for (const QString& name : folderFiles(folder)) {
                if (readableByAnotherUser(folder.filePath(name)) && !readable.contains(name)) {
                    readable << name;
                }
            }
        };

        QString message;
        int last = -1;
        // Scans only when the percent changes, so repeated reports of the same value cost no extra
        // scan.
        const auto progress = [&](int percent) {
            if (percent != last) {
                look();
                last = percent;
            }
        };
        QVERIFY2(repair ? RepairDataFile(kBaseName, &message, progress)
                        : CompactDataFile(kBaseName, &message, progress),
                 qPrintable(message));
        look();
        // Restored before the checks, so the folder is closed again even when one of them fails.
        QVERIFY(QFile::setPermissions(folder.path(), QFile::Permissions(0x7700)));
        QVERIFY2(readable.isEmpty(), qPrintable(readable.join(QLatin1Char(' '))));
        // A repair leaves the kept damaged copy as a third file.
        QCOMPARE(folderFiles(folder).size(), repair ? 3 : 2);
    }

    void failedCopyOfTheDamagedFileSaysWhy()
    {
        TestProgramFolder folder;
        QVERIFY(fillRecords(folder, kRows));
        const QString data = folder.databasePath();
        QVERIFY(damageFirstLeaf(data));
        const QByteArray before = fileBytes(data);
        const QStringList files = folderFiles(folder);

        // Room for the new database but not for the copy of the damaged one.
        QProcess child;
        // The child gets "repair" and half the data file's size; the expected description carries
        // the system's text for a write past a file size limit.
        child.start(QStringLiteral(MAINTENANCE_CHILD),
                    {QStringLiteral("repair"), QString::number(QFileInfo(data).size() / 2)});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        // The child prints one line: a status, a bar, then the message with CR and LF written as
        // escapes, so the expected text is escaped the same way.
        QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()).trimmed(),
                 QStringLiteral("failed|") +
                     repairFailedText(QStringLiteral("The damaged database cannot be copied (File too large)."))
                         .replace(QLatin1Char('\r'), QStringLiteral("\\r"))
                         .replace(QLatin1Char('\n'), QStringLiteral("\\n")));
        // A failed copy must leave the data file and the file list exactly as before.
        QCOMPARE(fileBytes(data), before);
        QCOMPARE(folderFiles(folder), files);
    }

    // A repair killed at any moment, the write-back of the new content into the data file included, leaves the
    // damaged file as it was or the repaired one, never a mix: the write-back runs under the file's journal. Some
    // kills provably land inside the write-back (a hot journal left, rolled back to the damaged content).
    void killedRepairLeavesTheOldOrTheNewFile()
    {
        TestProgramFolder folder;
        QVERIFY(fillRecords(folder, kRows));
        const QString data = folder.databasePath();
        const QString journal = data + QStringLiteral("-journal");
        QVERIFY(damageFirstLeaf(data));
        const QByteArray damaged = fileBytes(data);
        const QMap<qint64, QString> readable = readableRecords(data, kRows);
        // Counts kills that left a non-empty journal and a file that reads back as the damaged
        // one.
        int duringTheWriteBack = 0;
        // Holds this process on one processor; its childModifier puts the child on the same one.
        const OneProcessor pinned;
        QVERIFY(pinned.isPinned());
        // On a loaded machine the child may finish a write-back before this process runs again: more rounds then.
        for (int round = 0; round < 32 && duringTheWriteBack < 2; ++round) {
            // Each round starts from the same damaged bytes, since an earlier round may have
            // finished the repair.
            QVERIFY(writeFile(data, damaged));
            // A journal that an earlier kill left empty, or before its header was flushed, is not rolled back and
            // stays: this round's child would be taken to have begun its write-back at once.
            QVERIFY(!QFileInfo::exists(journal) || QFile::remove(journal));
            QProcess child;
            // On this process's processor, the child does not run while this process looks: it cannot finish the
            // whole write-back between the look and the kill.
            child.setChildProcessModifier(pinned.childModifier());
            // A limit of 1LL << 40 bytes is far beyond this file, so no write is cut short by it.
            child.start(QStringLiteral(MAINTENANCE_CHILD), {QStringLiteral("repair"), QString::number(1LL << 40)});
            QVERIFY(child.waitForStarted());
            // The data file's journal appears with the write-back's first page, not before.
            QElapsedTimer waited;
            waited.start();
            // Polls every 100 µs for the journal, giving up if the child has already ended or
            // after 30 seconds.
            while (!QFileInfo::exists(journal) && child.state() == QProcess::Running && waited.elapsed() < 30000) {
                QThread::usleep(100);
            }
            // Later rounds land further into the write-back and the compaction after it.
            QThread::usleep(static_cast<unsigned long>(round % 8) * 2000);
            child.kill();
            // kill() does not wait, so this waits until the child is gone before the file is
            // examined.
            QVERIFY(child.state() == QProcess::NotRunning || child.waitForFinished(30000));
            // Looked at before anything opens the file, which rolls the journal back.
            const bool hot = QFileInfo(journal).size() > 0;
            const QStringList integrity = folder.rows(QStringLiteral("PRAGMA integrity_check"));
            if (integrity == QStringList{QStringLiteral("ok")}) {
                // A passing check means the write-back was committed, so the file must hold
                // exactly the salvaged rows.
                QCOMPARE(recordsOf(data), readable);
            } else {
                // Otherwise nothing of the write-back may remain, and the round counts only if a
                // non-empty journal shows the write-back had begun.
                QCOMPARE(fileBytes(data), damaged);
                duringTheWriteBack += hot ? 1 : 0;
            }
        }
        qInfo("kills inside the write-back: %d", duringTheWriteBack);
        // One kill inside the write-back is enough to pass; the loop only tries for two.
        QVERIFY2(duringTheWriteBack > 0, "no kill landed inside the write-back");
        // The next repair completes.
        QString message;
        // A repair run from whatever state the last round left must complete.
        QVERIFY2(RepairDataFile(kBaseName, &message), qPrintable(message));
        QCOMPARE(recordsOf(data), readable);
    }

    // Each fault is a way the repair cannot read anything, paired with the description its message
    // must carry.
    void failedRepairLeavesTheFileAlone_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("description");
        QTest::newRow("text file") << QStringLiteral("text") << QStringLiteral("file is not a database");
        QTest::newRow("zeros") << QStringLiteral("zeros") << QStringLiteral("file is not a database");
        QTest::newRow("empty file") << QStringLiteral("empty") << QStringLiteral("The file is not a filing database.");
        QTest::newRow("no row readable") << QStringLiteral("root")
                                         << QStringLiteral("database disk image is malformed");
        QTest::newRow("wrong database password")
            << QStringLiteral("password") << QStringLiteral("Not a valid password.");
        QTest::newRow("unknown account") << QStringLiteral("account")
                                         << QStringLiteral("Not a valid account name or password.");
        QTest::newRow("data file missing")
            << QStringLiteral("missing") << QStringLiteral("unable to open database file");
    }
    void failedRepairLeavesTheFileAlone()
    {
        QFETCH(QString, fault);
        QFETCH(QString, description);
        TestProgramFolder folder;
        QVERIFY(fillRecords(folder, 1000));
        const QString data = folder.databasePath();
        if (fault == QLatin1String("text")) {
            QVERIFY(writeFile(data, QByteArray("Owner,Cabinet\nA,B\n")));
        } else if (fault == QLatin1String("zeros")) {
            QVERIFY(writeFile(data, QByteArray(16384, '\0')));
        } else if (fault == QLatin1String("empty")) {
            QVERIFY(writeFile(data, QByteArray()));
        } else if (fault == QLatin1String("root")) {
            // Overwriting every internal page of Records leaves no path to any row.
            QVERIFY(overwritePages(data, pagesOf(data, QStringLiteral("Records"), QStringLiteral("internal"))));
        } else if (fault == QLatin1String("password")) {
            // The files stay sound, but the settings now hold a password or account the engine
            // rejects.
            writeSetting(setting::DatabasePassword, QStringLiteral("guess"));
        } else if (fault == QLatin1String("account")) {
            writeSetting(setting::EngineUser, QStringLiteral("intruder"));
        } else if (fault == QLatin1String("missing")) {
            QVERIFY(QFile::remove(data));
        }
        // Snapshots taken after the fault is made: the failed repair must leave data, workgroup
        // and file list as they are now.
        const QByteArray before = fileBytes(data);
        const QByteArray workgroup = fileBytes(folder.workgroupPath());
        const QStringList files = folderFiles(folder);

        QString message;
        QVERIFY(!RepairDataFile(kBaseName, &message));
        // Every fault shares the framing of repairFailedText.
        QCOMPARE(message, repairFailedText(description));
        QCOMPARE(fileBytes(data), before);
        QCOMPARE(fileBytes(folder.workgroupPath()), workgroup);
        QCOMPARE(folderFiles(folder), files);
    }
};

// Runs the slots without a GUI application object; none of these tests shows a window.
QTEST_GUILESS_MAIN(TestRepair)
#include "TestRepair.moc"
