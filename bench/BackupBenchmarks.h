#pragma once

#include <QString>

namespace dossaro::bench {

// The automatic backup the exit makes (snapshot, integrity check of the copy, naming, rotation) beside its parts and
// its floor, a plain copy of the data file's bytes. Every copy goes into a folder of its own that is emptied after
// each round.
void registerBackupBenchmarks(const QString& programFolder);

} // namespace dossaro::bench
