#include "core/Settings.h"
#include "explorer/DatabaseExplorer.h"
#include "explorer/DocumentList.h"
#include "support/ExplorerFixture.h"
#include "support/RecordingMessageService.h"
#include "support/RowHelpers.h"
#include "ui/TreeModelAdapter.h"

#include <QAction>
#include <QLineEdit>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QTreeView>

using namespace dossaro;
using namespace dossaro::test;

namespace {

// Owner A (code 10) with cabinet Taxes (11), hanging folder 2024 (13), file folder Receipts (14) and its documents
// Hardware (12) and Bakery (15); owner Bea (16) with cabinet Bills (17).
void addCodedSample(const TestProgramFolder& folder)
{
    QVERIFY(folder.exec(QStringLiteral(
        "INSERT INTO Records (Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder, Document, Active_Document,"
        " Document_Date, Entry_Code) VALUES ('A', NULL, NULL, NULL, NULL, NULL, NULL, 10),"
        " ('A', 'Taxes', NULL, NULL, NULL, NULL, NULL, 11), ('A', 'Taxes', '2024', NULL, NULL, NULL, NULL, 13),"
        " ('A', 'Taxes', '2024', 'Receipts', NULL, NULL, NULL, 14),"
        " ('A', 'Taxes', '2024', 'Receipts', 'Hardware', 'YES', '2024-03-05', 12),"
        " ('A', 'Taxes', '2024', 'Receipts', 'Bakery', 'NO', '2023-12-31', 15),"
        " ('Bea', NULL, NULL, NULL, NULL, NULL, NULL, 16), ('Bea', 'Bills', NULL, NULL, NULL, NULL, NULL, 17)")));
    QVERIFY(folder.exec(QStringLiteral("UPDATE Code_Counter SET Next_Code = 18")));
}

const QString kA = QStringLiteral("Folder Owner: A");
const QString kBea = QStringLiteral("Folder Owner: Bea");
const QString kTaxes = QStringLiteral("File Cabinet: ATaxes");
const QString kReceipts = QStringLiteral("File Folder: ATaxes2024Receipts");

} // namespace

class TestExplorerGoToCode : public QObject, ExplorerFixture
{
    Q_OBJECT

    QLineEdit* box() const { return m_window->goToCodeBox(); }
    QString currentKey() const { return tree()->currentIndex().data(TreeModelAdapter::KeyRole).toString(); }
    QString status() const { return m_window->statusBar()->currentMessage(); }
    QString selectedDocument() const
    {
        const QModelIndexList rows = list()->selectionModel()->selectedRows();
        return rows.size() == 1 ? rows.first().data().toString() : QString();
    }
    bool boxTextSelected() const { return !box()->text().isEmpty() && box()->selectedText() == box()->text(); }

private Q_SLOTS:
    void init()
    {
        makeFolder();
        addCodedSample(*m_folder);
    }
    void cleanup()
    {
        closeWindow();
        m_folder.reset();
    }

    // A scanner types the code and Enter into whatever has the focus: with the tree's, it lands in the box, and the
    // document is shown, its file folder selected in the tree.
    void scanWithTheFocusInTheTree()
    {
        QVERIFY(open());
        clickNode(kBea);
        QVERIFY(tree()->hasFocus());
        RecordingMessageService messages;
        QTest::keyClicks(tree(), QStringLiteral("D0000012"));
        QTest::keyClick(tree(), Qt::Key_Return);
        QCOMPARE(currentKey(), kReceipts);
        QCOMPARE(selectedDocument(), QStringLiteral("Hardware"));
        QCOMPARE(box()->text(), QStringLiteral("D0000012"));
        QVERIFY(boxTextSelected());
        QVERIFY(status().contains(QStringLiteral("D0000012")));
        QCOMPARE(messages.count(), 0);

        // The next scan replaces the text, from the list's focus too.
        list()->setFocus();
        QTest::keyClicks(list(), QStringLiteral("D0000011"));
        QTest::keyClick(list(), Qt::Key_Return);
        QCOMPARE(currentKey(), kTaxes);
        QCOMPARE(box()->text(), QStringLiteral("D0000011"));
        QCOMPARE(m_window->listModel()->rowCount(), 0);
    }

