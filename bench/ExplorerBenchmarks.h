#pragma once

#include "BenchData.h"

#include <QString>

namespace dossaro::bench {

// The explorer's operations on the generated data, each registered beside the raw query or walk that
// returns the same rows; the names are the ones the summary pairs up. DOSSARO_HOME must already point at
// `programFolder`, and a QApplication must exist before the benchmarks run.
void registerExplorerBenchmarks(const FilingShape& shape, const QString& programFolder);

} // namespace dossaro::bench
