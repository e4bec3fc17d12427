/*
 * Brackets inserts into Records. On the file engine, start() notes the highest Counter and sets
 * the BULK_FILLING flag; finish() clears the flag and adds every row above that Counter to the
 * derived tables, one statement each. Other engines only track whether the fill is open.
 */
#include "db/BulkFill.h"

#include "db/DataFileBuilder.h"
#include "db/EntryCodes.h"
#include "db/TreePathSql.h"

namespace dossaro::bulk_fill {

BulkFill::~BulkFill()
{
    // Only clears the flag, ignoring errors; rows left out are gone with the rolled-back
    // transaction.
    if (m_open) {
        setFlag(false, nullptr);
    }
}

bool BulkFill::setFlag(bool on, EngineError* error)
{
    return m_db.execute(on ? QStringLiteral("SELECT BULK_FILLING(1)") : QStringLiteral("SELECT BULK_FILLING(0)"), {},
                        error);
}

bool BulkFill::start(EngineError* error)
{
    if (m_open) {
        return true;
    }
    if (m_db.kind() != EngineKind::Sqlite) {
        m_open = true;
        return true;
    }
    // Counter only grows: the rows inserted from now on are those above the greatest one.
    if (!entry_codes::readHighestCounter(m_db, &m_before, error) || !setFlag(true, error)) {
        return false;
    }
    m_open = true;
    return true;
}

bool BulkFill::finish(EngineError* error)
{
    if (!m_open) {
        return true;
    }
    // Closed before the statements run, so a failure here does not make the destructor clear the
    // flag again.
    m_open = false;
    if (m_db.kind() != EngineKind::Sqlite) {
        return true;
    }
    return setFlag(false, error) && m_db.execute(tree_path_sql::addRowsAbove(), {m_before}, error) &&
           m_db.execute(data_files::findIndexFillAbove(), {m_before}, error);
}

bool insertRecords(Database& db, const QString& sql, const QVariantList& params, EngineError* error)
{
    BulkFill fill(db);
    // If the insert fails, finish() is skipped and the destructor clears the flag.
    return fill.start(error) && db.execute(sql, params, error) && fill.finish(error);
}

} // namespace dossaro::bulk_fill
