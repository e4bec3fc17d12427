#include "db/PrintReads.h"

#include "db/DatabaseAccess.h"
#include "db/NameEncoding.h"
#include "db/RecordStatements.h"
#include "db/TextMatching.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <numeric>
#include <optional>

namespace dossaro {

namespace {

enum class Column { FolderOwner, FileCabinet, HangingFolder, FileFolder, Document, Active, Date, Comments, Code };

struct PrintStatement
{
    QString sql;
    QVariantList params;
    QList<Column> columns; // in the order the statement selects them
    // The columns the rows are ordered by, as their places in `columns`.
    QList<int> order;
};

// A server orders names by its own collation, which puts some punctuation and a few letters elsewhere than the
// file's: there the rows are put in the file's order after the read (NULL first, then compareNames on the stored
// names; rows the order does not tell apart keep the server's order, which ends with Counter).
using StoredKey = QList<std::optional<QString>>;

bool storedKeyLess(const StoredKey& a, const StoredKey& b)
{
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].has_value() != b[i].has_value()) {
            return !a[i].has_value();
        }
        if (a[i]) {
            if (const int order = compareNames(*a[i], *b[i]); order != 0) {
                return order < 0;
            }
        }
    }
    return false;
}

QString columnName(Column column)
{
    switch (column) {
    case Column::FolderOwner:
        return QStringLiteral("Folder_Owner");
    case Column::FileCabinet:
        return QStringLiteral("File_Cabinet");
    case Column::HangingFolder:
        return QStringLiteral("Hanging_Folder");
    case Column::FileFolder:
        return QStringLiteral("File_Folder");
    case Column::Document:
        return QStringLiteral("Document");
    case Column::Active:
        return QStringLiteral("Active_Document");
    case Column::Date:
        return QStringLiteral("Document_Date");
    case Column::Comments:
        return QStringLiteral("Comments");
    case Column::Code:
        return QStringLiteral("Entry_Code");
    }
    return {};
}

// The code of the entry at `own` that a row of a distinct list stands for: the lowest code among the entry's own
// rows (a document's, among the rows of its name), so that it does not split the list's rows.
QString entryCodeOf(Level own)
{
    QString sql = QStringLiteral("(SELECT MIN(o.Entry_Code) FROM Records o WHERE ");
    for (int depth = 1; depth <= depthOf(own); ++depth) {
        const QString name = levelName(levelAt(depth));
        sql += (depth == 1 ? QString() : QStringLiteral(" AND ")) + QStringLiteral("o.") + name +
               QStringLiteral(" = Records.") + name;
    }
    if (own != Level::Document) {
        sql += QStringLiteral(" AND o.") + levelName(childLevel(own)) + QStringLiteral(" IS NULL");
    }
    return sql + QStringLiteral(")");
}

// The columns and, last, the entry's code: the row's own where each row is listed, else entryCodeOf(own).
void appendCode(PrintStatement* statement, Level own, bool distinct)
{
    statement->columns << Column::Code;
    statement->sql += QStringLiteral(", ") + (distinct ? entryCodeOf(own) : QStringLiteral("Entry_Code"));
}

QString selectList(const QList<Column>& columns)
{
    QStringList names;
    for (Column column : columns) {
        names << columnName(column);
    }
    return names.join(QStringLiteral(", "));
}

// The label kinds' columns: what each label statement selects, for all rows and for the marked ones alike.
QList<Column> labelColumns(int kind)
{
    switch (kind) {
    case 0:
        return {Column::Document, Column::FileFolder, Column::HangingFolder, Column::FileCabinet};
    case 1:
        return {Column::FileFolder, Column::HangingFolder, Column::FileCabinet};
    case 2:
        return {Column::HangingFolder, Column::FileCabinet};
    case 3:
        return {Column::FileCabinet};
    default:
        return {};
    }
}

// Conditions "<name column> = ?" for the entry's names from the owner down to `deepest`.
void appendNames(PrintStatement* statement, const RecordData& entry, Level deepest)
{
    for (int depth = 1; depth <= depthOf(deepest); ++depth) {
        const Level level = levelAt(depth);
        statement->sql += QStringLiteral(" AND ") + levelName(level) + QStringLiteral(" = ?");
        statement->params << EncodeName(pathName(entry, level));
    }
}

