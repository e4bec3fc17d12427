#include "db/Engine.h"

#include "db/AccountStore.h"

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
    static const QByteArray pepper = [] {
        QByteArray bytes(16, '\0');
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), 4);
        return bytes;
    }();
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
    static Engine engine;
    return engine;
}

void Engine::setLogin(const QString& accountStorePath, const QString& user, const QString& password)
{
    m_accountStore = accountStorePath;
    m_user = user;
    m_password = password;
}

bool Engine::checkPassword(const QString& password, const PasswordHash& stored)
{
    const QByteArray key = verdictKey(password, stored);
    const auto known = m_verdicts.constFind(key);
    if (known != m_verdicts.constEnd()) {
        return known.value();
    }
    ++m_checksRun;
    const bool verdict = verifyPassword(password, stored);
    m_verdicts.insert(key, verdict);
    return verdict;
}

bool Engine::checkAccount(EngineError* error)
{
    EngineError openError;
    std::unique_ptr<Database> store = Database::openFile(m_accountStore, false, true, &openError);
    if (!store) {
        if (error) {
            *error = EngineError{engine_error::AccountStoreUnreadable,
                                 QStringLiteral("The account store cannot be opened (") + openError.description +
                                     QStringLiteral(").")};
        }
        return false;
    }
    return account_store::verifyLogin(
        *store, m_user, m_password,
        [this](const QString& password, const PasswordHash& stored) { return checkPassword(password, stored); }, error);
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
    if (!checkAccount(error)) {
        return nullptr;
    }
    std::unique_ptr<Database> db = Database::openFile(path, false, false, error);
    if (!db || !checkDatabasePassword(*db, databasePassword, error)) {
        return nullptr;
    }
    return db;
}

int Engine::openCount(const QString& path) const
{
    const QFileInfo file(path);
    return static_cast<int>(std::count_if(m_open.cbegin(), m_open.cend(),
                                          [&file](const Database* db) { return QFileInfo(db->path()) == file; }));
}

void Engine::closeWorkspace()
{
    // Operations own their databases; any still open at this point is closed by its owner later, so only
    // the remembered verdicts are dropped here.
    m_verdicts.clear();
}

} // namespace dossaro
