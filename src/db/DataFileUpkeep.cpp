#include "db/DataFileUpkeep.h"

#include "db/DataFileBuilder.h"
#include "db/DatabaseAccess.h"
#include "db/EntryCodes.h"
#include "db/FilingTables.h"
#include "db/RowSet.h"
#include "db/ServerSchema.h"
#include "db/TreePathSql.h"

#include <QFile>
#include <QStringList>
#include <QtEndian>

namespace dossaro::upkeep {

namespace {

bool readNumber(Database& db, const QString& sql, qint64* value)
{
    RowSet rows;
    EngineError ignored;
    if (!db.snapshot(sql, {}, &rows, &ignored) || rows.recordCount() != 1 || rows.value(0).isNull()) {
        return false;
    }
    *value = rows.value(0).toLongLong();
    return true;
}

// Copies the readable rows of the attached database "damaged" into the main database's Records table. Each
// copying statement is a transaction of its own: a statement that meets a damaged page undoes only itself.
class RecordsSalvage
{
public:
    RecordsSalvage(Database& db, const QStringList& columns, const std::function<void(int)>& progress)
        : m_db(db), m_progress(progress)
    {
        const QString list = columns.join(QLatin1Char(','));
        m_copyAll = QStringLiteral("INSERT INTO main.Records (") + list + QStringLiteral(") SELECT ") + list +
                    QStringLiteral(" FROM damaged.Records NOT INDEXED");
        m_copyRange = m_copyAll + QStringLiteral(" WHERE Counter BETWEEN ? AND ?");
        // A range scan steps past its last row, into a damaged page that may follow; a lookup does not.
        m_copyOne = m_copyAll + QStringLiteral(" WHERE Counter = ?");
    }

    bool run(qint64* saved, EngineError* error)
    {
        if (!m_db.execute(m_copyAll, {}, &m_damage)) {
            if (!isDamagedFileError(m_damage) || !rowIdBounds()) {
                *error = m_damage;
                return false;
            }
            if (m_first <= m_last && !copyRange(m_first, m_last, error)) {
                return false;
            }
        } else {
            m_saved = m_db.changes();
        }
        if (m_saved == 0 && m_unreadable > 0) {
            *error = m_damage;
            return false;
        }
        *saved = m_saved;
        return keepSequence(error);
    }

private:
    // The row ids to try: from the first row (or 1) up to the last row or the last number ever given out,
    // whichever of them can be read.
    bool rowIdBounds()
    {
        qint64 value = 0;
        m_first = readNumber(m_db, QStringLiteral("SELECT MIN(Counter) FROM damaged.Records"), &value) ? value : 1;
        bool known = false;
        if (readNumber(m_db, QStringLiteral("SELECT MAX(Counter) FROM damaged.Records"), &value)) {
            m_last = value;
            known = true;
        }
        if (readNumber(m_db, QStringLiteral("SELECT seq FROM damaged.sqlite_sequence WHERE name = 'Records'"),
                       &value)) {
            m_last = known ? qMax(m_last, value) : value;
            known = true;
        }
        return known;
    }

    bool copyRange(qint64 first, qint64 last, EngineError* error)
    {
        EngineError rangeError;
        const bool copied = first == last ? m_db.execute(m_copyOne, {first}, &rangeError)
                                          : m_db.execute(m_copyRange, {first, last}, &rangeError);
        if (copied) {
            m_saved += m_db.changes();
            reportDone(last);
            return true;
        }
        if (!isDamagedFileError(rangeError)) {
            *error = rangeError;
            return false;
        }
        if (first == last) {
            ++m_unreadable;
            reportDone(last);
            return true;
        }
        // Computed unsigned: last - first may not fit a signed number.
        const qint64 middle =
            first + static_cast<qint64>((static_cast<quint64>(last) - static_cast<quint64>(first)) / 2);
        return copyRange(first, middle, error) && copyRange(middle + 1, last, error);
    }

    void reportDone(qint64 last)
    {
        const double done = (static_cast<double>(last) - static_cast<double>(m_first) + 1) /
                            (static_cast<double>(m_last) - static_cast<double>(m_first) + 1);
        if (m_progress) {
            m_progress(static_cast<int>(done * 100));
        }
    }

