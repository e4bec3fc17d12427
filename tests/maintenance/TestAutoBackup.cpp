/*
 * Tests the automatic backup. The table-driven cases call the rotation and naming functions
 * directly. The other cases build a TestProgramFolder, fill it with rows through the fixture
 * helpers, make a backup with a fixed Sunday clock, and then check the Backups folder's files,
 * modes and content. The read-only and full-disk failures run the maintenance child process and
 * check its exit code and its one-line output.
 */
#include "core/Settings.h"
#include "maintenance/AutoBackup.h"
#include "maintenance/BackupClock.h"
#include "maintenance/MaintenanceFixture.h"
#include "support/TestProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <sys/stat.h>

using namespace dossaro;
using namespace dossaro::test;

namespace {

// Builds an automatic backup's file name from a raw stamp, for cases that need a time other than
// noon or a stamp that does not parse as a date.
QString nameAt(const QString& stamp)
{
    return QStringLiteral("dossaros--auto--") + stamp + QStringLiteral(".mdb");
}

// One automatic backup a day at noon, from `first` to `last`.
QStringList daily(const QDate& first, const QDate& last)
{
    QStringList names;
    for (QDate day = first; day <= last; day = day.addDays(1)) {
        // Each day gives one name at 12:00, so a first day equal to the last gives one name and a
        // first day after the last gives none.
        names << autoBackupName(QDateTime(day, QTime(12, 0)), AutoBackupKind::Automatic);
    }
    return names;
}

// Noon backup names for the listed days, in the given order; rows use it for survivors that are
// not one continuous run of days.
QStringList noon(const QList<QDate>& days)
{
    QStringList names;
    for (const QDate& day : days) {
        names << autoBackupName(QDateTime(day, QTime(12, 0)), AutoBackupKind::Automatic);
    }
    return names;
}

// Sorts a copy, so comparisons ignore the order in which the rotation returns names.
QStringList sorted(QStringList names)
{
    names.sort();
    return names;
}

// Permission bits of the path itself. lstat does not follow a link, and the 07777 mask drops the
// file-type bits so the result compares with 0700 or 0600. The result is -1 when lstat fails, such
// as when nothing is there.
int modeOf(const QString& path)
{
    struct stat status = {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? static_cast<int>(status.st_mode & 07777) : -1;
}

// The fixed clock for every case, so stamps and week boundaries are known in advance; its stamp
// ends 18-00-00.
const QDateTime kSunday(QDate(2026, 12, 13), QTime(18, 0, 0));

// Hidden and system entries are included, so a leftover dot-named temporary file would show up in
// the comparisons.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class TestAutoBackup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the names found in the folder, the daily and weekly counts, and the names
    // that must survive; rotation() expects every other name to be returned for deletion.
    void rotation_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("dailyCount");
        QTest::addColumn<int>("weeklyCount");
        QTest::addColumn<QStringList>("kept");
        const QStringList three = daily(QDate(2026, 12, 11), QDate(2026, 12, 13));
        QTest::newRow("fewer than kept") << three << 7 << 4 << three;
        const QStringList oneDay = {
            nameAt(QStringLiteral("2026-12-13--08-00-00")), nameAt(QStringLiteral("2026-12-13--12-00-00")),
            nameAt(QStringLiteral("2026-12-13--18-00-00")), nameAt(QStringLiteral("2026-12-12--10-00-00"))};
        // Three backups on the newest day and one the day before, all in one week. Two of the four
        // survive: the 18:00 one, because a day keeps only its newest, and the earlier day's
        // single backup.
        QTest::newRow("the newest of a day") << oneDay << 7 << 4 << QStringList{oneDay.at(2), oneDay.at(3)};
        const QStringList sameSecond = {nameAt(QStringLiteral("2026-12-13--18-00-00")),
                                        QStringLiteral("dossaros--auto--2026-12-13--18-00-00 (2).mdb")};
        // With equal stamps the numbered (2) copy counts as the newer and survives, and the plain
        // name is deleted.
        QTest::newRow("two of the same second") << sameSecond << 7 << 4 << QStringList{sameSecond.at(1)};
        // Week 50 is 7 to 13 December, 49 ends on the 6th, 48 on 29 November, 47 on the 22nd.
        QTest::newRow("seven days and four weeks")
            << daily(QDate(2026, 11, 1), QDate(2026, 12, 13)) << 7 << 4
            << daily(QDate(2026, 12, 7), QDate(2026, 12, 13)) +
                   noon({QDate(2026, 12, 6), QDate(2026, 11, 29), QDate(2026, 11, 22)});
        // The row above keeps 10 of its 43 names: seven dailies plus three weekly picks, since the
        // newest week's pick is already a daily. Here, with no dailies, only the newest noon
        // backup of each of the last two weeks stays.
        QTest::newRow("weeks only") << daily(QDate(2026, 12, 1), QDate(2026, 12, 13)) << 0 << 2
                                    << noon({QDate(2026, 12, 13), QDate(2026, 12, 6)});
        // 28 December 2026 to 3 January 2027 is one week (53 of 2026).
        QTest::newRow("a week across the new year")
            << noon({QDate(2026, 12, 27), QDate(2026, 12, 28), QDate(2027, 1, 2), QDate(2027, 1, 4)}) << 0 << 2
            << noon({QDate(2027, 1, 4), QDate(2027, 1, 2)});
        // The row above shows weeks keyed by ISO week and its year. The newest backup of the week
        // that spans the new year survives even though an older day of that same week falls in the
        // other calendar year.
        QTest::newRow("days only") << daily(QDate(2026, 12, 1), QDate(2026, 12, 13)) << 2 << 0
                                   << noon({QDate(2026, 12, 13), QDate(2026, 12, 12)});
        // Zero for both counts deletes every automatic backup.
        QTest::newRow("nothing kept") << three << 0 << 0 << QStringList{};
        // Names close to the pattern that must never match: another kind, a version-style backup,
        // an unrelated file, an impossible date, a different case, an extra suffix, an extra
        // leading character and a hidden temporary file.
        const QStringList others = {QStringLiteral("dossaros--before-restore--2020-01-01--00-00-00.mdb"),
                                    QStringLiteral("dossaros--Ver 3.0--12-01-2026--08-00-00.mdb"),
                                    QStringLiteral("notes.txt"),
                                    QStringLiteral("dossaros--auto--2020-13-45--00-00-00.mdb"),
                                    QStringLiteral("Dossaros--auto--2020-01-01--00-00-00.mdb"),
                                    QStringLiteral("dossaros--auto--2020-01-01--00-00-00.mdb.part"),
                                    QStringLiteral("xdossaros--auto--2020-01-01--00-00-00.mdb"),
                                    QStringLiteral(".dossaros-backup-abc.part")};
        // Even with nothing to keep, only the three real automatic backups are returned, and every
        // one of these names stays.
        QTest::newRow("other names never") << others + three << 0 << 0 << others;
    }
    void rotation()
    {
        QFETCH(QStringList, names);
        QFETCH(int, dailyCount);
        QFETCH(int, weeklyCount);
        QFETCH(QStringList, kept);
        // Everything not listed as kept is expected to be returned; both sides are sorted before
        // the comparison.
        QStringList expected;
        for (const QString& name : names) {
            if (!kept.contains(name)) {
                expected << name;
            }
        }
        QCOMPARE(sorted(backupsToRotate(names, dailyCount, weeklyCount)), sorted(expected));
    }