void appendNotNull(PrintStatement* statement, Level from, Level to)
{
    for (int depth = depthOf(from); depth <= depthOf(to); ++depth) {
        statement->sql += QStringLiteral(" AND ") + levelName(levelAt(depth)) + QStringLiteral(" IS NOT NULL");
    }
}

// The record list: one level below the entry. Document rows are listed row by row (the rows of the table, not
// distinct values); folder kinds give each distinct path once.
// The places of the name columns from the owner down: the order the file's path index gives the rows, which a
// server only follows when told.
QList<int> pathOrder(const QList<Column>& columns)
{
    QList<int> order;
    for (const Column column :
         {Column::FolderOwner, Column::FileCabinet, Column::HangingFolder, Column::FileFolder, Column::Document}) {
        if (const qsizetype at = columns.indexOf(column); at >= 0) {
            order << static_cast<int>(at);
        }
    }
    return order;
}

// The record list's rows lie one level below a folder; the root and a document list every row.
bool isListScoped(const RecordData& entry)
{
    const Level level = entry.Level;
    return level == Level::FolderOwner || level == Level::FileCabinet || level == Level::HangingFolder ||
           level == Level::FileFolder;
}

void appendListConditions(PrintStatement* statement, const RecordData& entry)
{
    if (isListScoped(entry)) {
        statement->sql += QStringLiteral(" WHERE 1 = 1");
        appendNames(statement, entry, entry.Level);
        appendNotNull(statement, childLevel(entry.Level), childLevel(entry.Level));
    }
}

std::optional<PrintStatement> recordListStatement(const RecordData& entry, int kind, EngineKind engine)
{
    PrintStatement statement;
    switch (kind) {
    case 0:
        statement.columns = {Column::Document,   Column::Active,        Column::Date,        Column::Comments,
                             Column::FileFolder, Column::HangingFolder, Column::FileCabinet, Column::FolderOwner};
        statement.sql = QStringLiteral("SELECT ");
        break;
    case 1:
        statement.columns = {Column::FileFolder, Column::HangingFolder, Column::FileCabinet, Column::FolderOwner};
        statement.sql = QStringLiteral("SELECT DISTINCT ");
        break;
    case 2:
        statement.columns = {Column::HangingFolder, Column::FileCabinet, Column::FolderOwner};
        statement.sql = QStringLiteral("SELECT DISTINCT ");
        break;
    case 3:
        statement.columns = {Column::FileCabinet, Column::FolderOwner};
        statement.sql = QStringLiteral("SELECT DISTINCT ");
        break;
    default:
        return std::nullopt;
    }
    statement.sql += selectList(statement.columns);
    appendCode(&statement, levelAt(depthOf(Level::Document) - kind), kind != 0);
    statement.sql += QStringLiteral(" FROM Records");
    appendListConditions(&statement, entry);
    statement.order = pathOrder(statement.columns);
    if (kind == 0 && engine != EngineKind::Sqlite) {
        // A document's rows in the order they were added, as the file's index gives them.
        statement.sql += QStringLiteral(" ORDER BY Counter");
    }
    return statement;
}

PrintStatement labelStatement(int kind, PrintRange range, const RecordData& entry)
{
    PrintStatement statement;
    statement.columns = labelColumns(kind);
    statement.sql = QStringLiteral("SELECT DISTINCT ") + selectList(statement.columns);
    appendCode(&statement, levelAt(depthOf(Level::Document) - kind), true);
    statement.sql += QStringLiteral(" FROM Records");
    if (range == PrintRange::Marked) {
        statement.sql += QStringLiteral(" WHERE Record_Marked = 1");
        statement.order = pathOrder(statement.columns);
        return statement;
    }
    // The label's own level: documents for kind 0 up to cabinets for kind 3. The entry's names down to the level
    // above it must match, so the root's empty names match no row.
    const Level own = levelAt(depthOf(Level::Document) - kind);
    statement.sql += QStringLiteral(" WHERE 1 = 1");
    appendNames(&statement, entry, parentLevel(own));
    appendNotNull(&statement, Level::FileCabinet, own);
    if (range == PrintRange::NeedsLabel) {
        // The entry's own row carries its flag.
        if (own != Level::Document) {
            statement.sql += QStringLiteral(" AND ") + levelName(childLevel(own)) + QStringLiteral(" IS NULL");
        }
        statement.sql += QStringLiteral(" AND Needs_Label = 1");
    }
    statement.order = pathOrder(statement.columns);
    return statement;
}

