#include "core/Settings.h"
#include "db/jet/JetReader.h"
#include "maintenance/MaintenanceFixture.h"
#include "maintenance/MigrateWindow.h"
#include "maintenance/Migration.h"
#include "support/RecordingMessageService.h"
#include "support/RowHelpers.h"
#include "support/ScriptedFileDialogs.h"
#include "support/TestProgramFolder.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProgressDialog>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace dossaro;
using dossaro::test::RecordingMessageService;
using dossaro::test::ScriptedFileDialogs;
using dossaro::test::TestProgramFolder;

namespace {

// Short limits, so that a damaged file ends within a second or two: the reading library's loop on these files
// allocates as it goes and meets the memory limit first.
jet::ReaderOptions shortLimits()
{
    jet::ReaderOptions reader;
    reader.executable = QStringLiteral(JET_READER);
    reader.silenceLimitMs = 3000;
    reader.memoryLimitMiB = 64;
    reader.cpuLimitSeconds = 5;
    return reader;
}

QByteArray sample()
{
    return test::fileBytes(QStringLiteral(NWIND_FIXTURE));
}

bool writeOldFile(const QString& folder, const QByteArray& content)
{
    return test::writeFile(QDir(folder).filePath(kOldDataFileName), content);
}

QString damagedText(const QString& folder)
{
    return QDir::toNativeSeparators(QDir(folder).filePath(kOldDataFileName)) +
           QStringLiteral(" could not be read: the file seems damaged.");
}

} // namespace

class TestMigrationReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void hangingFilesEndAsDamagedAndChangeNothing_data()
    {
        // Cut short, the sample file's catalog makes the reading library loop, allocating without end.
        QTest::addColumn<int>("length");
        QTest::newRow("cut at 1,531,237 bytes") << 1531237;
        QTest::newRow("cut at 1,540,000 bytes") << 1540000;
        QTest::newRow("cut at 1,500,000 bytes") << 1500000;
    }
    void hangingFilesEndAsDamagedAndChangeNothing()
    {
        QFETCH(int, length);
        TestProgramFolder folder;
        QVERIFY(test::addStoredRow(folder, QStringLiteral("Kept")));
        QTemporaryDir old;
        QVERIFY(writeOldFile(old.path(), sample().left(length)));
        MigrationOptions options;
        options.reader = shortLimits();
        const MigrationResult result = MigrateData(old.path(), options);
        QVERIFY(!result.ok);
        QVERIFY(!result.cancelled);
        QCOMPARE(result.message, QStringLiteral("The data of the previous version could not be read:\r\n") +
                                     damagedText(old.path()) + QStringLiteral("\r\nNothing was migrated."));
        QCOMPARE(folder.rows(QStringLiteral("SELECT Folder_Owner FROM Records")), QStringList{QStringLiteral("Kept")});
    }

    void theWindowAnswersAndCancelsWhileTheReaderHangs()
    {
        // Through the window, with the program's own limits: the progress dialog appears while the reader hangs,
        // and its Cancel ends the migration at once.
        TestProgramFolder folder;
        QVERIFY(QFile::link(QStringLiteral(JET_READER), folder.filePath(jet::kReaderName)));
        QTemporaryDir old;
        QVERIFY(writeOldFile(old.path(), sample().left(1531237)));
        RecordingMessageService shown;
        ScriptedFileDialogs dialogs;
        dialogs.pushFiles({old.path()});
        MigrateWindow window([] {});
        window.show();
        bool cancelled = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&cancelled] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* progress = qobject_cast<QProgressDialog*>(top);
                if (progress && progress->isVisible() && !cancelled) {
                    cancelled = true;
                    progress->cancel();
                }
            }
        });
        poll.start(20);
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("cmdNow")), Qt::LeftButton);
        QVERIFY(cancelled);
        QCOMPARE(shown.last().text,
                 QStringLiteral("The migration was cancelled. The current database is as it was before."));
        QCOMPARE(readSetting(setting::MigrateApp), QStringLiteral("2"));
        QCOMPARE(folder.count(), 0);
    }

    void mutatedFilesEndAsRowsOrAnError()
    {
        // A short mutation run with a fixed seed: whatever the damage, the reader hands over rows or a clean error
        // within its limits, and the caller lives on.
        const QByteArray original = sample();
        QRandomGenerator random(20261213);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("mutant.mdb"));
        const jet::ReaderOptions reader = shortLimits();
        QElapsedTimer run;
        run.start();
        int tried = 0;
        int read = 0;
        // Bounded by count and by time, whichever comes first.
        for (; tried < 400 && !run.hasExpired(30000); ++tried) {
            QByteArray mutant = original;
            switch (random.bounded(3)) {
            case 0: // a few bytes anywhere
                for (int i = 0, n = 1 + random.bounded(16); i < n; ++i) {
                    mutant[random.bounded(mutant.size())] = static_cast<char>(random.bounded(256));
                }
                break;
            case 1: { // a count or an offset at its extreme
                const qsizetype at = random.bounded(mutant.size() - 4);
                mutant.replace(at, 4, QByteArray(4, random.bounded(2) ? '\xff' : '\0'));
                break;
            }
            default: // cut short
                mutant.truncate(random.bounded(mutant.size()));
                break;
            }
            QVERIFY(test::writeFile(path, mutant));
            jet::JetTable table;
            EngineError error;
            QElapsedTimer one;
            one.start();
            if (jet::readTable(path, QStringLiteral("Customers"), &table, &error, reader)) {
                ++read;
                for (const QStringList& row : std::as_const(table.rows)) {
                    QCOMPARE(row.size(), table.columns.size());
                }
            } else {
                QVERIFY(error.isError());
                QVERIFY(!error.description.isEmpty());
            }
            // Never a hang past the limits: the reader is stopped, whatever it does.
            QVERIFY2(one.elapsed() < reader.silenceLimitMs + 10000, qPrintable(QString::number(tried)));
        }
        QVERIFY(tried >= 10);
        QVERIFY(read > 0);
    }
};

QTEST_MAIN(TestMigrationReader)
#include "TestMigrationReader.moc"
