/*
 * Reads an .xlsx workbook from its zip archive with libzip and QXmlStreamReader. open checks the
 * file's size and opens the archive. It then reads the workbook part, found through the package
 * relationships, for the sheet names, each sheet's part and the 1904 date flag, then reads the
 * shared texts and which cell styles show dates. readSheet then turns one sheet's XML into rows of
 * texts, using those tables to resolve shared texts and to write date-styled numbers as ISO dates.
 * Every part goes through readPart, which caps each part's unpacked size and the total unpacked
 * since open, so readSheet is meaningful only after a successful open.
 */
#include "maintenance/XlsxReader.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <zip.h>

#include <cmath>

namespace dossaro {

namespace {

// The number of columns a sheet can have; columnOfReference and readSheet both reject anything
// beyond it.
constexpr int kMaxColumns = 16384;

QString notWorkbookText()
{
    return QStringLiteral("The file is not an Excel workbook (.xlsx)");
}

// The folder of a part, for the targets of its relationships.
QString partFolder(const QString& part)
{
    // "xl/workbook.xml" gives "xl/"; a part at the archive's root gives an empty folder.
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : part.left(slash + 1);
}

QString relationshipsOf(const QString& part)
{
    // "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels".
    return partFolder(part) + QStringLiteral("_rels/") + part.mid(partFolder(part).size()) + QStringLiteral(".rels");
}

QString resolvedTarget(const QString& fromPart, const QString& target)
{
    // A target starting with "/" counts from the archive's root, and the slash is dropped because
    // the names inside the archive have none. Any other target is relative to the source part's
    // folder: "worksheets/sheet1.xml" from "xl/workbook.xml" becomes "xl/worksheets/sheet1.xml",
    // and cleanPath resolves any "..".
    if (target.startsWith(QLatin1Char('/'))) {
        return QDir::cleanPath(target.mid(1));
    }
    return QDir::cleanPath(partFolder(fromPart) + target);
}

struct Relationship
{
    QString type;
    QString target;
};

QHash<QString, Relationship> readRelationships(const QByteArray& bytes, const QString& fromPart)
{
    QHash<QString, Relationship> found;
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("Relationship")) {
            const QXmlStreamAttributes attributes = xml.attributes();
            // Relationships are keyed by Id; a repeated Id replaces the earlier one.
            found.insert(attributes.value(QLatin1String("Id")).toString(),
                         {attributes.value(QLatin1String("Type")).toString(),
                          resolvedTarget(fromPart, attributes.value(QLatin1String("Target")).toString())});
        }
    }
    return found;
}

// Whether a number format shows a date: the built-in date formats, or a format of its own that has a day or a year
// outside its quoted texts and bracketed parts.
bool isDateFormat(int id, const QString& code)
{
    if ((id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58)) {
        return true;
    }
    bool quoted = false;
    bool bracket = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        // Characters inside double quotes are literal text and never count. A backslash,
        // underscore or asterisk skips the character after it. Bracketed parts such as "[Red]" are
        // ignored. So "dd/mm/yyyy" is a date at its first "d", "0.00" and "[Red]0" are not, and a
        // format of months alone, like "mmm", is not either.
        if (c == u'"') {
            quoted = !quoted;
        } else if (quoted) {
            continue;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
        } else if (c == u'[') {
            bracket = true;
        } else if (c == u']') {
            bracket = false;
        } else if (!bracket && (c.toLower() == u'd' || c.toLower() == u'y')) {
            return true;
        }
    }
    return false;
}

// "C12" -> column 2; -1 when the reference names no column within a sheet's width.
int columnOfReference(QStringView reference)
{
    int column = 0;
    qsizetype i = 0;
    for (; i < reference.size() && reference.at(i).isLetter(); ++i) {
        // The letters count in base 26: "C12" gives 3 and then column 2, and "AA1" gives 1*26+1=27
        // and then 26. The loop returns as soon as the count passes kMaxColumns, so a long run of
        // letters cannot overflow.
        column = column * 26 + (reference.at(i).toUpper().unicode() - u'A' + 1);
        if (column > kMaxColumns) {
            return -1;
        }
    }
    return i == 0 ? -1 : column - 1;
}

