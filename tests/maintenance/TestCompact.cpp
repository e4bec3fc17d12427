/*
 * Tests that CompactDataFile and RepairDataFile rewrite the folder's data file without losing or
 * changing rows, and leave the file, the workgroup file and the folder listing untouched when they
 * fail. Each slot fills a fresh TestProgramFolder with records and captures rows, bytes or a
 * digest before the run, then compares the same things after it, usually with an integrity check
 * as well. Several slots start MAINTENANCE_CHILD as a second process that commits rows alongside
 * the run, holds a long transaction, runs in a read-only folder, or loops compactions and is
 * killed at random moments. The child's printed lines are parsed to learn what it committed. init
 * closes the engine's workspace before every slot, so no connection from an earlier slot is still
 * open.
 */
#include "core/Settings.h"
#include "db/ChangeJournal.h"
#include "db/DataFileBuilder.h"
#include "db/DatabaseAccess.h"
#include "db/Engine.h"
#include "db/RecordOperations.h"
#include "maintenance/CompactRepair.h"
#include "maintenance/MaintenanceFixture.h"
#include "support/TestProgramFolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

using namespace dossaro;
using namespace dossaro::test;

namespace {

// kBaseName is what every run is given; kDataFiles is the exact folder listing after a clean run,
// so any leftover temporary copy or journal makes the comparison fail.
const QString kBaseName = QStringLiteral("Dossaros");
const QStringList kDataFiles = {QStringLiteral("Dossaros.mdb"), QStringLiteral("Dossaros.mdw")};

// The whole failure message the run reports: the description from the engine or from a check,
// placed between a fixed lead and a restart request, with CRLF pairs between the parts.
QString compactFailedText(const QString& description)
{
    return QStringLiteral("Compacting the database was not successful. The orignal database is still intact. ") +
           description + QStringLiteral("\r\n\r\nExit and restart the program.");
}

// The child prints its result on a single line, so each CR and LF in the expected message becomes
// a backslash followed by a letter before the comparison.
QString escapedLineBreaks(QString text)
{
    return text.replace(QLatin1Char('\n'), QStringLiteral("\\n")).replace(QLatin1Char('\r'), QStringLiteral("\\r"));
}

// What the kill test compares: every row, summed up so that a lost or changed row shows.
QString digest(const TestProgramFolder& folder)
{
    // The aggregates give one result row; a lost row changes the count and a changed row moves a
    // sum or the maximum.
    return folder
        .rows(QStringLiteral("SELECT COUNT(*), SUM(Counter), SUM(LENGTH(Comments)), MAX(Comments) FROM Records"))
        .join(QLatin1Char('\n'));
}

// Reads what the committing child printed until it has told of `atLeast` commits in all.
bool waitForCommits(QProcess& child, QByteArray* output, int atLeast)
{
    // qWaitFor keeps calling the lambda until it returns true, and returns false after 30000 ms
    // without success.
    return QTest::qWaitFor(
        [&] {
            // The short wait lets the child's output arrive without a busy loop; output is
            // appended to, so the count covers everything gathered since the caller's buffer was
            // empty.
            child.waitForReadyRead(50);
            *output += child.readAllStandardOutput();
            // Every complete line counts, not only commit lines: a single "holding" line is enough
            // for atLeast = 1.
            return output->count('\n') >= atLeast;
        },
        30000);
}

// Counter -> the child's number n, from its complete "committed <Counter> <n>" lines.
QMap<qint64, QString> committedRows(const QByteArray& output)
{
    // A later line for the same Counter replaces the earlier one.
    QMap<qint64, QString> rows;
    QList<QByteArray> lines = output.split('\n');
    // The piece after the last newline is either empty or a line cut short by a kill; dropping it
    // keeps only complete lines.
    lines.removeLast();
    for (const QByteArray& line : std::as_const(lines)) {
        const QList<QByteArray> fields = line.split(' ');
        // Other lines, such as "holding", and lines with a different number of fields are skipped.
        if (fields.size() == 3 && fields[0] == "committed") {
            rows.insert(fields[1].toLongLong(), QString::fromLatin1(fields[2]));
        }
    }
    return rows;
}

} // namespace

