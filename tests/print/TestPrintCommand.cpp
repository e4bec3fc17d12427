/*
 * Drives the print window's Print button through Qt Test and checks what each run leaves behind.
 * Each test opens a tree path through the fixture and sets the options, the selection and the
 * start position. It then clicks cmdPrint and inspects four results: the recorded messages, the
 * preview window, the last print job, and the Record_Marked flags in the folder's database. Before
 * most clicks, markBob plants a foreign mark, so a later count of zero marked rows shows that
 * printing cleared every earlier mark. init and cleanup give every test function and data row a
 * fresh fixture.
 */
#include "print/PrintWindow.h"

#include "core/AppInfo.h"
#include "db/DatabaseAccess.h"
#include "print/PreviewWindow.h"
#include "print/ReportDefinition.h"
#include "support/ChildFinder.h"
#include "support/PrintTestFolder.h"
#include "support/PrintWindowFixture.h"
#include "support/RecordingMessageService.h"
#include "support/RowHelpers.h"
#include "support/ScriptedFileDialogs.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTreeView>

using namespace dossaro;
using namespace dossaro::test;

namespace {

// Title of every refusal the user can correct: selection problems and a bad start position.
const QString kUserError = QStringLiteral("User Error.");
// Compared as a whole, so any change of wording or of the \r\n pairs fails previewOfTheSelection.
const QString kPreviewNotice =
    QStringLiteral("- To Print the records, from the Print Preview Window click the Printer Icon.\r\n\r\n"
                   "- For Printer Setup, from the Print Preview Window click the Printer Setup Icon.\r\n\r\n"
                   "- To Export your data, from the Print Preview by click the Envelop Icon.\r\n\r\n"
                   "When you are ready to print, make sure the printer is ready and loaded with the proper labels or "
                   "paper.");

} // namespace

