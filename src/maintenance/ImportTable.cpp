/*
 * Turns a sheet read from a workbook or comma-separated file into an import plan. planImport takes
 * the first row as headers and reads each later row through a RowReader, checking formulas, the
 * names from owner down, the document's fields and the code in that order, and stopping at the
 * first problem. SeenNames carries the names of earlier rows so that two spellings of one name, a
 * document listed twice and repeated folder rows are caught. Accepted rows become entries and
 * refused rows become problems; refuseTakenCodes later drops entries whose codes the database
 * already holds.
 */
#include "maintenance/ImportTable.h"

#include "core/EntryCode.h"

#include "db/NameEncoding.h"
#include "db/RecordData.h"
#include "print/ReportExport.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <array>

namespace dossaro {

namespace {

// The five levels from owner down; index i is the level at depth i+1, as readNames and SeenNames
// use it.
const Level kNameLevels[] = {Level::FolderOwner, Level::FileCabinet, Level::HangingFolder, Level::FileFolder,
                             Level::Document};

// Case-folded, with spaces and underscores dropped, so "Hanging_Folder" and "hanging folder" both
// give "hangingfolder".
QString compactHeader(const QString& header)
{
    QString compact;
    for (const QChar c : header) {
        if (!c.isSpace() && c != u'_') {
            compact += c.toCaseFolded();
        }
    }
    return compact;
}

ImportField fieldOfLevel(Level level)
{
    switch (level) {
    case Level::FolderOwner:
        return ImportField::FolderOwner;
    case Level::FileCabinet:
        return ImportField::FileCabinet;
    case Level::HangingFolder:
        return ImportField::HangingFolder;
    case Level::FileFolder:
        return ImportField::FileFolder;
    default:
        return ImportField::Document;
    }
}

QString levelWords(Level level)
{
    switch (level) {
    case Level::FolderOwner:
        return QStringLiteral("folder owner");
    case Level::FileCabinet:
        return QStringLiteral("file cabinet");
    case Level::HangingFolder:
        return QStringLiteral("hanging folder");
    case Level::FileFolder:
        return QStringLiteral("file folder");
    default:
        return QStringLiteral("document");
    }
}

QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Digits at text[from, to) as a number; -1 when one is no digit.
int digitsAt(QStringView text, qsizetype from, qsizetype to)
{
    int value = 0;
    for (qsizetype i = from; i < to; ++i) {
        // isDigit also accepts digits of other scripts; the check against '9' keeps only 0 to 9,
        // whose values the subtraction gives. An empty range yields 0.
        if (!text.at(i).isDigit() || text.at(i).unicode() > u'9') {
            return -1;
        }
        value = value * 10 + (text.at(i).unicode() - u'0');
    }
    return value;
}

// A document's date as mm/dd/yyyy (or m/d/yyyy) or yyyy-mm-dd, a time after it ignored; true with a null date for
// an empty text. Read by hand: the general parser of formats costs more than the rest of a row.
bool readDate(const QString& cell, QDate* date)
{
    *date = QDate();
    QStringView text = QStringView(cell).trimmed();
    if (text.isEmpty()) {
        return true;
    }
    // Whatever follows the first space or T is a time and is dropped, so "yyyy-mm-ddThh:mm" and
    // "m/d/yyyy hh:mm" keep only their date part.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u' ' || text.at(i) == u'T') {
            text = text.left(i);
            break;
        }
    }
    const QList<QStringView> iso = text.split(u'-');
    const QList<QStringView> us = text.split(u'/');
    int year = -1;
    int month = -1;
    int day = -1;
    // Four digits first means year-month-day, four digits last means month/day/year. A text
    // fitting neither, or holding a non-digit, leaves a part at -1 and is refused below, as are a
    // month or day of 0 and days that do not exist, such as 2/30.
    if (iso.size() == 3 && iso[0].size() == 4 && iso[1].size() <= 2 && iso[2].size() <= 2) {
        year = digitsAt(iso[0], 0, 4);
        month = digitsAt(iso[1], 0, iso[1].size());
        day = digitsAt(iso[2], 0, iso[2].size());
    } else if (us.size() == 3 && us[2].size() == 4 && us[0].size() <= 2 && us[1].size() <= 2) {
        month = digitsAt(us[0], 0, us[0].size());
        day = digitsAt(us[1], 0, us[1].size());
        year = digitsAt(us[2], 0, 4);
    }
    if (year < 0 || month <= 0 || day <= 0 || !QDate::isValid(year, month, day)) {
        return false;
    }
    *date = QDate(year, month, day);
    return true;
}

