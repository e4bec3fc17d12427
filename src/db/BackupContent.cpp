/*
 * Checks whether a backup file can be restored and copies its content into a filing database,
 * either into a fresh data file or into a server connection. inspectBackupFile checks the file's
 * size, length, integrity, tables, columns and layout version, in that order, before counting its
 * rows. fillFromBackup attaches the backup to the target and copies the columns each filing table
 * shares with it in one transaction. restoreServerContent locks, empties and refills the server's
 * tables in one transaction. Both then set identity counters past every number given out, keep the
 * entry code counter above the old one, and give codes to rows from an older layout.
 */
#include "db/BackupContent.h"

#include "db/DataFileBuilder.h"
#include "db/DataFileUpkeep.h"
#include "db/EntryCodes.h"
#include "db/FilingTables.h"
#include "db/SqliteConnection.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>

namespace dossaro::backup_content {

namespace {

using filing_tables::FilingTable;

// Stores the error only when the caller gave a place for it, and always answers false so a caller
// can return it directly.
bool fail(EngineError* error, int number, const QString& text)
{
    if (error) {
        *error = EngineError{number, text};
    }
    return false;
}

bool refuseDamaged(EngineError* error, const QString& why)
{
    return fail(error, engine_error::MaintenanceFailed,
                QStringLiteral("The backup is damaged (") + why + QStringLiteral(")."));
}

bool notAFilingDatabase(EngineError* error)
{
    return fail(error, engine_error::NotAFilingDatabase, QStringLiteral("The file is not a filing database."));
}

QStringList columnsOf(Database& db, const QString& schema, const QString& table, EngineError* error, bool* ok)
{
    RowSet info;
    *ok = db.snapshot(QStringLiteral("SELECT name FROM pragma_table_info(?, ?)"), {table, schema}, &info, error);
    QStringList names;
    for (const QVariantList& row : info.rows()) {
        names << row.value(0).toString();
    }
    return names;
}

// The columns today's layout gives each filing table, read from a database made in memory with that layout.
const QHash<QString, QStringList>& ourColumns()
{
    // Built once, on first use; if the in-memory database or its script fails, the hash stays
    // empty and every table then wants no column.
    static const QHash<QString, QStringList> columns = [] {
        QHash<QString, QStringList> byTable;
        EngineError ignored;
        std::unique_ptr<Database> db = openMemoryDatabase(&ignored);
        if (!db || !db->executeScript(data_files::recordsTableSchema(), &ignored)) {
            return byTable;
        }
        for (const FilingTable& table : filing_tables::filingTables()) {
            bool ok = false;
            byTable.insert(table.name, columnsOf(*db, QStringLiteral("main"), table.name, &ignored, &ok));
        }
        return byTable;
    }();
    return columns;
}

// Columns a later layout added: a backup of an earlier one lacks them and is still a filing database.
const QStringList kLaterColumns{QStringLiteral("Entry_Code")};

// Case-insensitive; a later column counts as present, e.g. have {Counter, Document} against wanted
// {Counter, Document, Entry_Code} answers true.
bool containsAll(const QStringList& have, const QStringList& wanted)
{
    return std::all_of(wanted.cbegin(), wanted.cend(), [&have](const QString& name) {
        return have.contains(name, Qt::CaseInsensitive) || kLaterColumns.contains(name, Qt::CaseInsensitive);
    });
}

// Keeps the order of `first`, so the insert's column list follows the target's order.
QStringList common(const QStringList& first, const QStringList& second)
{
    QStringList both;
    for (const QString& name : first) {
        if (second.contains(name, Qt::CaseInsensitive)) {
            both << name;
        }
    }
    return both;
}

// Double-quotes each name and doubles any quote inside it, so a"b becomes "a""b".
QString quotedList(const QStringList& names)
{
    QStringList quoted;
    for (const QString& name : names) {
        quoted << QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    }
    return quoted.join(QLatin1Char(','));
}

// The first value of the first row, or 0 when the statement fails, which callers cannot tell from
// a true 0.
qint64 number(Database& db, const QString& sql, const QVariantList& params = {})
{
    RowSet rows;
    EngineError ignored;
    return db.snapshot(sql, params, &rows, &ignored) ? rows.value(0).toLongLong() : 0;
}

// The highest number a file's table has given out: its rows', or a higher one of rows deleted since. 0 when the
// file cannot be read.
qint64 numbersGiven(Database& db, const QString& schema, const FilingTable& table)
{
    // A table without a counter column adds no number to keep past.
    if (table.counter.isEmpty()) {
        return 0;
    }
    const qint64 highestRow = number(db, QStringLiteral("SELECT COALESCE(MAX(") + table.counter +
                                             QStringLiteral("), 0) FROM ") + schema + QLatin1Char('.') + table.name);
    // sqlite_sequence keeps the highest AUTOINCREMENT value ever given, even after deletes: rows
    // up to 40 with seq 55 answer 55. A schema without sqlite_sequence makes the query fail,
    // giving 0.
    const qint64 sequence = number(db,
                                   QStringLiteral("SELECT COALESCE(MAX(seq), 0) FROM ") + schema +
                                       QStringLiteral(".sqlite_sequence WHERE name = ?"),
                                   {table.name});
    return std::max(highestRow, sequence);
}

bool hasTable(Database& db, const QString& schema, const QString& table)
{
    return number(db,
                  QStringLiteral("SELECT COUNT(*) FROM ") + schema +
                      QStringLiteral(".sqlite_schema WHERE type = 'table' AND name = ? COLLATE NOCASE"),
                  {table}) > 0;
}

} // namespace

bool inspectBackupFile(const QString& path, BackupSummary* summary, EngineError* error)
{
    const QFileInfo file(path);
    if (!file.isFile()) {
        return fail(error, engine_error::MaintenanceFailed,
                    QStringLiteral("The file ") + QDir::toNativeSeparators(path) + QStringLiteral(" does not exist."));
    }
    // Refused before opening, since the engine would take an empty file as a new, empty database.
    if (file.size() == 0) {
        return notAFilingDatabase(error);
    }
    if (upkeep::isCutShort(path)) {
        return refuseDamaged(error, QStringLiteral("it is shorter than it says"));
    }
    EngineError openError;
    std::unique_ptr<Database> db = Database::openFile(path, false, true, &openError);
    RowSet check;
    // A readable, intact file answers a single row "ok"; otherwise the rows list the problems
    // found.
    if (!db || !db->snapshot(QStringLiteral("PRAGMA integrity_check"), {}, &check, &openError)) {
        // The engine's message for a file that is not a database at all contains this text; any
        // other failure to open or check counts as damage.
        if (openError.description.contains(QLatin1String("not a database"))) {
            return notAFilingDatabase(error);
        }
        return refuseDamaged(error, openError.description);
    }
    // The first problem row becomes the reason given.
    if (check.recordCount() != 1 || check.value(0).toString() != QLatin1String("ok")) {
        return refuseDamaged(error, check.value(0).toString());
    }
    // The DatabaseKey table marks a filing database apart from any other file of the engine.
    if (!hasTable(*db, QStringLiteral("main"), QStringLiteral("DatabaseKey"))) {
        return notAFilingDatabase(error);
    }
    for (const FilingTable& table : filing_tables::filingTables()) {
        bool ok = false;
        const QStringList have = columnsOf(*db, QStringLiteral("main"), table.name, error, &ok);
        if (!ok) {
            return false;
        }
        // A table that is not required may be missing; a required one must exist and have each of
        // today's columns, except those a later layout added.
        if (table.required && (have.isEmpty() || !containsAll(have, ourColumns().value(table.name)))) {
            return notAFilingDatabase(error);
        }
    }
    // The layout number is kept in user_version; a failed read gives 0, which never counts as too
    // new.
    const int layout = static_cast<int>(number(*db, QStringLiteral("PRAGMA user_version")));
    if (layout > data_files::kSchemaVersion) {
        return fail(error, engine_error::SchemaTooNew,
                    QStringLiteral("The backup was written by a newer version of the program (layout ") +
                        QString::number(layout) + QStringLiteral("); this version would misread it."));
    }
    RowSet counts;
    // COUNT(Document) skips NULLs, so it counts only rows that name a document, while COUNT(*)
    // counts every entry.
    if (!db->snapshot(QStringLiteral("SELECT COUNT(*), COUNT(Document) FROM Records"), {}, &counts, error)) {
        return false;
    }
    summary->layoutVersion = layout;
    summary->entries = counts.value(0).toLongLong();
    summary->documents = counts.value(1).toLongLong();
    return true;
}

bool countEntries(const QString& path, qint64* entries)
{
    EngineError error;
    std::unique_ptr<Database> db = QFileInfo(path).isFile() ? Database::openFile(path, false, true, &error) : nullptr;
    RowSet rows;
    // No integrity check here: a missing file, or one without Records, simply answers false.
    if (!db || !db->snapshot(QStringLiteral("SELECT COUNT(*) FROM Records"), {}, &rows, &error)) {
        return false;
    }
    *entries = rows.value(0).toLongLong();
    return true;
}

bool fillFromBackup(const QString& target, const QString& backup, const QString& replaced, qint64* entries,
                    EngineError* error)
{
    std::unique_ptr<Database> db = Database::openFile(target, false, false, error);
    // A fresh temporary file: it reaches the disk as the journalled and flushed overwrite of the data file.
    if (!db || !db->executeScript(QStringLiteral("PRAGMA synchronous=OFF; PRAGMA journal_mode=MEMORY;"), error)) {
        return false;
    }
    // The highest number each table of the replaced file gave out, by table name.
    QHash<QString, qint64> given;
    EngineError ignored;
    // A code the replaced file gave out is not given again after the restore.
    qint64 nextCode = 0;
    // A replaced file that cannot be opened leaves `given` empty and nextCode 0, so only the
    // backup's numbers count.
    if (std::unique_ptr<Database> old = Database::openFile(replaced, false, true, &ignored)) {
        for (const FilingTable& table : filing_tables::filingTables()) {
            if (hasTable(*old, QStringLiteral("main"), table.name)) {
                given.insert(table.name, numbersGiven(*old, QStringLiteral("main"), table));
            }
        }
        entry_codes::readNextCode(*old, &nextCode, &ignored);
    }
    // The attach comes before begin, since the engine does not attach a database inside a
    // transaction; backup.<table> is then readable in the same statements as main.<table>.
    if (!db->execute(QStringLiteral("ATTACH DATABASE ? AS backup"), {backup}, error) || !db->begin(error)) {
        return false;
    }
    // Always answers false, so each failure can `return undo()`.
    const auto undo = [&db] {
        db->rollback();
        db->execute(QStringLiteral("DETACH DATABASE backup"));
        return false;
    };
    for (const FilingTable& table : filing_tables::filingTables()) {
        bool ok = false;
        const QStringList backupColumns = columnsOf(*db, QStringLiteral("backup"), table.name, error, &ok);
        if (!ok) {
            return undo();
        }
        // A table the backup lacks is skipped and keeps the target's rows.
        if (backupColumns.isEmpty()) {
            continue;
        }
        const QStringList ours = columnsOf(*db, QStringLiteral("main"), table.name, error, &ok);
        // Only the columns both have are copied; a column only the target has takes its default.
        const QString list = quotedList(common(ours, backupColumns));
        // A one-row table is emptied first so the copy leaves exactly one row, the backup's.
        if (table.oneRow && !db->execute(QStringLiteral("DELETE FROM main.") + table.name, {}, error)) {
            return undo();
        }
        // `ok` from reading the target's columns is checked here.
        if (!ok || !db->execute(QStringLiteral("INSERT INTO main.") + table.name + QStringLiteral(" (") + list +
                                    QStringLiteral(") SELECT ") + list + QStringLiteral(" FROM backup.") + table.name,
                                {}, error)) {
            return undo();
        }
        // If the backup gave out up to 120 and the replaced file up to 150, the sequence is set to
        // 150 and the next new row gets 151.
        const qint64 highest = std::max(numbersGiven(*db, QStringLiteral("backup"), table), given.value(table.name));
        // At 0 the sequence is left alone; otherwise any row the copy's inserts put in
        // sqlite_sequence is replaced by one with the highest number.
        if (highest > 0 &&
            (!db->execute(QStringLiteral("DELETE FROM main.sqlite_sequence WHERE name = ?"), {table.name}, error) ||
             !db->execute(QStringLiteral("INSERT INTO main.sqlite_sequence (name, seq) VALUES (?, ?)"),
                          {table.name, highest}, error))) {
            return undo();
        }
    }
    // A backup of an older layout brings rows without codes, and containers perhaps without rows of their own.
    bool ok = false;
    // Backup Records without Entry_Code come from an older layout.
    const bool olderLayout = !columnsOf(*db, QStringLiteral("backup"), QStringLiteral("Records"), error, &ok)
                                  .contains(QStringLiteral("Entry_Code"));
    if (!ok || !entry_codes::keepCounterAbove(*db, nextCode, error) ||
        (olderLayout && !entry_codes::assignMissingCodes(*db, error))) {
        return undo();
    }
    // Counted inside the transaction, before the commit, so the count is of exactly what is
    // committed.
    const qint64 rows = number(*db, QStringLiteral("SELECT COUNT(*) FROM main.Records"));
    if (!db->commit(error)) {
        return undo();
    }
    // Detached after the commit; a failure here is ignored, since the content is already in place.
    db->execute(QStringLiteral("DETACH DATABASE backup"), {}, &ignored);
    if (entries) {
        *entries = rows;
    }
    return true;
}

bool restoreServerContent(Database& server, const QString& backup, qint64* entries, EngineError* error,
                          const std::function<void(int)>& progress)
{
    std::unique_ptr<Database> file = Database::openFile(backup, false, true, error);
    // Both transactions begin before any write: the backup's holds one view of it for every read
    // below.
    if (!file || !file->begin(error) || !server.begin(error)) {
        return false;
    }
    // Rolls back both connections and always answers false.
    const auto undo = [&] {
        server.rollback();
        file->rollback();
        return false;
    };
    const QList<FilingTable>& tables = filing_tables::filingTables();
    qint64 total = 0;
    // The total row count of the backup's tables, which scales the progress below.
    for (const FilingTable& table : tables) {
        if (hasTable(*file, QStringLiteral("main"), table.name)) {
            total += number(*file, QStringLiteral("SELECT COUNT(*) FROM ") + table.name);
        }
    }
    // Other desks wait for the restore to end instead of writing into content about to go.
    for (const FilingTable& table : tables) {
        // The locks are held until the transaction ends.
        if (!server.execute(QStringLiteral("LOCK TABLE ") + table.name + QStringLiteral(" IN EXCLUSIVE MODE"), {},
                            error)) {
            return undo();
        }
    }
    qint64 nextCode = 0;
    // Read before the delete, so the codes the server gave out stay given out after the restore.
    if (!entry_codes::readNextCode(server, &nextCode, error)) {
        return undo();
    }
    // Emptied in the reverse of the copy order below.
    for (auto table = tables.crbegin(); table != tables.crend(); ++table) {
        if (!server.execute(QStringLiteral("DELETE FROM ") + table->name, {}, error)) {
            return undo();
        }
    }
    qint64 done = 0;
    int told = -1;
    const auto rowDone = [&] {
        // Capped at 99 until the commit: with 400 rows in total, the 200th gives 200*99/400 = 49.
        // It is reported only when the percentage changes.
        const int percent = total > 0 ? static_cast<int>(++done * 99 / total) : 99;
        if (progress && percent != told) {
            told = percent;
            progress(percent);
        }
    };
    for (const FilingTable& table : tables) {
        if (!hasTable(*file, QStringLiteral("main"), table.name)) {
            continue;
        }
        qint64 copied = 0;
        // Each table's identity is kept past the highest number the backup gave out for it.
        if (!filing_tables::copyTableRows(*file, server, table.name, &copied, error, rowDone) ||
            !filing_tables::keepServerIdentity(server, table, numbersGiven(*file, QStringLiteral("main"), table),
                                               error)) {
            return undo();
        }
        // Any difference between rows read and rows arrived undoes the whole restore.
        const qint64 arrived = number(server, QStringLiteral("SELECT COUNT(*) FROM ") + table.name);
        if (arrived != copied) {
            fail(error, engine_error::MaintenanceFailed,
                 QString::number(copied) + QStringLiteral(" rows of ") + table.name +
                     QStringLiteral(" were read and ") + QString::number(arrived) +
                     QStringLiteral(" arrived. Nothing was restored."));
            return undo();
        }
    }
    QStringList backupColumns;
    if (!filing_tables::tableColumns(*file, QStringLiteral("Records"), &backupColumns, error)) {
        return undo();
    }
    // Compared here regardless of letter case.
    const bool olderLayout = !backupColumns.contains(QStringLiteral("Entry_Code"), Qt::CaseInsensitive);
    if (!entry_codes::keepCounterAbove(server, nextCode, error) ||
        (olderLayout && !entry_codes::assignMissingCodes(server, error))) {
        return undo();
    }
    const qint64 rows = number(server, QStringLiteral("SELECT COUNT(*) FROM Records"));
    if (!server.commit(error)) {
        return undo();
    }
    // Nothing was written to the backup; this ends its read transaction.
    file->rollback();
    if (entries) {
        *entries = rows;
    }
    // 100 is reported only after the commit.
    if (progress) {
        progress(100);
    }
    return true;
}

} // namespace dossaro::backup_content
