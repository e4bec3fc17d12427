/*
 * Drives the database explorer window through its Print Preview command: whether the action is
 * enabled as the tree selection moves, the two information messages it shows instead of printing,
 * and the modal print window it opens on a file cabinet. Each test gets a fresh folder holding a
 * print sample and a fresh message recorder in init, opens the explorer through the fixture, and
 * releases all three in cleanup. The print window is inspected from a zero-delay timer, because
 * the window is modal and the call that opens it does not return until it closes.
 */
#include "core/AppInfo.h"
#include "core/Settings.h"
#include "explorer/DatabaseExplorer.h"
#include "print/PrintWindow.h"
#include "support/ChildFinder.h"
#include "support/ExplorerFixture.h"
#include "support/PrintTestFolder.h"
#include "support/RecordingMessageService.h"
#include "support/RowHelpers.h"
#include "ui/TreeModelAdapter.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>

using namespace dossaro;
using namespace dossaro::test;

namespace {

// Tree key of the sample's cabinet node; selecting it gives an entry with owner Ann and cabinet
// Home, as the print window test checks.
const QString kCabinet = QStringLiteral("File Cabinet: AnnHome");

} // namespace

// The explorer's Print Preview: enabled below the root, its two refusals, and the print window opened modally
// on the selected entry.
class TestExplorerPrint : public QObject, private ExplorerFixture
{
    Q_OBJECT

private:
    // Rebuilt in init, so each test starts with no recorded messages from an earlier one.
    std::unique_ptr<RecordingMessageService> m_messages;

    QAction* printAction() const { return action("mnuPrint"); }
    // Sets the tree's current index and gives the tree focus, as a click would. A key that names
    // no node records a failure and leaves the selection unchanged.
    void selectNode(const QString& key)
    {
        const QModelIndex index = indexOf(key);
        QVERIFY(index.isValid());
        tree()->setCurrentIndex(index);
        tree()->setFocus();
    }
    // Runs `check` on the modal print window once the command has shown it, then closes it.
    void whenPrintWindowShows(std::function<void(PrintWindow*)> check, bool* seen)
    {
        // The zero-delay timer fires inside the modal window's own event loop after the window is
        // shown, while the triggering call is still blocked.
        QTimer::singleShot(0, this, [check, seen] {
            // Anything other than a PrintWindow as the active modal widget leaves seen false,
            // which the caller then fails on.
            auto* window = qobject_cast<PrintWindow*>(QApplication::activeModalWidget());
            *seen = window != nullptr;
            if (window) {
                check(window);
                // Closing ends the modal loop, so the triggering key click returns to the test.
                window->close();
            }
        });
    }

private Q_SLOTS:
    void init()
    {
        // The sample is added to the folder before any test opens the explorer, so the tree shows
        // it once filled.
        makeFolder();
        addPrintSample(*m_folder);
        m_messages = std::make_unique<RecordingMessageService>();
    }
    void cleanup()
    {
        // The window is closed before the folder it reads is released.
        closeWindow();
        m_messages.reset();
        m_folder.reset();
    }

    void enabledBelowTheRoot()
    {
        QVERIFY(open());
        selectNode(QStringLiteral("db"));
        // On the database root the action is off; a cabinet below it turns it on in the main menu,
        // the popup menu and the toolbar alike.
        QVERIFY(!printAction()->isEnabled());
        selectNode(kCabinet);
        QVERIFY(printAction()->isEnabled());
        QVERIFY(child<QAction>(child<QMenu>(m_window.get(), "mnuPopup"), "mnuPopupPrintPreview")->isEnabled());
        auto* bar = child<QToolBar>(m_window.get(), "Toolbar1");
        // The toolbar must hold a button for this same action, and that button must be enabled
        // too.
        QVERIFY(bar->widgetForAction(printAction()));
        QVERIFY(bar->widgetForAction(printAction())->isEnabled());
    }

    // The command refuses with the tree not filled yet, and on the root; the item is off then, so the
    // refusals are reached by running the command itself.
    void refusals_data()
    {
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QString>("text");
        QTest::newRow("tree not filled") << false << QStringLiteral("No records to print.");
        QTest::newRow("root selected") << true
                                       << QStringLiteral("You must select an item, other then Database to print.");
    }
    void refusals()
    {
        QFETCH(bool, loaded);
        QFETCH(QString, text);
        // With loaded false the explorer is only constructed, never opened, so its tree stays
        // unfilled.
        if (loaded) {
            QVERIFY(open());
            selectNode(QStringLiteral("db"));
        } else {
            m_window = std::make_unique<DatabaseExplorer>();
        }
        m_messages->clear();
        printAction()->setEnabled(true);
        printAction()->trigger();
        // Exactly one information box titled Printing..., and no modal window left open, show the
        // command stopped at its check.
        QCOMPARE(m_messages->count(), 1);
        QCOMPARE(m_messages->last().title, QStringLiteral("Printing..."));
        QCOMPARE(m_messages->last().text, text);
        QCOMPARE(m_messages->last().icon, MessageIcon::Information);
        QVERIFY(!QApplication::activeModalWidget());
    }

    // Ctrl+P on a cabinet: the print window, modal, on that cabinet; nothing searched for.
    void opensThePrintWindowOnTheSelectedEntry()
    {
        QVERIFY(open());
        selectNode(kCabinet);
        m_messages->clear();
        bool seen = false;
        whenPrintWindowShows(
            [](PrintWindow* window) {
                QVERIFY(window->isModal());
                QCOMPARE(window->windowTitle(), appTitle() + QStringLiteral(" - Print"));
                QCOMPARE(window->currentEntry().Level, Level::FileCabinet);
                QCOMPARE(window->currentEntry().Folder_Owner, QStringLiteral("Ann"));
                QCOMPARE(window->currentEntry().File_Cabinet, QStringLiteral("Home"));
                QCOMPARE(child<QComboBox>(window, "cmbType")->currentIndex(), 2);
            },
            &seen);
        // Ctrl+P reaches the action through its shortcut on the explorer window; the timer set
        // just before runs while the print window is up.
        QTest::keyClick(m_window.get(), Qt::Key_P, Qt::ControlModifier);
        QVERIFY(seen);
        // No message means the command reported neither a refusal nor a search on the way.
        QCOMPARE(m_messages->count(), 0);
        QVERIFY(!QApplication::activeModalWidget());
    }
};

QTEST_MAIN(TestExplorerPrint)
#include "TestExplorerPrint.moc"
