#include "db/BulkFill.h"

#include "db/DataFileBuilder.h"
#include "db/EntryCodes.h"
#include "db/TreePathSql.h"

namespace dossaro::bulk_fill {

bool insertRecords(Database& db, const QString& sql, const QVariantList& params, EngineError* error)
{
    if (db.kind() != EngineKind::Sqlite) {
        return db.execute(sql, params, error);
    }
    qint64 before = 0;
    if (!entry_codes::readHighestCounter(db, &before, error) ||
        !db.execute(QStringLiteral("SELECT BULK_FILLING(1)"), {}, error)) {
        return false;
    }
    const bool inserted = db.execute(sql, params, error);
    // Cleared whatever the insert did: the connection's next insert, of any kind, fires the triggers again.
    EngineError clearing;
    const bool cleared = db.execute(QStringLiteral("SELECT BULK_FILLING(0)"), {}, &clearing);
    if (!inserted) {
        return false;
    }
    if (!cleared) {
        if (error) {
            *error = clearing;
        }
        return false;
    }
    return db.execute(tree_path_sql::addRowsAbove(), {before}, error) &&
           db.execute(data_files::findIndexFillAbove(), {before}, error);
}

} // namespace dossaro::bulk_fill
