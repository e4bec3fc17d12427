/*
 * Drives the explorer window's clipboard and drag-and-drop moves end to end and checks the
 * window's state along with the stored Records rows. Each test gets a fresh folder from init(),
 * fills it with addSample, opens the window, and selects nodes and documents with the fixture's
 * clicks. It then runs commands through their actions, popup items, toolbar buttons or keys, or
 * through drag events sent to the tree's viewport. A RecordingMessageService answers questions
 * with the answers pushed onto it and records every message shown. Tree children, list rows, marks
 * and SQL counts are compared afterwards, and cleanup() closes the window before releasing the
 * folder.
 */
#include "core/Settings.h"
#include "explorer/DatabaseExplorer.h"
#include "support/ChildFinder.h"
#include "support/ExplorerFixture.h"
#include "support/RecordingMessageService.h"
#include "support/RowHelpers.h"
#include "ui/TreeModelAdapter.h"

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPalette>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>

#include <memory>

using namespace dossaro;
using namespace dossaro::test;

namespace {

// Owner A: cabinet Taxes with hanging folder 2024, which holds the file folders Receipts (Hardware and Bakery) and
// Empty; cabinet Bills with a hanging folder of the same name 2024, which holds a file folder of the same name
// Receipts (an older Bakery, added later, and Water) and Archive. Owner B with the empty cabinet Safe.
void addSample(const TestProgramFolder& folder)
{
    // Rows given only a path are folder levels with no document details; the segments are owner,
    // cabinet, hanging folder and file folder, in that order.
    for (const char* path : {"A", "A/Taxes", "A/Taxes/2024", "A/Taxes/2024/Receipts"}) {
        QVERIFY(addStoredRow(folder, QString::fromUtf8(path)));
    }
    // The three extra values are the document's date, its yes/no flag and its comments; the list
    // later shows the date as 03/05/2024.
    QVERIFY(addStoredRow(folder, QStringLiteral("A/Taxes/2024/Receipts/Hardware"), QStringLiteral("2024-03-05"),
                         QStringLiteral("YES"), QStringLiteral("paid")));
    // This Bakery sorts before Hardware, which is why it is row 0 of the Receipts list.
    QVERIFY(addStoredRow(folder, QStringLiteral("A/Taxes/2024/Receipts/Bakery"), QStringLiteral("2023-12-31"),
                         QStringLiteral("NO"), QStringLiteral("birthday")));
    // Empty is added after Receipts's documents but still gets its own node; Bills's levels repeat
    // Taxes's names so that pastes into Bills meet folders of the same name.
    for (const char* path : {"A/Taxes/2024/Empty", "A/Bills", "A/Bills/2024", "A/Bills/2024/Receipts"}) {
        QVERIFY(addStoredRow(folder, QString::fromUtf8(path)));
    }
    // A Bakery with other details than the one in Taxes, so a test can tell which one survived a
    // paste (birthday against older).
    QVERIFY(addStoredRow(folder, QStringLiteral("A/Bills/2024/Receipts/Bakery"), QStringLiteral("2020-01-01"),
                         QStringLiteral("YES"), QStringLiteral("older")));
    QVERIFY(addStoredRow(folder, QStringLiteral("A/Bills/2024/Receipts/Water"), QStringLiteral("2020-02-02"),
                         QStringLiteral("NO"), QStringLiteral("kept")));
    // Archive exists only in Bills, so after a merge it shows that Bills's own folders are kept.
    for (const char* path : {"A/Bills/2024/Archive", "B", "B/Safe"}) {
        QVERIFY(addStoredRow(folder, QString::fromUtf8(path)));
    }
}

// Node keys are a level label followed by every path segment joined without separators, so the two
// Receipts folders get distinct keys (ATaxes2024Receipts and ABills2024Receipts).
const QString kA = QStringLiteral("Folder Owner: A");
const QString kB = QStringLiteral("Folder Owner: B");
const QString kTaxes = QStringLiteral("File Cabinet: ATaxes");
const QString kBills = QStringLiteral("File Cabinet: ABills");
const QString kSafe = QStringLiteral("File Cabinet: BSafe");
const QString kTaxes2024 = QStringLiteral("Hanging Folder: ATaxes2024");
const QString kBills2024 = QStringLiteral("Hanging Folder: ABills2024");
const QString kReceipts = QStringLiteral("File Folder: ATaxes2024Receipts");
const QString kEmpty = QStringLiteral("File Folder: ATaxes2024Empty");
const QString kBillsReceipts = QStringLiteral("File Folder: ABills2024Receipts");

// Compared word for word with the text of the confirmation asked before every paste or drop that
// goes ahead.
const QString kReplaceQuestion = QStringLiteral("If the files in the existing folder have the same name as files in "
                                                "the target folder, they will be replaced. Do you still want to "
                                                "continue?");
// The exact error text shown for each refused paste, line break included.
const QString kRefusal = QStringLiteral("Cannot perform the paste operation on this node.\r\n"
                                        "You must selected a corresponding node in order to paste the data.");

// The list's rows: Bakery, then Hardware.
constexpr int kBakery = 0;
// Indexes into the list while a file folder is selected; they hold only while the list keeps
// Bakery and Hardware in that order.
constexpr int kHardware = 1;

} // namespace

