/*
 * Runs the desktop's opener command on a file and turns how it ends into an OpenerAnswer, falling
 * back to QDesktopServices where no xdg-open is found. runOpener starts a heap-allocated QProcess
 * and waits for it in a local event loop. That loop quits on the time limit, on the process
 * finishing or on a process error, and it ignores user input meanwhile. An opener still running
 * after the wait counts as opened and deletes itself later; one that has ended is judged by its
 * exit status. openWithDesktop looks for xdg-open only on Unix builds other than macOS and
 * Android.
 */
#include "links/DesktopOpener.h"

#include <QDesktopServices>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

namespace dossaro {

namespace {

// The exit statuses of xdg-open.
constexpr int kFileMissing = 2;
constexpr int kNoMethod = 3;

QString unknownError()
{
    return QStringLiteral("Unknown error.");
}

// Last non-blank line, trimmed; "a\nb\n  \n" gives "b", and output with no text gives an empty
// string.
QString lastLineOf(const QByteArray& output)
{
    const QStringList lines = QString::fromLocal8Bit(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        if (!line->trimmed().isEmpty()) {
            return line->trimmed();
        }
    }
    return {};
}

} // namespace

OpenerAnswer runOpener(const QString& program, const QString& path, int waitMs)
{
    // Not owned by this call: an opener still running when the wait ends keeps running, and goes once it ends.
    auto* opener = new QProcess();
    opener->setProgram(program);
    opener->setArguments({path});
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->setStandardOutputFile(QProcess::nullDevice());
    QEventLoop wait;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &wait, &QEventLoop::quit);
    QObject::connect(opener, &QProcess::finished, &wait, &QEventLoop::quit);
    QObject::connect(opener, &QProcess::errorOccurred, &wait, &QEventLoop::quit);
    opener->start();
    // A program that never starts is deleted here, since none of the connected signals will end a
    // wait for it.
    if (!opener->waitForStarted()) {
        delete opener;
        return {OpenerAnswer::Outcome::Failed, unknownError()};
    }
    limit.start(waitMs);
    // The opener may already have ended during waitForStarted, its finished signal already past;
    // waiting then would only sit out the whole limit.
    if (opener->state() != QProcess::NotRunning) {
        wait.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (opener->state() != QProcess::NotRunning) {
        // A default OpenerAnswer is Opened with no reason.
        QObject::connect(opener, &QProcess::finished, opener, &QObject::deleteLater);
        return {};
    }
    OpenerAnswer answer;
    // A crashed opener gets -1, which matches none of 0, 2 or 3 and so takes the error-output
    // branch.
    const int status = opener->exitStatus() == QProcess::NormalExit ? opener->exitCode() : -1;
    if (status == kFileMissing) {
        answer = {OpenerAnswer::Outcome::Failed, QStringLiteral("File not found.")};
    } else if (status == kNoMethod) {
        answer = {OpenerAnswer::Outcome::NoProgram, {}};
    } else if (status != 0) {
        const QString said = lastLineOf(opener->readAllStandardError());
        answer = {OpenerAnswer::Outcome::Failed, said.isEmpty() ? unknownError() : said};
    }
    delete opener;
    return answer;
}

OpenerAnswer openWithDesktop(const QString& path)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS) && !defined(Q_OS_ANDROID)
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!opener.isEmpty()) {
        return runOpener(opener, path);
    }
#endif
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(path))) {
        return {};
    }
    return {OpenerAnswer::Outcome::NoProgram, {}};
}

} // namespace dossaro
