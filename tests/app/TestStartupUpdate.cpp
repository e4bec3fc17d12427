/*
 * Tests the startup database update and the migration offer. Each case builds a throwaway program
 * folder and records every message box through RecordingMessageService. It then either starts a
 * full Application and leaves through File > Exit, or calls runStartupUpdate or offerMigration
 * directly with StartupHooks that replace the version numbers, the file access time, the settings
 * writes or the window calls. The UpdateDb setting links the cases: the update runs while it is
 * empty or "1" and leaves "2" after success. MigrateApp decides what the migration offer shows.
 * Checks cover message order and text, the backup copy and its name, and rows in both the copy and
 * the live database.
 */
#include "app/Application.h"
#include "app/SingleInstance.h"
#include "core/AppInfo.h"
#include "core/Settings.h"
#include "db/Database.h"
#include "explorer/DatabaseExplorer.h"
#include "maintenance/StartupTasks.h"
#include "support/RecordingMessageService.h"
#include "support/RowHelpers.h"
#include "support/TestProgramFolder.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUuid>

using namespace dossaro;
using dossaro::test::RecordingMessageService;
using dossaro::test::TestProgramFolder;

namespace {

// All three start timings are zero; theTreeShowsTheUpdatedNames passes 200 as the first instead,
// to keep its splash up.
constexpr StartTimings kFast{0, 0, 0};
// Folders built with this flag still need the startup update, so a start there shows the update
// messages.
const auto kNotDone = TestProgramFolder::StartupUpdate::NotDone;

// Title of the notice, backup-name, success and backup-failure messages; the empty-table and
// failure-reason messages use " - Updating" instead, so both spellings are compared exactly.
QString updateTitle()
{
    return appTitle() + QStringLiteral(" -Updating ...");
}

QString notice()
{
    return QStringLiteral("The program will need to perform a database update.\r\nThe data files will be backed up.");
}

// Counts only files at the folder's top level with the backup prefix: 0 means no backup was made.
QStringList backupCopies(const TestProgramFolder& folder)
{
    return QDir(folder.path()).entryList({QStringLiteral("dossaros--*")}, QDir::Files);
}

// Starts the program, waits until its tree is filled, and leaves through File > Exit.
bool startAndExit()
{
    // A fresh UUID per start gives each Application its own single-instance key, so no two starts
    // in the run share one.
    SingleInstance instance(QStringLiteral("dossaro-test-") + QUuid::createUuid().toString(QUuid::Id128));
    Application app(&instance, kFast);
    QSignalSpy finished(&app, &Application::finished);
    // explorer() is tested for null before isTreeLoaded() because the window may not exist yet
    // while the wait polls.
    if (!app.start() || !QTest::qWaitFor([&] { return app.explorer() && app.explorer()->isTreeLoaded(); }, 10000)) {
        return false;
    }
    app.explorer()->findChild<QAction*>(QStringLiteral("mnuExit"))->trigger();
    // If finished was emitted synchronously inside trigger(), wait() looks for a further emission
    // and times out; the count check accepts that case.
    return finished.wait(10000) || finished.count() == 1;
}

} // namespace