// Print Preview of the print window: every refusal and failure with its message and no mark left behind, and
// the preview with what it was handed.
class TestPrintCommand : public QObject, private PrintWindowFixture
{
    Q_OBJECT

private:
    // Selects the listed rows whose cells, joined by "|", are given.
    void select(const QStringList& texts)
    {
        // Each model row is flattened to one string, and a text's index in that list is used as
        // the model row number. This holds only while modelRows keeps the model's row order.
        const QStringList rows = modelRows(*list()->model());
        for (const QString& text : texts) {
            const auto row = rows.indexOf(text);
            // On an unknown text, QVERIFY2 reports the text and returns from this helper only. The
            // test is already failed, but its caller's later steps still run.
            QVERIFY2(row >= 0, qPrintable(text));
            // Select together with Rows adds the whole row to what is already selected, so several
            // texts build a multi-row selection. An empty list selects nothing.
            list()->selectionModel()->select(list()->model()->index(int(row), 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    // A mark left by someone else (the explorer's clipboard): Print Preview replaces it.
    void markBob()
    {
        // Writes the mark straight into the table, bypassing the window, so only the print command
        // itself can remove it.
        QVERIFY(m_folder->exec(QStringLiteral("UPDATE Records SET Record_Marked = 1 WHERE Folder_Owner = 'Bob'")));
    }
    QStringList marked() const
    {
        // Rows come back in Counter order with cells joined by "|". As the expected lists show, an
        // empty cell reads "<null>".
        return m_folder->rows(QStringLiteral("SELECT Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder, Document"
                                             " FROM Records WHERE Record_Marked <> 0 ORDER BY Counter"));
    }
    // A refusal must show exactly one message, open no preview and leave zero marked rows, which
    // also proves that Bob's planted mark is gone.
    void expectOnly(const QString& title, const QString& text, MessageIcon icon)
    {
        QCOMPARE(m_messages->count(), 1);
        QCOMPARE(m_messages->last().title, title);
        QCOMPARE(m_messages->last().text, text);
        QCOMPARE(m_messages->last().icon, icon);
        QVERIFY(!m_window->preview());
        QCOMPARE(markedRows(*m_folder), 0);
    }

private Q_SLOTS:
    // Every test function, and every data row of one, starts from a fresh fixture.
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // Columns: the path opened, whether "single label" is chosen, the rows selected and the exact
    // refusal text. The hanging-folder case expects different wording from the others.
    void selectionRefusals_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("singleLabel");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QString>("message");
        const QString atLeastOne = QStringLiteral("Please select at least one record to print.");
        QTest::newRow("no document selected")
            << QStringLiteral("Ann/Home/Taxes/Y2020") << false << QStringList{} << atLeastOne;
        QTest::newRow("no file folder selected")
            << QStringLiteral("Ann/Home/Taxes") << true << QStringList{} << atLeastOne;
        QTest::newRow("no hanging folder selected")
            << QStringLiteral("Ann/Home") << false << QStringList{} << QStringLiteral("Please select record to print.");
        QTest::newRow("no cabinet selected") << QStringLiteral("Ann") << false << QStringList{} << atLeastOne;
        QTest::newRow("two for a single label")
            << QStringLiteral("Ann/Home") << true
            << QStringList{QStringLiteral("Ann|Home|Taxes"), QStringLiteral("Ann|Home|Cars")}
            << QStringLiteral("Please select a single record to print.");
    }
    void selectionRefusals()
    {
        QFETCH(QString, path);
        QFETCH(bool, singleLabel);
        QFETCH(QStringList, selected);
        QFETCH(QString, message);
        open(path);
        // optSelection comes first; optSingleLabel is only clicked after it.
        click("optSelection");
        if (singleLabel) {
            click("optSingleLabel");
        }
        select(selected);
        // The mark is planted after the selection is made, so only cmdPrint can clear it.
        markBob();
        click("cmdPrint");
        expectOnly(kUserError, message, MessageIcon::Critical);
        // A refused print leaves the window open for the user to correct the choice.
        QVERIFY(m_window->isVisible());
    }

    // Tab 1 is the report tab, as reportOfEachLevel confirms through Type::Report; tab 0 prints
    // labels.
    void noRecordsFound_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("tab");
        QTest::newRow("cabinet report of an owner without cabinets") << QStringLiteral("Bob") << 1;
        // The root's names are empty: no label lies below them.
        QTest::newRow("all labels from the root") << QString() << 0;
    }
    void noRecordsFound()
    {
        QFETCH(QString, path);
        QFETCH(int, tab);
        open(path);
        // The tab is switched through the tab bar itself, not through a button.
        get<QTabBar>("TabStrip1")->setCurrentIndex(tab);
        markBob();
        click("cmdPrint");
        expectOnly(QStringLiteral("Printing..."), QStringLiteral("No records found to print."),
                   MessageIcon::Information);
    }

    void missingReportDefinition()
    {
        // Deleting this definition file makes the label print fail before any preview opens.
        QVERIFY(QFile::remove(m_folder->filePath(QStringLiteral("lbl11137.rpt"))));
        open(QStringLiteral("Ann/Home"));
        markBob();
        click("cmdPrint");
        QCOMPARE(m_messages->count(), 1);
        QCOMPARE(m_messages->last().title, QStringLiteral("Printing Error!"));
        QCOMPARE(m_messages->last().icon, MessageIcon::Critical);
        // Only the prefix is fixed: the text, the Missing code as a number, then a space. Whatever
        // follows is not compared.
        const QString expected =
            QStringLiteral("Unexpected report error: ") + QString::number(report_error::Missing) + QLatin1Char(' ');
        QVERIFY2(m_messages->last().text.startsWith(expected), qPrintable(m_messages->last().text));
        QVERIFY(!m_window->preview());
        QCOMPARE(markedRows(*m_folder), 0);
    }

    void databaseErrorWhileReading()
    {
        open(QStringLiteral("Ann/Home"));
        // The report tab reads Folder_Owner, which is dropped below.
        get<QTabBar>("TabStrip1")->setCurrentIndex(1);
        // The rows cannot be read any more, while marks can still be cleared.
        for (const QString& index : m_folder->rows(
                 QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'Records'"
                                " AND sql IS NOT NULL"))) {
            // The name is quoted as an SQL identifier, so an index name with unusual characters
            // still parses.
            QVERIFY(m_folder->exec(QStringLiteral("DROP INDEX \"%1\"").arg(index)));
        }
        // The engine keeps a column that a trigger names.
        for (const char* trigger : {"Tree_Paths_Insert", "Tree_Paths_Delete", "Tree_Paths_Update"}) {
            QVERIFY(m_folder->exec(QStringLiteral("DROP TRIGGER ") + QLatin1String(trigger)));
        }
        // SQLite refuses to drop a column that an index or trigger uses. That is why both loops
        // above run first.
        QVERIFY(m_folder->exec(QStringLiteral("ALTER TABLE Records DROP COLUMN Folder_Owner")));
        click("cmdPrint");
        QCOMPARE(m_messages->count(), 1);
        QCOMPARE(m_messages->last().title, QStringLiteral("Printing Error!"));
        QCOMPARE(m_messages->last().icon, MessageIcon::Critical);
        QVERIFY2(m_messages->last().text.startsWith(
                     QStringLiteral("The Program encountered an error while accessing the database.\r\n")),
                 qPrintable(m_messages->last().text));
        // Marked rows are not checked here: the test only requires the database error and no
        // preview.
        QVERIFY(!m_window->preview());
    }

    // Three failing texts: empty, not a number, and 10, which lies past the last row 9.
    void startPositionThatIsNoWholeNumber_data()
    {
        QTest::addColumn<QString>("rowText");
        QTest::newRow("empty") << QString();
        QTest::newRow("letters") << QStringLiteral("x");
        QTest::newRow("beyond the sheet") << QStringLiteral("10");
    }
    void startPositionThatIsNoWholeNumber()
    {
        QFETCH(QString, rowText);
        open(QStringLiteral("Ann/Home/Taxes/Y2020"));
        click("optSelection");
        click("optSingleLabel");
        select({QStringLiteral("Ann|Home|Taxes|Y2020|Receipt|YES|04/01/2020|paid")});
        // The row text is set in the line edit itself, not through the UpDnRow spin box, so a
        // non-numeric value can reach the check.
        get<QLineEdit>("txtRow")->setText(rowText);
        markBob();
        // The handler is called directly instead of through a button click.
        m_window->cmdPrint_Click();
        expectOnly(
            kUserError,
            QStringLiteral("The row must be a whole number from 0 to 9 and the column a whole number from 0 to 2."),
            MessageIcon::Critical);
    }

    // The selected rows are marked and printed; the preview gets the window's title, the rows, the start and
    // the report texts; closing the window clears the marks and the preview.
    void previewOfTheSelection()
    {
        // The second argument is the selection text, which reappears below as
        // job.texts.selectedRecords.
        open(QStringLiteral("Ann/Home/Taxes/Y2020"), QStringLiteral("Document = Re"));
        click("optSelection");
        select({QStringLiteral("Ann|Home|Taxes|Y2020|Receipt|YES|04/01/2020|paid"),
                QStringLiteral("Ann|Home|Taxes|Y2020|Return|NO|04/15/2020|filed")});
        markBob();
        click("cmdPrint");
        QCOMPARE(m_messages->count(), 1);
        QCOMPARE(m_messages->last().title, appTitle());
        QCOMPARE(m_messages->last().text, kPreviewNotice);
        QCOMPARE(m_messages->last().icon, MessageIcon::Information);
        // Bob's planted mark is gone, and only the two selected documents are marked, in Counter
        // order.
        QCOMPARE(marked(), (QStringList{QStringLiteral("Ann|Home|Taxes|Y2020|Receipt"),
                                        QStringLiteral("Ann|Home|Taxes|Y2020|Return")}));
        PreviewWindow* preview = m_window->preview();
        QVERIFY(preview);
        QVERIFY(preview->isVisible());
        QCOMPARE(preview->windowTitle(), appTitle() + QStringLiteral(" - Print Preview"));
        const PrintWindow::PrintJob& job = m_window->lastJob();
        QVERIFY(job.report);
        QCOMPARE(job.report->definition().type, ReportDefinition::Type::Labels);
        QCOMPARE(job.report->exportRows().size(), 2);
        // The start spin boxes are untouched, so the run starts at row 0, column 0.
        QCOMPARE(job.startRow, 0);
        QCOMPARE(job.startColumn, 0);
        QCOMPARE(job.texts.reportOwner, QString());
        QCOMPARE(job.texts.selectedRecords, QStringLiteral("Document = Re"));
        QCOMPARE(job.texts.printDate, QDate(2026, 12, 12));

        // The preview is checked with QTRY because it disappears later from the event loop. The
        // marks, though, are already cleared when the check runs.
        click("cmdCancel");
        QVERIFY(!m_window->isVisible());
        QTRY_VERIFY(!m_window->preview());
        QCOMPARE(markedRows(*m_folder), 0);
    }

    void singleLabelStartsWhereChosen()
    {
        open(QStringLiteral("Ann/Home"));
        click("optSelection");
        click("optSingleLabel");
        // Bills is a hanging folder, so its mark row has null file folder and document cells.
        select({QStringLiteral("Ann|Home|Bills")});
        get<QSpinBox>("UpDnRow")->setValue(3);
        get<QSpinBox>("UpDnColumn")->setValue(1);
        click("cmdPrint");
        QVERIFY(m_window->preview());
        QCOMPARE(marked(), QStringList{QStringLiteral("Ann|Home|Bills|<null>|<null>")});
        QCOMPARE(m_window->lastJob().startRow, 3);
        QCOMPARE(m_window->lastJob().startColumn, 1);
        QCOMPARE(m_window->lastJob().report->exportRows().size(), 1);
        // Closed from the title bar: the marks go as on Cancel.
        m_window->close();
        QCOMPARE(markedRows(*m_folder), 0);
    }

    // A selected row marks its entry at the level the kind prints, with everything below it, and prints one label.
    void selectionMarksTheChosenEntry_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QStringList>("marks");
        QTest::newRow("cabinet label") << QStringLiteral("Ann") << QStringLiteral("Ann|Work")
                                       << QStringList{QStringLiteral("Ann|Work|<null>|<null>|<null>")};
        QTest::newRow("hanging folder label") << QStringLiteral("Ann/Home") << QStringLiteral("Ann|Home|Cars")
                                              << QStringList{QStringLiteral("Ann|Home|Cars|<null>|<null>")};
        QTest::newRow("file folder label") << QStringLiteral("Ann/Home/Taxes") << QStringLiteral("Ann|Home|Taxes|Y2020")
                                           << QStringList{QStringLiteral("Ann|Home|Taxes|Y2020|<null>"),
                                                          QStringLiteral("Ann|Home|Taxes|Y2020|Receipt"),
                                                          QStringLiteral("Ann|Home|Taxes|Y2020|Return")};
        QTest::newRow("document label") << QStringLiteral("Ann/Home/Taxes/Y2020")
                                        << QStringLiteral("Ann|Home|Taxes|Y2020|Return|NO|04/15/2020|filed")
                                        << QStringList{QStringLiteral("Ann|Home|Taxes|Y2020|Return")};
    }
    void selectionMarksTheChosenEntry()
    {
        QFETCH(QString, path);
        QFETCH(QString, row);
        QFETCH(QStringList, marks);
        open(path);
        click("optSelection");
        select({row});
        click("cmdPrint");
        QVERIFY(m_window->preview());
        // Compared in Counter order; no mark beyond those listed may exist.
        QCOMPARE(marked(), marks);
        QCOMPARE(m_window->lastJob().report->exportRows().size(), 1);
    }

