#pragma once

#include <QString>

namespace dossaro::bench {

// File > Import of 100,000 document rows from comma-separated values (read, checked, written in one transaction and
// recorded for Undo) under an owner of its own, beside a raw insert of the same rows; the owner goes again after each
// round, so that the kept database ends as it began.
void registerImportBenchmarks(const QString& programFolder);

} // namespace dossaro::bench