// A workbook writes a character XML cannot hold (a carriage return, say) as "_x000D_", and an underscore that would
// start such a form as "_x005F_".
QString unescapedText(const QString& text)
{
    // The common case: a text without "_x" is returned as it is.
    if (!text.contains(QLatin1String("_x"))) {
        return text;
    }
    static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString plain;
    qsizetype done = 0;
    for (QRegularExpressionMatchIterator it = escape.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // Each "_xHHHH_" becomes that one UTF-16 unit. Matches do not overlap, so "_x005F_x000D_"
        // becomes the literal "_x000D_": the first match uses up the underscore that the second
        // form would need.
        plain += QStringView(text).mid(done, match.capturedStart() - done);
        plain += QChar(static_cast<char16_t>(match.captured(1).toUInt(nullptr, 16)));
        done = match.capturedEnd();
    }
    return plain + QStringView(text).mid(done);
}

QString numberText(const QString& stored)
{
    bool ok = false;
    const double value = stored.toDouble(&ok);
    if (!ok) {
        return stored;
    }
    // Whole values below 1e15 are written without a fraction or exponent, so "3.0" gives "3" and
    // "1E3" gives "1000". Other values get 15 significant digits. A stored value that is not a
    // number comes back unchanged.
    if (std::floor(value) == value && std::fabs(value) < 1e15) {
        return QString::number(static_cast<qint64>(value));
    }
    return QString::number(value, 'g', 15);
}

} // namespace

struct XlsxReader::Archive
{
    zip_t* zip = nullptr;
    ~Archive()
    {
        if (zip) {
            // The archive is only ever opened read-only, so discarding it writes nothing.
            zip_discard(zip);
        }
    }
};

XlsxReader::XlsxReader(const SheetLimits& limits) : m_limits(limits) {}

XlsxReader::~XlsxReader() = default;

bool XlsxReader::hasPart(const QString& name) const
{
    // Parts are matched by name regardless of case.
    return zip_name_locate(m_archive->zip, name.toUtf8().constData(), ZIP_FL_NOCASE) >= 0;
}

bool XlsxReader::readPart(const QString& name, QByteArray* bytes, QString* error)
{
    const zip_int64_t index = zip_name_locate(m_archive->zip, name.toUtf8().constData(), ZIP_FL_NOCASE);
    if (index < 0) {
        *error = notWorkbookText() + QStringLiteral(": it has no part ") + name + QStringLiteral(".");
        return false;
    }
    // Built once here because both the stated-size check and the streaming check report it.
    const QString tooLarge = QStringLiteral("The workbook's part ") + name + QStringLiteral(" unpacks to more than ") +
                             QString::number(m_limits.partBytes / (1024 * 1024)) +
                             QStringLiteral(" MB: the file is not a list of folders, or it is damaged.");
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The stated size is used only when the archive marks it valid. The streaming loop below
    // enforces the limit either way.
    if (zip_stat_index(m_archive->zip, static_cast<zip_uint64_t>(index), 0, &stat) == 0 &&
        (stat.valid & ZIP_STAT_SIZE) && stat.size > static_cast<zip_uint64_t>(m_limits.partBytes)) {
        *error = tooLarge;
        return false;
    }
    zip_file_t* file = zip_fopen_index(m_archive->zip, static_cast<zip_uint64_t>(index), 0);
    if (!file) {
        *error = notWorkbookText() + QStringLiteral(": its part ") + name + QStringLiteral(" cannot be read (") +
                 QString::fromUtf8(zip_strerror(m_archive->zip)) + QStringLiteral(").");
        return false;
    }
    bytes->clear();
    // The stated size may lie: the read itself stops at the limit.
    char buffer[64 * 1024];
    bool ok = true;
    for (;;) {
        const zip_int64_t read = zip_fread(file, buffer, sizeof buffer);
        if (read < 0) {
            *error = QStringLiteral("The workbook's part ") + name + QStringLiteral(" is damaged (") +
                     QString::fromUtf8(zip_file_strerror(file)) + QStringLiteral(").");
            ok = false;
            break;
        }
        if (read == 0) {
            break;
        }
        // m_bytesRead adds up across every part read since open, so many parts just under
        // partBytes still cannot unpack more than fileBytes in total.
        m_bytesRead += read;
        // Checked before the append, so bytes never grows past partBytes.
        if (bytes->size() + read > m_limits.partBytes || m_bytesRead > m_limits.fileBytes) {
            *error = tooLarge;
            ok = false;
            break;
        }
        bytes->append(buffer, static_cast<qsizetype>(read));
    }
    zip_fclose(file);
    if (!ok) {
        // On failure the caller gets no partial part.
        bytes->clear();
    }
    return ok;
}

