/*
 * Opens the print window at an entry through the fixture, works its controls by object name, and
 * checks the preview, the last print job, the settings and the recorded messages. init() calls
 * setUp() and cleanup() calls tearDown(), so the rows that queueTaxesAndCars() or a confirmed
 * print change do not carry into the next test. Dialog results and message answers are pushed
 * before a preview action is triggered, in the order the print or export path will ask for them.
 */
#include "print/PrintWindow.h"

#include "core/AppInfo.h"
#include "core/Settings.h"
#include "print/LabelBarcode.h"
#include "print/PreviewWindow.h"
#include "print/PrintFixtures.h"
#include "support/ChildFinder.h"
#include "support/PrintWindowFixture.h"
#include "support/RecordingMessageService.h"
#include "support/RowHelpers.h"
#include "support/ScriptedFileDialogs.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QRadioButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

using namespace dossaro;
using namespace dossaro::test;

namespace {

// The exact text that questionsAsked() and the message checks match whole, so any change in
// wording makes the count read zero.
const QString kQuestion = QStringLiteral("Did the labels print correctly?");

} // namespace

// The print window's barcode choice and its label queue: which entries print, and the question after they did.
class TestPrintLabelQueue : public QObject, private PrintWindowFixture
{
    Q_OBJECT

private:
    // Lists the hanging folders whose own row is still queued for a label. The row must have a
    // hanging folder and no file folder, so file folders and documents below it are ignored. The
    // names are sorted so the comparison does not depend on row order.
    QStringList flaggedHangingFolders() const
    {
        return m_folder->rows(QStringLiteral("SELECT Hanging_Folder FROM Records WHERE Needs_Label = 1"
                                             " AND Hanging_Folder IS NOT NULL AND File_Folder IS NULL"
                                             " ORDER BY Hanging_Folder"));
    }
    // Every label printed but Ann's hanging folders Taxes and Cars.
    void queueTaxesAndCars()
    {
        // Clears the whole queue first, so only the rows set below are queued.
        QVERIFY(m_folder->exec(QStringLiteral("UPDATE Records SET Needs_Label = 0")));
        // File_Folder IS NULL keeps the flag on the hanging folders' own rows, not on the file
        // folders and documents beneath them.
        QVERIFY(m_folder->exec(QStringLiteral("UPDATE Records SET Needs_Label = 1 WHERE Hanging_Folder IN"
                                              " ('Taxes', 'Cars') AND File_Folder IS NULL")));
    }
    // Counts every shown message with the question's text, not just the last one, so a question
    // asked twice gives 2.
    qsizetype questionsAsked() const
    {
        return std::count_if(m_messages->shown().cbegin(), m_messages->shown().cend(),
                             [](const Message& message) { return message.text == kQuestion; });
    }

private Q_SLOTS:
    // Each test gets a fresh fixture from setUp(); tearDown() runs after it.
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // The choice is kept in the settings when made, and the next window opens with it.
    void barcodeChoiceIsRemembered()
    {
        open(QStringLiteral("Ann/Home"));
        auto* kind = get<QComboBox>("cmbBarcode");
        auto* placement = get<QComboBox>("cmbBarcodePlacement");
        // The default is no barcode, and the placement box stays disabled until a kind is chosen.
        QCOMPARE(kind->currentText(), QStringLiteral("None"));
        QVERIFY(!placement->isEnabled());
        QCOMPARE(kind->count(), 3);
        kind->setCurrentIndex(kind->findText(QStringLiteral("QR code")));
        QVERIFY(placement->isEnabled());
        placement->setCurrentIndex(placement->findText(QStringLiteral("Under the text")));
        // The settings hold short codes ("QR", "Under") rather than the shown texts, and they are
        // written as soon as the boxes change, while the window is still open.
        QCOMPARE(readSetting(QStringLiteral("LabelBarcode")), QStringLiteral("QR"));
        QCOMPARE(readSetting(QStringLiteral("LabelBarcodePlacement")), QStringLiteral("Under"));
        // Destroying the window before reopening means the second window can only get its choice
        // from the settings.
        m_window.reset();

        open(QStringLiteral("Ann"));
        QCOMPARE(get<QComboBox>("cmbBarcode")->currentText(), QStringLiteral("QR code"));
        QCOMPARE(get<QComboBox>("cmbBarcodePlacement")->currentText(), QStringLiteral("Under the text"));
        // The choice also reaches barcodeChoice(), and after printing it reaches the job, not just
        // the combo boxes.
        QCOMPARE(m_window->barcodeChoice(), (LabelBarcodeChoice{BarcodeKind::Qr, BarcodePlacement::Under}));
        click("cmdPrint");
        QVERIFY(m_window->preview());
        QCOMPARE(m_window->lastJob().barcode, (LabelBarcodeChoice{BarcodeKind::Qr, BarcodePlacement::Under}));
    }

