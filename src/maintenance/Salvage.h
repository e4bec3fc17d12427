#pragma once

#include "db/EngineError.h"
#include "maintenance/DataFilePaths.h"
#include "maintenance/Progress.h"

namespace dossaro::maintenance {

enum class DataFileState { Sound, Damaged };

// Opens the data file with the engine's login and checks every page. Damaged: SQLite reports damage while
// opening or checking. False, with the reason, when the login or the database password is refused or the file
// cannot be opened for any other reason; nothing is written.
bool checkIntegrity(const DataFilePaths& files, DataFileState* state, EngineError* error);

struct SalvageResult
{
    qint64 rowsSaved = 0;
    QString damagedCopy;
};

// Rebuilds a damaged data file from what can still be read. Locks the data file exclusively, keeps a copy of it
// under a new name beside it, copies every Records row that can be read into a fresh filing database (see
// upkeep::copyReadableRecords) and writes that into the data file itself, which keeps its links, owner, group and
// mode. The lock lasts from before the copy until the new content is in place, and the data file is not touched
// when it was changed meanwhile by anything that ignores the lock. Fails, changing nothing and keeping nothing,
// when the Records table cannot be read at all or no row could be read. No connection may be open.
bool salvageDataFile(const DataFilePaths& files, SalvageResult* result, EngineError* error,
                     const ProgressCallback& progress = {});

} // namespace dossaro::maintenance
