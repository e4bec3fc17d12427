#pragma once

#include "db/Database.h"
#include "db/EngineError.h"
#include "db/PasswordHash.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <memory>

namespace dossaro {

// The database engine of the process: its login (account store, user, password) and the opening of
// database files as that user. Every open first checks the account against the account store and the
// database password against the database file; a mismatch is an engine error and nothing is read.
// The verdict of every check, passed or failed, is remembered until the stored hash or the password
// changes, or the workspace closes: each check costs a slow hash by design, and every open makes two.
class Engine
{
public:
    static Engine& instance();

    // The account store, user and password of every later open. Remembered verdicts stay: they are tied to
    // the stored hashes and passwords they were made for.
    void setLogin(const QString& accountStorePath, const QString& user, const QString& password);

    std::unique_ptr<Database> openDatabase(const QString& path, const QString& databasePassword, EngineError* error);

    // Releases the database files: every operation closes its own database, so what remains is the memory
    // of checked logins, which is dropped. openCount() tells whether anything is still open.
    void closeWorkspace();
    int openCount() const { return static_cast<int>(m_open.size()); }
    // How many open databases are on the file at `path`: what upkeep of that file must wait for. Other files (the
    // undo list's scratch file) do not hold it.
    int openCount(const QString& path) const;

    // How many password checks (each a slow hash) the engine has run; a remembered verdict runs none.
    qint64 passwordChecksRun() const { return m_checksRun; }

private:
    friend class Database;
    Engine() = default;
    void registerOpen(Database* db) { m_open.insert(db); }
    void unregisterOpen(Database* db) { m_open.remove(db); }
    bool checkAccount(EngineError* error);
    bool checkDatabasePassword(Database& db, const QString& password, EngineError* error);
    bool checkPassword(const QString& password, const PasswordHash& stored);

    QString m_accountStore;
    QString m_user;
    QString m_password;
    QSet<Database*> m_open;
    QHash<QByteArray, bool> m_verdicts;
    qint64 m_checksRun = 0;
};

} // namespace dossaro
