#pragma once

#include <QString>

namespace dossaro::bench {

// Printing beside the raw queries that return the same rows: 10 000 document labels and a 1 000-page document
// index report, each read, laid out and written to PDF. The rows live in a program folder of their own. Also a
// document index with a 100 000-character comment and the fullest label page a definition may ask for.
void registerPrintBenchmarks();

} // namespace dossaro::bench
