// Runs one paste against the program folder of DOSSARO_HOME, to be killed while it works: "paste" moves the file
// folder A/B/H/F into the hanging folder A/B/K. Prints "begin" just before the paste and "done" after it.

#include "db/RecordOperations.h"
#include "support/RecordingMessageService.h"

#include <QCoreApplication>

#include <cstdio>

using namespace dossaro;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    test::RecordingMessageService messages;
    if (app.arguments().value(1) != QLatin1String("paste")) {
        return 2;
    }
    RecordData target;
    target.Folder_Owner = QStringLiteral("A");
    target.File_Cabinet = QStringLiteral("B");
    target.Hanging_Folder = QStringLiteral("K");
    target.Level = Level::HangingFolder;
    RecordData entry = target;
    entry.Hanging_Folder = QStringLiteral("H");
    entry.File_Folder = QStringLiteral("F");
    entry.Level = Level::FileFolder;
    std::printf("begin\n");
    std::fflush(stdout);
    const bool ok = pasteEntry(entry, target, false);
    std::printf(ok ? "done\n" : "failed\n");
    std::fflush(stdout);
    return ok ? 0 : 1;
}
