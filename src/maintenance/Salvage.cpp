#include "maintenance/Salvage.h"

#include "core/Settings.h"
#include "db/DataFileBuilder.h"
#include "db/Database.h"
#include "db/Engine.h"
#include "maintenance/Compaction.h"
#include "maintenance/FileReplace.h"

#include <QDir>
#include <QFile>

namespace dossaro::maintenance {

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
    RecordsSalvage(Database& db, const QStringList& columns, const ProgressCallback& progress)
        : m_db(db), m_progress(progress)
    {
        const QString list = columns.join(QLatin1Char(','));
        m_copyAll = QStringLiteral("INSERT INTO main.Records (") + list + QStringLiteral(") SELECT ") + list +
                    QStringLiteral(" FROM damaged.Records NOT INDEXED");
        m_copyRange = m_copyAll + QStringLiteral(" WHERE Counter BETWEEN ? AND ?");
        // A range scan steps past its last row, into a damaged page that may follow; a lookup does not.
        m_copyOne = m_copyAll + QStringLiteral(" WHERE Counter = ?");
    }

    bool run(SalvageResult* result, EngineError* error)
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
        result->rowsSaved = m_saved;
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
        reportProgress(m_progress, static_cast<int>(done * 100));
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
    ProgressCallback m_progress;
    QString m_copyAll;
    QString m_copyRange;
    QString m_copyOne;
    EngineError m_damage;
    qint64 m_first = 0;
    qint64 m_last = 0;
    qint64 m_saved = 0;
    qint64 m_unreadable = 0;
};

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

bool copyReadableRows(const QString& target, const QString& source, SalvageResult* result, EngineError* error,
                      const ProgressCallback& progress)
{
    std::unique_ptr<Database> db = Database::openFile(target, false, false, error);
    QStringList columns;
    // The new file is flushed once, when it is complete, before it replaces anything.
    if (!db || !db->executeScript(QStringLiteral("PRAGMA synchronous=OFF; PRAGMA journal_mode=MEMORY;"), error) ||
        !recordsColumns(*db, &columns, error) ||
        !db->execute(QStringLiteral("ATTACH DATABASE ? AS damaged"), {source}, error)) {
        return false;
    }
    RecordsSalvage salvage(*db, columns, progress);
    return salvage.run(result, error) && db->execute(QStringLiteral("DETACH DATABASE damaged"), {}, error);
}

} // namespace

bool checkIntegrity(const DataFilePaths& files, DataFileState* state, EngineError* error)
{
    EngineError checkError;
    std::unique_ptr<Database> db = Engine::instance().openDatabase(files.data, databasePassword(), &checkError);
    RowSet check;
    if (db && db->snapshot(QStringLiteral("PRAGMA integrity_check"), {}, &check, &checkError)) {
        const bool sound = check.recordCount() == 1 && check.value(0).toString() == QLatin1String("ok");
        *state = sound ? DataFileState::Sound : DataFileState::Damaged;
        return true;
    }
    if (isDamagedFileError(checkError)) {
        *state = DataFileState::Damaged;
        return true;
    }
    *error = checkError;
    return false;
}

bool salvageDataFile(const DataFilePaths& files, SalvageResult* result, EngineError* error,
                     const ProgressCallback& progress)
{
    reportProgress(progress, 0);
    if (Engine::instance().openCount() != 0) {
        *error = maintenanceError(QStringLiteral("The database is still open."));
        return false;
    }
    if (!removeTemporary(files.salvageCopy, error)) {
        return false;
    }
    const QString kept = files.damagedCopyPath(QDateTime::currentDateTime());
    const auto fail = [&files, &kept] {
        removeTemporary(files.salvageCopy, nullptr);
        removeTemporary(kept, nullptr);
        return false;
    };
    // The damaged file is read only through this copy, which is kept as it was.
    if (!QFile::copy(files.data, kept)) {
        *error = maintenanceError(QStringLiteral("The damaged database cannot be copied to ") +
                                  QDir::toNativeSeparators(kept) + QStringLiteral("."));
        return fail();
    }
    if (!data_files::createFilingDatabase(files.salvageCopy, databasePassword(), error) ||
        !copyReadableRows(files.salvageCopy, kept, result, error, stageProgress(progress, 0, 90))) {
        return fail();
    }
    qint64 rows = 0;
    QString systemError;
    if (!checkSoundDatabase(files.salvageCopy, &rows, error)) {
        return fail();
    }
    if (!file_ops::syncFile(kept, &systemError)) {
        *error = maintenanceError(systemError);
        return fail();
    }
    if (!putInPlace(files.salvageCopy, files.data, files.folder, error)) {
        return fail();
    }
    result->damagedCopy = kept;
    reportProgress(progress, 100);
    return true;
}

} // namespace dossaro::maintenance
