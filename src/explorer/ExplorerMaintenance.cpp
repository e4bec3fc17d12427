/*
 * Drives the explorer's database maintenance: the start-up checks, the repair offer after a failed
 * open, and the menu commands, each asking, showing progress and reporting around a routine of the
 * maintenance layer that works on the database named by kDataBaseName. After a command that
 * replaced or refilled the file, the host rebuilds the tree on the node captured before the work.
 * Where the program has to end, the host is asked for the exit, with fault true after failed
 * data-file checks or start-up tasks and after every repair offer. The hook lambdas capture this,
 * so they must not outlive it.
 */
#include "explorer/ExplorerMaintenance.h"

#include "core/AppInfo.h"
#include "core/EntryCode.h"
#include "core/MessageService.h"
#include "core/ProgramFolder.h"
#include "core/WaitCursor.h"
#include "db/ChangeJournal.h"
#include "db/DataFileUpkeep.h"
#include "db/Database.h"
#include "db/DatabaseAccess.h"
#include "maintenance/AutoBackup.h"
#include "maintenance/CompactRepair.h"
#include "maintenance/DatabaseConnectionWindow.h"
#include "maintenance/MaintenanceCommands.h"
#include "maintenance/MigrateWindow.h"
#include "maintenance/RestoreWindow.h"
#include "maintenance/ServerConnection.h"
#include "maintenance/ServerCopyCommands.h"
#include "maintenance/StartupTasks.h"
#include "maintenance/TrashUpkeep.h"

#include <QAction>
#include <QInputDialog>
#include <QProgressDialog>

namespace dossaro {

namespace {

const QString kDataBaseName = QStringLiteral("Dossaros");

// The access error text: the engine's description in parentheses, then where the data files must
// be and the rights the directory needs, naming programFolderForDisplay's folder twice.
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
    // A null cancel text leaves the dialog without a Cancel button. It appears only once the work
    // is expected to take longer than 400 ms, and with autoClose off it stays up at 100 until
    // reset closes it.
    QProgressDialog dialog(label, QString(), 0, 100, parent);
    dialog.setWindowTitle(appTitle());
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(400);
    dialog.setAutoClose(false);
    dialog.setValue(0);
    // The routine reports percentages through the callback; on a modal dialog setValue also
    // processes events, so the dialog repaints while the work runs.
    const bool ok = work([&dialog](int percent) { dialog.setValue(percent); });
    dialog.reset();
    return ok;
}

} // namespace

ExplorerMaintenance::ExplorerMaintenance(ExplorerMaintenanceHost* host, QWidget* window, QAction* migrateEntry,
                                         QAction* migrateSeparator)
    : m_host(host), m_window(window), m_migrateEntry(migrateEntry), m_migrateSeparator(migrateSeparator)
{}

bool ExplorerMaintenance::startUp()
{
    // The server check may ask for a password or show the connection window through the hooks.
    // placeChanged is called before its outcome is looked at, so the host learns the place even
    // when the program then ends.
    const ServerStart place = checkServerAtStart(serverStartHooks());
    m_host->placeChanged();
    if (place == ServerStart::Exit) {
        // Exit with fault false, unlike the failed checks of this computer's file below.
        m_host->requestExit(false);
        return false;
    }
    if (place == ServerStart::Server) {
        // The data-file checks, the tidying, the re-indexing and the one-time update (which copies the data file
        // first) concern this computer's file; the migration stays on the menu.
        startupHooks().setMigrationEntriesVisible(true);
        // A non-empty text names what the layout update needs; it is only shown, and the start
        // goes on.
        const QString layoutProblem = updateServerLayout();
        if (!layoutProblem.isEmpty()) {
            showMessage(appTitle(), layoutProblem, MessageIcon::Warning);
        }
        automaticBackupAtStart();
        purgeOldTrash();
        return true;
    }
    WaitCursor busy;
    // Failed data-file checks end the start before anything else touches the file, with fault
    // true.
    if (!checkDataFiles()) {
        m_host->requestExit(true);
        return false;
    }
    tidyUpkeepLeftovers(kDataBaseName);
    // A file of an older layout is brought up to date before anything reads it: indexes written in another name
    // order miss rows, and a delete needs the Trash tables. Where it cannot be written, the tree's own read reports
    // what is wrong.
    bool updated = false;
    // Whether it changed the layout, kept in updated, is not looked at here.
    upkeep::updateFilingDatabaseLayout(&updated, nullptr);
    // The wait cursor goes before the start-up tasks, which may show windows, such as the
    // migration window, through the hooks.
    busy.release();
    if (!runStartupTasks(startupHooks())) {
        m_host->requestExit(true);
        return false;
    }
    automaticBackupAtStart();
    purgeOldTrash();
    tellRefusedCodePrefix();
    return true;
}

