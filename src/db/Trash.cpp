/*
 * Moves entries of Records into the trash and back. copyToTrash writes one Trash row per deleted
 * entry (time, user, level, path, contents count) and copies the entry's Records rows, with all
 * their columns, into Trash_Records under its Trash_Id. restoreTrashEntry puts those rows back,
 * remakes missing parent folder rows, and handles a name already in use by refusing, renaming or
 * merging. Entries can also be listed, removed one at a time, emptied or purged by age; removals
 * clear Trash_Records before Trash. Times are stored as UTC text, so comparing the text compares
 * the times.
 */
#include "db/Trash.h"

#include "core/AppInfo.h"
#include "core/Settings.h"
#include "db/DatabaseAccess.h"
#include "db/EntryCodes.h"
#include "db/NameEncoding.h"
#include "db/RecordStatements.h"

#include <QStringList>
#include <QTimeZone>

namespace dossaro {

namespace {

// The format is fixed-width and zero-padded, so in UTC the text order is the time order.
// purgeTrash's "Deleted_At < ?" and the listing's ORDER BY rely on this.
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// Index i is the name column of depth i + 1, from the folder owner (depth 1) to the document
// (depth 5). pathCondition, freeName and the grouping in removeMergedDuplicates all index it this
// way.
const QStringList kNameColumns{QStringLiteral("Folder_Owner"), QStringLiteral("File_Cabinet"),
                               QStringLiteral("Hanging_Folder"), QStringLiteral("File_Folder"),
                               QStringLiteral("Document")};

// Every column of Records but Counter, the names first in their order. The code goes and comes back with its rows.
QStringList columnsAfterCounter()
{
    QStringList columns = kNameColumns;
    columns << QStringLiteral("Record_Marked") << QStringLiteral("Entry_Code");
    // The detail columns arrive as one comma-separated text, and each name is trimmed of the
    // spaces around it.
    for (const QString& column : record_sql::detailColumns().split(QLatin1Char(','))) {
        columns << column.trimmed();
    }
    columns << QStringLiteral("Needs_Label");
    return columns;
}

QString storedTime(const QDateTime& time)
{
    return time.toUTC().toString(kTimeFormat);
}

// Who deletes on this computer's file: the person logged in here; the engine's login is the same for everyone.
QString localUserName()
{
    // The first variable that is set and non-empty wins; if none is, the engine's user name is
    // used.
    for (const char* variable : {"USER", "USERNAME", "LOGNAME"}) {
        const QString name = qEnvironmentVariable(variable);
        if (!name.isEmpty()) {
            return name;
        }
    }
    return engineUserName();
}

// "<column> = ? AND ..." for the names from the folder owner down to `depth`, with the stored names given.
QString pathCondition(const QStringList& stored, int depth, QVariantList* params)
{
    // Appends to `params` rather than replacing it, one value per test. For depth 2 the text is
    // "Folder_Owner = ? AND File_Cabinet = ?", with stored[0] and stored[1] appended.
    QStringList tests;
    for (int column = 0; column < depth; ++column) {
        tests << kNameColumns[column] + QStringLiteral(" = ?");
        *params << stored[column];
    }
    return tests.join(QStringLiteral(" AND "));
}

bool readCount(Database& db, const QString& sql, const QVariantList& params, qint64* count, EngineError* error)
{
    RowSet rows;
    if (!db.snapshot(sql, params, &rows, error)) {
        return false;
    }
    *count = rows.value(0).toLongLong();
    return true;
}

// Any row whose names agree down to `depth` counts, so rows inside a clashing entry count as well
// as its own row.
bool nameTaken(Database& db, const QStringList& stored, int depth, bool* taken, EngineError* error)
{
    QVariantList params;
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM Records WHERE ") + pathCondition(stored, depth, &params);
    qint64 count = 0;
    if (!readCount(db, sql, params, &count, error)) {
        return false;
    }
    *taken = count > 0;
    return true;
}

// The first of "name (2)", "name (3)", ... that no entry at the place has.
bool freeName(Database& db, QStringList* stored, int depth, EngineError* error)
{
    // The suffix goes on the decoded name, and each try starts again from it. "Taxes" tries "Taxes
    // (2)" and then "Taxes (3)", never "Taxes (2) (3)". Each try costs one COUNT query, and the
    // loop ends at the first free name or on a query error.
    const QString name = DecodeName(stored->at(depth - 1));
    for (int number = 2;; ++number) {
        (*stored)[depth - 1] = EncodeName(name + QStringLiteral(" (") + QString::number(number) + QLatin1Char(')'));
        bool taken = true;
        if (!nameTaken(db, *stored, depth, &taken, error)) {
            return false;
        }
        if (!taken) {
            return true;
        }
    }
}

// The own rows of the entry's folders above it, where a delete since took them.
bool remakeParents(Database& db, const QStringList& stored, int depth, EngineError* error)
{
    // A folder's own row has its names down to its depth and NULL in the next column. For a
    // hanging folder (depth 3) this checks the owner's row with File_Cabinet NULL, then the
    // cabinet's row with Hanging_Folder NULL. Any row that is missing is inserted with just its
    // names.
    for (int parent = 1; parent < depth; ++parent) {
        QVariantList params;
        const QString own = pathCondition(stored, parent, &params) + QStringLiteral(" AND ") + kNameColumns[parent] +
                            QStringLiteral(" IS NULL");
        qint64 count = 0;
        if (!readCount(db, QStringLiteral("SELECT COUNT(*) FROM Records WHERE ") + own, params, &count, error)) {
            return false;
        }
        if (count > 0) {
            continue;
        }
        QStringList placeholders;
        // `params` already holds exactly `parent` names from pathCondition, one for each
        // placeholder.
        placeholders.fill(QStringLiteral("?"), parent);
        if (!db.execute(QStringLiteral("INSERT INTO Records (") +
                            kNameColumns.mid(0, parent).join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                            placeholders.join(QStringLiteral(", ")) + QStringLiteral(")"),
                        params, error)) {
            return false;
        }
    }
    return true;
}

// Inserts the entry's rows into Records. `newName`, when set, replaces the stored name at `depth`. With `renumber`
// every row gets a new Counter; else each keeps its own unless that number is in use again.
bool insertRows(Database& db, qint64 id, int depth, const QVariant& newName, bool renumber, EngineError* error)
{
    const QStringList columns = columnsAfterCounter();
    QStringList selected = columns;
    QVariantList leading;
    // Only the column at `depth` is replaced, because every row of the entry shares that name;
    // rows below keep their own lower names.
    if (newName.isValid()) {
        selected[depth - 1] = QStringLiteral("CAST(? AS TEXT)");
        leading << newName;
        // Back under another name: its labels no longer match it.
        selected.last() = QStringLiteral("1");
    }
    const QString taken = QStringLiteral(" AND EXISTS (SELECT 1 FROM Records r WHERE r.Counter = t.Counter)");
    // Counter is left out of this pass, so the database numbers these rows. Without `renumber`,
    // this pass takes only the rows whose Counter is already in Records, and the second pass
    // inserts the rest with their own Counter. newName is bound before the Trash_Id because its
    // placeholder sits in the select list.
    const QString renumbered = QStringLiteral("INSERT INTO Records (") + columns.join(QStringLiteral(", ")) +
                               QStringLiteral(") SELECT ") + selected.join(QStringLiteral(", ")) +
                               QStringLiteral(" FROM Trash_Records t WHERE t.Trash_Id = ?") +
                               (renumber ? QString() : taken) + QStringLiteral(" ORDER BY t.Counter");
    // The rows whose number is taken first: the rows that keep theirs would otherwise count as taking it.
    if (!db.execute(renumbered, leading + QVariantList{id}, error)) {
        return false;
    }
    // With `renumber` the first pass has already taken every row, so no second pass runs.
    return renumber ||
           db.execute(QStringLiteral("INSERT INTO Records (Counter, ") + columns.join(QStringLiteral(", ")) +
                          QStringLiteral(") SELECT t.Counter, ") + selected.join(QStringLiteral(", ")) +
                          QStringLiteral(" FROM Trash_Records t WHERE t.Trash_Id = ?"
                                         " AND NOT EXISTS (SELECT 1 FROM Records r WHERE r.Counter = t.Counter)"),
                      leading + QVariantList{id}, error);
}

// After a merge: of the rows at or below the entry's path that share a path, the newest (the restored) stays.
bool removeMergedDuplicates(Database& db, const QStringList& stored, int depth, EngineError* error)
{
    // Runs once per level, from the entry's level down to documents. At each level the rows are
    // grouped by their names down to that level, and every row but the highest Counter in a group
    // is deleted. The row condition appears twice in the statement, so its parameters are bound
    // twice. Merging a cabinet thus leaves one cabinet row, then one row per hanging folder under
    // it, and so on down.
    for (int level = depth; level <= depthOf(Level::Document); ++level) {
        QVariantList params;
        const QString rows =
            record_sql::rowsOfLevel(levelAt(level)) + QStringLiteral(" AND ") + pathCondition(stored, depth, &params);
        const QString sql = QStringLiteral("DELETE FROM Records WHERE ") + rows +
                            QStringLiteral(" AND Counter NOT IN (SELECT MAX(Counter) FROM Records WHERE ") + rows +
                            QStringLiteral(" GROUP BY ") + kNameColumns.mid(0, level).join(QStringLiteral(", ")) +
                            QStringLiteral(")");
        if (!db.execute(sql, params + params, error)) {
            return false;
        }
    }
    return true;
}

bool removeEntry(Database& db, qint64 id, EngineError* error)
{
    // The copies are deleted first, then the entry, and && stops at the first failure.
    return db.execute(QStringLiteral("DELETE FROM Trash_Records WHERE Trash_Id = ?"), {id}, error) &&
           db.execute(QStringLiteral("DELETE FROM Trash WHERE Trash_Id = ?"), {id}, error);
}

RecordData shownEntry(const QStringList& stored, int depth)
{
    RecordData entry;
    entry.Level = levelAt(depth);
    for (int column = 1; column <= depth; ++column) {
        // Stored names are decoded for display, and the levels below the entry stay empty.
        pathName(entry, levelAt(column)) = DecodeName(stored[column - 1]);
    }
    return entry;
}

} // namespace

// Copies the rows matching `condition` into the trash and does not change Records. If nothing was
// copied, *trashId stays 0, the new Trash row is deleted again, and the result of that delete is
// returned.
bool copyToTrash(Database& db, const RecordData& record, const QString& condition, const QVariantList& params,
                 const QDateTime& deletedAt, qint64* trashId, EngineError* error)
{
    *trashId = 0;
    QStringList names;
    for (int depth = 1; depth <= depthOf(record.Level); ++depth) {
        names << pathName(record, levelAt(depth));
    }
    // The path is built from the names the record carries, joined with backslashes, for example
    // "Owner\Cabinet" for a cabinet.
    const QString path = names.join(QLatin1Char('\\'));
    // A server's login is its own role; the file's is shared, so the person logged in here is named instead.
    const bool onServer = db.kind() == EngineKind::Postgres;
    const QString entry = onServer
                              ? QStringLiteral("INSERT INTO Trash (Deleted_At, Deleted_By, Entry_Level, Entry_Path)"
                                               " VALUES (?, CAST(current_user AS TEXT), ?, ?)")
                              : QStringLiteral("INSERT INTO Trash (Deleted_At, Deleted_By, Entry_Level, Entry_Path)"
                                               " VALUES (?, ?, ?, ?)");
    // The parameters follow the placeholders: the time, then the local user (only on a file), then
    // the level and the path.
    QVariantList entryParams{storedTime(deletedAt)};
    if (!onServer) {
        entryParams << localUserName();
    }
    entryParams << levelName(record.Level) << path;
    if (!db.execute(entry, entryParams, error)) {
        return false;
    }
    // The Trash_Id just made, which ties the copied rows to this entry.
    const qint64 id = db.lastInsertId();
    const QString columns = QStringLiteral("Counter, ") + columnsAfterCounter().join(QStringLiteral(", "));
    // The id placeholder comes first in the select list, so `id` is bound before the condition's
    // parameters.
    if (!db.execute(QStringLiteral("INSERT INTO Trash_Records (Trash_Id, ") + columns +
                        QStringLiteral(") SELECT CAST(? AS BIGINT), ") + columns +
                        QStringLiteral(" FROM Records WHERE ") + condition,
                    QVariantList{id} + params, error)) {
        return false;
    }
    // changes() here counts the rows the copy inserted.
    if (db.changes() == 0) {
        return db.execute(QStringLiteral("DELETE FROM Trash WHERE Trash_Id = ?"), {id}, error);
    }
    // For an entry above a document, Contents counts the copied rows whose column for the child
    // level is filled. A document entry is not counted.
    if (record.Level != Level::Document &&
        !db.execute(QStringLiteral("UPDATE Trash SET Contents = (SELECT COUNT(*) FROM Trash_Records"
                                   " WHERE Trash_Id = ? AND ") +
                        levelName(childLevel(record.Level)) + QStringLiteral(" IS NOT NULL) WHERE Trash_Id = ?"),
                    {id, id}, error)) {
        return false;
    }
    *trashId = id;
    return true;
}

bool readTrashEntries(QList<TrashEntry>* entries, EngineError* error)
{
    // The list is cleared first, so after a failed open or read the caller sees an empty list.
    entries->clear();
    const auto db = OpenFilingDatabase(error);
    if (!db) {
        return false;
    }
    RowSet rows;
    // Newest first; Trash_Id orders entries deleted within the same second.
    if (!db->snapshot(QStringLiteral("SELECT Trash_Id, Deleted_At, Deleted_By, Entry_Level, Entry_Path, Contents"
                                     " FROM Trash ORDER BY Deleted_At DESC, Trash_Id DESC"),
                      {}, &rows, error)) {
        return false;
    }
    for (const QVariantList& row : rows.rows()) {
        TrashEntry entry;
        entry.id = row.value(0).toLongLong();
        entry.deletedAt = QDateTime::fromString(row.value(1).toString(), kTimeFormat);
        // The stored text carries no zone but was written in UTC, so it is marked as UTC rather
        // than converted.
        entry.deletedAt.setTimeZone(QTimeZone::utc());
        entry.deletedBy = row.value(2).toString();
        entry.level = levelFromName(row.value(3).toString());
        entry.path = row.value(4).toString();
        entry.contents = row.value(5).toLongLong();
        entries->append(entry);
    }
    return true;
}

// Runs in one code transaction, which sets Gone, NameTaken or Restored. Any step returning false
// makes the outcome Failed, and `entry` may already be filled by then.
RestoreResult restoreTrashEntry(qint64 id, RestoreChoice choice)
{
    RestoreResult result;
    result.outcome = RestoreOutcome::Restored;
    const bool done = runCodeTransaction(appTitle(), [&](Database& db, EngineError* error) {
        RowSet entry;
        RowSet first;
        // Every copied row shares the entry's names down to its depth, so the row with the lowest
        // Counter supplies the path.
        if (!db.snapshot(QStringLiteral("SELECT Entry_Level FROM Trash WHERE Trash_Id = ?"), {id}, &entry, error) ||
            !db.snapshot(QStringLiteral("SELECT Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder, Document"
                                        " FROM Trash_Records WHERE Trash_Id = ? ORDER BY Counter LIMIT 1"),
                         {id}, &first, error)) {
            return false;
        }
        const Level level = levelFromName(entry.value(0).toString());
        if (entry.recordCount() == 0 || first.recordCount() == 0 || !isEntryLevel(level)) {
            result.outcome = RestoreOutcome::Gone;
            return true;
        }
        const int depth = depthOf(level);
        QStringList stored;
        // The five name columns come in order, so `stored` lines up with kNameColumns.
        for (const QVariant& name : first.rows().first()) {
            stored << name.toString();
        }
        bool clash = false;
        if (!nameTaken(db, stored, depth, &clash, error)) {
            return false;
        }
        // Refuse leaves the trash untouched and reports the entry under its stored name.
        if (clash && choice == RestoreChoice::Refuse) {
            result.outcome = RestoreOutcome::NameTaken;
            result.entry = shownEntry(stored, depth);
            return true;
        }
        QVariant newName;
        if (clash && choice == RestoreChoice::KeepBoth) {
            if (!freeName(db, &stored, depth, error)) {
                return false;
            }
            newName = stored[depth - 1];
        }
        // Only a merge renumbers every restored row, and removeMergedDuplicates keeps the highest
        // Counter of each path as the newest.
        const bool merge = clash && choice == RestoreChoice::Merge;
        result.entry = shownEntry(stored, depth);
        // `before` is read before the parents are remade and is passed to assignNewCodes. That
        // call runs before insertRows, so the restored rows are added after it.
        qint64 before = 0;
        // The folders made again above the entry are new rows; the entry's own keep the codes they left with.
        return entry_codes::readHighestCounter(db, &before, error) && remakeParents(db, stored, depth, error) &&
               entry_codes::assignNewCodes(db, before, error) && insertRows(db, id, depth, newName, merge, error) &&
               (!merge || removeMergedDuplicates(db, stored, depth, error)) && removeEntry(db, id, error);
    });
    if (!done) {
        result.outcome = RestoreOutcome::Failed;
    }
    return result;
}

bool deleteTrashEntryForGood(qint64 id)
{
    qint64 removed = 0;
    // `removed` is read after the second delete, so it counts Trash rows; the result is true only
    // when the entry existed and the transaction committed.
    const bool done = runTransaction(appTitle(), [&](Database& db, EngineError* error) {
        if (!removeEntry(db, id, error)) {
            return false;
        }
        removed = db.changes();
        return true;
    });
    return done && removed > 0;
}

bool emptyTrash()
{
    // Clears the copies before the entries, in one transaction.
    return runTransaction(appTitle(), [](Database& db, EngineError* error) {
        return db.execute(QStringLiteral("DELETE FROM Trash_Records"), {}, error) &&
               db.execute(QStringLiteral("DELETE FROM Trash"), {}, error);
    });
}

// Opens the filing database itself and runs its own transaction. An entry counts as old when it
// was deleted before now minus `days`. *removed is the number of Trash rows deleted, and it is set
// only after a successful commit.
bool purgeTrash(const QDateTime& now, int days, qint64* removed, EngineError* error)
{
    *removed = 0;
    const auto db = OpenFilingDatabase(error);
    if (!db || !db->begin(error)) {
        return false;
    }
    const QString before = storedTime(now.addDays(-days));
    const bool ok = db->execute(QStringLiteral("DELETE FROM Trash_Records WHERE Trash_Id IN"
                                               " (SELECT Trash_Id FROM Trash WHERE Deleted_At < ?)"),
                                {before}, error) &&
                    db->execute(QStringLiteral("DELETE FROM Trash WHERE Deleted_At < ?"), {before}, error);
    const qint64 entries = ok ? db->changes() : 0;
    if (!ok || !db->commit(error)) {
        db->rollback();
        return false;
    }
    *removed = entries;
    return true;
}

} // namespace dossaro
