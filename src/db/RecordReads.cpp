/*
 * Reads the Records table for the tree, for a level's child names, for a folder's documents, for a
 * walk of the whole table, for a document's link details and for existence checks, on the file
 * engine (SQLite) or on a server. Every list has to come in the order of the file's path index:
 * the names by the file's collation with NULL first, then Counter. Where a server orders
 * differently, its rows are read unordered or with NULLS FIRST and are then sorted in the program
 * with storedNameLess or storedRowLess. The functions that take a Database& read on the caller's
 * connection, while the overloads without one open the filing database for that one call. Failures
 * reach the caller through the EngineError pointer, and a row loop ends with stepped so that an
 * error met while stepping is not taken for the end of the rows.
 */
#include "db/RecordReads.h"

#include "db/DatabaseAccess.h"
#include "db/NameEncoding.h"
#include "db/RecordStatements.h"
#include "db/TextMatching.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <optional>
#include <vector>

namespace dossaro {

namespace {

// The file's rows come in the order of its path index: the five names, NULL first, then the row's number. A server
// puts NULL last unless told, and breaks ties as it likes: the same order is asked of it in words, so that of two
// names that differ in letter case alone the same one comes first on both engines.
QString treeRowsSql(EngineKind engine)
{
    // SQLite sorts NULL below every other value, so the file's ORDER BY needs no NULLS FIRST; only
    // the server's text spells it out.
    if (engine == EngineKind::Sqlite) {
        return QStringLiteral("SELECT Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder FROM Records"
                              " ORDER BY Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder");
    }
    return QStringLiteral("SELECT Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder FROM Records"
                          " ORDER BY Folder_Owner NULLS FIRST, File_Cabinet NULLS FIRST, Hanging_Folder NULLS FIRST,"
                          " File_Folder NULLS FIRST, Document NULLS FIRST, Counter");
}

// Named, so that a column the table lacks is a read error rather than an empty value.
const QStringList kLinkColumns = {QStringLiteral("Document_Link_HadDocumentLink"),
                                  QStringLiteral("Document_Link"),
                                  QStringLiteral("Document_Link_CreationDate"),
                                  QStringLiteral("Document_Link_LastAccessDate"),
                                  QStringLiteral("Document_Link_LastModified"),
                                  QStringLiteral("Document_Link_Type"),
                                  QStringLiteral("Document_Link_Size"),
                                  QStringLiteral("Document_Link_Directory"),
                                  QStringLiteral("Document_Link_IsReadOnly"),
                                  QStringLiteral("Document_Link_IsNormal"),
                                  QStringLiteral("Document_Link_IsHidden"),
                                  QStringLiteral("Document_Link_IsDirectory"),
                                  QStringLiteral("Document_Link_IsCompressed"),
                                  QStringLiteral("Document_Link_IsTemporary"),
                                  QStringLiteral("Document_Link_IsSystem"),
                                  QStringLiteral("Document_Link_IsArchived")};

// The file's collation on stored names; a server's orders some of them differently, so its results are put in this
// order after the read.
bool storedNameLess(const QString& a, const QString& b)
{
    return compareNames(a, b) < 0;
}

// Called after a next() loop: a query that stopped on an engine error answers false, and the error
// is copied only when the caller passed a place for it.
bool stepped(const Query& query, EngineError* error)
{
    if (query.error().isError()) {
        if (error) {
            *error = query.error();
        }
        return false;
    }
    return true;
}

// Runs a snapshot on the filing database of the program folder.
bool snapshotOfFilingDatabase(const record_sql::Statement& statement, RowSet* rows, EngineError* error)
{
    // A new connection for each call; when it cannot be opened, no snapshot is tried and the
    // answer is false.
    std::unique_ptr<Database> db = OpenFilingDatabase(error);
    return db && db->snapshot(statement.sql, statement.params, rows, error);
}

QDateTime storedDateTime(const RowSet& rows, const QString& column)
{
    // The column holds ISO text; NULL or text that does not parse gives an invalid QDateTime.
    return QDateTime::fromString(rows.value(column).toString(), Qt::ISODate);
}

bool storedFlag(const RowSet& rows, const QString& column)
{
    // NULL converts to 0 and so reads as false; any nonzero number reads as true.
    return rows.value(column).toLongLong() != 0;
}

// One row of the whole table as stored: the five names, active flag, date, comments and code, in one block (a server's
// rows are held whole while they are put in order), and Counter.
class StoredRow
{
public:
    // Packs every column into m_bytes one after another and keeps each column's end offset in
    // m_ends, with one bit of m_nulls for each NULL column. For example "ab", NULL, "cde" gives
    // m_bytes "abcde", m_ends {2, 2, 5} and bit 1 set.
    explicit StoredRow(const Query& query)
    {
        for (int column = 0; column < kColumns; ++column) {
            if (query.isNull(column)) {
                m_nulls |= 1u << column;
            } else {
                m_bytes += query.utf8(column);
            }
            m_ends[column] = static_cast<qint32>(m_bytes.size());
        }
    }