// ExplorerFixture supplies m_window, m_folder and the helpers used below (open, tree, list,
// action, popup, visibleRect, childTexts and the clicks).
class TestExplorerMoves : public QObject, private ExplorerFixture
{
    Q_OBJECT

private:
    // Looks up a named item of the window's context menu, so the popup twins can be triggered and
    // their enabled state read.
    QAction* popupItem(const char* name) const { return child<QAction>(popup(), name); }
    // The moves act on the selected node: a click that selected nothing would hide what they do.
    void clickNode(const QString& key)
    {
        // The explicit qualification calls the fixture's click; an unqualified call would recurse
        // into this override.
        ExplorerFixture::clickNode(key);
        // Fails the test at once if the click landed on another node, rather than letting a later
        // step act on the wrong selection.
        QCOMPARE(m_window->currentNodeKey(), key);
    }
    // A row counts as ghosted when column 0 has any foreground value at all; ordinary rows leave
    // that role unset.
    bool ghosted(int row) const { return list()->model()->index(row, 0).data(Qt::ForegroundRole).isValid(); }
    // A snapshot of every stored row in insertion order; comparing two snapshots shows that a
    // refused or declined command changed nothing.
    QStringList everything() const { return m_folder->rows(QStringLiteral("SELECT * FROM Records ORDER BY Counter")); }
    QStringList documentsOf(const QString& cabinet, const QString& fileFolder) const
    {
        // Each result is Document and Comments joined by "|", sorted by name; folder rows are left
        // out by the NOT NULL test.
        return m_folder->rows(QStringLiteral("SELECT Document, Comments FROM Records WHERE File_Cabinet = ?"
                                             " AND File_Folder = ? AND Document IS NOT NULL ORDER BY Document"),
                              {cabinet, fileFolder});
    }
    // Runs a clipboard command the way the row names: the menu item, its context-menu twin, its toolbar button or
    // its key in the focused view.
    void run(const char* item, const char* twin, const QString& how)
    {
        // Anything other than "menu", "popup" or "toolbar" is taken as a key press.
        if (how == QLatin1String("menu")) {
            action(item)->trigger();
        } else if (how == QLatin1String("popup")) {
            // `twin` is used only on this path; the other three go through the main action `item`.
            popupItem(twin)->trigger();
        } else if (how == QLatin1String("toolbar")) {
            // Clicking the toolbar's button for the action goes through the button widget, the way
            // a user would, instead of triggering the action.
            auto* bar = child<QToolBar>(m_window.get(), "Toolbar1");
            QTest::mouseClick(bar->widgetForAction(action(item)), Qt::LeftButton);
        } else {
            // Any item other than copy or cut maps to Ctrl+V, so mnuPaste gets V without being
            // named.
            const Qt::Key key = qstrcmp(item, "mnuCopy") == 0  ? Qt::Key_C
                                : qstrcmp(item, "mnuCut") == 0 ? Qt::Key_X
                                                               : Qt::Key_V;
            // The key goes to whatever widget has focus, so which view the last click focused
            // decides which view handles it.
            QTest::keyClick(QApplication::focusWidget(), key, Qt::ControlModifier);
        }
    }
    // The tree's answer to a drag of `data` held at `at`: whether the drop would be taken there.
    bool dragOver(const QPoint& at, const QMimeData* data, Qt::KeyboardModifiers keys = {})
    {
        // The enter comes first, as in a real drag, so the tree sees a drag in progress before the
        // move it has to judge.
        QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, keys);
        QApplication::sendEvent(tree()->viewport(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction, data, Qt::LeftButton, keys);
        QApplication::sendEvent(tree()->viewport(), &move);
        // A move can be accepted and still carry IgnoreAction, so both must hold for the position
        // to count as a valid target.
        return move.isAccepted() && move.dropAction() != Qt::IgnoreAction;
    }
    void leave()
    {
        QDragLeaveEvent leave;
        // Ends the simulated drag on the viewport; the scroll test relies on this to stop the
        // scroll timer.
        QApplication::sendEvent(tree()->viewport(), &leave);
    }
    // A drag of `data` dropped onto the node `key` with the keys held; true when the tree took the drop.
    bool drop(const QString& key, const QMimeData* data, Qt::KeyboardModifiers keys)
    {
        // The drop point is the middle of the node's visible rectangle, so it hits the node itself
        // and not empty space.
        const QPoint at = visibleRect(key).center();
        // Hovering first lets the tree judge the position before the drop, as it would during a
        // real drag; the answer is ignored here.
        dragOver(at, data, keys);
        QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, keys);
        QApplication::sendEvent(tree()->viewport(), &drop);
        // Lets queued work triggered by the drop run; the tests still use QTRY_COMPARE for the
        // question, which may come later.
        QCoreApplication::processEvents();
        // True when the tree accepted the drop event; a test where nothing happens can still see
        // true, as with Ctrl+Shift.
        return drop.isAccepted();
    }
    std::unique_ptr<QMimeData> treeDrag(const QString& key)
    {
        // The model returns a new QMimeData that the caller owns; the unique_ptr frees it when the
        // test ends.
        return std::unique_ptr<QMimeData>(tree()->model()->mimeData({indexOf(key)}));
    }
    std::unique_ptr<QMimeData> listDrag()
    {
        // Carries whatever the list has selected, so several selected documents end up in one
        // drag.
        return std::unique_ptr<QMimeData>(list()->model()->mimeData(list()->selectionModel()->selectedIndexes()));
    }

