/*
 * Keeps the process's engine login and opens database files as that user. Each open runs two
 * checks in order: the account against the account store, then the database password against the
 * file's DatabaseKey table. Both checks go through checkPassword, which remembers each verdict
 * under a peppered key so that a repeated check runs no slow hash. One mutex guards the login, the
 * set of open databases, the verdict table and the check counter. Only verifyPassword and the file
 * opens run outside that lock.
 */
#include "db/Engine.h"

#include "db/AccountStore.h"
#include "db/DataFileUpkeep.h"
#include "db/SqliteConnection.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>

namespace dossaro {

namespace {

// What a verdict is remembered under: the stored hash and the password, behind a secret of the process, so
// that the memory holds nothing a password could be tried against.
QByteArray verdictKey(const QString& password, const PasswordHash& stored)
{
    // Sixteen random bytes, filled as four 32-bit words, are made once per process on the first
    // call. Keys made in one process therefore never match keys made in another.
    static const QByteArray pepper = [] {
        QByteArray bytes(16, '\0');
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), 4);
        return bytes;
    }();
    // Salt, hash and iteration count all feed the key. A change to any part of the stored hash
    // gives a new key, so an old verdict is never used for it.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(pepper);
    hash.addData(stored.salt);
    hash.addData(stored.hash);
    hash.addData(QByteArray::number(stored.iterations));
    hash.addData(password.toUtf8());
    return hash.result();
}

} // namespace

Engine& Engine::instance()
{
    // This is a function-local static, so it is built on first use.
    static Engine engine;
    return engine;
}

void Engine::setLogin(const QString& accountStorePath, const QString& user, const QString& password)
{
    // Only later opens use the new login. A Database that is already open keeps its connection.
    const QMutexLocker lock(&m_lock);
    m_login = EngineAccount{accountStorePath, user, password};
}

EngineAccount Engine::login() const
{
    const QMutexLocker lock(&m_lock);
    return m_login;
}

void Engine::registerOpen(Database* db)
{
    const QMutexLocker lock(&m_lock);
    m_open.insert(db);
}

void Engine::unregisterOpen(Database* db)
{
    const QMutexLocker lock(&m_lock);
    m_open.remove(db);
}

int Engine::openCount() const
{
    const QMutexLocker lock(&m_lock);
    return static_cast<int>(m_open.size());
}

qint64 Engine::passwordChecksRun() const
{
    const QMutexLocker lock(&m_lock);
    return m_checksRun;
}

// A cache hit answers at once and does not count as a check run. Only a miss increments
// m_checksRun, and it does so before the hash runs.
bool Engine::checkPassword(const QString& password, const PasswordHash& stored)
{
    const QByteArray key = verdictKey(password, stored);
    {
        const QMutexLocker lock(&m_lock);
        const auto known = m_verdicts.constFind(key);
        if (known != m_verdicts.constEnd()) {
            return known.value();
        }
        ++m_checksRun;
    }
    // The slow hash runs unlocked; two threads checking the same password at once both come to the same verdict.
    const bool verdict = verifyPassword(password, stored);
    const QMutexLocker lock(&m_lock);
    // If two threads miss at once, both insert. The later insert overwrites the earlier one with
    // the same verdict.
    m_verdicts.insert(key, verdict);
    return verdict;
}

bool Engine::checkAccount(const EngineAccount& login, EngineError* error)
{
    // The open failure is caught in a local error so that its description can be wrapped in the
    // AccountStoreUnreadable message and not passed through as it came.
    EngineError openError;
    std::unique_ptr<Database> store = Database::openFile(login.accountStore, false, true, &openError);
    if (!store) {
        if (error) {
            *error = EngineError{engine_error::AccountStoreUnreadable,
                                 QStringLiteral("The account store cannot be opened (") + openError.description +
                                     QStringLiteral(").")};
        }
        return false;
    }
    // The verifier handed in is checkPassword. Account checks therefore share the same verdict
    // cache and check counter as database password checks.
    return account_store::verifyLogin(
        *store, login.user, login.password,
        [this](const QString& password, const PasswordHash& stored) { return checkPassword(password, stored); }, error);
}

bool Engine::checkDatabasePassword(Database& db, const QString& password, EngineError* error)
{
    RowSet rows;
    EngineError readError;
    // A missing DatabaseKey table is recognised by the engine's "no such table" wording and
    // reported as NotAFilingDatabase. Any other read failure is passed through unchanged.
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
    // A single row whose values do not fit a PasswordHash is reported as KeyOutOfBounds for the
    // file's path.
    if (rows.recordCount() == 1 && !readPasswordHash(rows.value(0), rows.value(1), rows.value(2), &stored)) {
        if (error) {
            *error = account_store::keyOutOfBounds(db.path());
        }
        return false;
    }
    // Zero rows, several rows or a wrong password all give the same refusal. The reply does not
    // tell these cases apart.
    if (rows.recordCount() != 1 || !checkPassword(password, stored)) {
        if (error) {
            *error = EngineError{engine_error::DatabasePasswordRefused, QStringLiteral("Not a valid password.")};
        }
        return false;
    }
    return true;
}

std::unique_ptr<Database> Engine::openDatabase(const QString& path, const QString& databasePassword, EngineError* error)
{
    return openDatabase(login(), path, databasePassword, error);
}

std::unique_ptr<Database> Engine::openDatabase(const EngineAccount& login, const QString& path,
                                               const QString& databasePassword, EngineError* error)
{
    // The account is checked before the file is opened, so a refused login never opens the
    // database file.
    if (!checkAccount(login, error)) {
        return nullptr;
    }
    std::unique_ptr<Database> db = Database::openFile(path, false, false, error);
    if (!db || !checkDatabasePassword(*db, databasePassword, error)) {
        return nullptr;
    }
    return db;
}

std::unique_ptr<Database> Engine::openForUpkeep(const QString& path, const QString& databasePassword,
                                                EngineError* error)
{
    if (!checkAccount(login(), error)) {
        return nullptr;
    }
    // The connection is built directly with the upkeep lock wait, so that even the password read
    // below waits that long for other locks.
    std::unique_ptr<Connection> connection =
        SqliteConnection::openFile(path, false, false, error, upkeep::kUpkeepLockWaitMs);
    if (!connection) {
        return nullptr;
    }
    auto db = std::make_unique<Database>(std::move(connection), path);
    if (!checkDatabasePassword(*db, databasePassword, error)) {
        return nullptr;
    }
    return db;
}

int Engine::openCount(const QString& path) const
{
    const QFileInfo file(path);
    const QMutexLocker lock(&m_lock);
    // Paths are compared as QFileInfo objects, not as strings.
    return static_cast<int>(std::count_if(m_open.cbegin(), m_open.cend(),
                                          [&file](const Database* db) { return QFileInfo(db->path()) == file; }));
}

void Engine::closeWorkspace()
{
    // Operations own their databases; any still open at this point is closed by its owner later, so only
    // the remembered verdicts are dropped here.
    const QMutexLocker lock(&m_lock);
    // m_checksRun is not reset here. After this call every check hashes again and counts again.
    m_verdicts.clear();
}

} // namespace dossaro