// Whether a name is within the length rule once stored; no token is longer than five characters.
bool fitsOnceStored(Level level, const QString& name, int* maximum)
{
    *maximum = kMaxNameLength;
    // Each character stores as at most five, so a name whose length times five is within the limit
    // needs no encoding. Longer names are encoded and measured, and IsWithinNameLength may set the
    // maximum reported in the message.
    if (name.size() * 5 <= kMaxNameLength) {
        return true;
    }
    const QString stored = EncodeName(name);
    return stored.size() <= kMaxNameLength || IsWithinNameLength(level, stored, maximum);
}

// An active text as stored ("YES" or "NO"); empty for a text that says neither. An empty cell is a document in use.
QString activeText(const QString& cell)
{
    // The empty string among the yes words makes a blank cell YES; the comparison uses the
    // trimmed, case-folded text, so " True " counts.
    static const QStringList yes{QStringLiteral("yes"), QStringLiteral("y"),      QStringLiteral("true"),
                                 QStringLiteral("1"),   QStringLiteral("active"), QString()};
    static const QStringList no{QStringLiteral("no"), QStringLiteral("n"), QStringLiteral("false"), QStringLiteral("0"),
                                QStringLiteral("inactive")};
    const QString folded = cell.trimmed().toCaseFolded();
    if (yes.contains(folded)) {
        return QStringLiteral("YES");
    }
    return no.contains(folded) ? QStringLiteral("NO") : QString();
}

// An entry's names from the owner down, "Owner › Cabinet › … › Document": the names between the first two and the
// last left out when there are more.
QString shortPath(const EntryPath& path)
{
    // Names are taken down to the entry's own level only. A document five levels deep shows as
    // "Owner › Cabinet › … › Document"; a path of three names or fewer shows whole.
    QStringList names;
    for (Level level : kNameLevels) {
        if (depthOf(level) > depthOf(path.level)) {
            break;
        }
        names << path.name(level);
    }
    if (names.size() > 3) {
        names = QStringList{names.at(0), names.at(1), QStringLiteral("…"), names.last()};
    }
    return names.join(QStringLiteral(" › "));
}

// A refusal: the label of the column the problem is in, empty when it is in no single column, and
// the reason.
struct RowProblem
{
    QString column;
    QString reason;
};

// A row being read: its cells by field, and where the problem of the row is.
class RowReader
{
public:
    // Keeps references only: the cells, labels and settings must outlive the reader, as they do
    // for the one row planImport reads with it.
    RowReader(const QStringList& cells, const QStringList& labels, const ImportSettings& settings)
        : m_cells(cells), m_labels(labels), m_settings(settings)
    {}

    // The position of the field in the mapping, -1 when no column has it.
    int columnOf(ImportField field) const { return static_cast<int>(m_settings.fields.indexOf(field)); }

    QString cell(ImportField field) const
    {
        const int column = columnOf(field);
        if (column < 0) {
            return {};
        }
        // value() gives an empty text for a column past the row's end, so short rows read as empty
        // cells.
        const QString text = m_cells.value(column);
        return m_settings.removeFormulaGuard ? withoutFormulaGuard(text) : text;
    }

    QString columnLabel(ImportField field) const { return m_labels.value(columnOf(field)); }

    // The first cell of comma-separated values that holds a formula: a spreadsheet writes the formula there, not its
    // value (an export of ours guards a text that only looks like one).
    std::optional<RowProblem> formula() const
    {
        // Reads the raw cells, before any guard is taken off; only rows read with
        // removeFormulaGuard are checked.
        if (!m_settings.removeFormulaGuard) {
            return std::nullopt;
        }
        for (qsizetype c = 0; c < m_cells.size() && c < m_settings.fields.size(); ++c) {
            const ImportField field = m_settings.fields.at(c);
            // Only mapped columns count, and the quoted formula is cut to 40 characters.
            if (field != ImportField::Ignore && m_cells.at(c).startsWith(QLatin1Char('='))) {
                return RowProblem{columnLabel(field),
                                  QStringLiteral("the cell holds the formula ") + m_cells.at(c).left(40) +
                                      QStringLiteral(", not its value: save the sheet as a workbook, or put an "
                                                     "apostrophe in front to import it as text")};
            }
        }
        return std::nullopt;
    }

