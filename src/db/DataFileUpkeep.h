#pragma once

#include "db/Database.h"
#include "db/EngineError.h"

#include <QString>

#include <functional>

// The statements of the data file's upkeep: compaction in place, the integrity check, and the copy of what can
// still be read from a damaged filing database into a fresh one. The file handling around them (locks, kept
// copies, temporary files) is the maintenance layer's.
namespace dossaro::upkeep {

// How long the upkeep waits to lock the data file for itself. Another desk commits one transaction after another
// with short gaps between them, and on a busy machine each can last seconds: the ordinary wait of a statement may
// pass without ever meeting the file free, and the user asked for this upkeep.
constexpr int kUpkeepLockWaitMs = 30000;

// Rewrites the database in its own file without free pages (VACUUM in rollback-journal mode): the file keeps its
// identity, other connections can neither read nor write it until the end, and a failure or a crash leaves it as
// it was. No statement of `db` may be running; opened with Engine::openForUpkeep, it waits for others' locks as the
// upkeep does.
bool compactInPlace(Database& db, EngineError* error);
// What compaction is on a server database: the dead rows' room made reusable and the planner's figures renewed
// (VACUUM (ANALYZE) Records), while others go on working. No transaction may be open.
bool compactServerDatabase(Database& db, EngineError* error);

// compactInPlace, updateFileLayout and checkIntegrity refuse a server database with engine_error::FileUpkeepOnly.

// Brings a file written by a version of an older layout (its user_version is below the current schema version) up
// to date, in one transaction that changes the file in place: a version 1 file's indexes that order names are
// rebuilt (an index in another order than the comparison that searches it misses rows that are there), a file
// below version 3 gets the Trash tables, empty, one below version 7 Find's index, built from its rows. `updated` tells
// whether anything was done.
bool updateFileLayout(Database& db, bool* updated, EngineError* error);
// The same on the filing database, opened with the engine's login; on a server, server_schema::updateServerSchema.
bool updateFilingDatabaseLayout(bool* updated, EngineError* error);

// Runs the full integrity check. `problem` is empty for a sound file, else the first problem found.
bool checkIntegrity(Database& db, QString* problem, EngineError* error);
// The engine's quick integrity check: every page, every b-tree's structure and every record's format, in time linear in
// the file's size; what it leaves out is the cross-check of each index against its table, the part that takes the full
// check twenty times as long. `problem` as above.
bool checkQuickly(Database& db, QString* problem, EngineError* error);
bool countRecords(Database& db, qint64* rows, EngineError* error);

// Whether a database file is shorter than its header says, or ends in a partial page: cut off by a full disk or an
// interrupted copy. The engine refuses such a file as a whole.
bool isCutShort(const QString& path);
// Makes a file cut short readable as far as it goes: drops a partial last page and sets the header's page count to
// the pages the file still holds. For a private copy of the damaged file only; `error` gets the system's reason.
bool mendCutShort(const QString& path, QString* error);

// Copies every Records row of the damaged filing database `damaged` that can still be read into the fresh filing
// database `target`: the whole table at once; where that fails, in ranges of row ids split down to single rows, so the
// rows after a damaged page are kept. Numbers given out in `damaged` are not given out again in `target`. The Trash
// tables come along when they can be read whole. Fails when
// the Records table cannot be read at all or no row could be read. `progress` hears 0..100.
bool copyReadableRecords(const QString& target, const QString& damaged, qint64* saved, EngineError* error,
                         const std::function<void(int)>& progress);

} // namespace dossaro::upkeep
