// Runs the program headless from its start to its end: prints every message shown as "title|text" (line breaks as
// \r and \n), then "tree loaded" when the explorer filled its tree, and leaves through File > Exit. Exit code 0
// when the program ran to its end.

#include "app/Application.h"
#include "app/SingleInstance.h"
#include "explorer/DatabaseExplorer.h"
#include "support/RecordingMessageService.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QUuid>

#include <cstdio>

using namespace dossaro;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    test::RecordingMessageService messages;
    SingleInstance instance(QStringLiteral("dossaro-test-") + QUuid::createUuid().toString(QUuid::Id128));
    Application program(&instance, StartTimings{0, 0, 0});
    bool finished = false;
    QObject::connect(&program, &Application::finished, [&finished] { finished = true; });
    if (!program.start()) {
        return 3;
    }
    const auto treeLoaded = [&] {
        return program.explorer() && program.explorer()->isTreeLoaded();
    };
    if (!QTest::qWaitFor([&] { return finished || treeLoaded(); }, 20000)) {
        return 4;
    }
    const bool loaded = !finished && treeLoaded();
    for (const Message& shown : messages.shown()) {
        QString text = shown.text;
        text.replace(QLatin1Char('\n'), QStringLiteral("\\n")).replace(QLatin1Char('\r'), QStringLiteral("\\r"));
        std::printf("%s|%s\n", qPrintable(shown.title), qPrintable(text));
    }
    if (loaded) {
        std::printf("tree loaded\n");
        program.explorer()->findChild<QAction*>(QStringLiteral("mnuExit"))->trigger();
    }
    std::fflush(stdout);
    return QTest::qWaitFor([&finished] { return finished; }, 20000) ? 0 : 5;
}