    bool isBlank() const
    {
        // A row is blank when every mapped cell is empty or spaces; text in ignored or unmapped
        // columns does not count.
        for (qsizetype c = 0; c < m_cells.size() && c < m_settings.fields.size(); ++c) {
            if (m_settings.fields.at(c) != ImportField::Ignore && !m_cells.at(c).trimmed().isEmpty()) {
                return false;
            }
        }
        return true;
    }

private:
    const QStringList& m_cells;
    const QStringList& m_labels;
    const ImportSettings& m_settings;
};

// The first of a workbook row's formulas without a value that is in a column given a field.
std::optional<RowProblem> uncomputedFormula(const QList<int>& cells, const QStringList& labels,
                                            const ImportSettings& settings)
{
    for (int column : cells) {
        // Columns past the mapping read as Ignore, so only a formula in a mapped column refuses
        // the row.
        if (settings.fields.value(column, ImportField::Ignore) != ImportField::Ignore) {
            return RowProblem{labels.value(column),
                              QStringLiteral("a formula without a computed value: open and save the workbook in a "
                                             "spreadsheet program first")};
        }
    }
    return std::nullopt;
}

// The row's names from the owner down, and the column each came from.
std::optional<RowProblem> readNames(const RowReader& row, const ImportSettings& settings, EntryPath* path,
                                    QList<QString>* columns)
{
    QStringList names;
    // Path mode: the Path column gives up to four folder names and the Document column the fifth,
    // and every folder name is labelled with the Path column. An empty path gives no names, which
    // the owner check below refuses.
    if (row.columnOf(ImportField::Path) >= 0) {
        const QString label = row.columnLabel(ImportField::Path);
        const QString text = row.cell(ImportField::Path).trimmed();
        if (!text.isEmpty()) {
            // Splitting keeps empty parts, so "A//B" with the separator "/" names an empty cabinet
            // and is refused below as a gap.
            names = text.split(settings.pathSeparator);
        }
        if (names.size() > 4) {
            return RowProblem{label, QStringLiteral("the path names more than four folders (owner, cabinet, hanging "
                                                    "folder and file folder)")};
        }
        while (names.size() < 4) {
            names << QString();
        }
        for (int i = 0; i < 4; ++i) {
            columns->append(label);
        }
        names << row.cell(ImportField::Document);
        columns->append(row.columnLabel(ImportField::Document));
    } else {
        for (Level level : kNameLevels) {
            names << row.cell(fieldOfLevel(level));
            columns->append(row.columnLabel(fieldOfLevel(level)));
        }
    }
    // The deepest non-empty name sets the entry's level, and every level above it must then be
    // named. With owner A, no cabinet and hanging folder H, deepest is 3 and the row is refused as
    // a hanging folder without a file cabinet.
    int deepest = 0;
    for (int depth = 1; depth <= 5; ++depth) {
        const QString name = names.at(depth - 1).trimmed();
        path->name(kNameLevels[depth - 1]) = name;
        if (!name.isEmpty()) {
            deepest = depth;
        }
    }
    if (deepest == 0) {
        return RowProblem{{}, QStringLiteral("the row names no folder owner")};
    }
    path->level = kNameLevels[deepest - 1];
    for (int depth = 1; depth <= deepest; ++depth) {
        const Level level = kNameLevels[depth - 1];
        const QString& name = path->name(level);
        const QString column = columns->at(depth - 1);
        if (name.isEmpty()) {
            const Level below = kNameLevels[deepest - 1];
            return RowProblem{column, QStringLiteral("a ") + levelWords(below) + QStringLiteral(" without a ") +
                                          levelWords(level)};
        }
        // Names are trimmed, so only inner line breaks and tabs remain to be refused.
        if (name.contains(u'\n') || name.contains(u'\r') || name.contains(u'\t')) {
            return RowProblem{column, QStringLiteral("the ") + levelWords(level) +
                                          QStringLiteral(" name holds a line break or a tab")};
        }
        int maximum = kMaxNameLength;
        if (!fitsOnceStored(level, name, &maximum)) {
            return RowProblem{column, QStringLiteral("the ") + levelWords(level) + QStringLiteral(" name ") +
                                          quoted(name) + QStringLiteral(" is longer than ") + QString::number(maximum) +
                                          QStringLiteral(" characters once stored")};
        }
    }
    return std::nullopt;
}

