// Copies a data file to the test server, to be killed half-way: `copy <file> <host> <port> <database> <user>` runs
// the copy, prints "halfway" when half the rows are sent and waits for a line on standard input before it goes on;
// at the end it prints "copied" or "failed".
#include "db/ServerCopy.h"

#include <QCoreApplication>

#include <cstdio>
#include <iostream>
#include <string>

using namespace dossaro;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 7 || arguments[1] != QLatin1String("copy")) {
        return 64;
    }
    const ServerAddress server{arguments[3], arguments[4].toInt(), arguments[5], arguments[6]};
    bool paused = false;
    const auto progress = [&paused](int percent) {
        if (percent >= 50 && !paused) {
            paused = true;
            std::printf("halfway\n");
            std::fflush(stdout);
            std::string line;
            std::getline(std::cin, line);
        }
        return true;
    };
    EngineError error;
    const bool ok = copyFileToServer(arguments[2], server, {}, progress, nullptr, &error);
    std::printf(ok ? "copied\n" : "failed\n");
    std::fflush(stdout);
    return ok ? 0 : 1;
}
