#pragma once

#include <QString>

namespace dossaro::bench {

// Each search type of Find beside the raw SQLite LIKE scan of the same column, and the results list's fill.
void registerFindBenchmarks(const QString& programFolder);

} // namespace dossaro::bench