    // Typing at a person's pace stays the tree's own: its type-ahead finds the name.
    void slowTypingStaysTheTrees()
    {
        QVERIFY(open());
        clickNode(kA);
        QTest::keyClick(tree(), Qt::Key_B);
        QTest::qWait(80);
        QTest::keyClick(tree(), Qt::Key_1);
        QCOMPARE(box()->text(), QString());
        QVERIFY(tree()->hasFocus());
        QCOMPARE(currentKey(), kBea);
    }

    // Edit > Go to Code and Ctrl+G put the cursor in the box; a code typed there, prefix and zeros optional.
    void typedIntoTheBox()
    {
        QVERIFY(open());
        QAction* item = m_window->findChild<QAction*>(QStringLiteral("mnuGoToCode"));
        QVERIFY(item);
        QCOMPARE(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_G));
        QCOMPARE(box()->placeholderText(), QStringLiteral("Go to code"));
        auto* bar = m_window->findChild<QToolBar*>(QStringLiteral("GoToCodeBar"));
        QVERIFY(bar && bar->isAncestorOf(box()) && bar->isVisible());
        QCOMPARE(m_window->toolBarArea(bar), Qt::TopToolBarArea);
        m_window->findChild<QAction*>(QStringLiteral("mnuToolbar"))->trigger();
        QVERIFY(!bar->isVisible());
        m_window->findChild<QAction*>(QStringLiteral("mnuToolbar"))->trigger();
        QVERIFY(bar->isVisible());
        clickNode(kA);
        QTest::keyClick(m_window.get(), Qt::Key_G, Qt::ControlModifier);
        QVERIFY(box()->hasFocus());
        QTest::keyClicks(box(), QStringLiteral("d17"));
        QTest::keyClick(box(), Qt::Key_Return);
        QCOMPARE(currentKey(), QStringLiteral("File Cabinet: BeaBills"));
        QCOMPARE(box()->text(), QStringLiteral("D0000017"));
        QVERIFY(boxTextSelected());
    }

    // What cannot be used is said in the status bar, without a box to close between two scans; the text stays
    // selected for the next scan to replace, and the selection where it was.
    void codesThatCannotBeUsed_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("said");
        QTest::newRow("no entry has it") << QStringLiteral("D0000099")
                                         << QStringLiteral("No entry has the code D0000099.");
        QTest::newRow("a deleted entry's")
            << QStringLiteral("D0000005") << QStringLiteral("No entry has the code D0000005.");
        QTest::newRow("another prefix")
            << QStringLiteral("X0000012")
            << QStringLiteral("The code \"X0000012\" begins with \"X\", not with this filing system's \"D\".");
        QTest::newRow("a stray character")
            << QStringLiteral("D00a0012")
            << QStringLiteral("The code \"D00a0012\" holds a character that is no digit: \"a\".");
    }

    void codesThatCannotBeUsed()
    {
        QFETCH(QString, typed);
        QFETCH(QString, said);
        QVERIFY(open());
        clickNode(kA);
        RecordingMessageService messages;
        box()->setFocus();
        QTest::keyClicks(box(), typed);
        QTest::keyClick(box(), Qt::Key_Return);
        QCOMPARE(status(), said);
        QCOMPARE(messages.count(), 0);
        QCOMPARE(box()->text(), typed);
        QVERIFY(boxTextSelected());
        QCOMPARE(currentKey(), kA);
    }

    // The list shows each document's code; the tree's tooltip its entry's.
    void codesAreShown()
    {
        QVERIFY(open());
        clickNode(kReceipts);
        QCOMPARE(m_window->listModel()->headerData(DocumentListModel::kCodeColumn, Qt::Horizontal).toString(),
                 QStringLiteral("Code"));
        QStringList codes = codeCells(*m_window->listModel());
        codes.sort();
        QCOMPARE(codes, (QStringList{QStringLiteral("D0000012"), QStringLiteral("D0000015")}));
        m_window->listModel()->sort(DocumentListModel::kCodeColumn, Qt::DescendingOrder);
        QCOMPARE(codeCells(*m_window->listModel()),
                 (QStringList{QStringLiteral("D0000015"), QStringLiteral("D0000012")}));
        QCOMPARE(indexOf(kTaxes).data(Qt::ToolTipRole).toString(), QStringLiteral("Taxes\nCode: D0000011"));
    }
};

QTEST_MAIN(TestExplorerGoToCode)
#include "TestExplorerGoToCode.moc"
