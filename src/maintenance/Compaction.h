#pragma once

#include "db/EngineError.h"
#include "maintenance/DataFilePaths.h"
#include "maintenance/Progress.h"

namespace dossaro::maintenance {

// Writes a compacted copy of the data file (opened with the engine's login, so a refused login fails like any
// open), checks the copy and puts it in the data file's place in one step. The workgroup file is only read.
// Every failure leaves the data file as it was and deletes the copy. No connection may be open.
bool runCompaction(const DataFilePaths& files, EngineError* error, const ProgressCallback& progress = {});

// Whether a database file opens with the engine's login and passes the full integrity check; the number of
// its Records rows. The connection is closed again before it returns.
bool checkSoundDatabase(const QString& path, qint64* rows, EngineError* error);

} // namespace dossaro::maintenance
