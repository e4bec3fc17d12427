/*
 * Reads a file of comma-, semicolon- or tab-separated values into a SheetTable of rows, each with
 * the line it starts on. readCsvFile refuses files over the byte limit, then readCsv decodes the
 * bytes, picks the separator from the first record and splits the text in one pass that honours
 * double-quoted cells. The dialect found goes back to the caller, and any failure leaves the table
 * empty with a message.
 */
#include "maintenance/CsvReader.h"

#include <QFile>
#include <QStringDecoder>

namespace dossaro {

namespace {

const QByteArray kUtf8Mark("\xEF\xBB\xBF");

QString lineText(qint64 line)
{
    return QStringLiteral("line ") + QString::number(line);
}

// The 8-bit encoding of a file that is not UTF-8: the system's, unless the system's cannot read it (it is UTF-8
// itself), when the Western code page the file most likely came from is taken.
QString eightBitText(const QByteArray& bytes)
{
    // The system decoder first, windows-1252 when that rejects the bytes, and Latin-1 last, which
    // maps every byte, so some text always comes back.
    QStringDecoder system(QStringDecoder::System);
    QString text = system.decode(bytes);
    if (!system.hasError()) {
        return text;
    }
    QStringDecoder western("windows-1252");
    if (western.isValid()) {
        text = western.decode(bytes);
        if (!western.hasError()) {
            return text;
        }
    }
    return QString::fromLatin1(bytes);
}

bool decode(const QByteArray& bytes, QString* text, CsvDialect* dialect, QString* error)
{
    if (bytes.contains('\0')) {
        *error = QStringLiteral("The file is not a text file of comma-separated values: it holds binary data.");
        return false;
    }
    dialect->byteOrderMark = bytes.startsWith(kUtf8Mark);
    const QByteArray body = dialect->byteOrderMark ? bytes.mid(kUtf8Mark.size()) : bytes;
    QStringDecoder utf8(QStringDecoder::Utf8);
    *text = utf8.decode(body);
    if (!utf8.hasError()) {
        dialect->utf8 = true;
        return true;
    }
    // A file carrying the UTF-8 mark gets no 8-bit fallback: bad bytes are refused, not read as
    // another encoding.
    if (dialect->byteOrderMark) {
        *error = QStringLiteral("The file is marked as UTF-8 but holds bytes that are not UTF-8.");
        return false;
    }
    dialect->utf8 = false;
    *text = eightBitText(body);
    return true;
}

} // namespace

QString sheetColumnName(int column)
{
    QString name;
    // Bijective base 26, with no zero digit: column 0 gives "A", 25 gives "Z"; 26 gives rest 27,
    // then 'A' from (27-1)%26=0, then rest 1 gives another 'A', so "AA".
    for (int rest = column + 1; rest > 0; rest = (rest - 1) / 26) {
        name.prepend(QChar(u'A' + (rest - 1) % 26));
    }
    return name;
}

QChar detectSeparator(const QString& text)
{
    int commas = 0;
    int semicolons = 0;
    int tabs = 0;
    bool quoted = false;
    // Counts only the first record: separators and line breaks inside quotes are skipped, and the
    // first unquoted line break ends the count.
    for (const QChar c : text) {
        if (c == u'"') {
            quoted = !quoted;
        } else if (!quoted && (c == u'\n' || c == u'\r')) {
            break;
        } else if (!quoted) {
            commas += c == u',';
            semicolons += c == u';';
            tabs += c == u'\t';
        }
    }
    // Tabs win when present and not outnumbered, semicolons only when strictly more than commas,
    // comma otherwise. Example: "a;b,c;d" gives two semicolons, one comma, so ';'.
    if (tabs > 0 && tabs >= commas && tabs >= semicolons) {
        return QLatin1Char('\t');
    }
    if (semicolons > commas) {
        return QLatin1Char(';');
    }
    return QLatin1Char(',');
}

bool readCsv(const QByteArray& bytes, SheetTable* table, CsvDialect* dialect, QString* error, const SheetLimits& limits)
{
    *table = {};
    QString text;
    if (!decode(bytes, &text, dialect, error)) {
        return false;
    }
    const QChar separator = detectSeparator(text);
    dialect->separator = separator;

    QStringList row;
    QString field;
    bool quoted = false;
    bool wasQuoted = false;
    qint64 line = 1;
    qint64 rowLine = 1;
    qint64 quoteLine = 1;
    auto endField = [&]() {
        row << field;
        field.clear();
        wasQuoted = false;
    };
    auto endRow = [&]() {
        endField();
        // A line with nothing on it is skipped; the return turns false once kept rows exceed
        // limits.rows, stopping the loop.
        const bool blank = row.size() == 1 && row.first().isEmpty();
        if (!blank) {
            table->rows << row;
            table->lines << rowLine;
        }
        row.clear();
        return table->rows.size() <= limits.rows;
    };
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < size && text.at(i + 1) == u'"') {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                // Line breaks inside quotes stay in the cell and are counted, CR LF once, so later
                // rows report the right line.
                if (c == u'\n' || (c == u'\r' && (i + 1 >= size || text.at(i + 1) != u'\n'))) {
                    ++line;
                }
                field += c;
            }
        } else if (c == u'"' && field.isEmpty() && !wasQuoted) {
            quoted = true;
            wasQuoted = true;
            quoteLine = line;
        } else if (c == separator) {
            endField();
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < size && text.at(i + 1) == u'\n') {
                ++i;
            }
            if (!endRow()) {
                break;
            }
            ++line;
            rowLine = line;
        } else {
            field += c;
        }
        // Checked after each character, so an oversized cell is refused early; the column comes
        // from the fields already ended in the row.
        if (field.size() > limits.cellCharacters) {
            *error = QStringLiteral("The cell on ") + lineText(rowLine) + QStringLiteral(", column ") +
                     sheetColumnName(static_cast<int>(row.size())) + QStringLiteral(" holds more than ") +
                     QString::number(limits.cellCharacters / (1024 * 1024)) +
                     QStringLiteral(" MB of text: the file is not a list of folders.");
            *table = {};
            return false;
        }
    }
    if (quoted) {
        *error = QStringLiteral("The quoted cell that starts on ") + lineText(quoteLine) +
                 QStringLiteral(" is never closed: a double quote is missing.");
        *table = {};
        return false;
    }
    // Ends a last row that has no line break after it, unless the row limit was already passed.
    if (table->rows.size() <= limits.rows && (!field.isEmpty() || !row.isEmpty() || wasQuoted)) {
        endRow();
    }
    if (table->rows.size() > limits.rows) {
        *error = QStringLiteral("The file holds more than ") + QString::number(limits.rows) +
                 QStringLiteral(" rows, more than can be imported at once.");
        *table = {};
        return false;
    }
    return true;
}

bool readCsvFile(const QString& path, SheetTable* table, CsvDialect* dialect, QString* error, const SheetLimits& limits)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("The file could not be opened: ") + file.errorString();
        return false;
    }
    if (file.size() > limits.fileBytes) {
        *error = QStringLiteral("The file is larger than ") + QString::number(limits.fileBytes / (1024 * 1024)) +
                 QStringLiteral(" MB, more than can be imported at once.");
        return false;
    }
    // Reads at most one byte over the limit, even if the file grew after the size check.
    const QByteArray bytes = file.read(limits.fileBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        *error = QStringLiteral("The file could not be read: ") + file.errorString();
        return false;
    }
    return readCsv(bytes, table, dialect, error, limits);
}

} // namespace dossaro