    bool isNull(int column) const { return (m_nulls & (1u << column)) != 0; }
    // A column's bytes run from the previous column's end to its own; for the example above,
    // column 1 is the empty slice from 2 to 2, and column 2 is "cde" from 2 to 5.
    QByteArrayView bytes(int column) const
    {
        const qint32 begin = column == 0 ? 0 : m_ends[column - 1];
        return QByteArrayView(m_bytes).sliced(begin, m_ends[column] - begin);
    }
    // The views point into m_bytes, so the returned row is usable only while this StoredRow is
    // alive.
    StoredTableRow view() const
    {
        StoredTableRow row;
        for (int column = 0; column < kColumns; ++column) {
            row.null[column] = isNull(column);
            row.bytes[column] = bytes(column);
        }
        return row;
    }

    // Not read by the constructor: readAllStoredRows sets it from the column after the stored
    // ones, and it breaks ties in storedRowLess.
    qint64 counter = 0;

private:
    static constexpr int kColumns = StoredTableRow::kColumns;
    QByteArray m_bytes;
    std::array<qint32, kColumns> m_ends{};
    // One bit per column, so kColumns has to stay at or below 32.
    quint32 m_nulls = 0;
};

// The order of the file's path index: the five names by the file's collation, NULL first, then Counter.
bool storedRowLess(const StoredRow& a, const StoredRow& b)
{
    // Only the five names take part: a NULL name sorts before any text, two NULLs move on to the
    // next column, and text is compared without letter case. Rows whose names are all equal are
    // then ordered by Counter, which makes the order total when no two rows share a Counter.
    for (int column = 0; column < 5; ++column) {
        if (a.isNull(column) != b.isNull(column)) {
            return a.isNull(column);
        }
        if (!a.isNull(column)) {
            const QByteArrayView x = a.bytes(column);
            const QByteArrayView y = b.bytes(column);
            if (const int order = compareUtf8NoCase(x.data(), int(x.size()), y.data(), int(y.size())); order != 0) {
                return order < 0;
            }
        }
    }
    return a.counter < b.counter;
}

std::optional<QString> storedText(const StoredTableRow& stored, int column)
{
    // NULL becomes nullopt, which the caller can tell apart from an empty stored text.
    return stored.null[column] ? std::nullopt : std::optional<QString>(QString::fromUtf8(stored.bytes[column]));
}

TableRow tableRow(const StoredTableRow& stored)
{
    TableRow row;
    // Columns 0 to 4 are the encoded names; a NULL name leaves that place of the row unset.
    for (int column = 0; column < 5; ++column) {
        if (const std::optional<QString> name = storedText(stored, column)) {
            row.names[column] = DecodeName(*name);
        }
    }
    row.active = storedText(stored, 5);
    if (const std::optional<QString> date = storedText(stored, 6)) {
        // Only the first ten characters are parsed, so a stored "YYYY-MM-DDThh:mm:ss" keeps its
        // day; text that is not ISO gives an invalid QDate.
        row.date = QDate::fromString(date->left(10), Qt::ISODate);
    }
    if (const std::optional<QString> comments = storedText(stored, 7)) {
        row.comments = DecodeName(*comments);
    }
    if (const std::optional<QString> code = storedText(stored, 8)) {
        // Text that is not a number converts to 0.
        row.code = code->toLongLong();
    }
    return row;
}

} // namespace

TreeRows readTreeRows(Database& db, EngineError* error)
{
    TreeRows rows;
    // The query is left open, and its rows are stepped only as the TreeRows is read.
    rows.m_query = db.query(treeRowsSql(db.kind()), {}, error);
    rows.m_engine = db.kind();
    return rows;
}

TreeRows readTreeRows(EngineError* error)
{
    std::unique_ptr<Database> db = OpenFilingDatabase(error);
    // When the database cannot be opened, an empty TreeRows is answered with no query in it.
    if (!db) {
        return {};
    }
    TreeRows rows = readTreeRows(*db, error);
    // The TreeRows takes ownership of the connection so that it lives as long as the open query
    // that reads through it.
    rows.m_ownDatabase = std::move(db);
    return rows;
}

TreeRows readTreePaths(Database& db, EngineError* error)
{
    TreeRows rows;
    const QString sql =
        db.kind() == EngineKind::Sqlite
            ? QStringLiteral("SELECT Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder FROM "
                             "Tree_Paths ORDER BY Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder")
            : QStringLiteral("SELECT Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder FROM "
                             "Tree_Paths ORDER BY Folder_Owner NULLS FIRST, File_Cabinet NULLS FIRST,"
                             " Hanging_Folder NULLS FIRST, File_Folder NULLS FIRST");
    // Tree_Paths is read with four names and no Counter, so equal paths have no tie-breaker in the
    // ORDER BY.
    rows.m_query = db.query(sql, {}, error);
    rows.m_engine = db.kind();
    return rows;
}

bool readFirstSpelling(Database& db, Level level, const QStringList& storedNames, QString* storedName,
                       EngineError* error)
{
    // On a server a NULL name would sort last, so the columns below the level get NULLS FIRST and
    // the path's own row comes before its contents.
    const bool onFile = db.kind() == EngineKind::Sqlite;
    const int depth = depthOf(level);
    QString sql = QStringLiteral("SELECT ") + levelName(level) + QStringLiteral(" FROM Records");
    QVariantList params;
    // The filter covers every level down to and including `level`, so the answer is that column's
    // text exactly as the matching row stores it. A list shorter than the depth supplies an empty
    // string for the missing names.
    for (int above = 1; above <= depth; ++above) {
        sql += (above == 1 ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + levelName(levelAt(above)) +
               QStringLiteral(" = ?");
        params << storedNames.value(above - 1);
    }
    QStringList order;
    for (int below = depth + 1; below <= depthOf(Level::Document); ++below) {
        order << levelName(levelAt(below)) + (onFile ? QString() : QStringLiteral(" NULLS FIRST"));
    }
    order << QStringLiteral("Counter");
    sql += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", ")) + QStringLiteral(" LIMIT 1");
    RowSet rows;
    if (!db.snapshot(sql, params, &rows, error)) {
        return false;
    }
    // Neither no row nor a NULL at the level counts as a spelling; both answer NoCurrentRecord.
    if (rows.recordCount() != 1 || rows.value(0).isNull()) {
        if (error) {
            *error = EngineError{engine_error::NoCurrentRecord, QStringLiteral("No row holds the path.")};
        }
        return false;
    }
    *storedName = rows.value(0).toString();
    return true;
}

