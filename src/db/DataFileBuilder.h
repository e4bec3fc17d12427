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
// 4: every row carries a permanent code (Entry_Code) from the counter table Code_Counter; an older file gets the
// column, the own rows its containers lacked and codes for all its rows at start.
// 5: Needs_Label on Records and Trash_Records: the entry was added, renamed or moved since its last label printed; an
// older file's rows start at 0 (they have their labels).
// 6: Tree_Paths holds the folder paths the rows imply, kept by triggers on Records; an older file gets it filled from
// its rows at start.
// 7: Find_Index, the trigram index of document names and comments that Find reads its candidate rows from, kept by
// triggers on Records; an older file gets it at start, built from its rows.
// 8: the insert triggers of Tree_Paths and Find_Index skip the rows of a bulk insert of the program (BULK_FILLING()),
// which adds their paths and index entries itself, set-based; an older file's two triggers are made again at start.
inline constexpr int kSchemaVersion = 8;

QString recordsTableSchema();
// The Trash table (one row per deleted entry) and Trash_Records (its rows, every column of Records).
QString trashTablesSchema();
// The unique index on Records.Entry_Code and the counter that hands out the codes, at its first number.
QString codeTablesSchema();
// Find_Index and the triggers that keep it exact. Holds no content of its own: one row per document row (rowid =
// Counter), its name and comments as FIND_FOLD gives them, in trigrams.
QString findIndexSchema();
// Fills an empty Find_Index from the Records rows.
QString findIndexFill();
// Adds the Records rows above a Counter (the one parameter) to Find_Index, as its insert trigger would one by one.
QString findIndexFillAbove();
// The insert triggers of Tree_Paths and Find_Index, each skipping the rows of a bulk insert (BULK_FILLING()).
QString treePathsInsertTrigger();
QString findIndexInsertTrigger();
// Both insert triggers made again, for a file whose triggers fire on every row.
QString bulkFillingTriggers();
// The label queue's column on Records and Trash_Records, added to tables of the older layout; new rows need a label.
QString labelQueueSchema();
// The same for one table.
QString labelQueueColumnSchema(const QString& table);
// The Tree_Paths table, one row per distinct container path that a row of Records ends in (its names down to the
// first NULL, the byte-exact stored form) with the number of such rows, and the triggers that keep it so.
QString treePathsSchema();
bool createFilingDatabase(const QString& path, const QString& databasePassword, EngineError* error);
bool createAccountStore(const QString& path, const QString& user, const QString& password, EngineError* error);

} // namespace dossaro::data_files
