#pragma once

#include "db/Database.h"
#include "db/EngineError.h"
#include "db/PasswordHash.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QString>

#include <memory>

namespace dossaro {

// Whom the engine logs in as: its account store, user and password.
struct EngineAccount
{
    QString accountStore;
    QString user;
    QString password;

    friend bool operator==(const EngineAccount&, const EngineAccount&) = default;
};

// The database engine of the process: its login (account store, user, password) and the opening of
// database files as that user. Every open first checks the account against the account store and the
// database password against the database file; a mismatch is an engine error and nothing is read.
// The verdict of every check, passed or failed, is remembered until the stored hash or the password
// changes, or the workspace closes: each check costs a slow hash by design, and every open makes two. A thread of
// its own may open a database with an explicit login while the main thread works with the engine.
class Engine
{
public:
    static Engine& instance();

    // The account store, user and password of every later open. Remembered verdicts stay: they are tied to
    // the stored hashes and passwords they were made for.
    void setLogin(const QString& accountStorePath, const QString& user, const QString& password);
    EngineAccount login() const;

    std::unique_ptr<Database> openDatabase(const QString& path, const QString& databasePassword, EngineError* error);
    // The same as `login`, whatever the engine's login is.
    std::unique_ptr<Database> openDatabase(const EngineAccount& login, const QString& path,
                                           const QString& databasePassword, EngineError* error);
    // As openDatabase, for the file's upkeep: each statement, the password check's read included, waits for other
    // connections' locks as long as the upkeep does (upkeep::kUpkeepLockWaitMs).
    std::unique_ptr<Database> openForUpkeep(const QString& path, const QString& databasePassword, EngineError* error);

    // Releases the database files: every operation closes its own database, so what remains is the memory
    // of checked logins, which is dropped. openCount() tells whether anything is still open.
    void closeWorkspace();
    int openCount() const;
    // How many open databases are on the file at `path`: what upkeep of that file must wait for. Other files (the
    // undo list's scratch file) do not hold it.
    int openCount(const QString& path) const;

    // How many password checks (each a slow hash) the engine has run; a remembered verdict runs none.
    qint64 passwordChecksRun() const;

private:
    friend class Database;
    Engine() = default;
    void registerOpen(Database* db);
    void unregisterOpen(Database* db);
    bool checkAccount(const EngineAccount& login, EngineError* error);
    bool checkDatabasePassword(Database& db, const QString& password, EngineError* error);
    bool checkPassword(const QString& password, const PasswordHash& stored);

    mutable QMutex m_lock;
    EngineAccount m_login;
    QSet<Database*> m_open;
    QHash<QByteArray, bool> m_verdicts;
    qint64 m_checksRun = 0;
};

} // namespace dossaro
