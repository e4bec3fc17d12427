/*
 * Checks how a record's document link is read from the Records table, how FILETIME pairs and a
 * file's own times become dates, and how OpenLinkedFile opens a linked file and words each
 * failure. Link tests change rows of a fresh program folder and then call ReadDocumentLink on a
 * RecordData, checking both the record and the messages shown. Opening tests use a temporary file
 * whose name has quotes, spaces and shell characters, with the desktop opener, QDesktopServices or
 * a chooser callback taking the place of a real program. One test reruns this executable as
 * another user, and the environment variable below tells that run apart.
 */
#include "db/RecordFixture.h"
#include "links/DesktopOpener.h"
#include "links/DocumentLinks.h"
#include "support/FakeOpener.h"
#include "support/UrlCatcher.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <unistd.h>

using namespace dossaro;
using namespace dossaro::test;

namespace {

// When set, it holds the path the child run must be refused; init and cleanup then leave the
// program folder alone, and the access test takes its child branch.
const char* const kDeniedFileVariable = "DOSSARO_TEST_DENIED_FILE";

// A record for document d1, dated 2 January 2020, matching the row that the link tests update
// through Document = 'd1'.
RecordData documentD1()
{
    return document(QStringLiteral("A/B/H/F/d1"), QDate(2020, 1, 2), QStringLiteral("YES"), QStringLiteral("c1"));
}

// Time parts default to midnight, so utc(1601, 1, 1) is the start of the FILETIME epoch.
QDateTime utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
}

} // namespace

class TestDocumentLinks : public QObject, RecordTestBase
{
    Q_OBJECT

    void storeLink(const QString& where)
    {
        // Fills every link column of the rows picked by `where`, which is appended after WHERE as
        // raw SQL; only the path goes in as a bound parameter.
        QVERIFY(folder().exec(
            QStringLiteral("UPDATE Records SET Document_Link_HadDocumentLink = 1, Document_Link = ?,"
                           " Document_Link_CreationDate = '2004-05-25T01:32:17', Document_Link_LastAccessDate = "
                           "'2004-05-26T08:00:00', Document_Link_LastModified = '2004-05-25T02:00:00',"
                           " Document_Link_Type = 'PDF ch35 1', Document_Link_Size = 1234, Document_Link_Directory ="
                           " '/home/och39neil', Document_Link_IsReadOnly = 1, Document_Link_IsArchived = 1,"
                           " Document_Link_IsHidden = 1 WHERE ") +
                where,
            {QStringLiteral("/home/och39neil/scan.pdf")}));
    }

private Q_SLOTS:
    // The run as another user (below) needs no program folder, and may not reach the build's files.
    void init()
    {
        // The child run as another user has no program folder to set up, and setting one up may
        // need files it cannot reach.
        if (qEnvironmentVariableIsEmpty(kDeniedFileVariable)) {
            setUpFolder();
        }
    }
    void cleanup()
    {
        if (qEnvironmentVariableIsEmpty(kDeniedFileVariable)) {
            tearDownFolder();
        }
    }

    void readDocumentLinkFillsTheLinkPart()
    {
        // The stored path, type and directory differ from the text expected back below, so this
        // also checks that the read turns the stored form into the one the record holds.
        storeLink(QStringLiteral("Document = 'd1'"));
        // The name is given in a different letter case from the stored row, and its link is still
        // found.
        RecordData record = document(QStringLiteral("a/b/h/f/D1"), QDate(2020, 1, 2), QStringLiteral("YES"), QString());
        ReadDocumentLink(record);
        // A successful read shows no message.
        QCOMPARE(messages().count(), 0);
        QVERIFY(record.Link.HadDocumentLink);
        QCOMPARE(record.Document_Link, QStringLiteral("/home/o'neil/scan.pdf"));
        QCOMPARE(record.Link.CreationDate, QDateTime(QDate(2004, 5, 25), QTime(1, 32, 17)));
        QCOMPARE(record.Link.LastAccessDate, QDateTime(QDate(2004, 5, 26), QTime(8, 0)));
        QCOMPARE(record.Link.LastModified, QDateTime(QDate(2004, 5, 25), QTime(2, 0)));
        QCOMPARE(record.Link.Type, QStringLiteral("PDF # 1"));
        QCOMPARE(record.Link.Size, 1234);
        QCOMPARE(record.Link.Directory, QStringLiteral("/home/o'neil"));
        QVERIFY(record.Link.IsReadOnly && record.Link.IsArchived && record.Link.IsHidden);
        // Attributes that storeLink leaves unset stay false.
        QVERIFY(!record.Link.IsNormal && !record.Link.IsDirectory && !record.Link.IsCompressed &&
                !record.Link.IsTemporary && !record.Link.IsSystem);
    }

