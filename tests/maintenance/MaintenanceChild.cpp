// Runs compaction against the program folder of DOSSARO_HOME, for the tests that need a real process.
//   compact — compacts once and prints "ok|<message>" or "failed|<message>" (line breaks as \r and \n)
//   loop    — compacts again and again, printing "compacted <n>" after each, until it is killed

#include "maintenance/CompactRepair.h"

#include <QCoreApplication>

#include <cstdio>

using namespace dossaro;

namespace {

const QString kBaseName = QStringLiteral("Dossaros");

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString mode = app.arguments().value(1);
    QString message;
    if (mode == QLatin1String("compact")) {
        const bool ok = CompactDataFile(kBaseName, &message);
        message.replace(QLatin1Char('\n'), QStringLiteral("\\n")).replace(QLatin1Char('\r'), QStringLiteral("\\r"));
        std::printf("%s|%s\n", ok ? "ok" : "failed", qPrintable(message));
        return ok ? 0 : 1;
    }
    if (mode == QLatin1String("loop")) {
        for (int round = 0;; ++round) {
            if (!CompactDataFile(kBaseName, &message)) {
                std::printf("failed|%s\n", qPrintable(message));
                return 1;
            }
            std::printf("compacted %d\n", round);
            std::fflush(stdout);
        }
    }
    return 2;
}