    // New rows must still get numbers above every number given out before.
    bool keepSequence(EngineError* error)
    {
        qint64 last = 0;
        if (!readNumber(m_db, QStringLiteral("SELECT seq FROM damaged.sqlite_sequence WHERE name = 'Records'"),
                        &last)) {
            return true;
        }
        return m_db.execute(
                   QStringLiteral("UPDATE main.sqlite_sequence SET seq = ? WHERE name = 'Records' AND seq < ?"),
                   {last, last}, error) &&
               m_db.execute(
                   QStringLiteral("INSERT INTO main.sqlite_sequence (name, seq) SELECT 'Records', ?"
                                  " WHERE NOT EXISTS (SELECT 1 FROM main.sqlite_sequence WHERE name = 'Records')"),
                   {last}, error);
    }

    Database& m_db;
    std::function<void(int)> m_progress;
    QString m_copyAll;
    QString m_copyRange;
    QString m_copyOne;
    EngineError m_damage;
    qint64 m_first = 0;
    qint64 m_last = 0;
    qint64 m_saved = 0;
    qint64 m_unreadable = 0;
};

// The Trash comes along where it can be read whole (both tables are laid out alike in every file that has them); a
// damaged or missing one is left behind rather than half copied.
void salvageTrash(Database& db)
{
    EngineError ignored;
    if (!db.begin(&ignored)) {
        return;
    }
    if (db.execute(QStringLiteral("INSERT INTO main.Trash SELECT * FROM damaged.Trash"), {}, &ignored) &&
        db.execute(QStringLiteral("INSERT INTO main.Trash_Records SELECT * FROM damaged.Trash_Records"), {},
                   &ignored) &&
        db.commit(&ignored)) {
        return;
    }
    db.rollback();
}

bool recordsColumns(Database& db, QStringList* columns, EngineError* error)
{
    RowSet info;
    if (!db.snapshot(QStringLiteral("SELECT name FROM pragma_table_info('Records', 'main')"), {}, &info, error)) {
        return false;
    }
    for (const QVariantList& row : info.rows()) {
        *columns << QLatin1Char('"') + row.value(0).toString() + QLatin1Char('"');
    }
    return true;
}

// What a database file's header says about its length: the page size and, when the header's count is valid, the
// number of pages (0 otherwise).
struct HeaderLength
{
    qint64 pageSize = 0;
    qint64 pages = 0;
};

constexpr int kHeaderSize = 100;

bool readHeaderLength(QFile& file, HeaderLength* length)
{
    const QByteArray header = file.read(kHeaderSize);
    if (header.size() != kHeaderSize) {
        return false;
    }
    const auto* bytes = reinterpret_cast<const uchar*>(header.constData());
    const qint64 pageSize = qFromBigEndian<quint16>(bytes + 16);
    length->pageSize = pageSize == 1 ? 65536 : pageSize;
    // The count is only valid while the change counter matches the "valid for" number.
    const bool valid = header.mid(24, 4) == header.mid(92, 4);
    length->pages = valid ? qFromBigEndian<quint32>(bytes + 28) : 0;
    // A power of two from 512 to 65536, or the header is no database header at all.
    return length->pageSize >= 512 && length->pageSize <= 65536 && (length->pageSize & (length->pageSize - 1)) == 0;
}

} // namespace

bool isCutShort(const QString& path)
{
    QFile file(path);
    HeaderLength length;
    if (!file.open(QIODevice::ReadOnly) || !readHeaderLength(file, &length)) {
        return false;
    }
    return file.size() % length.pageSize != 0 || file.size() < length.pages * length.pageSize;
}

bool mendCutShort(const QString& path, QString* error)
{
    QFile file(path);
    HeaderLength length;
    if (!file.open(QIODevice::ReadWrite) || !readHeaderLength(file, &length)) {
        *error = file.errorString();
        return false;
    }
    const qint64 pages = file.size() / length.pageSize;
    uchar count[4];
    qToBigEndian<quint32>(static_cast<quint32>(pages), count);
    QByteArray changeCounter(4, '\0');
    // A partial last page would be read as if its missing part held zeros, and yield rows of zeros.
    if (!file.resize(pages * length.pageSize) || !file.seek(24) || file.read(changeCounter.data(), 4) != 4 ||
        !file.seek(28) || file.write(reinterpret_cast<const char*>(count), 4) != 4 || !file.seek(92) ||
        file.write(changeCounter) != 4 || !file.flush()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

namespace {

bool refusedOnServer(const Database& db, const QString& what, EngineError* error)
{
    if (db.kind() == EngineKind::Sqlite) {
        return false;
    }
    if (error) {
        *error = EngineError{engine_error::FileUpkeepOnly, what +
                                                               QStringLiteral(" is upkeep of a database file; the "
                                                                              "database server ") +
                                                               db.path() + QStringLiteral(" keeps its own.")};
    }
    return true;
}

} // namespace

bool compactInPlace(Database& db, EngineError* error)
{
    if (refusedOnServer(db, QStringLiteral("Compacting"), error)) {
        return false;
    }
    // Every connection runs in rollback-journal mode, where VACUUM holds the exclusive lock from its first page to
    // its last and journals the rewrite.
    return db.execute(QStringLiteral("VACUUM"), {}, error);
}

bool compactServerDatabase(Database& db, EngineError* error)
{
    if (db.kind() != EngineKind::Postgres) {
        if (error) {
            *error = EngineError{engine_error::StatementIncomplete,
                                 QStringLiteral("The database is a file, not a server database.")};
        }
        return false;
    }
    // Outside a transaction, as the server requires; it frees the dead rows' room for reuse without locking readers
    // or writers out.
    return db.execute(QStringLiteral("VACUUM (ANALYZE) Records"), {}, error);
}

bool updateFileLayout(Database& db, bool* updated, EngineError* error)
{
    *updated = false;
    if (refusedOnServer(db, QStringLiteral("Updating the layout"), error)) {
        return false;
    }
    RowSet version;
    if (!db.snapshot(QStringLiteral("PRAGMA user_version"), {}, &version, error)) {
        return false;
    }
    const int layout = version.value(0).toInt();
    if (layout >= data_files::kSchemaVersion) {
        return true;
    }
    QString script;
    if (layout < 2) {
        script += QStringLiteral("REINDEX UNICODE_NOCASE;");
    }
    if (layout < 3) {
        // A file that a later version laid out and an older one marked down may hold them already.
        script += data_files::trashTablesSchema()
                      .replace(QStringLiteral("CREATE TABLE "), QStringLiteral("CREATE TABLE IF NOT EXISTS "))
                      .replace(QStringLiteral("CREATE INDEX "), QStringLiteral("CREATE INDEX IF NOT EXISTS "));
    }
    // A file whose Records already holds the codes was laid out by this version and marked down since: its rows got
    // their codes as they were made.
    bool numbering = false;
    if (layout < 4) {
        for (const QString& table : {QStringLiteral("Records"), QStringLiteral("Trash_Records")}) {
            // A table the script above makes comes with the column.
            qint64 has = 0;
            if (!readNumber(
                    db,
                    QStringLiteral("SELECT COUNT(*) = 0 OR SUM(name = 'Entry_Code') > 0 FROM pragma_table_info('") +
                        table + QStringLiteral("')"),
                    &has)) {
                const EngineError unreadable{engine_error::StatementIncomplete,
                                             QStringLiteral("The layout of the table ") + table +
                                                 QStringLiteral(" cannot be read.")};
                if (error) {
                    *error = unreadable;
                }
                return false;
            }
            if (has == 0) {
                script += QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD COLUMN Entry_Code INTEGER;");
                numbering = numbering || table == QLatin1String("Records");
            }
        }
        script += data_files::codeTablesSchema();
    }
    if (layout < 6) {
        // Made afresh, also where a later version left one behind.
        script += QStringLiteral("DROP TRIGGER IF EXISTS Tree_Paths_Insert; DROP TRIGGER IF EXISTS Tree_Paths_Delete;"
                                 "DROP TRIGGER IF EXISTS Tree_Paths_Update; DROP TABLE IF EXISTS Tree_Paths;") +
                  data_files::treePathsSchema() + tree_path_sql::fillFromRecords(false) + QStringLiteral(";");
    }
    if (layout < 7) {
        // Built from the rows already there. A file that a later version laid out and an older one marked down may
        // hold it already: it is made again.
        script +=
            QStringLiteral("DROP TABLE IF EXISTS Find_Index; DROP TRIGGER IF EXISTS Find_Index_Insert;"
                           " DROP TRIGGER IF EXISTS Find_Index_Delete; DROP TRIGGER IF EXISTS Find_Index_Update_Old;"
                           " DROP TRIGGER IF EXISTS Find_Index_Update_New;") +
            data_files::findIndexSchema() + data_files::findIndexFill();
    }
    if (layout < 8) {
        script += data_files::bulkFillingTriggers();
    }
    if (!db.begin(error)) {
        return false;
    }
    // The codes are given in the same transaction as the column, so that no row of an updated file lacks one; before
    // the label queue's column, so that the own rows made for containers count as labelled like the rest.
    if ((!script.isEmpty() && !db.executeScript(script, error)) ||
        (numbering &&
         (!entry_codes::assignMissingCodes(db, error) || !entry_codes::assignTrashCodes(db.connection(), error)))) {
        db.rollback();
        return false;
    }
    script.clear();
    if (layout < 5) {
        // The rows there are have their labels. A table a later version laid out, in a file an older one marked
        // down, has the column already.
        for (const QString& table : {QStringLiteral("Records"), QStringLiteral("Trash_Records")}) {
            QStringList columns;
            if (!filing_tables::tableColumns(db, table, &columns, error)) {
                db.rollback();
                return false;
            }
            if (!columns.contains(QStringLiteral("Needs_Label"), Qt::CaseInsensitive)) {
                script += data_files::labelQueueColumnSchema(table) + QStringLiteral("UPDATE ") + table +
                          QStringLiteral(" SET Needs_Label = 0;");
            }
        }
    }
    script += QStringLiteral("PRAGMA user_version = ") + QString::number(data_files::kSchemaVersion);
    if (!db.executeScript(script, error) || !db.commit(error)) {
        db.rollback();
        return false;
    }
    *updated = true;
    return true;
}

bool updateFilingDatabaseLayout(bool* updated, EngineError* error)
{
    *updated = false;
    if (filingServer()) {
        const auto db = OpenFilingDatabase(error);
        return db && server_schema::updateServerSchema(db->connection(), updated, error);
    }
    const auto db = OpenFilingDatabase(error);
    return db && updateFileLayout(*db, updated, error);
}

bool checkIntegrity(Database& db, QString* problem, EngineError* error)
{
    if (refusedOnServer(db, QStringLiteral("The integrity check"), error)) {
        return false;
    }
    RowSet check;
    if (!db.snapshot(QStringLiteral("PRAGMA integrity_check"), {}, &check, error)) {
        return false;
    }
    const bool sound = check.recordCount() == 1 && check.value(0).toString() == QLatin1String("ok");
    *problem = sound ? QString() : check.value(0).toString();
    return true;
}

bool checkQuickly(Database& db, QString* problem, EngineError* error)
{
    if (refusedOnServer(db, QStringLiteral("The integrity check"), error)) {
        return false;
    }
    RowSet check;
    if (!db.snapshot(QStringLiteral("PRAGMA quick_check"), {}, &check, error)) {
        return false;
    }
    const bool sound = check.recordCount() == 1 && check.value(0).toString() == QLatin1String("ok");
    *problem = sound ? QString() : check.value(0).toString();
    return true;
}

bool countRecords(Database& db, qint64* rows, EngineError* error)
{
    RowSet result;
    if (!db.snapshot(QStringLiteral("SELECT COUNT(*) FROM Records"), {}, &result, error)) {
        return false;
    }
    *rows = result.value(0).toLongLong();
    return true;
}

bool copyReadableRecords(const QString& target, const QString& damaged, qint64* saved, EngineError* error,
                         const std::function<void(int)>& progress)
{
    std::unique_ptr<Database> db = Database::openFile(target, false, false, error);
    QStringList columns;
    // The new file is a temporary one: it reaches the disk as the journalled and flushed overwrite of the data file.
    if (!db || !db->executeScript(QStringLiteral("PRAGMA synchronous=OFF; PRAGMA journal_mode=MEMORY;"), error) ||
        !recordsColumns(*db, &columns, error) ||
        !db->execute(QStringLiteral("ATTACH DATABASE ? AS damaged"), {damaged}, error)) {
        return false;
    }
    // A file of an older layout lacks the newer columns; where its own list cannot be read, all are tried.
    RowSet damagedColumns;
    EngineError ignored;
    if (db->snapshot(QStringLiteral("SELECT name FROM pragma_table_info('Records', 'damaged')"), {}, &damagedColumns,
                     &ignored) &&
        damagedColumns.recordCount() > 0) {
        QStringList both;
        for (const QVariantList& row : damagedColumns.rows()) {
            const QString quoted = QLatin1Char('"') + row.value(0).toString() + QLatin1Char('"');
            if (columns.contains(quoted, Qt::CaseInsensitive)) {
                both << quoted;
            }
        }
        columns = both;
    }
    RecordsSalvage salvage(*db, columns, progress);
    if (!salvage.run(saved, error)) {
        return false;
    }
    salvageTrash(*db);
    // The codes given out stay given out.
    qint64 nextCode = 0;
    readNumber(*db, QStringLiteral("SELECT MAX(Next_Code) FROM damaged.Code_Counter"), &nextCode);
    if (!entry_codes::keepCounterAbove(*db, nextCode, error)) {
        return false;
    }
    return db->execute(QStringLiteral("DETACH DATABASE damaged"), {}, error);
}

} // namespace dossaro::upkeep
