#pragma once

#include "db/RecordMigration.h"
#include "db/jet/JetReader.h"
#include "maintenance/Progress.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

// Migration of the previous version's data: the file folders.mdb of that version's program folder, the old engine's
// file or an SQLite file with the same Records table, is added to the filing database, and every folder owner gets
// an account. Shows nothing; the caller shows the result's messages.
namespace dossaro {

inline const QString kOldDataFileName = QStringLiteral("folders.mdb");

struct MigrationOptions
{
    ProgressCallback progress;
    // Asked after every old row and account, and while the old file's reader is awaited; true stops the migration
    // and leaves the database and the account store as they were.
    std::function<bool()> cancelRequested;
    // How the old engine's files are read; the cancel above is added.
    jet::ReaderOptions reader;
    MigrationLimits limits;
    // Empty: the numbers of the start-up update.
    ReplacementNumbers numbers;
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
    // Document dates that could not be read, with the number of rows that held each; those came without a date.
    QMap<QString, int> unreadableDates;
};

// Where the previous version's eight columns sit among an old-engine table's columns, found by name (letter case
// ignored); -1 for a missing one. False when one of the five name columns is missing.
using OldColumns = std::array<int, 8>;
bool findOldColumns(const QStringList& columns, OldColumns* found, EngineError* error);
RecordRow oldRecordFromValues(const QStringList& values, const OldColumns& columns);

// The Records table of `path`, whichever engine wrote it.
std::unique_ptr<OldRecordSource> openPreviousVersionRecords(const QString& path, const jet::ReaderOptions& reader,
                                                            EngineError* error);

MigrationResult MigrateData(const QString& folder, const MigrationOptions& options = {});

// The message of a migration that succeeded: "Migration was successful.", then the dates it could not read.
QString migrationSuccessText(const MigrationResult& result);

// The title and text of a failed account.
QString accountFailureTitle();
QString accountFailureText(const EngineError& error);

} // namespace dossaro