bool XlsxReader::open(const QString& path, QString* error)
{
    // Every table is reset and a fresh Archive replaces the old one, so a reader can be opened
    // again; the previous handle is discarded with the old Archive.
    m_archive = std::make_unique<Archive>();
    m_sheetNames.clear();
    m_sheetParts.clear();
    m_sharedStrings.clear();
    m_dateStyles.clear();
    m_bytesRead = 0;
    if (QFileInfo(path).size() > m_limits.fileBytes) {
        *error = QStringLiteral("The file is larger than ") + QString::number(m_limits.fileBytes / (1024 * 1024)) +
                 QStringLiteral(" MB, more than can be imported at once.");
        return false;
    }
    int code = 0;
    m_archive->zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!m_archive->zip) {
        *error = notWorkbookText() + (code == ZIP_ER_NOZIP || code == ZIP_ER_INCONS
                                          ? QStringLiteral(": it is no zip archive.")
                                          : QStringLiteral(": it cannot be opened."));
        return false;
    }
    return readWorkbook(error);
}

bool XlsxReader::readWorkbook(QString* error)
{
    // The usual location, used when the package has no relationships part, when reading it fails,
    // or when it names no officeDocument; the last matching relationship wins.
    QString workbookPart = QStringLiteral("xl/workbook.xml");
    QByteArray bytes;
    if (hasPart(QStringLiteral("_rels/.rels")) && readPart(QStringLiteral("_rels/.rels"), &bytes, error)) {
        for (const Relationship& relation : readRelationships(bytes, QString())) {
            if (relation.type.endsWith(QLatin1String("/officeDocument"))) {
                workbookPart = relation.target;
            }
        }
    }
    if (!hasPart(workbookPart)) {
        *error = notWorkbookText() + QStringLiteral(": the zip archive holds no workbook.");
        return false;
    }
    if (!readPart(workbookPart, &bytes, error)) {
        return false;
    }
    QStringList sheetIds;
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) {
            continue;
        }
        if (xml.name() == QLatin1String("workbookPr")) {
            const QStringView date1904 = xml.attributes().value(QLatin1String("date1904"));
            m_date1904 = date1904 == QLatin1String("1") || date1904 == QLatin1String("true");
        } else if (xml.name() == QLatin1String("sheet")) {
            // The sheet's relationship id carries a namespace prefix. Matching the attribute's
            // local name finds it whatever the prefix is.
            for (const QXmlStreamAttribute& attribute : xml.attributes()) {
                if (attribute.name() == QLatin1String("id")) {
                    sheetIds << attribute.value().toString();
                }
            }
            m_sheetNames << xml.attributes().value(QLatin1String("name")).toString();
        }
    }
    if (xml.hasError()) {
        *error = QStringLiteral("The workbook's list of sheets is damaged: ") + xml.errorString();
        return false;
    }
    // Ids and names are later paired by position, so a sheet without exactly one id would misalign
    // every sheet after it; such a workbook is refused.
    if (m_sheetNames.isEmpty() || sheetIds.size() != m_sheetNames.size()) {
        *error = QStringLiteral("The workbook has no sheet.");
        return false;
    }
    QHash<QString, Relationship> relations;
    const QString relationsPart = relationshipsOf(workbookPart);
    if (hasPart(relationsPart)) {
        if (!readPart(relationsPart, &bytes, error)) {
            return false;
        }
        relations = readRelationships(bytes, workbookPart);
    }
    for (const QString& id : std::as_const(sheetIds)) {
        // A sheet whose id has no relationship gets an empty part, which readSheet reports as "no
        // such sheet".
        m_sheetParts << relations.value(id).target;
    }
    QString sharedPart = QStringLiteral("xl/sharedStrings.xml");
    QString stylesPart = QStringLiteral("xl/styles.xml");
    // The shared texts and styles parts are optional: when neither a relationship nor the usual
    // location holds one, it is skipped. The cells then have no shared texts and no date styles.
    for (const Relationship& relation : std::as_const(relations)) {
        if (relation.type.endsWith(QLatin1String("/sharedStrings"))) {
            sharedPart = relation.target;
        } else if (relation.type.endsWith(QLatin1String("/styles"))) {
            stylesPart = relation.target;
        }
    }
    return (!hasPart(sharedPart) || readSharedStrings(sharedPart, error)) &&
           (!hasPart(stylesPart) || readStyles(stylesPart, error));
}