    // A barcode the labels cannot hold readably is refused before a preview, with what would fit.
    void tooSmallIsRefusedBeforePrinting()
    {
        // Written straight to the settings before opening, so the window starts with Code 128
        // under the text.
        QVERIFY(writeLabelBarcodeChoice({BarcodeKind::Code128, BarcodePlacement::Under}));
        open(QStringLiteral("Ann/Home/Taxes/Y2020"));
        click("optSelection");
        list()->selectAll();
        click("cmdPrint");
        QVERIFY(!m_window->preview());
        QCOMPARE(m_messages->count(), 1);
        QCOMPARE(m_messages->last().title, QStringLiteral("User Error."));
        QVERIFY2(m_messages->last().text.startsWith(
                     QStringLiteral("The 5160 labels (2.63 x 1.00 in) are too small for a readable Code 128 under "
                                    "the text.")),
                 qPrintable(m_messages->last().text));
        QVERIFY(m_messages->last().text.contains(QStringLiteral("Place the Code 128 beside the text")));
        // No row was marked, so the refusal happens before the database is changed.
        QCOMPARE(m_folder->count(QStringLiteral("SELECT COUNT(*) FROM Records WHERE Record_Marked <> 0")), 0);

        // Switching to the first placement, with nothing else changed, lets the same print reach a
        // preview.
        get<QComboBox>("cmbBarcodePlacement")->setCurrentIndex(0);
        click("cmdPrint");
        QVERIFY(m_window->preview());
    }

    // "Entries that need a new label" prints the queue below the entry, and nothing else.
    void theQueuePrints()
    {
        queueTaxesAndCars();
        open(QStringLiteral("Ann/Home"));
        click("optNeedsLabel");
        // The single-label option is disabled while the queue range is chosen.
        QVERIFY(!get<QRadioButton>("optSingleLabel")->isEnabled());
        click("cmdPrint");
        QVERIFY(m_window->preview());
        QCOMPARE(m_window->lastJob().range, PrintRange::NeedsLabel);
        QStringList printed;
        for (const RecordRow& row : m_window->lastJob().rows) {
            printed << row.Hanging_Folder;
        }
        // The expected list is in name order, Cars before Taxes.
        QCOMPARE(printed, (QStringList{QStringLiteral("Cars"), QStringLiteral("Taxes")}));
    }

