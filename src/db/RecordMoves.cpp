// Paste and drop of entries under a new parent: the rows that go are gathered by their Counter in a temporary
// table, so that they can still be told from the target's own rows once they carry the target's path. The rows
// are found by the entry's path, not by the marks: the print window clears every mark when it closes, and a
// paste after it must still paste the clipboard's entry.

#include "db/RecordOperations.h"

#include "db/BulkFill.h"
#include "db/ChangeJournal.h"
#include "db/DatabaseAccess.h"
#include "db/EntryCodes.h"
#include "db/RecordStatements.h"

namespace dossaro {

using record_sql::Statement;

namespace {

// A temporary table: both engines look for an unqualified name among the session's temporary tables first.
const QString kPasting = QStringLiteral("Pasting");
const QString kPastingRows = QStringLiteral(" Counter IN (SELECT Counter FROM Pasting)");

bool run(Database& db, const Statement& statement, EngineError* error)
{
    return db.execute(statement.sql, statement.params, error);
}

bool run(Database& db, const QString& sql, EngineError* error)
{
    return db.execute(sql, {}, error);
}

// The server plans a temporary table it has not analyzed as a large one, and then reads every row of Records to
// join the few gathered ones; the file's planner looks them up by Counter either way.
bool countGathered(Database& db, EngineError* error)
{
    return db.kind() == EngineKind::Sqlite || run(db, QStringLiteral("ANALYZE ") + kPasting, error);
}

// A copy of every gathered row under the destination, unmarked; the gathered rows become the copies.
bool copyGatheredRows(Database& db, const RecordData& destination, EngineError* error)
{
    Query last = db.query(QStringLiteral("SELECT COALESCE(MAX(Counter), 0) FROM Records"), {}, error);
    if (!last.isValid() || !last.next()) {
        if (error && !error->isError()) {
            *error = last.error();
        }
        return false;
    }
    const qint64 before = last.integer(0);
    last = Query();
    QStringList names;
    QStringList values;
    Statement copy;
    for (int depth = 1; depth <= 5; ++depth) {
        const Level level = levelAt(depth);
        names << levelName(level);
        if (depth <= depthOf(destination.Level)) {
            values << QStringLiteral("?");
            copy.params << record_sql::storedName(pathName(destination, level));
        } else {
            values << levelName(level);
        }
    }
    const QString details = record_sql::detailColumns();
    copy.sql = QStringLiteral("INSERT INTO Records (") + names.join(QStringLiteral(", ")) + QStringLiteral(", ") +
               details + QStringLiteral(", Record_Marked) SELECT ") + values.join(QStringLiteral(", ")) +
               QStringLiteral(", ") + details + QStringLiteral(", 0 FROM Records WHERE") + kPastingRows +
               QStringLiteral(" ORDER BY Counter");
    // Counter only grows, so the copies are exactly the rows above the greatest one before.
    return bulk_fill::insertRecords(db, copy.sql, copy.params, error) &&
           run(db, QStringLiteral("DELETE FROM ") + kPasting, error) &&
           run(db,
               Statement{QStringLiteral("INSERT INTO ") + kPasting +
                             QStringLiteral(" SELECT Counter FROM Records WHERE Counter > ?"),
                         {before}},
               error) &&
           countGathered(db, error);
}

// Gives every gathered row the destination's path.
bool moveGatheredRows(Database& db, const RecordData& destination, EngineError* error)
{
    Statement move{QStringLiteral("UPDATE Records SET "), {}};
    record_sql::appendAssignments(&move, destination, destination.Level);
    move.sql += QStringLiteral(", Needs_Label = 1 WHERE") + kPastingRows;
    return run(db, move, error);
}

// "<alias>.<level column> = ? AND ..." for the columns from `own` up to the owner, with the record's names.
void appendAliasedPath(Statement* statement, const QString& alias, const RecordData& record, Level own)
{
    for (Level level = own; isEntryLevel(level); level = parentLevel(level)) {
        statement->sql += (level == own ? QString() : QStringLiteral(" AND ")) + alias + QLatin1Char('.') +
                          levelName(level) + QStringLiteral(" = ?");
        statement->params << record_sql::storedName(pathName(record, level));
    }
}

// Where a pasted row meets a row of the same path that was there before: of two documents the pasted one stays (the
// target's document of the same name goes); of two folders of the same name the target's own row stays, with the
// code its label carries, and the pasted folder's own row goes, while the contents of both stay (the folders merge).
// Every pasted row carries the destination's path and a name at the level below it, so only rows under the
// destination can meet one, and the levels from the pasted entry's down decide: the index finds those rows, and the
// entry's name, never NULL, is a plain equality the server can hash on. CROSS JOIN keeps the pasted rows outermost
// on the file, so that a small paste into a large table looks its rows up by path instead of scanning the table.
record_sql::Statement metRowsDeletion(const RecordData& destination, EngineKind engine, bool folders)
{
    // The server plans the join order itself and knows no CROSS JOIN with a condition.
    const QString join = engine == EngineKind::Sqlite ? QStringLiteral(" CROSS JOIN ") : QStringLiteral(" JOIN ");
    const Level entry = childLevel(destination.Level);
    Statement statement{
        QStringLiteral("DELETE FROM Records WHERE Counter IN (SELECT ") +
            (folders ? QStringLiteral("m") : QStringLiteral("t")) + QStringLiteral(".Counter FROM ") + kPasting +
            QStringLiteral(" p") + join + QStringLiteral("Records m ON m.Counter = p.Counter") + join +
            QStringLiteral("Records t ON t.") + levelName(entry) + QStringLiteral(" = m.") + levelName(entry),
        {}};
    for (Level below = childLevel(entry); isEntryLevel(below); below = childLevel(below)) {
        statement.sql += QStringLiteral(" AND t.") + levelName(below) + QStringLiteral(" IS NOT DISTINCT FROM m.") +
                         levelName(below);
    }
    statement.sql += QStringLiteral(" WHERE ");
    appendAliasedPath(&statement, QStringLiteral("t"), destination, destination.Level);
    statement.sql +=
        QStringLiteral(" AND t.Counter NOT IN (SELECT Counter FROM ") + kPasting +
        (folders ? QStringLiteral(") AND m.Document IS NULL)") : QStringLiteral(") AND m.Document IS NOT NULL)"));
    return statement;
}

// Runs a deletion and counts the rows it took.
bool runDeletion(Database& db, const Statement& statement, qint64* removed, EngineError* error)
{
    if (!run(db, statement, error)) {
        return false;
    }
    *removed += db.changes();
    return true;
}

bool replaceMetRows(Database& db, const RecordData& destination, qint64* removed, EngineError* error)
{
    return runDeletion(db, metRowsDeletion(destination, db.kind(), false), removed, error) &&
           runDeletion(db, metRowsDeletion(destination, db.kind(), true), removed, error);
}

// The duplicate clean-up, below the destination only: a paste makes no duplicate anywhere else, and the clean-up
// of the whole table would read every row of a large filing system at each paste.
bool removeDuplicatesUnder(Database& db, const RecordData& destination, qint64* removed, EngineError* error)
{
    for (Level level = childLevel(destination.Level); isEntryLevel(level); level = childLevel(level)) {
        if (!runDeletion(db, record_sql::duplicateRowsDeletionUnder(level, destination), removed, error)) {
            return false;
        }
    }
    return true;
}

// The gathered rows go under the destination (copied there, or moved), the rows they meet are replaced, the
// duplicates are removed. `removed` counts the rows those two took.
bool placeGatheredRows(Database& db, const RecordData& destination, bool copy, qint64* removed, EngineError* error)
{
    qint64 before = 0;
    const bool placed = entry_codes::readHighestCounter(db, &before, error) && countGathered(db, error) &&
                        (copy ? copyGatheredRows(db, destination, error) : moveGatheredRows(db, destination, error));
    // Copies are new entries and get codes of their own; a moved row keeps its code.
    return placed && replaceMetRows(db, destination, removed, error) &&
           removeDuplicatesUnder(db, destination, removed, error) &&
           run(db, QStringLiteral("DROP TABLE ") + kPasting, error) && entry_codes::assignNewCodes(db, before, error);
}

// A move that met no row wrote only its one UPDATE: every row at or below the sources now has the destination's
// names and waits for a label, which the journal can tell without reading the rows again. A document's rows are
// gathered by more than their path, so a move of documents is read.
void tellJournalOfMove(const QList<RecordData>& sources, const RecordData& destination)
{
    change_journal::RowsSet moved;
    for (const RecordData& source : sources) {
        if (source.Level == Level::Document) {
            return;
        }
        moved.paths << EntryPath::of(source);
    }
    for (Level level = destination.Level; isEntryLevel(level); level = parentLevel(level)) {
        moved.values.append({levelName(level), record_sql::storedName(pathName(destination, level))});
    }
    moved.values.append({QStringLiteral("Needs_Label"), QVariant(qlonglong(1))});
    change_journal::rowsWereSet(moved);
}

// Places the gathered rows; a move that removed no row says so to the journal.
bool placeAndTell(Database& db, const QList<RecordData>& sources, const RecordData& destination, bool copy,
                  EngineError* error)
{
    qint64 removed = 0;
    if (!placeGatheredRows(db, destination, copy, &removed, error)) {
        return false;
    }
    if (!copy && removed == 0) {
        tellJournalOfMove(sources, destination);
    }
    return true;
}

bool startGathering(Database& db, EngineError* error)
{
    return run(db, QStringLiteral("CREATE TEMP TABLE Pasting (Counter INTEGER PRIMARY KEY)"), error);
}

// Gathers the rows of an entry: everything at or below its path; a document only with its date, active flag and
// comments matching.
Statement gatherStatement(const RecordData& entry)
{
    Statement gather{QStringLiteral("INSERT INTO ") + kPasting + QStringLiteral(" SELECT Counter FROM Records WHERE "),
                     {}};
    record_sql::appendPath(&gather, entry, entry.Level);
    if (entry.Level == Level::Document) {
        record_sql::appendDocumentIdentity(&gather, entry);
    }
    // A row gathered twice (two dropped entries, one inside the other) is kept once. The WHERE before it keeps
    // SQLite from reading the ON as a join's.
    gather.sql += QStringLiteral(" ON CONFLICT DO NOTHING");
    return gather;
}

bool isDestination(Level level)
{
    return isEntryLevel(level) && level != Level::Document;
}

} // namespace

bool pasteEntry(const RecordData& entry, const RecordData& destination, bool copy)
{
    if (!isDestination(destination.Level) || entry.Level != childLevel(destination.Level)) {
        return false;
    }
    const Statement gather = gatherStatement(entry);
    return (copy ? runCodeTransaction : runTransaction)(kErrorTitle, [&](Database& db, EngineError* error) {
        return startGathering(db, error) && run(db, gather, error) && run(db, record_sql::clearMarks(), error) &&
               placeAndTell(db, {entry}, destination, copy, error);
    });
}

bool dropEntries(const QList<RecordData>& sources, const RecordData& destination, bool copy)
{
    if (!isDestination(destination.Level) || sources.isEmpty()) {
        return false;
    }
    QList<Statement> gathers;
    for (const RecordData& source : sources) {
        if (source.Level != childLevel(destination.Level)) {
            return false;
        }
        gathers << gatherStatement(source);
    }
    return (copy ? runCodeTransaction : runTransaction)(kErrorTitle, [&](Database& db, EngineError* error) {
        if (!startGathering(db, error)) {
            return false;
        }
        for (const Statement& gather : std::as_const(gathers)) {
            if (!run(db, gather, error)) {
                return false;
            }
        }
        return placeAndTell(db, sources, destination, copy, error);
    });
}

} // namespace dossaro
