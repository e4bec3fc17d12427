#pragma once

// A test hook for timing the start from outside: with the environment variable DOSSARO_TRACE_START set, each step
// logs a line "dossaro-start <monotonic milliseconds> <step>" to stderr. Off by default.
namespace dossaro {

bool isStartTraced();
void traceStartStep(const char* step);

} // namespace dossaro
