#pragma once

#include "db/RecordMigration.h"
#include "db/jet/JetReader.h"
#include "maintenance/Progress.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Migration of the previous version's data: the file folders.mdb of that version's program folder, the old engine's
// file or an SQLite file with the same Records table, is added to the filing database, and every folder owner gets
// an account. Shows nothing; the caller shows the result's messages.
namespace dossaro {

inline const QString kOldDataFileName = QStringLiteral("folders.mdb");

struct MigrationOptions
{
    ProgressCallback progress;
    // Asked after every old row; true stops the migration and leaves the database as it was.
    std::function<bool()> cancelRequested;
};

struct MigrationResult
{
    // The whole table was read and added.
    bool ok = false;
    bool cancelled = false;
    // Why the migration ended early, when it did.
    QString message;
    // Inserts the database refused, one text each (the rest of their rows was skipped).
    QStringList insertFailures;
    // Accounts that could not be made, one text per folder owner.
    QStringList accountFailures;
};

// The rows of an old-engine Records table, its columns found by name; dates come as "mm/dd/yyyy". False when one of
// the five name columns is missing.
bool oldRecordsFromTable(const jet::JetTable& table, QList<OldRecord>* rows, EngineError* error);

// The rows of the Records table of `path`, whichever engine wrote it.
bool readPreviousVersionRecords(const QString& path, QList<OldRecord>* rows, EngineError* error);

MigrationResult MigrateData(const QString& folder, const MigrationOptions& options = {});

// The title and text of a failed account.
QString accountFailureTitle();
QString accountFailureText(const EngineError& error);

} // namespace dossaro
