/*
 * Tests the folder import preview and the export command through their public commands,
 * ImportFolders and ExportToText. Each import test writes a file into a temporary directory and
 * queues its path in ScriptedFileDialogs. It then registers a whenShown callback that reads the
 * preview's summary and problem table, changes mappings or options, and presses a button. After
 * that it calls ImportFolders, which does not return until the preview closes. The test then
 * checks the result, the recorded messages, the Records rows and the change journal. init and
 * cleanup give every test a fresh folder and an empty journal.
 */
#include "core/AppInfo.h"
#include "db/ChangeJournal.h"
#include "db/DatabaseAccess.h"
#include "db/RecordFixture.h"
#include "maintenance/ImportWindow.h"
#include "maintenance/MaintenanceCommands.h"
#include "maintenance/WorkbookFiles.h"
#include "support/ScriptedFileDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace dossaro;
using namespace dossaro::test;

namespace {

// The ten Records columns in a fixed order, so the expected row strings in previewThenImport list
// owner through Document_Link in exactly this sequence.
const QString kAllColumns =
    QStringLiteral("SELECT Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder, Document, Active_Document,"
                   " Document_Date, Comments, Document_Link_HadDocumentLink, Document_Link FROM Records");

// Scans all top-level widgets for an ImportWindow that is visible, returning nullptr otherwise; a
// window that exists but is hidden is not driven.
ImportWindow* openImportWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<ImportWindow*>(widget); window && window->isVisible()) {
            return window;
        }
    }
    return nullptr;
}

// Runs `drive` on the preview once it is shown (the command waits in its event loop meanwhile).
void whenShown(const std::function<void(ImportWindow*)>& drive)
{
    // A zero-delay timer fires only once control is back in an event loop, which here is the loop
    // ImportFolders runs while the preview is up. If no window is visible yet, the callback queues
    // itself again, so it retries on each pass until the preview appears.
    QTimer::singleShot(0, [drive] {
        if (ImportWindow* window = openImportWindow()) {
            drive(window);
        } else {
            whenShown(drive);
        }
    });
}

// Reads every row of the problem table as "first|second|third" cell text; the tests expect the
// file line, the column header with its letter, and the reason, e.g. "4|Hanging Folder (C)|…".
QStringList problemRows(ImportWindow* window)
{
    auto* table = window->findChild<QTableWidget*>(QStringLiteral("problemTable"));
    QStringList rows;
    for (int row = 0; row < table->rowCount(); ++row) {
        rows << table->item(row, 0)->text() + QLatin1Char('|') + table->item(row, 1)->text() + QLatin1Char('|') +
                    table->item(row, 2)->text();
    }
    return rows;
}

QString summary(ImportWindow* window)
{
    return window->findChild<QLabel*>(QStringLiteral("summaryLabel"))->text();
}

QPushButton* importButton(ImportWindow* window)
{
    return window->findChild<QPushButton*>(QStringLiteral("importButton"));
}

