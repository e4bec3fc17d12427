// Becomes the running instance for the id given as argument, says "held", and waits to be killed.

#include "app/SingleInstance.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    dossaro::SingleInstance instance(app.arguments().value(1));
    if (!instance.acquire()) {
        std::printf("refused\n");
        return 1;
    }
    std::printf("held\n");
    std::fflush(stdout);
    return QCoreApplication::exec();
}