PrintStatement reportStatement(int kind, const RecordData& entry, EngineKind engine)
{
    PrintStatement statement;
    statement.columns = {Column::FolderOwner, Column::FileCabinet, Column::HangingFolder,
                         Column::FileFolder,  Column::Document,    Column::Comments};
    statement.sql = QStringLiteral("SELECT ") + selectList(statement.columns);
    appendCode(&statement, Level::Document, false);
    statement.sql += QStringLiteral(" FROM Records WHERE 1 = 1");
    // Kind 4 lists a folder owner's cabinets, kind 7 a file folder's documents.
    const Level listed = levelAt(kind - 2);
    appendNames(&statement, entry, parentLevel(listed));
    if (kind == 7) {
        appendNotNull(&statement, Level::FileCabinet, Level::Document);
    } else {
        appendNotNull(&statement, listed, listed);
    }
    // Grouped by the listed level; the levels below it keep the index in the order of the hierarchy. A folder's own
    // row, NULL below it, comes first: the file's way, which a server follows only when told.
    statement.sql += QStringLiteral(" ORDER BY ");
    QStringList order;
    for (int depth = depthOf(listed); depth <= depthOf(Level::Document); ++depth) {
        order << levelName(levelAt(depth)) +
                     (engine == EngineKind::Sqlite ? QString() : QStringLiteral(" NULLS FIRST"));
        statement.order << depth - 1;
    }
    statement.sql += order.join(QStringLiteral(", ")) + QStringLiteral(", Counter");
    return statement;
}

// Rows below one folder repeat its names: each stored name is decoded once per read. The file gives a folder's rows
// together, so the name of the row before is tried first, by its bytes.
class Decoder
{
public:
    const QString& decoded(QByteArrayView stored)
    {
        if (m_haveLast && stored == QByteArrayView(m_last.key())) {
            return *m_last;
        }
        const QByteArray key = stored.toByteArray();
        m_last = m_names.constFind(key);
        if (m_last == m_names.cend()) {
            // Inserting may move the others; only m_last is held between calls.
            m_last = m_names.insert(key, DecodeName(QString::fromUtf8(stored)));
        }
        m_haveLast = true;
        return *m_last;
    }

private:
    QHash<QByteArray, QString> m_names;
    QHash<QByteArray, QString>::const_iterator m_last;
    bool m_haveLast = false;
};

// A stored date's day, as record_sql::storedDay reads it; the common "yyyy-mm-dd…" without a string on the way.
QDate storedDay(QByteArrayView stored)
{
    const auto digits = [&stored](int from, int count) {
        int value = 0;
        for (int at = from; at < from + count; ++at) {
            const char c = stored[at];
            if (c < '0' || c > '9') {
                return -1;
            }
            value = value * 10 + (c - '0');
        }
        return value;
    };
    if (stored.size() >= 10 && stored[4] == '-' && stored[7] == '-') {
        const int year = digits(0, 4);
        const int month = digits(5, 2);
        const int day = digits(8, 2);
        if (year > 0 && month >= 0 && day >= 0) {
            return QDate(year, month, day);
        }
    }
    return record_sql::storedDay(QString::fromUtf8(stored));
}

// Builds the rows of one read, its columns in `columns`' order.
class RowBuilder
{
public:
    explicit RowBuilder(const QList<Column>& columns) : m_columns(columns) {}