std::optional<RowProblem> readDocumentFields(const RowReader& row, ImportEntry* entry)
{
    // A folder row may not fill the document's columns; the reason hints that the document name
    // may have been left out.
    const bool document = entry->level == Level::Document;
    for (ImportField field :
         {ImportField::Date, ImportField::Active, ImportField::Comments, ImportField::ElectronicVersion}) {
        if (!document && !row.cell(field).trimmed().isEmpty()) {
            return RowProblem{row.columnLabel(field), QStringLiteral("only a document has a ") +
                                                          importFieldHeader(field).toLower() +
                                                          QStringLiteral(": the row is a ") + levelWords(entry->level) +
                                                          QStringLiteral(" (is its document name missing?)")};
        }
    }
    if (!document) {
        return std::nullopt;
    }
    // An empty date passes as a null date, and an empty Active cell reads as YES.
    const QString date = row.cell(ImportField::Date).trimmed();
    if (!readDate(date, &entry->Document_Date)) {
        return RowProblem{row.columnLabel(ImportField::Date),
                          quoted(date) + QStringLiteral(" is not a date (mm/dd/yyyy or yyyy-mm-dd)")};
    }
    const QString active = row.cell(ImportField::Active);
    entry->Active_Document = activeText(active);
    if (entry->Active_Document.isEmpty()) {
        return RowProblem{row.columnLabel(ImportField::Active),
                          quoted(active.trimmed()) + QStringLiteral(" is neither YES nor NO")};
    }
    // Comments are kept as they stand, spaces included; the link is trimmed and measured in its
    // stored form against kDocumentLinkCapacity.
    entry->Comments = row.cell(ImportField::Comments);
    entry->Document_Link = row.cell(ImportField::ElectronicVersion).trimmed();
    if (EncodeName(entry->Document_Link).size() > kDocumentLinkCapacity) {
        return RowProblem{row.columnLabel(ImportField::ElectronicVersion),
                          QStringLiteral("the electronic version's path is longer than ") +
                              QString::number(kDocumentLinkCapacity) + QStringLiteral(" characters")};
    }
    return std::nullopt;
}

std::optional<RowProblem> readCode(const RowReader& row, ImportEntry* entry)
{
    static const QRegularExpression form(QStringLiteral("^[A-Za-z]+[0-9]+$"));
    // An empty code is no error: Entry_Code stays 0, which planImport reads as no code.
    entry->codeText = row.cell(ImportField::Code).trimmed();
    entry->Entry_Code = 0;
    if (entry->codeText.isEmpty()) {
        return std::nullopt;
    }
    // The pattern is checked first so that text of another form gets this message; parse then
    // checks the number against the configured prefix.
    if (!form.match(entry->codeText).hasMatch()) {
        return RowProblem{row.columnLabel(ImportField::Code),
                          quoted(entry->codeText) + QStringLiteral(" is not a code (letters, then digits)")};
    }
    QString reason;
    // On failure Entry_Code is reset to 0 so no half-read code is compared later, and the reason's
    // final period is dropped to match the other reasons, which have none.
    if (!entry_code::parse(entry->codeText, entry_code::configuredPrefix(), &entry->Entry_Code, &reason)) {
        entry->Entry_Code = 0;
        if (reason.endsWith(QLatin1Char('.'))) {
            reason.chop(1);
        }
        return RowProblem{row.columnLabel(ImportField::Code), reason};
    }
    return std::nullopt;
}