    // All labels and a selection on several labels start where chosen on a partly used sheet.
    void labelRunsStartOnAPartlyUsedSheet_data()
    {
        QTest::addColumn<bool>("selection");
        QTest::newRow("all items") << false;
        QTest::newRow("selected items on multiple labels") << true;
    }
    void labelRunsStartOnAPartlyUsedSheet()
    {
        QFETCH(bool, selection);
        open(QStringLiteral("Ann/Home/Taxes"));
        if (selection) {
            click("optSelection");
            select({QStringLiteral("Ann|Home|Taxes|Y2020"), QStringLiteral("Ann|Home|Taxes|Y2021")});
        }
        // Multiple labels is the default, and with it both start spin boxes are enabled.
        QVERIFY(get<QRadioButton>("optMultipleLabels")->isChecked());
        QVERIFY(get<QSpinBox>("UpDnRow")->isEnabled());
        QVERIFY(get<QSpinBox>("UpDnColumn")->isEnabled());
        get<QSpinBox>("UpDnRow")->setValue(4);
        get<QSpinBox>("UpDnColumn")->setValue(1);
        click("cmdPrint");
        QVERIFY(m_window->preview());
        QCOMPARE(m_window->lastJob().startRow, 4);
        QCOMPARE(m_window->lastJob().startColumn, 1);
        // File folder labels lie two to a row: nine labels of the first sheet stay blank.
        QCOMPARE(m_window->lastJob().report->skippedLabelCount(), 9);
        QCOMPARE(m_window->lastJob().report->exportRows().size(), 2);
    }

