#pragma once

#include "maintenance/Progress.h"

#include <QString>

// Upkeep of the data file <base name>.mdb in the program folder. Both routines set up the engine's login from
// the settings first, show nothing and leave the text to show in `message`. The caller closes the database
// before calling; the workgroup file <base name>.mdw is only read.
namespace dossaro {

// Compacts the data file in place; other connections wait meanwhile and none of their commits is lost. True on
// success. On failure the data file is as it was and no temporary file is left.
bool CompactDataFile(const QString& baseName, QString* message, const ProgressCallback& progress = {});

// Compacts the filing database in use: on a server, the server's own upkeep (the program folder's file is not
// touched); otherwise CompactDataFile.
bool compactFilingDatabase(const QString& baseName, QString* message, const ProgressCallback& progress = {});

// Checks the data file; a damaged one is rebuilt, in its own file, from the records that can still be read, and a
// copy of it is kept beside it under a name the message gives. Then compacts as CompactDataFile does. True when both
// steps succeeded; the message says how many records a rebuilt file kept.
bool RepairDataFile(const QString& baseName, QString* message, const ProgressCallback& progress = {});

// For the program's start: deletes the temporary files an interrupted compaction or repair may have left and takes
// from each kept damaged file every permission its data file does not grant.
void tidyUpkeepLeftovers(const QString& baseName);

} // namespace dossaro
