// Runs one changing operation against the program folder of DOSSARO_HOME and prints every message the
// operation showed, one per line as "title|text", so that a test can check them from outside.
//   loop  — inserts batches of kBatch rows, one transaction each, forever (to be killed)
//   insert — one small insert
//   fill <bytes> — a large insert under a file-size limit of <bytes> more than the database's size

#include "db/DatabaseAccess.h"
#include "support/RecordingMessageService.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

using namespace dossaro;

namespace {

constexpr int kBatch = 5000;

const QString kBatchInsert =
    QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?)"
                   " INSERT INTO Records (Folder_Owner, File_Cabinet, Comments) SELECT ?, 'cabinet ' || i, ? FROM n");

void printMessages(const test::RecordingMessageService& messages)
{
    for (const Message& m : messages.shown()) {
        QString text = m.text;
        text.replace(QLatin1Char('\n'), QStringLiteral("\\n")).replace(QLatin1Char('\r'), QStringLiteral("\\r"));
        std::printf("%s|%s\n", qPrintable(m.title), qPrintable(text));
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    test::RecordingMessageService messages;
    const QString mode = args.value(1);
    if (mode == QLatin1String("loop")) {
        std::printf("ready\n");
        std::fflush(stdout);
        for (int round = 0;; ++round) {
            if (!ExecuteStatement(kBatchInsert, {kBatch, QStringLiteral("batch"), QString(200, QLatin1Char('x'))})) {
                printMessages(messages);
                return 1;
            }
            std::printf("committed %d\n", round);
            std::fflush(stdout);
        }
    }
    if (mode == QLatin1String("insert")) {
        const bool ok = ExecuteStatement(QStringLiteral("INSERT INTO Records (Folder_Owner) VALUES (?)"),
                                         {QStringLiteral("Someone")});
        printMessages(messages);
        return ok ? 0 : 1;
    }
    if (mode == QLatin1String("fill")) {
#ifdef Q_OS_UNIX
        std::signal(SIGXFSZ, SIG_IGN);
        const rlim_t limit = static_cast<rlim_t>(QFileInfo(databaseFilePath()).size() + args.value(2).toLongLong());
        const rlimit fileSize{limit, limit};
        setrlimit(RLIMIT_FSIZE, &fileSize);
#endif
        const bool ok = ExecuteStatement(kBatchInsert, {50000, QStringLiteral("big"), QString(400, QLatin1Char('y'))});
        printMessages(messages);
        return ok ? 0 : 1;
    }
    return 2;
}
