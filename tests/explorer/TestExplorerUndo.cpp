/*
 * Tests the explorer's Undo and Redo over a small stored sample of owner, cabinet, folders and
 * documents. Each test opens the window on a new folder filled by addSample and makes one change
 * through the menus, either a delete or an import. It then reads the Undo and Redo items through
 * editItems, along with the tree's child texts and the stored rows. The tests check that an undo
 * puts the rows back exactly and that a redo repeats the step. They also check that a step whose
 * entries changed meanwhile is refused and dropped. Confirmation questions are answered through a
 * RecordingMessageService.
 */
#include "core/AppInfo.h"
#include "db/ChangeJournal.h"
#include "db/Database.h"
#include "explorer/DatabaseExplorer.h"
#include "maintenance/ImportWindow.h"
#include "support/ChildFinder.h"
#include "support/ExplorerFixture.h"
#include "support/RecordingMessageService.h"
#include "support/RowHelpers.h"
#include "support/ScriptedFileDialogs.h"
#include "ui/TreeModelAdapter.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>

using namespace dossaro;
using namespace dossaro::test;

namespace {

// Owner Ann with cabinet Taxes, which holds the hanging folders 2023 and 2024; 2024 holds the file folder Receipts
// with two documents.
void addSample(const TestProgramFolder& folder)
{
    // Parents are stored before their children. The segments of each path stand for owner,
    // cabinet, hanging folder and file folder, in that order.
    for (const char* path : {"Ann", "Ann/Taxes", "Ann/Taxes/2023", "Ann/Taxes/2024", "Ann/Taxes/2024/Receipts"}) {
        QVERIFY(addStoredRow(folder, QString::fromUtf8(path)));
    }
    // Documents carry three more values after their path. Bakery is the one the document test
    // deletes first.
    QVERIFY(addStoredRow(folder, QStringLiteral("Ann/Taxes/2024/Receipts/Bakery"), QStringLiteral("2024-01-02"),
                         QStringLiteral("YES"), QStringLiteral("bread")));
    QVERIFY(addStoredRow(folder, QStringLiteral("Ann/Taxes/2024/Receipts/Hardware"), QStringLiteral("2024-03-05"),
                         QStringLiteral("NO"), QStringLiteral("nails")));
}

// A node key is the kind of entry followed by its path's segments joined without separators. For
// example, "Ann/Taxes" becomes "File Cabinet: AnnTaxes".
const QString kTaxes = QStringLiteral("File Cabinet: AnnTaxes");
const QString k2023 = QStringLiteral("Hanging Folder: AnnTaxes2023");
const QString kReceipts = QStringLiteral("File Folder: AnnTaxes2024Receipts");

} // namespace

class TestExplorerUndo : public QObject, private ExplorerFixture
{
    Q_OBJECT

    // Each item's text and whether it is on: "&Undo Delete of '2023'+", "&Redo-".
    QStringList editItems() const
    {
        QStringList items;
        for (const char* name : {"mnuUndo", "mnuRedo"}) {
            // The item's text, including its & mnemonic, gets "+" when the item is enabled and "-"
            // when it is disabled.
            items << action(name)->text() + (action(name)->isEnabled() ? QStringLiteral("+") : QStringLiteral("-"));
        }
        return items;
    }

    // Selects the node, answers Yes to its confirmation, and fails the test unless exactly one
    // message was shown. The message service lives only for this call.
    void deleteNode(const QString& key)
    {
        clickNode(key);
        RecordingMessageService messages;
        messages.pushAnswer(MessageAnswer::Yes);
        action("mnuDelete")->trigger();
        QCOMPARE(messages.count(), 1);
    }

private Q_SLOTS:
    // Every test starts with the sample stored before the window opens.
    void init()
    {
        makeFolder();
        addSample(*m_folder);
    }
    void cleanup()
    {
        closeWindow();
        m_folder.reset();
    }

    // The first two Edit items must be Undo and Redo, followed by a separator before Copy. Both
    // have their standard keys and toolbar buttons. With nothing done yet, both read bare and are
    // off.
    void editMenuHoldsUndoAndRedoWithTheirKeysAndButtons()
    {
        QVERIFY(open());
        const QList<QAction*> items = child<QMenu>(m_window.get(), "mnuEdit")->actions();
        QVERIFY(items.size() >= 4);
        QCOMPARE(items.at(0)->objectName(), QStringLiteral("mnuUndo"));
        QCOMPARE(items.at(1)->objectName(), QStringLiteral("mnuRedo"));
        QVERIFY(items.at(2)->isSeparator());
        QCOMPARE(items.at(3)->objectName(), QStringLiteral("mnuCopy"));
        QCOMPARE(action("mnuUndo")->shortcut(), QKeySequence(QStringLiteral("Ctrl+Z")));
        QCOMPARE(action("mnuRedo")->shortcut(), QKeySequence(QStringLiteral("Ctrl+Y")));
        auto* bar = child<QToolBar>(m_window.get(), "Toolbar1");
        QVERIFY(bar->widgetForAction(action("mnuUndo")));
        QVERIFY(bar->widgetForAction(action("mnuRedo")));
        QCOMPARE(editItems(), (QStringList{QStringLiteral("&Undo-"), QStringLiteral("&Redo-")}));
    }

