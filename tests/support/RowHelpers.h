#pragma once

#include "db/RecordData.h"
#include "support/TestProgramFolder.h"

#include <QAbstractItemModel>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace dossaro {
class Database;
}

// Rows put straight into the Records table, and rows read back from item models, for fixtures made in code.
namespace dossaro::test {

// Inserts one row; the path "A/B/H/F/d" gives the stored names (owner first), "-" or a missing name stands for
// NULL. The details are bound as given.
bool insertStoredRow(Database& db, const QString& path, const QVariant& date, const QVariant& active,
                     const QVariant& comments);

// The same on the program folder's database, empty details as NULL; the date as "yyyy-MM-dd".
bool addStoredRow(const TestProgramFolder& folder, const QString& path, const QString& date = {},
                  const QString& active = {}, const QString& comments = {});

// How a table's names are written: as stored, or as shown, to be encoded before they are stored.
enum class NameForm { Stored, Display };

// A small table on the program folder's database: each row {path, date, active, comments}, missing or empty
// details as NULL. In display form the path's names and the comments are encoded as the program stores them.
bool addStoredRows(const TestProgramFolder& folder, const QList<QStringList>& rows, NameForm form = NameForm::Stored);

// The entry at a path of display names "A/B/H", its level from the number of names; "" is the root.
RecordData entryAt(const QString& path);
// The document at `path` with the given details.
RecordData document(const QString& path, const QDate& date, const QString& active, const QString& comments);
// The one document of the record tests' standard fixture: A/B/H/F/d1, 2020-01-02, "YES", "c1".
RecordData storedDocument();

// Found entries as "owner/cabinet/.../name", documents followed by "|active|yyyy-MM-dd|comments"; sorted, where
// the order is not what is tested.
QStringList foundRows(const QList<RecordData>& found);
// The same in the order Find gave them.
QStringList foundRowsInOrder(const QList<RecordData>& found);

// Every row of a flat model (below the root index), its cells' display texts joined by "|". A column titled "Code"
// is left out: codes are checked by the tests of codes (see codeCells).
QStringList modelRows(const QAbstractItemModel& model);
// The cells of the model's column titled "Code", row by row; empty when it has none.
QStringList codeCells(const QAbstractItemModel& model);

} // namespace dossaro::test
