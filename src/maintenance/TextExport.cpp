#include "maintenance/TextExport.h"

#include "core/EntryCode.h"
#include "core/FileReplace.h"
#include "db/DataFileUpkeep.h"
#include "db/DatabaseAccess.h"
#include "db/NameEncoding.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
#include <QStringEncoder>

#include <algorithm>
#include <array>

namespace dossaro {

namespace {

const QString kSeparator = QStringLiteral("^");

QString createdText(const QString& fileName)
{
    return QStringLiteral("The following export file is created: ") + kCrLf + kCrLf + QStringLiteral("File name: ") +
           QDir::toNativeSeparators(fileName);
}

QString failedText(const QString& fileName, const QString& reason)
{
    return QStringLiteral("The Export operation was not successful: ") + reason + kCrLf + kCrLf +
           QStringLiteral("The file ") + QDir::toNativeSeparators(fileName) + QStringLiteral(" was not written.");
}

// Tells the job's progress once per percent of the rows, and hears whether to go on.
class StepCounter
{
public:
    StepCounter(const JobStep& step, qint64 total) : m_step(step), m_total(std::max<qint64>(total, 1))
    {
        m_nextAt = nextAt();
    }

    // One more row done; false when the job is to stop.
    bool rowDone()
    {
        if (!m_step || ++m_done < m_nextAt) {
            return true;
        }
        m_percent = static_cast<int>(std::min<qint64>(100, m_done * 100 / m_total));
        m_nextAt = nextAt();
        return m_step(m_percent);
    }

private:
    // A server's rows are counted apart from their read, so the count may be short: the rest go on at 100.
    qint64 nextAt() const { return m_percent >= 100 ? m_done + 1 : ((m_percent + 1) * m_total + 99) / 100; }

    const JobStep& m_step;
    qint64 m_total;
    qint64 m_done = 0;
    qint64 m_nextAt = 0;
    int m_percent = 0;
};

// Whether the system's encoding is UTF-8, in which the lines are made as bytes straight from the stored ones.
bool systemEncodingIsUtf8()
{
    const QString probe = QStringLiteral("a\u00e9\u20ac\U0001F600");
    QStringEncoder encode(QStringEncoder::System);
    const QByteArray encoded = encode(probe);
    return !encode.hasError() && encoded == probe.toUtf8();
}

// Bytes gathered into large writes; one write per line would cost a system call each.
class ChunkedFile
{
public:
    explicit ChunkedFile(QFile& file) : m_file(file) { m_bytes.reserve(kChunk + kChunk / 4); }

    QByteArray& bytes() { return m_bytes; }
    // Writes what is gathered once it fills a chunk; `all` writes the rest.
    bool flush(QString* error, bool all = false)
    {
        if (m_bytes.size() < kChunk && !(all && !m_bytes.isEmpty())) {
            return true;
        }
        const bool ok = file_replace::writeBytes(m_file, m_bytes, error);
        m_bytes.resize(0);
        return ok;
    }

private:
    static constexpr qsizetype kChunk = 1 << 20;
    QFile& m_file;
    QByteArray m_bytes;
};

// The line of a stored row in UTF-8, as exportLine and the UTF-8 encoder would make it, without the text in
// between: the folders' names, which the rows before it mostly share, are kept decoded, and the shown dates by their
// stored text.
class Utf8Lines
{
public:
    Utf8Lines(const QLocale& locale, const QString& codePrefix)
        : m_locale(locale), m_codePrefix(codePrefix), m_codePrefixUtf8(codePrefix.toUtf8()),
          m_codeDigits(entry_code::format(0, QString()).size())
    {}

    // Appends the row's line and its end to `out`; a row without a folder owner is no line (false).
    bool append(const StoredTableRow& row, QByteArray* out)
    {
        if (row.null[0]) {
            return false;
        }
        out->append(folderNames(row));
        if (!row.null[4]) {
            appendDecodedUtf8(row.bytes[4], out);
            out->append('^');
            if (!row.null[5]) {
                appendText(row.bytes[5], out);
            }
            out->append('^');
            if (!row.null[6]) {
                out->append(shownDate(row.bytes[6]));
            }
            out->append('^');
        }
        if (!row.null[7]) {
            const qsizetype from = out->size();
            appendDecodedUtf8(row.bytes[7], out);
            flattenLineBreaks(out, from);
        }
        if (!row.null[8]) {
            out->append('^');
            appendCode(row.bytes[8].toLongLong(), out);
        }
        out->append("\r\n", 2);
        return true;
    }

private:
    static constexpr int kFolderLevels = 4;

