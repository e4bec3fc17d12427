/*
 * Drives the explorer's Restore from Backup window and its start-up automatic backup through the
 * real menu action and buttons, with a recording message service and scripted file dialogs
 * supplying the user's answers. The Restore window runs modally from the menu action, so each test
 * sets a polling timer first and acts on the window from inside its own event loop. Results
 * gathered there go into locals captured by reference, and they are checked only after trigger()
 * has returned. init adds three rows to Records and cleanup closes the window before dropping the
 * folder, so each test starts from the same three-row database.
 */
#include "core/MessageService.h"
#include "core/Settings.h"
#include "maintenance/AutoBackup.h"
#include "maintenance/RestoreWindow.h"
#include "support/ChildFinder.h"
#include "support/ExplorerFixture.h"
#include "support/RecordingMessageService.h"
#include "support/ScriptedFileDialogs.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

using namespace dossaro;
using namespace dossaro::test;

namespace {

// Runs `drive` on the Restore window once it is the modal window, from inside its own event loop.
void whenRestoreWindowOpens(const std::function<void(RestoreWindow*)>& drive)
{
    // The timer has no parent and frees itself with deleteLater once it has found the window.
    auto* poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, drive] {
        // The check repeats on each tick because the window becomes modal only after the triggered
        // action has started it; any other modal widget, such as a message box, fails the cast and
        // is skipped.
        if (auto* window = qobject_cast<RestoreWindow*>(QApplication::activeModalWidget())) {
            // Stopping before drive runs keeps another tick from firing while drive's clicks open
            // nested event loops.
            poll->stop();
            poll->deleteLater();
            // Making the window active sends the simulated clicks and focus to it.
            QApplication::setActiveWindow(window);
            drive(window);
        }
    });
    poll->start();
}

// Clicks the centre of the row's rectangle, so the selection goes through the mouse path a user
// takes; row must be in range of the list's top-level items.
void selectRow(RestoreWindow* window, int row)
{
    auto* list = child<QTreeWidget>(window, "lvBackups");
    QTreeWidgetItem* item = list->topLevelItem(row);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
}

} // namespace

