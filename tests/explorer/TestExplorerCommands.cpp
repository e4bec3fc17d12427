/*
 * A Qt Test suite that drives the explorer window's commands (New at each level, Delete, Rename
 * and label edit, Modify, Open and the context menu) against a sample database and checks the
 * messages, the tree, the list and the stored rows. Each test follows one order: init makes a
 * fresh folder, the test adds rows with addSample or addStoredRow, then open() loads the window
 * and clickNode or clickDocument selects an entry. A RecordingMessageService is then set up with
 * any queued answers, and a command is fired from a key, the menu, the toolbar or the context
 * menu. Modal entry windows are filled in by driveEntryWindow, which polls from inside the
 * window's modal loop. cleanup closes the window before dropping the folder.
 */
#include "core/Settings.h"
#include "db/NodeKey.h"
#include "explorer/CommandStates.h"
#include "explorer/DatabaseExplorer.h"
#include "explorer/TreeLabelEdit.h"
#include "support/ChildFinder.h"
#include "support/ExplorerFixture.h"
#include "support/FakeOpener.h"
#include "support/RecordingMessageService.h"
#include "support/RowHelpers.h"
#include "support/UrlCatcher.h"
#include "ui/TreeModelAdapter.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>

#include <functional>
#include <memory>

using namespace dossaro;
using namespace dossaro::test;

namespace {

// Owner O'Brien with cabinets Taxes and Bills; Taxes holds hanging folders 2024 and 2023, 2024 the file
// folders Receipts (two documents) and Empty; owner Lonely with nothing.
void addSample(const TestProgramFolder& folder)
{
    // Parents are listed before their children, so each level's row exists before rows below it
    // are added; each path is one stored row at the depth its segments give.
    for (const char* path :
         {"Och39Brien", "Och39Brien/Taxes", "Och39Brien/Taxes/2024", "Och39Brien/Taxes/2024/Receipts",
          "Och39Brien/Taxes/2024/Empty", "Och39Brien/Taxes/2023", "Och39Brien/Bills", "Lonely"}) {
        QVERIFY(addStoredRow(folder, QString::fromUtf8(path)));
    }
    // The two documents go under Receipts; the tests rely on Bakery being row 0 of the list and
    // Hardware row 1, with each row's stored date, active flag and comments shown in the list.
    QVERIFY(addStoredRow(folder, QStringLiteral("Och39Brien/Taxes/2024/Receipts/Hardware ch35 12"),
                         QStringLiteral("2024-03-05"), QStringLiteral("YES"), QStringLiteral("paid in cash")));
    QVERIFY(addStoredRow(folder, QStringLiteral("Och39Brien/Taxes/2024/Receipts/Bakery"), QStringLiteral("2023-12-31"),
                         QStringLiteral("NO"), QStringLiteral("Annach39s\r\nbirthday")));
}

// Each node key is the level name, a colon and the stored names along the path joined with nothing
// between them. For example, owner, Taxes, 2024 and Receipts give kReceipts. The tree, by
// contrast, shows the names in their displayed form (O'Brien).
const QString kOwner = QStringLiteral("Folder Owner: Och39Brien");
const QString kLonely = QStringLiteral("Folder Owner: Lonely");
const QString kTaxes = QStringLiteral("File Cabinet: Och39BrienTaxes");
const QString k2024 = QStringLiteral("Hanging Folder: Och39BrienTaxes2024");
const QString kReceipts = QStringLiteral("File Folder: Och39BrienTaxes2024Receipts");
const QString kEmpty = QStringLiteral("File Folder: Och39BrienTaxes2024Empty");

// The commands this window runs; the others (clipboard, Find, Print Preview) come with their own windows.
const QStringList kBuilt = {QStringLiteral("mnuNewFolderOwner"),   QStringLiteral("mnuNewFileCabinet"),
                            QStringLiteral("mnuNewHangingFolder"), QStringLiteral("mnuNewFileFolder"),
                            QStringLiteral("mnuNewDocument"),      QStringLiteral("mnuDelete"),
                            QStringLiteral("mnuRename"),           QStringLiteral("mnuOpen")};

} // namespace

// Private inheritance hands the tests the fixture's window, folder and helpers (open, clickNode,
// clickDocument, tree, list, popup, action). Each slot ending in _data supplies rows for the slot
// of the same name.
class TestExplorerCommands : public QObject, private ExplorerFixture
{
    Q_OBJECT

private:
    // Runs Delete the way the row names: its key in the focused view, the menu, the toolbar or the context menu.
    void runDelete(const QString& how, QWidget* view)
    {
        // The how strings match those used in the _data tables; the key press goes to whichever
        // view the caller passes, so the same helper deletes from the tree or from the list.
        if (how == QLatin1String("key")) {
            QTest::keyClick(view, Qt::Key_Delete);
        } else if (how == QLatin1String("menu")) {
            action("mnuDelete")->trigger();
        } else if (how == QLatin1String("toolbar")) {
            // Clicking the toolbar's own button, rather than calling trigger(), sends the command
            // through the widget a user would press.
            auto* bar = child<QToolBar>(m_window.get(), "Toolbar1");
            QTest::mouseClick(bar->widgetForAction(action("mnuDelete")), Qt::LeftButton);
        } else {
            // Any other how value, in practice "popup", uses the context menu's twin item.
            child<QAction>(popup(), "mnuPopupDelete")->trigger();
        }
    }
    // The inline label editor lives on the tree's viewport while an edit is open and is gone
    // otherwise; the rename tests poll it with QTRY_VERIFY both to appear and to disappear.
    QLineEdit* labelEditor() const { return tree()->viewport()->findChild<QLineEdit*>(); }
    // Runs `drive` on the entry window `name` as soon as the next command has shown it (modally).
    void driveEntryWindow(const char* name, std::function<void(QDialog*)> drive)
    {
        // The command shows its entry window modally, so trigger() does not return until it
        // closes; a zero-interval timer still fires inside that modal loop and lets the test act
        // on the window.
        auto* poll = new QTimer(this);
        poll->setInterval(0);
        // drive is captured by value because the lambda runs after this method has returned.
        connect(poll, &QTimer::timeout, this, [this, poll, name, drive] {
            auto* window = m_window->findChild<QDialog*>(QString::fromLatin1(name));
            // Until the command has created and shown the window, each tick finds nothing or a
            // hidden window and simply waits for the next one.
            if (!window || !window->isVisible()) {
                return;
            }
            // Stopping first makes drive run only once, even though drive itself may spin events;
            // deleteLater is used because the timer is still emitting its own signal.
            poll->stop();
            poll->deleteLater();
            // Making the entry window active sends the typed keys and the clicks to it rather than
            // to the main window behind it.
            QApplication::setActiveWindow(window);
            drive(window);
        });
        poll->start();
    }
    // Clicks the entry window's Save button; with More Data? on, the command may then ask a
    // question and reopen the window.
    static void save(QDialog* window) { QTest::mouseClick(child<QPushButton>(window, "cmdSave"), Qt::LeftButton); }

private Q_SLOTS:
    // Every test starts from a new, empty folder; rows are added inside each test.
    void init() { makeFolder(); }
    void cleanup()
    {
        // The window is closed before the folder is dropped, so nothing the window still uses
        // disappears under it.
        closeWindow();
        m_folder.reset();
    }