private Q_SLOTS:
    // A new folder for each test function and each data row, so no test sees the moves of another.
    void init() { makeFolder(); }
    void cleanup()
    {
        // The window is closed before the folder is released, so it never outlives the data it was
        // opened on.
        closeWindow();
        m_folder.reset();
    }

    // Each row runs the same copy and paste through a different entry point: menu, context menu,
    // toolbar or keyboard.
    void copyAndPasteADocument_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("menu") << QStringLiteral("menu");
        QTest::newRow("context menu") << QStringLiteral("popup");
        QTest::newRow("toolbar") << QStringLiteral("toolbar");
        QTest::newRow("keys") << QStringLiteral("key");
    }
    void copyAndPasteADocument()
    {
        QFETCH(QString, how);
        addSample(*m_folder);
        QVERIFY(open());
        // Paste starts disabled because nothing has been copied yet.
        QVERIFY(!action("mnuPaste")->isEnabled());
        clickNode(kReceipts);
        clickDocument(kHardware);
        run("mnuCopy", "mnuPopupCopy", how);
        QVERIFY(action("mnuPaste")->isEnabled());
        QVERIFY(popupItem("mnuPopupPaste")->isEnabled());
        // Copy marks the record in the table but does not ghost it; only a cut greys the row.
        QVERIFY(!ghosted(kHardware));
        QCOMPARE(m_folder->rows(QStringLiteral("SELECT Document FROM Records WHERE Record_Marked = 1")),
                 QStringList{QStringLiteral("Hardware")});
        // Empty is a file folder other than Hardware's own, so Paste stays enabled there.
        clickNode(kEmpty);
        QVERIFY(action("mnuPaste")->isEnabled());
        RecordingMessageService messages;
        // The one queued Yes answers the Confirm Replace question; the checks below show that
        // question is the only message.
        messages.pushAnswer(MessageAnswer::Yes);
        run("mnuPaste", "mnuPopupPaste", how);
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.last().title, QStringLiteral("Confirm Replace"));
        QCOMPARE(messages.last().text, kReplaceQuestion);
        QCOMPARE(messages.last().icon, MessageIcon::Question);
        QCOMPARE(messages.last().buttons, MessageButtons::YesNo);
        // Both exist; the source is unmarked. The target folder, now selected, is what the clipboard holds.
        QCOMPARE(m_folder->rows(QStringLiteral("SELECT File_Folder, Record_Marked FROM Records"
                                               " WHERE Document = 'Hardware' ORDER BY File_Folder")),
                 (QStringList{QStringLiteral("Empty|1"), QStringLiteral("Receipts|0")}));
        // Empty's list now shows the copied Hardware with its details, the stored date shown as
        // month/day/year.
        QCOMPARE(modelRows(*list()->model()), QStringList{QStringLiteral("Hardware|YES|03/05/2024|paid")});
        QCOMPARE(m_window->currentNodeKey(), kEmpty);
        // After a copy is pasted the clipboard holds nothing, so Paste is off in both the menu and
        // the popup.
        QVERIFY(!action("mnuPaste")->isEnabled());
        QVERIFY(!popupItem("mnuPopupPaste")->isEnabled());
        QVERIFY(!m_window->clipboard().isPending());
    }

    void copyWithNothingToTakeKeepsWhatIsPending()
    {
        addSample(*m_folder);
        QVERIFY(open());
        clickNode(kReceipts);
        clickDocument(kHardware);
        action("mnuCut")->trigger();
        // With the list selection cleared, the Copy that follows has no document to take.
        list()->clearSelection();
        action("mnuCopy")->trigger();
        QVERIFY(action("mnuPaste")->isEnabled());
        QVERIFY(m_window->clipboard().isPending());
        QCOMPARE(m_window->clipboard().entry().Document, QStringLiteral("Hardware"));
        // The pending entry is still the earlier cut, not a copy, and Hardware keeps its mark.
        QVERIFY(!m_window->clipboard().isCopy());
        QCOMPARE(m_folder->rows(QStringLiteral("SELECT Document FROM Records WHERE Record_Marked = 1")),
                 QStringList{QStringLiteral("Hardware")});
    }

    void cutAndPasteAHangingFolder()
    {
        // A cut hanging folder moves with everything beneath it to another owner's cabinet.
        addSample(*m_folder);
        QVERIFY(open());
        clickNode(kTaxes2024);
        action("mnuCut")->trigger();
        QVERIFY(action("mnuPaste")->isEnabled());
        clickNode(kSafe);
        RecordingMessageService messages;
        messages.pushAnswer(MessageAnswer::Yes);
        action("mnuPaste")->trigger();
        QCOMPARE(messages.count(), 1);
        // The tree is rebuilt: the hanging folder and its contents sit under the new cabinet, which is selected.
        QVERIFY(!m_window->nodeTree().find(kTaxes2024));
        QCOMPARE(childTexts(kTaxes), QStringList{});
        QCOMPARE(childTexts(kSafe), QStringList{QStringLiteral("2024")});
        // The moved folder's key now starts with B and Safe, because keys hold the full path.
        QCOMPARE(childTexts(QStringLiteral("Hanging Folder: BSafe2024")),
                 (QStringList{QStringLiteral("Empty"), QStringLiteral("Receipts")}));
        QCOMPARE(m_window->currentNodeKey(), kSafe);
        QCOMPARE(tree()->currentIndex().data(TreeModelAdapter::KeyRole).toString(), kSafe);
        // Six rows: Safe's own row plus 2024, Receipts, Hardware, Bakery and Empty, which came
        // from Taxes.
        QCOMPARE(m_folder->count(QStringLiteral("SELECT COUNT(*) FROM Records WHERE File_Cabinet = 'Safe'")), 6);
        // Only Taxes's own row is left behind.
        QCOMPARE(m_folder->count(QStringLiteral("SELECT COUNT(*) FROM Records WHERE File_Cabinet = 'Taxes'")), 1);
        // With the cabinet selected the list shows no rows.
        QCOMPARE(list()->model()->rowCount(), 0);
    }

    void copyAndPasteAHangingFolder()
    {
        addSample(*m_folder);
        QVERIFY(open());
        clickNode(kTaxes2024);
        action("mnuCopy")->trigger();
        clickNode(kSafe);
        RecordingMessageService messages;
        messages.pushAnswer(MessageAnswer::Yes);
        action("mnuPaste")->trigger();
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.last().title, QStringLiteral("Confirm Replace"));
        // The hanging folder and its contents are in both cabinets, the documents with their details.
        QCOMPARE(childTexts(kTaxes), QStringList{QStringLiteral("2024")});
        QCOMPARE(childTexts(kSafe), QStringList{QStringLiteral("2024")});
        QCOMPARE(childTexts(QStringLiteral("Hanging Folder: BSafe2024")),
                 (QStringList{QStringLiteral("Empty"), QStringLiteral("Receipts")}));
        QCOMPARE(m_window->currentNodeKey(), kSafe);
        QCOMPARE(m_folder->count(QStringLiteral("SELECT COUNT(*) FROM Records WHERE File_Cabinet = 'Safe'")), 6);
        // Copying leaves the source in place, so Taxes keeps the same six rows that Safe now has.
        QCOMPARE(m_folder->count(QStringLiteral("SELECT COUNT(*) FROM Records WHERE File_Cabinet = 'Taxes'")), 6);
        // The copied documents keep their comments in the new cabinet.
        QCOMPARE(documentsOf(QStringLiteral("Safe"), QStringLiteral("Receipts")),
                 (QStringList{QStringLiteral("Bakery|birthday"), QStringLiteral("Hardware|paid")}));
        // The source is unmarked.
        QCOMPARE(m_folder->count(
                     QStringLiteral("SELECT COUNT(*) FROM Records WHERE File_Cabinet = 'Taxes' AND Record_Marked = 1")),
                 0);
    }

    // The print window clears every mark when it closes: the cut entry is still what a paste moves.
    void aPasteAfterTheMarksWereClearedStillPastesTheEntry()
    {
        addSample(*m_folder);
        QVERIFY(open());
        clickNode(kTaxes2024);
        action("mnuCut")->trigger();
        // Clears every mark straight in the table, so what gets pasted can only come from the
        // window's own record of the cut.
        QVERIFY(m_folder->exec(QStringLiteral("UPDATE Records SET Record_Marked = 0 WHERE Record_Marked = 1")));
        clickNode(kSafe);
        RecordingMessageService messages;
        messages.pushAnswer(MessageAnswer::Yes);
        action("mnuPaste")->trigger();
        QCOMPARE(childTexts(kSafe), QStringList{QStringLiteral("2024")});
        QCOMPARE(childTexts(kTaxes), QStringList{});
    }

    // A paste takes the entry by its path: one changed since it was cut is reported, and the clipboard given up.
    void anEntryChangedSinceItWasTakenIsNotPasted_data()
    {
        QTest::addColumn<QString>("change");
        // Renames the cut hanging folder after the cut, so its stored path no longer matches the
        // entry.
        QTest::newRow("renamed") << QStringLiteral("UPDATE Records SET Hanging_Folder = '2025' WHERE Hanging_Folder = "
                                                   "'2024' AND File_Cabinet = 'Taxes'");
        // Removes the cut folder and its contents altogether.
        QTest::newRow("deleted") << QStringLiteral("DELETE FROM Records WHERE Hanging_Folder = '2024' AND "
                                                   "File_Cabinet = 'Taxes'");
    }

    void anEntryChangedSinceItWasTakenIsNotPasted()
    {
        QFETCH(QString, change);
        addSample(*m_folder);
        QVERIFY(open());
        clickNode(kTaxes2024);
        action("mnuCut")->trigger();
        QVERIFY(m_folder->exec(change));
        clickNode(kSafe);
        const QString paths = QStringLiteral("SELECT Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder, Document "
                                             "FROM Records ORDER BY Counter");
        const QStringList before = m_folder->rows(paths);
        // No answer is queued: the error comes before any question, and it is the only message.
        RecordingMessageService messages;
        action("mnuPaste")->trigger();
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.last().title, QStringLiteral("User Error."));
        QCOMPARE(messages.last().text, QStringLiteral("The entry to paste no longer exists: it was renamed, moved or "
                                                      "deleted after it was copied or cut.\r\nCopy or cut it again."));
        QCOMPARE(messages.last().icon, MessageIcon::Critical);
        // Nothing moved; giving up the clipboard clears its marks.
        QCOMPARE(m_folder->rows(paths), before);
        // Giving up the clipboard also turns Paste off.
        QCOMPARE(m_folder->count(QStringLiteral("SELECT COUNT(*) FROM Records WHERE Record_Marked = 1")), 0);
        QVERIFY(!action("mnuPaste")->isEnabled());
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("taken"); // the node copied first; empty for none
        QTest::addColumn<QString>("target");
        // Taxes copied and pasted onto itself; the only row where Paste may still show as enabled
        // on the target (see the check below).
        QTest::newRow("wrong level") << kTaxes << kTaxes;
        // A hanging folder pasted back onto the cabinet that already holds it.
        QTest::newRow("own parent") << kTaxes2024 << kTaxes;
        QTest::newRow("cabinet onto its own owner") << kTaxes << kA;
        // Owners cannot be copied, so the clipboard is still empty when B is the target.
        QTest::newRow("folder owner") << kA << kB;
        QTest::newRow("empty clipboard") << QString() << kEmpty;
    }
    void refusals()
    {
        QFETCH(QString, taken);
        QFETCH(QString, target);
        addSample(*m_folder);
        QVERIFY(open());
        if (!taken.isEmpty()) {
            clickNode(taken);
            // Copy is off on an owner; run anyway, it takes nothing.
            QCOMPARE(action("mnuCopy")->isEnabled(), taken != kA);
            // QAction::trigger does nothing on a disabled action, so the signal is emitted
            // directly to reach the command anyway.
            Q_EMIT action("mnuCopy")->triggered();
        }
        clickNode(target);
        QVERIFY(!action("mnuPaste")->isEnabled() || taken == target);
        const QStringList before = everything();
        RecordingMessageService messages;
        messages.pushAnswer(MessageAnswer::Yes);
        // Run even where the item is off: the command refuses by itself.
        Q_EMIT action("mnuPaste")->triggered();
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.last().title, QStringLiteral("User Error."));
        QCOMPARE(messages.last().text, kRefusal);
        QCOMPARE(messages.last().icon, MessageIcon::Critical);
        // The refusal writes nothing and keeps the selection on the target.
        QCOMPARE(everything(), before);
        QCOMPARE(m_window->currentNodeKey(), target);
    }

    void pastingInTheListOntoItsOwnFolderCancelsTheCut()
    {
        addSample(*m_folder);
        QVERIFY(open());
        clickNode(kReceipts);
        // Cut and paste both happen in Receipts, the cut document's own file folder.
        clickDocument(kBakery);
        action("mnuCut")->trigger();
        QVERIFY(ghosted(kBakery));
        QVERIFY(!ghosted(kHardware));
        // The ghosted colour is the palette's disabled text colour, checked on the date column.
        QCOMPARE(list()->model()->index(kBakery, 2).data(Qt::ForegroundRole).value<QBrush>().color(),
                 QPalette().color(QPalette::Disabled, QPalette::Text));
        QVERIFY(action("mnuPaste")->isEnabled());
        const QStringList rowsBefore = m_folder->rows(QStringLiteral("SELECT Counter, Document FROM Records"));
        RecordingMessageService messages;
        // The list still has focus from the click, and pasting onto the document's own folder just
        // cancels the cut, with no message.
        action("mnuPaste")->trigger();
        QCOMPARE(messages.count(), 0);
        QVERIFY(!ghosted(kBakery));
        QVERIFY(!action("mnuPaste")->isEnabled());
        QVERIFY(!m_window->clipboard().isPending());
        QCOMPARE(m_folder->count(QStringLiteral("SELECT COUNT(*) FROM Records WHERE Record_Marked = 1")), 0);
        // Counters are compared too, so the rows were not deleted and added again.
        QCOMPARE(m_folder->rows(QStringLiteral("SELECT Counter, Document FROM Records")), rowsBefore);
    }

    void aCutDocumentStaysGhostedUntilPasted()
    {
        addSample(*m_folder);
        QVERIFY(open());
        clickNode(kReceipts);
        clickDocument(kBakery);
        action("mnuCut")->trigger();
        // Shown again after a visit elsewhere, it is still ghosted; Paste comes back where it can go.
        clickNode(kTaxes2024);
        // A cut document cannot go onto a hanging folder, so Paste is off there.
        QVERIFY(!action("mnuPaste")->isEnabled());
        clickNode(kReceipts);
        QVERIFY(ghosted(kBakery));
        clickNode(kEmpty);
        // Empty is another file folder, where the cut document may go.
        QVERIFY(action("mnuPaste")->isEnabled());
        RecordingMessageService messages;
        messages.pushAnswer(MessageAnswer::Yes);
        action("mnuPaste")->trigger();
        QCOMPARE(documentsOf(QStringLiteral("Taxes"), QStringLiteral("Empty")),
                 QStringList{QStringLiteral("Bakery|birthday")});
        QCOMPARE(documentsOf(QStringLiteral("Taxes"), QStringLiteral("Receipts")),
                 QStringList{QStringLiteral("Hardware|paid")});
        // Row 0 of Empty's list is the pasted Bakery, no longer ghosted once the cut is done.
        QVERIFY(!ghosted(0));
    }

    void decliningTheQuestionChangesNothing()
    {
        addSample(*m_folder);
        QVERIFY(open());
        clickNode(kTaxes2024);
        action("mnuCut")->trigger();
        clickNode(kBills);
        const QStringList before = everything();
        RecordingMessageService messages;
        // Answering No leaves the stored rows as they were and keeps the cut pending, so Paste
        // stays enabled.
        messages.pushAnswer(MessageAnswer::No);
        action("mnuPaste")->trigger();
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.last().title, QStringLiteral("Confirm Replace"));
        QCOMPARE(everything(), before);
        QVERIFY(action("mnuPaste")->isEnabled());
        QVERIFY(m_window->nodeTree().find(kTaxes2024));
    }

    // A paste that does not happen leaves the list as it was, and the strip above it still names its folder.
    void aPasteThatDoesNotHappenKeepsTheListsCaption_data()
    {
        QTest::addColumn<QString>("taken"); // the node cut first; "document" for Bakery from the list
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("fromList"); // Paste run with the list active
        QTest::addColumn<int>("answer");    // to the question, when one is asked
        // A hanging folder cannot go onto a file folder, so this paste is refused.
        QTest::newRow("refused") << kTaxes2024 << kReceipts << false << int(MessageAnswer::Yes);
        // Cut from Receipts and pasted back there with the list active, which cancels the cut as
        // shown above.
        QTest::newRow("cancelled in the list")
            << QStringLiteral("document") << kReceipts << true << int(MessageAnswer::Yes);
        // Bills's Receipts already has a Bakery; answering No declines the replacement.
        QTest::newRow("declined") << QStringLiteral("document") << kBillsReceipts << false << int(MessageAnswer::No);
    }
    void aPasteThatDoesNotHappenKeepsTheListsCaption()
    {
        QFETCH(QString, taken);
        QFETCH(QString, target);
        QFETCH(bool, fromList);
        QFETCH(int, answer);
        addSample(*m_folder);
        QVERIFY(open());
        if (taken == QLatin1String("document")) {
            clickNode(kReceipts);
            clickDocument(kBakery);
        } else {
            clickNode(taken);
        }
        action("mnuCut")->trigger();
        clickNode(target);
        if (fromList) {
            // Clicking a document is what makes the list the active view for the paste.
            clickDocument(kHardware);
        }
        auto* strip = child<QLabel>(m_window.get(), "StatusBarListViewTop");
        const QString caption = strip->text();
        // The caption gives the folder's path with backslashes, starting at the owner.
        QVERIFY2(caption.startsWith(QStringLiteral("Contents of: A\\")), qPrintable(caption));
        const QStringList rows = modelRows(*list()->model());
        RecordingMessageService messages;
        // The answer is stored as an int in the table and cast back to the enum here.
        messages.pushAnswer(static_cast<MessageAnswer>(answer));
        Q_EMIT action("mnuPaste")->triggered();
        QCOMPARE(modelRows(*list()->model()), rows);
        QCOMPARE(strip->text(), caption);
        // The label above the media content shows the same caption and must survive the failed
        // paste too.
        QCOMPARE(child<QLabel>(m_window.get(), "lblMediaContent")->text(), caption);
    }

    // The target's Bakery is newer than the pasted one; the pasted one is what remains, as the question says.
    void thePastedDocumentReplacesTheTargetsOwn()
    {
        addSample(*m_folder);
        QVERIFY(open());
        clickNode(kReceipts);
        clickDocument(kBakery);
        action("mnuCut")->trigger();
        clickNode(kBillsReceipts);
        RecordingMessageService messages;
        messages.pushAnswer(MessageAnswer::Yes);
        action("mnuPaste")->trigger();
        // Bills now lists the Taxes Bakery's values (NO, 12/31/2023, birthday) where its own had
        // YES, 01/01/2020 and older; Water is untouched.
        QCOMPARE(modelRows(*list()->model()), (QStringList{QStringLiteral("Bakery|NO|12/31/2023|birthday"),
                                                           QStringLiteral("Water|NO|02/02/2020|kept")}));
        // It was a cut, so the Taxes Receipts folder keeps only Hardware.
        QCOMPARE(documentsOf(QStringLiteral("Taxes"), QStringLiteral("Receipts")),
                 QStringList{QStringLiteral("Hardware|paid")});
    }

    void foldersOfTheSameNameMerge()
    {
        addSample(*m_folder);
        QVERIFY(open());
        clickNode(kTaxes2024);
        action("mnuCut")->trigger();
        clickNode(kBills);
        RecordingMessageService messages;
        messages.pushAnswer(MessageAnswer::Yes);
        action("mnuPaste")->trigger();
        // The pasted 2024 merges into Bills's own 2024 instead of appearing twice.
        QCOMPARE(childTexts(kBills), QStringList{QStringLiteral("2024")});
        QCOMPARE(childTexts(kBills2024),
                 (QStringList{QStringLiteral("Archive"), QStringLiteral("Empty"), QStringLiteral("Receipts")}));
        QCOMPARE(documentsOf(QStringLiteral("Bills"), QStringLiteral("Receipts")),
                 (QStringList{QStringLiteral("Bakery|birthday"), QStringLiteral("Hardware|paid"),
                              QStringLiteral("Water|kept")}));
        // One row per entry: the folders merged.
        QCOMPARE(m_folder->count(QStringLiteral("SELECT COUNT(*) FROM Records WHERE File_Cabinet = 'Bills'")), 8);
        QVERIFY(!m_window->nodeTree().find(kTaxes2024));
    }

    void theKeyboardStateDecidesWhatADropDoes_data()
    {
        QTest::addColumn<Qt::KeyboardModifiers>("keys");
        QTest::addColumn<QString>("outcome"); // copy, move or nothing
        QTest::newRow("no key moves") << Qt::KeyboardModifiers() << QStringLiteral("move");
        QTest::newRow("Shift moves") << Qt::KeyboardModifiers(Qt::ShiftModifier) << QStringLiteral("move");
        QTest::newRow("Alt moves") << Qt::KeyboardModifiers(Qt::AltModifier) << QStringLiteral("move");
        QTest::newRow("Ctrl copies") << Qt::KeyboardModifiers(Qt::ControlModifier) << QStringLiteral("copy");
        // Ctrl together with Shift is neither a move nor a copy, so the drop is taken but nothing
        // is done.
        QTest::newRow("Ctrl+Shift does nothing")
            << (Qt::ControlModifier | Qt::ShiftModifier) << QStringLiteral("nothing");
    }
    void theKeyboardStateDecidesWhatADropDoes()
    {
        QFETCH(Qt::KeyboardModifiers, keys);
        QFETCH(QString, outcome);
        addSample(*m_folder);
        QVERIFY(open());
        clickNode(kEmpty);
        const auto data = treeDrag(kEmpty);
        // A dragged tree node carries the node's text as plain text.
        QCOMPARE(data->text(), QStringLiteral("Empty"));
        const QStringList before = everything();
        RecordingMessageService messages;
        messages.pushAnswer(MessageAnswer::Yes);
        // Every row must have its drop accepted by the tree; what follows differs only by outcome.
        QVERIFY(drop(kBills2024, data.get(), keys));
        if (outcome == QLatin1String("nothing")) {
            QCOMPARE(messages.count(), 0);
            QCOMPARE(everything(), before);
            QCOMPARE(m_window->currentNodeKey(), kEmpty);
            return;
        }
        // Waits for the question, which may come only after further events are processed.
        QTRY_COMPARE(messages.count(), 1);
        QCOMPARE(messages.last().title, QStringLiteral("Confirm Replace"));
        QCOMPARE(messages.last().text, kReplaceQuestion);
        QCOMPARE(m_window->currentNodeKey(), kBills2024);
        QCOMPARE(childTexts(kBills2024),
                 (QStringList{QStringLiteral("Archive"), QStringLiteral("Empty"), QStringLiteral("Receipts")}));
        // A copy leaves Empty in Taxes 2024; a move leaves only Receipts.
        const QStringList stays = outcome == QLatin1String("copy")
                                      ? QStringList{QStringLiteral("Empty"), QStringLiteral("Receipts")}
                                      : QStringList{QStringLiteral("Receipts")};
        QCOMPARE(childTexts(kTaxes2024), stays);
        // The edge-scroll timer is stopped once the drop is done.
        QVERIFY(!m_window->treeScrollTimer()->isActive());
    }

    void aDropIsTakenOnlyWhereTheEntryMayGo_data()
    {
        QTest::addColumn<bool>("fromList");
        QTest::addColumn<QString>("over"); // a node key, or "below" for the empty space under the nodes
        QTest::addColumn<bool>("taken");
        // A file folder may be dropped only on a hanging folder other than its own.
        QTest::newRow("file folder onto another hanging folder") << false << kBills2024 << true;
        QTest::newRow("file folder onto its own hanging folder") << false << kTaxes2024 << false;
        QTest::newRow("file folder onto a cabinet") << false << kBills << false;
        QTest::newRow("file folder onto a file folder") << false << kReceipts << false;
        QTest::newRow("file folder below the nodes") << false << QStringLiteral("below") << false;
        // Documents may be dropped only on a file folder other than their own.
        QTest::newRow("documents onto another file folder") << true << kEmpty << true;
        QTest::newRow("documents onto their own file folder") << true << kReceipts << false;
        QTest::newRow("documents onto a hanging folder") << true << kBills2024 << false;
    }
    void aDropIsTakenOnlyWhereTheEntryMayGo()
    {
        QFETCH(bool, fromList);
        QFETCH(QString, over);
        QFETCH(bool, taken);
        addSample(*m_folder);
        QVERIFY(open());
        std::unique_ptr<QMimeData> data;
        if (fromList) {
            clickNode(kReceipts);
            clickDocument(kBakery);
            data = listDrag();
        } else {
            clickNode(kEmpty);
            data = treeDrag(kEmpty);
        }
        // Both results are discarded; the calls only come before the point is chosen, so anything
        // they change in the view happens first.
        visibleRect(kBills2024);
        visibleRect(kEmpty);
        const QPoint at =
            over == QLatin1String("below") ? QPoint(5, tree()->viewport()->height() - 30) : visibleRect(over).center();
        // Guards the "below" rows: the chosen point must really miss every node.
        QVERIFY(!tree()->indexAt(at).isValid() || over != QLatin1String("below"));
        QCOMPARE(dragOver(at, data.get()), taken);
        // A drag of another window, or of another program, is never taken.
        QMimeData foreign;
        // Same format with one byte added to the payload: a payload that does not match the drag
        // is refused.
        foreign.setData(entry_drag::kFormat, data->data(entry_drag::kFormat) + "x");
        QVERIFY(!dragOver(at, &foreign));
        leave();
        // Dropped where it is not taken, nothing happens.
        if (!taken && over != QLatin1String("below")) {
            const QStringList before = everything();
            RecordingMessageService messages;
            messages.pushAnswer(MessageAnswer::Yes);
            // No drop, no question and no change in the stored rows.
            QVERIFY(!drop(over, data.get(), {}));
            QCOMPARE(messages.count(), 0);
            QCOMPARE(everything(), before);
        }
    }

    void severalDocumentsDroppedAtOnce()
    {
        addSample(*m_folder);
        QVERIFY(open());
        clickNode(kReceipts);
        clickDocument(kBakery);
        // Ctrl adds Hardware to the selection instead of replacing Bakery.
        clickDocument(kHardware, Qt::ControlModifier);
        QCOMPARE(list()->selectionModel()->selectedRows().size(), 2);
        const auto data = listDrag();
        // The drag text lists the selected documents' names one per line, in list order.
        QCOMPARE(data->text(), QStringLiteral("Bakery\nHardware"));
        RecordingMessageService messages;
        messages.pushAnswer(MessageAnswer::Yes);
        // With no key held, the drop is a move of both documents.
        QVERIFY(drop(kEmpty, data.get(), {}));
        QTRY_COMPARE(messages.count(), 1);
        QCOMPARE(documentsOf(QStringLiteral("Taxes"), QStringLiteral("Empty")),
                 (QStringList{QStringLiteral("Bakery|birthday"), QStringLiteral("Hardware|paid")}));
        QCOMPARE(documentsOf(QStringLiteral("Taxes"), QStringLiteral("Receipts")), QStringList{});
        QCOMPARE(m_window->currentNodeKey(), kEmpty);
        // Empty is selected after the drop and lists the two moved documents.
        QCOMPARE(list()->model()->rowCount(), 2);
    }

    void aDroppedDocumentReplacesTheTargetsOwn()
    {
        addSample(*m_folder);
        QVERIFY(open());
        clickNode(kReceipts);
        clickDocument(kBakery);
        const auto data = listDrag();
        RecordingMessageService messages;
        messages.pushAnswer(MessageAnswer::Yes);
        // Ctrl makes this drop a copy: the source keeps both documents and Bills's Bakery takes
        // the dragged one's comments.
        QVERIFY(drop(kBillsReceipts, data.get(), Qt::ControlModifier));
        QTRY_COMPARE(messages.count(), 1);
        QCOMPARE(documentsOf(QStringLiteral("Bills"), QStringLiteral("Receipts")),
                 (QStringList{QStringLiteral("Bakery|birthday"), QStringLiteral("Water|kept")}));
        QCOMPARE(documentsOf(QStringLiteral("Taxes"), QStringLiteral("Receipts")),
                 (QStringList{QStringLiteral("Bakery|birthday"), QStringLiteral("Hardware|paid")}));
    }

    void theTreeScrollsNearItsEdgesWhileDragging()
    {
        addSample(*m_folder);
        for (int i = 0; i < 80; ++i) {
            // 80 extra owners, named Owner 00 to Owner 79, make the tree tall enough to scroll.
            QVERIFY(addStoredRow(*m_folder, QStringLiteral("Owner %1").arg(i, 2, 10, QLatin1Char('0'))));
        }
        QVERIFY(open());
        clickNode(kEmpty);
        const auto data = treeDrag(kEmpty);
        QTimer* timer = m_window->treeScrollTimer();
        // Scroll ticks are 20 ms apart.
        QCOMPARE(timer->interval(), 20);
        QScrollBar* bar = tree()->verticalScrollBar();
        QVERIFY(bar->maximum() > 20);
        // Starting midway leaves room to scroll both up and down.
        bar->setValue(bar->maximum() / 2);
        // The zones are 100 and 200 twips deep, at the screen's resolution.
        const int dpi = tree()->logicalDpiX();
        // There are 1440 twips to an inch; at 96 dpi the top zone is round(6.67) = 7 pixels and
        // the bottom one round(13.33) = 13 pixels.
        const int top = qRound(100 * dpi / 1440.0);
        const int bottom = qRound(200 * dpi / 1440.0);
        const int height = tree()->viewport()->height();
        QVERIFY(top >= 1 && bottom > top);

        struct Zone
        {
            int y;
            int direction; // 0: stopped
        };
        // The boundaries are checked on both sides: up above `top`, stopped from `top` down to
        // height - bottom, down past it; with a 300-pixel viewport and 96 dpi, up for y 0 to 6,
        // down from 288.
        const Zone zones[] = {{0, -1},         {top - 1, -1},        {top, 0},
                              {height / 2, 0}, {height - bottom, 0}, {height - bottom + 1, 1},
                              {height, 1}};
        for (const Zone& zone : zones) {
            dragOver(QPoint(10, zone.y), data.get());
            // The failing y is printed, so the zone that broke can be read from the output.
            QVERIFY2(timer->isActive() == (zone.direction != 0), qPrintable(QString::number(zone.y)));
            if (zone.direction != 0) {
                QCOMPARE(m_window->treeScrollDirection(), zone.direction);
            }
        }
        // Each tick scrolls one line, up or down.
        const int start = bar->value();
        dragOver(QPoint(10, height), data.get());
        // Waits for at least two ticks' worth of movement, not a single step.
        QTRY_VERIFY(bar->value() > start + 1);
        dragOver(QPoint(10, 0), data.get());
        const int lower = bar->value();
        // Measured from the value reached after scrolling down, so the drop shows a change of
        // direction.
        QTRY_VERIFY(bar->value() < lower - 1);
        // The drag leaving the tree, or the button released over it, stops the scrolling.
        leave();
        QVERIFY(!timer->isActive());
        dragOver(QPoint(10, 0), data.get());
        QVERIFY(timer->isActive());
        // Releasing the button over the viewport stops the timer without a leave event.
        QTest::mouseRelease(tree()->viewport(), Qt::LeftButton, {}, QPoint(10, 0));
        QVERIFY(!timer->isActive());
        // Ends the drag so no drag state carries into cleanup.
        leave();
    }
};

// QTEST_MAIN builds a full QApplication, which the window's widgets need.
QTEST_MAIN(TestExplorerMoves)
#include "TestExplorerMoves.moc"
