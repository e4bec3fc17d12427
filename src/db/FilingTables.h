#pragma once

#include <QList>
#include <QString>

// The tables that hold a filing database's content, as opposed to its login (DatabaseKey) and layout version:
// what a backup carries, a restore puts back and a copy between engines moves. One list, so that a table added to
// the filing database is carried by all of them at once.
namespace dossaro::filing_tables {

struct FilingTable
{
    QString name;
    // The column the engine numbers new rows in (AUTOINCREMENT on the file, an identity on a server); empty for
    // none. A restore keeps the numbers given out before it given out.
    QString counter;
    // A restore requires it in the backup; a backup of an older layout may lack a table added since, which then
    // comes back empty.
    bool required = false;
};

// In the order rows are written: a table before those that refer to it.
const QList<FilingTable>& filingTables();

} // namespace dossaro::filing_tables
