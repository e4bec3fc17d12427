/*
 * Writes timestamped start-up steps to stderr only when DOSSARO_TRACE_START is set.
 */
#include "core/StartTrace.h"

#include <QtGlobal>

#include <chrono>
#include <cstdio>

namespace dossaro {

bool isStartTraced()
{
    // Read once, so setting the variable after the first call changes nothing.
    static const bool traced = qEnvironmentVariableIsSet("DOSSARO_TRACE_START");
    return traced;
}

void traceStartStep(const char* step)
{
    if (!isStartTraced()) {
        return;
    }
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const double ms = std::chrono::duration<double, std::milli>(now).count();
    // The steady clock's epoch is unspecified, so only differences between lines mean anything;
    // the flush sends each line out at once.
    std::fprintf(stderr, "dossaro-start %.3f %s\n", ms, step);
    std::fflush(stderr);
}

} // namespace dossaro
