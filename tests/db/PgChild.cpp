// Writes rows on the test server in one transaction, to be killed before its commit: `write <conninfo> <rows>`
// inserts the rows into Records, prints "written" and waits for a line on standard input before it commits and
// prints "committed".
#include "db/PgConnection.h"

#include <QCoreApplication>

#include <cstdio>
#include <iostream>
#include <string>

using namespace dossaro;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 4 || arguments[1] != QLatin1String("write")) {
        return 64;
    }
    EngineError error;
    const std::unique_ptr<Connection> connection = openPgConnection(arguments[2], &error);
    if (!connection || !connection->begin(&error)) {
        return 1;
    }
    const int rows = arguments[3].toInt();
    for (int row = 0; row < rows; ++row) {
        if (!connection->query(QStringLiteral("INSERT INTO Records (Folder_Owner, Document) VALUES (?, ?)"),
                               {QStringLiteral("child"), row}, &error)) {
            return 1;
        }
    }
    std::printf("written\n");
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    if (!connection->commit(&error)) {
        return 1;
    }
    std::printf("committed\n");
    std::fflush(stdout);
    return 0;
}
