/*
 * Drives the trash window through its table view and buttons over a test folder where A/C was
 * deleted first and then D. init() and cleanup() give each test a fresh folder and window. The
 * tests check the listing, restoring by Return key and by double-click, deleting for good with the
 * Delete key, emptying the trash, and restoring into a taken name. Each question the window asks
 * takes the answer queued with pushAnswer before the action, and every message shown is recorded
 * in messages().
 */
#include "db/RecordFixture.h"
#include "db/RecordOperations.h"
#include "maintenance/TrashWindow.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

using namespace dossaro;
using namespace dossaro::test;

namespace {

// Collects the display text of column `at` from every row of the view's model, top to bottom; an
// empty model gives an empty list.
QStringList column(const QTableView* view, int at)
{
    QStringList texts;
    for (int row = 0; row < view->model()->rowCount(); ++row) {
        texts << view->model()->index(row, at).data().toString();
    }
    return texts;
}

// Sorts the values from table(folder) so the comparisons don't depend on the order in which rows
// come back.
QStringList sortedPaths(const TestProgramFolder& folder)
{
    QStringList rows = table(folder).values();
    rows.sort();
    return rows;
}

} // namespace

class TestTrashWindow : public QObject, RecordTestBase
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        setUpFolder();
        // Two deletes: the owner D (three rows) last, so listed first.
        QVERIFY(DeleteEntry(entryAt(QStringLiteral("A/C"))));
        QVERIFY(DeleteEntry(entryAt(QStringLiteral("D"))));
        // The window is built only after both deletes, and listsTheEntriesNewestFirst finds both
        // rows without any refresh.
        m_window = std::make_unique<TrashWindow>();
        m_window->show();
        // Waits until the window is shown, so that the simulated keys and mouse clicks reach the
        // view.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void cleanup()
    {
        // The window is destroyed before tearDownFolder removes the folder it reads.
        m_window.reset();
        tearDownFolder();
    }

    void listsTheEntriesNewestFirst()
    {
        // Paths are shown with backslashes even though the entries were named with "/"; column 2
        // is only checked for being non-empty.
        QCOMPARE(column(view(), 0), (QStringList{QStringLiteral("D"), QStringLiteral("A\\C")}));
        QCOMPARE(column(view(), 1), (QStringList{QStringLiteral("Folder Owner"), QStringLiteral("File Cabinet")}));
        QCOMPARE(column(view(), 4), (QStringList{QStringLiteral("2"), QStringLiteral("0")}));
        QVERIFY(!column(view(), 2).first().isEmpty());
        QVERIFY(button("cmdRestore")->isEnabled());
        QVERIFY(button("cmdEmptyTrash")->isEnabled());
    }

    void enterAndDoubleClickRestore()
    {
        QSignalSpy restored(m_window.get(), &TrashWindow::entryRestored);
        view()->setFocus();
        // Return restores the selected row 0, which is D; D's three rows go back to Records and
        // entryRestored fires once.
        view()->selectRow(0);
        QTest::keyClick(view(), Qt::Key_Return);
        QCOMPARE(restored.size(), 1);
        QCOMPARE(restored.first().first().value<RecordData>().Folder_Owner, QStringLiteral("D"));
        QCOMPARE(column(view(), 0), QStringList{QStringLiteral("A\\C")});
        QCOMPARE(folder().count(QStringLiteral("SELECT COUNT(*) FROM Records WHERE Folder_Owner = 'D'")), 3);

        // After the first restore A\C is the only row left, so it is now row 0.
        const QRect cell = view()->visualRect(view()->model()->index(0, 0));
        // A double-click is a press and release followed by the second press.
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(view()->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(restored.size(), 2);
        QCOMPARE(column(view(), 0), QStringList());
        QCOMPARE(folder().count(QStringLiteral("SELECT COUNT(*) FROM Records WHERE File_Cabinet = 'C'")), 1);
        // With the list empty all three buttons are disabled, and neither restore showed a message
        // because no name was taken.
        QVERIFY(!button("cmdRestore")->isEnabled());
        QVERIFY(!button("cmdDeleteForGood")->isEnabled());
        QVERIFY(!button("cmdEmptyTrash")->isEnabled());
        QCOMPARE(messages().count(), 0);
    }

    void deleteKeyDeletesForGoodAfterAsking()
    {
        view()->setFocus();
        view()->selectRow(1);
        // The first Delete gets No: the question is asked once and both rows stay. The second gets
        // Yes: A\C is gone from the trash and was not restored to Records.
        messages().pushAnswer(MessageAnswer::No);
        QTest::keyClick(view(), Qt::Key_Delete);
        QCOMPARE(messages().count(), 1);
        QCOMPARE(messages().last().title, QStringLiteral("Confirm Delete for Good"));
        QCOMPARE(messages().last().text,
                 QStringLiteral("Are you sure you want to delete A\\C for good? It cannot be restored afterwards."));
        QCOMPARE(messages().last().buttons, MessageButtons::YesNo);
        QCOMPARE(column(view(), 0).size(), 2);

        messages().pushAnswer(MessageAnswer::Yes);
        QTest::keyClick(view(), Qt::Key_Delete);
        QCOMPARE(column(view(), 0), QStringList{QStringLiteral("D")});
        QCOMPARE(folder().count(QStringLiteral("SELECT COUNT(*) FROM Trash_Records WHERE File_Cabinet = 'C'")), 0);
        QCOMPARE(folder().count(QStringLiteral("SELECT COUNT(*) FROM Records WHERE File_Cabinet = 'C'")), 0);
    }

    void emptyTrashAsksFirst()
    {
        // Same No-then-Yes pattern as the Delete key; after Yes both the Trash and Trash_Records
        // tables are empty.
        messages().pushAnswer(MessageAnswer::No);
        QTest::mouseClick(button("cmdEmptyTrash"), Qt::LeftButton);
        QCOMPARE(messages().last().title, QStringLiteral("Confirm Empty Trash"));
        QCOMPARE(column(view(), 0).size(), 2);
        messages().pushAnswer(MessageAnswer::Yes);
        QTest::mouseClick(button("cmdEmptyTrash"), Qt::LeftButton);
        QCOMPARE(column(view(), 0), QStringList());
        QCOMPARE(folder().count(QStringLiteral("SELECT COUNT(*) FROM Trash")), 0);
        QCOMPARE(folder().count(QStringLiteral("SELECT COUNT(*) FROM Trash_Records")), 0);
        QVERIFY(!button("cmdEmptyTrash")->isEnabled());
    }

    void aTakenNameIsAnswered_data()
    {
        // Each row gives the answer to the name-taken question, the expected sorted paths that
        // start with "A/C", and how many entries stay in the trash.
        QTest::addColumn<MessageAnswer>("answer");
        QTest::addColumn<QStringList>("cabinets");
        QTest::addColumn<int>("left");
        QTest::newRow("yes: merged") << MessageAnswer::Yes
                                     << QStringList{QStringLiteral("A/C"), QStringLiteral("A/C/N")} << 1;
        QTest::newRow("no: both kept") << MessageAnswer::No
                                       << QStringList{QStringLiteral("A/C"), QStringLiteral("A/C (2)"),
                                                      QStringLiteral("A/C/N")}
                                       << 1;
        QTest::newRow("cancel: nothing restored")
            << MessageAnswer::Cancel << QStringList{QStringLiteral("A/C"), QStringLiteral("A/C/N")} << 2;
    }
    void aTakenNameIsAnswered()
    {
        QFETCH(MessageAnswer, answer);
        QFETCH(QStringList, cabinets);
        QFETCH(int, left);
        // Re-creating A/C, with a child A/C/N, makes the name C in A taken when row 1 (A\C, below
        // D) is restored.
        addRow(folder(), QStringLiteral("A/C"));
        addRow(folder(), QStringLiteral("A/C/N"));
        view()->selectRow(1);
        messages().pushAnswer(answer);
        QTest::mouseClick(button("cmdRestore"), Qt::LeftButton);
        QCOMPARE(messages().count(), 1);
        QCOMPARE(messages().last().title, QStringLiteral("Trash"));
        QCOMPARE(messages().last().buttons, MessageButtons::YesNoCancel);
        QCOMPARE(messages().last().text, restoreClashText(entryAt(QStringLiteral("A/C"))));
        QVERIFY(messages().last().text.startsWith(QStringLiteral("An entry named C is already in A.")));
        // The pattern "^A/C" also matches "A/C (2)", the copy kept when the answer is No.
        QStringList underA = sortedPaths(folder()).filter(QRegularExpression(QStringLiteral("^A/C")));
        QCOMPARE(underA, cabinets);
        QCOMPARE(column(view(), 0).size(), left);
    }

private:
    // Both helpers look up their widget by object name on every call, so they return null if that
    // name is missing.
    QTableView* view() const { return m_window->findChild<QTableView*>(QStringLiteral("lvTrash")); }
    QPushButton* button(const char* name) const { return m_window->findChild<QPushButton*>(QString::fromLatin1(name)); }

    std::unique_ptr<TrashWindow> m_window;
};

QTEST_MAIN(TestTrashWindow)
#include "TestTrashWindow.moc"