    void readDocumentLinkCutsThePathTo255Characters()
    {
        // A 300-character path is stored so that the 255-character limit is crossed.
        QVERIFY(folder().exec(QStringLiteral("UPDATE Records SET Document_Link_HadDocumentLink = 1, Document_Link = ?"
                                             " WHERE Document = 'd1'"),
                              {QString(300, QLatin1Char('p'))}));
        RecordData record = documentD1();
        ReadDocumentLink(record);
        QCOMPARE(record.Document_Link, QString(255, QLatin1Char('p')));
    }

    void withoutTheFlagOnlyTheFlagIsRead()
    {
        storeLink(QStringLiteral("Document = 'd1'"));
        // Clears the flag on every row, so d1 keeps its other link columns but reads as having no
        // link.
        QVERIFY(folder().exec(QStringLiteral("UPDATE Records SET Document_Link_HadDocumentLink = 0")));
        RecordData record = documentD1();
        record.Link.HadDocumentLink = true;
        record.Document_Link = QStringLiteral("as before");
        // The record starts with a flag and a path, so the test shows that only the flag is
        // overwritten.
        ReadDocumentLink(record);
        QVERIFY(!record.Link.HadDocumentLink);
        // Document_Link keeps its old value and Size stays 0, because without the flag nothing
        // else is copied.
        QCOMPARE(record.Document_Link, QStringLiteral("as before"));
        QCOMPARE(record.Link.Size, 0);
    }

    void theFirstRowOfTheNameIsRead()
    {
        // Adds a second row with d1's path and name; the link is then stored only on the row with
        // Counter 11.
        addRow(folder(), QStringLiteral("A/B/H/F/d1"), QDate(2021, 1, 1), QStringLiteral("NO"),
               QStringLiteral("other"));
        storeLink(QStringLiteral("Counter = 11"));
        RecordData record = documentD1();
        ReadDocumentLink(record);
        // The record comes back without a link, so the row with Counter 11 is not the one that was
        // read.
        QVERIFY(!record.Link.HadDocumentLink);
    }