    RecordRow row(const Query& query)
    {
        RecordRow row;
        for (int at = 0; at < m_columns.size(); ++at) {
            if (query.isNull(at)) {
                continue;
            }
            const QByteArrayView stored = query.utf8(at);
            switch (m_columns[at]) {
            case Column::FolderOwner:
                row.Folder_Owner = m_decoders[at].decoded(stored);
                break;
            case Column::FileCabinet:
                row.File_Cabinet = m_decoders[at].decoded(stored);
                break;
            case Column::HangingFolder:
                row.Hanging_Folder = m_decoders[at].decoded(stored);
                break;
            case Column::FileFolder:
                row.File_Folder = m_decoders[at].decoded(stored);
                break;
            case Column::Document:
                row.Document = DecodeName(QString::fromUtf8(stored));
                break;
            case Column::Active:
                row.Active_Document = m_decoders[at].decoded(stored);
                break;
            case Column::Date:
                if (stored != QByteArrayView(m_lastDate) || m_lastDate.isNull()) {
                    m_lastDate = stored.toByteArray();
                    m_lastDay = storedDay(stored);
                }
                row.Document_Date = m_lastDay;
                break;
            case Column::Comments:
                row.Comments = DecodeName(QString::fromUtf8(stored));
                break;
            case Column::Code:
                row.Entry_Code = query.integer(at);
                break;
            }
        }
        return row;
    }

private:
    const QList<Column>& m_columns;
    // One per column: each keeps the name of the row before.
    std::array<Decoder, 9> m_decoders;
    QByteArray m_lastDate;
    QDate m_lastDay;
};

bool readRows(Database& db, const PrintStatement& statement, QList<RecordRow>* rows, EngineError* error)
{
    Query query = db.query(statement.sql, statement.params, error);
    if (!query.isValid()) {
        return false;
    }
    QList<RecordRow> read;
    RowBuilder builder(statement.columns);
    const bool reorder = db.kind() != EngineKind::Sqlite && !statement.order.isEmpty();
    QList<StoredKey> keys;
    while (query.next()) {
        if (reorder) {
            StoredKey key;
            for (const int at : statement.order) {
                key << (query.isNull(at) ? std::nullopt : std::optional<QString>(query.text(at)));
            }
            keys << key;
        }
        read.append(builder.row(query));
    }
    if (query.error().isError()) {
        if (error) {
            *error = query.error();
        }
        return false;
    }
    if (reorder) {
        QList<qsizetype> places(read.size());
        std::iota(places.begin(), places.end(), 0);
        std::stable_sort(places.begin(), places.end(),
                         [&keys](qsizetype a, qsizetype b) { return storedKeyLess(keys[a], keys[b]); });
        QList<RecordRow> ordered;
        ordered.reserve(read.size());
        for (const qsizetype at : std::as_const(places)) {
            ordered << read[at];
        }
        read = std::move(ordered);
    }
    *rows = std::move(read);
    return true;
}

} // namespace

bool readPrintRecordList(Database& db, const RecordData& entry, int kind, QList<RecordRow>* rows, EngineError* error)
{
    const std::optional<PrintStatement> statement = recordListStatement(entry, kind, db.kind());
    if (!statement) {
        rows->clear();
        return true;
    }
    return readRows(db, *statement, rows, error);
}

bool readPrintRecordList(const RecordData& entry, int kind, QList<RecordRow>* rows, EngineError* error)
{
    std::unique_ptr<Database> db = OpenFilingDatabase(error);
    return db && readPrintRecordList(*db, entry, kind, rows, error);
}

namespace {

// The document labels' list's columns, as recordListStatement selects them.
const QList<Column> kDocumentListColumns = {Column::Document,    Column::Active,      Column::Date,
                                            Column::Comments,    Column::FileFolder,  Column::HangingFolder,
                                            Column::FileCabinet, Column::FolderOwner, Column::Code};

} // namespace

