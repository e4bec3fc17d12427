/*
 * Drives the Print window through PrintWindowFixture. Each test opens the window on a
 * slash-separated path in a test database, finds child widgets by object name, clicks them, and
 * checks what is enabled, checked, listed and shown. Listed rows are compared as strings with
 * their cells joined by '|'. The fixture's m_messages records message boxes, so most tests end by
 * checking that none appeared. init and cleanup run the fixture's setUp and tearDown around every
 * test.
 */
#include "print/PrintWindow.h"

#include "core/AppInfo.h"
#include "db/DatabaseAccess.h"
#include "print/LabelSheetPicture.h"
#include "print/PreviewWindow.h"
#include "print/PrintRecordList.h"
#include "print/PrintRules.h"
#include "support/ChildFinder.h"
#include "support/PrintWindowFixture.h"
#include "support/RecordingMessageService.h"
#include "support/RowHelpers.h"
#include "ui/HelpViewer.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>
#include <QTextBrowser>
#include <QTreeView>

using namespace dossaro;
using namespace dossaro::test;

namespace {

const QString kUserError = QStringLiteral("User Error.");
// Object names of the four report options in the order of report kinds 4 to 7, so option i belongs
// to kind i + 4. The names are used exactly as given.
const char* const kReportOptions[] = {"optFileCabinetIndexReport", "opHangingFolderIndexReport",
                                      "optFileFolderIndexReport", "optDocumentIndexReport"};

} // namespace

