#pragma once

#include "db/Connection.h"
#include "db/EngineError.h"
#include "db/FilingServer.h"
#include "db/RowSet.h"

#include <QByteArrayView>
#include <QString>
#include <QVariant>

#include <memory>

namespace dossaro {

// A forward-only cursor over a query's rows, for reading large results without holding them.
// Columns are 0-based.
class Query
{
public:
    Query() = default;
    ~Query();
    Query(Query&& other) noexcept;
    Query& operator=(Query&& other) noexcept;
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    bool isValid() const { return m_cursor != nullptr; }
    // Steps to the next row; false at the end or on an error (see error()).
    bool next();
    int columnCount() const;
    QString columnName(int column) const;
    bool isNull(int column) const;
    QString text(int column) const;
    // The column's UTF-8 bytes without a copy; valid until the next step.
    QByteArrayView utf8(int column) const;
    qint64 integer(int column) const;
    QVariant value(int column) const;
    const EngineError& error() const { return m_error; }

private:
    friend class Database;
    explicit Query(std::unique_ptr<Cursor> cursor);

    std::unique_ptr<Cursor> m_cursor;
    EngineError m_error;
};

// One open connection to a database, on the engine beneath it. Values enter statements only as bound parameters
// (1-based placeholders `?`); QString binds as text, bool and integers as integers, QDate as "yyyy-MM-dd", QDateTime as
// "yyyy-MM-ddTHH:mm:ss", a null QVariant as NULL. Closed when destroyed.
class Database
{
public:
    Database(std::unique_ptr<Connection> connection, QString path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const QString& path() const { return m_path; }
    // Which engine runs the statements, for the few whose dialects differ.
    EngineKind kind() const;
    // The engine beneath, for an adapter's own helpers that reach past the interface.
    Connection& connection() const { return *m_connection; }

    // execute, query and snapshot take one statement: a text with a second one is refused
    // (engine_error::SeveralStatements) and nothing of it runs.
    bool execute(const QString& sql, const QVariantList& params = {}, EngineError* error = nullptr);
    // Several statements without parameters, e.g. a schema.
    bool executeScript(const QString& sql, EngineError* error = nullptr);
    Query query(const QString& sql, const QVariantList& params = {}, EngineError* error = nullptr);
    bool snapshot(const QString& sql, const QVariantList& params, RowSet* rows, EngineError* error = nullptr);

    bool begin(EngineError* error = nullptr);
    bool commit(EngineError* error = nullptr);
    // Undoes the open transaction, if the engine has not already done so.
    void rollback();
    bool inTransaction() const;

    qint64 changes() const;
    qint64 lastInsertId() const;

    // Opens a file with no login, for building and mending data files. `create` makes a missing file, readable and
    // writable by its owner only.
    static std::unique_ptr<Database> openFile(const QString& path, bool create, bool readOnly, EngineError* error);
    // Connects to a server database as the address's user; path() is the address's display(). An error names the
    // server, never the password.
    static std::unique_ptr<Database> openServer(const ServerAddress& address, const QString& password,
                                                EngineError* error);

private:
    std::unique_ptr<Connection> m_connection;
    QString m_path;
};

// True when the error says that a file's content is damaged or is not a database at all.
bool isDamagedFileError(const EngineError& error);

} // namespace dossaro