    static void appendText(QByteArrayView text, QByteArray* out)
    {
        if (text.isValidUtf8()) {
            out->append(text);
        } else {
            out->append(QString::fromUtf8(text).toUtf8());
        }
    }

    // Every line break, CR LF as one, becomes a tab, from `from` on.
    static void flattenLineBreaks(QByteArray* out, qsizetype from)
    {
        const qsizetype end = out->size();
        char* const data = out->data();
        qsizetype to = from;
        for (qsizetype at = from; at < end; ++at) {
            const char c = data[at];
            if (c == '\r' || c == '\n') {
                data[to++] = '\t';
                if (c == '\r' && at + 1 < end && data[at + 1] == '\n') {
                    ++at;
                }
            } else {
                data[to++] = c;
            }
        }
        out->truncate(to);
    }

    // As entry_code::format writes it: the prefix, then the number with zeros in front up to the digits of a code.
    void appendCode(qint64 number, QByteArray* out) const
    {
        if (number < 0) {
            out->append(entry_code::format(number, m_codePrefix).toUtf8());
            return;
        }
        out->append(m_codePrefixUtf8);
        char digits[20];
        qsizetype count = 0;
        do {
            digits[count++] = static_cast<char>('0' + number % 10);
            number /= 10;
        } while (number > 0);
        for (qsizetype zeros = count; zeros < m_codeDigits; ++zeros) {
            out->append('0');
        }
        while (count > 0) {
            out->append(digits[--count]);
        }
    }

    // "owner^cabinet^…" down to the file folder, with the names the previous row shares kept.
    const QByteArray& folderNames(const StoredTableRow& row)
    {
        int same = 0;
        while (same < kFolderLevels && same < m_known && row.null[same] == m_null[same] &&
               (row.null[same] || row.bytes[same] == QByteArrayView(m_stored[same]))) {
            ++same;
        }
        m_names.truncate(same == 0 ? 0 : m_ends[same - 1]);
        for (int level = same; level < kFolderLevels; ++level) {
            m_null[level] = row.null[level];
            if (!row.null[level]) {
                m_stored[level] = row.bytes[level].toByteArray();
                appendDecodedUtf8(row.bytes[level], &m_names);
                m_names.append('^');
            }
            m_ends[level] = m_names.size();
        }
        m_known = kFolderLevels;
        return m_names;
    }

    const QByteArray& shownDate(QByteArrayView stored)
    {
        if (m_haveLastDate && stored == QByteArrayView(m_lastDate.key())) {
            return *m_lastDate;
        }
        auto known = m_dates.constFind(stored.toByteArray());
        if (known == m_dates.cend()) {
            if (m_dates.size() > 100000) {
                m_dates.clear();
            }
            const QDate date = QDate::fromString(QString::fromUtf8(stored).left(10), Qt::ISODate);
            known = m_dates.insert(stored.toByteArray(), m_locale.toString(date, QLocale::ShortFormat).toUtf8());
        }
        m_lastDate = known;
        m_haveLastDate = true;
        return *known;
    }

