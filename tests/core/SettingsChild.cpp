// Writes one setting and reads it back in the same process, printing "<status>|<value read>": a test runs it where
// the settings file cannot be written, so that the store's own cache of values is what the read-back meets.
#include "core/Settings.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3) {
        return 64;
    }
    const int status = dossaro::writeSetting(arguments[1], arguments[2]);
    QTextStream(stdout) << status << '|' << dossaro::readSetting(arguments[1]) << '\n';
    return 0;
}