class TestRestoreWindow : public QObject, private ExplorerFixture
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        makeFolder();
        // Three rows under two owners: the restored backup is later expected to hold exactly
        // these, giving Alpha and Beta and a count of 3.
        QVERIFY(m_folder->exec(QStringLiteral("INSERT INTO Records (Folder_Owner, File_Cabinet) VALUES ('Alpha', "
                                              "NULL), ('Beta', NULL), ('Beta', 'Drawer')")));
    }
    void cleanup()
    {
        // The window is closed first, while the folder it reads still exists.
        closeWindow();
        m_folder.reset();
    }

    // The start made the day's backup; File > Restore from Backup lists it, checks it when picked, asks, restores,
    // and the tree shows the backup's content.
    void restoreFromTheMenu()
    {
        RecordingMessageService messages;
        QVERIFY(open());
        // Opening makes the day's automatic backup of the three rows and shows no box.
        QCOMPARE(messages.count(), 0);
        // Zed is added after the backup, so its absence after the restore shows the backup's
        // content replaced the database.
        QVERIFY(m_folder->exec(QStringLiteral("INSERT INTO Records (Folder_Owner) VALUES ('Zed')")));
        m_window->refreshTree(QStringLiteral("Folder Owner: Zed"));
        QVERIFY(m_window->nodeTree().find(QStringLiteral("Folder Owner: Zed")));

        QString checked;
        QString confirm;
        bool restoreWasOff = false;
        whenRestoreWindowOpens([&](RestoreWindow* window) {
            QCOMPARE(window->windowTitle(), RestoreWindow::windowCaption());
            auto* list = child<QTreeWidget>(window, "lvBackups");
            QCOMPARE(list->topLevelItemCount(), 1);
            QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("Automatic"));
            // Column 2 holds the entry count: 3, the rows inserted in init.
            QCOMPARE(list->topLevelItem(0)->text(2), QStringLiteral("3"));
            // Restore is expected to be off until a row has been picked and checked.
            restoreWasOff = !child<QPushButton>(window, "cmdRestore")->isEnabled();
            selectRow(window, 0);
            checked = child<QLabel>(window, "lblCheck")->text();
            QVERIFY(child<QPushButton>(window, "cmdRestore")->isEnabled());
            // The answer is queued before the click because the click asks the question at once
            // and takes the next queued answer.
            messages.pushAnswer(MessageAnswer::Yes);
            QTest::mouseClick(child<QPushButton>(window, "cmdRestore"), Qt::LeftButton);
        });
        action("mnuRestoreFromBackup")->trigger();
        QVERIFY(restoreWasOff);
        QCOMPARE(checked, QStringLiteral("The backup is sound: 3 entries, 0 of them documents."));
        // Two boxes: the question and the report that the database was restored.
        QCOMPARE(messages.count(), 2);
        QCOMPARE(messages.shown().at(0).title, RestoreWindow::windowCaption());
        QVERIFY(messages.shown().at(0).text.startsWith(QStringLiteral("Restore the database from the backup of ")));
        QVERIFY(messages.shown().at(1).text.startsWith(QStringLiteral("The database was restored from ")));
        Q_UNUSED(confirm);
        QVERIFY(!m_window->nodeTree().find(QStringLiteral("Folder Owner: Zed")));
        // Only Alpha and Beta remain under the db node, matching the three backed-up rows.
        QCOMPARE(childTexts(QStringLiteral("db")), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta")}));
        QCOMPARE(m_folder->count(), 3);
    }

    // Another file picked: added to the list and checked; one that is no filing database cannot be restored. Answering
    // No to the question changes nothing either.
    void otherFileAndNoChangeNothing()
    {
        RecordingMessageService messages;
        ScriptedFileDialogs dialogs;
        QVERIFY(open());
        QVERIFY(m_folder->exec(QStringLiteral("INSERT INTO Records (Folder_Owner) VALUES ('Zed')")));
        const QString foreign = m_folder->filePath(QStringLiteral("notes.mdb"));
        {
            QFile file(foreign);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("Owner,Cabinet\n");
        }
        // The scripted dialog hands this file to the next open-file request.
        dialogs.pushFiles({foreign});
        QString refused;
        bool offAfterRefusal = false;
        whenRestoreWindowOpens([&](RestoreWindow* window) {
            QTest::mouseClick(child<QPushButton>(window, "cmdOtherFile"), Qt::LeftButton);
            auto* list = child<QTreeWidget>(window, "lvBackups");
            // The chosen file joins the one automatic backup, giving two rows, and becomes the
            // current item.
            QCOMPARE(list->topLevelItemCount(), 2);
            QCOMPARE(list->currentItem()->text(1), QStringLiteral("Chosen file"));
            refused = child<QLabel>(window, "lblCheck")->text();
            offAfterRefusal = !child<QPushButton>(window, "cmdRestore")->isEnabled();
            selectRow(window, 0);
            messages.pushAnswer(MessageAnswer::No);
            QTest::mouseClick(child<QPushButton>(window, "cmdRestore"), Qt::LeftButton);
            // After answering No the window stays open and is closed with Cancel.
            QVERIFY(window->isVisible());
            QTest::mouseClick(child<QPushButton>(window, "cmdCancel"), Qt::LeftButton);
        });
        action("mnuRestoreFromBackup")->trigger();
        QCOMPARE(refused, QStringLiteral("This backup cannot be restored: The file is not a filing database."));
        QVERIFY(offAfterRefusal);
        QCOMPARE(dialogs.requests().size(), 1);
        // The file dialog starts in the backups folder.
        QCOMPARE(dialogs.requests().first().directory, backupsFolder());
        // Only the question box was shown; the refusal appears in the label.
        QCOMPARE(messages.count(), 1);
        // Four rows: the three from init plus Zed, untouched by the declined restore.
        QCOMPARE(m_folder->count(), 4);
        // The chosen file is not copied into the backups folder, which still holds only the day's
        // backup.
        QCOMPARE(QDir(backupsFolder()).entryList(QDir::Files).size(), 1);
    }

    // An automatic backup that fails at start stops nothing: the status bar says so, no box is shown. A failure kept
    // from the last exit is told once, at the next start.
    void failedBackupsAreToldWithoutStopping()
    {
        RecordingMessageService messages;
        QTemporaryDir elsewhere;
        // Making the backups folder a symbolic link to another directory makes the start's
        // automatic backup fail.
        QVERIFY(QFile::link(elsewhere.path(), backupsFolder()));
        // The kept problem is expected to be reported at the next start, prefixed with At the last
        // exit.
        keepBackupProblem(QStringLiteral("The automatic backup of the database was not made: the disk is full."));
        QVERIFY(open());
        // One box only, for the kept failure; the new failure goes to the status bar.
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.last().title, autoBackupTitle());
        QCOMPARE(messages.last().text, QStringLiteral("At the last exit: The automatic backup of the database was not "
                                                      "made: the disk is full."));
        QVERIFY(m_window->nodeTree().find(QStringLiteral("Folder Owner: Alpha")));
        QVERIFY2(m_window->statusBar()->currentMessage().contains(QStringLiteral("is a symbolic link")),
                 qPrintable(m_window->statusBar()->currentMessage()));
        // Nothing was written through the link, hidden files included.
        QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
        closeWindow();

        // With the link gone the next start makes a real backup; the kept failure was told once
        // and is not shown again.
        QVERIFY(QFile::remove(backupsFolder()));
        messages.clear();
        QVERIFY(open());
        QCOMPARE(messages.count(), 0);
        QVERIFY(m_window->statusBar()->currentMessage().isEmpty());
        QCOMPARE(QDir(backupsFolder()).entryList(QDir::Files).size(), 1);
    }
};

QTEST_MAIN(TestRestoreWindow)
#include "TestRestoreWindow.moc"
