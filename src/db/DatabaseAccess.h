#pragma once

#include "db/Database.h"
#include "db/EngineError.h"
#include "db/FilingServer.h"

#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>

// Access to the filing database, in the program folder or on a server. No connection stays open: every operation opens
// the file, works and closes it; every change runs in a transaction of its own and is rolled back, with
// one message, when the engine refuses it.
namespace dossaro {

inline const QString kDatabaseFileName = QStringLiteral("Dossaros.mdb");
inline const QString kWorkgroupFileName = QStringLiteral("Dossaros.mdw");
inline const QString kErrorTitle = QStringLiteral("Error!.");
inline const QString kMissingFileTitle = QStringLiteral("Missing File.");
inline const QString kCrLf = QStringLiteral("\r\n");

QString databaseFilePath();
QString workgroupFilePath();

// Sets the engine's account store (the program folder's workgroup file, or the one named), user and password
// from the settings, after closing its workspace.
void setupEngineLogin();
void setupEngineLogin(const QString& accountStorePath);

// The filing database: the server's when filingServer() names one (logged in with serverPassword()), else the
// program folder's file with the engine's login.
std::unique_ptr<Database> OpenFilingDatabase(EngineError* error);
// A server's filing database: connected, and its layout checked (engine_error::NotAFilingDatabase for a database
// without it, engine_error::SchemaTooNew for one a newer version made). Errors name the server.
std::unique_ptr<Database> openFilingServer(const ServerAddress& address, const QString& password, EngineError* error);

// Runs `work` between begin and commit on a freshly opened filing database. On any failure: rolls back,
// shows the transaction message under `title` and answers false.
bool runTransaction(const QString& title, const std::function<bool(Database&, EngineError*)>& work);
// runTransaction for a change that may give out codes: on a server it first waits for the code counter, so that two
// desks adding at once take their numbers one after the other instead of failing on each other's.
bool runCodeTransaction(const QString& title, const std::function<bool(Database&, EngineError*)>& work);

// One changing statement in its own transaction; the message title is "Error!.".
bool ExecuteStatement(const QString& sql, const QVariantList& params = {});

QString transactionErrorText(const QString& description);
// What a failed change tells about `error`: a lost server or a clash with another writer in plain words, else the
// engine's description. `db` may be null.
QString failedChangeText(const Database* db, const EngineError& error);
// What a failed read tells the user: the engine's description and where the data files are looked for (the server,
// when the database is on one).
QString accessErrorText(const QString& description);
// accessErrorText() followed by "The transaction is canceled.".
QString readErrorText(const QString& description);
// The message of a failed read, under `title`.
void showReadError(const QString& title, const EngineError& error);

QString missingFileText(const QString& fileName);
// Shows the "Missing File." message for the first data file that is missing, or is no regular file (a FIFO,
// a device, a folder), and answers false; true when both exist, and always on a server.
bool checkDataFiles();

} // namespace dossaro
