#pragma once

#include "db/Database.h"
#include "db/EngineError.h"

#include <QString>

#include <functional>

// The statements of a restore from a backup file: what a backup holds, and its content put in place of a filing
// database's, on the file (through a fresh database that the maintenance layer writes into the data file) or on a
// server (rows written in one transaction). The file handling around them is the maintenance layer's.
namespace dossaro::backup_content {

struct BackupSummary
{
    // The layout version the backup was written in (kSchemaVersion or older).
    int layoutVersion = 0;
    // Records rows: every entry of every level.
    qint64 entries = 0;
    qint64 documents = 0;
};

// Reads a backup file, never writing it, and answers whether it can be restored: it opens as a database file, is not
// cut short, passes the engine's full integrity check, holds the required filing tables with every column of ours
// and a database key (a filing database, not another program's file), and its layout version is not newer than this
// program's. The error says why not: engine_error::NotAFilingDatabase, engine_error::SchemaTooNew, or
// engine_error::MaintenanceFailed for a damaged or short file.
bool inspectBackupFile(const QString& path, BackupSummary* summary, EngineError* error);

// The number of Records rows of a database file, read without the integrity check: for listing backups.
bool countEntries(const QString& path, qint64* entries);

// Fills the fresh, empty filing database `target` (today's layout, made with data_files::createFilingDatabase) with
// the content of the backup file `backup`: every filing table the backup holds, by the columns both have, in one
// transaction. Numbers given out stay given out: new rows are numbered past the backup's and past those of the
// database file `replaced` (read if it can be, never written).
bool fillFromBackup(const QString& target, const QString& backup, const QString& replaced, qint64* entries,
                    EngineError* error);

// Replaces the rows of every filing table of the server database `server` with the backup's, in one transaction
// that holds the tables against other writers meanwhile; the server's identities stay past every number given out.
// Checked by a count of each table before the commit. `progress` hears 0..100.
bool restoreServerContent(Database& server, const QString& backup, qint64* entries, EngineError* error,
                          const std::function<void(int)>& progress = {});

} // namespace dossaro::backup_content
