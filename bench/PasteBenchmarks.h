#pragma once

#include "BenchData.h"

#include <QString>

namespace dossaro::bench {

// The explorer's paste of a copied hanging folder with its file folders and documents into an empty cabinet, on the
// file and (when one was loaded) on the server, each beside one raw INSERT … SELECT of the same rows. The pasted rows
// go again after every round and the cabinet at the end, so that the kept databases end as they began.
void registerPasteBenchmarks(const FilingShape& shape, const QString& programFolder);

} // namespace dossaro::bench