    void names()
    {
        // A name is the kind's word plus the stamp yyyy-MM-dd--HH-mm-ss and .mdb. Parsing accepts
        // a numbered (n) copy, and by default only the automatic kind, so a before-restore name
        // gives no time unless its kind is passed.
        QCOMPARE(autoBackupName(kSunday, AutoBackupKind::Automatic),
                 QStringLiteral("dossaros--auto--2026-12-13--18-00-00.mdb"));
        QCOMPARE(autoBackupName(kSunday, AutoBackupKind::BeforeRestore),
                 QStringLiteral("dossaros--before-restore--2026-12-13--18-00-00.mdb"));
        QCOMPARE(autoBackupTime(QStringLiteral("dossaros--auto--2026-12-13--18-00-00 (3).mdb")), kSunday);
        QVERIFY(!autoBackupTime(QStringLiteral("dossaros--before-restore--2026-12-13--18-00-00.mdb")));
        QCOMPARE(autoBackupTime(QStringLiteral("dossaros--before-restore--2026-12-13--18-00-00.mdb"),
                                AutoBackupKind::BeforeRestore),
                 kSunday);
    }

    // The copy is the database's content, checked, private to its owner in a folder private to its owner; the
    // rotation then keeps what it should.
    void backupIsPrivateVerifiedAndRotated()
    {
        TestProgramFolder folder;
        // 500 rows, so the copy is a real database whose records can be compared.
        QVERIFY(fillRecords(folder, 500));
        const QString backups = backupsFolder();
        QCOMPARE(backups, folder.filePath(QStringLiteral("Backups")));
        QVERIFY(QDir().mkpath(backups));
        // In Qt's flags this value grants the group and others read and traverse access; the
        // backup must narrow the folder to its owner, which modeOf checks as 0700.
        QVERIFY(QFile::setPermissions(backups, QFile::Permissions(0x7755)));
        // Forty-two placeholder files, one per day before the Sunday. The rotation goes by name
        // only, so their content does not matter.
        for (const QString& old : daily(QDate(2026, 11, 1), QDate(2026, 12, 12))) {
            QVERIFY(writeFile(QDir(backups).filePath(old), QByteArray("old")));
        }
        const AutoBackupResult result = makeAutomaticBackup(clockAt(kSunday));
        QVERIFY2(result.ok, qPrintable(result.message));
        QCOMPARE(result.path, QDir(backups).filePath(QStringLiteral("dossaros--auto--2026-12-13--18-00-00.mdb")));
        QCOMPARE(modeOf(backups), 0700);
        QCOMPARE(modeOf(result.path), 0600);
        // The copy holds the same rows as the source, read without the engine's login.
        QCOMPARE(recordsOf(result.path), recordsOf(folder.databasePath()));
        // Ten files remain. The new Sunday backup and the six days before it are the seven dailies
        // and also cover the newest week, so three older week-ends survive as the other weekly
        // picks.
        QCOMPARE(filesIn(backups), sorted(daily(QDate(2026, 12, 7), QDate(2026, 12, 12)) +
                                          noon({QDate(2026, 12, 6), QDate(2026, 11, 29), QDate(2026, 11, 22)}) +
                                          QStringList{QFileInfo(result.path).fileName()}));

        // A second one of the same second takes a free name; the counts come from the settings.
        writeSetting(setting::BackupsDaily, QStringLiteral("1"));
        // One daily and no weekly, read from the settings, make the next backup keep only the
        // newest file.
        writeSetting(setting::BackupsWeekly, QStringLiteral("0"));
        const AutoBackupResult second = makeAutomaticBackup(clockAt(kSunday));
        QVERIFY2(second.ok, qPrintable(second.message));
        // The first Sunday backup has the same stamp, so the new one is named (2). Counting as the
        // newer, it is the only survivor of everything in the folder.
        QCOMPARE(filesIn(backups), QStringList{QStringLiteral("dossaros--auto--2026-12-13--18-00-00 (2).mdb")});
    }

