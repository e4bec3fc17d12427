/*
 * GUI tests of the find window against a fixture database. init fills a test folder with a small
 * tree of owners, cabinets, hanging folders, file folders and documents, then shows a fresh
 * FindWindow; cleanup destroys it and tears the folder down, so every test starts from the same
 * data. The helpers drive the real widgets by object name: search sets the type, match mode,
 * active filter and optional scope, types the text and clicks Run, while rows, rowOf and codeCells
 * read the results model back as pipe-joined strings. Message boxes go through messages(), where
 * answers are queued beforehand with pushAnswer and shown messages are counted. Modal entry
 * dialogs are filled in from zero-delay timers.
 */
#include "find/FindWindow.h"

#include "db/EntryCodes.h"
#include "db/RecordData.h"
#include "db/RecordReads.h"
#include "find/FindResultsModel.h"
#include "support/ChildFinder.h"
#include "support/RowHelpers.h"
#include "ui/ExplorerIcons.h"
#include "ui/TreeModelAdapter.h"

#include "db/RecordFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QTreeView>

using namespace dossaro;
using namespace dossaro::test;

namespace {

// Expected rows as modelRows gives them: owner, cabinet, hanging folder, file folder, document,
// active flag, date as MM/dd/yyyy, then comments, joined by pipes.
const QString kTax2020 = QStringLiteral("Ann|Home|Taxes|Tax|Tax 2020|YES|04/01/2020|paid");
const QString kTaxes2021 = QStringLiteral("Ann|Home|Taxes|Tax|Taxes 2021|NO|04/01/2021|late");
const QString kOldTax = QStringLiteral("Ann|Home|Taxes|Tax|Old Tax|YES|04/01/2019|old");
// The display forms of the stored names listed in init: a%b, x*y and [Box].
const QString kXy = QStringLiteral("Ann|Work|Tax|a%b|x*y|NO|04/01/2020|[Box]");
// Bob's document is lowercase and has no comments, so its last cell is empty; the "Ta" searches
// still find it, so matching ignores case.
const QString kBobTax = QStringLiteral("Bob|Tax|H|F|tax 2020|YES|04/01/2020|");

// Sorting both sides keeps comparisons independent of the order the model gives its rows in.
QStringList sorted(QStringList rows)
{
    rows.sort();
    return rows;
}

} // namespace

class TestFindWindow : public QObject, public RecordTestBase
{
    Q_OBJECT

private:
    // Made anew in init and destroyed in cleanup before the folder is torn down, so no window
    // outlives its test's data.
    std::unique_ptr<FindWindow> m_window;

    FindWindow& window() { return *m_window; }
    // Sorted, so it suits comparisons where order does not matter; tests that check order call
    // modelRows directly.
    QStringList rows() { return sorted(modelRows(*m_window->results())); }
    QTreeView* list() { return child<QTreeView>(m_window.get(), "ListView1"); }
    QString countText() { return child<QLabel>(m_window.get(), "lblObjectCount")->text(); }

    // By default the scope is left unchanged, matching is by pattern and the active option is 0,
    // which the data tables show finds both active and inactive documents. The radio buttons are
    // numbered: optPatternMatching0 is whole word and 1 is pattern; optActiveDocumentsOnly1 keeps
    // active documents and 2 inactive ones.
    void search(const QString& type, const QString& text, const QString& scopeKey = {}, bool wholeWord = false,
                int active = 0)
    {
        auto* types = child<QComboBox>(m_window.get(), "cmbFolderType");
        types->setCurrentIndex(types->findText(type));
        // A type missing from the combo makes findText return -1, and this check fails instead of
        // searching with the previous type.
        QVERIFY(types->currentText() == type);
        child<QRadioButton>(m_window.get(), wholeWord ? "optPatternMatching0" : "optPatternMatching1")
            ->setChecked(true);
        const QByteArray option = "optActiveDocumentsOnly" + QByteArray::number(active);
        child<QRadioButton>(m_window.get(), option.constData())->setChecked(true);
        if (!scopeKey.isEmpty()) {
            selectNode(scopeKey);
        }
        auto* text_ = child<QLineEdit>(m_window.get(), "mlocate");
        // search runs several times within one test and keyClicks appends to what is there, so the
        // field is cleared first.
        text_->clear();
        // Sent as key events one by one, as a user would type them.
        QTest::keyClicks(text_, text);
        QTest::mouseClick(child<QPushButton>(m_window.get(), "cmdRun"), Qt::LeftButton);
    }

    // Finds the node by key in the window's node tree and maps it to a view index through the
    // adapter; making it current is what moves the search location, as opening shows.
    void selectNode(const QString& key)
    {
        auto* tree = child<QTreeView>(m_window.get(), "tv1");
        auto* adapter = qobject_cast<TreeModelAdapter*>(tree->model());
        const TreeNode* node = m_window->nodeTree().find(key);
        QVERIFY2(node, qPrintable(key));
        tree->setCurrentIndex(adapter->indexOf(node));
    }

