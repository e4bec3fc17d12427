#pragma once

#include <QString>

namespace dossaro::bench {

// Each search type of Find beside the raw SQLite LIKE scan of the same column, the results list's fill, and the
// delete of 10,000 selected rows beside one raw DELETE of the same rows.
void registerFindBenchmarks(const QString& programFolder);

} // namespace dossaro::bench
