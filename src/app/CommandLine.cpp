/*
 * Handles the command line before the real application object exists. answerCommandLine() looks
 * for a help or version option in the raw arguments, and only then builds a short-lived
 * QCoreApplication and parser to print the answer. takeServerOption() turns the arguments into
 * strings and finds --server through serverOption(). It then either hands the address to the
 * filing-server setting for this run, or prints the refusal and sets the exit code.
 */
#include "app/CommandLine.h"

#include "core/AppInfo.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <cstring>

namespace dossaro {

namespace {

const QString kServerOption = QStringLiteral("--server");

// Matches are exact and may sit anywhere after the program name, so a value such as --helpful does
// not count.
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
    // The application object lives only inside this call, so the program can create its own one
    // later.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(appTitle());
    QCoreApplication::setApplicationVersion(versionNumber(versionMajor(), versionMinor(), versionRevision()));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Keeps track of where paper lives in your file cabinets. Started without options, it "
                       "opens the filing database of its program folder."));
    parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    // Declared so that --server given beside --help is not reported as an unknown option.
    parser.addOption(QCommandLineOption(
        QStringLiteral("server"),
        QStringLiteral("Opens the filing database on a database server for this run only, e.g. "
                       "postgresql://office-server/dossaro or postgresql://anna@office-server:5433/dossaro. The "
                       "password is asked for when the server needs one; it never goes on the command line."),
        QStringLiteral("address")));
    // parse() is used rather than process(), so an error is printed here and the caller ends with
    // exit code 1.
    if (!parser.parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "%s\n", qPrintable(parser.errorText()));
        *exitCode = 1;
        return true;
    }
    // Version wins when both are given; every other match in asksForAnswer() prints the help text.
    if (parser.isSet(version)) {
        std::printf("%s %s\n", qPrintable(appTitle()), qPrintable(QCoreApplication::applicationVersion()));
    } else {
        std::printf("%s", qPrintable(parser.helpText()));
    }
    *exitCode = 0;
    return true;
}

std::optional<ServerAddress> serverOption(const QStringList& arguments, QString* problem)
{
    problem->clear();
    // Index 0 is the program name. Only the first --server counts, because the loop returns on it.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        QString value;
        if (arguments[i] == kServerOption) {
            // In the two-word form, the next argument is taken as the address whatever it looks
            // like.
            if (i + 1 >= arguments.size()) {
                *problem = QStringLiteral("--server needs a server address, e.g. postgresql://office-server/dossaro.");
                return std::nullopt;
            }
            value = arguments[i + 1];
        } else if (arguments[i].startsWith(kServerOption + QLatin1Char('='))) {
            value = arguments[i].mid(kServerOption.size() + 1);
        } else {
            continue;
        }
        return ServerAddress::fromUri(value, problem);
    }
    return std::nullopt;
}

bool takeServerOption(int argc, char** argv, int* exitCode)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    QString problem;
    const std::optional<ServerAddress> server = serverOption(arguments, &problem);
    // A set problem text means a refusal, even though no server came back; exit code 2 keeps it
    // apart from the parse error's 1.
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(appTitle().toLower()), qPrintable(problem));
        *exitCode = 2;
        return false;
    }
    if (server) {
        setFilingServerForThisRun(server);
    }
    return true;
}

} // namespace dossaro
