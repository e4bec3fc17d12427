#pragma once

#include "maintenance/Progress.h"

#include <QString>

// Upkeep of the data file <base name>.mdb in the program folder. Both routines set up the engine's login from
// the settings first, show nothing and leave the text to show in `message`. The caller closes the database
// before calling; the workgroup file <base name>.mdw is only read.
namespace dossaro {

// Rewrites the data file into a compacted copy, checks it and puts it in the data file's place in one step.
// True on success. On failure the data file is as it was and no temporary file is left.
bool CompactDataFile(const QString& baseName, QString* message, const ProgressCallback& progress = {});

// Checks the data file; a damaged one is rebuilt from the records that can still be read, and kept beside the
// new one under a name the message gives. Then compacts as CompactDataFile does. True when both steps
// succeeded; the message says how many records a rebuilt file kept.
bool RepairDataFile(const QString& baseName, QString* message, const ProgressCallback& progress = {});

} // namespace dossaro
