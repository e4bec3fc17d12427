/*
 * Opens the filing database, on a server or as a program-folder file through the Engine, and runs
 * changes against it as transactions that report their failure to the user. The login is rebuilt
 * from the settings at each open, so a server set in them takes precedence over the files. runWork
 * gives every change the same fixed order: open, begin, an optional wait in entry_codes, the
 * change journal's start, the caller's work, the journal's finish, commit. Whatever the outcome,
 * the journal hears the result, and a failure is rolled back and shown with an engine error text
 * or a server-specific one. checkDataFiles tells whether the files a file login needs are present.
 */
#include "db/DatabaseAccess.h"

#include "core/MessageService.h"
#include "core/ProgramFolder.h"
#include "core/Settings.h"
#include "db/ChangeJournal.h"
#include "db/DataFileBuilder.h"
#include "db/Engine.h"
#include "db/EntryCodes.h"
#include "db/FilingLogin.h"
#include "db/FilingServer.h"
#include "db/ServerSchema.h"

#include <QFileInfo>

namespace dossaro {

QString databaseFilePath()
{
    return programFilePath(kDatabaseFileName);
}

QString workgroupFilePath()
{
    return programFilePath(kWorkgroupFileName);
}

void setupEngineLogin(const QString& accountStorePath)
{
    // Closing the workspace first drops the remembered checks, so that the next open logs in anew.
    Engine::instance().closeWorkspace();
    Engine::instance().setLogin(accountStorePath, engineUserName(), engineUserPassword());
}

void setupEngineLogin()
{
    setupEngineLogin(workgroupFilePath());
}

namespace {

// The server's logins are its own roles, so there is no account store to check: the schema version tells a filing
// database from any other, and one that a newer version laid out from one this version can read.
bool checkServerSchema(Database& db, EngineError* error)
{
    // A missing table, or a readable version of zero or less, means the database was not laid out
    // by this program; any other read error is passed on unchanged.
    EngineError readError;
    const int version = server_schema::serverSchemaVersion(db.connection(), &readError);
    // 42P01: no such table.
    if (readError.state == QLatin1String("42P01") || (!readError.isError() && version <= 0)) {
        if (error) {
            *error =
                EngineError{engine_error::NotAFilingDatabase,
                            QStringLiteral("The database ") + db.path() + QStringLiteral(" is not a Dossaro database."),
                            readError.state};
        }
        return false;
    }
    if (readError.isError()) {
        if (error) {
            *error = readError;
        }
        return false;
    }
    // Only a version above data_files::kSchemaVersion is refused; an equal or lower one passes
    // here.
    if (version > data_files::kSchemaVersion) {
        if (error) {
            *error = EngineError{engine_error::SchemaTooNew,
                                 QStringLiteral("The database ") + db.path() +
                                     QStringLiteral(" was made by a newer version of Dossaro (layout ") +
                                     QString::number(version) +
                                     QStringLiteral("); this version cannot use it. Install the newer version.")};
        }
        return false;
    }
    return true;
}

} // namespace

std::unique_ptr<Database> openFilingServer(const ServerAddress& address, const QString& password, EngineError* error)
{
    std::unique_ptr<Database> db = Database::openServer(address, password, error);
    // When the schema check fails, the connection already opened is closed as the unique_ptr goes
    // out of scope.
    if (!db || !checkServerSchema(*db, error)) {
        return nullptr;
    }
    return db;
}

FilingLogin currentFilingLogin()
{
    FilingLogin login;
    login.server = filingServer();
    // A configured server wins: the file, engine account and database password then stay empty.
    if (login.server) {
        login.serverPassword = serverPassword();
        return login;
    }
    login.file = databaseFilePath();
    login.engine = EngineAccount{workgroupFilePath(), engineUserName(), engineUserPassword()};
    login.databasePassword = databasePassword();
    return login;
}

std::unique_ptr<Database> openFilingDatabase(const FilingLogin& login, EngineError* error)
{
    if (login.server) {
        return openFilingServer(*login.server, login.serverPassword, error);
    }
    // The file route needs the engine account and the database's own password, both taken from
    // currentFilingLogin.
    return Engine::instance().openDatabase(login.engine, login.file, login.databasePassword, error);
}

std::unique_ptr<Database> OpenFilingDatabase(EngineError* error)
{
    const FilingLogin login = currentFilingLogin();
    if (!login.server) {
        // The login follows the program folder and settings of the moment, so a folder chosen after start
        // (tests, portable installs) is honoured; the engine's remembered checks stay valid across it.
        Engine::instance().setLogin(login.engine.accountStore, login.engine.user, login.engine.password);
    }
    return openFilingDatabase(login, error);
}

QString transactionErrorText(const QString& description)
{
    const QString lineBreak = QStringLiteral("\n\r");
    return QStringLiteral("The program encountered the following error:") + lineBreak + description + lineBreak +
           QStringLiteral("The transaction is canceled.");
}

QString accessErrorText(const QString& description)
{
    const QString opening = QStringLiteral("The Program encountered an error while accessing the database.") + kCrLf;
    // The advice depends on the login in use: a server is named by its address, a file by the
    // program folder.
    if (const std::optional<ServerAddress> server = filingServer()) {
        return opening + description + kCrLf + QStringLiteral("Make sure that the database server ") +
               server->display() + QStringLiteral(" is running and can be reached.") + kCrLf +
               QStringLiteral("Also make sure that your login has permission to read and change its database.");
    }
    const QString folder = programFolderForDisplay();
    return opening + description + kCrLf + QStringLiteral("Make sure that the database files exist in ") + folder +
           QStringLiteral(".") + kCrLf +
           QStringLiteral("Also make sure that you have permissions to read, write, and modify the directory ") +
           folder + QStringLiteral(".");
}

QString readErrorText(const QString& description)
{
    return accessErrorText(description) + kCrLf + QStringLiteral("The transaction is canceled.");
}

void showReadError(const QString& title, const EngineError& error)
{
    showMessage(title, readErrorText(error.description), MessageIcon::Critical);
}

// A server's two failures that are no fault of the change itself say what happened and what to do; every other
// failure is told in the engine's own words.
QString failedChangeText(const Database* db, const EngineError& error)
{
    // db is null when opening failed; then even an unreachable server is told in the engine's own
    // description.
    if (db && error.number == engine_error::ServerUnreachable) {
        return QStringLiteral("The connection to the database server ") + db->path() +
               QStringLiteral(" was lost, so this change was not made (") + error.description + QStringLiteral(").");
    }
    if (error.number == engine_error::WriteConflict) {
        return QStringLiteral(
                   "Someone else changed the same entries at the same moment, so this change was not made.") +
               kCrLf + QStringLiteral("Please try again.");
    }
    return error.description;
}

namespace {

bool runWork(const QString& title, const std::function<bool(Database&, EngineError*)>& work, bool givesCodes)
{
    EngineError error;
    std::unique_ptr<Database> db = OpenFilingDatabase(&error);
    // Short-circuit evaluation keeps the order: each step runs only if every earlier one
    // succeeded, so the work never runs outside a begun transaction or before the journal's start,
    // and commit comes last.
    bool ok = db && db->begin(&error) && (!givesCodes || entry_codes::waitForCounter(*db, &error)) &&
              change_journal::transactionBegun(*db, &error) && work(*db, &error) &&
              change_journal::transactionFinishing(*db, &error) && db->commit(&error);
    // Called on every path, also when opening or begin failed, so the journal always learns how
    // the attempt ended.
    change_journal::transactionEnded(ok);
    if (!ok) {
        if (db) {
            db->rollback();
        }
        // A step may return false without filling the error; the generic one keeps the message
        // from being empty.
        if (!error.isError()) {
            error =
                EngineError{engine_error::StatementIncomplete, QStringLiteral("The statement could not be completed.")};
        }
        showMessage(title, transactionErrorText(failedChangeText(db.get(), error)), MessageIcon::Critical);
    }
    return ok;
}

} // namespace

bool runTransaction(const QString& title, const std::function<bool(Database&, EngineError*)>& work)
{
    return runWork(title, work, false);
}

bool runCodeTransaction(const QString& title, const std::function<bool(Database&, EngineError*)>& work)
{
    // The same as runTransaction, with entry_codes::waitForCounter run right after begin.
    return runWork(title, work, true);
}

bool ExecuteStatement(const QString& sql, const QVariantList& params)
{
    // One statement in its own transaction, its failure shown under kErrorTitle.
    return runTransaction(kErrorTitle,
                          [&](Database& db, EngineError* error) { return db.execute(sql, params, error); });
}

QString missingFileText(const QString& fileName)
{
    return QStringLiteral("Unable to find the data file ") + fileName + QStringLiteral(" in ") +
           programFolderForDisplay() +
           QStringLiteral(". Please either re-install the application or if you have a backup,") +
           QStringLiteral(" copy the file to the above directory.") + kCrLf +
           QStringLiteral("The program will terminate...");
}

bool checkDataFiles()
{
    // A server keeps the data: the program folder's files are not used.
    if (filingServer()) {
        return true;
    }
    // Stops at the first name that is not a regular file, so only one message is shown.
    for (const QString& name : {kDatabaseFileName, kWorkgroupFileName}) {
        // A FIFO or a device in its place is no data file, and reading it would never return.
        if (!QFileInfo(programFilePath(name)).isFile()) {
            showMessage(kMissingFileTitle, missingFileText(name), MessageIcon::Critical);
            return false;
        }
    }
    return true;
}

} // namespace dossaro