void ExplorerMaintenance::tellRefusedCodePrefix()
{
    QString refusal;
    entry_code::configuredPrefix(&refusal);
    if (!refusal.isEmpty()) {
        showMessage(appTitle(), refusal, MessageIcon::Warning);
    }
}

void ExplorerMaintenance::automaticBackupAtStart()
{
    const QString lastExit = takeBackupProblem();
    if (!lastExit.isEmpty()) {
        showMessage(autoBackupTitle(), QStringLiteral("At the last exit: ") + lastExit, MessageIcon::Warning);
    }
    if (!isAutomaticBackupDue()) {
        return;
    }
    WaitCursor busy;
    const AutoBackupResult result = makeAutomaticBackup();
    // The start goes on whatever happened; the user hears of it without being stopped.
    if (!result.ok) {
        m_host->showStatus(result.message);
    }
}

void ExplorerMaintenance::reportDatabaseFailure(const EngineError& error)
{
    // Repairing mends a damaged file only; a refused login or an unreadable account store needs the user's hand.
    if (isDamagedFileError(error)) {
        offerRepair(error.description);
        return;
    }
    // Any failure other than a damaged file shows the access text with the exit notice and asks
    // for the exit with fault false.
    showMessage(appTitle(),
                accessFailureText(error.description) + kCrLf + kCrLf + QStringLiteral("Program exiting...."),
                MessageIcon::Critical);
    m_host->requestExit(false);
}

void ExplorerMaintenance::compact()
{
    const QString title = appTitle() + QStringLiteral(" - Compacting the database.");
    // The same title heads both the question and the result; compactFilingDatabase runs behind the
    // progress dialog.
    runMaintenance(title, QStringLiteral("You selected to compact the database."), title,
                   QStringLiteral("Compacting the database..."), &compactFilingDatabase);
}

void ExplorerMaintenance::repair()
{
    runMaintenance(appTitle() + QStringLiteral(" - Repairing the database."),
                   QStringLiteral("You selected to repair the database."),
                   appTitle() + QStringLiteral(" - Repairing Database."), QStringLiteral("Repairing the database..."),
                   &RepairDataFile);
}

void ExplorerMaintenance::backup()
{
    BackupDatabase(m_window, QStringLiteral("dossaros"), QStringLiteral("dossaros"));
}

void ExplorerMaintenance::exportToText()
{
    ExportToText(m_window);
}

void ExplorerMaintenance::importFolders()
{
    if (ImportFolders(m_window)) {
        // Only an import that returns true refills the tree, on the node selected before.
        m_host->refreshTreeAsRead(m_host->currentNodeKey());
    }
}

void ExplorerMaintenance::copyToServer()
{
    CopyToServer(m_window);
}

void ExplorerMaintenance::copyFromServer()
{
    CopyFromServer(m_window);
}

void ExplorerMaintenance::restoreFromBackup()
{
    // The key is taken before the restore window opens, since the restore replaces the rows the
    // tree shows.
    const QString key = m_host->currentNodeKey();
    RestoreWindow window(m_window);
    if (window.exec() == QDialog::Accepted) {
        // The undo steps name rows the restore has replaced.
        change_journal::clear();
        m_host->refreshTreeAsRead(key);
    }
}

void ExplorerMaintenance::migrate()
{
    startupHooks().showMigrationWindow();
    m_host->refreshTreeAsRead(m_host->currentNodeKey());
}

void ExplorerMaintenance::changeConnection()
{
    if (showConnectionWindow()) {
        m_host->placeChanged();
        m_host->refreshTreeAsRead(m_host->currentNodeKey());
    }
}

bool ExplorerMaintenance::showConnectionWindow()
{
    DatabaseConnectionWindow window(m_window);
    return window.exec() == QDialog::Accepted;
}

