#pragma once

#include "db/EngineError.h"
#include "maintenance/DataFilePaths.h"
#include "maintenance/Progress.h"

namespace dossaro::maintenance {

// Compacts the data file in place, opened with the engine's login (a refused login fails like any open): the file
// keeps its identity (links, owner, group, mode), other connections can neither read nor write it until the end, so
// no commit of theirs is lost, and every failure or crash leaves it as it was. The workgroup file is only read. No
// connection may be open.
bool runCompaction(const DataFilePaths& files, EngineError* error, const ProgressCallback& progress = {});

// Whether a database file opens with the engine's login and passes the full integrity check; the number of
// its Records rows. The connection is closed again before it returns.
bool checkSoundDatabase(const QString& path, qint64* rows, EngineError* error);

} // namespace dossaro::maintenance