class TestCompact : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A workspace left open by a previous slot would make a run fail with "The database is still
    // open.", so each slot starts with it closed.
    void init() { Engine::instance().closeWorkspace(); }

    void compactionKeepsEveryRow()
    {
        TestProgramFolder folder;
        // Counter 600 is divisible by 3 and is deleted below, so the largest remaining number is
        // 599; the new row getting 601 rather than 600 shows the counter was not reset from the
        // remaining rows.
        QVERIFY(fillRecords(folder, 600));
        // Deleted rows leave free pages for the compaction to drop.
        QVERIFY(folder.exec(QStringLiteral("DELETE FROM Records WHERE Counter % 3 = 0")));
        const QString data = folder.databasePath();
        // The permissions are set explicitly so that the comparison after the run checks that the
        // rewritten file keeps them, rather than taking whatever a new file would get.
        QVERIFY(QFile::setPermissions(data, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser));
        const QFile::Permissions permissions = QFile::permissions(data);
        const QMap<qint64, QString> before = recordsOf(data);
        const QByteArray workgroup = fileBytes(folder.workgroupPath());
        const qint64 sizeBefore = QFileInfo(data).size();

        // The callback records each percentage reported; at the end they must start at 0, end at
        // 100 and never go down.
        QList<int> progress;
        QString message;
        QVERIFY(CompactDataFile(kBaseName, &message, [&progress](int percent) { progress << percent; }));
        QCOMPARE(message, QStringLiteral("Database successfully compacted."));

        QCOMPARE(recordsOf(data), before);
        // The file must be strictly smaller, because the rows deleted above leave free pages.
        QVERIFY(QFileInfo(data).size() < sizeBefore);
        QCOMPARE(folder.rows(QStringLiteral("PRAGMA integrity_check")), QStringList{QStringLiteral("ok")});
        QCOMPARE(folder.rows(QStringLiteral("PRAGMA user_version")),
                 QStringList{QString::number(data_files::kSchemaVersion)});
        QCOMPARE(QFile::permissions(data), permissions);
        QCOMPARE(fileBytes(folder.workgroupPath()), workgroup);
        // No temporary copy or journal is left beside the data file.
        QCOMPARE(folderFiles(folder), kDataFiles);
        EngineError error;
        QVERIFY2(OpenFilingDatabase(&error), qPrintable(error.description));
        // Numbers given out before the compaction are not given out again.
        QVERIFY(folder.exec(QStringLiteral("INSERT INTO Records (Folder_Owner) VALUES ('New')")));
        QCOMPARE(folder.count(QStringLiteral("SELECT MAX(Counter) FROM Records")), 601);

        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.first(), 0);
        QCOMPARE(progress.last(), 100);
        QVERIFY(std::is_sorted(progress.cbegin(), progress.cend()));
    }

    // The undo list keeps a scratch file of its own open for the whole run: it does not hold the data file.
    void compactsAfterAChangeKeptForUndo()
    {
        TestProgramFolder folder;
        QVERIFY(fillRecords(folder, 10));
        {
            // The block keeps the recording to the one AddFolderOwnerRow call; after it the
            // journal offers an undo, as the next check confirms.
            RecordedChange recording(migrationChange());
            QVERIFY(AddFolderOwnerRow(QStringLiteral("Zed")));
        }
        QVERIFY(!change_journal::undoDescription().isEmpty());
        QString message;
        QVERIFY2(CompactDataFile(kBaseName, &message), qPrintable(message));
        QCOMPARE(message, QStringLiteral("Database successfully compacted."));
        // The undo still removes 'Zed' after the compaction, so the change kept for undo works
        // against the rewritten file.
        QVERIFY(change_journal::undo());
        QCOMPARE(folder.count(QStringLiteral("SELECT COUNT(*) FROM Records WHERE Folder_Owner = 'Zed'")), 0);
        // Clearing the journal keeps this undo from reaching later slots.
        change_journal::clear();
    }

    void leftoverCopyIsDeletedFirst()
    {
        TestProgramFolder folder;
        QVERIFY(fillRecords(folder, 50));
        const QMap<qint64, QString> before = recordsOf(folder.databasePath());
        // What an interrupted run may leave: a half-written copy and a journal beside it.
        QVERIFY(writeFile(folder.filePath(QStringLiteral("~Dossaros.new")), QByteArray(5000, 'x')));
        QVERIFY(writeFile(folder.filePath(QStringLiteral("~Dossaros.new-journal")), QByteArray(512, 'j')));

        QString message;
        QVERIFY2(CompactDataFile(kBaseName, &message), qPrintable(message));
        QCOMPARE(recordsOf(folder.databasePath()), before);
        QCOMPARE(folderFiles(folder), kDataFiles);
    }

    void failedCompactionLeavesTheFileAlone_data()
    {
        // Each row gives the fault set up before the run, the base name passed to it, and the
        // description expected inside the failure message.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("baseName");
        QTest::addColumn<QString>("description");
        QTest::newRow("wrong database password")
            << QStringLiteral("password") << kBaseName << QStringLiteral("Not a valid password.");
        QTest::newRow("unknown account") << QStringLiteral("account") << kBaseName
                                         << QStringLiteral("Not a valid account name or password.");
        QTest::newRow("damaged pages") << QStringLiteral("damage") << kBaseName
                                       << QStringLiteral("database disk image is malformed");
        QTest::newRow("database still open")
            << QStringLiteral("open") << kBaseName << QStringLiteral("The database is still open.");
        QTest::newRow("data file missing")
            << QStringLiteral("missing") << kBaseName << QStringLiteral("unable to open database file");
        QTest::newRow("temporary name taken by a folder")
            << QStringLiteral("blocked") << kBaseName
            << QStringLiteral("The temporary file <folder>/~Dossaros.new cannot be deleted.");
        // The empty fault means no setup: the run refuses the base name itself.
        QTest::newRow("base name naming another folder")
            << QString() << QStringLiteral("../Dossaros") << QStringLiteral("Not a valid database name.");
    }
    void failedCompactionLeavesTheFileAlone()
    {
        QFETCH(QString, fault);
        QFETCH(QString, baseName);
        QFETCH(QString, description);
        TestProgramFolder folder;
        QVERIFY(fillRecords(folder, 400));
        std::unique_ptr<Database> open;
        // The password and account cases store a wrong setting, so the run cannot open the file.
        if (fault == QLatin1String("password")) {
            writeSetting(setting::DatabasePassword, QStringLiteral("guess"));
        } else if (fault == QLatin1String("account")) {
            writeSetting(setting::EngineUser, QStringLiteral("intruder"));
        } else if (fault == QLatin1String("damage")) {
            // The damaged page is a leaf from the middle of Records, not the first or last; with 6
            // leaves it is index 3.
            const QList<int> leaves = pagesOf(folder.databasePath(), QStringLiteral("Records"), QStringLiteral("leaf"));
            QVERIFY(leaves.size() > 4);
            QVERIFY(overwritePages(folder.databasePath(), {leaves.at(leaves.size() / 2)}));
        } else if (fault == QLatin1String("open")) {
            // The database stays open until the end of the slot, so it is open while the run is
            // attempted.
            open = OpenFilingDatabase(nullptr);
            QVERIFY(open);
        } else if (fault == QLatin1String("missing")) {
            QVERIFY(QFile::remove(folder.databasePath()));
        } else if (fault == QLatin1String("blocked")) {
            // A folder with content sits at the temporary copy's name, so the run cannot delete
            // it.
            QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("~Dossaros.new/inside")));
        }
        // The expected text carries the folder path in native separators, the form the message
        // uses.
        description.replace(QStringLiteral("<folder>"), QDir::toNativeSeparators(folder.path()));
        // The snapshots are taken after the fault is set up, so the comparisons test only what the
        // run itself did.
        const QByteArray data = fileBytes(folder.databasePath());
        const QByteArray workgroup = fileBytes(folder.workgroupPath());
        const QStringList files = folderFiles(folder);

        QString message;
        QVERIFY(!CompactDataFile(baseName, &message));
        QCOMPARE(message, compactFailedText(description));
        QCOMPARE(fileBytes(folder.databasePath()), data);
        QCOMPARE(fileBytes(folder.workgroupPath()), workgroup);
        QCOMPARE(folderFiles(folder), files);
    }

    void commitsOfAnotherConnectionAreKept_data()
    {
        QTest::addColumn<bool>("repair");
        QTest::newRow("compactions") << false;
        QTest::newRow("repairs of a damaged file") << true;
    }
    void commitsOfAnotherConnectionAreKept()
    {
        QFETCH(bool, repair);
        TestProgramFolder folder;
        // With 10000 rows a run takes long enough to overlap the child's commits; waiting for five
        // lines first ensures the child is committing before the first run.
        QVERIFY(fillRecords(folder, 10000));
        const QString data = folder.databasePath();
        QProcess child;
        child.start(QStringLiteral(MAINTENANCE_CHILD), {QStringLiteral("commit")});
        QVERIFY(child.waitForStarted());
        QByteArray output;
        QVERIFY(waitForCommits(child, &output, 5));

        int done = 0;
        for (int round = 0; round < 15; ++round) {
            if (repair) {
                // The first rows' page: the child only ever adds rows at the other end.
                const QList<int> leaves = pagesOf(data, QStringLiteral("Records"), QStringLiteral("leaf"));
                QVERIFY(!leaves.isEmpty());
                QVERIFY(overwritePages(data, {leaves.first()}));
            }
            QString message;
            // A successful repair must report the damage; a failed run is accepted only when it
            // was held up by the child's lock.
            if (repair ? RepairDataFile(kBaseName, &message) : CompactDataFile(kBaseName, &message)) {
                QVERIFY2(!repair || message.startsWith(QStringLiteral("The database was damaged.")),
                         qPrintable(message));
                ++done;
            } else {
                // Waiting for the other connection's lock may last longer than a run waits; that run leaves the
                // file as it was.
                QVERIFY2(message.contains(QStringLiteral("database is locked")), qPrintable(message));
            }
        }
        // At least 8 of the 15 runs must succeed, so a run that always gives up on the lock fails
        // the test.
        QVERIFY(done >= 8);
        // Commits go on after the last run.
        QVERIFY(waitForCommits(child, &output, static_cast<int>(output.count('\n')) + 5));
        child.kill();
        QVERIFY(child.waitForFinished(30000));
        // Output printed before the kill is kept; a line cut short is dropped by committedRows.
        output += child.readAllStandardOutput();

        const QMap<qint64, QString> committed = committedRows(output);
        QVERIFY(committed.size() >= 10);
        QMap<qint64, QString> stored;
        for (const QString& row :
             folder.rows(QStringLiteral("SELECT Counter, Comments FROM Records WHERE Folder_Owner = 'Committer'"))) {
            // The second section runs to the end of the text, so Comments that contain '|' stay
            // whole.
            stored.insert(row.section(QLatin1Char('|'), 0, 0).toLongLong(), row.section(QLatin1Char('|'), 1));
        }
        qsizetype lost = 0;
        for (auto it = committed.cbegin(); it != committed.cend(); ++it) {
            // A commit whose Counter is missing from the file reads back as an empty string and is
            // counted as lost, as is one with different Comments.
            lost += stored.value(it.key()) != it.value() ? 1 : 0;
        }
        QVERIFY2(lost == 0, qPrintable(QString::number(lost) + QStringLiteral(" of ") +
                                       QString::number(committed.size()) + QStringLiteral(" commits lost")));
        QCOMPARE(folder.rows(QStringLiteral("PRAGMA integrity_check")), QStringList{QStringLiteral("ok")});
    }

    // Another desk's transaction that holds the file longer than a statement's ordinary wait for a lock is waited
    // for, from the run's first read of the file to its write: the run succeeds after it, and its commit is kept.
    void aLongTransactionOfAnotherConnectionIsWaitedFor_data()
    {
        QTest::addColumn<bool>("repair");
        QTest::newRow("compaction") << false;
        QTest::newRow("repair of a damaged file") << true;
    }
    void aLongTransactionOfAnotherConnectionIsWaitedFor()
    {
        QFETCH(bool, repair);
        TestProgramFolder folder;
        QVERIFY(fillRecords(folder, 1000));
        if (repair) {
            const QList<int> leaves = pagesOf(folder.databasePath(), QStringLiteral("Records"), QStringLiteral("leaf"));
            QVERIFY(!leaves.isEmpty());
            QVERIFY(overwritePages(folder.databasePath(), {leaves.first()}));
        }
        QProcess child;
        // Once its transaction is open the child prints "holding"; the exact comparison also
        // confirms that nothing was committed yet.
        child.start(QStringLiteral(MAINTENANCE_CHILD), {QStringLiteral("hold"), QStringLiteral("10000")});
        QVERIFY(child.waitForStarted());
        QByteArray output;
        QVERIFY2(waitForCommits(child, &output, 1), output.constData());
        QCOMPARE(output, QByteArray("holding\n"));

        QString message;
        // The run waits for the child's transaction to end rather than failing on the lock, so it
        // must succeed.
        QVERIFY2(repair ? RepairDataFile(kBaseName, &message) : CompactDataFile(kBaseName, &message),
                 qPrintable(message));
        QVERIFY(child.waitForFinished(30000));
        output += child.readAllStandardOutput();
        const QMap<qint64, QString> committed = committedRows(output);
        // After the child finishes, its output must report exactly one commit, with the text
        // "held", and that row must be in the file after the run.
        QCOMPARE(committed.values(), QStringList{QStringLiteral("held")});
        QCOMPARE(folder.rows(QStringLiteral("SELECT Comments FROM Records WHERE Counter = ?"), {committed.firstKey()}),
                 QStringList{QStringLiteral("held")});
        QCOMPARE(folder.rows(QStringLiteral("PRAGMA integrity_check")), QStringList{QStringLiteral("ok")});
    }

    void readOnlyFolderLeavesTheFileAlone()
    {
        TestProgramFolder folder;
        QVERIFY(fillRecords(folder, 100));
        const QByteArray data = fileBytes(folder.databasePath());
        // The compaction runs in a child process whose folder cannot be written; the child prints
        // "failed|" followed by the escaped message.
        const auto child = folder.runWithReadOnlyFolder(QStringLiteral(MAINTENANCE_CHILD), {QStringLiteral("compact")});
        QVERIFY(child.finished);
        const QString output = child.output.trimmed();
        // The compaction's journal cannot be made beside the file.
        QCOMPARE(output, QStringLiteral("failed|") + escapedLineBreaks(compactFailedText(
                                                         QStringLiteral("attempt to write a readonly database"))));
        QCOMPARE(fileBytes(folder.databasePath()), data);
        QCOMPARE(folderFiles(folder), kDataFiles);
    }

    void killedCompactionNeverLosesTheFile()
    {
        TestProgramFolder folder;
        // Large enough that one compaction takes a while, so the kills land in all of its steps.
        QVERIFY(fillRecords(folder, 30000));
        const QString expected = digest(folder);
        QElapsedTimer timer;
        timer.start();
        QString message;
        QVERIFY2(CompactDataFile(kBaseName, &message), qPrintable(message));
        // One full run is timed, at least 20 ms, so the random wait below spans half a run to
        // three runs; with 20 ms it lies from 10 up to 59 ms.
        const int oneRun = static_cast<int>(qMax<qint64>(timer.elapsed(), 20));

        for (int round = 0; round < 15; ++round) {
            QProcess child;
            child.start(QStringLiteral(MAINTENANCE_CHILD), {QStringLiteral("loop")});
            QVERIFY(child.waitForStarted());
            QTest::qWait(QRandomGenerator::global()->bounded(oneRun / 2, oneRun * 3));
            child.kill();
            QVERIFY(child.waitForFinished(30000));
            // A kill ends the child with CrashExit; this also confirms the child had not already
            // exited by itself.
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);
            // The loop child prints "failed" for a run that failed before the kill, which fails
            // the test.
            QVERIFY2(!child.readAllStandardOutput().contains("failed"), "a compaction failed");

            // After every kill the data file must still exist, pass the integrity check and hold
            // the same rows.
            QVERIFY(QFileInfo::exists(folder.databasePath()));
            QCOMPARE(folder.rows(QStringLiteral("PRAGMA integrity_check")), QStringList{QStringLiteral("ok")});
            QCOMPARE(digest(folder), expected);
        }
        // A copy left by the last kill goes with the next compaction.
        QVERIFY2(CompactDataFile(kBaseName, &message), qPrintable(message));
        QCOMPARE(folderFiles(folder), kDataFiles);
        QCOMPARE(digest(folder), expected);
    }
};

// QTEST_GUILESS_MAIN sets up an application without widgets, which these tests do not use.
QTEST_GUILESS_MAIN(TestCompact)
#include "TestCompact.moc"