void ExplorerMaintenance::runMaintenance(const QString& questionTitle, const QString& question,
                                         const QString& resultTitle, const QString& progressLabel,
                                         bool (*routine)(const QString&, QString*, const ProgressCallback&))
{
    // Anything but Yes leaves the database untouched and the tree as it is.
    if (showMessage(questionTitle, question + kCrLf + QStringLiteral("Continue?"), MessageIcon::Question,
                    MessageButtons::YesNo) != MessageAnswer::Yes) {
        return;
    }
    // Captured before the routine runs, since the refresh after it needs the node that was
    // selected.
    const QString key = m_host->currentNodeKey();
    QString message;
    const bool ok = runWithProgress(m_window, progressLabel, [&](const ProgressCallback& progress) {
        return routine(kDataBaseName, &message, progress);
    });
    // The routine's message is shown either way, as information on success and as a critical error
    // on failure.
    showMessage(resultTitle, message, ok ? MessageIcon::Information : MessageIcon::Critical);
    // The file was replaced: the tree shows it anew, on the same node, in the database's order.
    m_host->refreshTreeAsRead(key);
}

void ExplorerMaintenance::offerRepair(const QString& description)
{
    const QString title = appTitle() + QStringLiteral(" - Repairing the database.");
    const QString question = accessFailureText(description) + kCrLf + kCrLf +
                             QStringLiteral("The program will make an attempt to repair the database.") + kCrLf +
                             kCrLf + QStringLiteral("Continue?");
    // Declining the repair leaves only the exit notice; both paths end in requestExit(true).
    QString message = QStringLiteral("Program exiting....");
    if (showMessage(title, question, MessageIcon::Question, MessageButtons::YesNo) == MessageAnswer::Yes) {
        QString repairMessage;
        const bool repaired = runWithProgress(
            m_window, QStringLiteral("Repairing the database..."),
            [&](const ProgressCallback& progress) { return RepairDataFile(kDataBaseName, &repairMessage, progress); });
        message = repairOfferReport(question, repairMessage, repaired);
    }
    showMessage(title, message, MessageIcon::Critical);
    m_host->requestExit(true);
}

StartupHooks ExplorerMaintenance::startupHooks()
{
    StartupHooks hooks;
    hooks.setMigrationEntriesVisible = [this](bool visible) {
        m_migrateEntry->setVisible(visible);
        m_migrateSeparator->setVisible(visible);
    };
    // The second hook captures a copy of the first, so the migration window can show the two
    // entries again through its callback even after hooks itself is copied or gone.
    hooks.showMigrationWindow = [this, show = hooks.setMigrationEntriesVisible] {
        MigrateWindow window([show] { show(true); }, m_window);
        window.exec();
    };
    return hooks;
}

ServerStartHooks ExplorerMaintenance::serverStartHooks()
{
    ServerStartHooks hooks;
    // Cancelling the prompt gives nullopt, which the server check gets in place of a password; an
    // accepted empty field gives an empty string.
    hooks.askPassword = [this](const QString& text) -> std::optional<QString> {
        QInputDialog prompt(m_window);
        prompt.setObjectName(QStringLiteral("dlgServerPassword"));
        prompt.setWindowTitle(serverStartTitle());
        prompt.setLabelText(text + QStringLiteral("\n\nPassword (kept until the program ends):"));
        prompt.setTextEchoMode(QLineEdit::Password);
        if (prompt.exec() != QDialog::Accepted) {
            return std::nullopt;
        }
        return prompt.textValue();
    };
    hooks.showConnectionWindow = [this] {
        return showConnectionWindow();
    };
    return hooks;
}

QString repairOfferReport(const QString& question, QString repairMessage, bool repaired)
{
    QString message = question;
    // What the repair saved, and where a damaged file was kept, is news the user must not miss. Its own closing line
    // break would add a blank line to the one put before the next paragraph.
    while (repairMessage.endsWith(QLatin1Char('\n')) || repairMessage.endsWith(QLatin1Char('\r'))) {
        repairMessage.chop(1);
    }
    if (!repairMessage.isEmpty()) {
        message += kCrLf + kCrLf + repairMessage;
    }
    if (repaired) {
        message += kCrLf + kCrLf + QStringLiteral("You need to restart the application.");
    }
    return message + kCrLf + kCrLf + QStringLiteral("Program exiting....");
}

} // namespace dossaro