// The names of the rows read so far, to find two that the filing database would take as one.
class SeenNames
{
public:
    // A problem when a name of the entry's path is spelled otherwise on an earlier row, or when a document of the
    // same name is in the same file folder already; the entry's names are then not taken in.
    std::optional<RowProblem> check(const ImportEntry& entry, const QList<QString>& columns, bool* repeated)
    {
        *repeated = false;
        // Rows of one folder mostly follow each other: the names a row shares with the last row taken in were
        // checked and taken in with it, and keep their keys.
        std::array<QString, 5> keys;
        // Names equal to the previous row's, up to but not including the entry's own level, reuse
        // its keys and skip the lookups; the entry's own level is always looked up.
        const int depth = depthOf(entry.level);
        int shared = 0;
        while (shared < depth - 1 && shared < m_previousDepth &&
               entry.name(kNameLevels[shared]) == m_previousNames[shared]) {
            keys[shared] = m_previousKeys[shared];
            ++shared;
        }
        for (int at = shared; at < depth; ++at) {
            const Level level = kNameLevels[at];
            const QString& name = entry.name(level);
            // Each key chains the parent's key, a separator character and the name's key, so one
            // name under two parents gives two keys: cabinet B under owner A does not meet cabinet
            // B under owner C.
            keys[at] = (at == 0 ? QString() : keys[at - 1]) + QChar(0x1F) + nameKey(name);
            const auto found = m_names.constFind(keys[at]);
            if (found == m_names.constEnd()) {
                continue;
            }
            // Same key but different text: the earlier spelling and its line are named.
            if (found->name != name) {
                return RowProblem{columns.at(at), quoted(name) + QStringLiteral(" and ") + quoted(found->name) +
                                                      QStringLiteral(" on line ") + QString::number(found->line) +
                                                      QStringLiteral(" are one name to the filing database (letter "
                                                                     "case is not told apart)")};
            }
            // listed is set only for a name that some row gave as its own entry. A second such row
            // for a folder is a repeat and is dropped; for a document it is refused.
            if (at == depth - 1 && found->listed) {
                if (level == Level::Document) {
                    return RowProblem{columns.at(at), QStringLiteral("the file folder holds the document ") +
                                                          quoted(name) + QStringLiteral(" already, on line ") +
                                                          QString::number(found->line)};
                }
                *repeated = true;
            }
        }
        // Names are taken in only once every check has passed, so a refused row leaves no trace.
        // Ancestors enter unlisted, and a folder first seen as an ancestor becomes listed when a
        // row names it as its own.
        for (int at = shared; at < depth; ++at) {
            const bool own = at == depth - 1;
            auto found = m_names.find(keys[at]);
            if (found == m_names.end()) {
                m_names.insert(keys[at], {entry.name(kNameLevels[at]), entry.line, own});
            } else if (own) {
                found->listed = true;
            }
            m_previousNames[at] = entry.name(kNameLevels[at]);
            m_previousKeys[at] = keys[at];
        }
        m_previousDepth = depth;
        return std::nullopt;
    }

private:
    // The first spelling under a key, the line of the row that brought it in, and whether a row
    // listed it as its entry.
    struct Seen
    {
        QString name;
        qint64 line = 0;
        bool listed = false;
    };
    QHash<QString, Seen> m_names;
    std::array<QString, 5> m_previousNames;
    std::array<QString, 5> m_previousKeys;
    // How many of m_previousNames and m_previousKeys belong to the last row taken in.
    int m_previousDepth = 0;
};

} // namespace

QString importFieldHeader(ImportField field)
{
    switch (field) {
    case ImportField::Ignore:
        return QStringLiteral("(ignore)");
    case ImportField::FolderOwner:
        return QStringLiteral("Owner");
    case ImportField::FileCabinet:
        return QStringLiteral("Cabinet");
    case ImportField::HangingFolder:
        return QStringLiteral("Hanging Folder");
    case ImportField::FileFolder:
        return QStringLiteral("File Folder");
    case ImportField::Document:
        return QStringLiteral("Document");
    case ImportField::Date:
        return QStringLiteral("Date");
    case ImportField::Active:
        return QStringLiteral("Active");
    case ImportField::Comments:
        return QStringLiteral("Comments");
    case ImportField::Code:
        return QStringLiteral("Code");
    case ImportField::ElectronicVersion:
        return QStringLiteral("Electronic Version");
    case ImportField::Path:
        return QStringLiteral("Path");
    }
    // Reached only for a value outside the enumeration.
    return {};
}