// Every case builds its own folder and Application, so cases do not depend on their order.
class TestStartupUpdate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Keeps the QApplication alive when a case closes its last window, since each case opens and
    // exits windows in the same process.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    // A first start with a pending update shows three information messages (notice, backup
    // location, success), makes one backup and stores "2". A second start shows nothing and adds
    // no copy.
    void firstStartBacksUpAndUpdatesThenStaysQuiet()
    {
        TestProgramFolder folder(true, kNotDone);
        // The update rewrites this stored form: the live database ends with "Och39Neil" and the
        // tree shows "O'Neil".
        QVERIFY(test::addStoredRow(folder, QStringLiteral("O& Chr(39) &Neil")));
        RecordingMessageService messages;
        QVERIFY(startAndExit());

        QCOMPARE(messages.count(), 3);
        for (const Message& shown : messages.shown()) {
            QCOMPARE(shown.title, updateTitle());
            QCOMPARE(shown.icon, MessageIcon::Information);
        }
        QCOMPARE(messages.shown()[0].text, notice());
        const QStringList copies = backupCopies(folder);
        QCOMPARE(copies.size(), 1);
        static const QRegularExpression name(
            QStringLiteral(R"(^dossaros--Ver \d+\.\d+(\.[1-9]\d*)?--\d\d-\d\d-\d{4}--\d\d-\d\d-\d\d\.mdb$)"));
        QVERIFY2(name.match(copies.first()).hasMatch(), qPrintable(copies.first()));
        QCOMPARE(messages.shown()[1].text, QStringLiteral("The backup database filename is: ") + copies.first() +
                                               QStringLiteral("\r\n\r\nIt is located in: ") +
                                               QDir::toNativeSeparators(folder.path()));
        QCOMPARE(messages.shown()[2].text, QStringLiteral("Update was successful."));
        QCOMPARE(readSetting(setting::UpdateDb), QStringLiteral("2"));
        // The copy holds the rows as they were; the database the tree was filled from holds them updated.
        auto copy = Database::openFile(folder.filePath(copies.first()), false, true, nullptr);
        RowSet rows;
        QVERIFY(copy && copy->snapshot(QStringLiteral("SELECT Folder_Owner FROM Records"), {}, &rows));
        QCOMPARE(rows.rows().value(0).value(0).toString(), QStringLiteral("O& Chr(39) &Neil"));
        // Releases the opened copy before the live database is queried.
        copy.reset();
        QCOMPARE(folder.rows(QStringLiteral("SELECT Folder_Owner FROM Records")),
                 QStringList{QStringLiteral("Och39Neil")});

        // Cleared so that the count below covers only the second start.
        messages.clear();
        QVERIFY(startAndExit());
        QCOMPARE(messages.count(), 0);
        QCOMPARE(backupCopies(folder).size(), 1);
    }

    void theTreeShowsTheUpdatedNames()
    {
        // The splash reads the tree before the update changes its names: what the window shows is the update's.
        TestProgramFolder folder(true, kNotDone);
        QVERIFY(test::addStoredRow(folder, QStringLiteral("O& Chr(39) &Neil")));
        RecordingMessageService messages;
        SingleInstance instance(QStringLiteral("dossaro-test-") + QUuid::createUuid().toString(QUuid::Id128));
        // A splash that outlasts its own show, so that the read is the splash's when the window opens.
        Application app(&instance, StartTimings{200, 0, 0});
        QSignalSpy finished(&app, &Application::finished);
        QVERIFY(app.start());
        // treeRead() is already true when start() returns, so the splash read the tree before the
        // update changed the names.
        QVERIFY(app.treeRead());
        QVERIFY(QTest::qWaitFor([&] { return app.explorer() && app.explorer()->isTreeLoaded(); }, 10000));
        QCOMPARE(readSetting(setting::UpdateDb), QStringLiteral("2"));
        const TreeNode* root = app.explorer()->nodeTree().root();
        QCOMPARE(root->children.size(), size_t(1));
        // The node key carries the updated stored value, while its text shows the name with the
        // apostrophe.
        QCOMPARE(root->children[0]->key, QStringLiteral("Folder Owner: Och39Neil"));
        QCOMPARE(root->children[0]->text, QStringLiteral("O'Neil"));
        app.explorer()->findChild<QAction*>(QStringLiteral("mnuExit"))->trigger();
        QVERIFY(finished.wait(10000) || finished.count() == 1);
    }

    // With no rows there is nothing to rewrite, yet the run still stores "2". The extra message at
    // index 2, under the " - Updating" title, says the file is empty, giving four messages in all.
    void emptyTableCountsAsUpdated()
    {
        TestProgramFolder folder(true, kNotDone);
        RecordingMessageService messages;
        QVERIFY(startAndExit());
        QCOMPARE(messages.count(), 4);
        QCOMPARE(messages.shown()[2].title, appTitle() + QStringLiteral(" - Updating"));
        QCOMPARE(messages.shown()[2].text, QStringLiteral("The data file is empty."));
        QCOMPARE(messages.shown()[2].icon, MessageIcon::Information);
        QCOMPARE(messages.last().title, updateTitle());
        QCOMPARE(messages.last().text, QStringLiteral("Update was successful."));
        QCOMPARE(readSetting(setting::UpdateDb), QStringLiteral("2"));
    }

    // An empty value and "1" run the update. "2" and any other value, such as "7", leave it alone.
    void updateValuesThatMeanDoneOrNothing_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("runs");
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("1") << QStringLiteral("1") << true;
        QTest::newRow("2") << QStringLiteral("2") << false;
        QTest::newRow("other") << QStringLiteral("7") << false;
    }
    void updateValuesThatMeanDoneOrNothing()
    {
        QFETCH(QString, value);
        QFETCH(bool, runs);
        TestProgramFolder folder(true, kNotDone);
        writeSetting(setting::UpdateDb, value);
        RecordingMessageService messages;
        // Default hooks, with no Application. It returns true even when nothing runs, as in the
        // "2" and "7" rows.
        QVERIFY(runStartupUpdate({}));
        QCOMPARE(messages.count() > 0, runs);
        // When nothing runs the stored value is left untouched, so "7" stays "7" rather than
        // becoming "2".
        QCOMPARE(readSetting(setting::UpdateDb), runs ? QStringLiteral("2") : value);
    }

    void backupNameCarriesVersionAndAccessTime_data()
    {
        QTest::addColumn<int>("revision");
        QTest::addColumn<QString>("expected");
        QTest::newRow("revision 3") << 3 << QStringLiteral("dossaros--Ver 3.1.3--05-25-2004--01-32-17.mdb");
        // Revision 0 drops the third version part: 3, 1, 0 gives "Ver 3.1", while 3, 1, 3 gives
        // "Ver 3.1.3".
        QTest::newRow("revision 0") << 0 << QStringLiteral("dossaros--Ver 3.1--05-25-2004--01-32-17.mdb");
    }
    void backupNameCarriesVersionAndAccessTime()
    {
        QFETCH(int, revision);
        QFETCH(QString, expected);
        TestProgramFolder folder(true, kNotDone);
        StartupHooks hooks;
        hooks.backup.major = 3;
        hooks.backup.minor = 1;
        hooks.backup.revision = revision;
        // Replaces the file's real access time with a fixed moment, so the date and time in the
        // name are known in advance.
        hooks.backup.accessTime = [](const QString&) {
            return QDateTime(QDate(2004, 5, 25), QTime(1, 32, 17), Qt::UTC);
        };
        RecordingMessageService messages;
        QVERIFY(runStartupUpdate(hooks));
        QVERIFY(messages.shown()[1].text.startsWith(QStringLiteral("The backup database filename is: ") + expected +
                                                    QStringLiteral("\r\n")));
        // Two starts within the same second make one name: the second copy replaces the first.
        QVERIFY(test::addStoredRow(folder, QStringLiteral("Later")));
        // Resetting to "1" makes the second run update and back up again. The same fixed time
        // gives the same name, so only one file remains.
        writeSetting(setting::UpdateDb, QStringLiteral("1"));
        QVERIFY(runStartupUpdate(hooks));
        QCOMPARE(backupCopies(folder), QStringList{expected});
        auto copy = Database::openFile(folder.filePath(expected), false, true, nullptr);
        RowSet rows;
        QVERIFY(copy && copy->snapshot(QStringLiteral("SELECT Folder_Owner FROM Records"), {}, &rows));
        // One row shows that the surviving copy is the second one: the first copy was made from an
        // empty table, before "Later" was added.
        QCOMPARE(rows.rows().size(), 1);
    }

    void failedUpdateIsTriedAgainNextTime()
    {
        TestProgramFolder folder(true, kNotDone);
        QVERIFY(test::addStoredRow(folder, QStringLiteral("A& Chr(39) &")));
        // RAISE(ABORT) makes SQLite reject every UPDATE on Records, so rewriting the stored names
        // fails.
        QVERIFY(folder.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON Records "
                                           "BEGIN SELECT RAISE(ABORT, 'refused by test'); END")));
        RecordingMessageService messages;
        QVERIFY(runStartupUpdate({}));
        QCOMPARE(messages.count(), 4);
        QCOMPARE(messages.shown()[2].title, appTitle() + QStringLiteral(" - Updating"));
        QVERIFY(messages.shown()[2].text.startsWith(
            QStringLiteral("Unable to migration the information due to the following:\r\n")));
        // The reason text has a " - " separator and carries the database's own error message.
        QVERIFY(messages.shown()[2].text.contains(QStringLiteral(" - ")));
        QVERIFY(messages.shown()[2].text.contains(QStringLiteral("refused by test")));
        QCOMPARE(messages.last().text, QStringLiteral("The program was not able to update the database files."));
        // An empty UpdateDb is one of the values that runs the update, so the next start tries
        // again.
        QCOMPARE(readSetting(setting::UpdateDb), QString());
        // The failed run leaves the stored row exactly as it was.
        QCOMPARE(folder.rows(QStringLiteral("SELECT Folder_Owner FROM Records")),
                 QStringList{QStringLiteral("A& Chr(39) &")});
    }

    void readOnlyFolderEndsTheProgramAndAsksAgain()
    {
        TestProgramFolder folder(true, kNotDone);
        QVERIFY(test::addStoredRow(folder, QStringLiteral("A& Chr(39) &")));
        // The child runs with the folder read-only; each shown message comes back on its output as
        // one "title|text" line.
        const auto child = folder.runWithReadOnlyFolder(QStringLiteral(PROGRAM_CHILD), {});
        QVERIFY2(child.finished && child.exitCode == 0, qPrintable(child.errors));
        const QStringList lines = child.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(
            lines,
            QStringList({updateTitle() + QStringLiteral("|The program will need to perform a database update."
                                                        "\\r\\nThe data files will be backed up."),
                         updateTitle() + QStringLiteral("|The program was not able to backup the database files.")}));
        QVERIFY(backupCopies(folder).isEmpty());
        QCOMPARE(folder.rows(QStringLiteral("SELECT Folder_Owner FROM Records")),
                 QStringList{QStringLiteral("A& Chr(39) &")});
        QVERIFY(readSetting(setting::UpdateDb).isEmpty());

        RecordingMessageService messages;
        // Once the folder is writable again, a normal start runs the whole update from the notice
        // to success.
        QVERIFY(startAndExit());
        QVERIFY(messages.count() > 0);
        QCOMPARE(messages.shown()[0].text, notice());
        QCOMPARE(messages.last().text, QStringLiteral("Update was successful."));
    }

    void startKeepsTheMigrationCommand_data()
    {
        QTest::addColumn<QString>("stored");
        // A null value leaves MigrateApp unwritten, which differs from writing an empty string.
        QTest::newRow("first start") << QString();
        QTest::newRow("postponed") << QStringLiteral("2");
        QTest::newRow("offer written before") << QStringLiteral("3");
        QTest::newRow("migrated before") << QStringLiteral("4");
    }
    void startKeepsTheMigrationCommand()
    {
        // The offer writes "3" as before, but Tools > Migrate stays there to be chosen, start after start.
        QFETCH(QString, stored);
        TestProgramFolder folder;
        if (!stored.isNull()) {
            writeSetting(setting::MigrateApp, stored);
        }
        // Two starts in a row check that the "3" and the menu entry survive a restart.
        for (int start = 0; start < 2; ++start) {
            SingleInstance instance(QStringLiteral("dossaro-test-") + QUuid::createUuid().toString(QUuid::Id128));
            Application app(&instance, kFast);
            QSignalSpy finished(&app, &Application::finished);
            QVERIFY(app.start());
            QTRY_VERIFY(app.explorer() && app.explorer()->isTreeLoaded());
            // Whatever was stored before, the setting reads "3" after the start.
            QCOMPARE(readSetting(setting::MigrateApp), QStringLiteral("3"));
            auto* migrate = app.explorer()->findChild<QAction*>(QStringLiteral("mnuMigrateFromVersion2ToVersion3"));
            QVERIFY(migrate->isVisible());
            QVERIFY(migrate->isEnabled());
            QVERIFY(app.explorer()->findChild<QAction*>(QStringLiteral("mnuSepOption"))->isVisible());
            app.explorer()->findChild<QAction*>(QStringLiteral("mnuExit"))->trigger();
            QVERIFY(finished.wait(10000) || finished.count() == 1);
        }
    }

    void migrateMenuShowsTheWindowAndItsDecisionShowsTheEntries()
    {
        TestProgramFolder folder;
        RecordingMessageService messages;
        SingleInstance instance(QStringLiteral("dossaro-test-") + QUuid::createUuid().toString(QUuid::Id128));
        Application app(&instance, kFast);
        QSignalSpy finished(&app, &Application::finished);
        QVERIFY(app.start());
        QTRY_VERIFY(app.explorer() && app.explorer()->isTreeLoaded());
        auto* migrate = app.explorer()->findChild<QAction*>(QStringLiteral("mnuMigrateFromVersion2ToVersion3"));
        // Available from the start; a migration decision shows the entries again should anything have hidden them.
        QVERIFY(migrate->isVisible());
        QVERIFY(migrate->isEnabled());
        // Hidden by hand so that the migration decision must show it again.
        app.explorer()->findChild<QAction*>(QStringLiteral("mnuSepOption"))->setVisible(false);
        bool seen = false;
        // Queued before trigger(), it can run only while trigger() spins an event loop with the
        // window up. That is why seen is tested right after trigger() returns. Clicking Later
        // makes the decision.
        QTimer::singleShot(0, this, [&seen] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (window->objectName() == QLatin1String("frmMigrate") && window->isVisible()) {
                    seen = true;
                    window->findChild<QPushButton*>(QStringLiteral("cmdLater"))->click();
                }
            }
        });
        migrate->trigger();
        QVERIFY(seen);
        QCOMPARE(messages.last().title, QStringLiteral("Migration..."));
        // Choosing Later stores "2".
        QCOMPARE(readSetting(setting::MigrateApp), QStringLiteral("2"));
        QVERIFY(migrate->isVisible());
        QVERIFY(app.explorer()->findChild<QAction*>(QStringLiteral("mnuSepOption"))->isVisible());
        QVERIFY(app.explorer()->isTreeLoaded());
        app.explorer()->findChild<QAction*>(QStringLiteral("mnuExit"))->trigger();
        QVERIFY(finished.wait(10000) || finished.count() == 1);
    }

    void storedDecisionHoldsWhenItCannotBeOverwritten_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        // With writes failing, "1" shows the window and then the entries; "2", "3" and "4" only
        // show the entries.
        QTest::newRow("1 offers the migration") << QStringLiteral("1") << QStringLiteral("windowvisible");
        QTest::newRow("2 shows the entries") << QStringLiteral("2") << QStringLiteral("visible");
        QTest::newRow("3 keeps them") << QStringLiteral("3") << QStringLiteral("visible");
        QTest::newRow("4 keeps them") << QStringLiteral("4") << QStringLiteral("visible");
    }
    void storedDecisionHoldsWhenItCannotBeOverwritten()
    {
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        TestProgramFolder folder;
        writeSetting(setting::MigrateApp, stored);
        QString seen;
        StartupHooks hooks;
        hooks.write = [](const QString&, const QString&) {
            // Every write fails with access denied, so offerMigration cannot store a new decision
            // and must act on the stored one.
            return kSettingsErrorAccessDenied;
        };
        hooks.showMigrationWindow = [&seen] {
            seen += QStringLiteral("window");
        };
        hooks.setMigrationEntriesVisible = [&seen](bool visible) {
            seen += visible ? QStringLiteral("visible") : QStringLiteral("hidden");
        };
        offerMigration(hooks);
        // seen joins the calls in order, so "windowvisible" means the window was shown before the
        // entries were made visible.
        QCOMPARE(seen, expected);
    }
};

// QTEST_MAIN creates the QApplication and runs the private slots. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestStartupUpdate)
#include "TestStartupUpdate.moc"
