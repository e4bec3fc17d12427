#pragma once

#include "db/Database.h"
#include "db/EngineError.h"

#include <QSet>
#include <QString>

#include <memory>

namespace dossaro {

// The database engine of the process: its login (account store, user, password) and the opening of
// database files as that user. Every open first checks the account against the account store and the
// database password against the database file; a mismatch is an engine error and nothing is read.
// A check that passed is remembered until the login or either file changes, or the workspace closes.
class Engine
{
public:
    static Engine& instance();

    void setSystemDatabase(const QString& accountStorePath);
    void setDefaultUser(const QString& user);
    void setDefaultPassword(const QString& password);
    bool hasLogin() const { return !m_systemDatabase.isEmpty(); }

    std::unique_ptr<Database> openDatabase(const QString& path, const QString& databasePassword, EngineError* error);

    // Releases the database files: every operation closes its own database, so what remains is the memory
    // of checked logins, which is dropped. openCount() tells whether anything is still open.
    void closeWorkspace();
    void refreshWorkspaces();
    int openCount() const { return static_cast<int>(m_open.size()); }

private:
    friend class Database;
    Engine() = default;
    void registerOpen(Database* db) { m_open.insert(db); }
    void unregisterOpen(Database* db) { m_open.remove(db); }
    bool checkAccount(EngineError* error);
    bool checkDatabasePassword(Database& db, const QString& password, EngineError* error);

    QString m_systemDatabase;
    QString m_user;
    QString m_password;
    QSet<Database*> m_open;
};

} // namespace dossaro