bool XlsxReader::readSharedStrings(const QString& name, QString* error)
{
    QByteArray bytes;
    if (!readPart(name, &bytes, error)) {
        return false;
    }
    QXmlStreamReader xml(bytes);
    QString current;
    // A depth count of phonetic runs, so the reading guides they hold never join the text.
    int phonetic = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("si")) {
                current.clear();
            } else if (xml.name() == QLatin1String("rPh")) {
                ++phonetic;
            } else if (xml.name() == QLatin1String("t") && phonetic == 0) {
                // The text runs of one rich-text item are joined into a single string.
                current += xml.readElementText();
                if (current.size() > m_limits.cellCharacters) {
                    *error = QStringLiteral("The workbook holds a text of more than ") +
                             QString::number(m_limits.cellCharacters / (1024 * 1024)) +
                             QStringLiteral(" MB: the file is not a list of folders.");
                    return false;
                }
            }
        } else if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("si")) {
                // Each "si" yields exactly one entry, so a cell's shared index matches its
                // position in m_sharedStrings.
                m_sharedStrings << unescapedText(current);
            } else if (xml.name() == QLatin1String("rPh")) {
                --phonetic;
            }
        }
    }
    if (xml.hasError()) {
        *error = QStringLiteral("The workbook's shared texts are damaged: ") + xml.errorString();
        return false;
    }
    return true;
}

bool XlsxReader::readStyles(const QString& name, QString* error)
{
    QByteArray bytes;
    if (!readPart(name, &bytes, error)) {
        return false;
    }
    QHash<int, QString> customFormats;
    QXmlStreamReader xml(bytes);
    // Only the "xf" elements inside "cellXfs" are counted; "cellStyleXfs" holds "xf" elements too.
    // That keeps m_dateStyles' positions equal to a cell's "s" attribute.
    bool inCellFormats = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QXmlStreamAttributes attributes = xml.attributes();
            if (xml.name() == QLatin1String("numFmt")) {
                customFormats.insert(attributes.value(QLatin1String("numFmtId")).toInt(),
                                     attributes.value(QLatin1String("formatCode")).toString());
            } else if (xml.name() == QLatin1String("cellXfs")) {
                inCellFormats = true;
            } else if (inCellFormats && xml.name() == QLatin1String("xf")) {
                const int id = attributes.value(QLatin1String("numFmtId")).toInt();
                // customFormats is looked up as each "xf" is met, so it holds only the "numFmt"
                // elements read before it.
                m_dateStyles << isDateFormat(id, customFormats.value(id));
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs")) {
            inCellFormats = false;
        }
    }
    if (xml.hasError()) {
        *error = QStringLiteral("The workbook's styles are damaged: ") + xml.errorString();
        return false;
    }
    return true;
}

