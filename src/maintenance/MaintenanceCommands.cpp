#include "maintenance/MaintenanceCommands.h"

#include "core/AppInfo.h"
#include "core/MessageService.h"
#include "core/WaitCursor.h"
#include "db/FilingServer.h"
#include "maintenance/Backup.h"
#include "maintenance/ServerCopyCommands.h"
#include "maintenance/TextExport.h"
#include "ui/FileDialog.h"
#include "ui/FileDialogService.h"

#include <QProgressDialog>

#include <functional>

namespace dossaro {

namespace {

// Runs `work` behind a progress dialog that shows only when the work takes a while; a snapshot copy is not
// cancelled half-way.
template <typename Work> auto runWithProgress(QWidget* owner, const QString& label, Work work)
{
    QProgressDialog dialog(label, QString(), 0, 100, owner);
    dialog.setWindowTitle(appTitle());
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(400);
    dialog.setAutoClose(false);
    dialog.setValue(0);
    auto result = work([&dialog](int percent) { dialog.setValue(percent); });
    dialog.reset();
    return result;
}

} // namespace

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
    const BackupResult result =
        runWithProgress(owner, QStringLiteral("Backing up the database..."), [&](const ProgressCallback& progress) {
            BackupOptions options;
            options.progress = progress;
            return backupDataFiles(folder, databaseBaseName, workgroupBaseName, options);
        });
    busy.release();
    showMessage(backupMessageTitle(), result.message, MessageIcon::Information);
}

void ExportToText(QWidget* owner)
{
    CDialog dialog;
    dialog.DialogTitle = QStringLiteral("Save Exported File As");
    dialog.setFilter(QStringLiteral("Text File (*.txt)|*.txt"));
    dialog.FilterIndex = 1;
    dialog.InitDir = exportStartFolder();
    dialog.lHwnd = owner;
    if (!dialog.ShowSave() || dialog.FileName.isEmpty()) {
        showMessage(appTitle(), QStringLiteral("The Export operation is canceled."), MessageIcon::Critical);
        return;
    }
    const QString fileName = exportFileName(dialog.FileName);
    WaitCursor busy;
    const ExportResult result = exportRecordsToText(fileName);
    busy.release();
    showMessage(appTitle(), result.message, result.ok ? MessageIcon::Information : MessageIcon::Critical);
}

} // namespace dossaro
