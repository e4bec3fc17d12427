#include "db/Engine.h"

#include "db/AccountStore.h"
#include "db/PasswordHash.h"

namespace dossaro {

Engine& Engine::instance()
{
    static Engine engine;
    return engine;
}

void Engine::setSystemDatabase(const QString& accountStorePath)
{
    m_systemDatabase = accountStorePath;
}

void Engine::setDefaultUser(const QString& user)
{
    m_user = user;
}

void Engine::setDefaultPassword(const QString& password)
{
    m_password = password;
}

bool Engine::checkAccount(EngineError* error)
{
    EngineError openError;
    std::unique_ptr<Database> store = Database::openFile(m_systemDatabase, false, true, &openError);
    if (!store) {
        if (error) {
            *error = EngineError{engine_error::AccountStoreUnreadable,
                                 QStringLiteral("The account store cannot be opened (") + openError.description +
                                     QStringLiteral(").")};
        }
        return false;
    }
    return account_store::verifyLogin(*store, m_user, m_password, error);
}

bool Engine::checkDatabasePassword(Database& db, const QString& password, EngineError* error)
{
    RowSet rows;
    EngineError readError;
    if (!db.snapshot(QStringLiteral("SELECT Salt, Hash, Iterations FROM DatabaseKey"), {}, &rows, &readError)) {
        if (error) {
            if (readError.description.contains(QLatin1String("no such table"))) {
                *error =
                    EngineError{engine_error::NotAFilingDatabase, QStringLiteral("The file is not a filing database.")};
            } else {
                *error = readError;
            }
        }
        return false;
    }
    PasswordHash stored;
    if (rows.recordCount() == 1 && !readPasswordHash(rows.value(0), rows.value(1), rows.value(2), &stored)) {
        if (error) {
            *error = account_store::keyOutOfBounds(db.path());
        }
        return false;
    }
    if (rows.recordCount() != 1 || !verifyPasswordCached(password, stored)) {
        if (error) {
            *error = EngineError{engine_error::DatabasePasswordRefused, QStringLiteral("Not a valid password.")};
        }
        return false;
    }
    return true;
}

std::unique_ptr<Database> Engine::openDatabase(const QString& path, const QString& databasePassword, EngineError* error)
{
    if (!checkAccount(error)) {
        return nullptr;
    }
    std::unique_ptr<Database> db = Database::openFile(path, false, false, error);
    if (!db || !checkDatabasePassword(*db, databasePassword, error)) {
        return nullptr;
    }
    return db;
}

void Engine::closeWorkspace()
{
    // Operations own their databases; any still open at this point is closed by its owner later, so only
    // the remembered logins are dropped here.
    forgetVerifiedPasswords();
}

void Engine::refreshWorkspaces() {}

} // namespace dossaro
