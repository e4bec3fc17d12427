#include "StartBenchmarks.h"

#include "core/Settings.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

namespace dossaro::bench {

namespace {

const QByteArray kSplashClosed = "splash closed";
const QByteArray kTreeShown = "tree painted with its owners";

QString& sourceFolder()
{
    static QString folder;
    return folder;
}

// A traced step's time in the program's error output, in milliseconds; negative when the step is not there.
double stepTime(const QByteArray& output, const QByteArray& step)
{
    for (const QByteArray& line : output.split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() > 2 && parts[0] == "dossaro-start" && line.endsWith(QByteArray(' ' + step))) {
            return parts[1].toDouble();
        }
    }
    return -1.0;
}

// One start of the program: the milliseconds from its splash closing to its tree on screen, of them those of the
// start's checks and upkeep, and whether the tree was painted empty first.
struct StartTimes
{
    double toTree = -1.0;
    double checks = 0.0;
    bool emptyFirst = false;
};

// Negative times with `error` set when the program did not get to its tree.
StartTimes timeOneStart(const QString& folder, QString* error)
{
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DOSSARO_HOME"), folder);
    environment.insert(QStringLiteral("DOSSARO_SETTINGS"), QDir(folder).filePath(QStringLiteral("Dossaro.ini")));
    environment.insert(QStringLiteral("DOSSARO_TRACE_START"), QStringLiteral("1"));
    // Headless like the benchmarks themselves, its single-instance lock apart from any running program's.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QDir(folder).filePath(QStringLiteral("run")));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(DOSSARO_PROGRAM), {});
    QByteArray output;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (stepTime(output, kTreeShown) < 0 && std::chrono::steady_clock::now() < deadline &&
           program.state() != QProcess::NotRunning) {
        program.waitForReadyRead(200);
        output += program.readAllStandardError();
    }
    program.kill();
    program.waitForFinished(10000);
    output += program.readAllStandardError();
    const double closed = stepTime(output, kSplashClosed);
    const double shown = stepTime(output, kTreeShown);
    StartTimes times;
    if (closed < 0 || shown < 0) {
        *error = QStringLiteral("the program did not show its tree: ") + QString::fromLocal8Bit(output.right(400));
        return times;
    }
    times.toTree = shown - closed;
    times.checks = stepTime(output, "start's checks done") - stepTime(output, "start's checks begin");
    times.emptyFirst = stepTime(output, "tree painted empty") >= 0;
    return times;
}

void splashToTree(benchmark::State& state)
{
    QTemporaryDir folder(QDir::temp().filePath(QStringLiteral("dossaro-bench-start-XXXXXX")));
    const QDir target(folder.path());
    bool copied = folder.isValid() && target.mkdir(QStringLiteral("run")) &&
                  QFile::setPermissions(target.filePath(QStringLiteral("run")),
                                        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    for (const QString& name : {QStringLiteral("Dossaros.mdb"), QStringLiteral("Dossaros.mdw")}) {
        copied = copied && QFile::copy(QDir(sourceFolder()).filePath(name), target.filePath(name));
    }
    if (!copied) {
        state.SkipWithError("the data files could not be copied");
        return;
    }
    // The settings of a program started before: the one-time update done, no sound at exit.
    const QByteArray settings = qgetenv("DOSSARO_SETTINGS");
    qputenv("DOSSARO_SETTINGS", QFile::encodeName(target.filePath(QStringLiteral("Dossaro.ini"))));
    writeSetting(setting::UpdateDb, QStringLiteral("2"));
    writeSetting(setting::PlaySoundOnExit, QStringLiteral("False"));
    qputenv("DOSSARO_SETTINGS", settings);

    QString error;
    if (timeOneStart(target.path(), &error).toTree < 0) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    int emptyPaints = 0;
    double checks = 0.0;
    for (auto _ : state) {
        const StartTimes times = timeOneStart(target.path(), &error);
        if (times.toTree < 0) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        emptyPaints += times.emptyFirst ? 1 : 0;
        checks += times.checks;
        state.SetIterationTime(times.toTree / 1000.0);
    }
    state.counters["empty_first_paints"] = emptyPaints;
    state.counters["checks_ms"] = benchmark::Counter(checks, benchmark::Counter::kAvgIterations);
    state.counters["MB"] = double(QFile(target.filePath(QStringLiteral("Dossaros.mdb"))).size()) / (1 << 20);
}

} // namespace

void registerStartBenchmarks(const QString& programFolder)
{
    sourceFolder() = programFolder;
    benchmark::RegisterBenchmark("Start/splash_to_tree", splashToTree)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(3);
}

} // namespace dossaro::bench
