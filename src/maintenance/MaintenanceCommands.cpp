/*
 * Runs the maintenance commands from the menus. Each command asks for a folder or file name, then
 * works under a busy pointer and a progress dialog whose callbacks feed and poll the routine doing
 * the work, and finally shows that routine's message. Backup hands over to the server copy when a
 * filing server is set; otherwise it copies the data files into the chosen folder. Export takes a
 * table format from the name's extension or the chosen filter, and writes text when neither gives
 * one. Import opens the file once, lets the preview read sheets through a lambda over that same
 * open file, and imports only what the accepted preview returns.
 */
#include "maintenance/MaintenanceCommands.h"

#include "core/AppInfo.h"
#include "core/MessageService.h"
#include "core/WaitCursor.h"
#include "db/DatabaseAccess.h"
#include "db/FilingServer.h"
#include "maintenance/Backup.h"
#include "maintenance/ImportWindow.h"
#include "maintenance/ServerCopyCommands.h"
#include "maintenance/TableExport.h"
#include "maintenance/TableImport.h"
#include "maintenance/TextExport.h"
#include "ui/FileDialog.h"
#include "ui/FileDialogService.h"
#include "ui/JobProgress.h"

#include <QProgressDialog>

#include <functional>

namespace dossaro {

void BackupDatabase(QWidget* owner, const QString& databaseBaseName, const QString& workgroupBaseName)
{
    // On a server the filing database is no file of ours to copy: the backup is a copy of it into a new data file.
    if (filingServer()) {
        BackupServerDatabase(owner);
        return;
    }
    const QString folder =
        chooseFolder(owner, QStringLiteral("Please select a directory where you want to save your database backups."));
    if (folder.isEmpty()) {
        return;
    }
    WaitCursor busy;
    JobProgress progress(owner, QStringLiteral("Backing up the database..."));
    BackupOptions options;
    // Both lambdas hold a reference to the local `progress`, so backupDataFiles must not keep them
    // past its return.
    options.progress = [&progress](int percent) {
        progress.step(percent);
    };
    options.cancelRequested = [&progress] {
        return progress.wasCancelled();
    };
    const BackupResult result = backupDataFiles(folder, databaseBaseName, workgroupBaseName, options);
    progress.finish();
    // The busy pointer is released before the message, so the pointer is normal while the user
    // reads it.
    busy.release();
    showMessage(backupMessageTitle(), result.message, MessageIcon::Information);
}

void ExportToText(QWidget* owner)
{
    CDialog dialog;
    dialog.DialogTitle = QStringLiteral("Save Exported File As");
    dialog.setFilter(QStringLiteral("Text File (*.txt)|*.txt|CSV (spreadsheet) (*.csv)|*.csv|"
                                    "Excel workbook (.xlsx) (*.xlsx)|*.xlsx"));
    dialog.FilterIndex = 1;
    dialog.InitDir = exportStartFolder();
    dialog.lHwnd = owner;
    if (!dialog.ShowSave() || dialog.FileName.isEmpty()) {
        showMessage(appTitle(), exportCancelledText(), MessageIcon::Critical);
        return;
    }
    // The name's own extension wins over the filter chosen.
    std::optional<TableFormat> table = tableFormatOfName(dialog.FileName);
    // FilterIndex counts the filter's pairs from 1: 2 is CSV and 3 is the workbook. Filter 1
    // (text) leaves `table` empty, so the text export runs.
    if (!table && dialog.FilterIndex == 2) {
        table = TableFormat::CommaSeparated;
    } else if (!table && dialog.FilterIndex == 3) {
        table = TableFormat::Workbook;
    }
    QString fileName = exportFileName(dialog.FileName);
    // The extension is replaced only when the format came from the filter: the last three
    // characters are cut and the table format's extension is appended. For example, "report.txt"
    // with filter 2 becomes "report." followed by that extension.
    if (table && !tableFormatOfName(dialog.FileName)) {
        fileName = fileName.left(fileName.size() - 3) + tableFormatExtension(*table);
    }
    WaitCursor busy;
    JobProgress progress(owner, QStringLiteral("Exporting..."));
    const JobStep step = [&progress](int percent) {
        return progress.step(percent);
    };
    const ExportResult result =
        table ? exportEntriesAsTable(*table, fileName, step) : exportRecordsToText(fileName, QLocale::system(), step);
    progress.finish();
    busy.release();
    showMessage(appTitle(), result.message, result.ok ? MessageIcon::Information : MessageIcon::Critical);
}

bool ImportFolders(QWidget* owner)
{
    CDialog dialog;
    dialog.DialogTitle = QStringLiteral("Import Folders");
    dialog.setFilter(QStringLiteral("Spreadsheets (*.csv, *.xlsx)|*.csv;*.xlsx|CSV (spreadsheet) (*.csv)|*.csv|"
                                    "Excel workbook (.xlsx) (*.xlsx)|*.xlsx|All files (*.*)|*"));
    dialog.FilterIndex = 1;
    dialog.InitDir = exportStartFolder();
    dialog.lHwnd = owner;
    // A cancelled open dialog returns false and shows nothing, since nothing was changed.
    if (!dialog.ShowOpen() || dialog.FileName.isEmpty()) {
        return false;
    }
    const QString title = appTitle() + QStringLiteral(" - Import");
    ImportFile file;
    QString error;
    {
        WaitCursor busy;
        // A file of one sheet is read here, so that one that cannot be read at all is said so before any preview.
        SheetTable first;
        // For a file of several sheets, only opening is checked here; its sheets are read when the
        // preview calls the lambda below.
        if (!file.open(dialog.FileName, &error) ||
            (file.sheetNames().size() == 1 && !file.readSheet(0, &first, &error))) {
            busy.release();
            showMessage(title,
                        QStringLiteral("The file cannot be imported: ") + error + kCrLf + kCrLf +
                            QStringLiteral("Nothing was imported."),
                        MessageIcon::Critical);
            return false;
        }
    }
    // The lambda captures `file` by reference, so the preview must end before this function
    // returns, which exec() ensures.
    ImportWindow preview(
        dialog.FileName, file.sheetNames(), file.commaSeparated(),
        [&file](int sheet, SheetTable* table, QString* failure) { return file.readSheet(sheet, table, failure); },
        &findPresentInFilingDatabase, owner);
    if (preview.exec() != QDialog::Accepted) {
        return false;
    }
    const QList<ImportEntry> entries = preview.entriesToImport();
    QProgressDialog progress(QStringLiteral("Importing..."), QStringLiteral("Cancel"), 0, 100, owner);
    progress.setWindowTitle(title);
    progress.setWindowModality(Qt::WindowModal);
    // The dialog stays hidden for imports shorter than 400 ms. With autoClose off, reaching 100
    // does not hide it; reset() below does.
    progress.setMinimumDuration(400);
    progress.setAutoClose(false);
    progress.setValue(0);
    ImportOptions options;
    options.updateExisting = preview.updateExisting();
    options.progress = [&progress](int percent) {
        progress.setValue(percent);
    };
    options.cancelRequested = [&progress] {
        return progress.wasCanceled();
    };
    WaitCursor busy;
    const ImportResult result = importIntoFilingDatabase(entries, options);
    busy.release();
    progress.reset();
    // Done is shown as information, Cancelled as a warning, and anything else as an error. Only
    // Done tells the caller that the database changed.
    showMessage(title, result.message,
                result.outcome == ImportOutcome::Done        ? MessageIcon::Information
                : result.outcome == ImportOutcome::Cancelled ? MessageIcon::Warning
                                                             : MessageIcon::Critical);
    return result.outcome == ImportOutcome::Done;
}

} // namespace dossaro
