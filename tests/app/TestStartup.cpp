#include "app/Application.h"
#include "app/EndWindow.h"
#include "app/ExitSound.h"
#include "app/SingleInstance.h"
#include "app/SplashWindow.h"
#include "core/AppInfo.h"
#include "core/Settings.h"
#include "db/DataFileBuilder.h"
#include "db/Engine.h"
#include "explorer/DatabaseExplorer.h"
#include "maintenance/AutoBackup.h"
#include "support/RecordingMessageService.h"
#include "support/TestProgramFolder.h"
#include "ui/MessageBoxService.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QAudioDevice>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMediaDevices>
#include <QMessageBox>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUuid>
#include <QWindow>

#include <sys/stat.h>

using namespace dossaro;
using dossaro::test::RecordingMessageService;
using dossaro::test::TestProgramFolder;

namespace {

constexpr StartTimings kFast{0, 0, 200};

QString uniqueId()
{
    return QStringLiteral("dossaro-test-") + QUuid::createUuid().toString(QUuid::Id128);
}

bool waitForExplorer(Application& app);

// Starts the program and waits until the explorer has loaded and checked its data files.
bool startAndWaitForExplorer(Application& app)
{
    return app.start() && waitForExplorer(app);
}

// Waits until the started program's explorer has loaded and checked its data files.
bool waitForExplorer(Application& app)
{
    if (!QTest::qWaitFor([&] { return app.explorer() && app.explorer()->isVisible(); }, 5000)) {
        return false;
    }
    return QTest::qWaitFor([&] { return !app.explorer() || !app.explorer()->populateTimer()->isActive(); }, 5000);
}

// A silent wave file of `lengthMs` (16-bit mono at 8000 Hz), optionally with a chunk before its data.
QByteArray waveFile(int lengthMs, bool listChunk = false)
{
    constexpr quint32 kRate = 8000;
    constexpr quint32 kBytesPerSecond = kRate * 2;
    const quint32 dataSize = kBytesPerSecond * static_cast<quint32>(lengthMs) / 1000;
    const QByteArray list = listChunk ? QByteArray("LIST\x05\0\0\0INFOx\0", 14) : QByteArray();
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(4 + 24 + list.size() + 8 + dataSize);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << kRate << kBytesPerSecond << quint16(2) << quint16(16);
    out.writeRawData(list.constData(), static_cast<int>(list.size()));
    out.writeRawData("data", 4);
    out << dataSize;
    bytes.append(QByteArray(static_cast<qsizetype>(dataSize), '\0'));
    return bytes;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// How many owners the explorer's tree held when its view was first painted; -1 before.
class FirstTreePaint : public QObject
{
public:
    explicit FirstTreePaint(const Application* app) : m_app(app) {}
    int owners() const { return m_owners; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (m_owners < 0 && event->type() == QEvent::Paint && m_app->explorer() && watched->parent() &&
            watched->parent()->objectName() == QLatin1String("tv1")) {
            m_owners = static_cast<int>(m_app->explorer()->nodeTree().root()->children.size());
        }
        return false;
    }

private:
    const Application* m_app;
    int m_owners = -1;
};

// Whether the tree's read had begun when the splash showed. It also holds the splash's show up a little, so that a
// splash of no time is over by the time the show turns the event loop, as it is on a busy machine.
class SplashShow : public QObject
{
public:
    explicit SplashShow(const Application* app) : m_app(app) {}
    bool readBegun() const { return m_readBegun; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const auto* window = qobject_cast<QWindow*>(watched);
        if (event->type() == QEvent::Show && window && window->type() == Qt::SplashScreen) {
            m_readBegun = m_app->treeRead() != nullptr;
            QThread::msleep(20);
        }
        return false;
    }

private:
    const Application* m_app;
    bool m_readBegun = false;
};

bool exitAndWait(Application& app, QSignalSpy& finished)
{
    app.explorer()->findChild<QAction*>(QStringLiteral("mnuExit"))->trigger();
    return finished.wait(5000) || finished.count() == 1;
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QApplication::setQuitOnLastWindowClosed(false);
        // Locks and sockets go to a runtime folder of the test's own, which the instance children share.
        QVERIFY(m_runtime.isValid());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    }

    void splashShowsTitleAndVersion()
    {
        SplashWindow splash(60000);
        QCOMPARE(splash.findChild<QLabel*>(QStringLiteral("lblTitle"))->text(), QStringLiteral("Dossaro"));
        QCOMPARE(splash.findChild<QLabel*>(QStringLiteral("lblVersion"))->text(),
                 versionLabel(versionMajor(), versionMinor(), versionRevision()));
        QVERIFY(
            splash.findChild<QLabel*>(QStringLiteral("lblVersion"))->text().startsWith(QStringLiteral("Version 3.")));
        QCOMPARE(splash.timer()->interval(), 60000);
        QCOMPARE(SplashWindow().timer()->interval(), 4000);
        QCOMPARE(EndWindow().timer()->interval(), 3000);
    }

    void splashThenExplorerWithPreferenceDefaults()
    {
        TestProgramFolder folder;
        SingleInstance instance(uniqueId());
        Application app(&instance, StartTimings{300, 0, 0});
        QVERIFY(app.start());
        QVERIFY(app.splash());
        QVERIFY(app.splash()->isVisible());
        QVERIFY(startAndWaitForExplorer(app));
        QTRY_VERIFY(!app.splash());

        for (const auto& [item, name] : {std::pair{"mnuAddMoreData", setting::AddMoreData},
                                         std::pair{"mnuPlayKAVRASound", setting::PlaySoundOnExit},
                                         std::pair{"mnuPreserveLookAndFeel", setting::PreserveLookAndFeel}}) {
            QCOMPARE(readSetting(name), QStringLiteral("True"));
            QAction* action = app.explorer()->findChild<QAction*>(QString::fromLatin1(item));
            QVERIFY(action->isChecked());
            action->trigger();
            QCOMPARE(readSetting(name), QStringLiteral("False"));
        }
    }

    void theWindowsFirstPaintShowsTheTree()
    {
        TestProgramFolder folder;
        for (const char* owner : {"Adams", "Baker"}) {
            QVERIFY(folder.exec(QStringLiteral("INSERT INTO Records (Folder_Owner) VALUES (?)"),
                                {QString::fromLatin1(owner)}));
        }
        SingleInstance instance(uniqueId());
        Application app(&instance, StartTimings{200, 0, 0});
        FirstTreePaint paint(&app);
        qApp->installEventFilter(&paint);
        QVERIFY(app.start());
        QVERIFY(app.treeRead());
        QVERIFY(waitForExplorer(app));
        // The splash's read was handed to the window.
        QVERIFY(!app.treeRead());
        QTRY_VERIFY(paint.owners() >= 0);
        QCOMPARE(paint.owners(), 2);
        qApp->removeEventFilter(&paint);
        QSignalSpy finished(&app, &Application::finished);
        QVERIFY(exitAndWait(app, finished));
    }

    void aSplashOverAsItShowsStillHandsTheReadToTheWindow()
    {
        TestProgramFolder folder;
        QVERIFY(folder.exec(QStringLiteral("INSERT INTO Records (Folder_Owner) VALUES ('Adams')")));
        SingleInstance instance(uniqueId());
        Application app(&instance, kFast);
        SplashShow show(&app);
        qApp->installEventFilter(&show);
        const bool started = app.start();
        qApp->removeEventFilter(&show);
        QVERIFY(started);
        QVERIFY(show.readBegun());
        QVERIFY(waitForExplorer(app));
        // A read the window never took would keep its connection to the data file open beside the window's, and
        // Compact, Repair and Restore would find the database still open.
        QVERIFY(!app.treeRead());
        QCOMPARE(app.explorer()->nodeTree().root()->children.size(), size_t{1});
        QCOMPARE(Engine::instance().openCount(folder.databasePath()), 0);
        QSignalSpy finished(&app, &Application::finished);
        QVERIFY(exitAndWait(app, finished));
    }

    void quittingDuringTheSplashEndsCleanly_data()
    {
        QTest::addColumn<bool>("exitSequence");
        QTest::newRow("the program ends") << false;
        QTest::newRow("the exit sequence runs") << true;
    }

    void quittingDuringTheSplashEndsCleanly()
    {
        QFETCH(bool, exitSequence);
        TestProgramFolder folder;
        QVERIFY(folder.exec(QStringLiteral("INSERT INTO Records (Folder_Owner) VALUES ('Adams')")));
        SingleInstance instance(uniqueId());
        {
            Application app(&instance, StartTimings{60000, 0, 0});
            QSignalSpy finished(&app, &Application::finished);
            QVERIFY(app.start());
            QVERIFY(app.treeRead());
            if (exitSequence) {
                app.runExitSequence();
                QVERIFY(!app.treeRead());
                QVERIFY(finished.wait(5000) || finished.count() == 1);
            }
        }
        // The read's connection is closed with it.
        QTRY_COMPARE(Engine::instance().openCount(folder.databasePath()), 0);
    }

    void exitSequenceStoresLayoutOnlyWhenPreserved_data()
    {
        QTest::addColumn<QString>("preserve");
        QTest::addColumn<bool>("layoutStored");
        QTest::newRow("True") << QStringLiteral("True") << true;
        QTest::newRow("letter case ignored") << QStringLiteral("tRUE") << true;
        QTest::newRow("False") << QStringLiteral("False") << false;
        QTest::newRow("other text") << QStringLiteral("Yes") << false;
    }
    void exitSequenceStoresLayoutOnlyWhenPreserved()
    {
        QFETCH(QString, preserve);
        QFETCH(bool, layoutStored);
        TestProgramFolder folder;
        writeSetting(setting::PreserveLookAndFeel, preserve);
        writeSetting(setting::PlaySoundOnExit, QStringLiteral("False"));
        writeSetting(setting::CurrentState, QStringLiteral("Folder Owner: Och39Brien"));
        QVERIFY(folder.exec(QStringLiteral("INSERT INTO Records (Folder_Owner) VALUES ('Och39Brien')")));
        SingleInstance instance(uniqueId());
        Application app(&instance, kFast);
        QSignalSpy finished(&app, &Application::finished);
        QVERIFY(startAndWaitForExplorer(app));
        QVERIFY(exitAndWait(app, finished));

        QCOMPARE(readSetting(setting::CurrentState), QStringLiteral("Folder Owner: Och39Brien"));
        for (int column = 1; column <= 4; ++column) {
            const QString width = readSetting(QStringLiteral("LV1_Column") + QString::number(column));
            QCOMPARE(!width.isEmpty(), layoutStored);
            if (layoutStored) {
                QVERIFY(width.toInt() > 0);
            }
        }
        QCOMPARE(!readSetting(setting::TreeWidth).isEmpty(), layoutStored);
        QVERIFY(!app.explorer() || !app.explorer()->isVisible());
    }

    // The exit makes the automatic backup, its name from the clock it was given.
    void exitMakesTheAutomaticBackup()
    {
        TestProgramFolder folder;
        writeSetting(setting::PlaySoundOnExit, QStringLiteral("False"));
        SingleInstance instance(uniqueId());
        Application app(&instance, kFast);
        AutoBackupOptions options;
        options.now = [] {
            return QDateTime(QDate(2026, 12, 13), QTime(23, 59, 58));
        };
        app.setBackupOptions(options);
        QSignalSpy finished(&app, &Application::finished);
        QVERIFY(startAndWaitForExplorer(app));
        QVERIFY(exitAndWait(app, finished));
        QVERIFY(QFileInfo::exists(
            QDir(backupsFolder()).filePath(QStringLiteral("dossaros--auto--2026-12-13--23-59-58.mdb"))));
        QCOMPARE(readSetting(setting::BackupProblem), QString());
    }

    // An automatic backup that fails at exit does not hold the exit up; why it failed is kept for the next start.
    void failedBackupDoesNotHoldTheExit()
    {
        TestProgramFolder folder;
        writeSetting(setting::PlaySoundOnExit, QStringLiteral("False"));
        QTemporaryDir elsewhere;
        QVERIFY(QFile::link(elsewhere.path(), backupsFolder()));
        RecordingMessageService messages;
        SingleInstance instance(uniqueId());
        Application app(&instance, kFast);
        QSignalSpy finished(&app, &Application::finished);
        QVERIFY(startAndWaitForExplorer(app));
        QVERIFY(exitAndWait(app, finished));
        QCOMPARE(messages.count(), 0);
        QVERIFY2(readSetting(setting::BackupProblem).contains(QStringLiteral(" is a symbolic link")),
                 qPrintable(readSetting(setting::BackupProblem)));
        QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void storedTreeWidthComesBack()
    {
        TestProgramFolder folder;
        writeSetting(setting::TreeWidth, QStringLiteral("4500"));
        writeSetting(setting::PlaySoundOnExit, QStringLiteral("False"));
        SingleInstance instance(uniqueId());
        Application app(&instance, kFast);
        QSignalSpy finished(&app, &Application::finished);
        QVERIFY(startAndWaitForExplorer(app));
        QVERIFY(exitAndWait(app, finished));
        // Pixels and back: within a twip-rounding of one pixel.
        QVERIFY(qAbs(readSetting(setting::TreeWidth).toInt() - 4500) <= 15);
    }

    void closingTheWindowRunsTheExitSequence()
    {
        TestProgramFolder folder;
        writeSetting(setting::PlaySoundOnExit, QStringLiteral("False"));
        SingleInstance instance(uniqueId());
        Application app(&instance, kFast);
        QSignalSpy finished(&app, &Application::finished);
        QVERIFY(startAndWaitForExplorer(app));
        app.explorer()->close();
        QVERIFY(finished.wait(5000));
        QCOMPARE(readSetting(setting::CurrentState), QStringLiteral("db"));
        QCOMPARE(Engine::instance().openCount(), 0);
    }

    void missingDataFileEndsAfterItsMessage_data()
    {
        QTest::addColumn<QString>("missing");
        QTest::newRow("database") << QStringLiteral("Dossaros.mdb");
        QTest::newRow("account store") << QStringLiteral("Dossaros.mdw");
    }
    void missingDataFileEndsAfterItsMessage()
    {
        QFETCH(QString, missing);
        TestProgramFolder folder;
        QVERIFY(QFile::remove(folder.filePath(missing)));
        writeSetting(setting::PlaySoundOnExit, QStringLiteral("False"));
        RecordingMessageService messages;
        SingleInstance instance(uniqueId());
        Application app(&instance, kFast);
        QSignalSpy finished(&app, &Application::finished);
        QVERIFY(app.start());
        QVERIFY(finished.wait(5000));
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.last().title, QStringLiteral("Missing File."));
        QVERIFY(messages.last().text.startsWith(QStringLiteral("Unable to find the data file ") + missing));
        QVERIFY(!QFile::exists(folder.filePath(missing)));
    }

    void exitSoundNeverHoldsTheEnd_data()
    {
        QTest::addColumn<QString>("play");
        QTest::addColumn<bool>("withSoundFile");
        QTest::newRow("no sound") << QStringLiteral("False") << true;
        QTest::newRow("sound, file missing") << QStringLiteral("True") << false;
        QTest::newRow("sound, lower case, file present") << QStringLiteral("true") << true;
    }
    void exitSoundNeverHoldsTheEnd()
    {
        QFETCH(QString, play);
        QFETCH(bool, withSoundFile);
        TestProgramFolder folder;
        if (withSoundFile) {
            QVERIFY(QFile::copy(TestProgramFolder::programFilesFolder() + QStringLiteral("/kavra.wav"),
                                folder.filePath(QStringLiteral("kavra.wav"))));
        }
        writeSetting(setting::PlaySoundOnExit, play);
        SingleInstance instance(uniqueId());
        Application app(&instance, kFast);
        QSignalSpy finished(&app, &Application::finished);
        QVERIFY(startAndWaitForExplorer(app));
        QVERIFY(exitAndWait(app, finished));
    }

    void exitSoundIsWaitedForItsOwnLength_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("longest");
        QTest::addColumn<int>("wait");
        QTest::newRow("a quarter second") << waveFile(250) << 5000 << 750;
        QTest::newRow("two seconds, chunk before the data") << waveFile(2000, true) << 5000 << 2500;
        QTest::newRow("longer than the longest wait") << waveFile(250) << 100 << 100;
        QTest::newRow("not a wave file") << QByteArray("ID3 not a wave file") << 5000 << 0;
        QTest::newRow("header cut short") << waveFile(250).left(30) << 5000 << 0;
        QTest::newRow("missing") << QByteArray() << 5000 << 0;
    }
    void exitSoundIsWaitedForItsOwnLength()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, longest);
        QFETCH(int, wait);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("kavra.wav"));
        if (!file.isEmpty()) {
            QVERIFY(writeFile(path, file));
        }
        QCOMPARE(exitSoundWaitMs(path, longest), wait);
    }

    // Without an audio output the farewell does not wait for a sound that cannot play, not even for half a
    // minute of it. Where an output works, a quarter-second sound plays out.
    void exitSoundThatCannotPlayDoesNotHoldTheEnd()
    {
        TestProgramFolder folder;
        const bool canPlay = !QMediaDevices::audioOutputs().isEmpty();
        QVERIFY(writeFile(folder.filePath(QStringLiteral("kavra.wav")), waveFile(canPlay ? 250 : 30000)));
        writeSetting(setting::PlaySoundOnExit, QStringLiteral("True"));
        SingleInstance instance(uniqueId());
        Application app(&instance, StartTimings{0, 0, 60 * 1000});
        QSignalSpy finished(&app, &Application::finished);
        QVERIFY(startAndWaitForExplorer(app));
        // The sound is waited for in a loop of its own, inside any wait of the test's.
        bool overdue = false;
        QTimer::singleShot(5000, &app, [&] { overdue = finished.isEmpty(); });
        QVERIFY(exitAndWait(app, finished));
        QVERIFY(!overdue);
    }

    void farewellSaysTheIndexIsSafeOnlyAfterANormalExit_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("farewell");
        const QString thanks = QStringLiteral("Thank you for using Dossaro.");
        QTest::newRow("exit chosen") << QString() << thanks + QStringLiteral("\nYour index is safe.");
        QTest::newRow("data file missing") << QStringLiteral("missing") << thanks;
        QTest::newRow("database unreadable, repair declined") << QStringLiteral("damaged") << thanks;
    }
    void farewellSaysTheIndexIsSafeOnlyAfterANormalExit()
    {
        QFETCH(QString, fault);
        QFETCH(QString, farewell);
        TestProgramFolder folder;
        writeSetting(setting::PlaySoundOnExit, QStringLiteral("False"));
        if (fault == QLatin1String("missing")) {
            QVERIFY(QFile::remove(folder.databasePath()));
        } else if (fault == QLatin1String("damaged")) {
            QVERIFY(writeFile(folder.databasePath(), QByteArray(4096, 'x')));
        }
        RecordingMessageService messages;
        messages.pushAnswer(MessageAnswer::No);
        SingleInstance instance(uniqueId());
        // The farewell stays until the test has read it.
        Application app(&instance, StartTimings{0, 60 * 60 * 1000, 0});
        QSignalSpy finished(&app, &Application::finished);
        if (fault.isEmpty()) {
            QVERIFY(startAndWaitForExplorer(app));
            app.explorer()->findChild<QAction*>(QStringLiteral("mnuExit"))->trigger();
        } else {
            QVERIFY(app.start());
        }
        QTRY_VERIFY(app.farewell() && app.farewell()->isVisible());
        QCOMPARE(app.farewell()->findChild<QLabel*>(QStringLiteral("lblFarewell"))->text(), farewell);
        QCOMPARE(messages.count(), fault.isEmpty() ? 0 : fault == QLatin1String("missing") ? 1 : 2);
        app.farewell()->timer()->start(0);
        QVERIFY(finished.wait(5000));
    }

    void unwritableSettingsStillStartAndExit()
    {
        TestProgramFolder folder;
        // Below a device file no settings file can be made, whoever runs the test.
        qputenv("DOSSARO_SETTINGS", "/dev/null/Dossaro/Dossaro.ini");
        QVERIFY(writeSetting(setting::CurrentState, QStringLiteral("x")) != 0);
        SingleInstance instance(uniqueId());
        Application app(&instance, kFast);
        QSignalSpy finished(&app, &Application::finished);
        QVERIFY(startAndWaitForExplorer(app));
        QVERIFY(exitAndWait(app, finished));
    }

    // A file of the earlier layout gets the Trash tables at start, and what stayed in the Trash longer than the
    // setting's days is removed.
    void startUpdatesTheLayoutAndPurgesTheTrash_data()
    {
        QTest::addColumn<QString>("days");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("thirty days unless set") << QString() << QStringList{QStringLiteral("recent")};
        QTest::newRow("set to one") << QStringLiteral("1") << QStringList();
        QTest::newRow("no number") << QStringLiteral("soon") << QStringList{QStringLiteral("recent")};
    }
    void startUpdatesTheLayoutAndPurgesTheTrash()
    {
        QFETCH(QString, days);
        QFETCH(QStringList, kept);
        TestProgramFolder folder;
        QVERIFY(folder.exec(QStringLiteral("INSERT INTO Records (Folder_Owner) VALUES ('kept')")));
        const auto ago = [](int count) {
            return QDateTime::currentDateTimeUtc().addDays(-count).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        };
        for (const auto& [path, when] :
             {std::pair{QStringLiteral("old"), ago(40)}, std::pair{QStringLiteral("recent"), ago(2)}}) {
            QVERIFY(folder.exec(QStringLiteral("INSERT INTO Trash (Deleted_At, Entry_Level, Entry_Path)"
                                               " VALUES (?, 'Folder_Owner', ?)"),
                                {when, path}));
        }
        if (!days.isEmpty()) {
            QCOMPARE(writeSetting(setting::TrashDays, days), 0);
        }
        {
            SingleInstance instance(uniqueId());
            Application app(&instance, kFast);
            QSignalSpy finished(&app, &Application::finished);
            QVERIFY(startAndWaitForExplorer(app));
            QVERIFY(exitAndWait(app, finished));
        }
        QCOMPARE(folder.rows(QStringLiteral("SELECT Entry_Path FROM Trash")), kept);
        QCOMPARE(folder.rows(QStringLiteral("SELECT Folder_Owner FROM Records")), QStringList{QStringLiteral("kept")});
    }

    void olderFileGetsTheTrashAtStart()
    {
        TestProgramFolder folder;
        QVERIFY(folder.exec(QStringLiteral("INSERT INTO Records (Folder_Owner) VALUES ('kept')")));
        QVERIFY(folder.exec(QStringLiteral("DROP TABLE Trash_Records")));
        QVERIFY(folder.exec(QStringLiteral("DROP TABLE Trash")));
        QVERIFY(folder.exec(QStringLiteral("PRAGMA user_version = 2")));
        {
            SingleInstance instance(uniqueId());
            Application app(&instance, kFast);
            QSignalSpy finished(&app, &Application::finished);
            QVERIFY(startAndWaitForExplorer(app));
            QVERIFY(exitAndWait(app, finished));
        }
        QCOMPARE(folder.rows(QStringLiteral("PRAGMA user_version")),
                 QStringList{QString::number(data_files::kSchemaVersion)});
        QCOMPARE(folder.count(QStringLiteral("SELECT COUNT(*) FROM Trash")), 0);
        QCOMPARE(folder.count(QStringLiteral("SELECT COUNT(*) FROM Trash_Records")), 0);
        QCOMPARE(folder.rows(QStringLiteral("SELECT Folder_Owner FROM Records")), QStringList{QStringLiteral("kept")});
    }

    void fifoInPlaceOfAFileDoesNotHoldTheStart_data()
    {
        QTest::addColumn<QString>("replaced");
        QTest::newRow("settings file") << QString();
        QTest::newRow("database") << QStringLiteral("Dossaros.mdb");
        QTest::newRow("account store") << QStringLiteral("Dossaros.mdw");
    }
    void fifoInPlaceOfAFileDoesNotHoldTheStart()
    {
        // Reading a FIFO waits for a writer that never comes: a hang here times the suite out.
        QFETCH(QString, replaced);
        TestProgramFolder folder;
        const QString path = replaced.isEmpty() ? folder.settingsPath() : folder.filePath(replaced);
        if (!replaced.isEmpty()) {
            writeSetting(setting::PlaySoundOnExit, QStringLiteral("False"));
        }
        QVERIFY(QFile::remove(path));
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        RecordingMessageService messages;
        SingleInstance instance(uniqueId());
        Application app(&instance, kFast);
        QSignalSpy finished(&app, &Application::finished);
        if (replaced.isEmpty()) {
            QVERIFY(startAndWaitForExplorer(app));
            QVERIFY(app.explorer()->isTreeLoaded());
            QVERIFY(exitAndWait(app, finished));
            // Unreadable settings say the one-time update is still to do: only its messages are shown.
            QVERIFY(messages.count() > 0);
            for (const Message& shown : messages.shown()) {
                QVERIFY2(shown.title.startsWith(appTitle()) && shown.title.contains(QStringLiteral("Updating")),
                         qPrintable(shown.title));
            }
            QCOMPARE(messages.last().text, QStringLiteral("Update was successful."));
        } else {
            QVERIFY(app.start());
            QVERIFY(finished.wait(5000));
            QCOMPARE(messages.count(), 1);
            QCOMPARE(messages.last().title, QStringLiteral("Missing File."));
            QVERIFY(messages.last().text.startsWith(QStringLiteral("Unable to find the data file ") + replaced));
        }
    }

    void secondInstanceIsRefusedWhileTheFirstRuns()
    {
        TestProgramFolder folder;
        writeSetting(setting::PlaySoundOnExit, QStringLiteral("False"));
        const QString id = uniqueId();
        SingleInstance firstInstance(id);
        Application first(&firstInstance, kFast);
        QVERIFY(startAndWaitForExplorer(first));
        QSignalSpy activation(&firstInstance, &SingleInstance::activationRequested);

        RecordingMessageService messages;
        SingleInstance secondInstance(id);
        Application second(&secondInstance, kFast);
        QVERIFY(!second.start());
        QVERIFY(!second.splash() && !second.explorer());
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.last().title, QStringLiteral("Dossaro: Attempt to run multiple instance of the program."));
        QCOMPARE(messages.last().text,
                 QStringLiteral("This is a single user program and only one instance can run at a time."));
        QCOMPARE(messages.last().icon, MessageIcon::None);
        QTRY_COMPARE(activation.count(), 1);
        QVERIFY(first.explorer()->isVisible());
        QVERIFY(!first.isExiting());
    }

    void exitDuringAModalBoxEndsCleanly_data()
    {
        QTest::addColumn<bool>("damaged");
        QTest::newRow("repair offer at start") << true;
        QTest::newRow("about box") << false;
    }
    void exitDuringAModalBoxEndsCleanly()
    {
        // File > Exit reaches the window while a box waits in its own event loop, as an assistive tool can make it.
        QFETCH(bool, damaged);
        TestProgramFolder folder;
        writeSetting(setting::PlaySoundOnExit, QStringLiteral("False"));
        if (damaged) {
            QFile file(folder.databasePath());
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(QByteArray(4096, 'x'));
        }
        MessageBoxService boxes;
        MessageService::install(&boxes);
        const auto restore = qScopeGuard([] { MessageService::install(nullptr); });
        SingleInstance instance(uniqueId());
        Application app(&instance, kFast);
        QSignalSpy finished(&app, &Application::finished);

        // Runs inside the boxes' loops: asks for the exit in the first box, lets the request arrive, then
        // answers each box with its default.
        QStringList answered;
        bool windowStayed = false;
        int ticks = 0;
        QTimer driver;
        driver.setInterval(10);
        connect(&driver, &QTimer::timeout, this, [&] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box || box == app.farewell()) {
                ticks = 0;
                return;
            }
            if (ticks++ == 0 && answered.isEmpty()) {
                app.explorer()->findChild<QAction*>(QStringLiteral("mnuExit"))->trigger();
            }
            if (ticks < 10) {
                return;
            }
            if (answered.isEmpty()) {
                windowStayed = app.explorer() && app.explorer()->isVisible() && !app.isExiting();
            }
            answered << box->windowTitle();
            ticks = 0;
            if (auto* messageBox = qobject_cast<QMessageBox*>(box)) {
                if (QAbstractButton* no = messageBox->button(QMessageBox::No)) {
                    no->click();
                } else {
                    messageBox->button(QMessageBox::Ok)->click();
                }
            } else {
                box->close();
            }
        });
        driver.start();

        if (damaged) {
            QVERIFY(app.start());
        } else {
            QVERIFY(startAndWaitForExplorer(app));
            QTimer::singleShot(0, app.explorer()->findChild<QAction*>(QStringLiteral("mnuAbout")), &QAction::trigger);
        }
        QVERIFY(finished.wait(10000) || finished.count() == 1);
        driver.stop();
        QVERIFY(windowStayed);
        if (damaged) {
            QCOMPARE(answered, QStringList(2, QStringLiteral("Dossaro - Repairing the database.")));
        } else {
            QCOMPARE(answered.size(), 1);
        }
        QTest::qWait(50);
        QCOMPARE(finished.count(), 1);
        QVERIFY(!app.explorer() || !app.explorer()->isVisible());
        QVERIFY(!QApplication::activeModalWidget());
    }

    void startAfterAKilledInstanceIsAccepted()
    {
        const QString id = uniqueId();
        for (int round = 0; round < 2; ++round) {
            QProcess child;
            child.start(QStringLiteral(INSTANCE_CHILD), {id});
            QVERIFY(child.waitForReadyRead(10000));
            QCOMPARE(child.readAllStandardOutput().trimmed(), QByteArray("held"));
            QVERIFY(!SingleInstance(id).acquire());
            child.kill();
            QVERIFY(child.waitForFinished(10000));
        }

        RecordingMessageService messages;
        SingleInstance next(id);
        QVERIFY(next.acquire());
        QCOMPARE(messages.count(), 0);
        // The socket the killed instance left behind was replaced: a later start reaches this one.
        QSignalSpy activation(&next, &SingleInstance::activationRequested);
        QVERIFY(SingleInstance(id).activateRunning());
        QTRY_COMPARE(activation.count(), 1);
    }

private:
    QTemporaryDir m_runtime;
};

QTEST_MAIN(TestStartup)
#include "TestStartup.moc"
