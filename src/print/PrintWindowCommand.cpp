// The print window's Print Preview: the rows of the chosen output (the selected ones marked first), then the
// preview. Every refusal and failure leaves no row marked; after a preview the marks stay until the window
// closes or the next Print Preview.

#include "print/PrintWindow.h"
#include "ui_PrintWindow.h"

#include "core/AppInfo.h"
#include "core/MessageService.h"
#include "core/WaitCursor.h"
#include "db/DatabaseAccess.h"
#include "db/PrintReads.h"
#include "db/RecordOperations.h"
#include "print/ExportCommand.h"
#include "print/LabelCode.h"
#include "print/PreviewWindow.h"
#include "print/PrintRecordList.h"
#include "print/PrintRules.h"
#include "print/ReportDefinition.h"
#include "print/ReportExport.h"

#include <QItemSelectionModel>

#include <algorithm>

namespace dossaro {

namespace {

// Titles for failures to read the definition or the rows, and for the notice that nothing was
// found.
const QString kPrintingErrorTitle = QStringLiteral("Printing Error!");
const QString kPrintingTitle = QStringLiteral("Printing...");

} // namespace

void PrintWindow::cmdPrint_Click()
{
    // The preview's own dialog runs: the preview cannot be replaced under it.
    if (m_preview && m_preview->runsDialog()) {
        return;
    }
    WaitCursor busy;
    // Every refusal drops the busy cursor before its message so the cursor is not busy over the
    // message box.
    const auto refuse = [&busy](const QString& title, const QString& text, MessageIcon icon) {
        busy.release();
        showMessage(title, text, icon);
    };
    // The previous preview and job go first and every earlier mark is cleared; if clearing fails,
    // nothing else is tried.
    releasePreview();
    m_lastJob = {};
    if (!unmarkAllEntries()) {
        return;
    }
    const PrintKind kind = currentKind();
    // The start comes from the spin boxes' texts; a value print_rules rejects for the kind stops
    // the run.
    const auto start = print_rules::startPosition(kind, m_ui->UpDnRow->text(), m_ui->UpDnColumn->text());
    if (!start) {
        refuse(kSelectionErrorTitle, print_rules::startPositionRefusal(kind), MessageIcon::Critical);
        return;
    }
    ReportError reportError;
    const auto definition = readReportDefinition(reportFilePath(kind), &reportError);
    if (!definition) {
        refuse(kPrintingErrorTitle, reportErrorMessage(reportError), MessageIcon::Critical);
        return;
    }
    PrintRange range = PrintRange::All;
    // Only label kinds honour the range options; reports always print All.
    if (isLabelKind(kind) && m_ui->optSelection->isChecked()) {
        // markSelection may show its own messages, so the cursor is dropped first.
        busy.release();
        if (!markSelection(kind)) {
            return;
        }
        range = PrintRange::Marked;
    } else if (isLabelKind(kind) && m_ui->optNeedsLabel->isChecked()) {
        range = PrintRange::NeedsLabel;
    }
    QList<RecordRow> rows;
    EngineError error;
    if (!readPrintRows(static_cast<int>(kind), range, m_currentEntry, &rows, &error)) {
        // A failed read clears the marks just made, so no row stays marked.
        unmarkAllEntries();
        refuse(kPrintingErrorTitle, accessErrorText(error.description), MessageIcon::Critical);
        return;
    }
    if (isLabelKind(kind)) {
        print_rules::sortLabelsInTreeOrder(rows);
    }
    // Checked after sorting; an empty result, such as no row needing a label, ends with a notice.
    if (rows.isEmpty()) {
        unmarkAllEntries();
        refuse(kPrintingTitle, QStringLiteral("No records found to print."), MessageIcon::Information);
        return;
    }
    if (isLabelKind(kind)) {
        // A barcode too small to scan is no barcode: refused before anything prints.
        QStringList codes;
        for (const RecordRow& row : std::as_const(rows)) {
            // Rows whose code text is empty add nothing to the barcode check.
            if (const QString code = labelCodeText(row); !code.isEmpty()) {
                codes << code;
            }
        }
        const QString refusal = barcodeRefusal(*definition, barcodeChoice(), codes);
        if (!refusal.isEmpty()) {
            unmarkAllEntries();
            refuse(kSelectionErrorTitle, refusal, MessageIcon::Critical);
            return;
        }
    }
    busy.release();
    // The notice is shown before the preview opens.
    showMessage(appTitle(), print_rules::previewNoticeText(), MessageIcon::Information);
    openPreview(*definition, rows, start->row, start->column, range);
}

bool PrintWindow::markSelection(PrintKind kind)
{
    QList<int> selected;
    for (const QModelIndex& index : m_ui->ListView1->selectionModel()->selectedRows()) {
        selected << index.row();
    }
    // Sorted so rows are marked in list order: a selection made as row 5 and then row 2 marks 2
    // first.
    std::sort(selected.begin(), selected.end());
    if (selected.isEmpty()) {
        showMessage(kSelectionErrorTitle, print_rules::nothingSelectedText(kind), MessageIcon::Critical);
        return false;
    }
    // Checked before marking: a refused selection then never marks a row.
    if (m_ui->optSingleLabel->isChecked() && selected.size() > 1) {
        showMessage(kSelectionErrorTitle, QStringLiteral("Please select a single record to print."),
                    MessageIcon::Critical);
        return false;
    }
    // Rows come from the list's copy; one whose Folder_Owner is empty is skipped.
    for (const RecordRow& row : m_list->rowsAt(selected)) {
        if (row.Folder_Owner.isEmpty()) {
            // Deleted since the list was read.
            continue;
        }
        if (!MarkEntry(print_rules::recordForRow(kind, row), true)) {
            // A failed mark undoes all marks, keeping the rule that a refusal leaves none.
            unmarkAllEntries();
            return false;
        }
    }
    return true;
}

void PrintWindow::openPreview(const ReportDefinition& definition, const QList<RecordRow>& rows, int startRow,
                              int startColumn, PrintRange range)
{
    // The first text stays empty; the date is the one set with setPrintDate, else today.
    const ReportTexts texts{QString(), m_selectionDescription,
                            m_printDate.isValid() ? m_printDate : QDate::currentDate()};
    const PrintKind kind = currentKind();
    const LabelBarcodeChoice barcode = isLabelKind(kind) ? barcodeChoice() : LabelBarcodeChoice{};
    auto report = std::make_shared<const PrintedReport>(definition, rows, startRow, startColumn, texts, barcode);
    // Kept so askWhetherLabelsPrinted later knows which kind, range and rows were printed.
    m_lastJob = {report, startRow, startColumn, texts, kind, range, rows, barcode};
    // A window of its own, yet a child of this modal window, so that it takes input while this one is open.
    auto* preview = new PreviewWindow(report, appTitle() + QStringLiteral(" - Print Preview"), this);
    preview->setWindowFlag(Qt::Window);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    // Bound to the preview, so the connection ends with it; only a PDF export counts as printed
    // labels.
    connect(preview, &PreviewWindow::exportButtonClicked, preview, [this, report, preview] {
        if (exportWithDialog(*report, preview) == ExportFormat::Pdf) {
            askWhetherLabelsPrinted();
        }
    });
    connect(preview, &PreviewWindow::reportPrinted, this, &PrintWindow::askWhetherLabelsPrinted);
    m_preview = preview;
    preview->show();
}

void PrintWindow::askWhetherLabelsPrinted()
{
    // A copy, so the transaction below uses this job whatever later happens to m_lastJob.
    const PrintJob job = m_lastJob;
    if (!job.report || !isLabelKind(job.kind)) {
        return;
    }
    const MessageAnswer answer = showMessage(appTitle(), QStringLiteral("Did the labels print correctly?"),
                                             MessageIcon::Question, MessageButtons::YesNo);
    if (answer != MessageAnswer::Yes) {
        return;
    }
    WaitCursor busy;
    // runTransaction runs clearNeedsLabel with the job's kind, range and rows under the current
    // entry.
    runTransaction(appTitle(), [&job, this](Database& db, EngineError* error) {
        return clearNeedsLabel(db, static_cast<int>(job.kind), job.range, m_currentEntry, job.rows, error);
    });
}

} // namespace dossaro
