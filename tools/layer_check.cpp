// Checks the layer rule of a source folder (normally src/): prints every include that points up the layer
// order, as "file:line: reason", and exits with 1 when there is one.

#include "LayerCheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2 || !QFileInfo(args[1]).isDir()) {
        std::fprintf(stderr, "usage: dossaro_layer_check <source-folder>\n");
        return 2;
    }
    const QList<dossaro::layers::Violation> violations = dossaro::layers::checkLayers(args[1]);
    for (const dossaro::layers::Violation& violation : violations) {
        std::printf("%s/%s\n", qPrintable(QDir::toNativeSeparators(QDir(args[1]).path())),
                    qPrintable(dossaro::layers::describe(violation)));
    }
    if (violations.isEmpty()) {
        std::printf("layer rule kept\n");
    }
    return violations.isEmpty() ? 0 : 1;
}
