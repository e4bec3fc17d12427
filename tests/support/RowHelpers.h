#pragma once

#include "support/TestProgramFolder.h"

#include <QAbstractItemModel>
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

// Every row of a flat model (below the root index), its cells' display texts joined by "|".
QStringList modelRows(const QAbstractItemModel& model);

} // namespace dossaro::test
