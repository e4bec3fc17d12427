#pragma once

#include "db/Database.h"

#include <QString>
#include <QVariantList>

// Bulk inserts into Records with the derived tables filled set-based: on the file, the per-row insert triggers of
// Tree_Paths and Find_Index skip the rows inserted while a bulk fill is open, and its end adds them all to both tables
// by one statement each, in the same transaction. A server's Tree_Paths triggers already work per statement, on the
// rows it added, and its Find indexes are indexes of Records: there the inserts run as they are.
namespace dossaro::bulk_fill {

// Open from start() to finish(): every row inserted into Records on the connection in between must get its Counter
// from the table (none given), and no row of them may be updated or deleted before finish(). Tree_Paths and
// Find_Index lack those rows until finish(). Left open (a failure, a cancel), it closes at its end; the caller's
// transaction is then rolled back.
class BulkFill
{
public:
    explicit BulkFill(Database& db) : m_db(db) {}
    ~BulkFill();
    BulkFill(const BulkFill&) = delete;
    BulkFill& operator=(const BulkFill&) = delete;

    bool start(EngineError* error);
    // Adds the rows inserted since start() to Tree_Paths and Find_Index; the triggers fire again.
    bool finish(EngineError* error);
    bool isOpen() const { return m_open; }

private:
    bool setFlag(bool on, EngineError* error);

    Database& m_db;
    qint64 m_before = 0;
    bool m_open = false;
};

// Runs `sql`, an INSERT INTO Records that gives no Counter, inside the caller's transaction, with its rows' paths and
// index entries added set-based after it.
bool insertRecords(Database& db, const QString& sql, const QVariantList& params, EngineError* error);

} // namespace dossaro::bulk_fill
