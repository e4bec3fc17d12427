#include "app/CommandLine.h"

#include "core/AppInfo.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <cstring>

namespace dossaro {

namespace {

bool asksForAnswer(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        for (const char* option : {"-h", "--help", "-?", "--help-all", "-v", "--version"}) {
            if (std::strcmp(argv[i], option) == 0) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

bool answerCommandLine(int argc, char** argv, int* exitCode)
{
    if (!asksForAnswer(argc, argv)) {
        return false;
    }
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(appTitle());
    QCoreApplication::setApplicationVersion(versionNumber(versionMajor(), versionMinor(), versionRevision()));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Keeps track of where paper lives in your file cabinets. Started without options, it "
                       "opens the filing database of its program folder."));
    parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    if (!parser.parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "%s\n", qPrintable(parser.errorText()));
        *exitCode = 1;
        return true;
    }
    if (parser.isSet(version)) {
        std::printf("%s %s\n", qPrintable(appTitle()), qPrintable(QCoreApplication::applicationVersion()));
    } else {
        std::printf("%s", qPrintable(parser.helpText()));
    }
    *exitCode = 0;
    return true;
}

} // namespace dossaro