    void commandStatesPerLevel_data()
    {
        // The states column holds ten characters, one per CommandStates flag in the order listed
        // below, with '1' meaning enabled. For example, "0100011011" for an owner means New File
        // Cabinet, clipboard kept, Delete/Rename, Find and Print Preview are on.
        QTest::addColumn<QString>("selected"); // a node key, "before load" or "document"
        // New Folder Owner, New File Cabinet, New Hanging Folder, New File Folder, New Document, clipboard
        // kept, Delete and Rename, Open, Find, Print Preview.
        QTest::addColumn<QString>("states");
        // Before the tree loads, only Find (column 8) is on.
        QTest::newRow("root before the tree is loaded")
            << QStringLiteral("before load") << QStringLiteral("0000000010");
        // On the root, only New Folder Owner and Find are on.
        QTest::newRow("root") << QStringLiteral("db") << QStringLiteral("1000000010");
        QTest::newRow("folder owner") << kOwner << QStringLiteral("0100011011");
        QTest::newRow("file cabinet") << kTaxes << QStringLiteral("0010011011");
        QTest::newRow("hanging folder") << k2024 << QStringLiteral("0001011011");
        // A file folder enables New Document, while Open stays off until a document in the list is
        // chosen.
        QTest::newRow("file folder") << kReceipts << QStringLiteral("0000111011");
        // At document level, Open and Print Preview are on and Find is off.
        QTest::newRow("document") << QStringLiteral("document") << QStringLiteral("0000111101");
    }
    void commandStatesPerLevel()
    {
        QFETCH(QString, selected);
        QFETCH(QString, states);
        addSample(*m_folder);
        // The window is built without open(), so it never loads the tree and keeps its initial
        // states.
        if (selected == QLatin1String("before load")) {
            m_window = std::make_unique<DatabaseExplorer>();
        } else {
            QVERIFY(open());
            // The document row starts from Receipts, since the list only holds documents once a
            // file folder is chosen in the tree.
            clickNode(selected == QLatin1String("document") ? kReceipts : selected);
        }
        if (selected == QLatin1String("document")) {
            // Open shows only while the list has the focus.
            clickDocument(0);
            // Only Level is set on the record; the states for a document are then applied
            // directly.
            RecordData document;
            document.Level = Level::Document;
            m_window->SetCommandStates(document);
        }
        // Reads the expected flag for one column from the states string.
        const auto on = [&states](int column) {
            return states[column] == QLatin1Char('1');
        };
        const CommandStates& got = m_window->commandStates();
        // This array must stay in the same order as the states columns, so that index i here
        // matches character i there.
        const bool gotStates[] = {got.newFolderOwner, got.newFileCabinet, got.newHangingFolder, got.newFileFolder,
                                  got.newDocument,    got.clipboardKept,  got.deleteRename,     got.open,
                                  got.find,           got.printPreview};
        // The failure message names the column index, so a mismatch points straight at the flag.
        for (int column = 0; column < 10; ++column) {
            QVERIFY2(gotStates[column] == on(column), qPrintable(QString::number(column)));
        }
        // The items, and their twins in the context menu, follow the states.
        const QList<std::pair<const char*, const char*>> items = {{"mnuNewFolderOwner", "mnuPopupNewFolderOwner"},
                                                                  {"mnuNewFileCabinet", "mnuPopupFileCabinet"},
                                                                  {"mnuNewHangingFolder", "mnuPopupHangingFolder"},
                                                                  {"mnuNewFileFolder", "mnuPopupFileFolder"},
                                                                  {"mnuNewDocument", "mnuPopupDocument"},
                                                                  {"mnuDelete", "mnuPopupDelete"},
                                                                  {"mnuRename", "mnuPopupRename"},
                                                                  {"mnuOpen", "mnuPopupOpen"}};
        // Maps each of the eight items above to its states column: Delete and Rename share column
        // 6 (deleteRename) and Open uses column 7. Clipboard, Find and Print Preview have no item
        // in this list.
        const int columnOf[] = {0, 1, 2, 3, 4, 6, 6, 7};
        for (int i = 0; i < items.size(); ++i) {
            QVERIFY2(action(items[i].first)->isEnabled() == on(columnOf[i]), items[i].first);
            // The context menu's copy of each item must be enabled exactly when the main menu's
            // item is.
            QVERIFY2(child<QAction>(popup(), items[i].second)->isEnabled() == on(columnOf[i]), items[i].second);
        }
    }

