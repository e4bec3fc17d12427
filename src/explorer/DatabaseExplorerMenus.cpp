// The explorer's menu items that are not tree or list commands: preferences, view toggles, help, the
// maker's pages, the about box and database maintenance.

#include "explorer/DatabaseExplorer.h"
#include "ui_DatabaseExplorer.h"

#include "core/AppInfo.h"
#include "core/MessageService.h"
#include "core/ProgramFolder.h"
#include "core/Settings.h"
#include "core/WaitCursor.h"
#include "db/DatabaseAccess.h"
#include "find/FindWindow.h"
#include "maintenance/CompactRepair.h"
#include "maintenance/MaintenanceCommands.h"
#include "maintenance/MigrateWindow.h"
#include "maintenance/StartupTasks.h"
#include "ui/AboutBox.h"
#include "ui/HelpViewer.h"

#include <QProgressDialog>
#include <QToolBar>

namespace dossaro {

namespace {

const QString kDataBaseName = QStringLiteral("Dossaros");

QString accessFailureText(const QString& description)
{
    const QString folder = programFolderForDisplay();
    return QStringLiteral("The Program encountered an error while accessing the database ") + QStringLiteral("(") +
           description + QStringLiteral(").") + kCrLf + kCrLf +
           QStringLiteral("Make sure that the database files exist in ") + folder + QStringLiteral(". ") +
           QStringLiteral("Also make sure that you have permissions to read, write, and modify the directory ") +
           folder + QStringLiteral(".");
}

// Runs a long maintenance routine behind a progress dialog that cannot be cancelled: a half-done
// compaction is no state to leave the file in.
bool runWithProgress(QWidget* parent, const QString& label, const std::function<bool(const ProgressCallback&)>& work)
{
    WaitCursor busy;
    QProgressDialog dialog(label, QString(), 0, 100, parent);
    dialog.setWindowTitle(appTitle());
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(400);
    dialog.setAutoClose(false);
    dialog.setValue(0);
    const bool ok = work([&dialog](int percent) { dialog.setValue(percent); });
    dialog.reset();
    return ok;
}

} // namespace

void DatabaseExplorer::connectMenus()
{
    for (QAction* item : {m_ui->mnuExit, m_ui->mnuToolbar, m_ui->mnuStatusbar, m_ui->mnuAddMoreData,
                          m_ui->mnuPlayKAVRASound, m_ui->mnuPreserveLookAndFeel, m_ui->mnuContents, m_ui->mnuSearch,
                          m_ui->mnuHowToUseHelp, m_ui->mnuRateThisSoftware, m_ui->mnuVisitKAVRADezi,
                          m_ui->mnuemailsupport, m_ui->mnuAbout, m_ui->mnuCompactDatabase, m_ui->mnuRepairDatabase,
                          m_ui->mnuBackupDatabase, m_ui->mnuExportDatabase, m_ui->mnuMigrateFromVersion2ToVersion3}) {
        item->setEnabled(true);
    }
    connect(m_ui->mnuExit, &QAction::triggered, this, &DatabaseExplorer::exitRequested);
    connect(m_ui->mnuContents, &QAction::triggered, this, &DatabaseExplorer::mnuContents_Click);
    connect(m_ui->mnuSearch, &QAction::triggered, this, &DatabaseExplorer::mnuSearch_Click);
    connect(m_ui->mnuHowToUseHelp, &QAction::triggered, this, &DatabaseExplorer::mnuHowToUseHelp_Click);
    connect(m_ui->mnuRateThisSoftware, &QAction::triggered, this, &DatabaseExplorer::mnuRateThisSoftware_Click);
    connect(m_ui->mnuVisitKAVRADezi, &QAction::triggered, this, &DatabaseExplorer::mnuVisitKAVRADezi_Click);
    connect(m_ui->mnuemailsupport, &QAction::triggered, this, &DatabaseExplorer::mnuemailsupport_Click);
    connect(m_ui->mnuAbout, &QAction::triggered, this, &DatabaseExplorer::mnuAbout_Click);
    connect(m_ui->mnuFindFiles, &QAction::triggered, this, &DatabaseExplorer::mnuFindFiles_Click);
    connect(m_ui->mnuCompactDatabase, &QAction::triggered, this, &DatabaseExplorer::mnuCompactDatabase_Click);
    connect(m_ui->mnuRepairDatabase, &QAction::triggered, this, &DatabaseExplorer::mnuRepairDatabase_Click);
    connect(m_ui->mnuBackupDatabase, &QAction::triggered, this, &DatabaseExplorer::mnuBackupDatabase_Click);
    connect(m_ui->mnuExportDatabase, &QAction::triggered, this, &DatabaseExplorer::mnuExportDatabase_Click);
    connect(m_ui->mnuMigrateFromVersion2ToVersion3, &QAction::triggered, this,
            &DatabaseExplorer::mnuMigrateFromVersion2ToVersion3_Click);
    m_ui->mnuToolbar->setChecked(true);
    m_ui->mnuStatusbar->setChecked(true);
    connect(m_ui->mnuToolbar, &QAction::toggled, m_ui->Toolbar1, &QWidget::setVisible);
    // The toolbar can also be hidden from its own context menu: the item follows it.
    connect(m_ui->Toolbar1, &QToolBar::visibilityChanged, m_ui->mnuToolbar, &QAction::setChecked);
    connect(m_ui->mnuStatusbar, &QAction::toggled, m_ui->StatusBar1, &QWidget::setVisible);
}

void DatabaseExplorer::connectPreference(QAction* item, const QString& settingName)
{
    const QSignalBlocker block(item);
    item->setChecked(ensureSwitchDefault(settingName));
    disconnect(item, &QAction::toggled, this, nullptr);
    connect(item, &QAction::toggled, this, [settingName](bool checked) {
        writeSetting(settingName, checked ? QStringLiteral("True") : QStringLiteral("False"));
    });
}

void DatabaseExplorer::mnuContents_Click()
{
    HelpViewer::showContents(m_helpFilePath.isEmpty() ? HelpViewer::programHelpFilePath() : m_helpFilePath);
}

void DatabaseExplorer::helpOnThisWindow()
{
    HelpViewer::showTopic(m_helpFilePath.isEmpty() ? HelpViewer::programHelpFilePath() : m_helpFilePath,
                          kExplorerHelpTopic);
}

void DatabaseExplorer::mnuSearch_Click()
{
    HelpViewer::showSearch(m_helpFilePath.isEmpty() ? HelpViewer::programHelpFilePath() : m_helpFilePath);
}

void DatabaseExplorer::mnuHowToUseHelp_Click()
{
    HelpViewer::showHelpOnHelp(m_helpFilePath.isEmpty() ? HelpViewer::programHelpFilePath() : m_helpFilePath);
}

void DatabaseExplorer::mnuRateThisSoftware_Click()
{
    openWebPage(ratePageUrl());
}

void DatabaseExplorer::mnuVisitKAVRADezi_Click()
{
    openWebPage(homePageUrl());
}

void DatabaseExplorer::mnuemailsupport_Click()
{
    openSupportMail();
}

void DatabaseExplorer::mnuAbout_Click()
{
    showAboutBox(this);
}

void DatabaseExplorer::mnuFindFiles_Click()
{
    // Find may rename or delete entries: the tree is rebuilt and the node reselected afterwards.
    const QString key = currentNodeKey();
    FindWindow::showModal(this);
    refreshTree(key);
}

void DatabaseExplorer::mnuCompactDatabase_Click()
{
    const QString title = appTitle() + QStringLiteral(" - Compacting the database.");
    runMaintenance(title, QStringLiteral("You selected to compact the database."), title,
                   QStringLiteral("Compacting the database..."), &CompactDataFile);
}

void DatabaseExplorer::mnuRepairDatabase_Click()
{
    runMaintenance(appTitle() + QStringLiteral(" - Repairing the database."),
                   QStringLiteral("You selected to repair the database."),
                   appTitle() + QStringLiteral(" - Repairing Database."), QStringLiteral("Repairing the database..."),
                   &RepairDataFile);
}

void DatabaseExplorer::mnuBackupDatabase_Click()
{
    BackupDatabase(this, QStringLiteral("dossaros"), QStringLiteral("dossaros"));
}

void DatabaseExplorer::mnuExportDatabase_Click()
{
    ExportToText(this);
}

void DatabaseExplorer::runMaintenance(const QString& questionTitle, const QString& question, const QString& resultTitle,
                                      const QString& progressLabel,
                                      bool (*routine)(const QString&, QString*, const ProgressCallback&))
{
    if (showMessage(questionTitle, question + kCrLf + QStringLiteral("Continue?"), MessageIcon::Question,
                    MessageButtons::YesNo) != MessageAnswer::Yes) {
        return;
    }
    const QString key = currentNodeKey();
    QString message;
    const bool ok = runWithProgress(this, progressLabel, [&](const ProgressCallback& progress) {
        return routine(kDataBaseName, &message, progress);
    });
    showMessage(resultTitle, message, ok ? MessageIcon::Information : MessageIcon::Critical);
    // The file was replaced: the tree shows it anew, on the same node, in the database's order.
    refreshTree(key, {}, Siblings::AsRead);
}

void DatabaseExplorer::reportDatabaseFailure(const EngineError& error)
{
    // Repairing mends a damaged file only; a refused login or an unreadable account store needs the user's hand.
    if (isDamagedFileError(error)) {
        offerRepair(error.description);
        return;
    }
    showMessage(appTitle(),
                accessFailureText(error.description) + kCrLf + kCrLf + QStringLiteral("Program exiting...."),
                MessageIcon::Critical);
    Q_EMIT exitRequested();
}

StartupHooks DatabaseExplorer::startupHooks()
{
    StartupHooks hooks;
    hooks.setMigrationEntriesVisible = [this](bool visible) {
        m_ui->mnuMigrateFromVersion2ToVersion3->setVisible(visible);
        m_ui->mnuSepOption->setVisible(visible);
    };
    hooks.showMigrationWindow = [this, show = hooks.setMigrationEntriesVisible] {
        MigrateWindow window([show] { show(true); }, this);
        window.exec();
    };
    return hooks;
}

void DatabaseExplorer::mnuMigrateFromVersion2ToVersion3_Click()
{
    startupHooks().showMigrationWindow();
    refreshTree(currentNodeKey(), {}, Siblings::AsRead);
}

void DatabaseExplorer::tidyMaintenanceLeftovers()
{
    tidyUpkeepLeftovers(kDataBaseName);
}

void DatabaseExplorer::offerRepair(const QString& description)
{
    const QString title = appTitle() + QStringLiteral(" - Repairing the database.");
    const QString question = accessFailureText(description) + kCrLf + kCrLf +
                             QStringLiteral("The program will make an attempt to repair the database.") + kCrLf +
                             kCrLf + QStringLiteral("Continue?");
    QString message;
    if (showMessage(title, question, MessageIcon::Question, MessageButtons::YesNo) == MessageAnswer::Yes) {
        QString repairMessage;
        const bool repaired =
            runWithProgress(this, QStringLiteral("Repairing the database..."), [&](const ProgressCallback& progress) {
                return RepairDataFile(kDataBaseName, &repairMessage, progress);
            });
        message = question;
        // What the repair saved, and where a damaged file was kept, is news the user must not miss. Its own
        // closing line break would add a blank line to the one put before the next paragraph.
        while (repairMessage.endsWith(QLatin1Char('\n')) || repairMessage.endsWith(QLatin1Char('\r'))) {
            repairMessage.chop(1);
        }
        if (!repairMessage.isEmpty()) {
            message += kCrLf + kCrLf + repairMessage;
        }
        if (repaired) {
            message += kCrLf + kCrLf + QStringLiteral("You need to restart the application.");
        }
        message += kCrLf + kCrLf + QStringLiteral("Program exiting....");
    } else {
        message = QStringLiteral("Program exiting....");
    }
    showMessage(title, message, MessageIcon::Critical);
    m_faultExit = true;
    Q_EMIT exitRequested();
}

} // namespace dossaro
