#pragma once

#include "BenchData.h"

#include <QString>

namespace dossaro::bench {

// What recording a change for Undo costs, and what its undo takes: the explorer's paste of a copied hanging folder
// into an empty cabinet and the delete of that copy, each recorded beside the same change unrecorded, and the undo of
// each beside that unrecorded change. On the file and (when one was loaded) on the server; the copy and the cabinet go
// again at the end, so that the kept databases end as they began.
void registerUndoBenchmarks(const FilingShape& shape, const QString& programFolder);

} // namespace dossaro::bench
