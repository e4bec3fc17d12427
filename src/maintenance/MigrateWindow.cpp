/*
 * Shows the offer to migrate the previous version's data and carries it out. Now confirms a repeat
 * migration, asks for the old program folder, checks that it holds the old data file, then runs
 * MigrateData behind a cancellable progress dialog and shows each failure it returns. Now writes
 * "4" to MigrateApp after a success or an earlier migration, and "2" otherwise. Later writes "2"
 * only when no migration is recorded. The menu callback runs after each of these writes, when it
 * is set.
 */
#include "maintenance/MigrateWindow.h"
#include "ui_MigrateWindow.h"

#include "core/AppInfo.h"
#include "core/MessageService.h"
#include "core/ProgramFolder.h"
#include "core/Settings.h"
#include "core/WaitCursor.h"
#include "db/DatabaseAccess.h"
#include "maintenance/Migration.h"
#include "maintenance/StartupTasks.h"
#include "ui/FileDialogService.h"
#include "ui/HelpViewer.h"
#include "ui/WindowPlacement.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProgressDialog>

namespace dossaro {

namespace {

const QString kMigrationTitle = QStringLiteral("Migration...");

bool wasMigrated()
{
    const QString value = readSetting(setting::MigrateApp);
    bool number = false;
    // The setting counts as migrated only when, trimmed, it parses as the number 4, as " 4 " or
    // "4.0" do. "2", an empty value or text count as not migrated.
    return !value.isEmpty() && value.trimmed().toDouble(&number) == 4 && number;
}

} // namespace

MigrateWindow::MigrateWindow(std::function<void()> showMenuEntries, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::frmMigrate>()), m_showMenuEntries(std::move(showMenuEntries))
{
    m_ui->setupUi(this);
    m_ui->lblDescription->setText(migrationOfferText());
    adjustSize();
    centreOnScreen(this);
    connect(m_ui->cmdNow, &QPushButton::clicked, this, &MigrateWindow::cmdNow_Click);
    connect(m_ui->cmdLater, &QPushButton::clicked, this, &MigrateWindow::cmdLater_Click);
    connect(m_ui->cmdHelp, &QPushButton::clicked, this, &MigrateWindow::cmdHelp_Click);
}

MigrateWindow::~MigrateWindow() = default;

QString MigrateWindow::helpFilePath()
{
    return programFilePath(QStringLiteral("Migratedsr.hlp"));
}

void MigrateWindow::cmdNow_Click()
{
    const bool migratedBefore = wasMigrated();
    // If the data was migrated before and the answer is not Yes, the window is accepted with the
    // setting unchanged and the menu callback not called.
    if (migratedBefore &&
        showMessage(kMigrationTitle,
                    QStringLiteral("The system has detected that you previously migrated the information from ") +
                        QStringLiteral("Version 2.x to the Current Version.") + kCrLf +
                        QStringLiteral("Do you want to continue?"),
                    MessageIcon::Question, MessageButtons::YesNo) != MessageAnswer::Yes) {
        accept();
        return;
    }
    const QString folder =
        chooseFolder(this, QStringLiteral("Please select a directory where the previous application is installed."));
    // An empty choice leaves the window open with no message, so Now can be pressed again.
    if (folder.isEmpty()) {
        return;
    }
    // The old data file must lie directly in the chosen folder; otherwise the window stays open
    // for another choice.
    if (!QFileInfo(QDir(folder).filePath(kOldDataFileName)).isFile()) {
        showMessage(kMissingFileTitle,
                    QStringLiteral("Unable to find the data file folders.mdb in ") + QDir::toNativeSeparators(folder) +
                        QStringLiteral(". Please select another directory."),
                    MessageIcon::Critical);
        return;
    }
    const bool ok = migrateFrom(folder);
    // A failed migration after an earlier success keeps "4". A first failure records "2", the same
    // value Later writes.
    writeSetting(setting::MigrateApp, ok || migratedBefore ? QStringLiteral("4") : QStringLiteral("2"));
    if (m_showMenuEntries) {
        m_showMenuEntries();
    }
    accept();
}

bool MigrateWindow::migrateFrom(const QString& folder)
{
    WaitCursor busy;
    QProgressDialog progress(QStringLiteral("Migrating the data of the previous version..."), QStringLiteral("Cancel"),
                             0, 100, this);
    progress.setWindowTitle(appTitle());
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(400);
    progress.setAutoClose(false);
    progress.setValue(0);
    MigrationOptions options;
    options.progress = [&progress](int percent) {
        progress.setValue(percent);
    };
    // Asked after every row and while the old file's reader is awaited: the window answers, now and then, so that
    // it is redrawn and the cancel can be pressed whatever the reader does.
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    options.cancelRequested = [&progress, &sinceEvents] {
        // Events are processed at most once every 50 ms, however often the migration polls, so
        // frequent checks do not spend their time redrawing.
        if (sinceEvents.hasExpired(50)) {
            QCoreApplication::processEvents();
            sinceEvents.restart();
        }
        return progress.wasCanceled();
    };
    // The window's own buttons wait until the migration is over.
    const QList<QPushButton*> buttons{m_ui->cmdNow, m_ui->cmdLater, m_ui->cmdHelp};
    for (QPushButton* button : buttons) {
        button->setEnabled(false);
    }
    const MigrationResult result = MigrateData(folder, options);
    for (QPushButton* button : buttons) {
        button->setEnabled(true);
    }
    // reset() closes the dialog, which autoClose off kept open at 100.
    progress.reset();
    busy.release();
    // Insert failures are shown even when the migration ended early. Account failures can appear
    // only after a success, because MigrateData fills them only then.
    for (const QString& failure : result.insertFailures) {
        showMessage(appTitle(), failure, MessageIcon::Critical);
    }
    for (const QString& failure : result.accountFailures) {
        showMessage(accountFailureTitle(), failure, MessageIcon::Critical);
    }
    if (result.ok) {
        showMessage(kMigrationTitle, migrationSuccessText(result), MessageIcon::Information);
    } else {
        // A cancel is reported as information; a read or other failure as an error.
        showMessage(kMigrationTitle, result.message,
                    result.cancelled ? MessageIcon::Information : MessageIcon::Critical);
    }
    return result.ok;
}

void MigrateWindow::cmdLater_Click()
{
    showMessage(kMigrationTitle,
                QStringLiteral("You have chosen not to migrate your data at this time.") + kCrLf +
                    QStringLiteral("If you decided to migrate your data at later time,") +
                    QStringLiteral(" you may do so by selecting the option from the Tool menu."),
                MessageIcon::Information);
    // A recorded migration is left untouched, so an earlier "4" is never overwritten with "2", and
    // the menu callback is not called.
    if (!wasMigrated()) {
        writeSetting(setting::MigrateApp, QStringLiteral("2"));
        if (m_showMenuEntries) {
            m_showMenuEntries();
        }
    }
    reject();
}

void MigrateWindow::cmdHelp_Click()
{
    HelpViewer::showSearch(helpFilePath());
}

} // namespace dossaro