    void ctrlZAndCtrlYUndoAndRedoADelete()
    {
        QVERIFY(open());
        // SELECT * includes Counter. The comparison after the undo therefore requires the rows
        // back with their own counters, not as new rows.
        const QStringList before = m_folder->rows(QStringLiteral("SELECT * FROM Records ORDER BY Counter"));
        deleteNode(k2023);
        QCOMPARE(childTexts(kTaxes), QStringList{QStringLiteral("2024")});
        QCOMPARE(editItems(), (QStringList{QStringLiteral("&Undo Delete of '2023'+"), QStringLiteral("&Redo-")}));
        QCOMPARE(action("mnuUndo")->toolTip(), QStringLiteral("Undo Delete of '2023'"));

        QTest::keyClick(tree(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(childTexts(kTaxes), (QStringList{QStringLiteral("2023"), QStringLiteral("2024")}));
        QCOMPARE(m_folder->rows(QStringLiteral("SELECT * FROM Records ORDER BY Counter")), before);
        // Only one step was done, so after its undo Undo is empty and off, while Redo carries the
        // step's name.
        QCOMPARE(editItems(), (QStringList{QStringLiteral("&Undo-"), QStringLiteral("&Redo Delete of '2023'+")}));
        // The delete selected the parent; the undo keeps it.
        QCOMPARE(m_window->currentNodeKey(), kTaxes);

        QTest::keyClick(tree(), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(childTexts(kTaxes), QStringList{QStringLiteral("2024")});
        QCOMPARE(editItems(), (QStringList{QStringLiteral("&Undo Delete of '2023'+"), QStringLiteral("&Redo-")}));
    }

    void undoOfDocumentsRefillsTheListAndKeepsTheFolder()
    {
        QVERIFY(open());
        clickNode(kReceipts);
        // The first listed document is Bakery, as the Undo label below shows.
        clickDocument(0);
        {
            RecordingMessageService messages;
            messages.pushAnswer(MessageAnswer::Yes);
            action("mnuDelete")->trigger();
        }
        // Receipts held two documents, so one row is left in the list.
        QCOMPARE(modelRows(*list()->model()).size(), 1);
        QCOMPARE(editItems().first(), QStringLiteral("&Undo Delete of 'Bakery'+"));
        QTest::keyClick(list(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(m_window->currentNodeKey(), kReceipts);
        QCOMPARE(modelRows(*list()->model()).size(), 2);
    }

    void aRefusedUndoSaysWhatChangedAndGreysTheItem()
    {
        QVERIFY(open());
        deleteNode(k2023);
        // Someone else makes a new 2023 meanwhile.
        QVERIFY(addStoredRow(*m_folder, QStringLiteral("Ann/Taxes/2023")));
        // This snapshot includes the new 2023 row. The refused undo must leave it exactly as it
        // is.
        const QStringList elsewhere = m_folder->rows(QStringLiteral("SELECT * FROM Records ORDER BY Counter"));
        RecordingMessageService messages;
        // Undo finds another entry where the deleted 2023 stood. It shows one message, changes
        // nothing, and drops the step.
        QTest::keyClick(tree(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.last().title, appTitle() + QStringLiteral(" - Undo"));
        QCOMPARE(messages.last().text,
                 QStringLiteral("The Delete of '2023' cannot be undone: its entries changed since, in another window "
                                "or by another person.\r\nFirst change found: another entry now stands where '2023' in "
                                "'Ann > Taxes' was.\r\nNothing was changed, and the step was removed from the list."));
        QCOMPARE(m_folder->rows(QStringLiteral("SELECT * FROM Records ORDER BY Counter")), elsewhere);
        // Both items are off, because the refused step was removed and nothing had been undone for
        // Redo.
        QCOMPARE(editItems(), (QStringList{QStringLiteral("&Undo-"), QStringLiteral("&Redo-")}));
    }

    // The CSV holds a header and two rows. One adds cabinet Box under Ann, and the other adds
    // hanging folder 2025 under Taxes, which makes the "2 entries added" of the completion
    // message.
    void importFromTheFileMenuIsOneUndoStep()
    {
        QVERIFY(open());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("more.csv"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("Owner,Cabinet,Hanging Folder\nAnn,Box,\nAnn,Taxes,2025\n");
        }
        ScriptedFileDialogs dialogs;
        dialogs.pushFiles({path});
        RecordingMessageService messages;
        // Runs from the event loop while trigger() waits. It queues itself again with a zero timer
        // until a visible ImportWindow exists, then clicks that window's import button. It
        // captures itself by reference, which holds while this test function runs.
        std::function<void()> clickImport = [&clickImport] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* window = qobject_cast<ImportWindow*>(widget); window && window->isVisible()) {
                    window->findChild<QPushButton*>(QStringLiteral("importButton"))->click();
                    return;
                }
            }
            QTimer::singleShot(0, clickImport);
        };
        // The first attempt is queued before trigger(), so it runs from within the import
        // command's loop.
        QTimer::singleShot(0, clickImport);
        QVERIFY(action("mnuImport")->isEnabled());
        action("mnuImport")->trigger();
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.last().text, QStringLiteral("The import is complete: 2 entries added."));
        QCOMPARE(childTexts(QStringLiteral("Folder Owner: Ann")),
                 (QStringList{QStringLiteral("Box"), QStringLiteral("Taxes")}));
        QCOMPARE(childTexts(kTaxes),
                 (QStringList{QStringLiteral("2023"), QStringLiteral("2024"), QStringLiteral("2025")}));
        QCOMPARE(editItems(), (QStringList{QStringLiteral("&Undo Import+"), QStringLiteral("&Redo-")}));
        // One undo removes both imported entries: Box leaves Ann, and 2025 leaves Taxes.
        action("mnuUndo")->trigger();
        QCOMPARE(childTexts(QStringLiteral("Folder Owner: Ann")), QStringList{QStringLiteral("Taxes")});
        QCOMPARE(childTexts(kTaxes), (QStringList{QStringLiteral("2023"), QStringLiteral("2024")}));
    }
};

QTEST_MAIN(TestExplorerUndo)
#include "TestExplorerUndo.moc"
