#pragma once

#include "db/Connection.h"

#include <memory>

struct sqlite3;
struct sqlite3_stmt;

// The SQLite adapter beneath Database: a database file opened with our collation and functions, a busy timeout and
// extended result codes. What must reach SQLite itself (its online backup) takes the handle from sqliteHandle().
namespace dossaro {

class Database;

class SqliteCursor final : public Cursor
{
public:
    SqliteCursor(sqlite3* db, sqlite3_stmt* statement) : m_db(db), m_statement(statement) {}
    ~SqliteCursor() override;
    SqliteCursor(const SqliteCursor&) = delete;
    SqliteCursor& operator=(const SqliteCursor&) = delete;

    bool next(EngineError* error) override;
    int columnCount() const override;
    QString columnName(int column) const override;
    bool isNull(int column) const override;
    QByteArrayView utf8(int column) const override;
    qint64 integer(int column) const override;
    QVariant value(int column) const override;

private:
    sqlite3* m_db;
    sqlite3_stmt* m_statement;
};

class SqliteConnection final : public Connection
{
public:
    // Every connection that writes: a rollback journal, flushed at each commit.
    static inline const QString kDurableWrites = QStringLiteral("PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;");

    // How long a statement waits for another connection's lock before it fails with "database is locked".
    static constexpr int kLockWaitMs = 2000;

    // Opens with SQLite's open flags, then runs the `setup` statements; every statement, the setup's included, waits
    // `lockWaitMs` for a lock.
    static std::unique_ptr<SqliteConnection> open(const QString& path, int flags, const QString& setup,
                                                  EngineError* error, int lockWaitMs = kLockWaitMs);
    // What Database::openFile opens: see there.
    static std::unique_ptr<SqliteConnection> openFile(const QString& path, bool create, bool readOnly,
                                                      EngineError* error, int lockWaitMs = kLockWaitMs);

    ~SqliteConnection() override;
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    EngineKind kind() const override { return EngineKind::Sqlite; }
    std::unique_ptr<Cursor> query(const QString& sql, const QVariantList& params, EngineError* error) override;
    bool executeScript(const QString& sql, EngineError* error) override;
    bool begin(EngineError* error) override;
    bool commit(EngineError* error) override;
    void rollback() override;
    bool inTransaction() const override;
    qint64 changes() const override;
    qint64 lastInsertId() const override;
    // Makes the statement running on another thread stop soon with an error; the one call that may come from another
    // thread, while the connection stays open.
    void interrupt();

    sqlite3* handle() const { return m_db; }

private:
    explicit SqliteConnection(sqlite3* db) : m_db(db) {}

    sqlite3* m_db;
};

// A Database on an SQLite connection opened with open flags and `setup` statements (see SqliteConnection::open).
std::unique_ptr<Database> openSqliteDatabase(const QString& path, int flags, const QString& setup, EngineError* error,
                                             int lockWaitMs = SqliteConnection::kLockWaitMs);
// A private database in memory, gone when closed; with our collation and functions like every connection.
std::unique_ptr<Database> openMemoryDatabase(EngineError* error);
// The SQLite handle beneath `db`; nullptr when another engine is beneath it.
sqlite3* sqliteHandle(Database& db);

EngineError engineErrorFrom(sqlite3* db, int resultCode);

} // namespace dossaro