const QList<ImportField>& importFieldChoices()
{
    // This order is the order of exportedHeaders and of the header matching in fieldOfHeader.
    static const QList<ImportField> choices{ImportField::Ignore,
                                            ImportField::FolderOwner,
                                            ImportField::FileCabinet,
                                            ImportField::HangingFolder,
                                            ImportField::FileFolder,
                                            ImportField::Document,
                                            ImportField::Date,
                                            ImportField::Active,
                                            ImportField::Comments,
                                            ImportField::Code,
                                            ImportField::ElectronicVersion,
                                            ImportField::Path};
    return choices;
}

std::optional<ImportField> fieldOfHeader(const QString& header)
{
    // Own headers first: "hanging folder" or "Hanging_Folder" gives HangingFolder. Then the
    // table's column names, so "Document_Date" gives Date. Anything else gives no field.
    const QString compact = compactHeader(header);
    for (ImportField field : importFieldChoices()) {
        if (field != ImportField::Ignore && compactHeader(importFieldHeader(field)) == compact) {
            return field;
        }
    }
    // The table's own column names, as other programs may have written them.
    static const QHash<QString, ImportField> columns{{QStringLiteral("folderowner"), ImportField::FolderOwner},
                                                     {QStringLiteral("filecabinet"), ImportField::FileCabinet},
                                                     {QStringLiteral("documentdate"), ImportField::Date},
                                                     {QStringLiteral("activedocument"), ImportField::Active},
                                                     {QStringLiteral("documentlink"), ImportField::ElectronicVersion}};
    const auto found = columns.constFind(compact);
    if (found != columns.constEnd()) {
        return *found;
    }
    return std::nullopt;
}

QStringList exportedHeaders()
{
    QStringList headers;
    // Ten headers, from Owner to Electronic Version; Path is left out, so an exported sheet has
    // one column per level.
    for (ImportField field : importFieldChoices()) {
        if (field != ImportField::Ignore && field != ImportField::Path) {
            headers << importFieldHeader(field);
        }
    }
    return headers;
}

QString detectPathSeparator(const SheetTable& table, int column)
{
    const QStringList separators{QStringLiteral(" > "), QStringLiteral("\\"), QStringLiteral("/")};
    QList<int> counts(separators.size(), 0);
    // Row 0 is the header. Each cell counts once, for the first separator it holds in the order "
    // > ", backslash, slash, so "A > B/C" counts only for " > ".
    for (qsizetype r = 1; r < table.rows.size(); ++r) {
        const QString cell = table.rows.at(r).value(column);
        for (qsizetype s = 0; s < separators.size(); ++s) {
            if (cell.contains(separators.at(s))) {
                ++counts[s];
                break;
            }
        }
    }
    const auto most = std::max_element(counts.begin(), counts.end());
    // The first largest count wins, and with no separator in any cell the choice is " > ". With
    // three cells holding "/" and one holding a backslash, the choice is "/".
    return separators.at(*most == 0 ? 0 : most - counts.begin());
}

QString mappingProblem(const QList<ImportField>& fields)
{
    for (ImportField field : importFieldChoices()) {
        // The checks run in this order: a field given to two columns, Path together with a folder
        // column, then neither Owner nor Path. Document may go with Path, which supplies only the
        // folders. An empty text means the mapping can be used.
        if (field != ImportField::Ignore && fields.count(field) > 1) {
            return QStringLiteral("Two columns are given as ") + importFieldHeader(field) +
                   QStringLiteral(": give one of them another field or \"(ignore)\".");
        }
    }
    const bool path = fields.contains(ImportField::Path);
    const bool names = std::any_of(fields.begin(), fields.end(), [](ImportField field) {
        return field == ImportField::FolderOwner || field == ImportField::FileCabinet ||
               field == ImportField::HangingFolder || field == ImportField::FileFolder;
    });
    if (path && names) {
        return QStringLiteral("The folders come either from one Path column or from the Owner, Cabinet, Hanging "
                              "Folder and File Folder columns, not from both.");
    }
    if (!path && !fields.contains(ImportField::FolderOwner)) {
        return QStringLiteral("No column is given as Owner or Path: the table needs one of them.");
    }
    return {};
}

