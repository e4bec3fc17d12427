/*
 * Tests the explorer's main window against a program folder. The checks cover the tree built from
 * stored rows and the reselection at start. They cover the document list with its counts, sorting
 * and column widths, and the menus, toolbar and status bar. They also cover start-up faults with
 * and without a repair offer, tidying of leftover files, compact, backup and export, help and
 * links, and the Find and Trash windows. Each test makes a folder in init, may fill it with
 * addSample and write settings, then opens a DatabaseExplorer through the fixture. The window is
 * left inactive, so tests that type must activate it. Messages go to a RecordingMessageService and
 * file dialogs to ScriptedFileDialogs while these live.
 */
#include "core/Settings.h"
#include "db/RecordOperations.h"
#include "explorer/CommandStates.h"
#include "explorer/DatabaseExplorer.h"
#include "explorer/DocumentList.h"
#include "explorer/Twips.h"
#include "maintenance/TrashWindow.h"
#include "support/ChildFinder.h"
#include "support/ExplorerFixture.h"
#include "support/RecordingMessageService.h"
#include "support/RowHelpers.h"
#include "support/ScriptedFileDialogs.h"
#include "support/UrlCatcher.h"
#include "ui/HelpViewer.h"
#include "ui/ListColumns.h"
#include "ui/StatusClock.h"
#include "ui/TreeModelAdapter.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>

#include <memory>

using namespace dossaro;
using namespace dossaro::test;

namespace {

// Owner O'Brien with cabinet Taxes, hanging folder 2024 and file folders Receipts (two documents),
// Empty (none) and Single (one); owner Lonely with nothing.
void addSample(const TestProgramFolder& folder)
{
    // Parents are stored before their children. Together with the three documents below, this
    // makes ten rows, the count compactFromTheMenu expects afterwards.
    for (const char* path :
         {"Och39Brien", "Och39Brien/Taxes", "Och39Brien/Taxes/2024", "Och39Brien/Taxes/2024/Receipts",
          "Och39Brien/Taxes/2024/Empty", "Och39Brien/Taxes/2024/Single", "Lonely"}) {
        QVERIFY(addStoredRow(folder, QString::fromUtf8(path)));
    }
    // The list shows this stored name as "Hardware # 12", as the data of folderDocumentsAndCounts
    // expects.
    QVERIFY(addStoredRow(folder, QStringLiteral("Och39Brien/Taxes/2024/Receipts/Hardware ch35 12"),
                         QStringLiteral("2024-03-05"), QStringLiteral("YES"), QStringLiteral("paid in cash")));
    // The list shows this note on one line as "Anna's birthday", and the date as 12/31/2023.
    QVERIFY(addStoredRow(folder, QStringLiteral("Och39Brien/Taxes/2024/Receipts/Bakery"), QStringLiteral("2023-12-31"),
                         QStringLiteral("NO"), QStringLiteral("Annach39s\r\nbirthday")));
    QVERIFY(addStoredRow(folder, QStringLiteral("Och39Brien/Taxes/2024/Single/Only one"), QStringLiteral("2022-01-01"),
                         QStringLiteral("YES"), QString()));
}

// The key of the file folder with two documents. Many tests save it as CurrentState so the window
// opens on it.
const QString kReceipts = QStringLiteral("File Folder: Och39BrienTaxes2024Receipts");

} // namespace

class TestExplorerWindow : public QObject, private ExplorerFixture
{
    Q_OBJECT

public:
    // The tests that type activate the window themselves.
    TestExplorerWindow() : ExplorerFixture(OnOpen::LeaveInactive) {}

private:
    QString listTop() const { return child<QLabel>(m_window.get(), "StatusBarListViewTop")->text(); }
    QString statusText() const { return child<QLabel>(m_window.get(), "StatusBar1Panel1")->text(); }
    QString panel(const char* name) const { return child<QLabel>(m_window.get(), name)->text(); }
    // The row numbers of the list's selected rows, in the order the selection model gives them.
    QList<int> selectedListRows() const
    {
        QList<int> rows;
        for (const QModelIndex& index : list()->selectionModel()->selectedRows()) {
            rows << index.row();
        }
        return rows;
    }
    QStringList listRows() const { return modelRows(*list()->model()); }
    // The click alone, the focus left where the click puts it.
    void clickNode(const QString& key)
    {
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, visibleRect(key).center());
    }

