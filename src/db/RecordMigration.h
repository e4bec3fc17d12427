#pragma once

#include "db/Database.h"
#include "db/EngineError.h"
#include "db/StoredTextUpdate.h"

#include <QDate>
#include <QList>
#include <QString>

#include <functional>

// Bringing the rows of the previous version's Records table into the filing database, and the accounts of their
// folder owners into the account store.
namespace dossaro {

// One row of the previous version's table: a full path down to a document, names as that version stored them.
struct OldRecord
{
    QString Folder_Owner;
    QString File_Cabinet;
    QString Hanging_Folder;
    QString File_Folder;
    QString Document;
    QString Active_Document;
    QDate Document_Date;
    QString Comments;
};

// True when the file is an SQLite database (rather than the old engine's file).
bool isSqliteFile(const QString& path);
// The Records table of an SQLite file laid out as the previous version's table.
bool readOldRecords(const QString& path, QList<OldRecord>* rows, EngineError* error);

enum class MigrationOutcome { Done, Cancelled, Failed };

// In one transaction on `db`: for each old row, its owner (unless an owner row of that name exists), cabinet,
// hanging folder, file folder and document, each only when the level above was added and its name is not empty,
// names brought to the current encoding and length rules; then the duplicate rows are removed. `goOn` hears how many
// old rows were added and answers false to cancel: the transaction is rolled back and the database is as it was. A
// refused insert is named in `failures` and skips the deeper levels of its row.
MigrationOutcome addMigratedRows(Database& db, const QList<OldRecord>& rows, const std::function<bool(int)>& goOn,
                                 QStringList* failures, EngineError* error);
// The same on the filing database of the program folder.
MigrationOutcome addMigratedRows(const QList<OldRecord>& rows, const std::function<bool(int)>& goOn,
                                 QStringList* failures, EngineError* error);

enum class AccountOutcome { Created, Existed, Failed };

// Makes `user` an account of the program folder's account store, member of "Users", unless it is one already.
AccountOutcome ensureWorkgroupUser(const QString& user, const QString& personalId, const QString& password,
                                   EngineError* error);

} // namespace dossaro