bool readPrintListRows(Database& db, const RecordData& entry, int kind, PrintListRows* list, EngineError* error)
{
    list->counters.clear();
    list->rows.clear();
    // A server gives its rows in its own order, put in the file's after the whole read.
    list->byCounter = kind == 0 && db.kind() == EngineKind::Sqlite;
    if (!list->byCounter) {
        return readPrintRecordList(db, entry, kind, &list->rows, error);
    }
    // The numbers alone, in the order of the whole rows' read: the path index's for a folder, which covers them, else
    // the table's.
    PrintStatement statement;
    statement.sql = QStringLiteral("SELECT Counter FROM Records");
    appendListConditions(&statement, entry);
    statement.sql += isListScoped(entry) ? QStringLiteral(" ORDER BY Folder_Owner, File_Cabinet, Hanging_Folder,"
                                                          " File_Folder, Document, Counter")
                                         : QStringLiteral(" ORDER BY Counter");
    Query query = db.query(statement.sql, statement.params, error);
    if (!query.isValid()) {
        return false;
    }
    while (query.next()) {
        list->counters.append(query.integer(0));
    }
    if (query.error().isError()) {
        if (error) {
            *error = query.error();
        }
        list->counters.clear();
        return false;
    }
    return true;
}

bool readPrintListRows(const RecordData& entry, int kind, PrintListRows* list, EngineError* error)
{
    std::unique_ptr<Database> db = OpenFilingDatabase(error);
    return db && readPrintListRows(*db, entry, kind, list, error);
}

bool readRecordListRows(Database& db, const QList<qint64>& counters, QHash<qint64, RecordRow>* rows, EngineError* error)
{
    RowBuilder builder(kDocumentListColumns);
    const int counterColumn = static_cast<int>(kDocumentListColumns.size());
    return record_sql::readRowsByCounter(
        db, QStringLiteral("SELECT ") + selectList(kDocumentListColumns) + QStringLiteral(", Counter"), counters,
        [&](Query& query) { rows->insert(query.integer(counterColumn), builder.row(query)); }, error);
}

bool readRecordListRows(const QList<qint64>& counters, QHash<qint64, RecordRow>* rows, EngineError* error)
{
    std::unique_ptr<Database> db = OpenFilingDatabase(error);
    return db && readRecordListRows(*db, counters, rows, error);
}

bool readPrintRows(Database& db, int kind, PrintRange range, const RecordData& entry, QList<RecordRow>* rows,
                   EngineError* error)
{
    if (kind < 0 || kind > 7) {
        rows->clear();
        return true;
    }
    const PrintStatement statement =
        kind <= 3 ? labelStatement(kind, range, entry) : reportStatement(kind, entry, db.kind());
    return readRows(db, statement, rows, error);
}

bool clearNeedsLabel(Database& db, int kind, PrintRange range, const RecordData& entry, const QList<RecordRow>& rows,
                     EngineError* error)
{
    if (kind < 0 || kind > 3) {
        return true;
    }
    const Level own = levelAt(depthOf(Level::Document) - kind);
    // One statement for every row: the own rows of the printed entries (a document's every row of its name).
    QString sql =
        QStringLiteral("UPDATE Records SET Needs_Label = 0 WHERE Needs_Label = 1 AND ") + record_sql::rowsOfLevel(own);
    QVariantList params;
    if (range == PrintRange::Marked) {
        sql += QStringLiteral(" AND Record_Marked = 1");
    } else {
        sql += QStringLiteral(" AND Folder_Owner = ?");
        params << EncodeName(entry.Folder_Owner);
    }
    for (int depth = depthOf(Level::FileCabinet); depth <= depthOf(own); ++depth) {
        sql += QStringLiteral(" AND ") + levelName(levelAt(depth)) + QStringLiteral(" = ?");
    }
    for (const RecordRow& row : rows) {
        QVariantList values = params;
        for (int depth = depthOf(Level::FileCabinet); depth <= depthOf(own); ++depth) {
            values << EncodeName(row.name(levelAt(depth)));
        }
        if (!db.execute(sql, values, error)) {
            return false;
        }
    }
    return true;
}

bool readPrintRows(int kind, PrintRange range, const RecordData& entry, QList<RecordRow>* rows, EngineError* error)
{
    std::unique_ptr<Database> db = OpenFilingDatabase(error);
    return db && readPrintRows(*db, kind, range, entry, rows, error);
}

} // namespace dossaro
