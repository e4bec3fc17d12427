/*
 * Runs the reader executable as a child process and turns its standard output into a table's
 * columns and rows. TableStream::open starts the process with the limits, the path and the table
 * name, then expects a Columns frame followed by an 8-byte StatedRows frame. next() then yields
 * one Row frame per call until Done. nextFrame collects output in m_buffer and takeFrame cuts
 * complete frames off its front. fail() kills the process, marks the stream ended and sets
 * m_error; readTable drains one stream into a JetTable.
 */
#include "db/jet/JetReader.h"

#include "core/ProgramFolder.h"
#include "db/jet/JetFrames.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>

namespace dossaro::jet {

namespace {

EngineError jetError(const QString& description)
{
    // Every failure of this reader is reported with the same error kind; only the text differs.
    return EngineError{engine_error::MaintenanceFailed, description};
}

// The fields of a columns or row payload; false when the lengths do not add up.
bool splitFields(const QByteArray& payload, QStringList* fields)
{
    fields->clear();
    qsizetype at = 0;
    // For example, the payload 00 00 00 02 'a' 'b' 00 00 00 00 gives "ab" and an empty field; an
    // empty payload gives no fields and true.
    while (at < payload.size()) {
        if (payload.size() - at < 4) {
            return false;
        }
        const auto length = static_cast<qsizetype>(frames::readNumber(payload.constData() + at, 4));
        at += 4;
        // A length running past the payload's end is refused, so no field is read beyond the
        // buffer.
        if (length > payload.size() - at) {
            return false;
        }
        *fields << QString::fromUtf8(payload.constData() + at, length);
        at += length;
    }
    return true;
}

QString executableIn(const QString& folder)
{
#ifdef Q_OS_WIN
    const QString name = kReaderName + QStringLiteral(".exe");
#else
    const QString name = kReaderName;
#endif
    // The file must exist and be executable; otherwise the result is empty, which readerExecutable
    // treats as not found.
    const QFileInfo candidate(QDir(folder).filePath(name));
    return candidate.isFile() && candidate.isExecutable() ? candidate.absoluteFilePath() : QString();
}

} // namespace

QString readerExecutable()
{
    // applicationDirPath needs an application object; without one, only the program folder is
    // searched.
    if (QCoreApplication::instance()) {
        if (QString beside = executableIn(QCoreApplication::applicationDirPath()); !beside.isEmpty()) {
            return beside;
        }
    }
    return executableIn(programFolder());
}

QString damagedFileText(const QString& path)
{
    return QDir::toNativeSeparators(path) + QStringLiteral(" could not be read: the file seems damaged.");
}

TableStream::TableStream(ReaderOptions options) : m_options(std::move(options))
{
    // The reader's own complaints are of no use to the user; its frames say what matters.
    m_process.setStandardErrorFile(QProcess::nullDevice());
}

TableStream::~TableStream()
{
    stop();
}

void TableStream::stop()
{
    // Kill, then wait up to 5 s for the process to be reaped; a stream that never started does
    // nothing here.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool TableStream::fail(const QString& description)
{
    // Always returns false, so callers can return fail(...) directly.
    stop();
    m_ended = true;
    m_error = jetError(description);
    return false;
}

bool TableStream::open(const QString& path, const QString& table)
{
    // m_path is kept so that every later damaged-file text names this file.
    m_path = path;
    if (!QFileInfo(path).isFile()) {
        return fail(QStringLiteral("The file ") + QDir::toNativeSeparators(path) + QStringLiteral(" does not exist."));
    }
    const QString executable = m_options.executable.isEmpty() ? readerExecutable() : m_options.executable;
    if (executable.isEmpty()) {
        return fail(QStringLiteral("The reader of the previous version's files, ") + kReaderName +
                    QStringLiteral(", is missing from the program folder."));
    }
    // The argument order matches the reader's usage: memory MiB, processor seconds, native
    // absolute path, table.
    m_process.start(executable, {QString::number(m_options.memoryLimitMiB), QString::number(m_options.cpuLimitSeconds),
                                 QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()), table});
    if (!m_process.waitForStarted(10000)) {
        return fail(QStringLiteral("The reader of the previous version's files could not be started: ") +
                    m_process.errorString());
    }
    Frame frame;
    // nextFrame has already set the error or the cancel flag.
    if (!nextFrame(&frame)) {
        return false;
    }
    if (frame.tag != frames::Columns || !splitFields(frame.payload, &m_columns)) {
        return fail(damagedFileText(m_path));
    }
    if (!nextFrame(&frame)) {
        return false;
    }
    if (frame.tag != frames::StatedRows || frame.payload.size() != 8) {
        return fail(damagedFileText(m_path));
    }
    // The top bit is masked so that a damaged count cannot read as negative; all ones becomes
    // 0x7fffffffffffffff.
    m_statedRows = static_cast<qint64>(frames::readNumber(frame.payload.constData(), 8) & 0x7fffffffffffffffu);
    return true;
}

bool TableStream::next(QStringList* row)
{
    if (m_ended) {
        return false;
    }
    Frame frame;
    if (!nextFrame(&frame)) {
        return false;
    }
    // After Done the stream stays ended, and every later next() returns false at once.
    if (frame.tag == frames::Done) {
        m_ended = true;
        m_process.waitForFinished(5000);
        return false;
    }
    // A row must carry exactly as many fields as there are columns, or the file counts as damaged.
    if (frame.tag != frames::Row || !splitFields(frame.payload, row) || row->size() != m_columns.size()) {
        return fail(damagedFileText(m_path));
    }
    return true;
}

bool TableStream::takeFrame(Frame* frame)
{
    // A frame needs the tag and four length bytes before its length can be known.
    if (m_buffer.size() < 5) {
        return false;
    }
    const auto length = frames::readNumber(m_buffer.constData() + 1, 4);
    // An oversized length is treated here as an incomplete frame; nextFrame then fails the read.
    // For example, 'R' 00 00 00 03 'x' 'y' is seven bytes, one short, so nothing is taken yet.
    if (length > frames::kMaxPayload || static_cast<quint64>(m_buffer.size() - 5) < length) {
        return false;
    }
    frame->tag = m_buffer.at(0);
    frame->payload = m_buffer.mid(5, static_cast<qsizetype>(length));
    m_buffer.remove(0, 5 + static_cast<qsizetype>(length));
    return true;
}

// Waits for the next frame. An error frame, a reader that ends without its end frame, stays silent past the limit or
// sends a length past any real row makes the read fail; a cancel stops it.
bool TableStream::nextFrame(Frame* frame)
{
    // The silence timer restarts only when new output arrives, so a reader that keeps writing is
    // never cut off by it.
    QDeadlineTimer silence(m_options.silenceLimitMs);
    for (;;) {
        if (takeFrame(frame)) {
            if (frame->tag == frames::Error) {
                stop();
                m_ended = true;
                m_error = jetError(QString::fromUtf8(frame->payload));
                return false;
            }
            return true;
        }
        if (m_buffer.size() >= 5 && frames::readNumber(m_buffer.constData() + 1, 4) > frames::kMaxPayload) {
            return fail(damagedFileText(m_path));
        }
        // Output still pending from a finished process is drained and cut into frames; the read
        // fails only when nothing is left and no end frame came.
        if (m_process.state() == QProcess::NotRunning) {
            const QByteArray rest = m_process.readAllStandardOutput();
            if (rest.isEmpty()) {
                // Ended without a last frame: it crashed, or a limit ended it.
                return fail(damagedFileText(m_path));
            }
            m_buffer += rest;
            continue;
        }
        if (silence.hasExpired()) {
            return fail(damagedFileText(m_path));
        }
        // goOn is asked on each round, about every 50 ms, and only while a frame is still awaited.
        if (m_options.goOn && !m_options.goOn()) {
            stop();
            m_ended = true;
            m_cancelled = true;
            return false;
        }
        // bytesAvailable also catches output that QProcess has already buffered before this wait.
        if (m_process.waitForReadyRead(50) || m_process.bytesAvailable() > 0) {
            m_buffer += m_process.readAllStandardOutput();
            silence.setRemainingTime(m_options.silenceLimitMs);
        }
    }
}

bool readTable(const QString& path, const QString& tableName, JetTable* table, EngineError* error,
               const ReaderOptions& options)
{
    TableStream stream(options);
    if (!stream.open(path, tableName)) {
        *error = stream.error();
        return false;
    }
    table->columns = stream.columns();
    table->rows.clear();
    QStringList row;
    while (stream.next(&row)) {
        table->rows << row;
    }
    // A loop ending without an error or cancel means Done was reached; a cancel gets its own text
    // even though error() is empty then.
    if (stream.error().isError() || stream.isCancelled()) {
        *error = stream.isCancelled() ? jetError(QStringLiteral("The read was stopped.")) : stream.error();
        return false;
    }
    return true;
}

} // namespace dossaro::jet