bool readChildNames(Database& db, Level level, const QStringList& storedParentNames, QStringList* storedNames,
                    EngineError* error)
{
    const bool onFile = db.kind() == EngineKind::Sqlite;
    // Of names that differ in letter case alone a server's DISTINCT keeps any one: there the rows come in the tree's
    // order and the first of each name is kept, the one the file's DISTINCT keeps.
    QString sql = (onFile ? QStringLiteral("SELECT DISTINCT ") : QStringLiteral("SELECT ")) + levelName(level) +
                  QStringLiteral(" FROM Records");
    QVariantList params;
    // Only the parent levels are filtered: every row under the parent takes part, including the
    // parent's own row, whose NULL at this level is skipped below.
    for (int depth = 1; depth < depthOf(level); ++depth) {
        sql += (depth == 1 ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + levelName(levelAt(depth)) +
               QStringLiteral(" = ?");
        params << storedParentNames.value(depth - 1);
    }
    if (onFile) {
        sql += QStringLiteral(" ORDER BY ") + levelName(level);
    } else {
        QStringList order;
        for (int depth = depthOf(level); depth <= depthOf(Level::Document); ++depth) {
            order << levelName(levelAt(depth)) + QStringLiteral(" NULLS FIRST");
        }
        sql += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", ")) + QStringLiteral(", Counter");
    }
    Query names = db.query(sql, params, error);
    if (!names.isValid()) {
        return false;
    }
    // The list is cleared only once the query is valid, so a failed query leaves the caller's list
    // as it was.
    storedNames->clear();
    while (names.next()) {
        if (names.isNull(0)) {
            continue;
        }
        const QString name = names.text(0);
        // On the server the rows of one name arrive next to each other, so comparing with the last
        // kept name is enough to keep just the first row of each name.
        if (onFile || storedNames->isEmpty() || !sameNames(storedNames->last(), name)) {
            storedNames->append(name);
        }
    }
    if (!onFile) {
        // The server has ordered by its own collation; the stable sort puts the names in the
        // file's order and keeps the first-kept spelling.
        std::stable_sort(storedNames->begin(), storedNames->end(), storedNameLess);
    }
    return stepped(names, error);
}