    void aFailedReadLeavesTheRecordAsItWas_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("description");
        // Each row damages the table in one way, paired with text that the message must contain.
        QTest::newRow("missing column") << QStringLiteral("ALTER TABLE Records DROP COLUMN Document_Link")
                                        << QStringLiteral("Document_Link");
        QTest::newRow("no such document")
            << QStringLiteral("DELETE FROM Records WHERE Document = 'd1'") << QStringLiteral("No current record.");
    }
    void aFailedReadLeavesTheRecordAsItWas()
    {
        QFETCH(QString, damage);
        QFETCH(QString, description);
        storeLink(QStringLiteral("Document = 'd1'"));
        QVERIFY(folder().exec(QStringLiteral("DROP INDEX IF EXISTS Records_Path")));
        QVERIFY(folder().exec(damage));
        RecordData record = documentD1();
        // On any failure the record is left cleared rather than half filled.
        ReadDocumentLink(record);
        QVERIFY(!record.Link.HadDocumentLink);
        QVERIFY(record.Document_Link.isEmpty());
        // Exactly one critical message is shown, with a fixed title, a fixed first line and the
        // engine's description after it.
        QCOMPARE(messages().count(), 1);
        QCOMPARE(messages().last().title, QStringLiteral("Error!."));
        QCOMPARE(messages().last().icon, MessageIcon::Critical);
        QVERIFY(messages().last().text.startsWith(
            QStringLiteral("The Program encountered an error while accessing the database.\r\n")));
        QVERIFY2(messages().last().text.contains(description), qPrintable(messages().last().text));
    }

    void fileTimeToDate_data()
    {
        // The low and high halves form a count of 100-nanosecond ticks since 1 January 1601 UTC.
        QTest::addColumn<quint32>("low");
        QTest::addColumn<quint32>("high");
        QTest::addColumn<QDateTime>("date");
        QTest::newRow("zero is the first of January 1601") << 0u << 0u << utc(1601, 1, 1);
        // 0xC9 × 2^32 + 0x2A69C000 = 864,000,000,000 ticks, which is 86,400 seconds.
        QTest::newRow("864,000,000,000 is one day") << 0x2A69C000u << 0xC9u << utc(1601, 1, 2);
        // 0x80000000 ticks is 214.75 seconds, or 3 min 34.75 s, rounded to 35 s; read as signed it
        // would be negative.
        QTest::newRow("low half with its top bit set is unsigned") << 0x80000000u << 0u << utc(1601, 1, 1, 0, 3, 35);
        // 0xC × 2^32 + 0x92A69C00 = 54,000,000,000 ticks, which is 1.5 hours: this is taken as 2
        // hours minus 30 minutes.
        QTest::newRow("an hour and a half: hours round up, the rest is negative")
            << 0x92A69C00u << 0xCu << utc(1601, 1, 1, 1, 30);
        // 0x14 × 2^32 + 0xF46B0400 = 90,000,000,000 ticks, which is 2.5 hours: the hours round to
        // 2 and 30 minutes are added.
        QTest::newRow("two hours and a half: hours round to even") << 0xF46B0400u << 0x14u << utc(1601, 1, 1, 2, 30);
        // 5,000,000 ticks is 0.5 s, which rounds to the even 0.
        QTest::newRow("half a second rounds to even, down") << 5000000u << 0u << utc(1601, 1, 1);
        // 15,000,000 ticks is 1.5 s, which rounds to the even 2.
        QTest::newRow("one and a half seconds round to even, up") << 15000000u << 0u << utc(1601, 1, 1, 0, 0, 2);
        // 2^56 ticks, with nothing in the low half.
        QTest::newRow("high half") << 0u << 0x01000000u << utc(1829, 5, 5, 23, 50, 4);
        QTest::newRow("a time of 2004") << 489088640u << 29639160u << utc(2004, 5, 25, 1, 32, 17);
    }
    void fileTimeToDate()
    {
        QFETCH(quint32, low);
        QFETCH(quint32, high);
        QFETCH(QDateTime, date);
        QCOMPARE(FileTimeToDate(FileTime{low, high}), date);
    }

    void getFileTimesReadsTheThreeTimes()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("scan.pdf")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
        QVERIFY(file.flush());
        // Only the modification and access times can be set from here; the creation time is
        // whatever the file system keeps.
        QVERIFY(file.setFileTime(utc(2004, 5, 25, 1, 32, 17), QFileDevice::FileModificationTime));
        QVERIFY(file.setFileTime(utc(2004, 5, 26, 8, 0, 0), QFileDevice::FileAccessTime));
        file.close();

        QDateTime creation, lastAccess, lastWrite;
        // With false as the last argument, the times come back in UTC.
        QVERIFY(GetFileTimes(file.fileName(), &creation, &lastAccess, &lastWrite, false));
        QCOMPARE(lastWrite, utc(2004, 5, 25, 1, 32, 17));
        QCOMPARE(lastAccess, utc(2004, 5, 26, 8, 0, 0));
        // Where the file system keeps no creation time the last write stands in for it.
        QVERIFY(creation.isValid());
        QCOMPARE(lastWrite.timeSpec(), Qt::UTC);

        // With true, the same instants come back in local time: they still compare equal to the
        // UTC value, and the time of day is the local one.
        QVERIFY(GetFileTimes(file.fileName(), &creation, &lastAccess, &lastWrite, true));
        QCOMPARE(lastWrite.timeSpec(), Qt::LocalTime);
        QCOMPARE(lastWrite, utc(2004, 5, 25, 1, 32, 17));
        QCOMPARE(lastWrite.time(), utc(2004, 5, 25, 1, 32, 17).toLocalTime().time());
    }

    void getFileTimesOfWhatCannotBeOpened_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing file") << QStringLiteral("missing.pdf");
        // An empty name makes dir.filePath point at the folder itself.
        QTest::newRow("a folder") << QString();
    }
    void getFileTimesOfWhatCannotBeOpened()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QDateTime untouched = utc(1999, 9, 9);
        QDateTime creation = untouched, lastAccess = untouched, lastWrite = untouched;
        // On failure none of the three outputs is written.
        QVERIFY(!GetFileTimes(dir.filePath(name), &creation, &lastAccess, &lastWrite, false));
        QCOMPARE(creation, untouched);
        QCOMPARE(lastAccess, untouched);
        QCOMPARE(lastWrite, untouched);
    }

    void openLinkedFileOpensALocalFileUrl()
    {
        QTemporaryDir dir;
        // Characters that would break a command line or a hand-made URL.
        const QString path = dir.filePath(QStringLiteral("it's a \"scan\" #1 50% & $(rm -rf).pdf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        // Where the desktop has no opener command, QDesktopServices is asked; this records what it was asked to open.
        const FakeOpener noOpenerCommand(0, {}, false);
        UrlCatcher opener;
        // The file URL handler catches the call that would otherwise start a program, so the test
        // opens nothing for real.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &opener, "open");
        QString error = QStringLiteral("not cleared");
        const bool opened = OpenLinkedFile(path, &error);
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QVERIFY(opened);
        QVERIFY(error.isEmpty());
        // Exactly one URL is opened, and it converts back to the same path, so none of the special
        // characters were lost or escaped twice.
        QCOMPARE(opener.opened, QList<QUrl>{QUrl::fromLocalFile(path)});
        QCOMPARE(opener.opened.first().toLocalFile(), path);
    }

    // The desktop's opener command is run on the file and its answer waited for: a failure is reported, not taken
    // for success.
    void theOpenersAnswerDecides_data()
    {
        // Each row gives an exit code and error output for the fake opener, what the chooser
        // callback answers, and the error OpenLinkedFile should report.
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("said"); // on its error output
        QTest::addColumn<bool>("chooser");    // whether the desktop shows its chooser of a program
        QTest::addColumn<QString>("reason");  // empty: opened
        QTest::newRow("opened") << 0 << QByteArray() << false << QString();
        // Exit code 3 leads to the chooser: if it shows nothing, the file counts as having no
        // association.
        QTest::newRow("no program, no chooser") << 3 << QByteArray("xdg-open: no method available") << false
                                                << QStringLiteral("No association for file extension.");
        QTest::newRow("no program, the chooser shown") << 3 << QByteArray() << true << QString();
        // With exit code 4 and error output, that output becomes the reason, and the chooser is
        // not consulted.
        QTest::newRow("failed, saying why")
            << 4 << QByteArray("gio: No application is registered as handling this file") << true
            << QStringLiteral("gio: No application is registered as handling this file");
        QTest::newRow("failed without a word") << 4 << QByteArray() << false << QStringLiteral("Unknown error.");
        // Exit code 2 is reported as a missing file.
        QTest::newRow("the file went meanwhile") << 2 << QByteArray() << false << QStringLiteral("File not found.");
    }
    void theOpenersAnswerDecides()
    {
        QFETCH(int, exitCode);
        QFETCH(QByteArray, said);
        QFETCH(bool, chooser);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("it's a \"scan\" #1 50% & $(rm -rf).xyz"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // The fake opener answers every run with these values.
        const FakeOpener opener(exitCode, said);
        QStringList chosen;
        QString error = QStringLiteral("not cleared");
        const bool opened = OpenLinkedFile(path, &error, [&](const QString& given) {
            chosen << given;
            return chooser;
        });
        // The call succeeds exactly when no reason is expected, and a success clears the error it
        // was given.
        QCOMPARE(opened, reason.isEmpty());
        QCOMPARE(error, reason);
        // The opener gets the path as its only argument, with no quoting added.
        QCOMPARE(opener.arguments(), QStringList{path});
        // The chooser is asked, with the same path, only after exit code 3.
        QCOMPARE(chosen, exitCode == 3 ? QStringList{path} : QStringList());
    }

    void anOpenerStillRunningHasOpenedTheFile()
    {
        QTemporaryDir dir;
        const QString program = dir.filePath(QStringLiteral("opener"));
        QFile script(program);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // Like a plain desktop's xdg-open, which waits for the program it started.
        script.write("#!/bin/sh\nexec sleep 2\n");
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QElapsedTimer clock;
        clock.start();
        // runOpener waits 100 ms for a script that sleeps for 2 s.
        const OpenerAnswer answer = runOpener(program, dir.filePath(QStringLiteral("scan.pdf")), 100);
        // The answer comes well before the script ends, so the call does not wait for the program
        // it started.
        QVERIFY(clock.elapsed() < 1500);
        // A program still running once the wait is over counts as having opened the file.
        QCOMPARE(answer.outcome, OpenerAnswer::Outcome::Opened);
        QCOMPARE(answer.reason, QString());
    }

    void openLinkedFileSaysWhyItFailed_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("error");
        // A missing parent folder and a missing file give different reasons.
        QTest::newRow("missing folder") << QStringLiteral("gone/scan.pdf") << QStringLiteral("Path not found");
        QTest::newRow("missing file") << QStringLiteral("scan.pdf") << QStringLiteral("File not found.");
        // Without a desktop session nothing can open the file.
        QTest::newRow("no program for it")
            << QStringLiteral("present.xyz") << QStringLiteral("No association for file extension.");
    }
    void openLinkedFileSaysWhyItFailed()
    {
        QFETCH(QString, name);
        QFETCH(QString, error);
        QTemporaryDir dir;
        QFile present(dir.filePath(QStringLiteral("present.xyz")));
        QVERIFY(present.open(QIODevice::WriteOnly));
        present.close();
        QString reason;
        // A failure returns false and fills in the reason.
        QVERIFY(!OpenLinkedFile(dir.filePath(name), &reason));
        QCOMPARE(reason, error);
    }

    void openLinkedFileRefusesAFileItMayNotRead()
    {
        // Set only in the child process that the root branch below starts.
        const QByteArray given = qgetenv(kDeniedFileVariable);
        if (!given.isEmpty()) {
            // Run as another user by the branch below.
            QString reason;
            QVERIFY(!OpenLinkedFile(QFile::decodeName(given), &reason));
            QCOMPARE(reason, QStringLiteral("Access denied."));
            return;
        }
        QTemporaryDir dir;
        // Other users may enter and list the temporary folder, so the file path can be reached
        // from the child run.
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                      QFile::ReadOther | QFile::ExeOther));
        const QString path = dir.filePath(QStringLiteral("private.pdf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // Leaves only write permission for the owner, so no one but root can read the file.
        QVERIFY(QFile::setPermissions(path, QFile::WriteOwner));
        // A non-root user is refused directly.
        if (geteuid() != 0) {
            QString reason;
            QVERIFY(!OpenLinkedFile(path, &reason));
            QCOMPARE(reason, QStringLiteral("Access denied."));
            return;
        }
        // Root may read anything: the check runs again as an unprivileged user, from a copy of this test that
        // the user can reach wherever the build lives.
        const QString reachableCopy = dir.filePath(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), reachableCopy));
        QVERIFY(QFile::setPermissions(reachableCopy,
                                      QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kDeniedFileVariable), path);
        child.setProcessEnvironment(environment);
        // Runs only this test function under setpriv as nobody, with no extra groups; the child
        // returns through the branch at the top.
        child.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                                                QStringLiteral("--clear-groups"), reachableCopy,
                                                QStringLiteral("openLinkedFileRefusesAFileItMayNotRead")});
        if (!child.waitForStarted()) {
            // Without setpriv the root case cannot be checked, so the test is skipped instead of
            // failing.
            QSKIP("setpriv is not available");
        }
        QVERIFY(child.waitForFinished());
        // The child's output is shown when it fails, so its QCOMPARE message is kept.
        QVERIFY2(child.exitCode() == 0, child.readAllStandardOutput().constData());
    }
};

QTEST_GUILESS_MAIN(TestDocumentLinks)
#include "TestDocumentLinks.moc"
