#pragma once

#include "db/Database.h"
#include "db/EngineError.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The tables that hold a filing database's content, as opposed to its login (DatabaseKey) and layout version:
// what a backup carries, a restore puts back and a copy between engines moves. One list, so that a table added to
// the filing database is carried by all of them at once.
namespace dossaro::filing_tables {

struct FilingTable
{
    QString name;
    // The column the engine numbers new rows in (AUTOINCREMENT on the file, an identity on a server); empty for
    // none. Copies and restores keep the numbers given out given out.
    QString counter;
    // A restore requires it in the backup; a backup of an older layout may lack a table added since, which then
    // comes back empty.
    bool required = false;
    // A table of one row that every filing database has (a counter): a copy replaces the target's row instead of
    // adding to it.
    bool oneRow = false;
};

// In the order rows are written: a table before those that refer to it.
const QList<FilingTable>& filingTables();

// The columns of a table in `db`, on either engine, in their order; none when it has no such table.
bool tableColumns(Database& db, const QString& table, QStringList* columns, EngineError* error);

// Copies every row of `table` from `from` into `to`, on either engine, by the columns both have, in statements of many
// rows, inside whatever transaction the caller holds. `rowDone` hears each row copied.
bool copyTableRows(Database& from, Database& to, const QString& table, qint64* copied, EngineError* error,
                   const std::function<void()>& rowDone = {});

// Sets a server table's identity past `highest` and past every number it gave out itself.
bool keepServerIdentity(Database& server, const FilingTable& table, qint64 highest, EngineError* error);

} // namespace dossaro::filing_tables
