#pragma once

#include "db/EngineError.h"

#include <QString>

// Makes the empty data files that ship in the program folder: the filing database with its Records table,
// and the account store with the engine's account. The build calls them, repair makes the new database it
// salvages into with createFilingDatabase, and tests make fresh files with them.
namespace dossaro::data_files {

// 2: names are ordered with diacritics beside their base letter; the indexes of a version 1 file are rebuilt at
// start (upkeep::updateFileLayout).
// 3: the Trash and Trash_Records tables keep deleted entries; an older file gets them at start, empty.
// 6: Tree_Paths holds the folder paths the rows imply, kept by triggers on Records; an older file gets it filled from
// its rows at start.
inline constexpr int kSchemaVersion = 6;

QString recordsTableSchema();
// The Trash table (one row per deleted entry) and Trash_Records (its rows, every column of Records).
QString trashTablesSchema();
// The Tree_Paths table, one row per distinct container path that a row of Records ends in (its names down to the
// first NULL, the byte-exact stored form) with the number of such rows, and the triggers that keep it so.
QString treePathsSchema();
bool createFilingDatabase(const QString& path, const QString& databasePassword, EngineError* error);
bool createAccountStore(const QString& path, const QString& user, const QString& password, EngineError* error);

} // namespace dossaro::data_files