private Q_SLOTS:
    void init() { makeFolder(); }
    void cleanup()
    {
        closeWindow();
        m_folder.reset();
    }

    // With no rows, the tree holds only the root node "db", shown as "My Folders", and the root is
    // selected.
    void emptyTableShowsTheRootAlone()
    {
        QVERIFY(open());
        QCOMPARE(m_window->nodeTree().count(), 1);
        QCOMPARE(m_window->currentNodeKey(), QStringLiteral("db"));
        // The whole CommandStates is compared, so only New Folder Owner and Find may be on and
        // every other command must be off.
        CommandStates root;
        root.newFolderOwner = true;
        root.find = true;
        QVERIFY(m_window->commandStates() == root);
        QCOMPARE(tree()->model()->index(0, 0).data().toString(), QStringLiteral("My Folders"));
        QCOMPARE(list()->model()->rowCount(), 0);
        QCOMPARE(listTop(), QString());
        QVERIFY(action("mnuAddMoreData")->isChecked());
        QVERIFY(action("mnuPreserveLookAndFeel")->isChecked());
        QVERIFY(!action("mnuPlayKAVRASound")->isChecked());
    }

    void ownersAndDecodedTexts()
    {
        addSample(*m_folder);
        QVERIFY(open());
        // The owners are ordered by their shown text, Lonely before O'Brien. The node key keeps
        // the stored text while the label shows the decoded one.
        const TreeNode* root = m_window->nodeTree().root();
        QCOMPARE(root->children.size(), size_t(2));
        QCOMPARE(root->children[0]->text, QStringLiteral("Lonely"));
        QVERIFY(root->children[0]->children.empty());
        QCOMPARE(root->children[1]->text, QStringLiteral("O'Brien"));
        QCOMPARE(root->children[1]->key, QStringLiteral("Folder Owner: Och39Brien"));
        QVERIFY(m_window->nodeTree().find(kReceipts));
    }

    void reselectionAtStart_data()
    {
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("selected");
        // A saved key that has a node is selected again. A saved key without a node, or an empty
        // setting, falls back to the root "db".
        QTest::newRow("a file folder") << kReceipts << kReceipts;
        QTest::newRow("a deleted entry") << QStringLiteral("File Cabinet: Och39BrienGone") << QStringLiteral("db");
        QTest::newRow("nothing saved") << QString() << QStringLiteral("db");
    }
    void reselectionAtStart()
    {
        QFETCH(QString, saved);
        QFETCH(QString, selected);
        addSample(*m_folder);
        writeSetting(setting::CurrentState, saved);
        QVERIFY(open());
        QCOMPARE(m_window->currentNodeKey(), selected);
        const auto* adapter = static_cast<TreeModelAdapter*>(tree()->model());
        // The window's current key, the view's current index and the node's selected flag must all
        // agree.
        QCOMPARE(tree()->currentIndex().data(TreeModelAdapter::KeyRole).toString(), selected);
        QVERIFY(adapter->nodeAt(tree()->currentIndex())->selected);
    }

    void refreshSelectsSortsAndFallsBack()
    {
        addSample(*m_folder);
        // Stored "Obama" comes before "Och39Brien" in the database, shown "Obama" after "O'Brien".
        QVERIFY(addStoredRow(*m_folder, QStringLiteral("Obama")));
        QVERIFY(open());
        const auto ownerTexts = [this] {
            QStringList texts;
            const QModelIndex root = tree()->model()->index(0, 0);
            for (int row = 0; row < tree()->model()->rowCount(root); ++row) {
                texts << tree()->model()->index(row, 0, root).data().toString();
            }
            return texts;
        };
        QCOMPARE(ownerTexts(),
                 (QStringList{QStringLiteral("Lonely"), QStringLiteral("Obama"), QStringLiteral("O'Brien")}));

        // At open the owners follow their stored order. refreshTree reads them again and sorts
        // them by shown text, so Obama moves after O'Brien. Its first key, which exists, is
        // selected.
        QVERIFY(m_window->refreshTree(QStringLiteral("Folder Owner: Obama"), kReceipts));
        QCOMPARE(ownerTexts(),
                 (QStringList{QStringLiteral("Lonely"), QStringLiteral("O'Brien"), QStringLiteral("Obama")}));
        QCOMPARE(m_window->currentNodeKey(), QStringLiteral("Folder Owner: Obama"));
        QCOMPARE(tree()->currentIndex().data().toString(), QStringLiteral("Obama"));
        // A selected owner turns on New File Cabinet.
        QVERIFY(m_window->commandStates().newFileCabinet);

        // A key without a node gives way to the fallback, whose documents the click handling shows.
        QVERIFY(m_window->refreshTree(QStringLiteral("Folder Owner: Gone"), kReceipts));
        // Clicking the fallback node also fills the list, so the status strip counts its two
        // documents.
        QCOMPARE(m_window->currentNodeKey(), kReceipts);
        QCOMPARE(tree()->currentIndex().data(TreeModelAdapter::KeyRole).toString(), kReceipts);
        QCOMPARE(listRows().size(), 2);
        QCOMPARE(statusText(), QStringLiteral("2 documents found."));

        // Neither key has a node, so the root is selected and the list is emptied.
        QVERIFY(m_window->refreshTree(QStringLiteral("Folder Owner: Gone"), QStringLiteral("File Folder: Gone")));
        QCOMPARE(m_window->currentNodeKey(), QStringLiteral("db"));
        QCOMPARE(list()->model()->rowCount(), 0);
    }

    void folderDocumentsAndCounts_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("count");
        // Each list row is shown as name|flag|date|note. Dates appear as month/day/year.
        QTest::newRow("two") << QStringLiteral("Receipts")
                             << QStringList{QStringLiteral("Bakery|NO|12/31/2023|Anna's birthday"),
                                            QStringLiteral("Hardware # 12|YES|03/05/2024|paid in cash")}
                             << QStringLiteral("2 documents found.");
        QTest::newRow("one") << QStringLiteral("Single") << QStringList{QStringLiteral("Only one|YES|01/01/2022|")}
                             << QStringLiteral("1 document found.");
        // The count text uses the singular "document" for both zero and one.
        QTest::newRow("none") << QStringLiteral("Empty") << QStringList{} << QStringLiteral("0 document found.");
    }
    void folderDocumentsAndCounts()
    {
        QFETCH(QString, folder);
        QFETCH(QStringList, rows);
        QFETCH(QString, count);
        addSample(*m_folder);
        QVERIFY(open());
        // The node key is the kind of entry followed by the stored path's segments run together.
        clickNode(QStringLiteral("File Folder: Och39BrienTaxes2024") + folder);
        QCOMPARE(m_window->currentNodeKey(), QStringLiteral("File Folder: Och39BrienTaxes2024") + folder);
        QCOMPARE(listRows(), rows);
        // The strip above the list shows the folder's path in shown names, joined by backslashes.
        QCOMPARE(listTop(), QStringLiteral("Contents of: O'Brien\\Taxes\\2024\\") + folder);
        QCOMPARE(statusText(), count);
        QVERIFY(m_window->commandStates().newDocument);

        // Any other node empties the list and both strips.
        clickNode(QStringLiteral("File Cabinet: Och39BrienTaxes"));
        QCOMPARE(list()->model()->rowCount(), 0);
        QCOMPARE(listTop(), QString());
        QCOMPARE(statusText(), QString());
        QVERIFY(m_window->commandStates().newHangingFolder);
    }

    void unreadableListShowsOneMessage()
    {
        addSample(*m_folder);
        QVERIFY(open());
        // Renaming the table after the window has opened makes the next read of the list fail.
        QVERIFY(m_folder->exec(QStringLiteral("ALTER TABLE Records RENAME TO Elsewhere")));
        RecordingMessageService messages;
        clickNode(kReceipts);
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.last().title, QStringLiteral("Dossaro"));
        QCOMPARE(messages.last().icon, MessageIcon::Critical);
        // The error text comes from the engine. The local file reports "no such table: Records",
        // while the server's words are only partly fixed, so only "does not exist" is looked for.
        if (!m_folder->onServer()) {
            QVERIFY(messages.last().text.startsWith(QStringLiteral(
                "The Program encountered an error while accessing the database.\r\nno such table: Records")));
        } else {
            QVERIFY2(messages.last().text.startsWith(
                         QStringLiteral("The Program encountered an error while accessing the database.\r\n")) &&
                         messages.last().text.contains(QStringLiteral("does not exist")),
                     qPrintable(messages.last().text));
        }
        // The message ends with ".\r\n" whatever the engine's text was.
        QVERIFY(messages.last().text.endsWith(QStringLiteral(".\r\n")));
        QCOMPARE(list()->model()->rowCount(), 0);
        QCOMPARE(statusText(), QString());
    }

    void columnClicksToggleTheOrder()
    {
        addSample(*m_folder);
        writeSetting(setting::CurrentState, kReceipts);
        QVERIFY(open());
        QHeaderView* header = list()->header();
        auto firstCells = [this](int column) {
            QStringList cells;
            for (int r = 0; r < list()->model()->rowCount(); ++r) {
                cells << list()->model()->index(r, column).data().toString();
            }
            return cells;
        };
        // Each click lands 5 pixels into a header section, at mid-height. The four clicks go
        // ascending, descending, ascending, descending. The first click on the date column puts
        // "03/05/2024" before "12/31/2023", so dates sort by their shown text, not by date. The
        // flag column's descending order puts YES before NO.
        const int y = header->height() / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(2) + 5, y));
        QCOMPARE(firstCells(2), (QStringList{QStringLiteral("03/05/2024"), QStringLiteral("12/31/2023")}));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(2) + 5, y));
        QCOMPARE(firstCells(2), (QStringList{QStringLiteral("12/31/2023"), QStringLiteral("03/05/2024")}));
        // The order toggles whichever column is clicked.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(0) + 5, y));
        QCOMPARE(firstCells(0), (QStringList{QStringLiteral("Bakery"), QStringLiteral("Hardware # 12")}));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(1) + 5, y));
        QCOMPARE(firstCells(1), (QStringList{QStringLiteral("YES"), QStringLiteral("NO")}));
    }

    void savedColumnWidthsOnlyWhenPreserved_data()
    {
        QTest::addColumn<QString>("preserve");
        QTest::addColumn<bool>("applied");
        QTest::newRow("True") << QStringLiteral("True") << true;
        QTest::newRow("False") << QStringLiteral("False") << false;
        QTest::newRow("other text") << QStringLiteral("maybe") << false;
    }
    void savedColumnWidthsOnlyWhenPreserved()
    {
        QFETCH(QString, preserve);
        QFETCH(bool, applied);
        writeSetting(setting::PreserveLookAndFeel, preserve);
        // The setting numbered 2 sets header section 1, the second column.
        writeSetting(QStringLiteral("LV1_Column2"), QStringLiteral("2880")); // two inches
        QVERIFY(open());
        const int width = list()->header()->sectionSize(1);
        // Twips become pixels through the window's screen resolution, so the expected width is
        // worked out the same way.
        const int twoInches = twipsToPixels(m_window.get(), 2880);
        // Only the exact text "True" applies the saved widths. "False" and any other text, such as
        // "maybe", leave the default widths.
        QCOMPARE(width == twoInches, applied);
        if (!applied) {
            // A quarter of the width the columns have beside the vertical scroll bar.
            QCOMPARE(width, qMax(48, columnsWidth(list()) / 4));
        }
    }

    void focusNamesTheRenameItem()
    {
        addSample(*m_folder);
        writeSetting(setting::CurrentState, kReceipts);
        QVERIFY(open());
        QApplication::setActiveWindow(m_window.get());
        list()->setFocus();
        // The rename item changes on focus changes, which arrive as events, so QTRY waits. On the
        // list it reads "&Modify" and Open is shown. On the tree it reads "&Rename" and Open is
        // hidden.
        QTRY_COMPARE(action("mnuRename")->text(), QStringLiteral("&Modify"));
        QVERIFY(action("mnuOpen")->isVisible());
        tree()->setFocus();
        QTRY_COMPARE(action("mnuRename")->text(), QStringLiteral("&Rename"));
        QVERIFY(!action("mnuOpen")->isVisible());
    }

    void rightClickOnAListWithoutSelection()
    {
        addSample(*m_folder);
        writeSetting(setting::CurrentState, kReceipts);
        QVERIFY(open());
        list()->clearSelection();
        RecordingMessageService messages;
        // The click lands near the bottom-left of the viewport, below the two rows. With nothing
        // selected, this gives the user error instead of a popup.
        QTest::mouseClick(list()->viewport(), Qt::RightButton, {}, QPoint(5, list()->viewport()->height() - 5));
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.last().title, QStringLiteral("User Error."));
        QCOMPARE(messages.last().text, QStringLiteral("Please select a record."));
    }

    void repairOfferOnADamagedFile_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("declined") << false;
        QTest::newRow("accepted, nothing to save") << true;
    }
    // 4096 'x' bytes make the file unreadable as a database. The first message offers a repair.
    // After No, the second message is the exit line alone. After Yes, the damaged file has nothing
    // to salvage, so the repair fails and the window asks to exit.
    void repairOfferOnADamagedFile()
    {
        if (m_folder->onServer()) {
            QSKIP("the local file's alone");
        }
        QFETCH(bool, accept);
        QFile file(m_folder->databasePath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(4096, 'x'));
        file.close();
        RecordingMessageService messages;
        messages.pushAnswer(accept ? MessageAnswer::Yes : MessageAnswer::No);
        // The window is made and loaded directly rather than through open(), so the exit signal
        // can be spied on before load runs.
        m_window = std::make_unique<DatabaseExplorer>();
        QSignalSpy exit(m_window.get(), &DatabaseExplorer::exitRequested);
        m_window->load();
        QTRY_COMPARE(exit.count(), 1);
        QCOMPARE(messages.count(), 2);
        const QString title = QStringLiteral("Dossaro - Repairing the database.");
        QCOMPARE(messages.shown()[0].title, title);
        QCOMPARE(messages.shown()[0].icon, MessageIcon::Question);
        QCOMPARE(messages.shown()[0].buttons, MessageButtons::YesNo);
        QVERIFY(messages.shown()[0].text.startsWith(
            QStringLiteral("The Program encountered an error while accessing the database (")));
        QVERIFY(messages.shown()[0].text.endsWith(
            QStringLiteral("The program will make an attempt to repair the database.\r\n\r\nContinue?")));
        QCOMPARE(messages.shown()[1].title, title);
        QCOMPARE(messages.shown()[1].icon, MessageIcon::Critical);
        if (accept) {
            // The failure message repeats the whole text of the question before the repair's
            // outcome.
            QVERIFY(messages.shown()[1].text.startsWith(messages.shown()[0].text));
            QVERIFY(messages.shown()[1].text.contains(QStringLiteral("Repairing the database was not successful.")));
            QVERIFY(!messages.shown()[1].text.contains(QStringLiteral("You need to restart the application.")));
            QVERIFY(messages.shown()[1].text.endsWith(QStringLiteral("Program exiting....")));
            // One blank line before the last words, whatever the repair's own text ends with.
            QVERIFY(messages.shown()[1].text.endsWith(
                QStringLiteral("Exit and restart the program.\r\n\r\nProgram exiting....")));
            QVERIFY(!messages.shown()[1].text.contains(QStringLiteral("\r\n\r\n\r\n")));
        } else {
            QCOMPARE(messages.shown()[1].text, QStringLiteral("Program exiting...."));
        }
        // No tree was read, so only the root node is left.
        QVERIFY(m_window->nodeTree().count() == 1);
    }

    void noRepairOfferWhereRepairCannotHelp_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("description");
        QTest::newRow("wrong database password")
            << QStringLiteral("password") << QStringLiteral("Not a valid password.");
        QTest::newRow("unknown account") << QStringLiteral("account")
                                         << QStringLiteral("Not a valid account name or password.");
        QTest::newRow("unreadable account store")
            << QStringLiteral("store") << QStringLiteral("The account store cannot be read (file is not a database).");
    }
    // Covers three faults that a repair cannot cure: a wrong database password, an unknown engine
    // account and an unreadable account store. Each brings exactly one critical message, with no
    // question, naming the folder twice in native separators before the exit line.
    void noRepairOfferWhereRepairCannotHelp()
    {
        if (m_folder->onServer()) {
            QSKIP("the local file's alone");
        }
        QFETCH(QString, fault);
        QFETCH(QString, description);
        // The first two faults come from the settings. The third comes from overwriting the
        // account store with 4096 'x' bytes.
        if (fault == QLatin1String("password")) {
            writeSetting(setting::DatabasePassword, QStringLiteral("guess"));
        } else if (fault == QLatin1String("account")) {
            writeSetting(setting::EngineUser, QStringLiteral("intruder"));
        } else {
            QFile store(m_folder->workgroupPath());
            QVERIFY(store.open(QIODevice::WriteOnly | QIODevice::Truncate));
            store.write(QByteArray(4096, 'x'));
        }
        RecordingMessageService messages;
        m_window = std::make_unique<DatabaseExplorer>();
        QSignalSpy exit(m_window.get(), &DatabaseExplorer::exitRequested);
        m_window->load();
        QTRY_COMPARE(exit.count(), 1);
        QCOMPARE(messages.count(), 1);
        const QString folder = QDir::toNativeSeparators(m_folder->path());
        QCOMPARE(messages.last().title, QStringLiteral("Dossaro"));
        QCOMPARE(messages.last().icon, MessageIcon::Critical);
        QCOMPARE(messages.last().text,
                 QStringLiteral("The Program encountered an error while accessing the database (") + description +
                     QStringLiteral(").\r\n\r\nMake sure that the database files exist in ") + folder +
                     QStringLiteral(". Also make sure that you have permissions to read, write, and modify the "
                                    "directory ") +
                     folder + QStringLiteral(".\r\n\r\nProgram exiting...."));
    }

    void leftoversOfAnInterruptedRunAreTidiedAtStart()
    {
        if (m_folder->onServer()) {
            QSKIP("the local file's alone");
        }
        // In Qt's flags, 0x6644 is read and write for the owner and the current user, and read for
        // the group and others.
        const auto everyone = QFile::Permissions(0x6644);
        const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
        // The data file is made owner-only so that the permissions the kept copy ends with can be
        // told apart from the leftovers' open ones.
        QVERIFY(QFile::setPermissions(m_folder->databasePath(), ownerOnly));
        const QStringList temporaries = {QStringLiteral("~Dossaros.new"), QStringLiteral("~Dossaros.new-journal"),
                                         QStringLiteral("~Dossaros.salvage"),
                                         QStringLiteral("~Dossaros.salvage-journal")};
        const QString kept = m_folder->filePath(QStringLiteral("Dossaros.damaged-20240102-030405.mdb"));
        for (const QString& name : temporaries + QStringList{QFileInfo(kept).fileName()}) {
            QFile file(m_folder->filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("records");
            file.close();
            QVERIFY(QFile::setPermissions(file.fileName(), everyone));
        }
        QVERIFY(open());
        for (const QString& name : temporaries) {
            QVERIFY2(!QFile::exists(m_folder->filePath(name)), qPrintable(name));
        }
        // The mask 0x7077 keeps the owner, group and other bits and drops Qt's current-user bits.
        // The kept damaged copy must end with the data file's owner-only permissions, and its
        // contents must be untouched.
        QCOMPARE(QFile::permissions(kept) & QFile::Permissions(0x7077), ownerOnly);
        QFile keptFile(kept);
        QVERIFY(keptFile.open(QIODevice::ReadOnly));
        QCOMPARE(keptFile.readAll(), QByteArray("records"));
    }

    void compactFromTheMenu_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("declined") << false;
        QTest::newRow("accepted") << true;
    }
    void compactFromTheMenu()
    {
        QFETCH(bool, accept);
        addSample(*m_folder);
        writeSetting(setting::CurrentState, kReceipts);
        QVERIFY(open());
        // This leftover is made after open, so only the compact can remove it, not the tidying at
        // start.
        QFile leftover(m_folder->filePath(QStringLiteral("~Dossaros.new")));
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        leftover.write("left by an interrupted run");
        leftover.close();
        QFile data(m_folder->databasePath());
        QVERIFY(data.open(QIODevice::ReadOnly));
        const QByteArray before = data.readAll();
        data.close();

        RecordingMessageService messages;
        messages.pushAnswer(accept ? MessageAnswer::Yes : MessageAnswer::No);
        action("mnuCompactDatabase")->trigger();
        // The first message is always the question. Declining it leaves the data file identical
        // byte for byte.
        QCOMPARE(messages.shown().first().title, QStringLiteral("Dossaro - Compacting the database."));
        QCOMPARE(messages.shown().first().text, QStringLiteral("You selected to compact the database.\r\nContinue?"));
        if (!accept) {
            QCOMPARE(messages.count(), 1);
            QVERIFY(data.open(QIODevice::ReadOnly));
            QCOMPARE(data.readAll(), before);
            return;
        }
        QCOMPARE(messages.count(), 2);
        QCOMPARE(messages.last().text, QStringLiteral("Database successfully compacted."));
        QCOMPARE(messages.last().icon, MessageIcon::Information);
        // A local compact removes the leftover.
        if (!m_folder->onServer()) {
            QVERIFY(!QFile::exists(m_folder->filePath(QStringLiteral("~Dossaros.new"))));
        } else {
            // A server's compact touches no local file.
            QVERIFY(QFile::exists(m_folder->filePath(QStringLiteral("~Dossaros.new"))));
        }
        // The sample's ten rows survive, and the selection and the two-document list are kept.
        QCOMPARE(m_folder->count(), 10);
        QCOMPARE(m_window->currentNodeKey(), kReceipts);
        QCOMPARE(list()->model()->rowCount(), 2);
    }

    // Backup asks for a folder and writes two files into it, and their names start with
    // "dossaros--Ver ". Export saves to the chosen name with ".txt" added.
    void backupAndExportFromTheMenu()
    {
        if (m_folder->onServer()) {
            QSKIP("a server's backup is a copy from the server, which its own suites test");
        }
        addSample(*m_folder);
        QVERIFY(open());
        RecordingMessageService messages;
        dossaro::test::ScriptedFileDialogs dialogs;
        QTemporaryDir target;
        QVERIFY(action("mnuBackupDatabase")->isEnabled());
        QVERIFY(action("mnuExportDatabase")->isEnabled());

        dialogs.pushFiles({target.path()});
        action("mnuBackupDatabase")->trigger();
        // Backup asks for a folder, not a file.
        QCOMPARE(dialogs.requests().last().mode, FileDialogRequest::Mode::Folder);
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.last().title, QStringLiteral("Dossaro -Database Backup"));
        QVERIFY2(messages.last().text.startsWith(QStringLiteral("The backup database filenames are: ")),
                 qPrintable(messages.last().text));
        const QStringList backups = QDir(target.path()).entryList(QDir::Files);
        QCOMPARE(backups.size(), 2);
        QVERIFY(backups.first().startsWith(QStringLiteral("dossaros--Ver ")));

        const QString exported = target.filePath(QStringLiteral("folders.txt"));
        dialogs.pushFiles({target.filePath(QStringLiteral("folders"))});
        action("mnuExportDatabase")->trigger();
        QCOMPARE(dialogs.requests().last().title, QStringLiteral("Save Exported File As"));
        QCOMPARE(messages.count(), 2);
        QCOMPARE(messages.last().text, QStringLiteral("The following export file is created: \r\n\r\nFile name: ") +
                                           QDir::toNativeSeparators(exported));
        QFile file(exported);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The export writes one CRLF-ended line for each row that has an owner.
        QCOMPARE(file.readAll().count("\r\n"),
                 m_folder->count(QStringLiteral("SELECT COUNT(*) FROM Records WHERE Folder_Owner IS NOT NULL")));
    }

    void toolbarButtonsInOrder()
    {
        QVERIFY(open());
        QStringList tips;
        // Separators are listed as "-". Every other button must have an icon.
        for (const QAction* button : m_window->findChild<QToolBar*>(QStringLiteral("Toolbar1"))->actions()) {
            tips << (button->isSeparator() ? QStringLiteral("-") : button->toolTip());
            QVERIFY(button->isSeparator() || !button->icon().isNull());
        }
        QCOMPARE(tips, (QStringList{QStringLiteral("New Folder Owner"), QStringLiteral("New File Cabinet"),
                                    QStringLiteral("New Hanging Folder"), QStringLiteral("New File Folder"),
                                    QStringLiteral("New Document"), QStringLiteral("-"), QStringLiteral("Cut"),
                                    QStringLiteral("Copy"), QStringLiteral("Paste"), QStringLiteral("Delete"),
                                    QStringLiteral("-"), QStringLiteral("Undo"), QStringLiteral("Redo"),
                                    QStringLiteral("-"), QStringLiteral("Find"), QStringLiteral("Print"),
                                    QStringLiteral("-"), QStringLiteral("Help")}));
        QVERIFY(action("mnuContents")->isEnabled());
    }

    void splitterKeepsBothPanesAndBarsToggle()
    {
        QVERIFY(open());
        auto* splitter = m_window->findChild<QSplitter*>(QStringLiteral("picSplitterContainer"));
        // 500 twips is the least width either pane keeps when the splitter is dragged to one end.
        const int margin = twipsToPixels(m_window.get(), 500);
        const int total = splitter->sizes().value(0) + splitter->sizes().value(1);
        splitter->setSizes({0, total});
        QVERIFY(splitter->sizes().value(0) >= margin);
        splitter->setSizes({total, 0});
        QVERIFY(splitter->sizes().value(1) >= margin);

        QWidget* statusBar = m_window->findChild<QWidget*>(QStringLiteral("StatusBar1"));
        QWidget* toolBar = m_window->findChild<QWidget*>(QStringLiteral("Toolbar1"));
        const int before = splitter->height();
        // Hiding the status bar gives its room to the splitter. QTRY waits for the layout to catch
        // up.
        action("mnuStatusbar")->trigger();
        QVERIFY(!statusBar->isVisible());
        QTRY_VERIFY(splitter->height() > before);
        action("mnuToolbar")->trigger();
        QVERIFY(!toolBar->isVisible());
        action("mnuToolbar")->trigger();
        action("mnuStatusbar")->trigger();
        QVERIFY(toolBar->isVisible() && statusBar->isVisible());
    }

    void rightClickSelectsTheDocumentUnderThePointer_data()
    {
        QTest::addColumn<int>("selectedBefore");
        QTest::addColumn<int>("clickedRow");
        QTest::addColumn<QList<int>>("selectedAfter");
        // In this data, -1 means no row selected before the click, or a click on empty space.
        QTest::newRow("nothing selected") << -1 << 0 << QList<int>{0};
        QTest::newRow("another document selected") << 1 << 0 << QList<int>{0};
        QTest::newRow("the selected document") << 1 << 1 << QList<int>{1};
        QTest::newRow("empty space keeps the selection") << 1 << -1 << QList<int>{1};
    }
    void rightClickSelectsTheDocumentUnderThePointer()
    {
        QFETCH(int, selectedBefore);
        QFETCH(int, clickedRow);
        QFETCH(QList<int>, selectedAfter);
        addSample(*m_folder);
        writeSetting(setting::CurrentState, kReceipts);
        QVERIFY(open());
        list()->clearSelection();
        if (selectedBefore >= 0) {
            // The selection is set as whole rows, as a click would make it.
            list()->selectionModel()->setCurrentIndex(list()->model()->index(selectedBefore, 0),
                                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
        RecordingMessageService messages;
        // Empty space is taken near the bottom-left of the viewport, below the two rows.
        const QPoint at = clickedRow >= 0 ? list()->visualRect(list()->model()->index(clickedRow, 0)).center()
                                          : QPoint(5, list()->viewport()->height() - 5);
        QTest::mouseClick(list()->viewport(), Qt::RightButton, {}, at);
        // No message appears, unlike in rightClickOnAListWithoutSelection, because here a row is
        // selected or is clicked.
        QCOMPARE(messages.count(), 0);
        QCOMPARE(selectedListRows(), selectedAfter);
        QCOMPARE(list()->currentIndex().row(), selectedAfter.first());
        QTRY_VERIFY(popup()->isVisible());
        popup()->close();
    }

    void manyDocumentsFitBesideTheScrollBar()
    {
        addSample(*m_folder);
        QList<QStringList> many;
        // Eighty more documents overflow the view, which brings up the vertical scroll bar.
        for (int i = 0; i < 80; ++i) {
            many << QStringList{QStringLiteral("Och39Brien/Taxes/2024/Receipts/Receipt ") + QString::number(i),
                                QStringLiteral("2024-01-01"), QStringLiteral("YES"), QStringLiteral("paid")};
        }
        QVERIFY(addStoredRows(*m_folder, many));
        QVERIFY(open());
        clickNode(kReceipts);
        QTRY_VERIFY(list()->verticalScrollBar()->isVisible());
        QHeaderView* header = list()->header();
        const int last = header->count() - 1;
        // The columns must fit beside the vertical bar, so no horizontal bar appears and the last
        // section ends within the viewport.
        QVERIFY(!list()->horizontalScrollBar()->isVisible());
        QVERIFY(header->sectionViewportPosition(last) + header->sectionSize(last) <= list()->viewport()->width());
    }

    void toolbarContextMenuKeepsTheViewItemInStep()
    {
        QVERIFY(open());
        QApplication::setActiveWindow(m_window.get());
        auto* toolBar = m_window->findChild<QToolBar*>(QStringLiteral("Toolbar1"));
        QAction* item = action("mnuToolbar");
        QVERIFY(item->isChecked() && toolBar->isVisible());
        bool hidFromTheMenu = false;
        // The zero timer fires inside the popup's own loop. It hides the toolbar through its own
        // toggle action, which the View item mnuToolbar must then follow.
        QTimer::singleShot(0, this, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu && menu->actions().contains(toolBar->toggleViewAction())) {
                toolBar->toggleViewAction()->trigger();
                hidFromTheMenu = true;
            }
            if (menu) {
                menu->close();
            }
        });
        // A right click on the empty end of the toolbar opens the window's menu of bars.
        const QPoint end = toolBar->mapTo(m_window.get(), QPoint(toolBar->width() - 4, toolBar->height() / 2));
        // The click goes to the window's handle at the mapped point, because the menu of bars
        // belongs to the main window.
        QTest::mouseClick(m_window->windowHandle(), Qt::RightButton, {}, end);
        QTRY_VERIFY(hidFromTheMenu);
        QVERIFY(!toolBar->isVisible());
        QVERIFY(!item->isChecked());
        // One choice of the item brings the toolbar back.
        item->trigger();
        // Triggering the item flips it from unchecked back to checked and shows the toolbar again.
        QVERIFY(item->isChecked());
        QVERIFY(toolBar->isVisible());
    }

    void renameItemReadsModifyWhileItsMenuIsOpen()
    {
        addSample(*m_folder);
        writeSetting(setting::CurrentState, kReceipts);
        QVERIFY(open());
        QApplication::setActiveWindow(m_window.get());
        list()->setFocus();
        QTRY_COMPARE(action("mnuRename")->text(), QStringLiteral("&Modify"));

        // Opening the File menu moves the focus into a menu. The item must still read "&Modify"
        // while the menu is open.
        auto* file = m_window->findChild<QMenu*>(QStringLiteral("mnuFile"));
        QMenuBar* bar = m_window->menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(file->menuAction()).center());
        QTRY_VERIFY(file->isVisible());
        QCOMPARE(action("mnuRename")->text(), QStringLiteral("&Modify"));
        file->close();
        QTRY_VERIFY(!file->isVisible());

        QTest::mouseClick(list()->viewport(), Qt::RightButton, {},
                          list()->visualRect(list()->model()->index(0, 0)).center());
        QTRY_VERIFY(popup()->isVisible());
        // The popup's own copy of the item carries no & mnemonic.
        QCOMPARE(popup()->findChild<QAction*>(QStringLiteral("mnuPopupRename"))->text(), QStringLiteral("Modify"));
        QCOMPARE(action("mnuRename")->text(), QStringLiteral("&Modify"));
        popup()->close();

        // Leaving the list for the tree still names the item for the tree.
        tree()->setFocus();
        QTRY_COMPARE(action("mnuRename")->text(), QStringLiteral("&Rename"));
    }

    void statusClockTicksOnTheSecond()
    {
        QVERIFY(open());
        // The test fails if the window has no StatusClock.
        auto* clock = m_window->findChild<StatusClock*>();
        QVERIFY(clock);
        // A clock a tenth of a second before a new year: the coming second changes every form of date and time.
        const QDateTime start(QDate(2025, 12, 31), QTime(23, 59, 59, 900));
        QElapsedTimer elapsed;
        elapsed.start();
        // The source adds real elapsed time to the start, so midnight comes about 100 ms later.
        clock->setTimeSource([&] { return start.addMSecs(elapsed.elapsed()); });
        const QLocale system = QLocale::system();
        QCOMPARE(panel("StatusBar1Panel2"), system.toString(start.date(), QLocale::ShortFormat));
        QCOMPARE(panel("StatusBar1Panel3"), system.toString(start.time(), QLocale::ShortFormat));
        QVERIFY(clock->timer()->isActive());
        // An interval of at most 100 ms shows the new second soon after it begins.
        QVERIFY(clock->timer()->interval() <= 100);
        // Time and date both change at midnight, to 00:00 and 1 January 2026.
        QTRY_COMPARE(panel("StatusBar1Panel3"), system.toString(QTime(0, 0), QLocale::ShortFormat));
        QCOMPARE(panel("StatusBar1Panel2"), system.toString(QDate(2026, 1, 1), QLocale::ShortFormat));
        clock->setTimeSource(&QDateTime::currentDateTime);
    }

    void f1OpensTheWindowsOwnHelpPage()
    {
        const QDir shipped(QDir(TestProgramFolder::programFilesFolder()).filePath(QStringLiteral("dossaro.hlp")));
        const QString help = m_folder->filePath(QStringLiteral("dossaro.hlp"));
        // The shipped help files are copied into the program folder's dossaro.hlp folder so that
        // F1 can find them there.
        QVERIFY(QDir().mkpath(help));
        for (const QString& name : shipped.entryList(QDir::Files)) {
            QVERIFY(QFile::copy(shipped.filePath(name), QDir(help).filePath(name)));
        }
        QVERIFY(open());
        QApplication::setActiveWindow(m_window.get());
        tree()->setFocus();
        RecordingMessageService messages;
        // F1 on the tree opens topic-1.html, while the Contents item opens index.html. Neither
        // shows a message.
        QTest::keyClick(tree(), Qt::Key_F1);
        QVERIFY(HelpViewer::current());
        // Topic 1, the main window's own page.
        QCOMPARE(QFileInfo(HelpViewer::current()->browser()->source().toLocalFile()).fileName(),
                 QStringLiteral("topic-1.html"));
        // The Help menu's Contents still opens the contents.
        action("mnuContents")->trigger();
        QCOMPARE(QFileInfo(HelpViewer::current()->browser()->source().toLocalFile()).fileName(),
                 QStringLiteral("index.html"));
        QCOMPARE(messages.count(), 0);
        HelpViewer::quitAll();
    }

    void longNamesScrollSideways()
    {
        // Forty 'W' characters are wider than the narrowed tree pane.
        const QString longName = QString(40, QLatin1Char('W'));
        QVERIFY(addStoredRow(*m_folder, longName));
        QVERIFY(open());
        auto* splitter = m_window->findChild<QSplitter*>(QStringLiteral("picSplitterContainer"));
        const int total = splitter->sizes().value(0) + splitter->sizes().value(1);
        // The tree pane is narrowed to 1500 twips, with the rest left as the splitter's total.
        splitter->setSizes({twipsToPixels(m_window.get(), 1500), total});
        const auto* adapter = static_cast<TreeModelAdapter*>(tree()->model());
        const QModelIndex owner =
            adapter->indexOf(m_window->nodeTree().find(QStringLiteral("Folder Owner: ") + longName));
        QVERIFY(owner.isValid());
        QTRY_VERIFY(tree()->horizontalScrollBar()->maximum() > 0);
        // The viewport is narrower than the name, so the tree scrolls sideways instead of eliding
        // it.
        QVERIFY(tree()->viewport()->width() < tree()->fontMetrics().horizontalAdvance(longName));
        // The whole name has room in its row; scrolling brings its end into view.
        QVERIFY(tree()->visualRect(owner).width() > tree()->fontMetrics().horizontalAdvance(longName));
        tree()->horizontalScrollBar()->setValue(tree()->horizontalScrollBar()->maximum());
        QVERIFY(tree()->visualRect(owner).right() <= tree()->viewport()->width());
    }

    void webAndMailItemsSayWhenNothingOpens_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QString>("text");
        QTest::newRow("web site") << QStringLiteral("mnuVisitKAVRADezi") << QStringLiteral("https")
                                  << QStringLiteral("No web browser could be started to show the page "
                                                    "https://www.dossaro.example/.");
        QTest::newRow("rate this software") << QStringLiteral("mnuRateThisSoftware") << QStringLiteral("https")
                                            << QStringLiteral("No web browser could be started to show the page "
                                                              "https://www.dossaro.example/ratethisproduct.shtml.");
        QTest::newRow("email support") << QStringLiteral("mnuemailsupport") << QStringLiteral("mailto")
                                       << QStringLiteral("No mail program could be started to write to "
                                                         "support@dossaro.example.");
    }
    void webAndMailItemsSayWhenNothingOpens()
    {
        QFETCH(QString, item);
        QFETCH(QString, scheme);
        QFETCH(QString, text);
        QVERIFY(open());
        RecordingMessageService messages;
        // The offscreen platform has no program for any link.
        action(item.toLatin1().constData())->trigger();
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.last().title, QStringLiteral("Dossaro"));
        QCOMPARE(messages.last().text, text);
        QCOMPARE(messages.last().icon, MessageIcon::Information);

        // With a handler registered for the scheme, the link opens once and no further message
        // appears.
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(scheme, &catcher, "open");
        action(item.toLatin1().constData())->trigger();
        QDesktopServices::unsetUrlHandler(scheme);
        // The handler records exactly one link, and the message count stays at the one from
        // before.
        QCOMPARE(catcher.opened.size(), 1);
        QCOMPARE(messages.count(), 1);
    }

    void unbuiltCommandsStayDisabled()
    {
        addSample(*m_folder);
        writeSetting(setting::CurrentState, kReceipts);
        QVERIFY(open());
        QVERIFY(m_window->commandStates().deleteRename);
        // Paste waits for a Copy or Cut.
        for (const char* item : {"mnuPaste"}) {
            QVERIFY2(!action(item)->isEnabled(), item);
        }
        // Exit is always on.
        QVERIFY(action("mnuExit")->isEnabled());
    }

    // Find may change entries: after it closes the tree is read again and the node reselected.
    void findOpensAndTheTreeIsRebuiltAfter()
    {
        addSample(*m_folder);
        writeSetting(setting::CurrentState, kReceipts);
        QVERIFY(open());
        const QString key = m_window->currentNodeKey();
        QVERIFY(action("mnuFindFiles")->isEnabled());
        bool shown = false;
        // Find runs modally, so this zero timer fires inside its loop. It inserts Zed while Find
        // is open and then closes it.
        QTimer::singleShot(0, this, [this, &shown] {
            QWidget* find = QApplication::activeModalWidget();
            QVERIFY(find);
            shown = find->objectName() == QStringLiteral("frmFind");
            QVERIFY(m_folder->exec(QStringLiteral("INSERT INTO Records (Folder_Owner) VALUES ('Zed')")));
            find->close();
        });
        action("mnuFindFiles")->trigger();
        QVERIFY(shown);
        QVERIFY(m_window->nodeTree().find(QStringLiteral("Folder Owner: Zed")));
        // After Find closes, the tree is read again and shows Zed, and the node selected before is
        // selected again.
        QCOMPARE(m_window->currentNodeKey(), key);
    }

    // A restore from the Trash shows at once in the tree behind its window, the restored entry selected.
    void trashRestoreShowsInTheTree()
    {
        addSample(*m_folder);
        QVERIFY(m_folder->exec(QStringLiteral("INSERT INTO Records (Folder_Owner) VALUES ('Zed')")));
        // Zed is deleted before the window opens, so it exists only in the Trash.
        QVERIFY(DeleteEntry(entryAt(QStringLiteral("Zed"))));
        QVERIFY(open());
        QVERIFY(!m_window->nodeTree().find(QStringLiteral("Folder Owner: Zed")));
        QVERIFY(action("mnuTrash")->isEnabled());
        bool restored = false;
        QTimer::singleShot(0, this, [this, &restored] {
            auto* trash = qobject_cast<TrashWindow*>(QApplication::activeModalWidget());
            QVERIFY(trash);
            QCOMPARE(trash->objectName(), QStringLiteral("frmTrash"));
            // The restore is called directly, and the tree is checked while the Trash window is
            // still open.
            trash->cmdRestore_Click();
            restored = m_window->nodeTree().find(QStringLiteral("Folder Owner: Zed")) &&
                       m_window->currentNodeKey() == QStringLiteral("Folder Owner: Zed");
            trash->close();
        });
        action("mnuTrash")->trigger();
        QVERIFY(restored);
    }
};

QTEST_MAIN(TestExplorerWindow)
#include "TestExplorerWindow.moc"
