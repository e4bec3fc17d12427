// Runs the program headless under a file-size limit of <bytes> (argument 1) and compacts the database from the
// menu: answers the question with Yes, prints every message shown as "title|text" (line breaks as \r and \n) and
// leaves through File > Exit. Exit code 0 when the program ran to its end.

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

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

using namespace dossaro;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
#ifdef Q_OS_UNIX
    const auto limit = static_cast<rlim_t>(app.arguments().value(1).toLongLong());
    const rlimit fileSize{limit, limit};
    setrlimit(RLIMIT_FSIZE, &fileSize);
#endif
    test::RecordingMessageService messages;
    messages.pushAnswer(MessageAnswer::Yes);
    SingleInstance instance(QStringLiteral("dossaro-test-") + QUuid::createUuid().toString(QUuid::Id128));
    Application program(&instance, StartTimings{0, 0, 0});
    bool finished = false;
    QObject::connect(&program, &Application::finished, [&finished] { finished = true; });
    if (!program.start() || !QTest::qWaitFor(
                                [&] {
                                    return program.explorer() && program.explorer()->isVisible() &&
                                           !program.explorer()->populateTimer()->isActive();
                                },
                                10000)) {
        return 3;
    }
    program.explorer()->findChild<QAction*>(QStringLiteral("mnuCompactDatabase"))->trigger();
    for (const Message& shown : messages.shown()) {
        QString text = shown.text;
        text.replace(QLatin1Char('\n'), QStringLiteral("\\n")).replace(QLatin1Char('\r'), QStringLiteral("\\r"));
        std::printf("%s|%s\n", qPrintable(shown.title), qPrintable(text));
    }
    std::fflush(stdout);
    program.explorer()->findChild<QAction*>(QStringLiteral("mnuExit"))->trigger();
    return QTest::qWaitFor([&finished] { return finished; }, 10000) ? 0 : 4;
}