ImportPlan planImport(const SheetTable& table, const ImportSettings& settings)
{
    ImportPlan plan;
    // A table without rows, not even headers, gives an empty plan.
    if (table.rows.isEmpty()) {
        return plan;
    }
    const QStringList& header = table.rows.first();
    // "Date (F)": how the problems name a column.
    QStringList labels;
    // One label per mapped column: the header text or, when that is blank, the field's header,
    // followed by the column's sheet name.
    for (int column = 0; column < settings.fields.size(); ++column) {
        const QString text = header.value(column).trimmed();
        labels << (text.isEmpty() ? importFieldHeader(settings.fields.at(column)) : text) + QStringLiteral(" (") +
                      sheetColumnName(column) + QLatin1Char(')');
    }
    const int codeColumn = static_cast<int>(settings.fields.indexOf(ImportField::Code));
    if (codeColumn >= 0) {
        plan.codeColumn = labels.at(codeColumn);
    }
    SeenNames seen;
    // The line of the row that took each code.
    QHash<qint64, qint64> codeLines;
    for (qsizetype r = 1; r < table.rows.size(); ++r) {
        const RowReader row(table.rows.at(r), labels, settings);
        // Formulas without a value are checked before the blank test, since that test looks only
        // at the cells' text and would skip the row silently.
        std::optional<RowProblem> problem = uncomputedFormula(table.uncomputed.value(r), labels, settings);
        if (!problem && row.isBlank()) {
            continue;
        }
        ImportEntry entry;
        entry.line = table.lines.value(r);
        QList<QString> columns;
        // Each reader runs only while no problem has been found, so a row reports only its first
        // problem.
        if (!problem) {
            problem = row.formula();
        }
        if (!problem) {
            problem = readNames(row, settings, &entry, &columns);
        }
        if (!problem) {
            problem = readDocumentFields(row, &entry);
        }
        if (!problem) {
            problem = readCode(row, &entry);
        }
        // A code taken by an earlier accepted row of the sheet refuses this one, naming that row's
        // line.
        const auto codeTaken = entry.Entry_Code > 0 ? codeLines.constFind(entry.Entry_Code) : codeLines.constEnd();
        if (!problem && codeTaken != codeLines.constEnd()) {
            problem =
                RowProblem{plan.codeColumn, entry_code::format(entry.Entry_Code) + QStringLiteral(" is used by line ") +
                                                QString::number(*codeTaken)};
        }
        bool repeated = false;
        if (!problem) {
            problem = seen.check(entry, columns, &repeated);
        }
        // A code is recorded only for a row taken in as a new entry; a repeated folder row is
        // dropped and its code is not recorded.
        if (!problem && !repeated && entry.Entry_Code > 0) {
            codeLines.insert(entry.Entry_Code, entry.line);
        }
        // Problems and entries both keep the sheet's row order.
        if (problem) {
            plan.problems << ImportProblem{entry.line, problem->column, problem->reason};
        } else if (!repeated) {
            plan.entries << entry;
        }
    }
    return plan;
}

void refuseTakenCodes(ImportPlan* plan, QList<bool>* present, const QList<CodeClash>& clashes)
{
    if (clashes.isEmpty()) {
        return;
    }
    // Each clash indexes plan->entries; its entry is refused with a problem naming the entry that
    // already holds the code.
    QSet<qsizetype> refused;
    for (const CodeClash& clash : clashes) {
        const ImportEntry& entry = plan->entries.at(clash.entry);
        plan->problems << ImportProblem{entry.line, plan->codeColumn,
                                        entry_code::format(entry.Entry_Code) + QStringLiteral(" is already used by ") +
                                            shortPath(clash.holder) +
                                            (clash.inTrash ? QStringLiteral(" (in the Trash)") : QString())};
        refused.insert(clash.entry);
    }
    QList<ImportEntry> kept;
    QList<bool> keptPresent;
    kept.reserve(plan->entries.size() - refused.size());
    keptPresent.reserve(kept.capacity());
    // present runs parallel to entries and is filtered the same way; value() gives false where
    // present is shorter.
    for (qsizetype i = 0; i < plan->entries.size(); ++i) {
        if (!refused.contains(i)) {
            kept << plan->entries.at(i);
            keptPresent << present->value(i);
        }
    }
    plan->entries = std::move(kept);
    *present = std::move(keptPresent);
    // The new problems were appended last; a stable sort by line puts them among the others, while
    // problems of one line keep their order.
    std::stable_sort(plan->problems.begin(), plan->problems.end(),
                     [](const ImportProblem& a, const ImportProblem& b) { return a.line < b.line; });
}

} // namespace dossaro
