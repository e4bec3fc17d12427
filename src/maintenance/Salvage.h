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

// Rebuilds a damaged data file from what can still be read: keeps a copy of it under a new name beside it,
// copies every Records row that can be read into a fresh filing database (the whole table at once; where that
// fails, in ranges of row ids split down to single rows, so the rows after a damaged page are kept), and puts
// the new database in the data file's place in one step. Fails, changing nothing, when the Records table cannot
// be read at all or no row could be read. No connection may be open.
bool salvageDataFile(const DataFilePaths& files, SalvageResult* result, EngineError* error,
                     const ProgressCallback& progress = {});

} // namespace dossaro::maintenance
