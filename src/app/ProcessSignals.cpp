/*
 * Ignores SIGXFSZ on Unix builds and compiles to nothing elsewhere.
 */
#include "app/ProcessSignals.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <csignal>
#endif

namespace dossaro {

void ignoreFileSizeLimitSignal()
{
#ifdef Q_OS_UNIX
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

} // namespace dossaro