bool XlsxReader::readSheet(int index, SheetTable* table, QString* error)
{
    *table = {};
    if (index < 0 || index >= m_sheetParts.size() || m_sheetParts.at(index).isEmpty()) {
        *error = QStringLiteral("The workbook has no such sheet.");
        return false;
    }
    QByteArray bytes;
    if (!readPart(m_sheetParts.at(index), &bytes, error)) {
        return false;
    }
    // A cell's date serial counts days from this epoch, and floor drops the time of day: serial
    // 1.75 gives the day after the epoch.
    const QDate epoch = m_date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    QXmlStreamReader xml(bytes);
    QStringList row;
    qint64 rowNumber = 0;
    int column = -1;
    QString type;
    int style = -1;
    QString value;
    bool inlineText = false;
    bool formula = false;
    bool valued = false;
    int phonetic = 0;
    auto failCell = [&](const QString& reason) {
        *error = QStringLiteral("Row ") + QString::number(rowNumber) + QStringLiteral(", column ") +
                 sheetColumnName(column) + QStringLiteral(" of the sheet ") + reason;
        *table = {};
        return false;
    };
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QXmlStreamAttributes attributes = xml.attributes();
            if (xml.name() == QLatin1String("row")) {
                const qint64 stated = attributes.value(QLatin1String("r")).toLongLong();
                // The row's "r" attribute gives its number. When it is missing or not positive,
                // the number is one past the previous row's.
                rowNumber = stated > 0 ? stated : rowNumber + 1;
                row.clear();
                column = -1;
            } else if (xml.name() == QLatin1String("c")) {
                const QStringView reference = attributes.value(QLatin1String("r"));
                // A cell without a reference follows the one before it; column starts each row at
                // -1, so the first such cell is column 0.
                column = reference.isEmpty() ? column + 1 : columnOfReference(reference);
                if (column < 0 || column >= kMaxColumns) {
                    *error =
                        QStringLiteral("The sheet names a cell outside a sheet's columns: ") + reference.toString();
                    *table = {};
                    return false;
                }
                type = attributes.value(QLatin1String("t")).toString();
                // A missing style is -1, which never counts as a date.
                style = attributes.hasAttribute(QLatin1String("s")) ? attributes.value(QLatin1String("s")).toInt() : -1;
                value.clear();
                inlineText = false;
                formula = false;
                valued = false;
            } else if (xml.name() == QLatin1String("v")) {
                // readElementText leaves the reader on the element's end, so the loop resumes
                // after it.
                value = xml.readElementText();
                valued = true;
            } else if (xml.name() == QLatin1String("is")) {
                inlineText = true;
            } else if (xml.name() == QLatin1String("rPh")) {
                ++phonetic;
            } else if (inlineText && phonetic == 0 && xml.name() == QLatin1String("t")) {
                value += xml.readElementText();
            } else if (xml.name() == QLatin1String("f")) {
                formula = true;
                // A formula's own text is skipped and never becomes the cell's value; valued tells
                // whether a computed result followed.
                xml.skipCurrentElement();
            }
            // Checked after every start element, because inline text runs can make value grow step
            // by step.
            if (value.size() > m_limits.cellCharacters) {
                return failCell(QStringLiteral("holds more than ") +
                                QString::number(m_limits.cellCharacters / (1024 * 1024)) +
                                QStringLiteral(" MB of text: the file is not a list of folders."));
            }
        } else if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("rPh")) {
                --phonetic;
            } else if (xml.name() == QLatin1String("c")) {
                QString text;
                if (type == QLatin1String("s")) {
                    bool ok = false;
                    const int shared = value.toInt(&ok);
                    // An empty value gives an empty text. Any other value must parse as an index
                    // within the shared texts.
                    if (!value.isEmpty() && (!ok || shared < 0 || shared >= m_sharedStrings.size())) {
                        return failCell(QStringLiteral("refers to a shared text the workbook does not hold."));
                    }
                    text = value.isEmpty() ? QString() : m_sharedStrings.at(shared);
                } else if (type == QLatin1String("b")) {
                    // "1" is TRUE; any other non-empty value is FALSE.
                    text = value.isEmpty()
                               ? QString()
                               : (value == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
                } else if (type.isEmpty() || type == QLatin1String("n")) {
                    bool ok = false;
                    const double number = value.toDouble(&ok);
                    // A number becomes a date only when it parses and its style is known to show
                    // dates. Otherwise numberText writes it.
                    if (ok && style >= 0 && style < m_dateStyles.size() && m_dateStyles.at(style)) {
                        text = epoch.addDays(static_cast<qint64>(std::floor(number))).toString(Qt::ISODate);
                    } else {
                        text = numberText(value);
                    }
                } else {
                    // Inline strings, formula texts ("str") and errors ("e") are their own text.
                    text = unescapedText(value);
                }
                // The row is kept for such a cell, so that a column given a field tells it.
                const bool uncomputed = formula && !valued;
                if (uncomputed) {
                    // Keyed by table->rows.size(), the index this row will take when its end is
                    // reached.
                    table->uncomputed[table->rows.size()] << column;
                }
                if (!text.isEmpty() || uncomputed) {
                    // Padded with empty texts up to the cell's column; cells out of order
                    // overwrite their own slot.
                    while (row.size() <= column) {
                        row << QString();
                    }
                    row[column] = text;
                }
            } else if (xml.name() == QLatin1String("row")) {
                // A row without any non-empty or uncomputed cell is dropped. lines keeps the
                // sheet's own row number for each row that is kept.
                if (!row.isEmpty()) {
                    table->rows << row;
                    table->lines << rowNumber;
                    // Checked as each row is added, so an oversized sheet fails without reading
                    // the rest.
                    if (table->rows.size() > m_limits.rows) {
                        *error = QStringLiteral("The sheet holds more than ") + QString::number(m_limits.rows) +
                                 QStringLiteral(" rows, more than can be imported at once.");
                        *table = {};
                        return false;
                    }
                }
                row.clear();
            }
        }
    }
    if (xml.hasError()) {
        *error = QStringLiteral("The sheet is damaged: ") + xml.errorString();
        *table = {};
        return false;
    }
    return true;
}

} // namespace dossaro