    // Labels print in the tree's order, the same whether all items or a selection of the same rows print.
    void labelsInTheTreeOrder()
    {
        // Names are added out of order, with mixed case and an accented capital. The expected
        // order sorts them ignoring case and places É between ella and zeta.
        for (const char* name : {"zeta", "Alpha", "\u00c9mile", "beta", "Delta", "ella"}) {
            QVERIFY(addStoredRow(*m_folder, QStringLiteral("Ann/Work/") + QString::fromUtf8(name)));
        }
        const QStringList treeOrder = {QStringLiteral("Alpha"),         QStringLiteral("beta"),
                                       QStringLiteral("Delta"),         QStringLiteral("ella"),
                                       QString::fromUtf8("\u00c9mile"), QStringLiteral("zeta")};
        // Each export row's first cell is the label's name; only these are compared.
        const auto printed = [this] {
            QStringList names;
            for (const QStringList& row : m_window->lastJob().report->exportRows()) {
                names << row.first();
            }
            return names;
        };
        open(QStringLiteral("Ann/Work"));
        click("cmdPrint");
        QVERIFY(m_window->preview());
        QCOMPARE(printed(), treeOrder);
        click("optSelection");
        // Selecting every row must give the same order as printing all items, so the selection's
        // click order plays no part.
        list()->selectAll();
        click("cmdPrint");
        QVERIFY(m_window->preview());
        QCOMPARE(printed(), treeOrder);
    }