    // Rotation deletes only regular files of its own pattern: a link of that name, and what it leads to, stay.
    void rotationLeavesLinksAndOtherFiles()
    {
        TestProgramFolder folder;
        QTemporaryDir elsewhere;
        const QString precious = elsewhere.filePath(QStringLiteral("precious.mdb"));
        QVERIFY(writeFile(precious, QByteArray("precious")));
        const QString backups = backupsFolder();
        QVERIFY(QDir().mkpath(backups));
        // A link under an automatic backup's name with an old stamp, which a rotation keeping one
        // daily would otherwise delete.
        const QString link = QDir(backups).filePath(nameAt(QStringLiteral("2020-01-01--00-00-00")));
        QVERIFY(QFile::link(precious, link));
        const QString other = QDir(backups).filePath(QStringLiteral("notes.txt"));
        QVERIFY(writeFile(other, QByteArray("notes")));
        // The counts in the options are used here in place of the settings.
        AutoBackupOptions options = clockAt(kSunday);
        options.daily = 1;
        options.weekly = 0;
        QVERIFY(makeAutomaticBackup(options).ok);
        // The link itself is still there, and its target's content is untouched.
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(fileBytes(precious), QByteArray("precious"));
        QCOMPARE(fileBytes(other), QByteArray("notes"));
    }