    const QLocale& m_locale;
    const QString m_codePrefix;
    const QByteArray m_codePrefixUtf8;
    const qsizetype m_codeDigits;
    std::array<QByteArray, kFolderLevels> m_stored;
    std::array<bool, kFolderLevels> m_null{};
    std::array<qsizetype, kFolderLevels> m_ends{};
    int m_known = 0;
    QByteArray m_names;
    QHash<QByteArray, QByteArray> m_dates;
    // The date of the row before, tried first; moved by every insert.
    QHash<QByteArray, QByteArray>::const_iterator m_lastDate;
    bool m_haveLastDate = false;
};

} // namespace

QString exportCancelledText()
{
    return QStringLiteral("The Export operation is canceled.");
}

QString FlattenLineBreaks(const QString& text)
{
    QString flat = text;
    flat.replace(QStringLiteral("\r\n"), QStringLiteral("\t"));
    flat.replace(QLatin1Char('\r'), QLatin1Char('\t'));
    flat.replace(QLatin1Char('\n'), QLatin1Char('\t'));
    return flat;
}

QString exportFileName(const QString& chosen)
{
    const QString name = QFileInfo(chosen).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) {
        return chosen + QStringLiteral(".txt");
    }
    if (!name.mid(dot + 1).trimmed().isEmpty()) {
        return chosen;
    }
    // A name ending in a dot (and blanks) takes the extension in the dot's place.
    return chosen.left(chosen.size() - (name.size() - dot)) + QStringLiteral(".txt");
}

QString exportLine(const TableRow& row, const QLocale& locale, const QString& codePrefix)
{
    if (!row.names[0]) {
        return {};
    }
    QString line = *row.names[0] + kSeparator;
    for (int level = 1; level < 4; ++level) {
        if (row.names[level]) {
            line += *row.names[level] + kSeparator;
        }
    }
    if (row.names[4]) {
        line += *row.names[4] + kSeparator + row.active.value_or(QString()) + kSeparator +
                (row.date ? locale.toString(*row.date, QLocale::ShortFormat) : QString()) + kSeparator;
    }
    if (row.comments) {
        line += FlattenLineBreaks(*row.comments);
    }
    // Last, so that a line read by its fields from the left keeps them where they were.
    if (row.code) {
        line += kSeparator + entry_code::format(*row.code, codePrefix);
    }
    return line;
}

QString exportStartFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
    }
    return folder;
}

ExportResult exportRecordsToText(const QString& fileName, const QLocale& locale, const JobStep& step)
{
    ExportResult result;
    QString reason;
    const bool written = file_replace::replaceWith(
        fileName,
        [&](QFile& file, QString* failure) {
            const QString codePrefix = entry_code::configuredPrefix();
            EngineError error;
            std::unique_ptr<Database> db = OpenFilingDatabase(&error);
            qint64 total = 0;
            if (!db || (step && !upkeep::countRecords(*db, &total, &error))) {
                *failure = error.description;
                return false;
            }
            StepCounter steps(step, total);
            ChunkedFile out(file);
            QString writeError;
            bool read = false;
            if (systemEncodingIsUtf8()) {
                Utf8Lines lines(locale, codePrefix);
                read = readAllStoredRows(
                    *db,
                    [&](const StoredTableRow& row) {
                        if (lines.append(row, &out.bytes())) {
                            ++result.lines;
                        }
                        result.cancelled = !steps.rowDone();
                        return !result.cancelled && out.flush(&writeError);
                    },
                    &error);
            } else {
                QStringEncoder encode(QStringEncoder::System);
                const QString lineEnd = kCrLf;
                read = readAllRows(
                    *db,
                    [&](const TableRow& row) {
                        if (row.names[0]) {
                            out.bytes() += encode(exportLine(row, locale, codePrefix) + lineEnd);
                            ++result.lines;
                        }
                        result.cancelled = !steps.rowDone();
                        return !result.cancelled && out.flush(&writeError);
                    },
                    &error);
            }
            if (read && writeError.isEmpty() && !result.cancelled) {
                out.flush(&writeError, true);
            }
            if (!writeError.isEmpty()) {
                *failure = writeError;
                return false;
            }
            if (result.cancelled) {
                *failure = exportCancelledText();
                return false;
            }
            if (!read) {
                *failure = error.description;
            }
            return read;
        },
        &reason);
    if (result.cancelled) {
        result.lines = 0;
        result.message = exportCancelledText();
        return result;
    }
    if (!written) {
        result.message = failedText(fileName, reason);
        return result;
    }
    result.ok = true;
    result.message = createdText(fileName);
    if (result.lines == 0) {
        result.message += kCrLf + kCrLf + QStringLiteral("The database holds no folders: the file is empty.");
    }
    return result;
}

} // namespace dossaro