bool readFolderDocuments(Database& db, const RecordData& folder, QList<DocumentIdentity>* documents, EngineError* error)
{
    Query query = db.query(
        QStringLiteral("SELECT Document, Active_Document, Document_Date, Comments, Entry_Code FROM Records"
                       " WHERE Folder_Owner = ? AND File_Cabinet = ? AND Hanging_Folder = ? AND File_Folder = ?"
                       " AND Document IS NOT NULL"
                       " ORDER BY Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder, Document, Counter"),
        {EncodeName(folder.Folder_Owner), EncodeName(folder.File_Cabinet), EncodeName(folder.Hanging_Folder),
         EncodeName(folder.File_Folder)},
        error);
    if (!query.isValid()) {
        return false;
    }
    documents->clear();
    QStringList storedNames;
    while (query.next()) {
        // The date is kept as raw text, since a value that is not exactly ten characters or not a
        // valid day is handed on as storedDateText.
        const QString date = query.text(2);
        // The stored, encoded names are kept next to the decoded documents, because the server's
        // results are sorted by the stored form, as on the file.
        storedNames << query.text(0);
        DocumentIdentity document{DecodeName(storedNames.last()), query.text(1), record_sql::storedDay(date),
                                  DecodeName(query.text(3))};
        if (date.size() != 10 || !document.date.isValid()) {
            document.storedDateText = date;
        }
        // A document with no code reads as code 0.
        document.code = query.isNull(4) ? 0 : query.integer(4);
        documents->append(std::move(document));
    }
    if (db.kind() != EngineKind::Sqlite) {
        // Sorts a list of indexes and rebuilds the list from it, so that each document stays
        // paired with its stored name; the sort is stable, so documents of the same name keep the
        // server's order.
        QList<qsizetype> order(documents->size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&storedNames](qsizetype a, qsizetype b) {
            return storedNameLess(storedNames[a], storedNames[b]);
        });
        QList<DocumentIdentity> ordered;
        ordered.reserve(order.size());
        for (const qsizetype at : std::as_const(order)) {
            ordered << documents->at(at);
        }
        *documents = std::move(ordered);
    }
    return stepped(query, error);
}

bool readFolderDocuments(const RecordData& folder, QList<DocumentIdentity>* documents, EngineError* error)
{
    std::unique_ptr<Database> db = OpenFilingDatabase(error);
    return db && readFolderDocuments(*db, folder, documents, error);
}

bool readAllStoredRows(Database& db, const std::function<bool(const StoredTableRow&)>& take, EngineError* error)
{
    // The file's path index gives the rows in its order: the five names, NULL first, then Counter. A server orders
    // names by its own collation, so there they are read as they lie and put in that order in the program.
    const bool onFile = db.kind() == EngineKind::Sqlite;
    Query query = db.query(QStringLiteral("SELECT Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder, Document,"
                                          " Active_Document, Document_Date, Comments, Entry_Code") +
                               (onFile ? QStringLiteral(" FROM Records ORDER BY Folder_Owner, File_Cabinet,"
                                                        " Hanging_Folder, File_Folder, Document")
                                       : QStringLiteral(", Counter FROM Records")),
                           {}, error);
    if (!query.isValid()) {
        return false;
    }
    // Only the server's rows are held: they have to be sorted before the first one is handed on.
    std::vector<StoredRow> held;
    StoredTableRow row;
    while (query.next()) {
        if (!onFile) {
            StoredRow stored(query);
            stored.counter = query.integer(9);
            held.push_back(std::move(stored));
            continue;
        }
        // Straight from the engine's buffers: nothing is copied on the file.
        for (int column = 0; column < StoredTableRow::kColumns; ++column) {
            row.null[column] = query.isNull(column);
            row.bytes[column] = row.null[column] ? QByteArrayView() : query.utf8(column);
        }
        // A false from `take` stops the walk; that is a success and skips the error check.
        if (!take(row)) {
            return true;
        }
    }
    if (!stepped(query, error)) {
        return false;
    }
    // Sorts by storedRowLess, the file's index order with Counter (column 9) breaking ties.
    std::sort(held.begin(), held.end(), storedRowLess);
    for (const StoredRow& stored : held) {
        if (!take(stored.view())) {
            break;
        }
    }
    return true;
}

bool readAllRows(Database& db, const std::function<bool(const TableRow&)>& take, EngineError* error)
{
    // Each stored row is decoded into a TableRow just before `take` sees it, so `take` can stop
    // the walk early in the same way.
    return readAllStoredRows(
        db, [&take](const StoredTableRow& stored) { return take(tableRow(stored)); }, error);
}

