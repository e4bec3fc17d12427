#pragma once

#include "BenchData.h"
#include "SummaryReporter.h"

#include <QString>

#include <vector>

namespace dossaro::bench {

// Every user command not timed elsewhere, each beside the raw statements that read or write the same rows, on the
// file. Runs on an owner of its own, made from copies of the generated rows (about a tenth of the documents in one
// cabinet, a hundredth in one hanging folder) and taken out again at the end.
void registerLatencyBenchmarks(const FilingShape& shape, const QString& programFolder);

// Compact of the file beside a plain VACUUM. Registered before every other benchmark: the undo list keeps its scratch
// file open once a change was recorded, and compacting refuses to start while any database is open.
void registerCompactBenchmarks(const QString& programFolder);

// Takes the owner of the latency figures out of the data file again.
void removeLatencyOwner();

// The latency table's lines: each command with its floor, the figures of the other benchmarks included.
std::vector<LatencyLine> latencyLines(const FilingShape& shape);

} // namespace dossaro::bench