// Private inheritance gives the tests the fixture's open, get, click and list helpers, along with
// m_window, m_folder and m_messages.
class TestPrintWindow : public QObject, private PrintWindowFixture
{
    Q_OBJECT

private:
    QStringList listRows() const { return modelRows(*list()->model()); }
    // Adds each row to the selection as a whole row, without clearing rows already selected.
    void selectListRows(const QList<int>& rows)
    {
        for (int row : rows) {
            list()->selectionModel()->select(list()->model()->index(row, 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    int rowOf(const QString& text) const { return static_cast<int>(listRows().indexOf(text)); }

private Q_SLOTS:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void captionAndFixedTexts()
    {
        // Opened on an owner, the window starts on the label tab: the labels frame is visible and
        // the reports frame hidden. The combo holds all eight kinds, and the trailing space is
        // part of item 3's text.
        open(QStringLiteral("Ann"));
        QCOMPARE(m_window->windowTitle(), appTitle() + QStringLiteral(" - Print"));
        auto* kinds = get<QComboBox>("cmbType");
        QCOMPARE(kinds->count(), 8);
        QCOMPARE(kinds->itemText(3), QStringLiteral("File Cabinet Label on Avery 5371 "));
        QCOMPARE(get<QLabel>("lblMsg0")->text(),
                 QStringLiteral("Before printing, insert labels in your printer's manual feeder."));
        QCOMPARE(get<QLabel>("lblMsg1")->text(),
                 QStringLiteral("Before printing, make sure your printer is loaded with plain paper."));
        QVERIFY(get<QLineEdit>("txtRow") && get<QLineEdit>("txtColumn"));
        QVERIFY(get<QGroupBox>("fraLabels")->isVisible());
        QVERIFY(!get<QGroupBox>("fraReports")->isVisible());
        QCOMPARE(m_messages->count(), 0);
    }

    // The kind and the report option follow the entry's level and the tab; the list is filled once, with the
    // level below the entry, its columns sharing the list's width.
    void recordListAndKindPerLevel_data()
    {
        // labelKind and reportKind are the combo indexes expected on the label and report tabs.
        // rows are the listed rows, one level below the opened entry.
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("labelKind");
        QTest::addColumn<int>("reportKind");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("folder owner") << QStringLiteral("Ann") << 3 << 4
                                      << QStringList{QStringLiteral("Ann|Home"), QStringLiteral("Ann|Work")};
        QTest::newRow("file cabinet") << QStringLiteral("Ann/Home") << 2 << 5
                                      << QStringList{QStringLiteral("Ann|Home|Taxes"), QStringLiteral("Ann|Home|Bills"),
                                                     QStringLiteral("Ann|Home|Cars")};
        QTest::newRow("hanging folder") << QStringLiteral("Ann/Home/Taxes") << 1 << 6
                                        << QStringList{QStringLiteral("Ann|Home|Taxes|Y2020"),
                                                       QStringLiteral("Ann|Home|Taxes|Y2021")};
        // A file folder lists its documents with all eight cells: five names, the active flag, the
        // month-first date and the comments.
        QTest::newRow("file folder") << QStringLiteral("Ann/Home/Taxes/Y2020") << 0 << 7
                                     << QStringList{QStringLiteral("Ann|Home|Taxes|Y2020|Receipt|YES|04/01/2020|paid"),
                                                    QStringLiteral("Ann|Home|Taxes|Y2020|Return|NO|04/15/2020|filed")};
        // An owner with no cabinets still gets the owner kinds, with an empty list.
        QTest::newRow("owner without cabinets") << QStringLiteral("Bob") << 3 << 4 << QStringList{};
    }
    void recordListAndKindPerLevel()
    {
        QFETCH(QString, path);
        QFETCH(int, labelKind);
        QFETCH(int, reportKind);
        QFETCH(QStringList, rows);
        open(path);
        auto* kinds = get<QComboBox>("cmbType");
        QCOMPARE(kinds->currentIndex(), labelKind);
        // In the order the table gives them: the test does not depend on it.
        rows.sort();
        QStringList listed = listRows();
        listed.sort();
        QCOMPARE(listed, rows);
        listed = listRows();
        // Each column gets an equal share of the viewport, within a pixel for rounding: three
        // columns on a 300-pixel viewport are 100 pixels each.
        const int columns = static_cast<int>(print_rules::recordListColumns(static_cast<PrintKind>(labelKind)).size());
        QCOMPARE(list()->model()->columnCount(), columns);
        for (int column = 0; column < columns; ++column) {
            QVERIFY(qAbs(list()->columnWidth(column) - list()->viewport()->width() / columns) <= 1);
        }
        // Only the option for this level's report kind is enabled and checked. The other three are
        // disabled and unchecked.
        for (int option = 0; option < 4; ++option) {
            auto* button = get<QRadioButton>(kReportOptions[option]);
            QCOMPARE(button->isEnabled(), option + 4 == reportKind);
            QCOMPARE(button->isChecked(), option + 4 == reportKind);
        }

        // A row added now is not listed after a tab change: switching does not refill.
        QVERIFY(addStoredRow(*m_folder, path + QStringLiteral("/Late/Later/Latest/Last")));
        // Tab 1 is the reports tab. The kind moves to the report kind, and the selection frame is
        // shown but disabled, along with the list.
        get<QTabBar>("TabStrip1")->setCurrentIndex(1);
        QCOMPARE(kinds->currentIndex(), reportKind);
        QVERIFY(!get<QGroupBox>("fraLabels")->isVisible());
        QVERIFY(get<QGroupBox>("fraReports")->isVisible());
        QVERIFY(get<QGroupBox>("fraSelection")->isVisible());
        QVERIFY(!get<QGroupBox>("fraSelection")->isEnabled());
        QVERIFY(!list()->isEnabled());
        QCOMPARE(listRows(), listed);
        // Back on tab 0 the label kind returns and the list is enabled again, still without the
        // late row.
        get<QTabBar>("TabStrip1")->setCurrentIndex(0);
        QCOMPARE(kinds->currentIndex(), labelKind);
        QVERIFY(get<QGroupBox>("fraLabels")->isVisible());
        QVERIFY(!get<QGroupBox>("fraReports")->isVisible());
        QVERIFY(list()->isEnabled());
        QCOMPARE(listRows(), listed);
        QCOMPARE(m_messages->count(), 0);
    }

    // The root lists every row of the table under the document columns, higher levels with empty cells.
    void rootListsEveryRow()
    {
        // An empty path opens the root, which takes label kind 0 and the document index report
        // option.
        open(QString());
        QCOMPARE(get<QComboBox>("cmbType")->currentIndex(), 0);
        QVERIFY(get<QRadioButton>("optDocumentIndexReport")->isChecked());
        QCOMPARE(list()->model()->rowCount(), int(m_folder->count()));
        // Bob has no cabinets, so his row is his name followed by seven empty cells.
        QVERIFY(listRows().contains(QStringLiteral("Bob|||||||")));
        QVERIFY(listRows().contains(QStringLiteral("Ann|Home|Taxes|Y2020|Return|NO|04/15/2020|filed")));
    }

    void unreadableDatabaseLeavesTheListEmpty()
    {
        // Renaming the Records table makes reading the list fail while the rest of the database
        // stays open.
        QVERIFY(m_folder->exec(QStringLiteral("ALTER TABLE Records RENAME TO Gone")));
        open(QStringLiteral("Ann/Home"));
        // Exactly one critical message, titled with the program title, reports the failure. The
        // window still opens with an empty list.
        QCOMPARE(m_messages->count(), 1);
        QCOMPARE(m_messages->last().title, appTitle());
        QCOMPARE(m_messages->last().icon, MessageIcon::Critical);
        QVERIFY2(m_messages->last().text.startsWith(
                     QStringLiteral("The Program encountered an error while accessing the database.\r\n")),
                 qPrintable(m_messages->last().text));
        QCOMPARE(list()->model()->rowCount(), 0);
        QVERIFY(m_window->isVisible());
    }

    // Another kind changes the start position's ranges (values back to 0), never the list.
    void kindChangesOnlyTheRanges_data()
    {
        // maxRow and maxColumn are the last zero-based row and column of each kind's sheet. The
        // stock counts are one more: kind 0 is 10 rows by 3 columns.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("maxRow");
        QTest::addColumn<int>("maxColumn");
        QTest::newRow("5160") << 0 << 9 << 2;
        QTest::newRow("5266") << 1 << 14 << 1;
        QTest::newRow("11137") << 2 << 9 << 1;
        QTest::newRow("5371") << 3 << 4 << 1;
    }
    void kindChangesOnlyTheRanges()
    {
        QFETCH(int, kind);
        QFETCH(int, maxRow);
        QFETCH(int, maxColumn);
        open(QStringLiteral("Ann/Home"));
        click("optSelection");
        auto* row = get<QSpinBox>("UpDnRow");
        auto* column = get<QSpinBox>("UpDnColumn");
        // Set nonzero values first, so that the reset to 0 on a kind change can be seen.
        row->setValue(1);
        column->setValue(1);
        const QStringList before = listRows();
        // Switch away and back, so the kind really changes even when kind equals the one the
        // window opened with.
        get<QComboBox>("cmbType")->setCurrentIndex(kind == 0 ? 1 : 0);
        get<QComboBox>("cmbType")->setCurrentIndex(kind);
        QCOMPARE(row->minimum(), 0);
        QCOMPARE(row->maximum(), maxRow);
        QCOMPARE(column->minimum(), 0);
        QCOMPARE(column->maximum(), maxColumn);
        QCOMPARE(row->value(), 0);
        QCOMPARE(column->value(), 0);
        QCOMPARE(listRows(), before);
        // Ann/Home lists hanging folders, whose three columns stay the same whatever label kind is
        // chosen.
        QCOMPARE(list()->model()->columnCount(), 3);
        auto* picture = get<LabelSheetPicture>("picStartPosition");
        QCOMPARE(picture->stock().rows, maxRow + 1);
        QCOMPARE(picture->stock().columns, maxColumn + 1);
    }

    // Every label run may start on a partly used sheet: all items or a selection, on one label or several. The
    // reports use no start.
    void startPositionForEveryLabelRun_data()
    {
        // Every kind is crossed with four click sequences. Only kinds 0 to 3, the labels, enable
        // the start position.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<bool>("enabled");
        const QStringList ranges[] = {
            {},
            {QStringLiteral("optSelection")},
            {QStringLiteral("optSelection"), QStringLiteral("optMultipleLabels")},
            {QStringLiteral("optSelection"), QStringLiteral("optSingleLabel"), QStringLiteral("optAll")}};
        for (int kind = 0; kind < kPrintKindCount; ++kind) {
            for (const QStringList& clicks : ranges) {
                QTest::addRow("kind %d, %s", kind, qPrintable(clicks.join(QLatin1Char(' '))))
                    << kind << clicks << (kind <= 3);
            }
        }
    }
    void startPositionForEveryLabelRun()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, clicks);
        QFETCH(bool, enabled);
        open(QStringLiteral("Ann/Home"));
        get<QComboBox>("cmbType")->setCurrentIndex(kind);
        for (const QString& name : clicks) {
            click(name.toLatin1().constData());
        }
        QCOMPARE(get<QSpinBox>("UpDnRow")->isEnabled(), enabled);
        QCOMPARE(get<QSpinBox>("UpDnColumn")->isEnabled(), enabled);
        QCOMPARE(get<LabelSheetPicture>("picStartPosition")->isEnabled(), enabled);
        if (enabled) {
            auto* picture = get<LabelSheetPicture>("picStartPosition");
            // Label index 3 counts row by row. On a 3-column sheet it is row 1, column 0; on a
            // 2-column sheet it is row 1, column 1.
            QTest::mouseClick(picture, Qt::LeftButton, {}, picture->labelRectOnWidget(3).center().toPoint());
            QCOMPARE(get<QSpinBox>("UpDnRow")->value(), 3 / picture->stock().columns);
            QCOMPARE(get<QSpinBox>("UpDnColumn")->value(), 3 % picture->stock().columns);
        }
    }

    void cabinetReportTurnsTheStartPositionOff()
    {
        // Kind 4 is a report, so it disables the start boxes and the picture even though a
        // selection is chosen.
        open(QStringLiteral("Ann"));
        click("optSelection");
        QVERIFY(get<QSpinBox>("UpDnRow")->isEnabled());
        get<QComboBox>("cmbType")->setCurrentIndex(4);
        QVERIFY(!get<QSpinBox>("UpDnRow")->isEnabled());
        QVERIFY(!get<QSpinBox>("UpDnColumn")->isEnabled());
        QVERIFY(!get<LabelSheetPicture>("picStartPosition")->isEnabled());
    }

    // The range and label options, clicked in order: what is enabled, chosen and how the list selects.
    void rangeAndLabelOptions_data()
    {
        QTest::addColumn<QStringList>("clicks");
        // single label enabled, start position enabled, record list frame enabled, multiple labels chosen,
        // list selects several
        QTest::addColumn<QString>("states");
        // Read left to right: "01011" means single label disabled, start enabled, list frame
        // disabled, multiple labels chosen and several rows selectable.
        QTest::newRow("as loaded") << QStringList{} << QStringLiteral("01011");
        QTest::newRow("selection") << QStringList{QStringLiteral("optSelection")} << QStringLiteral("11111");
        QTest::newRow("selection, single")
            << QStringList{QStringLiteral("optSelection"), QStringLiteral("optSingleLabel")} << QStringLiteral("11100");
        QTest::newRow("selection, single, multiple")
            << QStringList{QStringLiteral("optSelection"), QStringLiteral("optSingleLabel"),
                           QStringLiteral("optMultipleLabels")}
            << QStringLiteral("11111");
        QTest::newRow("selection, single, all")
            << QStringList{QStringLiteral("optSelection"), QStringLiteral("optSingleLabel"), QStringLiteral("optAll")}
            << QStringLiteral("01011");
        QTest::newRow("selection, multiple, single")
            << QStringList{QStringLiteral("optSelection"), QStringLiteral("optMultipleLabels"),
                           QStringLiteral("optSingleLabel")}
            << QStringLiteral("11100");
    }
    void rangeAndLabelOptions()
    {
        QFETCH(QStringList, clicks);
        QFETCH(QString, states);
        open(QStringLiteral("Ann/Home"));
        auto* row = get<QSpinBox>("UpDnRow");
        for (const QString& name : clicks) {
            // Before each click, set a nonzero start row and select two rows, so a reset or a
            // cleared selection caused by that click can be seen.
            row->setValue(3);
            selectListRows({0, 1});
            click(name.toLatin1().constData());
        }
        const auto on = [&states](int i) {
            return states[i] == QLatin1Char('1');
        };
        QCOMPARE(get<QRadioButton>("optSingleLabel")->isEnabled(), on(0));
        QCOMPARE(row->isEnabled(), on(1));
        QCOMPARE(get<QSpinBox>("UpDnColumn")->isEnabled(), on(1));
        QCOMPARE(get<LabelSheetPicture>("picStartPosition")->isEnabled(), on(1));
        QCOMPARE(get<QGroupBox>("fraSelection")->isEnabled(), on(2));
        QCOMPARE(get<QRadioButton>("optMultipleLabels")->isChecked(), on(3));
        QCOMPARE(list()->selectionMode() == QAbstractItemView::ExtendedSelection, on(4));
        // Any last click other than optSingleLabel puts the start row back to 0.
        if (!clicks.isEmpty() && clicks.last() != QLatin1String("optSingleLabel")) {
            QCOMPARE(row->value(), 0);
        }
        // Choosing a single label clears the two rows selected before the click.
        if (!clicks.isEmpty() && clicks.last() == QLatin1String("optSingleLabel")) {
            QVERIFY(list()->selectionModel()->selectedRows().isEmpty());
        }
    }

    // A click on the sheet picture sets row and column; the boxes move the picture's start.
    void startPositionByPicture()
    {
        // A file folder opens on document labels, kind 0, whose sheet is 3 columns by 10 rows.
        open(QStringLiteral("Ann/Home/Taxes/Y2020"));
        click("optSelection");
        click("optSingleLabel");
        auto* picture = get<LabelSheetPicture>("picStartPosition");
        QCOMPARE(picture->stock().columns, 3);
        QCOMPARE(picture->stock().rows, 10);
        // Labels are numbered row by row: index 2 * 3 + 1 = 7 is row 2, column 1.
        const QRectF label = picture->labelRectOnWidget(2 * 3 + 1);
        QVERIFY(label.isValid());
        QTest::mouseClick(picture, Qt::LeftButton, {}, label.center().toPoint());
        QCOMPARE(get<QSpinBox>("UpDnRow")->value(), 2);
        QCOMPARE(get<QSpinBox>("UpDnColumn")->value(), 1);
        get<QSpinBox>("UpDnRow")->setValue(7);
        get<QSpinBox>("UpDnColumn")->setValue(2);
        QCOMPARE(picture->startRow(), 7);
        QCOMPARE(picture->startColumn(), 2);
        // The labels before the start look used, the start stands out, the rest are blank.
        const QImage image = picture->grab().toImage();
        const auto colourOf = [&](int index) {
            return image.pixelColor(picture->labelRectOnWidget(index).center().toPoint());
        };
        // The start is row 7, column 2, which is index 23. Index 22 lies before it and shares
        // label 0's used colour, index 23 differs, and index 24 is after it and white.
        const QColor used = colourOf(0);
        QCOMPARE(colourOf(7 * 3 + 1), used);
        QVERIFY(colourOf(7 * 3 + 2) != used);
        QCOMPARE(colourOf(8 * 3), QColor(Qt::white));
        QVERIFY(used != QColor(Qt::white));
        // Disabled with the boxes (a report uses no start): a click then changes nothing.
        get<QComboBox>("cmbType")->setCurrentIndex(4);
        QTest::mouseClick(picture, Qt::LeftButton, {}, picture->labelRectOnWidget(5).center().toPoint());
        // Kind 4 has already reset the start to 0, and the click on label 5 changes nothing while
        // the picture is disabled.
        QCOMPARE(get<QSpinBox>("UpDnRow")->value(), 0);
        QCOMPARE(picture->startRow(), 0);
    }

    void helpOpensTopic73()
    {
        // Builds a dossaro.hlp folder under the test folder from the program's help files before
        // the window is opened.
        QDir().mkpath(m_folder->filePath(QStringLiteral("dossaro.hlp")));
        const QDir help(QDir(TestProgramFolder::programFilesFolder()).filePath(QStringLiteral("dossaro.hlp")));
        for (const QString& name : help.entryList(QDir::Files)) {
            QFile::copy(help.filePath(name), m_folder->filePath(QStringLiteral("dossaro.hlp/") + name));
        }
        open(QStringLiteral("Ann"));
        click("cmdHelp");
        // The viewer may appear only after the click returns, so QTRY_VERIFY polls for it. The
        // Help button must show topic-73.html.
        QTRY_VERIFY(HelpViewer::current());
        QCOMPARE(HelpViewer::current()->browser()->source().fileName(), QStringLiteral("topic-73.html"));
        // Closes every help viewer so none outlives the test.
        HelpViewer::quitAll();
        QCOMPARE(m_messages->count(), 0);
    }

    // Not a check: with DOSSARO_SHOT_DIR set, saves a picture of the window there.
    void screenshot()
    {
        const QString folder = qEnvironmentVariable("DOSSARO_SHOT_DIR");
        if (folder.isEmpty()) {
            QSKIP("DOSSARO_SHOT_DIR is not set");
        }
        open(QStringLiteral("Ann/Home/Taxes/Y2020"));
        click("optSelection");
        click("optSingleLabel");
        get<QSpinBox>("UpDnRow")->setValue(2);
        get<QSpinBox>("UpDnColumn")->setValue(1);
        selectListRows({1});
        // Saves the label tab with a start and a selected row, then the reports tab.
        QVERIFY(m_window->grab().save(QDir(folder).filePath(QStringLiteral("print-window.png"))));
        get<QTabBar>("TabStrip1")->setCurrentIndex(1);
        QVERIFY(m_window->grab().save(QDir(folder).filePath(QStringLiteral("print-window-reports.png"))));
    }
};

QTEST_MAIN(TestPrintWindow)
#include "TestPrintWindow.moc"