// True only when the file opens for writing and the whole byte array is written; callers wrap it
// in QVERIFY so a failed setup stops the test.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestImportWindow : public QObject, RecordTestBase
{
    Q_OBJECT

private Q_SLOTS:
    // A fresh folder, an engine login and an empty change journal before each test, so
    // undoDescription sees only the test's own step.
    void init()
    {
        setUpFolder();
        setupEngineLogin();
        change_journal::clear();
    }
    void cleanup()
    {
        change_journal::clear();
        tearDownFolder();
    }

    void previewThenImport()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("folders.csv"));
        QVERIFY(writeFile(path, "Owner,Cabinet,Hanging Folder,File Folder,Document,Date,Notes\n"
                                "A,B,H,F,d2,2021-01-01,first note\n"
                                "N,,,,,,\n"
                                "N,X,,,Doc,,\n"
                                "A,B,H,F,d1,,\n"
                                "A,B,H,F,d3,31/31/2020,\n"));
        ScriptedFileDialogs dialogs;
        dialogs.pushFiles({path});
        QString firstSummary;
        QString updateSummary;
        QString updateButton;
        QStringList problems;
        QString notesTip;
        whenShown([&](ImportWindow* window) {
            firstSummary = summary(window);
            problems = problemRows(window);
            // field_6 is the combo of the seventh column (G); mapping it to Comments removes the
            // "Ignored" note and puts "first note" on the d2 row.
            auto* notes = window->findChild<QComboBox*>(QStringLiteral("field_6"));
            notesTip = notes->toolTip();
            notes->setCurrentIndex(notes->findText(QStringLiteral("Comments")));
            auto* update = window->findChild<QCheckBox*>(QStringLiteral("updateExisting"));
            // With updating on, the present row counts as updated, so the button offers 2 + 1 = 3
            // entries. The box is cleared again before Import, so only the 2 new entries are
            // added, as the final message says.
            update->setChecked(true);
            updateSummary = summary(window);
            updateButton = importButton(window)->text();
            update->setChecked(false);
            QTest::mouseClick(importButton(window), Qt::LeftButton);
        });
        // ImportFolders returns true here because the Import button was pressed; the cancel,
        // reject and error tests expect false.
        QVERIFY(ImportFolders(nullptr));
        QCOMPARE(dialogs.requests().last().title, QStringLiteral("Import Folders"));
        QCOMPARE(firstSummary, QStringLiteral("2 entries to add, 1 already present (skipped), 2 rows in error (not "
                                              "imported). Ignored: column G (Notes)."));
        QCOMPARE(updateSummary, QStringLiteral("2 entries to add, 1 already present (documents updated), 2 rows in "
                                               "error (not imported)."));
        QCOMPARE(updateButton, QStringLiteral("&Import 3 Entries"));
        QCOMPARE(problems, (QStringList{QStringLiteral("4|Hanging Folder (C)|a document without a hanging folder"),
                                        QStringLiteral("6|Date (F)|\"31/31/2020\" is not a date (mm/dd/yyyy or "
                                                       "yyyy-mm-dd)")}));
        QCOMPARE(notesTip, QStringLiteral("The header names no field: choose what the column holds."));
        QCOMPARE(messages().count(), 1);
        QCOMPARE(messages().last().title, appTitle() + QStringLiteral(" - Import"));
        QCOMPARE(messages().last().text, QStringLiteral("The import is complete: 2 entries added."));
        // The d2 row takes its date and the mapped comment and is marked active; the owner-only
        // row N has nulls in every other column and 0 for the link flag.
        QCOMPARE(folder().rows(kAllColumns + QStringLiteral(" WHERE Document = 'd2' OR Folder_Owner = 'N'")),
                 (QStringList{QStringLiteral("A|B|H|F|d2|YES|2021-01-01|first note|0|<null>"),
                              QStringLiteral("N|<null>|<null>|<null>|<null>|<null>|<null>|<null>|0|<null>")}));
        QCOMPARE(change_journal::undoDescription(), QStringLiteral("Import"));
    }

    void aTakenCodeIsARowInErrorAndNotImported()
    {
        QVERIFY(folder().exec(QStringLiteral("UPDATE Records SET Entry_Code = 5 WHERE Document = 'd1'")));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("codes.csv"));
        QVERIFY(writeFile(path, "Owner,Cabinet,Code\nN,X,D0000005\nN,Y,D0000900\nN,Z,D0000900\n"));
        ScriptedFileDialogs dialogs;
        dialogs.pushFiles({path});
        QString firstSummary;
        QStringList problems;
        whenShown([&](ImportWindow* window) {
            firstSummary = summary(window);
            problems = problemRows(window);
            QTest::mouseClick(importButton(window), Qt::LeftButton);
        });
        QVERIFY(ImportFolders(nullptr));
        QCOMPARE(firstSummary,
                 QStringLiteral("1 entry to add, 0 already present (skipped), 2 rows in error (not imported)."));
        QCOMPARE(problems, (QStringList{QStringLiteral("2|Code (C)|D0000005 is already used by A › B › … › d1"),
                                        QStringLiteral("4|Code (C)|D0000900 is used by line 3")}));
        QCOMPARE(folder().rows(QStringLiteral("SELECT File_Cabinet, Entry_Code FROM Records WHERE Folder_Owner = 'N'"
                                              " AND File_Cabinet IS NOT NULL")),
                 QStringList{QStringLiteral("Y|900")});
    }

    // A semicolon-separated file still gives an enabled Import button. Cancel makes ImportFolders
    // return false, shows no message and leaves every table as the snapshot taken before.
    void cancelInThePreviewWritesNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("folders.csv"));
        QVERIFY(writeFile(path, "Owner;Cabinet\nN;X\n"));
        const QStringList before = everything(folder());
        ScriptedFileDialogs dialogs;
        dialogs.pushFiles({path});
        bool importEnabled = false;
        whenShown([&](ImportWindow* window) {
            importEnabled = importButton(window)->isEnabled();
            QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
        });
        QVERIFY(!ImportFolders(nullptr));
        QVERIFY(importEnabled);
        QCOMPARE(messages().count(), 0);
        QCOMPARE(everything(folder()), before);
    }

    // The first sheet of the workbook has only a Notes column, so no Owner or Path column exists
    // and Import is disabled. A second sheet, "Index", is added by appending its entry to
    // workbook.xml and a relationship rId9 that points to worksheets/two.xml.
    void chosenSheetOfAWorkbook()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("book.xlsx"));
        ZipParts parts = workbookParts("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Notes</t></is></c></row>"
                                       "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>x</t></is></c></row>");
        for (auto& part : parts) {
            if (part.first == QLatin1String("xl/workbook.xml")) {
                part.second.replace("</sheets>", "<sheet name=\"Index\" sheetId=\"2\" r:id=\"rId9\"/></sheets>");
            } else if (part.first == QLatin1String("xl/_rels/workbook.xml.rels")) {
                part.second.replace("</Relationships>", "<Relationship Id=\"rId9\" Type=\"x/worksheet\" "
                                                        "Target=\"worksheets/two.xml\"/></Relationships>");
            }
        }
        parts << qMakePair(QStringLiteral("xl/worksheets/two.xml"),
                           QByteArray("<worksheet><sheetData><row><c t=\"inlineStr\"><is><t>Owner</t></is></c>"
                                      "<c t=\"inlineStr\"><is><t>Cabinet</t></is></c></row><row>"
                                      "<c t=\"inlineStr\"><is><t>W</t></is></c><c t=\"inlineStr\"><is><t>Box</t></is>"
                                      "</c></row></sheetData></worksheet>"));
        QVERIFY(writeZip(path, parts));
        ScriptedFileDialogs dialogs;
        dialogs.pushFiles({path});
        QString firstSummary;
        bool firstEnabled = true;
        bool sheetsShown = false;
        QString secondSummary;
        whenShown([&](ImportWindow* window) {
            auto* sheets = window->findChild<QComboBox*>(QStringLiteral("sheetChoice"));
            sheetsShown = sheets->isVisible();
            firstSummary = summary(window);
            firstEnabled = importButton(window)->isEnabled();
            // Index 1 selects the added sheet, whose Owner and Cabinet columns give one entry. The
            // query afterwards shows that importing it also creates the owner row W ahead of the
            // W/Box row.
            sheets->setCurrentIndex(1);
            secondSummary = summary(window);
            QTest::mouseClick(importButton(window), Qt::LeftButton);
        });
        QVERIFY(ImportFolders(nullptr));
        QVERIFY(sheetsShown);
        QCOMPARE(firstSummary, QStringLiteral("No column is given as Owner or Path: the table needs one of them."));
        QVERIFY(!firstEnabled);
        QCOMPARE(secondSummary, QStringLiteral("1 entry to add, 0 already present (skipped), 0 rows in error."));
        QCOMPARE(folder().rows(QStringLiteral("SELECT Folder_Owner, File_Cabinet FROM Records WHERE Folder_Owner = "
                                              "'W' ORDER BY Counter")),
                 (QStringList{QStringLiteral("W|<null>"), QStringLiteral("W|Box")}));
    }

    // The file has a UTF-8 byte order mark, a CRLF line end and no data rows. The preview says so
    // and disables Import; reject() closes it like Cancel, so nothing is written.
    void headerOnlyOffersNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("empty.csv"));
        QVERIFY(writeFile(path, "\xEF\xBB\xBFOwner,Cabinet\r\n"));
        const QStringList before = everything(folder());
        ScriptedFileDialogs dialogs;
        dialogs.pushFiles({path});
        QString text;
        bool enabled = true;
        whenShown([&](ImportWindow* window) {
            text = summary(window);
            enabled = importButton(window)->isEnabled();
            window->reject();
        });
        QVERIFY(!ImportFolders(nullptr));
        QCOMPARE(text, QStringLiteral("The file holds a header and no rows."));
        QVERIFY(!enabled);
        QCOMPARE(everything(folder()), before);
    }

    void exportMenuWritesTheChosenKind_data()
    {
        // filter is the index of the file-type filter chosen in the save dialog, and start is the
        // prefix the written file must begin with.
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QByteArray>("start");
        // With no extension the filter picks the format: 0 writes .txt, 1 .csv with a byte order
        // mark and quoted headers, 2 an .xlsx that begins with the zip local-file signature. An
        // explicit ".CSV" in the name wins over filter 0 and keeps its letter case.
        QTest::newRow("text") << QStringLiteral("all") << 0 << QStringLiteral("all.txt") << QByteArray("A^\r\n");
        QTest::newRow("CSV by filter") << QStringLiteral("all") << 1 << QStringLiteral("all.csv")
                                       << QByteArray("\xEF\xBB\xBF\"Owner\",\"Cabinet\"");
        QTest::newRow("workbook by filter")
            << QStringLiteral("all") << 2 << QStringLiteral("all.xlsx") << QByteArray("PK\x03\x04");
        QTest::newRow("CSV by name") << QStringLiteral("all.CSV") << 0 << QStringLiteral("all.CSV")
                                     << QByteArray("\xEF\xBB\xBF\"Owner\"");
    }

    void exportMenuWritesTheChosenKind()
    {
        QFETCH(QString, chosen);
        QFETCH(int, filter);
        QFETCH(QString, written);
        QFETCH(QByteArray, start);
        QTemporaryDir dir;
        ScriptedFileDialogs dialogs;
        // The filter index is queued with the path so the scripted save dialog reports it as the
        // user's choice.
        dialogs.pushFiles({dir.filePath(chosen)}, filter);
        ExportToText(nullptr);
        QCOMPARE(messages().count(), 1);
        QCOMPARE(messages().last().text,
                 QStringLiteral("The following export file is created: \r\n\r\nFile name: ") + dir.filePath(written));
        QFile file(dir.filePath(written));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().startsWith(start));
    }

    // Each row names the file the test builds by name and the reason the error message must carry.
    void unreadableFileSaysWhy_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("binary named .csv") << QStringLiteral("photo.csv")
                                           << QStringLiteral("The file is not a text file of comma-separated values: "
                                                             "it holds binary data.");
        QTest::newRow("zip that is no workbook")
            << QStringLiteral("notes.xlsx")
            << QStringLiteral("The file is not an Excel workbook (.xlsx): the zip archive holds no workbook.");
        QTest::newRow("damaged sheet") << QStringLiteral("damaged.xlsx")
                                       << QStringLiteral("Row 1, column B of the sheet refers to a shared text the "
                                                         "workbook does not hold.");
        QTest::newRow("quote never closed") << QStringLiteral("open.csv")
                                            << QStringLiteral("The quoted cell that starts on line 2 is never closed: "
                                                              "a double quote is missing.");
    }

    // Each file fails while it is read. ImportFolders returns false, no preview is left open, and
    // one Critical message wraps the reason in the fixed prefix and "Nothing was imported."
    // suffix. The database stays as it was.
    void unreadableFileSaysWhy()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        if (name == QLatin1String("photo.csv")) {
            // The explicit length of 16 keeps the embedded zero bytes, which a plain C-string
            // constructor would cut off at the first zero.
            QVERIFY(writeFile(path, QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)));
        } else if (name == QLatin1String("notes.xlsx")) {
            // A valid zip archive holding only a text entry, so it opens as a zip but has no
            // workbook parts.
            QVERIFY(writeZip(path, {qMakePair(QStringLiteral("notes.txt"), QByteArray("hello"))}));
        } else if (name == QLatin1String("damaged.xlsx")) {
            // Cell B1 is typed as a shared-string reference with index 7, which the expected
            // message reports as text the workbook does not hold.
            QVERIFY(writeZip(path, workbookParts("<row r=\"1\"><c r=\"B1\" t=\"s\"><v>7</v></c></row>")));
        } else {
            // The quote that opens the second line is never closed before the end of the file.
            QVERIFY(writeFile(path, "Owner,Cabinet\n\"Ann,Taxes\n"));
        }
        const QStringList before = everything(folder());
        ScriptedFileDialogs dialogs;
        dialogs.pushFiles({path});
        QVERIFY(!ImportFolders(nullptr));
        QVERIFY(!openImportWindow());
        QCOMPARE(messages().count(), 1);
        QCOMPARE(messages().last().icon, MessageIcon::Critical);
        QCOMPARE(messages().last().text, QStringLiteral("The file cannot be imported: ") + reason +
                                             QStringLiteral("\r\n\r\nNothing was imported."));
        QCOMPARE(everything(folder()), before);
    }
};

QTEST_MAIN(TestImportWindow)
#include "TestImportWindow.moc"
