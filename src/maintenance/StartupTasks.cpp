/*
 * The two tasks run at each start. offerMigration writes the MigrateApp setting, reads it back,
 * opens the migration window only when the stored value is "1", and always shows the migration
 * menu entries. runStartupUpdate runs the database update, guarded by UpdateDb: it backs up first,
 * updates, and records success so later starts skip the update. runStartupTasks calls the two in
 * that order; only a failed backup makes it return false.
 */
#include "maintenance/StartupTasks.h"

#include "core/AppInfo.h"
#include "core/MessageService.h"
#include "core/ProgramFolder.h"
#include "core/Settings.h"
#include "core/WaitCursor.h"
#include "db/DatabaseAccess.h"

#include <QDir>

namespace dossaro {

namespace {

void info(const QString& text)
{
    // Every start-up update message is informational and carries the same title.
    showMessage(startupUpdateTitle(), text, MessageIcon::Information);
}

} // namespace

QString startupUpdateTitle()
{
    return appTitle() + QStringLiteral(" -Updating ...");
}

QString migrationOfferText()
{
    return QStringLiteral("The system has detected that you had an older version of the Dossaro.") + kCrLf +
           QStringLiteral("You may transfer the data from the previous version to the new version.") +
           QStringLiteral(" Transfering the data preserves your previous work, and saves you time and effort from "
                          "manually re-entering") +
           QStringLiteral(" the previously entered information.") + kCrLf + kCrLf +
           QStringLiteral(" You are not required to transfer your data from the previous version.") +
           QStringLiteral(" However, If you decided to migrate your data at later time,") +
           QStringLiteral(" you may do so by selecting the option from the Tool menu.") + kCrLf + kCrLf +
           QStringLiteral(" Do you want to migrate your data to the new version at this time?");
}

void offerMigration(const StartupHooks& hooks)
{
    // The write hook falls back to writeSetting.
    const auto write = hooks.write ? hooks.write : &writeSetting;
    write(setting::MigrateApp, QStringLiteral("3"));
    // Read back: where the store kept an older decision because the write failed, that decision holds.
    const QString decision = readSetting(setting::MigrateApp);
    if (decision == QLatin1String("1") && hooks.showMigrationWindow) {
        hooks.showMigrationWindow();
    }
    // The menu command stays at every start, whatever was decided: a user who said Later, or who brings the
    // previous version's data in later, must still be able to migrate (as the window and the help promise).
    if (hooks.setMigrationEntriesVisible) {
        hooks.setMigrationEntriesVisible(true);
    }
}

bool runStartupUpdate(const StartupHooks& hooks)
{
    const QString state = readSetting(setting::UpdateDb);
    // An empty or "1" value runs the update; any other value, such as the "2" written after a
    // successful update, skips it and returns true.
    if (!state.isEmpty() && state != QLatin1String("1")) {
        return true;
    }
    info(QStringLiteral("The program will need to perform a database update.") + kCrLf +
         QStringLiteral("The data files will be backed up."));
    WaitCursor busy;
    const UpdateBackupResult backup = backupBeforeUpdate(hooks.backup);
    busy.release();
    // The update does not start without a backup, and false tells the caller to end the program.
    if (!backup.ok) {
        info(QStringLiteral("The program was not able to backup the database files."));
        return false;
    }
    info(QStringLiteral("The backup database filename is: ") + backup.name + kCrLf + kCrLf +
         QStringLiteral("It is located in: ") + programFolderForDisplay());

    WaitCursor updating;
    // The test hook's replacement numbers are used when given; otherwise the defaults are.
    const UpdateDataResult update = UpdateData(hooks.numbers ? hooks.numbers : defaultReplacementNumbers());
    updating.release();
    if (!update.message.isEmpty()) {
        showMessage(updateDataTitle(), update.message, MessageIcon::Information);
    }
    // Both success and kNoDataStatus set UpdateDb to "2". A failed update leaves the setting as it
    // was, so the next start backs up and tries again. This path still returns true.
    if (update.ok || update.status == kNoDataStatus) {
        info(QStringLiteral("Update was successful."));
        (hooks.write ? hooks.write : &writeSetting)(setting::UpdateDb, QStringLiteral("2"));
    } else {
        info(QStringLiteral("The program was not able to update the database files."));
    }
    return true;
}

bool runStartupTasks(const StartupHooks& hooks)
{
    // Migration comes first, so the update does not depend on what the user decided there.
    offerMigration(hooks);
    return runStartupUpdate(hooks);
}

} // namespace dossaro