    void newNeedsItsParentLevel_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("notice");
        // Each notice is compared word for word with what the command shows when the selected node
        // is not the level the new entry needs as its parent.
        QTest::newRow("New File Cabinet")
            << QStringLiteral("mnuNewFileCabinet")
            << QStringLiteral("You must selected a corresponding Folder Owner in order to add a new File Cabinet.");
        QTest::newRow("New Hanging Folder")
            << QStringLiteral("mnuNewHangingFolder")
            << QStringLiteral("You must selected a corresponding File Cabinet in order to add a new Hanging Folder.");
        QTest::newRow("New File Folder")
            << QStringLiteral("mnuNewFileFolder")
            << QStringLiteral("You must selected a corresponding Hanging Folder in order to add a new File Folder.");
        QTest::newRow("New Document") << QStringLiteral("mnuNewDocument")
                                      << QStringLiteral(
                                             "You must select a File Folder in order to add a new Document.");
    }
    void newNeedsItsParentLevel()
    {
        QFETCH(QString, item);
        QFETCH(QString, notice);
        addSample(*m_folder);
        QVERIFY(open());
        // With the root selected, all four items are disabled, so the guard inside each command is
        // the only thing left to show the notice.
        clickNode(QStringLiteral("db"));
        RecordingMessageService messages;
        // The items are off on the root; the command still guards itself when it runs.
        Q_EMIT action(item.toLatin1().constData())->triggered();
        // The command shows exactly one Information message, opens no entry window and leaves the
        // selection on the root.
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.last().title, QStringLiteral("User Error."));
        QCOMPARE(messages.last().icon, MessageIcon::Information);
        QCOMPARE(messages.last().text, notice);
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(m_window->currentNodeKey(), QStringLiteral("db"));
    }

    void labelEditRules_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("name");
        // The outcomes and the level travel as ints so that the data columns need only built-in
        // types; the test casts them back.
        const int refused = static_cast<int>(LabelEditCheck::Outcome::Refused);
        const int rename = static_cast<int>(LabelEditCheck::Outcome::Rename);
        const int unchanged = static_cast<int>(LabelEditCheck::Outcome::Unchanged);
        const int cabinet = static_cast<int>(Level::FileCabinet);
        // Blanks trim to nothing, so the entry is refused and the returned name is empty.
        QTest::newRow("blanks") << cabinet << QStringLiteral("   ") << refused << QString();
        QTest::newRow("trimmed") << cabinet << QStringLiteral("  Bills ") << rename << QStringLiteral("Bills");
        // Forty plain characters sit exactly at the limit of 40 and are accepted.
        QTest::newRow("forty plain") << cabinet << QString(40, QLatin1Char('x')) << rename
                                     << QString(40, QLatin1Char('x'));
        // Forty characters are typed, but the '#' grows when it is encoded for storage, so the
        // stored form passes 40 and the entry is refused.
        QTest::newRow("forty typed, longer encoded") << cabinet << QString(39, QLatin1Char('x')) + QLatin1Char('#')
                                                     << refused << QString(39, QLatin1Char('x')) + QLatin1Char('#');
        // After trimming, "Taxes " equals the old label, so nothing is renamed.
        QTest::newRow("the label's own text")
            << cabinet << QStringLiteral("Taxes ") << unchanged << QStringLiteral("Taxes");
        // A change only in letter case still counts as a rename.
        QTest::newRow("letter case changed") << cabinet << QStringLiteral("taxes") << rename << QStringLiteral("taxes");
    }
    void labelEditRules()
    {
        QFETCH(int, level);
        QFETCH(QString, typed);
        QFETCH(int, outcome);
        QFETCH(QString, name);
        // checkLabelEdit is a free function: it is tested here with no window, against the old
        // label "Taxes".
        const LabelEditCheck check = checkLabelEdit(static_cast<Level>(level), QStringLiteral("Taxes"), typed);
        QCOMPARE(static_cast<int>(check.outcome), outcome);
        QCOMPARE(check.name, name);
        // An empty name means the refusal was for blank input; otherwise it was for length.
        if (check.outcome == LabelEditCheck::Outcome::Refused) {
            QCOMPARE(check.refusal.title, QStringLiteral("User Error!"));
            QCOMPARE(check.refusal.icon, MessageIcon::Critical);
            QCOMPARE(
                check.refusal.text,
                name.isEmpty()
                    ? QStringLiteral("Incorrect Entry!.  Please enter a value.")
                    : QStringLiteral("You have exceeded the allowable length which must be less or equal to: 40.\r\n"
                                     " This may be due to the internal conversion of special characters.\r\n"
                                     "Please minimize the number of special characters for you entry."));
        }
    }

    void deleteFromTheTree_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("selected");
        // selected is the node chosen after the delete or the refusal, and children are that
        // node's child labels in their shown order.
        QTest::addColumn<QStringList>("children"); // of the node selected afterwards, in order
        const QString owner = QStringLiteral("Confirm Folder Owner Delete");
        const QString folder = QStringLiteral("Confirm Folder Delete");
        // The owner question uses the shown name O'Brien and differs in title and wording from the
        // question for the other levels.
        const QString ownerQuestion =
            QStringLiteral("Are you sure you want to delete O'Brien with all its related contents?");
        // After Yes on an owner, selection moves to the root, where only Lonely is left.
        QTest::newRow("owner, Yes, by key") << kOwner << QStringLiteral("key") << true << owner << ownerQuestion
                                            << QStringLiteral("db") << QStringList{QStringLiteral("Lonely")};
        // After No, the owner stays selected with its cabinets still in sorted order.
        QTest::newRow("owner, No, from the menu")
            << kOwner << QStringLiteral("menu") << false << owner << ownerQuestion << kOwner
            << QStringList{QStringLiteral("Bills"), QStringLiteral("Taxes")};
        QTest::newRow("cabinet, Yes, from the toolbar")
            << kTaxes << QStringLiteral("toolbar") << true << folder
            << QStringLiteral("Are you sure you want to delete Taxes, with all its contents?") << kOwner
            << QStringList{QStringLiteral("Bills")};
        QTest::newRow("hanging folder, Yes, from the context menu")
            << k2024 << QStringLiteral("popup") << true << folder
            << QStringLiteral("Are you sure you want to delete 2024, with all its contents?") << kTaxes
            << QStringList{QStringLiteral("2023")};
        QTest::newRow("file folder, Yes, by key")
            << kEmpty << QStringLiteral("key") << true << folder
            << QStringLiteral("Are you sure you want to delete Empty, with all its contents?") << k2024
            << QStringList{QStringLiteral("Receipts")};
        // Documents are not tree nodes, so Receipts keeps an empty child list even though it still
        // holds two documents.
        QTest::newRow("file folder, No, by key")
            << kReceipts << QStringLiteral("key") << false << folder
            << QStringLiteral("Are you sure you want to delete Receipts, with all its contents?") << kReceipts
            << QStringList{};
    }
    void deleteFromTheTree()
    {
        QFETCH(QString, key);
        QFETCH(QString, how);
        QFETCH(bool, yes);
        QFETCH(QString, title);
        QFETCH(QString, question);
        QFETCH(QString, selected);
        QFETCH(QStringList, children);
        addSample(*m_folder);
        QVERIFY(open());
        clickNode(key);
        // The total row count before the delete, compared afterwards to tell whether anything was
        // removed.
        const qint64 before = m_folder->count();
        RecordingMessageService messages;
        // The queued answer is given to the Yes/No question the delete asks.
        messages.pushAnswer(yes ? MessageAnswer::Yes : MessageAnswer::No);
        runDelete(how, tree());
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.last().title, title);
        QCOMPARE(messages.last().text, question);
        QCOMPARE(messages.last().buttons, MessageButtons::YesNo);
        // Both the window's own notion of the current node and the view's current index must point
        // at the same entry.
        QCOMPARE(m_window->currentNodeKey(), selected);
        QCOMPARE(tree()->currentIndex().data(TreeModelAdapter::KeyRole).toString(), selected);
        QCOMPARE(childTexts(selected), children);
        // The deleted node leaves the node tree only when the user answered Yes.
        QCOMPARE(m_window->nodeTree().find(key) != nullptr, !yes);
        // Deleting an entry removes its stored rows, so the count falls only on Yes.
        QCOMPARE(m_folder->count() < before, yes);
    }

    void deleteNeedsAnEntry_data()
    {
        QTest::addColumn<bool>("inTree");
        QTest::newRow("the root in the tree") << true;
        QTest::newRow("no document in the list") << false;
    }
    void deleteNeedsAnEntry()
    {
        QFETCH(bool, inTree);
        addSample(*m_folder);
        QVERIFY(open());
        // In the list case, Receipts is opened so the list exists; clearing the selection then
        // leaves the list focused with nothing chosen.
        clickNode(inTree ? QStringLiteral("db") : kReceipts);
        if (!inTree) {
            list()->setFocus();
            list()->clearSelection();
        }
        RecordingMessageService messages;
        // The menu item is off on the root; the key still runs the command, which says why.
        QTest::keyClick(inTree ? tree() : list(), Qt::Key_Delete);
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.last().title, QStringLiteral("User Error."));
        QCOMPARE(messages.last().icon, MessageIcon::Information);
        // The same notice covers both cases: the root in the tree and no document in the list.
        QCOMPARE(messages.last().text,
                 QStringLiteral("You must select an entry to delete it.\r\nThe entry cannot be the database."));
        // Ten rows is everything addSample wrote (eight folder paths and two documents), so
        // nothing was deleted.
        QCOMPARE(m_folder->count(), 10);
    }

    void deleteADocumentFromTheList_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("how");
        QTest::newRow("Yes, by key") << true << QStringLiteral("key");
        QTest::newRow("Yes, from the context menu") << true << QStringLiteral("popup");
        QTest::newRow("No, from the menu") << false << QStringLiteral("menu");
    }
    void deleteADocumentFromTheList()
    {
        QFETCH(bool, yes);
        QFETCH(QString, how);
        addSample(*m_folder);
        QVERIFY(open());
        clickNode(kReceipts);
        // Bakery's comments hold a line break and an apostrophe: the row is found by its stored values.
        clickDocument(0);
        RecordingMessageService messages;
        messages.pushAnswer(yes ? MessageAnswer::Yes : MessageAnswer::No);
        runDelete(how, list());
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.last().title, QStringLiteral("Confirm Document Delete"));
        QCOMPARE(messages.last().text, QStringLiteral("Are you sure you want to delete the selected document(s)?"));
        const QStringList rows = modelRows(*list()->model());
        // After Yes only Hardware remains; after No both documents stay.
        QCOMPARE(rows.size(), yes ? 1 : 2);
        // modelRows joins a row's columns with '|': the shown name, the active flag, the date as
        // MM/dd/yyyy (2024-03-05 becomes 03/05/2024) and the comments.
        QCOMPARE(rows.last(), QStringLiteral("Hardware # 12|YES|03/05/2024|paid in cash"));
        // The database still holds the stored form of the name, so Bakery's rows are counted
        // directly by that stored name.
        QCOMPARE(m_folder->count(QStringLiteral("SELECT COUNT(*) FROM Records WHERE Document = 'Bakery'")),
                 yes ? 0 : 1);
        QCOMPARE(m_window->currentNodeKey(), kReceipts);
        // After the delete, the window goes back to the command states of a file folder.
        QVERIFY(m_window->commandStates() == commandStatesFor(Level::FileFolder, true));
    }

    void deleteSeveralDocumentsFromTheList()
    {
        addSample(*m_folder);
        // Coal sorts between Bakery and Hardware, so rows 0 and 2 are the two documents around it.
        QVERIFY(addStoredRow(*m_folder, QStringLiteral("Och39Brien/Taxes/2024/Receipts/Coal"),
                             QStringLiteral("2024-01-07"), QStringLiteral("YES"), QString()));
        QVERIFY(open());
        clickNode(kReceipts);
        clickDocument(0);
        // A Ctrl+click adds row 2 (Hardware) to the selection instead of replacing it.
        clickDocument(2, Qt::ControlModifier);
        RecordingMessageService messages;
        messages.pushAnswer(MessageAnswer::Yes);
        runDelete(QStringLiteral("key"), list());
        // One question, both documents gone, the one between them kept.
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.last().text, QStringLiteral("Are you sure you want to delete the selected document(s)?"));
        QCOMPARE(modelRows(*list()->model()), QStringList{QStringLiteral("Coal|YES|01/07/2024|")});
        // Only Coal still has a Document value; the folder rows have none.
        QCOMPARE(m_folder->count(QStringLiteral("SELECT COUNT(*) FROM Records WHERE Document IS NOT NULL")), 1);
    }

    // A row another program wrote with a day that does not exist, or a time of day, is deleted as read.
    void deleteADocumentWhoseDateIsNoPlainDay_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        // 2024-02-30 is no real day, so the list shows an empty date.
        QTest::newRow("no such day") << QStringLiteral("2024-02-30") << QString();
        // A stored time of day is shown as just its date.
        QTest::newRow("time of day") << QStringLiteral("2024-01-01 10:30:00") << QStringLiteral("01/01/2024");
    }
    void deleteADocumentWhoseDateIsNoPlainDay()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        // Lonely/C/H/F makes a cabinet, a hanging folder and a file folder under Lonely, whose key
        // follows the joined-names rule: "File Folder: LonelyCHF".
        QVERIFY(addStoredRow(*m_folder, QStringLiteral("Lonely/C/H/F")));
        QVERIFY(addStoredRow(*m_folder, QStringLiteral("Lonely/C/H/F/Odd"), stored, QStringLiteral("NO"), QString()));
        QVERIFY(open());
        clickNode(QStringLiteral("File Folder: LonelyCHF"));
        // The row ends in '|' because Odd has empty comments.
        QCOMPARE(modelRows(*list()->model()), QStringList{QStringLiteral("Odd|NO|") + shown + QLatin1Char('|')});
        clickDocument(0);
        RecordingMessageService messages;
        messages.pushAnswer(MessageAnswer::Yes);
        runDelete(QStringLiteral("key"), list());
        QCOMPARE(messages.count(), 1);
        // The document is gone from both the list and the table, even though its date was never a
        // plain day.
        QCOMPARE(list()->model()->rowCount(), 0);
        QCOMPARE(m_folder->count(QStringLiteral("SELECT COUNT(*) FROM Records WHERE Document IS NOT NULL")), 0);
    }

    void renameByLabelEdit_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("title");   // of the refusal; empty when the rename succeeds
        QTest::addColumn<QString>("message"); // its start
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QStringList>("children"); // of the node selected afterwards
        // A refused rename leaves the same node selected, with its children unchanged.
        QTest::newRow("blank, by F2") << kTaxes << QStringLiteral("F2") << QStringLiteral("   ")
                                      << QStringLiteral("User Error!")
                                      << QStringLiteral("Incorrect Entry!.  Please enter a value.") << kTaxes
                                      << QStringList{QStringLiteral("2023"), QStringLiteral("2024")};
        // 36 letters plus four apostrophes make 40 typed characters; each apostrophe grows when
        // encoded, so the stored form passes 40.
        QTest::newRow("too long once encoded, by double-click")
            << kTaxes << QStringLiteral("double-click") << QString(36, QLatin1Char('t')) + QStringLiteral("''''")
            << QStringLiteral("User Error!")
            << QStringLiteral("You have exceeded the allowable length which must be less or equal to: 40.") << kTaxes
            << QStringList{QStringLiteral("2023"), QStringLiteral("2024")};
        // bills differs from the sibling Bills only in case, and it is still refused as a
        // duplicate.
        QTest::newRow("a cabinet's duplicate, from the menu")
            << kTaxes << QStringLiteral("menu") << QStringLiteral("bills") << QStringLiteral("User Entry Error!")
            << QStringLiteral("Cannot rename Taxes. The new name you specified, bills, already exists.") << kTaxes
            << QStringList{QStringLiteral("2023"), QStringLiteral("2024")};
        QTest::newRow("an owner's duplicate, from the context menu")
            << kLonely << QStringLiteral("popup") << QStringLiteral("o'brien") << QStringLiteral("User Entry Error!")
            << QStringLiteral("Cannot rename Lonely. The new name you specified, o'brien, already exists.") << kLonely
            << QStringList{};
        // " 2022 " is trimmed; after a successful rename, the parent (Taxes) is selected, and its
        // children come out as 2022 and 2023.
        QTest::newRow("a hanging folder, by F2")
            << k2024 << QStringLiteral("F2") << QStringLiteral(" 2022 ") << QString() << QString() << kTaxes
            << QStringList{QStringLiteral("2022"), QStringLiteral("2023")};
        // Another letter case of the entry's own name is no duplicate.
        QTest::newRow("a cabinet in another letter case, by F2")
            << kTaxes << QStringLiteral("F2") << QStringLiteral("TAXES") << QString() << QString() << kOwner
            << QStringList{QStringLiteral("Bills"), QStringLiteral("TAXES")};
        // The root's children sort without regard to case: "lonely" comes before "O'Brien" even
        // though a lower-case l sorts after O by code.
        QTest::newRow("an owner in another letter case, from the menu")
            << kLonely << QStringLiteral("menu") << QStringLiteral("lonely") << QString() << QString()
            << QStringLiteral("db") << QStringList{QStringLiteral("lonely"), QStringLiteral("O'Brien")};
        // Stored, "Obama" comes before "Och39Brien"; shown, after "O'Brien": the root's children are sorted.
        QTest::newRow("an owner, by double-click")
            << kLonely << QStringLiteral("double-click") << QStringLiteral("Obama") << QString() << QString()
            << QStringLiteral("db") << QStringList{QStringLiteral("O'Brien"), QStringLiteral("Obama")};
    }
    void renameByLabelEdit()
    {
        QFETCH(QString, key);
        QFETCH(QString, start);
        QFETCH(QString, typed);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(QString, selected);
        QFETCH(QStringList, children);
        addSample(*m_folder);
        QVERIFY(open());
        clickNode(key);
        // The label text the editor must start with, and the text the label must return to after a
        // refusal.
        const QString oldText = m_window->nodeTree().find(key)->text;
        // A snapshot of every row, in a fixed order, to prove that a refused rename writes
        // nothing.
        const QStringList rowsBefore = m_folder->rows(QStringLiteral("SELECT * FROM Records ORDER BY Counter"));
        if (start == QLatin1String("F2")) {
            QTest::keyClick(tree(), Qt::Key_F2);
        } else if (start == QLatin1String("double-click")) {
            // The double-click lands on the centre of the node's visible rectangle, so it hits
            // that label.
            QTest::mouseDClick(tree()->viewport(), Qt::LeftButton, {}, visibleRect(key).center());
        } else if (start == QLatin1String("menu")) {
            action("mnuRename")->trigger();
        } else {
            child<QAction>(popup(), "mnuPopupRename")->trigger();
        }
        // The editor may open only after the event loop runs, so its appearance is polled.
        QTRY_VERIFY(labelEditor());
        QCOMPARE(labelEditor()->text(), oldText);
        RecordingMessageService messages;
        // Selecting all first makes the typed text replace the old label instead of being added to
        // it.
        labelEditor()->selectAll();
        QTest::keyClicks(labelEditor(), typed);
        QTest::keyClick(labelEditor(), Qt::Key_Return);
        if (!title.isEmpty()) {
            // The check runs when the editor commits, which may happen after Return is processed,
            // so the message count is polled.
            QTRY_COMPARE(messages.count(), 1);
            QCOMPARE(messages.last().title, title);
            QCOMPARE(messages.last().icon, MessageIcon::Critical);
            QVERIFY2(messages.last().text.startsWith(message), qPrintable(messages.last().text));
            // The editor must close even after a refusal.
            QTRY_VERIFY(!labelEditor());
            // The label goes back and nothing is written.
            QCOMPARE(indexOf(key).data().toString(), oldText);
            QCOMPARE(m_folder->rows(QStringLiteral("SELECT * FROM Records ORDER BY Counter")), rowsBefore);
        } else {
            QTRY_COMPARE(m_window->currentNodeKey(), selected);
            QCOMPARE(messages.count(), 0);
            // The key is built from the stored names, so after a rename the old key no longer
            // exists in the tree.
            QVERIFY(!m_window->nodeTree().find(key));
        }
        QCOMPARE(m_window->currentNodeKey(), selected);
        QCOMPARE(tree()->currentIndex().data(TreeModelAdapter::KeyRole).toString(), selected);
        QCOMPARE(childTexts(selected), children);
    }

    void closingWhileALabelIsEdited()
    {
        addSample(*m_folder);
        QVERIFY(open());
        clickNode(k2024);
        QTest::keyClick(tree(), Qt::Key_F2);
        QTRY_VERIFY(labelEditor());
        // The new name is typed but never committed with Return.
        QTest::keyClicks(labelEditor(), QStringLiteral("2022"));
        const QStringList before = m_folder->rows(QStringLiteral("SELECT * FROM Records ORDER BY Counter"));
        RecordingMessageService messages;
        // Closing the window while the editor is still open must neither ask anything nor write
        // the uncommitted name.
        m_window->allowClose();
        m_window.reset();
        // The short wait lets any events queued during the teardown run before the checks.
        QTest::qWait(20);
        QCOMPARE(messages.count(), 0);
        QCOMPARE(m_folder->rows(QStringLiteral("SELECT * FROM Records ORDER BY Counter")), before);
    }

    void openTheElectronicVersion_data()
    {
        // The link column also takes "refused", a linked file that the desktop opener rejects.
        QTest::addColumn<QString>("link"); // "none", "file", "missing" or "no document"
        QTest::addColumn<QString>("how");
        QTest::newRow("no link") << QStringLiteral("none") << QStringLiteral("menu");
        QTest::newRow("a linked file") << QStringLiteral("file") << QStringLiteral("popup");
        QTest::newRow("a moved file") << QStringLiteral("missing") << QStringLiteral("menu");
        QTest::newRow("a file the opener cannot open") << QStringLiteral("refused") << QStringLiteral("menu");
        QTest::newRow("no document selected") << QStringLiteral("no document") << QStringLiteral("menu");
    }
    void openTheElectronicVersion()
    {
        QFETCH(QString, link);
        QFETCH(QString, how);
        addSample(*m_folder);
        QTemporaryDir files;
        // A real file exists for the "file" and "refused" rows, so only the "missing" row points
        // at nothing.
        const QString path = files.filePath(QStringLiteral("scan.pdf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("%PDF");
        file.close();
        // For "missing", the stored link names a file that is never created in the temporary
        // directory.
        const QString stored = link == QLatin1String("missing") ? files.filePath(QStringLiteral("moved.pdf")) : path;
        if (link == QLatin1String("file") || link == QLatin1String("missing") || link == QLatin1String("refused")) {
            // The stored link is padded with spaces; the expected URL and messages use the bare
            // path, so the link must be trimmed before use.
            QVERIFY(m_folder->exec(QStringLiteral("UPDATE Records SET Document_Link_HadDocumentLink = 1,"
                                                  " Document_Link = ? WHERE Document = 'Bakery'"),
                                   QVariantList{QVariant(QStringLiteral("  ") + stored + QStringLiteral(" "))}));
        }
        QVERIFY(open());
        clickNode(kReceipts);
        clickDocument(0);
        if (link == QLatin1String("no document")) {
            // Clearing after the click leaves the list focused, so Open stays shown but no
            // document is chosen.
            list()->clearSelection();
        }
        QVERIFY(action("mnuOpen")->isVisible());
        // The desktop's opener command refuses the file where the row says so; elsewhere there is none and
        // QDesktopServices is asked.
        const bool refused = link == QLatin1String("refused");
        const FakeOpener opener(4, "gio: No application is registered as handling this file", refused);
        test::UrlCatcher catcher;
        // Any file URL that QDesktopServices is asked to open is sent to the catcher's open slot
        // and recorded instead of launched.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        RecordingMessageService messages;
        if (how == QLatin1String("menu")) {
            action("mnuOpen")->trigger();
        } else {
            child<QAction>(popup(), "mnuPopupOpen")->trigger();
        }
        // The handler is removed before any check can return early, since the catcher is a local
        // that dies at the end of the test.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        if (link == QLatin1String("file")) {
            QCOMPARE(messages.count(), 0);
            // A linked, existing file is opened once by its local-file URL, with no message.
            QCOMPARE(catcher.opened, QList<QUrl>{QUrl::fromLocalFile(path)});
            return;
        }
        QVERIFY(catcher.opened.isEmpty());
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.last().title, QStringLiteral("Dossaro"));
        if (link == QLatin1String("none")) {
            QCOMPARE(messages.last().icon, MessageIcon::Critical);
            QCOMPARE(
                messages.last().text,
                QStringLiteral("The paper document Bakery does not have an electronic version associated with it."));
        } else if (link == QLatin1String("missing")) {
            QCOMPARE(messages.last().icon, MessageIcon::Critical);
            // The message names the stored, trimmed path and ends with "File not found.".
            QCOMPARE(messages.last().text, QStringLiteral("Unable to open the electronic version ") + stored +
                                               QStringLiteral(". File not found."));
        } else if (refused) {
            // The opener was run with the file's path as its only argument, and its own error text
            // ends the message.
            QCOMPARE(opener.arguments(), QStringList{path});
            QCOMPARE(messages.last().icon, MessageIcon::Critical);
            QCOMPARE(messages.last().text,
                     QStringLiteral("Unable to open the electronic version ") + path +
                         QStringLiteral(". gio: No application is registered as handling this file"));
        } else {
            QCOMPARE(messages.last().icon, MessageIcon::Information);
            QCOMPARE(messages.last().text, QStringLiteral("You must select a document in order to open it."));
        }
    }

    void contextMenuFromTheKeyboard_data()
    {
        QTest::addColumn<bool>("inTree");
        QTest::addColumn<bool>("shiftF10");
        QTest::newRow("tree, Menu key") << true << false;
        QTest::newRow("tree, Shift+F10") << true << true;
        QTest::newRow("list, Menu key") << false << false;
        QTest::newRow("list, Shift+F10") << false << true;
    }
    void contextMenuFromTheKeyboard()
    {
        QFETCH(bool, inTree);
        QFETCH(bool, shiftF10);
        addSample(*m_folder);
        QVERIFY(open());
        clickNode(kReceipts);
        QTreeView* view = inTree ? tree() : list();
        if (!inTree) {
            // In the list case, Hardware (row 1) is chosen so the menu has a document to act on.
            clickDocument(1);
        }
        const auto press = [&] {
            if (shiftF10) {
                QTest::keyClick(view, Qt::Key_F10, Qt::ShiftModifier);
            } else {
                QTest::keyClick(view, Qt::Key_Menu);
            }
        };
        press();
        // The menu opens through the event loop, so its visibility is polled.
        QTRY_VERIFY(popup()->isVisible());
        // Its items follow the main menu's.
        QCOMPARE(child<QAction>(popup(), "mnuPopupDelete")->isEnabled(), action("mnuDelete")->isEnabled());
        // Open belongs in the menu only when it comes from the list.
        QCOMPARE(child<QAction>(popup(), "mnuPopupOpen")->isVisible(), !inTree);
        popup()->close();
        QTRY_VERIFY(!popup()->isVisible());
        if (inTree) {
            return;
        }
        // Without a selected document the list says so, as for the right mouse button.
        list()->clearSelection();
        RecordingMessageService messages;
        press();
        // Without a chosen document the key shows the notice at once and never opens the menu.
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.last().text, QStringLiteral("Please select a record."));
        QVERIFY(!popup()->isVisible());
    }

    void newAtAFolderLevel_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("how"); // "menu", "popup" or "toolbar"
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("window");
        // parents are the shown names of the ancestors that the entry window fills into its
        // disabled fields, in level order.
        QTest::addColumn<QStringList>("parents"); // the disabled fields, filled in
        QTest::addColumn<QStringList>("names");   // typed and saved one after the other; none: Cancel
        // A null moreData leaves the setting unwritten, and More Data? is then asked after each
        // save; any written value in this table turns it off.
        QTest::addColumn<QString>("moreData");    // the AddMoreData setting
        QTest::addColumn<QString>("expected");    // the node selected afterwards
        QTest::addColumn<QStringList>("siblings");
        const QStringList none;
        // Stored, "Obama" comes before "Och39Brien"; shown, after "O'Brien": the siblings are sorted by text.
        QTest::newRow("owner") << QStringLiteral("db") << QStringLiteral("menu") << QStringLiteral("mnuNewFolderOwner")
                               << QStringLiteral("frmAddFolderOwner") << none << QStringList{QStringLiteral("Obama")}
                               << QString() << QStringLiteral("Folder Owner: Obama")
                               << QStringList{QStringLiteral("Lonely"), QStringLiteral("O'Brien"),
                                              QStringLiteral("Obama")};
        // Zeta is saved, Yes to More Data? reopens the window, then Archive is saved and No ends
        // it; the last saved entry, Archive, is selected, among siblings sorted as Archive, Bills,
        // Taxes, Zeta.
        QTest::newRow("two cabinets, More Data? Yes then No")
            << kOwner << QStringLiteral("popup") << QStringLiteral("mnuPopupFileCabinet")
            << QStringLiteral("frmAddFileCabinet") << QStringList{QStringLiteral("O'Brien")}
            << QStringList{QStringLiteral("Zeta"), QStringLiteral("Archive")} << QString()
            << QStringLiteral("File Cabinet: Och39BrienArchive")
            << QStringList{QStringLiteral("Archive"), QStringLiteral("Bills"), QStringLiteral("Taxes"),
                           QStringLiteral("Zeta")};
        // The mixed-case "fAlSe" still turns the question off, as the zero expected questions
        // show.
        QTest::newRow("hanging folder, More Data? off")
            << kTaxes << QStringLiteral("toolbar") << QStringLiteral("mnuNewHangingFolder")
            << QStringLiteral("frmAddHangingFolder") << QStringList{QStringLiteral("O'Brien"), QStringLiteral("Taxes")}
            << QStringList{QStringLiteral("2025")} << QStringLiteral("fAlSe")
            << QStringLiteral("Hanging Folder: Och39BrienTaxes2025")
            << QStringList{QStringLiteral("2023"), QStringLiteral("2024"), QStringLiteral("2025")};
        QTest::newRow("file folder") << k2024 << QStringLiteral("menu") << QStringLiteral("mnuNewFileFolder")
                                     << QStringLiteral("frmAddFileFolder")
                                     << QStringList{QStringLiteral("O'Brien"), QStringLiteral("Taxes"),
                                                    QStringLiteral("2024")}
                                     << QStringList{QStringLiteral("Invoices")} << QString()
                                     << QStringLiteral("File Folder: Och39BrienTaxes2024Invoices")
                                     << QStringList{QStringLiteral("Empty"), QStringLiteral("Invoices"),
                                                    QStringLiteral("Receipts")};
        // No names means Cancel: the owner stays selected and nothing is written.
        QTest::newRow("cancelled") << kOwner << QStringLiteral("menu") << QStringLiteral("mnuNewFileCabinet")
                                   << QStringLiteral("frmAddFileCabinet") << QStringList{QStringLiteral("O'Brien")}
                                   << none << QString() << kOwner
                                   << QStringList{QStringLiteral("Lonely"), QStringLiteral("O'Brien")};
    }
    void newAtAFolderLevel()
    {
        QFETCH(QString, selected);
        QFETCH(QString, how);
        QFETCH(QString, item);
        QFETCH(QString, window);
        QFETCH(QStringList, parents);
        QFETCH(QStringList, names);
        QFETCH(QString, moreData);
        QFETCH(QString, expected);
        QFETCH(QStringList, siblings);
        addSample(*m_folder);
        // Only a non-null value is written; QString() in the table means the setting is left
        // unset.
        if (!moreData.isNull()) {
            writeSetting(setting::AddMoreData, moreData);
        }
        QVERIFY(open());
        clickNode(selected);
        const qint64 before = m_folder->count();
        RecordingMessageService messages;
        // Yes is queued for every name but the last, then a final No ends the More Data? loop.
        // With one name only the No is queued, and with Cancel the No is never asked.
        for (int i = 1; i < names.size(); ++i) {
            messages.pushAnswer(MessageAnswer::Yes);
        }
        messages.pushAnswer(MessageAnswer::No);
        bool driven = false;
        // The bytes are kept in a local that lives until trigger() returns, because the poll keeps
        // the raw pointer until the window appears.
        const QByteArray windowName = window.toLatin1();
        driveEntryWindow(windowName.constData(), [&](QDialog* entry) {
            // The four fields in level order; the first parents.size() hold the ancestors, and the
            // next one is the field for the new entry.
            const QList<QLineEdit*> fields = {
                child<QLineEdit>(entry, "mFolder_Owner"), child<QLineEdit>(entry, "mFile_Cabinet"),
                child<QLineEdit>(entry, "mHanging_Folder"), child<QLineEdit>(entry, "mFile_Folder")};
            for (int i = 0; i < parents.size(); ++i) {
                QCOMPARE(fields[i]->text(), parents[i]);
                QVERIFY(!fields[i]->isEnabled());
            }
            // For example, a hanging folder has two parents, so the field typed into is
            // mHanging_Folder.
            QLineEdit* own = fields[parents.size()];
            QVERIFY(own->isEnabled());
            QCOMPARE(own->text(), QString());
            for (const QString& name : names) {
                // The window may come back holding the previous name after a Yes, so selecting all
                // makes the next name replace it.
                own->selectAll();
                QTest::keyClicks(own, name);
                save(entry);
            }
            if (names.isEmpty()) {
                QTest::mouseClick(child<QPushButton>(entry, "cmdCancel"), Qt::LeftButton);
            }
            // After the last save or the Cancel, the entry window must have closed.
            QVERIFY(!entry->isVisible());
            driven = true;
        });
        if (how == QLatin1String("menu")) {
            action(item.toLatin1().constData())->trigger();
        } else if (how == QLatin1String("popup")) {
            child<QAction>(popup(), item.toLatin1().constData())->trigger();
        } else {
            auto* bar = child<QToolBar>(m_window.get(), "Toolbar1");
            QTest::mouseClick(bar->widgetForAction(action(item.toLatin1().constData())), Qt::LeftButton);
        }
        // driven shows that the entry window appeared and was driven while trigger() was blocked
        // in its modal loop.
        QVERIFY(driven);
        // Each saved name adds exactly one stored row.
        QCOMPARE(m_folder->count(), before + names.size());
        // The question is asked once per saved name only when the setting is unset.
        const int questions = moreData.isNull() ? static_cast<int>(names.size()) : 0;
        QCOMPARE(messages.count(), questions);
        for (const Message& message : messages.shown()) {
            QCOMPARE(message.title, QStringLiteral("More Data?"));
        }
        QCOMPARE(m_window->currentNodeKey(), expected);
        QCOMPARE(tree()->currentIndex().data(TreeModelAdapter::KeyRole).toString(), expected);
        // The siblings are read from the new node's parent, in the order the tree keeps them.
        const TreeNode* node = m_window->nodeTree().find(expected);
        QStringList texts;
        for (const auto& each : node->parent->children) {
            texts << each->text;
        }
        QCOMPARE(texts, siblings);
    }

    void newDocument()
    {
        addSample(*m_folder);
        QVERIFY(open());
        clickNode(kReceipts);
        clickDocument(0);
        RecordingMessageService messages;
        messages.pushAnswer(MessageAnswer::No);
        bool driven = false;
        driveEntryWindow("frmAddDocument", [&](QDialog* entry) {
            // From the list, the window fills in the file folder the tree shows, disabled, and
            // defaults the date to today as MM/dd/yyyy with Active checked.
            QCOMPARE(child<QLineEdit>(entry, "mFile_Folder")->text(), QStringLiteral("Receipts"));
            QVERIFY(!child<QLineEdit>(entry, "mFile_Folder")->isEnabled());
            QCOMPARE(child<QLineEdit>(entry, "mDocument")->text(), QString());
            QCOMPARE(child<QLineEdit>(entry, "mDocumentDate")->text(),
                     QDate::currentDate().toString(QStringLiteral("MM/dd/yyyy")));
            QVERIFY(child<QCheckBox>(entry, "mChkActive")->isChecked());
            QTest::keyClicks(child<QLineEdit>(entry, "mDocument"), QStringLiteral("Coffee"));
            save(entry);
            driven = true;
        });
        // From the list, the command works on the folder the tree shows.
        action("mnuNewDocument")->trigger();
        QVERIFY(driven);
        // With one No queued, the More Data? question for documents is asked once and ends the
        // entry.
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.last().text, QStringLiteral("Do you want to enter another Document?"));
        const QStringList rows = modelRows(*list()->model());
        QCOMPARE(rows.size(), 3);
        // Coffee lands between Bakery and Hardware, with today's date and empty comments.
        QCOMPARE(rows[1], QStringLiteral("Coffee|YES|") + QDate::currentDate().toString(QStringLiteral("MM/dd/yyyy")) +
                              QStringLiteral("|"));
        QCOMPARE(m_window->currentNodeKey(), kReceipts);
    }

    void modifyADocument_data()
    {
        QTest::addColumn<QString>("how"); // "menu", "double-click" or "Enter"
        QTest::addColumn<QString>("comments");
        // An empty row means Save is refused because nothing changed.
        QTest::addColumn<QString>("row"); // the list's row afterwards; empty: refused as unchanged
        QTest::newRow("from the menu") << QStringLiteral("menu") << QStringLiteral("for the party")
                                       << QStringLiteral("Hardware # 12|YES|03/05/2024|for the party");
        QTest::newRow("by double-click") << QStringLiteral("double-click") << QStringLiteral("nails' receipt")
                                         << QStringLiteral("Hardware # 12|YES|03/05/2024|nails' receipt");
        QTest::newRow("by Enter, nothing changed") << QStringLiteral("Enter") << QString() << QString();
    }
    void modifyADocument()
    {
        QFETCH(QString, how);
        QFETCH(QString, comments);
        QFETCH(QString, row);
        addSample(*m_folder);
        // The document's electronic version survives its modification.
        QVERIFY(m_folder->exec(QStringLiteral("UPDATE Records SET Document_Link_HadDocumentLink = 1,"
                                              " Document_Link = '/scans/hardware.pdf'"
                                              " WHERE Document = 'Hardware ch35 12'")));
        QVERIFY(open());
        clickNode(kReceipts);
        clickDocument(1);
        // With a document chosen in the list, the Rename item reads &Modify and opens the
        // document's entry window.
        QCOMPARE(action("mnuRename")->text(), QStringLiteral("&Modify"));
        const QStringList before = modelRows(*list()->model());
        RecordingMessageService messages;
        bool driven = false;
        driveEntryWindow("frmAddDocument", [&](QDialog* entry) {
            // The fields show the shown form of the name, the date converted to MM/dd/yyyy, and
            // the stored link.
            QCOMPARE(child<QLineEdit>(entry, "mDocument")->text(), QStringLiteral("Hardware # 12"));
            QCOMPARE(child<QLineEdit>(entry, "mDocumentDate")->text(), QStringLiteral("03/05/2024"));
            QVERIFY(child<QCheckBox>(entry, "mChkActive")->isChecked());
            auto* field = child<QPlainTextEdit>(entry, "mComments");
            QCOMPARE(field->toPlainText(), QStringLiteral("paid in cash"));
            QCOMPARE(child<QLineEdit>(entry, "mDocumentLink")->text(), QStringLiteral("/scans/hardware.pdf"));
            // With no new comments, the form is saved unchanged, which is the refused case.
            if (!comments.isEmpty()) {
                field->setPlainText(comments);
            }
            save(entry);
            // A refused save leaves the window open, so Cancel closes it and lets the modal loop
            // end.
            if (entry->isVisible()) {
                QTest::mouseClick(child<QPushButton>(entry, "cmdCancel"), Qt::LeftButton);
            }
            driven = true;
        });
        if (how == QLatin1String("menu")) {
            action("mnuRename")->trigger();
        } else if (how == QLatin1String("double-click")) {
            const QRect rect = list()->visualRect(list()->model()->index(1, 0));
            QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, rect.center());
        } else {
            QTest::keyClick(list(), Qt::Key_Return);
        }
        // A double-click or Enter may open the window only after the event loop runs, so driven is
        // polled.
        QTRY_VERIFY(driven);
        // The entry window is either gone or hidden once the command is done.
        QVERIFY(!m_window->findChild<QDialog*>(QStringLiteral("frmAddDocument")) ||
                !m_window->findChild<QDialog*>(QStringLiteral("frmAddDocument"))->isVisible());
        const QStringList rows = modelRows(*list()->model());
        if (row.isEmpty()) {
            QCOMPARE(messages.count(), 1);
            // After a refusal the list is unchanged, and the single message names the document by
            // its shown name.
            QVERIFY(messages.last().text.startsWith(QStringLiteral("Cannot rename/edit Hardware # 12.")));
            QCOMPARE(rows, before);
        } else {
            QCOMPARE(messages.count(), 0);
            QCOMPARE(rows.last(), row);
        }
        // Modifying the document keeps its electronic link: the flag stays 1 and the path is
        // unchanged.
        QCOMPARE(m_folder->rows(QStringLiteral("SELECT Document_Link_HadDocumentLink, Document_Link FROM Records"
                                               " WHERE Document = 'Hardware ch35 12'")),
                 QStringList{QStringLiteral("1|/scans/hardware.pdf")});
    }

    // In a long folder the document just added or modified is selected and scrolled into view; after a cancelled
    // Modify the document stays selected.
    void theSavedDocumentIsSelectedInTheList_data()
    {
        // Modify works on Bakery because Bakery is chosen first.
        QTest::addColumn<QString>("command"); // "new" or "modify" (of the first document, Bakery)
        QTest::addColumn<QString>("typed");   // the name typed; empty: Cancel
        QTest::addColumn<QString>("selected");
        QTest::newRow("new") << QStringLiteral("new") << QStringLiteral("Zebra") << QStringLiteral("Zebra");
        QTest::newRow("modified, renamed")
            << QStringLiteral("modify") << QStringLiteral("zz Bakery") << QStringLiteral("zz Bakery");
        QTest::newRow("modify cancelled") << QStringLiteral("modify") << QString() << QStringLiteral("Bakery");
    }
    void theSavedDocumentIsSelectedInTheList()
    {
        QFETCH(QString, command);
        QFETCH(QString, typed);
        QFETCH(QString, selected);
        addSample(*m_folder);
        // Adds 300 documents to Receipts so the list must scroll. substr drops the leading 1 of
        // 1000 + i, so i = 7 gives "Doc 007" and the names run from "Doc 000" to "Doc 299".
        QVERIFY(m_folder->exec(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 299)"
            " INSERT INTO Records (Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder, Document,"
            " Active_Document, Document_Date, Comments)"
            " SELECT 'Och39Brien', 'Taxes', '2024', 'Receipts', 'Doc ' || substr(CAST(1000 + i AS TEXT), 2), 'YES',"
            " '2024-01-01', '' FROM n")));
        // Turning More Data? off keeps the message count at zero and ends each entry after one
        // save.
        writeSetting(setting::AddMoreData, QStringLiteral("False"));
        QVERIFY(open());
        clickNode(kReceipts);
        clickDocument(0);
        RecordingMessageService messages;
        bool driven = false;
        driveEntryWindow("frmAddDocument", [&](QDialog* entry) {
            auto* name = child<QLineEdit>(entry, "mDocument");
            if (typed.isEmpty()) {
                QTest::mouseClick(child<QPushButton>(entry, "cmdCancel"), Qt::LeftButton);
            } else {
                // The typed names Zebra and "zz Bakery" come after every "Doc" row, far below the
                // first screen.
                name->selectAll();
                QTest::keyClicks(name, typed);
                save(entry);
            }
            driven = true;
        });
        action(command == QLatin1String("new") ? "mnuNewDocument" : "mnuRename")->trigger();
        QTRY_VERIFY(driven);
        QCOMPARE(messages.count(), 0);
        // Exactly one row is chosen, and it is the saved document or, after Cancel, still Bakery.
        const QModelIndexList rows = list()->selectionModel()->selectedRows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().data().toString(), selected);
        QCOMPARE(list()->currentIndex().row(), rows.first().row());
        // The chosen row's rectangle lies fully inside the viewport, so the list has scrolled to
        // it.
        QVERIFY(list()->viewport()->rect().contains(list()->visualRect(rows.first())));
    }

    // "Ann" + "Home" and "AnnH" + "ome" make the same key. The cabinet just saved is what gets selected, and the next
    // New goes under it.
    void aSavedEntryIsSelectedByItsPathWhenKeysCollide()
    {
        // Ann/Home and a cabinet "ome" under AnnH would share the key "File Cabinet: AnnHome".
        for (const char* path : {"Ann", "Ann/Home", "AnnH"}) {
            QVERIFY(addStoredRow(*m_folder, QString::fromUtf8(path)));
        }
        writeSetting(setting::AddMoreData, QStringLiteral("False"));
        QVERIFY(open());
        clickNode(QStringLiteral("Folder Owner: AnnH"));
        RecordingMessageService messages;
        // The lambda needs nothing from the test, so it captures nothing.
        driveEntryWindow("frmAddFileCabinet", [](QDialog* entry) {
            QTest::keyClicks(child<QLineEdit>(entry, "mFile_Cabinet"), QStringLiteral("ome"));
            save(entry);
        });
        action("mnuNewFileCabinet")->trigger();
        // The node selected after saving is the new cabinet under AnnH, not Ann's Home with the
        // same key.
        const TreeNode* selected = m_window->nodeTree().selectedNode();
        QVERIFY(selected);
        QCOMPARE(selected->text, QStringLiteral("ome"));
        QCOMPARE(selected->parent->text, QStringLiteral("AnnH"));
        // The view's current index carries the colliding key, and it is the new node's key.
        QCOMPARE(tree()->currentIndex().data(TreeModelAdapter::KeyRole).toString(), selected->key);
        bool driven = false;
        // The next New must take its parents from the node just selected: owner AnnH and cabinet
        // ome.
        driveEntryWindow("frmAddHangingFolder", [&](QDialog* entry) {
            QCOMPARE(child<QLineEdit>(entry, "mFolder_Owner")->text(), QStringLiteral("AnnH"));
            QCOMPARE(child<QLineEdit>(entry, "mFile_Cabinet")->text(), QStringLiteral("ome"));
            QTest::keyClicks(child<QLineEdit>(entry, "mHanging_Folder"), QStringLiteral("2024"));
            save(entry);
            driven = true;
        });
        action("mnuNewHangingFolder")->trigger();
        QVERIFY(driven);
        QCOMPARE(messages.count(), 0);
        // The one hanging folder stored lies under AnnH and ome, not under Ann and Home.
        QCOMPARE(m_folder->rows(QStringLiteral("SELECT Folder_Owner, File_Cabinet FROM Records"
                                               " WHERE Hanging_Folder IS NOT NULL")),
                 QStringList{QStringLiteral("AnnH|ome")});
        selected = m_window->nodeTree().selectedNode();
        QCOMPARE(selected->text, QStringLiteral("2024"));
        QCOMPARE(selected->parent->text, QStringLiteral("ome"));
        QCOMPARE(selected->parent->parent->text, QStringLiteral("AnnH"));
    }

    // A rebuild hands the keys out anew: when another entry's key now comes first, the selected entry is still the
    // one selected afterwards.
    void aRefreshFindsTheSelectedEntryWhenItsKeyMoves()
    {
        // Ann/Home and AnnH/ome collide on their key; Zed/Box/Hang is the folder to be cut and
        // pasted under ome.
        for (const char* path : {"Ann", "Ann/Home", "AnnH", "AnnH/ome", "Zed", "Zed/Box", "Zed/Box/Hang"}) {
            QVERIFY(addStoredRow(*m_folder, QString::fromUtf8(path)));
        }
        QVERIFY(open());
        clickNode(QStringLiteral("Hanging Folder: ZedBoxHang"));
        action("mnuCut")->trigger();
        // ome is AnnH's only child, so it is the first one.
        const TreeNode* ome = m_window->nodeTree().find(QStringLiteral("Folder Owner: AnnH"))->children.front().get();
        QCOMPARE(ome->text, QStringLiteral("ome"));
        clickNode(ome->key);
        // Written meanwhile by another window: "An" + "nHome" sorts before both.
        QVERIFY(addStoredRow(*m_folder, QStringLiteral("An/nHome")));
        RecordingMessageService messages;
        // The answer goes to the question the paste asks.
        messages.pushAnswer(MessageAnswer::Yes);
        action("mnuPaste")->trigger();
        QCOMPARE(messages.count(), 1);
        // The pasted hanging folder is stored under AnnH and ome.
        QCOMPARE(m_folder->rows(QStringLiteral("SELECT Folder_Owner, File_Cabinet FROM Records"
                                               " WHERE Hanging_Folder = 'Hang'")),
                 QStringList{QStringLiteral("AnnH|ome")});
        // After the rebuild that the paste triggers, the selection is still ome under AnnH,
        // although An's nHome now holds the same key and comes first.
        const TreeNode* selected = m_window->nodeTree().selectedNode();
        QCOMPARE(selected->text, QStringLiteral("ome"));
        QCOMPARE(selected->parent->text, QStringLiteral("AnnH"));
    }

    void modifyNeedsADocument()
    {
        addSample(*m_folder);
        QVERIFY(open());
        clickNode(kReceipts);
        clickDocument(0);
        // Clearing after the click leaves the list focused with no document chosen, so Rename acts
        // as Modify with nothing to modify.
        list()->clearSelection();
        RecordingMessageService messages;
        action("mnuRename")->trigger();
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.last().title, QStringLiteral("User Error."));
        QCOMPARE(messages.last().icon, MessageIcon::Information);
        // The notice is compared word for word.
        QCOMPARE(messages.last().text, QStringLiteral("You must selected an entry in order to modify it."));
    }
};

// QTEST_MAIN builds the application and runs the private slots in order; the moc include is needed
// because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestExplorerCommands)
#include "TestExplorerCommands.moc"
