#include "core/Settings.h"
#include "maintenance/MaintenanceFixture.h"
#include "support/TestProgramFolder.h"

#include <QProcess>
#include <QTest>

using namespace dossaro;
using namespace dossaro::test;

// The program under a file-size limit (ulimit -f): a write past it must fail like one to a full disk.
class TestFileSizeLimit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void compactionReportsADiskFullAndLeavesNothingBehind()
    {
        TestProgramFolder folder;
        writeSetting(setting::PlaySoundOnExit, QStringLiteral("False"));
        QVERIFY(fillRecords(folder, 6000));
        QVERIFY(folder.exec(QStringLiteral("DELETE FROM Records WHERE Counter % 2 = 0")));
        const QByteArray before = fileBytes(folder.databasePath());
        const QStringList files = folderFiles(folder);

        QProcess program;
        program.start(QStringLiteral(LIMITED_PROGRAM_CHILD), {QString::number(256 * 1024)});
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        const QStringList shown = QString::fromUtf8(program.readAllStandardOutput()).split(QLatin1Char('\n'));
        QVERIFY2(shown.contains(QStringLiteral(
                     "Dossaro - Compacting the database.|Compacting the database was not successful. The orignal "
                     "database is still intact. database or disk is full\\r\\n\\r\\nExit and restart the program.")),
                 qPrintable(shown.join(QLatin1Char('\n'))));
        QCOMPARE(fileBytes(folder.databasePath()), before);
        QCOMPARE(folderFiles(folder), files);
    }
};

QTEST_GUILESS_MAIN(TestFileSizeLimit)
#include "TestFileSizeLimit.moc"
