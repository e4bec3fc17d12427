#pragma once

#include "maintenance/Backup.h"
#include "maintenance/DatabaseUpdate.h"

#include <functional>

// The two tasks of every start, run after the data files were found and before the tree is filled: the decision
// about the offer to migrate version-2 data ("MigrateApp"; the menu command to migrate stays available whatever it
// says), then the one-time database update ("UpdateDb"), which first copies the data file in the program folder.
// They show their messages through the message service.
namespace dossaro {

struct StartupHooks
{
    // Shows or hides the menu entries that start a migration; the start only ever shows them.
    std::function<void(bool visible)> setMigrationEntriesVisible;
    // Shows the migration window modally; the start goes on when it closes.
    std::function<void()> showMigrationWindow;
    // Writes a setting; writeSetting when unset. Tests make it fail.
    std::function<int(const QString& valueName, const QString& value)> write;
    // For tests: the backup copy's version and clock, and the update's replacement numbers.
    BackupOptions backup;
    ReplacementNumbers numbers;
};

// The title of the start-up update's messages: the program title and " -Updating ...".
QString startupUpdateTitle();

// The migration window's description: what a migration does and the question whether to migrate now.
QString migrationOfferText();

void offerMigration(const StartupHooks& hooks);
// False when the program has to end: the backup copy could not be made and the database was not touched.
bool runStartupUpdate(const StartupHooks& hooks);

// Both, in that order; false when the program has to end.
bool runStartupTasks(const StartupHooks& hooks);

} // namespace dossaro