    // A Backups folder planted as a link is never followed: nothing is written where it leads, nothing else changes.
    void linkedFolderIsRefused()
    {
        TestProgramFolder folder;
        QVERIFY(fillRecords(folder, 50));
        QTemporaryDir elsewhere;
        // Backups is made a link to a temporary folder before any backup is attempted.
        QVERIFY(QFile::link(elsewhere.path(), backupsFolder()));
        // The database's bytes are kept to show that the refused backup leaves the source
        // untouched.
        const QByteArray data = fileBytes(folder.databasePath());
        const AutoBackupResult result = makeAutomaticBackup(clockAt(kSunday));
        QVERIFY(!result.ok);
        QCOMPARE(result.message, QStringLiteral("The automatic backup of the database was not made: the folder ") +
                                     backupsFolder() +
                                     QStringLiteral(" is a symbolic link, which is not followed; remove it and a "
                                                    "folder is made in its place."));
        QCOMPARE(filesIn(elsewhere.path()), QStringList{});
        QVERIFY(QFileInfo(backupsFolder()).isSymLink());
        QCOMPARE(fileBytes(folder.databasePath()), data);
        // Not a folder at all.
        QVERIFY(QFile::remove(backupsFolder()));
        QVERIFY(writeFile(backupsFolder(), QByteArray("a file")));
        // A regular file in the folder's place gets its own message.
        QVERIFY(makeAutomaticBackup(clockAt(kSunday)).message.endsWith(QStringLiteral(" is not a folder.")));
    }

    // A copy that fails the integrity check is not kept, and no partial file stays.
    void damagedCopyIsNotKept()
    {
        TestProgramFolder folder;
        // 3000 rows, so the Records table spans several leaf pages; the next check requires more
        // than three.
        QVERIFY(fillRecords(folder, 3000));
        const QList<int> leaves = pagesOf(folder.databasePath(), QStringLiteral("Records"), QStringLiteral("leaf"));
        QVERIFY(leaves.size() > 3);
        // The damage to one leaf carries into the copy, so the copy's integrity check fails.
        QVERIFY(overwritePages(folder.databasePath(), {leaves.at(1)}));
        const AutoBackupResult result = makeAutomaticBackup(clockAt(kSunday));
        QVERIFY(!result.ok);
        QVERIFY2(result.message.contains(QStringLiteral("the copy failed the integrity check")),
                 qPrintable(result.message));
        // The Backups folder is empty afterwards, hidden temporary files included.
        QCOMPARE(filesIn(backupsFolder()), QStringList{});
    }

