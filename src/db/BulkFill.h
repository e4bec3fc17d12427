#pragma once

#include "db/Database.h"

#include <QString>
#include <QVariantList>

// Bulk inserts into Records with the derived tables filled set-based: on the file, the per-row insert triggers of
// Tree_Paths and Find_Index skip the statement's rows, which are then added to both tables by one statement each, in
// the same transaction. A server's Tree_Paths triggers already work per statement, on the rows it added, and its
// Find indexes are indexes of Records: there the insert runs as it is.
namespace dossaro::bulk_fill {

// Runs `sql`, an INSERT INTO Records that gives no Counter (each row's is above every one before), inside the caller's
// transaction. Tree_Paths and Find_Index are exact again when it returns true.
bool insertRecords(Database& db, const QString& sql, const QVariantList& params, EngineError* error);

} // namespace dossaro::bulk_fill