    // Whole rows are selected through the selection model after clearing it, so the given rows
    // replace any earlier selection.
    void selectRows(const QList<int>& rowsToSelect)
    {
        list()->clearSelection();
        for (int row : rowsToSelect) {
            list()->selectionModel()->select(m_window->results()->index(row, 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }

    // Documents of Ann/Home/Taxes/Tax, {name, date, comments}, active, in one transaction.
    bool addDocuments(const QList<QStringList>& documents)
    {
        // All inserts share one transaction, which keeps thousands of rows quick to add; a failed
        // open, begin or insert returns false before any commit, and the caller's QVERIFY fails.
        auto db = folder().openDirect();
        if (!db || !db->begin()) {
            return false;
        }
        for (const QStringList& document : documents) {
            if (!insertStoredRow(*db, QStringLiteral("Ann/Home/Taxes/Tax/") + document[0], document[1],
                                 QStringLiteral("YES"), document[2].isEmpty() ? QVariant() : QVariant(document[2]))) {
                return false;
            }
        }
        return db->commit();
    }

    // Returns the first row whose joined text contains the fragment, or -1 if none does; fragments
    // such as "Bob|" are picked to match just one row.
    int rowOf(const QString& text)
    {
        const QStringList all = modelRows(*m_window->results());
        for (int row = 0; row < all.size(); ++row) {
            if (all[row].contains(text)) {
                return row;
            }
        }
        return -1;
    }

private Q_SLOTS:
    void init()
    {
        setUpFolder(false);
        // Stored names: "ach37b" is a%b, "xch42y" x*y, "ch91Boxch93" [Box].
        const QList<QStringList> fixture = {
            {QStringLiteral("Ann")},
            {QStringLiteral("Ann/Home")},
            {QStringLiteral("Ann/Home/Taxes")},
            {QStringLiteral("Ann/Home/Taxes/Tax")},
            {QStringLiteral("Ann/Home/Taxes/Tax/Tax 2020"), QStringLiteral("2020-04-01"), QStringLiteral("YES"),
             QStringLiteral("paid")},
            {QStringLiteral("Ann/Home/Taxes/Tax/Taxes 2021"), QStringLiteral("2021-04-01"), QStringLiteral("NO"),
             QStringLiteral("late")},
            {QStringLiteral("Ann/Home/Taxes/Tax/Old Tax"), QStringLiteral("2019-04-01"), QStringLiteral("YES"),
             QStringLiteral("old")},
            {QStringLiteral("Ann/Work")},
            {QStringLiteral("Ann/Work/Tax")},
            {QStringLiteral("Ann/Work/Tax/ach37b")},
            {QStringLiteral("Ann/Work/Tax/ach37b/xch42y"), QStringLiteral("2020-04-01"), QStringLiteral("NO"),
             QStringLiteral("ch91Boxch93")},
            {QStringLiteral("Bob")},
            {QStringLiteral("Bob/Tax")},
            {QStringLiteral("Bob/Tax/H")},
            {QStringLiteral("Bob/Tax/H/F")},
            {QStringLiteral("Bob/Tax/H/F/tax 2020"), QStringLiteral("2020-04-01"), QStringLiteral("YES"), QString()},
        };
        for (const QStringList& row : fixture) {
            // Fixture rows are path, date, active flag and comments; for folder rows
            // QStringList::value gives empty strings for the missing fields.
            QVERIFY(addStoredRow(folder(), row[0], row.value(1), row.value(2), row.value(3)));
        }
        // The window is made after all the data is stored, so its tree and lists see the whole
        // fixture.
        m_window = std::make_unique<FindWindow>();
        m_window->show();
        // Waiting for the window to be exposed gives the views real geometry for the later
        // visualRect and click positions.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup()
    {
        // The window goes first, so it is gone before the folder it reads is torn down.
        m_window.reset();
        tearDownFolder();
    }

    void opening()
    {
        // The title ends with two spaces between Find and Folder.
        QVERIFY(window().windowTitle().endsWith(QStringLiteral(" - Find  Folder")));
        QCOMPARE(child<QLineEdit>(&window(), "mSearchLocation")->text(), QStringLiteral("My Folders"));
        QCOMPARE(child<QComboBox>(&window(), "cmbFolderType")->currentText(), QStringLiteral("Document"));
        QVERIFY(!child<QDateEdit>(&window(), "DTStart")->isEnabled());
        // The whole tree, open: root, 2 owners, 3 cabinets, 3 hanging folders, 3 file folders.
        QCOMPARE(window().nodeTree().count(), 12);
        auto* tree = child<QTreeView>(&window(), "tv1");
        auto* adapter = qobject_cast<TreeModelAdapter*>(tree->model());
        QVERIFY(
            tree->isExpanded(adapter->indexOf(window().nodeTree().find(QStringLiteral("Hanging Folder: AnnWorkTax")))));
        // Choosing a file folder sets the location to its path with display names and backslashes,
        // so the stored a%b name shows decoded.
        selectNode(QStringLiteral("File Folder: AnnWorkTaxach37b"));
        QCOMPARE(child<QLineEdit>(&window(), "mSearchLocation")->text(), QStringLiteral("Ann\\Work\\Tax\\a%b"));
        auto* types = child<QComboBox>(&window(), "cmbFolderType");
        types->setCurrentIndex(types->findText(QStringLiteral("Comments in Documents")));
        // A comments search relabels the text field; the ampersand marks the keyboard mnemonic.
        QCOMPARE(child<QLabel>(&window(), "Label3")->text(), QStringLiteral("&Containing"));
        types->setCurrentIndex(types->findText(QStringLiteral("Document with Document Dates")));
        // The date pickers are enabled only for the type with document dates.
        QVERIFY(child<QDateEdit>(&window(), "DTStart")->isEnabled());
    }

    void searches_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("wholeWord");
        QTest::addColumn<int>("active");
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QStringList>("expected");
        // Without a scope every owner is searched. A pattern matches from the start of the name,
        // so "Ta" leaves out Old Tax, which the leading asterisk in the next row brings in.
        QTest::newRow("document pattern") << QStringLiteral("Document") << QStringLiteral("Ta") << false << 0
                                          << QString() << QStringList{kBobTax, kTax2020, kTaxes2021};
        QTest::newRow("document leading asterisk") << QStringLiteral("Document") << QStringLiteral("*Tax") << false << 0
                                                   << QString() << QStringList{kBobTax, kOldTax, kTax2020, kTaxes2021};
        // Whole-word matching ignores case: "TAX 2020" finds both Tax 2020 and tax 2020, but not
        // Taxes 2021.
        QTest::newRow("document whole word") << QStringLiteral("Document") << QStringLiteral("TAX 2020") << true << 0
                                             << QString() << QStringList{kBobTax, kTax2020};
        QTest::newRow("active only") << QStringLiteral("Document") << QStringLiteral("Ta") << false << 1 << QString()
                                     << QStringList{kBobTax, kTax2020};
        // Option 2 keeps only the documents stored as NO.
        QTest::newRow("inactive only") << QStringLiteral("Document") << QStringLiteral("*") << false << 2 << QString()
                                       << QStringList{kTaxes2021, kXy};
        QTest::newRow("scope owner") << QStringLiteral("Document") << QStringLiteral("Ta") << false << 0
                                     << QStringLiteral("Folder Owner: Bob") << QStringList{kBobTax};
        QTest::newRow("scope hanging folder") << QStringLiteral("Document") << QStringLiteral("*") << false << 0
                                              << QStringLiteral("Hanging Folder: AnnWorkTax") << QStringList{kXy};
        // The root node "db" as scope is the same as no scope: all three cabinets are found.
        QTest::newRow("root scope is everything")
            << QStringLiteral("File Cabinet") << QStringLiteral("*") << false << 0 << QStringLiteral("db")
            << QStringList{QStringLiteral("Ann|Home"), QStringLiteral("Ann|Work"), QStringLiteral("Bob|Tax")};
        // Whole-word "x*y" finds the one document named x*y.
        QTest::newRow("asterisk typed") << QStringLiteral("Document") << QStringLiteral("x*y") << true << 0 << QString()
                                        << QStringList{kXy};
        // "a%" finds only the file folder named a%b.
        QTest::newRow("percent typed") << QStringLiteral("File Folder") << QStringLiteral("a%") << false << 0
                                       << QString() << QStringList{QStringLiteral("Ann|Work|Tax|a%b")};
        // "[[]" stands for a literal opening bracket, so the comment [Box] is found.
        QTest::newRow("bracket typed") << QStringLiteral("Comments in Documents") << QStringLiteral("[[]Box]") << false
                                       << 0 << QString() << QStringList{kXy};
        QTest::newRow("comments") << QStringLiteral("Comments in Documents") << QStringLiteral("pa") << false << 0
                                  << QString() << QStringList{kTax2020};
        // Whole-word "tax" finds the file folder named Tax, but not Ann's hanging folder Tax or
        // the file folder a%b.
        QTest::newRow("file folders whole word") << QStringLiteral("File Folder") << QStringLiteral("tax") << true << 0
                                                 << QString() << QStringList{QStringLiteral("Ann|Home|Taxes|Tax")};
        QTest::newRow("hanging folders") << QStringLiteral("Hanging Folder") << QStringLiteral("Tax") << false << 0
                                         << QString()
                                         << QStringList{QStringLiteral("Ann|Home|Taxes"),
                                                        QStringLiteral("Ann|Work|Tax")};
        // Under Bob's scope, "t" finds his one cabinet, Tax.
        QTest::newRow("cabinets scoped") << QStringLiteral("File Cabinet") << QStringLiteral("t") << false << 0
                                         << QStringLiteral("Folder Owner: Bob")
                                         << QStringList{QStringLiteral("Bob|Tax")};
    }

    void searches()
    {
        QFETCH(QString, type);
        QFETCH(QString, text);
        QFETCH(bool, wholeWord);
        QFETCH(int, active);
        QFETCH(QString, scope);
        QFETCH(QStringList, expected);
        search(type, text, scope, wholeWord, active);
        // A valid search shows no message box.
        QCOMPARE(messages().count(), 0);
        QCOMPARE(rows(), sorted(expected));
        // Expected description: both document types and comments say Document, the other types
        // their plural labels, each followed by the typed text.
        QCOMPARE(window().selectionDescription(),
                 (type.contains(QStringLiteral("Document"))  ? QStringLiteral("Document = ")
                  : type == QStringLiteral("File Folder")    ? QStringLiteral("File Folders = ")
                  : type == QStringLiteral("Hanging Folder") ? QStringLiteral("Hanging Folders = ")
                                                             : QStringLiteral("File Cabinets = ")) +
                     text);
    }

    void datesSearch()
    {
        auto* types = child<QComboBox>(&window(), "cmbFolderType");
        types->setCurrentIndex(types->findText(QStringLiteral("Document with Document Dates")));
        // Start and end on the same day: the three fixture documents dated 2020-04-01 are found
        // and the others are not.
        child<QDateEdit>(&window(), "DTStart")->setDate(QDate(2020, 4, 1));
        child<QDateEdit>(&window(), "DTEnd")->setDate(QDate(2020, 4, 1));
        QTest::keyClicks(child<QLineEdit>(&window(), "mlocate"), QStringLiteral("*"));
        QTest::mouseClick(child<QPushButton>(&window(), "cmdRun"), Qt::LeftButton);
        QCOMPARE(rows(), sorted({kBobTax, kTax2020, kXy}));
        // A start one day after the end makes Run refuse the search with a critical message.
        child<QDateEdit>(&window(), "DTStart")->setDate(QDate(2020, 4, 2));
        QTest::mouseClick(child<QPushButton>(&window(), "cmdRun"), Qt::LeftButton);
        QCOMPARE(messages().count(), 1);
        QCOMPARE(messages().last().text,
                 QStringLiteral("Incorrect Entry!. Start date must be less or equal to End date."));
        QCOMPARE(messages().last().icon, MessageIcon::Critical);
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        // Text of blanks only is refused like empty text.
        QTest::newRow("blanks") << QStringLiteral("   ");
        QTest::newRow("apostrophe") << QStringLiteral("O'Brien");
        QTest::newRow("ampersand") << QStringLiteral("a&b");
        QTest::newRow("number sign") << QStringLiteral("#1");
        QTest::newRow("parenthesis") << QStringLiteral("a(");
    }

    void refusals()
    {
        QFETCH(QString, text);
        search(QStringLiteral("Document"), text);
        QCOMPARE(messages().count(), 1);
        QCOMPARE(messages().last().title, QStringLiteral("User Entry Error!"));
        QCOMPARE(messages().last().text,
                 QStringLiteral("Incorrect entry or invalid pattern string.  Please enter a value."));
        // A refused search leaves both the list and the selection description empty.
        QCOMPARE(window().results()->rowCount(), 0);
        QVERIFY(window().selectionDescription().isEmpty());
    }

    void counts()
    {
        search(QStringLiteral("Document"), QStringLiteral("nothing"));
        QCOMPARE(countText(), QStringLiteral("0 object found."));
        // The count is shown both in its label and in the status bar panel.
        QCOMPARE(child<QLabel>(&window(), "StatusBar1Panel1")->text(), QStringLiteral("0 object found."));
        search(QStringLiteral("Document"), QStringLiteral("Old"));
        QCOMPARE(countText(), QStringLiteral("1 object found."));
        search(QStringLiteral("Document"), QStringLiteral("Tax 2"));
        QCOMPARE(countText(), QStringLiteral("2 objects found."));
        // A type change empties the list.
        auto* types = child<QComboBox>(&window(), "cmbFolderType");
        types->setCurrentIndex(types->findText(QStringLiteral("File Cabinet")));
        QCOMPARE(window().results()->rowCount(), 0);
        // ... and its count with it.
        QCOMPARE(countText(), QString());
        QCOMPARE(child<QLabel>(&window(), "StatusBar1Panel1")->text(), QString());
    }

    void deleteSeveral()
    {
        // "*Tax" finds all four of Ann's and Bob's tax documents.
        search(QStringLiteral("Document"), QStringLiteral("*Tax"));
        QCOMPARE(window().results()->rowCount(), 4);
        selectRows(
            {rowOf(QStringLiteral("Old Tax")), rowOf(QStringLiteral("Taxes 2021")), rowOf(QStringLiteral("Bob|"))});
        // The answer is queued before the key press: Delete on the list asks for confirmation, and
        // No leaves all four rows.
        messages().pushAnswer(MessageAnswer::No);
        QTest::keyClick(list(), Qt::Key_Delete);
        QCOMPARE(messages().count(), 1);
        QCOMPARE(messages().last().title, QStringLiteral("Confirm Document Delete"));
        QCOMPARE(rows(), sorted({kBobTax, kOldTax, kTax2020, kTaxes2021}));

        messages().clear();
        selectRows(
            {rowOf(QStringLiteral("Old Tax")), rowOf(QStringLiteral("Taxes 2021")), rowOf(QStringLiteral("Bob|"))});
        messages().pushAnswer(MessageAnswer::Yes);
        // The same three rows are deleted, this time through the menu handler called directly,
        // with a Yes queued.
        window().mnuPopupDelete_Click();
        QCOMPARE(messages().count(), 1);
        QCOMPARE(rows(), QStringList{kTax2020});
        // The fixture stores five documents; three are deleted, leaving Tax 2020 and x*y.
        QCOMPARE(folder().count(QStringLiteral("SELECT COUNT(*) FROM Records WHERE Document IS NOT NULL")), 2);
    }

    void deleteWithoutSelection()
    {
        search(QStringLiteral("Document"), QStringLiteral("Old"));
        list()->clearSelection();
        // With no row selected, delete shows an information message instead of asking for
        // confirmation.
        window().mnuPopupDelete_Click();
        QCOMPARE(messages().count(), 1);
        QCOMPARE(messages().last().text, QStringLiteral("Please select record(s)."));
        QCOMPARE(messages().last().icon, MessageIcon::Information);
        window().mnuPopupRename_Click();
        // Rename with no selection shows its own wording.
        QCOMPARE(messages().last().text, QStringLiteral("Please select an entry."));
    }

    // A row another action has already removed: the delete changes nothing and the list is rebuilt.
    void deleteOfRowAlreadyGone()
    {
        search(QStringLiteral("File Folder"), QStringLiteral("a%"));
        // The row behind the result is removed outside the window; ach37b is the stored form of
        // a%b.
        QVERIFY(folder().exec(QStringLiteral("DELETE FROM Records WHERE File_Folder = 'ach37b'")));
        selectRows({0});
        messages().pushAnswer(MessageAnswer::Yes);
        window().mnuPopupDelete_Click();
        // The list is rebuilt from a fresh read, which finds nothing, and the count follows.
        QCOMPARE(window().results()->rowCount(), 0);
        QCOMPARE(countText(), QStringLiteral("0 object found."));
        // The delete found nothing to delete, and says so.
        QCOMPARE(messages().count(), 2);
        QCOMPARE(messages().last().text, QStringLiteral("The entry to delete no longer exists: it was renamed, moved, "
                                                        "changed or deleted after it was shown."));
    }

    // Rows written by another program: a day that does not exist, a time of day.
    void deleteRowsWhoseDateIsNoPlainDay()
    {
        // Neither value is a plain day: 2024-02-30 does not exist and the other carries a time of
        // day; both rows must still be listed and deleted.
        for (const QString& date : {QStringLiteral("2024-02-30"), QStringLiteral("2024-01-01 10:30:00")}) {
            QVERIFY(addStoredRow(folder(), QStringLiteral("Ann/Home/Taxes/Tax/Odd ") + date, date,
                                 QStringLiteral("YES"), QStringLiteral("x")));
        }
        search(QStringLiteral("Document"), QStringLiteral("Odd"));
        QCOMPARE(window().results()->rowCount(), 2);
        selectRows({0, 1});
        messages().pushAnswer(MessageAnswer::Yes);
        window().mnuPopupDelete_Click();
        QCOMPARE(messages().count(), 1);
        QCOMPARE(window().results()->rowCount(), 0);
        // Both odd rows are gone from the store, not only from the list.
        QCOMPARE(folder().count(QStringLiteral("SELECT COUNT(*) FROM Records WHERE Document LIKE 'Odd%'")), 0);
    }

    // The selection goes in one transaction: a refused row leaves every row.
    void deleteOfASelectionIsOneChange()
    {
        search(QStringLiteral("Document"), QStringLiteral("*Tax"));
        selectRows({0, 1, 2, 3});
        // The store is made to refuse the delete of the Old Tax row alone, while the other three
        // are selected with it.
        failEvery(QStringLiteral("DELETE"), QStringLiteral("OLD.Document = 'Old Tax'"));
        messages().pushAnswer(MessageAnswer::Yes);
        window().mnuPopupDelete_Click();
        // One message asks for confirmation and the other gives the transaction error.
        QCOMPARE(messages().count(), 2);
        QCOMPARE(messages().last().text, transactionMessage(kRefusedByTest));
        // All five stored documents remain, the three allowed deletes having been undone with the
        // refused one, and the list keeps its four rows.
        QCOMPARE(folder().count(QStringLiteral("SELECT COUNT(*) FROM Records WHERE Document IS NOT NULL")), 5);
        QCOMPARE(window().results()->rowCount(), 4);
    }

    void rightPressActsOnTheRowUnderThePointer()
    {
        search(QStringLiteral("Document"), QStringLiteral("*Tax"));
        // Row numbers are taken before anything is deleted; after the delete the rows shift, so
        // later ones are looked up again.
        const int old = rowOf(QStringLiteral("Old Tax"));
        const int taxes = rowOf(QStringLiteral("Taxes 2021"));
        selectRows({old});
        // A right press on a row outside the selection moves the selection there, so the menu's
        // delete removes Taxes 2021 and not the Old Tax selected before.
        QTest::mouseClick(list()->viewport(), Qt::RightButton, {},
                          list()->visualRect(window().results()->index(taxes, 0)).center());
        // QTRY_VERIFY polls until the menu is visible or the timeout passes.
        QTRY_VERIFY(window().popupMenu()->isVisible());
        // The menu is closed and its delete action triggered directly, with Yes queued.
        window().popupMenu()->close();
        messages().pushAnswer(MessageAnswer::Yes);
        window().popupMenu()->findChild<QAction*>(QStringLiteral("mnuPopupDelete"))->trigger();
        QCOMPARE(messages().count(), 1);
        QCOMPARE(rows(), sorted({kBobTax, kOldTax, kTax2020}));

        // A row already among the selected ones keeps the selection.
        const int bob = rowOf(QStringLiteral("Bob|"));
        const int tax2020 = rowOf(QStringLiteral("Tax 2020"));
        selectRows({bob, tax2020});
        QTest::mouseClick(list()->viewport(), Qt::RightButton, {},
                          list()->visualRect(window().results()->index(tax2020, 0)).center());
        QTRY_VERIFY(window().popupMenu()->isVisible());
        window().popupMenu()->close();
        // A right press on a row that is already selected leaves both rows selected.
        QCOMPARE(list()->selectionModel()->selectedRows().size(), 2);
    }

    void menuCaptionWhileTheMenuIsOpen_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("caption");
        QTest::newRow("documents") << QStringLiteral("Document") << QStringLiteral("Old") << QStringLiteral("Modify");
        QTest::newRow("comments") << QStringLiteral("Comments in Documents") << QStringLiteral("old")
                                  << QStringLiteral("Modify");
        QTest::newRow("cabinets") << QStringLiteral("File Cabinet") << QStringLiteral("Home")
                                  << QStringLiteral("Rename");
    }
    void menuCaptionWhileTheMenuIsOpen()
    {
        QFETCH(QString, type);
        QFETCH(QString, text);
        QFETCH(QString, caption);
        // The window must be active before the list can take the keyboard focus.
        QApplication::setActiveWindow(&window());
        QVERIFY(QTest::qWaitForWindowActive(&window()));
        search(type, text);
        const QPoint row = list()->visualRect(window().results()->index(0, 0)).center();
        // A first click gives the list the focus; the menu then takes it.
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, row);
        QTRY_VERIFY(list()->hasFocus());
        QTest::mouseClick(list()->viewport(), Qt::RightButton, {}, row);
        QTRY_VERIFY(window().popupMenu()->isVisible());
        // For document and comment results the rename action reads Modify; for cabinets it reads
        // Rename.
        QCOMPARE(window().popupMenu()->findChild<QAction*>(QStringLiteral("mnuPopupRename"))->text(), caption);
        window().popupMenu()->close();
    }

    void commentLineBreaksShowAsBlanks()
    {
        QVERIFY(addStoredRows(folder(),
                              {{QStringLiteral("Ann/Home/Taxes/Tax/Two lines"), QStringLiteral("2020-04-01"),
                                QStringLiteral("YES"), QStringLiteral("line one\r\nline two\nthree")}},
                              NameForm::Display));
        search(QStringLiteral("Document"), QStringLiteral("Two"));
        // Column 7 holds the comments.
        const QModelIndex comments = window().results()->index(0, 7);
        // The cell shows each line break, CRLF or LF alike, as a single blank, while the tooltip
        // keeps the stored text.
        QCOMPARE(comments.data().toString(), QStringLiteral("line one line two three"));
        QCOMPARE(comments.data(Qt::ToolTipRole).toString(), QStringLiteral("line one\r\nline two\nthree"));
    }

    void lookInShowsTheLevelIcons()
    {
        auto* adapter = qobject_cast<TreeModelAdapter*>(child<QTreeView>(&window(), "tv1")->model());
        const std::pair<const char*, const char*> nodes[] = {{"db", "Database"},
                                                             {"Folder Owner: Ann", "FolderOwner"},
                                                             {"File Cabinet: AnnHome", "FileCabinet"},
                                                             {"Hanging Folder: AnnHomeTaxes", "HangingFolder"},
                                                             {"File Folder: AnnHomeTaxesTax", "FileFolder"}};
        for (const auto& [key, image] : nodes) {
            const TreeNode* node = window().nodeTree().find(QString::fromLatin1(key));
            QVERIFY2(node, key);
            // Comparing cache keys checks that the tree shows the very icon explorerIcon gives for
            // each level.
            const QIcon shown = adapter->indexOf(node).data(Qt::DecorationRole).value<QIcon>();
            QCOMPARE(shown.cacheKey(), explorerIcon(QString::fromLatin1(image)).cacheKey());
        }
    }

    void manyRowsFitBesideTheScrollBar()
    {
        QList<QStringList> many;
        // Eighty hanging folders are more than the list shows at once, so its vertical scroll bar
        // appears.
        for (int i = 0; i < 80; ++i) {
            many << QStringList{QStringLiteral("Ann/Home/Hanging ") + QString::number(i)};
        }
        QVERIFY(addStoredRows(folder(), many));
        search(QStringLiteral("Hanging Folder"), QStringLiteral("Hanging"));
        QCOMPARE(window().results()->rowCount(), 80);
        QTRY_VERIFY(list()->verticalScrollBar()->isVisible());
        QHeaderView* header = list()->header();
        // The last column is the code's; the search type's own columns come before it.
        const int code = header->count() - 1;
        QCOMPARE(header->model()->headerData(code, Qt::Horizontal).toString(), QStringLiteral("Code"));
        // The code column ends inside the viewport, not under the scroll bar.
        QVERIFY(header->sectionViewportPosition(code) + header->sectionSize(code) <= list()->viewport()->width());
        const int last = header->count() - 2;
        QCOMPARE(header->model()->headerData(last, Qt::Horizontal).toString(), QStringLiteral("Hanging Folder"));
        QVERIFY(!list()->horizontalScrollBar()->isVisible());
        QVERIFY(header->sectionViewportPosition(last) + header->sectionSize(last) <= list()->viewport()->width());
        // The last search column is at least as wide as its header text, with no horizontal scroll
        // bar needed.
        QVERIFY(header->sectionSize(last) >= header->fontMetrics().horizontalAdvance(QStringLiteral("Hanging Folder")));
    }

    void opensReadyForTheName()
    {
        auto* named = child<QLineEdit>(&window(), "mlocate");
        // The window opens with the focus in the name field, and its placeholder mentions the
        // asterisk wildcard.
        QCOMPARE(window().focusWidget(), named);
        QVERIFY(named->placeholderText().contains(QLatin1Char('*')));
    }

    void rightClick()
    {
        // A right press on an empty list shows no message.
        QTest::mouseClick(list()->viewport(), Qt::RightButton, {}, QPoint(10, 10));
        QCOMPARE(messages().count(), 0);
        search(QStringLiteral("File Cabinet"), QStringLiteral("*"));
        list()->clearSelection();
        // Below the rows: no row to select.
        QTest::mouseClick(list()->viewport(), Qt::RightButton, {}, QPoint(10, list()->viewport()->height() - 5));
        // With results listed, a right press that hits no row asks for a selection.
        QCOMPARE(messages().count(), 1);
        QCOMPARE(messages().last().title, QStringLiteral("User Error."));
        QCOMPARE(messages().last().text, QStringLiteral("Please select a record."));
        selectRows({0});
        QTest::mouseClick(list()->viewport(), Qt::RightButton, {}, QPoint(10, 10));
        QTRY_VERIFY(window().popupMenu()->isVisible());
        auto* open = window().popupMenu()->findChild<QAction*>(QStringLiteral("mnuPopupOpen"));
        // The Open action is hidden for cabinet results, and rename keeps its Rename caption.
        QVERIFY(!open->isVisible());
        QCOMPARE(window().popupMenu()->findChild<QAction*>(QStringLiteral("mnuPopupRename"))->text(),
                 QStringLiteral("Rename"));
        window().popupMenu()->close();
    }

    void renameCabinet()
    {
        search(QStringLiteral("File Cabinet"), QStringLiteral("Home"));
        QCOMPARE(rows(), QStringList{QStringLiteral("Ann|Home")});
        selectRows({0});
        // mnuPopupRename_Click does not return until the dialog is closed, so the dialog is filled
        // in from a zero-delay timer that fires within its event loop.
        QTimer::singleShot(0, this, [] {
            QWidget* entry = QApplication::activeModalWidget();
            QVERIFY(entry);
            QCOMPARE(entry->objectName(), QStringLiteral("frmAddFileCabinet"));
            // The owner cannot be changed while a cabinet is renamed.
            QVERIFY(!child<QLineEdit>(entry, "mFolder_Owner")->isEnabled());
            child<QLineEdit>(entry, "mFile_Cabinet")->setText(QStringLiteral("House"));
            QTest::mouseClick(child<QPushButton>(entry, "cmdSave"), Qt::LeftButton);
        });
        window().mnuPopupRename_Click();
        // The rename shows in the results and in the tree, including the keys of the nodes below
        // the cabinet.
        QCOMPARE(rows(), QStringList{QStringLiteral("Ann|House")});
        QVERIFY(window().nodeTree().find(QStringLiteral("File Cabinet: AnnHouse")));
        QVERIFY(!window().nodeTree().find(QStringLiteral("File Cabinet: AnnHome")));
        QVERIFY(window().nodeTree().find(QStringLiteral("File Folder: AnnHouseTaxesTax")));
    }

    void editDocumentByDoubleClick()
    {
        search(QStringLiteral("Document"), QStringLiteral("Old"));
        QCOMPARE(rows(), QStringList{kOldTax});
        selectRows({0});
        QTimer::singleShot(0, this, [] {
            QWidget* entry = QApplication::activeModalWidget();
            QVERIFY(entry);
            QCOMPARE(entry->objectName(), QStringLiteral("frmAddDocument"));
            QCOMPARE(child<QLineEdit>(entry, "mDocument")->text(), QStringLiteral("Old Tax"));
            child<QLineEdit>(entry, "mDocument")->setText(QStringLiteral("Older Tax"));
            QTest::mouseClick(child<QPushButton>(entry, "cmdSave"), Qt::LeftButton);
        });
        const QRect rect = list()->visualRect(window().results()->index(0, 0));
        // The view takes a double click only on the row its press went to.
        QTest::mousePress(list()->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, rect.center());
        // The list shows the new name, and the store holds it once.
        QCOMPARE(rows(), QStringList{QStringLiteral("Ann|Home|Taxes|Tax|Older Tax|YES|04/01/2019|old")});
        QCOMPARE(folder().count(QStringLiteral("SELECT COUNT(*) FROM Records WHERE Document = 'Older Tax'")), 1);
    }

    void cancelledRenameKeepsTheRow()
    {
        search(QStringLiteral("Hanging Folder"), QStringLiteral("Taxes"));
        selectRows({0});
        QTimer::singleShot(0, this, [] {
            QWidget* entry = QApplication::activeModalWidget();
            QVERIFY(entry);
            // Cancel closes the dialog without saving, and the row stays as it was.
            QTest::mouseClick(child<QPushButton>(entry, "cmdCancel"), Qt::LeftButton);
        });
        window().mnuPopupRename_Click();
        QCOMPARE(rows(), QStringList{QStringLiteral("Ann|Home|Taxes")});
    }

    void openWithoutElectronicVersion()
    {
        search(QStringLiteral("Document"), QStringLiteral("Old"));
        selectRows({0});
        window().mnuPopupOpen_Click();
        QCOMPARE(messages().count(), 1);
        // A paper document with no linked file gets a message that names it.
        QCOMPARE(messages().last().text,
                 QStringLiteral("The paper document Old Tax does not have an electronic version associated with it."));
    }

    void unreadableDatabase()
    {
        search(QStringLiteral("Document"), QStringLiteral("Old"));
        // The server case is handled separately, since a server database has no file to overwrite.
        if (folder().onServer()) {
            // A server database has no file to damage: one without its table is as unreadable.
            QVERIFY(folder().exec(QStringLiteral("ALTER TABLE Records RENAME TO Gone")));
        } else {
            // Overwriting the file with 4096 bytes of 'x' leaves it unreadable as a database.
            QFile file(folder().databasePath());
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(QByteArray(4096, 'x'));
            file.close();
        }
        messages().clear();
        // Running the same search again reports the database error once and leaves the list empty.
        QTest::mouseClick(child<QPushButton>(&window(), "cmdRun"), Qt::LeftButton);
        QCOMPARE(messages().count(), 1);
        QVERIFY(messages().last().text.startsWith(
            QStringLiteral("The Program encountered an error while accessing the database.")));
        QCOMPARE(window().results()->rowCount(), 0);
    }

    // Many more documents found than the list keeps entries for: it reads those shown, and every row shows what the
    // full read gives, in its order, whichever way the list is gone through; a rename and a delete of rows far apart
    // act on the rows chosen.
    void manyDocumentsAreReadAsShown()
    {
        // 700 rows more than kKeptPages pages of kPageRows, so reading every row must drop pages
        // and read them again.
        const int count = FindResultsModel::kPageRows * FindResultsModel::kKeptPages + 700;
        QList<QStringList> bulk;
        QStringList expected;
        for (int i = 0; i < count; ++i) {
            // Zero-padded to four digits, so 7 becomes Bulk 0007 and the list built in i order is
            // in name order too.
            const QString name = QStringLiteral("Bulk %1").arg(i, 4, 10, QLatin1Char('0'));
            // The dates cycle over 28 days, so many rows share a date.
            const QDate date = QDate(2020, 1, 1).addDays(i % 28);
            bulk << QStringList{name, date.toString(Qt::ISODate), QStringLiteral("note%1").arg(i)};
            expected << QStringLiteral("Ann|Home|Taxes|Tax|") + name + QStringLiteral("|YES|") +
                            date.toString(QStringLiteral("MM/dd/yyyy")) + QStringLiteral("|note%1").arg(i);
        }
        QVERIFY(addDocuments(bulk));
        search(QStringLiteral("Document"), QStringLiteral("Bulk"));
        FindResultsModel& results = *window().results();
        QCOMPARE(results.rowCount(), count);
        QCOMPARE(countText(), QStringLiteral("%1 objects found.").arg(count));
        // Just after the search no more than one page of rows is built.
        QVERIFY(results.builtRows() > 0);
        QVERIFY(results.builtRows() <= FindResultsModel::kPageRows);
        QCOMPARE(modelRows(results), expected);
        // After every row has been read, at most kKeptPages pages are kept built.
        QVERIFY(results.builtRows() <= FindResultsModel::kPageRows * FindResultsModel::kKeptPages);
        // Backwards, as a scroll up from the end asks for them.
        QStringList backwards;
        for (int row = count - 1; row >= 0; --row) {
            // Column 4 holds the document name; going from the last row to the first brings
            // dropped pages back in reverse.
            backwards.prepend(results.index(row, 4).data().toString());
        }
        QStringList names;
        for (const QString& row : std::as_const(expected)) {
            names << row.section(QLatin1Char('|'), 4, 4);
        }
        QCOMPARE(backwards, names);
        list()->scrollToBottom();
        // The last row's comments tooltip after a scroll to the end.
        QCOMPARE(results.index(count - 1, 7).data(Qt::ToolTipRole).toString(), QStringLiteral("note%1").arg(count - 1));

        // A row near the end, on a page far from the first.
        const int renamed = count - 3;
        selectRows({renamed});
        QTimer::singleShot(0, this, [renamed] {
            QWidget* entry = QApplication::activeModalWidget();
            QVERIFY(entry);
            QCOMPARE(child<QLineEdit>(entry, "mDocument")->text(), QStringLiteral("Bulk %1").arg(renamed));
            child<QLineEdit>(entry, "mDocument")->setText(QStringLiteral("Renamed"));
            QTest::mouseClick(child<QPushButton>(entry, "cmdSave"), Qt::LeftButton);
        });
        window().mnuPopupRename_Click();
        // Gone through again, the pages read anew: the row keeps its new name.
        for (int row = 0; row < count; ++row) {
            QCOMPARE(results.index(row, 4).data().toString(), row == renamed ? QStringLiteral("Renamed") : names[row]);
        }

        // Rows at the start, the middle and the end, on different pages.
        selectRows({1, count / 2, count - 1});
        messages().pushAnswer(MessageAnswer::Yes);
        window().mnuPopupDelete_Click();
        QCOMPARE(messages().count(), 1);
        // The three deleted gone, the bulk's other rows and the folder's own three documents left.
        QCOMPARE(folder().count(QStringLiteral("SELECT COUNT(*) FROM Records WHERE File_Folder = 'Tax'"
                                               " AND Document IS NOT NULL")),
                 count);
        for (const int row : {1, count / 2, count - 1}) {
            const QString sql = QStringLiteral("SELECT COUNT(*) FROM Records WHERE Document = '%1'").arg(names[row]);
            QCOMPARE(folder().count(sql), 0);
        }
        // The list is read anew after the delete, so it loses the three deleted rows and also the
        // renamed one, which no longer matches "Bulk".
        QCOMPARE(results.rowCount(), count - 4);
        QCOMPARE(countText(), QStringLiteral("%1 objects found.").arg(count - 4));
    }

    // The rows of a search are read as they are shown: a read that fails then is said once, and the rows stay empty.
    void rowsUnreadableAfterTheSearch()
    {
        QList<QStringList> bulk;
        // Two pages of rows, so reading to the end needs a page read after the table is gone.
        for (int i = 0; i < FindResultsModel::kPageRows * 2; ++i) {
            bulk << QStringList{QStringLiteral("Bulk %1").arg(i), QStringLiteral("2020-01-01"), QString()};
        }
        QVERIFY(addDocuments(bulk));
        search(QStringLiteral("Document"), QStringLiteral("Bulk"));
        QCOMPARE(window().results()->rowCount(), FindResultsModel::kPageRows * 2);
        // The first page is read while the table still exists.
        QCOMPARE(window().results()->index(0, 4).data().toString(), QStringLiteral("Bulk 0"));
        // From here on every read of a page fails.
        QVERIFY(folder().exec(QStringLiteral("ALTER TABLE Records RENAME TO Gone")));
        messages().clear();
        // Every row is read directly, then the scroll makes the view read them as well.
        for (int row = 0; row < window().results()->rowCount(); ++row) {
            window().results()->index(row, 4).data();
        }
        list()->scrollToBottom();
        // However many reads fail, the error is shown only once.
        QTRY_COMPARE(messages().count(), 1);
        QVERIFY(messages().last().text.startsWith(
            QStringLiteral("The Program encountered an error while accessing the database.")));
        // A row that could not be read gives empty text.
        QCOMPARE(window().results()->index(FindResultsModel::kPageRows * 2 - 1, 4).data().toString(), QString());
        // After a short wait no further message has appeared.
        QTest::qWait(50);
        QCOMPARE(messages().count(), 1);
        // The table gets its name back for the steps that follow.
        QVERIFY(folder().exec(QStringLiteral("ALTER TABLE Gone RENAME TO Records")));
    }

    void statusBarToggle()
    {
        auto* bar = child<QWidget>(&window(), "StatusBar1");
        auto* item = window().findChild<QAction*>(QStringLiteral("mnuStatusBar"));
        // The status bar and its menu item start out on; each trigger flips both.
        QVERIFY(item->isChecked() && bar->isVisible());
        item->trigger();
        QVERIFY(!bar->isVisible());
        item->trigger();
        QVERIFY(bar->isVisible());
    }

    // The search type Code: one code or a range, any level, each result with its code; what cannot be read is said.
    void searchByCode()
    {
        {
            auto db = folder().openDirect();
            // Codes are given to every stored record in one transaction before any code search.
            QVERIFY(db && db->begin() && entry_codes::assignMissingCodes(*db) && db->commit());
        }
        // A single code finds exactly one record.
        search(QStringLiteral("Code"), QStringLiteral("D0000006"));
        QCOMPARE(rows(), QStringList{kTax2020});
        QCOMPARE(codeCells(*m_window->results()), QStringList{QStringLiteral("D0000006")});
        QCOMPARE(window().selectionDescription(), QStringLiteral("Code = D0000006"));
        // The bounds need not match in case or zero-padding: "d3" and "D0000006" mark a range that
        // includes both ends.
        search(QStringLiteral("Code"), QStringLiteral("d3-D0000006"));
        QCOMPARE(codeCells(*m_window->results()),
                 (QStringList{QStringLiteral("D0000003"), QStringLiteral("D0000004"), QStringLiteral("D0000005"),
                              QStringLiteral("D0000006")}));
        // Code results come from any level: the first here is a hanging folder, whose cells below
        // its level are empty.
        QCOMPARE(modelRows(*m_window->results()).first(), QStringLiteral("Ann|Home|Taxes|||||"));
        QCOMPARE(countText(), QStringLiteral("4 objects found."));
        // Within the scope only.
        search(QStringLiteral("Code"), QStringLiteral("D1-D16"), QStringLiteral("Hanging Folder: AnnWorkTax"));
        QCOMPARE(codeCells(*m_window->results()),
                 (QStringList{QStringLiteral("D0000009"), QStringLiteral("D0000010"), QStringLiteral("D0000011")}));
        // Every search shows the codes of what it finds.
        search(QStringLiteral("Document"), QStringLiteral("Tax 2020"), QStringLiteral("Folder Owner: Ann"));
        QCOMPARE(codeCells(*m_window->results()), QStringList{QStringLiteral("D0000006")});
        search(QStringLiteral("File Cabinet"), QStringLiteral("Tax"), QStringLiteral("Folder Owner: Bob"));
        QCOMPARE(sorted(codeCells(*m_window->results())), (QStringList{QStringLiteral("D0000013")}));

        // A range whose first code is higher is refused with a critical message, and no rows are
        // shown.
        search(QStringLiteral("Code"), QStringLiteral("D7-D3"));
        QCOMPARE(m_window->results()->rowCount(), 0);
        QCOMPARE(messages().last().text,
                 QStringLiteral("The range \"D7-D3\" runs backwards: give the lower code first."));
        QCOMPARE(messages().last().icon, MessageIcon::Critical);
        // A code whose letter is not this system's prefix is refused, with both letters named.
        search(QStringLiteral("Code"), QStringLiteral("X12"));
        QCOMPARE(messages().last().text,
                 QStringLiteral("The code \"X12\" begins with \"X\", not with this filing system's \"D\"."));
        QCOMPARE(m_window->results()->rowCount(), 0);
    }
};

QTEST_MAIN(TestFindWindow)
#include "TestFindWindow.moc"
