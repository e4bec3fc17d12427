#pragma once

#include <QString>

namespace dossaro::bench {

// The program itself from its splash closing to the first paint of its tree with the owners: the dossaro executable
// started headless on a copy of the generated data files in a program folder of its own (never the user's), its start
// traced to its error output (DOSSARO_TRACE_START). The first start of that folder makes the start's automatic backup
// and is left out; each later start, a day or less after the last, is one round.
void registerStartBenchmarks(const QString& programFolder);

} // namespace dossaro::bench