    // Where nothing can be written (a read-only program folder, a read-only Backups folder, a full disk) the
    // backup says why and leaves nothing behind.
    void unwritablePlacesSayWhy_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason");
        // Each row names a fault and a part of the failure message it must produce.
        QTest::newRow("read-only program folder") << QStringLiteral("program") << QStringLiteral(" cannot be made (");
        QTest::newRow("read-only Backups folder")
            << QStringLiteral("backups") << QStringLiteral("the file cannot be written in ");
        QTest::newRow("full disk") << QStringLiteral("full") << QStringLiteral("database or disk is full");
    }
    void unwritablePlacesSayWhy()
    {
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        TestProgramFolder folder;
        QVERIFY(fillRecords(folder, 3000));
        const QByteArray data = fileBytes(folder.databasePath());
        TestProgramFolder::ChildResult child;
        // The full-disk case runs the child with half the database's size as its second argument,
        // so the copy cannot fit; the folders stay writable.
        if (fault == QLatin1String("full")) {
            QProcess process;
            process.start(QStringLiteral(MAINTENANCE_CHILD),
                          {QStringLiteral("autobackup"), QString::number(QFileInfo(folder.databasePath()).size() / 2)});
            QVERIFY(process.waitForFinished(60000));
            // Exit status, code and output are copied into a ChildResult, so both paths share the
            // checks below.
            child.finished = process.exitStatus() == QProcess::NormalExit;
            child.exitCode = process.exitCode();
            child.output = QString::fromUtf8(process.readAllStandardOutput());
        } else {
            if (fault == QLatin1String("backups")) {
                QVERIFY(QDir().mkpath(backupsFolder()));
                // Read and traverse only, for every class of user, so the folder exists but no
                // file can be written in it.
                QVERIFY(QFile::setPermissions(backupsFolder(), QFile::Permissions(0x5555)));
            }
            child = folder.runWithReadOnlyFolder(QStringLiteral(MAINTENANCE_CHILD), {QStringLiteral("autobackup")});
            // Gives the owner access back so the test folder can be listed and removed. In the
            // program case the folder may not exist, and the result is not checked.
            QFile::setPermissions(backupsFolder(), QFile::Permissions(0x7700));
        }
        QVERIFY(child.finished);
        QCOMPARE(child.exitCode, 1);
        // The child prints failed| and the message on one line and exits with code 1.
        QVERIFY2(child.output.startsWith(QStringLiteral("failed|The automatic backup of the database was not made: ")),
                 qPrintable(child.output));
        QVERIFY2(child.output.contains(reason), qPrintable(child.output));
        QCOMPARE(filesIn(backupsFolder()), QStringList{});
        // Whatever fails, the database file itself is unchanged byte for byte.
        QCOMPARE(fileBytes(folder.databasePath()), data);
    }

    void due_data()
    {
        // hoursAgo is the age of the only automatic backup relative to the Sunday clock, or -1 for
        // none.
        QTest::addColumn<int>("hoursAgo");
        QTest::addColumn<int>("dailyCount");
        QTest::addColumn<int>("weeklyCount");
        QTest::addColumn<bool>("due");
        QTest::newRow("none yet") << -1 << 7 << 4 << true;
        QTest::newRow("an hour old") << 1 << 7 << 4 << false;
        QTest::newRow("23 hours old") << 23 << 7 << 4 << false;
        // 23 hours is not due and 25 hours is, so the threshold lies between them.
        QTest::newRow("25 hours old") << 25 << 7 << 4 << true;
        QTest::newRow("a week old") << 24 * 7 << 7 << 4 << true;
        QTest::newRow("weeks only") << 25 << 0 << 4 << true;
        // Both counts zero turn backups off, so none is due even when no backup exists.
        QTest::newRow("off") << 25 << 0 << 0 << false;
        QTest::newRow("off, none yet") << -1 << 0 << 0 << false;
    }
    void due()
    {
        QFETCH(int, hoursAgo);
        QFETCH(int, dailyCount);
        QFETCH(int, weeklyCount);
        QFETCH(bool, due);
        QTemporaryDir backups;
        if (hoursAgo >= 0) {
            QVERIFY(
                writeFile(QDir(backups.path())
                              .filePath(autoBackupName(kSunday.addSecs(-3600LL * hoursAgo), AutoBackupKind::Automatic)),
                          QByteArray("x")));
        }
        // Neither a copy kept before a restore nor another file counts.
        QVERIFY(writeFile(QDir(backups.path()).filePath(autoBackupName(kSunday, AutoBackupKind::BeforeRestore)),
                          QByteArray("x")));
        // The options point at the temporary folder, so the program's own Backups folder is not
        // consulted.
        AutoBackupOptions options = clockAt(kSunday);
        options.folder = backups.path();
        options.daily = dailyCount;
        options.weekly = weeklyCount;
        QCOMPARE(isAutomaticBackupDue(options), due);
        // Backups are on as soon as either count is positive.
        QCOMPARE(automaticBackupsOn(options), dailyCount + weeklyCount > 0);
    }

    void problemIsToldOnce()
    {
        TestProgramFolder folder;
        // Nothing is kept at first. A kept problem is handed out only by the first take, which
        // clears it.
        QCOMPARE(takeBackupProblem(), QString());
        keepBackupProblem(QStringLiteral("The disk is full."));
        QCOMPARE(takeBackupProblem(), QStringLiteral("The disk is full."));
        QCOMPARE(takeBackupProblem(), QString());
    }
};

// No widgets are needed here, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestAutoBackup)
#include "TestAutoBackup.moc"