    // After the labels went to the printer or to a PDF file the user is asked; Yes takes the printed entries out of
    // the queue, No keeps them there.
    void askedAfterPrinting_data()
    {
        QTest::addColumn<bool>("toPdfFile");
        QTest::addColumn<bool>("yes");
        QTest::newRow("printer, yes") << false << true;
        QTest::newRow("printer, no") << false << false;
        QTest::newRow("PDF export, yes") << true << true;
        QTest::newRow("PDF export, no") << true << false;
    }
    void askedAfterPrinting()
    {
        QFETCH(bool, toPdfFile);
        QFETCH(bool, yes);
        queueTaxesAndCars();
        // Bob's rows are queued too. The check at the end shows that Bob's queued rows come
        // through either answer unchanged.
        QVERIFY(m_folder->exec(QStringLiteral("UPDATE Records SET Needs_Label = 1 WHERE Folder_Owner = 'Bob'")));
        open(QStringLiteral("Ann/Home"));
        click("optSelection");
        // Taxes alone is printed, selected in the list.
        const QStringList rows = modelRows(*list()->model());
        // The row is found by its text through modelRows rather than by a fixed index, so the
        // selection does not depend on list order. indexOf returns qsizetype, hence the int cast.
        list()->selectionModel()->select(list()->model()->index(int(rows.indexOf(QStringLiteral("Ann|Home|Taxes"))), 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
        click("cmdPrint");
        QVERIFY(m_window->preview());
        // Clears the messages from opening the preview, so last() and questionsAsked() see only
        // those from printing.
        m_messages->clear();

        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("labels.pdf"));
        ScriptedPrinterDialogs printers;
        ScriptedFileDialogs files;
        if (toPdfFile) {
            files.pushFiles({pdf}, 3);                 // the filters count from 0: PDF is the fourth
            m_messages->pushAnswer(MessageAnswer::Ok); // the export's "created" message
            m_messages->pushAnswer(yes ? MessageAnswer::Yes : MessageAnswer::No);
            child<QAction>(m_window->preview(), "actExport")->trigger();
        } else {
            // The printer dialog is scripted to print into the PDF file, so both paths leave a
            // file to check.
            printers.pushPdf(pdf, QStringLiteral("Office"));
            m_messages->pushAnswer(yes ? MessageAnswer::Yes : MessageAnswer::No);
            child<QAction>(m_window->preview(), "actPrint")->trigger();
        }
        QVERIFY(QFileInfo::exists(pdf));
        QCOMPARE(questionsAsked(), 1);
        QCOMPARE(m_messages->last().title, appTitle());
        QCOMPARE(m_messages->last().text, kQuestion);
        QCOMPARE(m_messages->last().icon, MessageIcon::Question);
        QCOMPARE(m_messages->last().buttons, MessageButtons::YesNo);
        // Yes removes only Taxes, the printed entry, from the queue and leaves Cars; No leaves
        // both queued.
        QCOMPARE(flaggedHangingFolders(), yes ? QStringList{QStringLiteral("Cars")}
                                              : (QStringList{QStringLiteral("Cars"), QStringLiteral("Taxes")}));
        QCOMPARE(m_folder->count(QStringLiteral("SELECT COUNT(*) FROM Records WHERE Folder_Owner = 'Bob'"
                                                " AND Needs_Label = 1")),
                 1);
    }

    // Index reports and other export formats ask nothing.
    void reportsAndTextExportsAskNothing()
    {
        QTemporaryDir out;
        ScriptedFileDialogs files;
        // The file dialog is scripted with filter index 2 for the labels' export, so no PDF path
        // is taken.
        files.pushFiles({out.filePath(QStringLiteral("labels.csv"))}, 2);
        open(QStringLiteral("Ann/Home"));
        click("cmdPrint");
        QVERIFY(m_window->preview());
        // The export is reached by emitting the preview's signal directly rather than by
        // triggering an action.
        Q_EMIT m_window->preview()->exportButtonClicked();
        QVERIFY(QFileInfo::exists(out.filePath(QStringLiteral("labels.csv"))));

        files.pushFiles({out.filePath(QStringLiteral("report.pdf"))}, 3);
        // Tab 1 switches the window to the index reports, whose export is taken as a PDF through
        // filter 3.
        get<QTabBar>("TabStrip1")->setCurrentIndex(1);
        click("cmdPrint");
        QVERIFY(m_window->preview());
        Q_EMIT m_window->preview()->exportButtonClicked();
        QVERIFY(QFileInfo::exists(out.filePath(QStringLiteral("report.pdf"))));
        // Neither the labels' text export nor the report's PDF export asks the question.
        QCOMPARE(questionsAsked(), 0);
    }
};

// The window and preview are widgets, so the full application object is needed.
QTEST_MAIN(TestPrintLabelQueue)
#include "TestPrintLabelQueue.moc"
