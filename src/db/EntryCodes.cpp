/*
 * Gives out and reads entry codes, the numbers that identify rows of Records and Trash_Records.
 * Codes come from the single row of Code_Counter. reserveCodes moves Next_Code forward by the
 * number of rows needing codes. The assign functions then number those rows by ROW_NUMBER in a
 * fixed order. On a server, waitForCounter is meant to run first in the transaction so that
 * concurrent givers take turns. On SQLite it does nothing. keepCounterAbove rewrites the counter
 * so that it lies above every code already stored. The read functions find entries by code, a code
 * by entry, or entries within a range of codes, on a given database or on a freshly opened filing
 * database.
 */
#include "db/EntryCodes.h"

#include "db/DatabaseAccess.h"
#include "db/NameEncoding.h"
#include "db/RecordStatements.h"

#include <QStringList>

#include <algorithm>

namespace dossaro::entry_codes {

namespace {

// Index i holds the name column of depth i+1. The first five columns of kEntryColumns follow the
// same order.
const QStringList kNameColumns{QStringLiteral("Folder_Owner"), QStringLiteral("File_Cabinet"),
                               QStringLiteral("Hanging_Folder"), QStringLiteral("File_Folder"),
                               QStringLiteral("Document")};

// The tree's order, the same on both engines: the path with NULL first, then the row's age.
const QString kTreeOrder = QStringLiteral(
    "Folder_Owner NULLS FIRST, File_Cabinet NULLS FIRST, Hanging_Folder NULLS FIRST, File_Folder NULLS FIRST,"
    " Document NULLS FIRST, Counter");

// entryOfRow reads these columns by position. Columns 0–4 are the path, 5–7 are the document
// fields and 8 is Entry_Code. Reordering them here breaks that reader.
const QString kEntryColumns =
    QStringLiteral("SELECT Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder, Document, Active_Document,"
                   " Document_Date, Comments, Entry_Code FROM Records");

// This helper answers false, so callers can write `ok || fail(error, e)` or `return fail(...)`.
bool fail(EngineError* error, const EngineError& failure)
{
    if (error) {
        *error = failure;
    }
    return false;
}

// The cursor is stepped to its end. The statement only runs fully while being stepped, and a
// failure may only appear during a step.
bool run(Connection& connection, const QString& sql, const QVariantList& params, EngineError* error)
{
    EngineError failure;
    const std::unique_ptr<Cursor> cursor = connection.query(sql, params, &failure);
    if (!cursor) {
        return fail(error, failure);
    }
    while (cursor->next(&failure)) {
    }
    return !failure.isError() || fail(error, failure);
}

// The first column of the statement's one row; `value` stays as it is for NULL.
bool readNumber(Connection& connection, const QString& sql, const QVariantList& params, qint64* value,
                EngineError* error)
{
    // Only the first row's first column is taken. The remaining rows are stepped through so that
    // errors from them are still reported.
    EngineError failure;
    const std::unique_ptr<Cursor> cursor = connection.query(sql, params, &failure);
    if (!cursor) {
        return fail(error, failure);
    }
    if (cursor->next(&failure)) {
        if (!cursor->isNull(0)) {
            *value = cursor->integer(0);
        }
        while (cursor->next(&failure)) {
        }
    }
    return !failure.isError() || fail(error, failure);
}

// For example, columns {A, B} with prefix "r." and separator ", " give "r.A, r.B".
QString joined(const QStringList& columns, const QString& prefix, const QString& separator)
{
    QStringList parts;
    for (const QString& column : columns) {
        parts << prefix + column;
    }
    return parts.join(separator);
}

// The container rows of the entries at `depth` (1 the owners) that have rows below them but none of their own.
QString containerRowsInsert(int depth)
{
    // At depth 2 the path is Folder_Owner, File_Cabinet and the child is Hanging_Folder. The query
    // selects rows where all three are non-null and keeps only pairs with no row whose
    // Hanging_Folder is NULL. GROUP BY then inserts one (Folder_Owner, File_Cabinet) row per such
    // pair, leaving its deeper columns NULL.
    const QStringList path = kNameColumns.mid(0, depth);
    const QString child = kNameColumns.at(depth);
    QStringList same;
    for (const QString& column : path) {
        same << QStringLiteral("o.") + column + QStringLiteral(" = r.") + column;
    }
    return QStringLiteral("INSERT INTO Records (") + path.join(QStringLiteral(", ")) + QStringLiteral(") SELECT ") +
           joined(path, QStringLiteral("r."), QStringLiteral(", ")) + QStringLiteral(" FROM Records r WHERE ") +
           joined(path, QStringLiteral("r."), QStringLiteral(" IS NOT NULL AND ")) +
           QStringLiteral(" IS NOT NULL AND r.") + child +
           QStringLiteral(" IS NOT NULL AND NOT EXISTS (SELECT 1 FROM Records o WHERE ") +
           same.join(QStringLiteral(" AND ")) + QStringLiteral(" AND o.") + child + QStringLiteral(" IS NULL)") +
           QStringLiteral(" GROUP BY ") + joined(path, QStringLiteral("r."), QStringLiteral(", "));
}

// The depth is the count of leading non-null path columns. A NULL stops the count, so any name
// after it is ignored. A row with no names is Root.
RecordData entryOfRow(const Query& row)
{
    RecordData entry;
    int depth = 0;
    while (depth < 5 && !row.isNull(depth)) {
        pathName(entry, levelAt(depth + 1)) = DecodeName(row.text(depth));
        ++depth;
    }
    entry.Level = depth == 0 ? Level::Root : levelAt(depth);
    if (entry.Level == Level::Document) {
        entry.Active_Document = row.text(5);
        const QString date = row.text(6);
        entry.Document_Date = record_sql::storedDay(date);
        // Raw date text that is not empty but either not ten characters long or not a valid day is
        // kept in storedDateText, so it is not lost when parsing fails.
        if (!date.isEmpty() && (date.size() != 10 || !entry.Document_Date.isValid())) {
            entry.storedDateText = date;
        }
        entry.Comments = DecodeName(row.text(7));
    }
    // A NULL code reads as 0.
    entry.Entry_Code = row.isNull(8) ? 0 : row.integer(8);
    return entry;
}

// The database is opened for this one call and closed when it returns.
template <typename Read> bool onFilingDatabase(EngineError* error, const Read& read)
{
    std::unique_ptr<Database> db = OpenFilingDatabase(error);
    return db && read(*db);
}

} // namespace

// On SQLite this answers true without running any statement. On a server it takes PostgreSQL's
// SHARE UPDATE EXCLUSIVE lock, which conflicts with itself. A second transaction taking it waits
// until the first ends.
bool waitForCounter(Database& db, EngineError* error)
{
    return db.kind() == EngineKind::Sqlite ||
           db.execute(QStringLiteral("LOCK TABLE Records IN SHARE UPDATE EXCLUSIVE MODE"), {}, error);
}

// *may starts true, so SQLite, or a failed privilege read, leaves it true. The server compares the
// table name in lowercase.
bool mayGiveCodes(Database& db, bool* may, EngineError* error)
{
    *may = true;
    if (db.kind() == EngineKind::Sqlite) {
        return true;
    }
    qint64 value = 0;
    if (!readNumber(db.connection(),
                    QStringLiteral("SELECT CASE WHEN has_table_privilege('code_counter', 'UPDATE') THEN 1 ELSE 0 END"),
                    {}, &value, error)) {
        return false;
    }
    *may = value != 0;
    return true;
}

// For example, with Next_Code 100 and count 3, Next_Code becomes 103 and the statement returns
// 100. The caller then uses codes 100 to 102. An empty table returns no row, so value stays 0 and
// the call fails.
bool reserveCodes(Connection& connection, qint64 count, qint64* first, EngineError* error)
{
    qint64 value = 0;
    if (!readNumber(connection,
                    QStringLiteral("UPDATE Code_Counter SET Next_Code = Next_Code + ? RETURNING Next_Code - ?"),
                    {count, count}, &value, error)) {
        return false;
    }
    if (value <= 0) {
        return fail(error, EngineError{engine_error::StatementIncomplete,
                                       QStringLiteral("The table Code_Counter holds no number to give out.")});
    }
    *first = value;
    return true;
}

// MAX over an empty table is NULL, and readNumber then leaves the 0 set here.
bool readHighestCounter(Database& db, qint64* highest, EngineError* error)
{
    *highest = 0;
    return readNumber(db.connection(), QStringLiteral("SELECT MAX(Counter) FROM Records"), {}, highest, error);
}

bool assignNewCodes(Connection& connection, qint64 newerThan, EngineError* error)
{
    qint64 count = 0;
    if (!readNumber(connection, QStringLiteral("SELECT COUNT(*) FROM Records WHERE Entry_Code IS NULL AND Counter > ?"),
                    {newerThan}, &count, error)) {
        return false;
    }
    // Counting first avoids reserving codes, and so moving the counter, when no row needs one.
    if (count == 0) {
        return true;
    }
    // Place runs from 1 to n in tree order among the uncoded rows newer than newerThan. With first
    // = 100 and three rows, their codes are 100, 101 and 102.
    qint64 first = 0;
    return reserveCodes(connection, count, &first, error) &&
           run(connection,
               QStringLiteral("UPDATE Records SET Entry_Code = CAST(? AS BIGINT) + n.Place - 1 FROM (SELECT Counter,"
                              " ROW_NUMBER() OVER (ORDER BY ") +
                   kTreeOrder +
                   QStringLiteral(") AS Place FROM Records WHERE Entry_Code IS NULL AND Counter > ?) n"
                                  " WHERE Records.Counter = n.Counter"),
               {first, newerThan}, error);
}

bool assignNewCodes(Database& db, qint64 newerThan, EngineError* error)
{
    return assignNewCodes(db.connection(), newerThan, error);
}

bool assignMissingCodes(Connection& connection, EngineError* error)
{
    // Container rows are inserted for depths 1 to 4 before numbering. The rows added here have no
    // code yet, so they are numbered together with the rest.
    for (int depth = 1; depth <= 4; ++depth) {
        if (!run(connection, containerRowsInsert(depth), {}, error)) {
            return false;
        }
    }
    // newerThan 0 numbers every uncoded row with a positive Counter.
    return assignNewCodes(connection, 0, error);
}

bool assignTrashCodes(Connection& connection, EngineError* error)
{
    qint64 count = 0;
    if (!readNumber(connection, QStringLiteral("SELECT COUNT(*) FROM Trash_Records WHERE Entry_Code IS NULL"), {},
                    &count, error)) {
        return false;
    }
    // Trash rows are numbered in Trash_Row order from one reservation, the same way assignNewCodes
    // numbers Records rows.
    qint64 first = 0;
    return count == 0 ||
           (reserveCodes(connection, count, &first, error) &&
            run(connection,
                QStringLiteral("UPDATE Trash_Records SET Entry_Code = CAST(? AS BIGINT) + n.Place - 1 FROM (SELECT"
                               " Trash_Row, ROW_NUMBER() OVER (ORDER BY Trash_Row) AS Place FROM Trash_Records"
                               " WHERE Entry_Code IS NULL) n WHERE Trash_Records.Trash_Row = n.Trash_Row"),
                {first}, error));
}

bool assignMissingCodes(Database& db, EngineError* error)
{
    return assignMissingCodes(db.connection(), error);
}

bool keepCounterAbove(Connection& connection, qint64 atLeast, EngineError* error)
{
    // The result is the largest of: atLeast, 1, the current Next_Code, and one more than the
    // highest code in each table. For example, atLeast 0, counter 50, Records max 60 and Trash max
    // 40 give 61. The counter is never lowered.
    qint64 next = std::max<qint64>(atLeast, 1);
    qint64 value = 0;
    if (!readNumber(connection, QStringLiteral("SELECT MAX(Next_Code) FROM Code_Counter"), {}, &value, error)) {
        return false;
    }
    next = std::max(next, value);
    for (const QString& table : {QStringLiteral("Records"), QStringLiteral("Trash_Records")}) {
        value = 0;
        if (!readNumber(connection, QStringLiteral("SELECT MAX(Entry_Code) FROM ") + table, {}, &value, error)) {
            return false;
        }
        next = std::max(next, value + 1);
    }
    // Whatever rows the table held are replaced by exactly one row.
    return run(connection, QStringLiteral("DELETE FROM Code_Counter"), {}, error) &&
           run(connection, QStringLiteral("INSERT INTO Code_Counter (Next_Code) VALUES (?)"), {next}, error);
}

bool keepCounterAbove(Database& db, qint64 atLeast, EngineError* error)
{
    return keepCounterAbove(db.connection(), atLeast, error);
}

// The call answers true with 0 when no Code_Counter table exists. The catalog is asked in each
// engine's own way, with the server's name in lowercase.
bool readNextCode(Database& db, qint64* next, EngineError* error)
{
    *next = 0;
    RowSet tables;
    const QString exists =
        db.kind() == EngineKind::Sqlite
            ? QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'Code_Counter'")
            : QStringLiteral("SELECT COUNT(*) FROM information_schema.tables"
                             " WHERE table_schema = current_schema() AND table_name = 'code_counter'");
    if (!db.snapshot(exists, {}, &tables, error)) {
        return false;
    }
    if (tables.value(0).toLongLong() == 0) {
        return true;
    }
    return readNumber(db.connection(), QStringLiteral("SELECT MAX(Next_Code) FROM Code_Counter"), {}, next, error);
}

bool readEntryByCode(Database& db, qint64 code, RecordData* entry, bool* found, EngineError* error)
{
    *found = false;
    Query row = db.query(kEntryColumns + QStringLiteral(" WHERE Entry_Code = ?"), {code}, error);
    if (!row.isValid()) {
        return false;
    }
    // Only the first matching row is looked at. A Root row, one with no path names, does not count
    // as found.
    if (row.next()) {
        RecordData read = entryOfRow(row);
        if (read.Level != Level::Root) {
            *entry = read;
            *found = true;
        }
    }
    while (row.next()) {
    }
    return !row.error().isError() || fail(error, row.error());
}

bool readEntryByCode(qint64 code, RecordData* entry, bool* found, EngineError* error)
{
    return onFilingDatabase(error, [&](Database& db) { return readEntryByCode(db, code, entry, found, error); });
}

// A level that is not an entry level answers true with code 0.
bool readEntryCode(Database& db, const RecordData& entry, qint64* code, EngineError* error)
{
    *code = 0;
    if (!isEntryLevel(entry.Level)) {
        return true;
    }
    record_sql::Statement statement{QStringLiteral("SELECT MIN(Entry_Code) FROM Records WHERE "), {}};
    record_sql::appendPath(&statement, entry, entry.Level);
    if (entry.Level == Level::Document) {
        record_sql::appendDocumentIdentity(&statement, entry);
    } else {
        // A container is matched by its own row, the one whose child column is NULL, not by the
        // rows below it. MIN picks the lowest code if several rows match.
        statement.sql += QStringLiteral(" AND ") + levelName(childLevel(entry.Level)) + QStringLiteral(" IS NULL");
    }
    return readNumber(db.connection(), statement.sql, statement.params, code, error);
}

bool readEntryCode(const RecordData& entry, qint64* code, EngineError* error)
{
    return onFilingDatabase(error, [&](Database& db) { return readEntryCode(db, entry, code, error); });
}

bool readEntriesByCodes(Database& db, qint64 first, qint64 last, const RecordData& scope, QList<RecordData>* found,
                        EngineError* error)
{
    found->clear();
    record_sql::Statement statement{kEntryColumns + QStringLiteral(" WHERE Entry_Code BETWEEN ? AND ?"), {first, last}};
    // A container scope narrows the range to rows under its path. A Document scope, or a level
    // that is not an entry level, does not narrow it.
    if (isEntryLevel(scope.Level) && scope.Level != Level::Document) {
        statement.sql += QStringLiteral(" AND ");
        record_sql::appendPath(&statement, scope, scope.Level);
    }
    // BETWEEN includes both ends. Rows come back in code order, and Root rows are skipped below.
    statement.sql += QStringLiteral(" ORDER BY Entry_Code");
    Query rows = db.query(statement.sql, statement.params, error);
    if (!rows.isValid()) {
        return false;
    }
    while (rows.next()) {
        RecordData entry = entryOfRow(rows);
        if (entry.Level != Level::Root) {
            found->append(entry);
        }
    }
    return !rows.error().isError() || fail(error, rows.error());
}

bool readEntriesByCodes(qint64 first, qint64 last, const RecordData& scope, QList<RecordData>* found,
                        EngineError* error)
{
    return onFilingDatabase(error,
                            [&](Database& db) { return readEntriesByCodes(db, first, last, scope, found, error); });
}

} // namespace dossaro::entry_codes