bool readAllRows(const std::function<bool(const TableRow&)>& take, EngineError* error)
{
    std::unique_ptr<Database> db = OpenFilingDatabase(error);
    return db && readAllRows(*db, take, error);
}

bool readLinkColumns(RecordData& record, EngineError* error)
{
    record_sql::Statement statement{QStringLiteral("SELECT ") + kLinkColumns.join(QStringLiteral(", ")) +
                                        QStringLiteral(" FROM Records WHERE "),
                                    {}};
    // Matches by path down to the document level only and takes the oldest matching row.
    record_sql::appendPath(&statement, record, Level::Document);
    statement.sql += QStringLiteral(" ORDER BY Counter LIMIT 1");
    RowSet rows;
    if (!snapshotOfFilingDatabase(statement, &rows, error)) {
        return false;
    }
    // A path that no row matches answers NoCurrentRecord.
    if (rows.recordCount() < 1) {
        if (error) {
            *error = EngineError{engine_error::NoCurrentRecord, QStringLiteral("No current record.")};
        }
        return false;
    }
    DocumentLinkDetails& link = record.Link;
    link.HadDocumentLink = storedFlag(rows, QStringLiteral("Document_Link_HadDocumentLink"));
    // Without the flag, only HadDocumentLink is written, and the record's other link fields are
    // left as they were.
    if (!link.HadDocumentLink) {
        return true;
    }
    // The decoded link is cut to kDocumentLinkCapacity characters.
    record.Document_Link =
        DecodeName(rows.value(QStringLiteral("Document_Link")).toString()).left(kDocumentLinkCapacity);
    link.CreationDate = storedDateTime(rows, QStringLiteral("Document_Link_CreationDate"));
    link.LastAccessDate = storedDateTime(rows, QStringLiteral("Document_Link_LastAccessDate"));
    link.LastModified = storedDateTime(rows, QStringLiteral("Document_Link_LastModified"));
    link.Type = DecodeName(rows.value(QStringLiteral("Document_Link_Type")).toString());
    // The stored size is narrowed to 32 bits.
    link.Size = static_cast<qint32>(rows.value(QStringLiteral("Document_Link_Size")).toLongLong());
    link.Directory = DecodeName(rows.value(QStringLiteral("Document_Link_Directory")).toString());
    link.IsReadOnly = storedFlag(rows, QStringLiteral("Document_Link_IsReadOnly"));
    link.IsNormal = storedFlag(rows, QStringLiteral("Document_Link_IsNormal"));
    link.IsHidden = storedFlag(rows, QStringLiteral("Document_Link_IsHidden"));
    link.IsDirectory = storedFlag(rows, QStringLiteral("Document_Link_IsDirectory"));
    link.IsCompressed = storedFlag(rows, QStringLiteral("Document_Link_IsCompressed"));
    link.IsTemporary = storedFlag(rows, QStringLiteral("Document_Link_IsTemporary"));
    link.IsSystem = storedFlag(rows, QStringLiteral("Document_Link_IsSystem"));
    link.IsArchived = storedFlag(rows, QStringLiteral("Document_Link_IsArchived"));
    return true;
}

bool readEntryExists(const RecordData& record, bool* exists, EngineError* error)
{
    record_sql::Statement statement{QStringLiteral("SELECT Counter FROM Records WHERE "), {}};
    record_sql::appendPath(&statement, record, record.Level);
    // A document exists only when its date, active flag and comments match as well; for the other
    // levels the path alone decides. One row is enough to answer.
    if (record.Level == Level::Document) {
        record_sql::appendDocumentIdentity(&statement, record);
    }
    statement.sql += QStringLiteral(" LIMIT 1");
    RowSet rows;
    if (!snapshotOfFilingDatabase(statement, &rows, error)) {
        return false;
    }
    *exists = rows.recordCount() > 0;
    return true;
}

bool readNameTaken(const RecordData& record, const QString& name, bool* taken, EngineError* error)
{
    record_sql::Statement statement{QStringLiteral("SELECT Counter FROM Records WHERE "), {}};
    // No document identity is added, so for a document the name counts as taken whatever the date,
    // active flag or comments of the row that holds it.
    record_sql::appendPath(&statement, record, record.Level, name);
    statement.sql += QStringLiteral(" LIMIT 1");
    RowSet rows;
    if (!snapshotOfFilingDatabase(statement, &rows, error)) {
        return false;
    }
    *taken = rows.recordCount() > 0;
    return true;
}

} // namespace dossaro