    // All labels mark nothing; a second preview replaces the first.
    void allLabelsAndASecondPreview()
    {
        open(QStringLiteral("Ann/Home/Taxes"));
        click("cmdPrint");
        // QPointer becomes null once the first preview is deleted, which QTRY_VERIFY waits for
        // below.
        QPointer<PreviewWindow> first = m_window->preview();
        QVERIFY(first);
        QCOMPARE(m_window->lastJob().report->exportRows().size(), 2);
        QCOMPARE(markedRows(*m_folder), 0);
        click("cmdPrint");
        QVERIFY(m_window->preview());
        QTRY_VERIFY(!first);
        // Exactly one PreviewWindow child remains, so the first was not just hidden.
        QCOMPARE(m_window->findChildren<PreviewWindow*>().size(), 1);
        // Each print shows the preview notice once, making two messages.
        QCOMPARE(m_messages->count(), 2);
    }

    void reportOfEachLevel_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("cabinets of an owner") << QStringLiteral("Ann");
        QTest::newRow("hanging folders of a cabinet") << QStringLiteral("Ann/Home");
        QTest::newRow("file folders of a hanging folder") << QStringLiteral("Ann/Home/Taxes");
        QTest::newRow("documents of a file folder") << QStringLiteral("Ann/Home/Taxes/Y2020");
    }
    void reportOfEachLevel()
    {
        QFETCH(QString, path);
        open(path, QStringLiteral("File Cabinets = Home"));
        get<QTabBar>("TabStrip1")->setCurrentIndex(1);
        click("cmdPrint");
        // On failure, the last message's text is printed to explain why no preview opened.
        QVERIFY2(m_window->preview(), qPrintable(m_messages->count() ? m_messages->last().text : QString()));
        QCOMPARE(m_window->lastJob().report->definition().type, ReportDefinition::Type::Report);
        QVERIFY(!m_window->lastJob().report->exportRows().isEmpty());
        QCOMPARE(m_window->lastJob().texts.selectedRecords, QStringLiteral("File Cabinets = Home"));
    }

    // The preview's Export runs the export command: a cancelled save dialog says so.
    void exportFromThePreview()
    {
        // The scripted dialogs answer the next save request with Cancel and record each request's
        // title.
        ScriptedFileDialogs dialogs;
        dialogs.pushCancel();
        open(QStringLiteral("Ann/Home/Taxes"));
        click("cmdPrint");
        QVERIFY(m_window->preview());
        // The signal is emitted directly, skipping the preview's toolbar.
        Q_EMIT m_window->preview()->exportButtonClicked();
        QCOMPARE(dialogs.requests().size(), 1);
        QCOMPARE(dialogs.requests().first().title, QStringLiteral("Save Exported File As"));
        QCOMPARE(m_messages->last().text, QStringLiteral("The Export operation is canceled."));
    }

    // Closing the preview, or the print window under it, while the preview's save dialog runs: the preview is not
    // destroyed under its dialog; both close once the dialog has ended.
    void closeWhileTheExportDialogRuns_data()
    {
        QTest::addColumn<bool>("printWindow");
        QTest::newRow("the preview's Close") << false;
        QTest::newRow("the print window's Cancel") << true;
    }
    void closeWhileTheExportDialogRuns()
    {
        QFETCH(bool, printWindow);
        open(QStringLiteral("Ann/Home/Taxes"));
        click("optSelection");
        select({QStringLiteral("Ann|Home|Taxes|Y2020")});
        click("cmdPrint");
        QPointer<PreviewWindow> preview = m_window->preview();
        QVERIFY(preview);
        QString dialogTitle;
        bool openUnderTheDialog = false;
        // While the real save dialog runs: close as assistive technology does, then let the dialog's own event
        // loop run on before the user cancels it.
        QTimer::singleShot(0, this, [&] {
            // Held in a QPointer so that a dialog deleted by the close request reads as null, not
            // as a dangling pointer.
            QPointer<QDialog> dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            dialogTitle = dialog ? dialog->windowTitle() : QString();
            if (printWindow) {
                get<QPushButton>("cmdCancel")->click();
            } else {
                child<QAction>(preview.data(), "actClose")->trigger();
            }
            // Twenty milliseconds later the preview must still exist, be visible and sit under a
            // live dialog. Only then is the dialog rejected, as a user's Cancel would be.
            QTimer::singleShot(20, this, [&, dialog] {
                openUnderTheDialog = preview && preview->isVisible() && dialog;
                if (dialog) {
                    dialog->reject();
                }
            });
        });
        // Returns only after the dialog rejected above has ended.
        child<QAction>(preview.data(), "actExport")->trigger();
        QCOMPARE(dialogTitle, QStringLiteral("Save Exported File As"));
        QVERIFY(openUnderTheDialog);
        QCOMPARE(m_messages->last().text, QStringLiteral("The Export operation is canceled."));
        // The deferred close takes effect once the dialog is gone.
        QTRY_VERIFY(!preview);
        // The print window closes after the preview, from the event loop.
        QTRY_COMPARE(m_window->isVisible(), !printWindow);
        // After the preview's own Close, the three marks of the Y2020 selection stay: the folder
        // row and its two documents. Cancel on the print window clears them.
        QCOMPARE(markedRows(*m_folder), printWindow ? 0 : 3);
    }
};

// QTEST_MAIN builds the QApplication and runs every private slot. The .moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestPrintCommand)
#include "TestPrintCommand.moc"
