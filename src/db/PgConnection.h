#pragma once

#include "db/Connection.h"

#include <deque>
#include <memory>
#include <vector>

// libpq's own types, kept opaque here so that only PgConnection.cpp sees the C API.
struct pg_conn;
struct pg_result;

namespace dossaro {

// Opens a connection to a PostgreSQL server; `conninfo` is libpq's "key=value" or URI form. Null on failure
// (engine_error::ServerUnreachable, with libpq's reason). A password in `conninfo` never appears in an error.
std::unique_ptr<Connection> openPgConnection(const QString& conninfo, EngineError* error);

// What a failed connection attempt tells beyond its error: the server's SQLSTATE when the server itself refused the
// session ("28P01" a wrong password, "28000" a login refused, "3D000" no such database; empty when no server
// answered), and whether the server asked for a password that was not given (neither in `conninfo` nor in the
// client's password file).
struct PgConnectFailure
{
    QString state;
    bool needsPassword = false;
};

// openPgConnection, telling in `failure` why an attempt failed. The wait for the server ends after the text's
// connect_timeout (seconds), as the blocking open's does.
std::unique_ptr<Connection> openPgConnection(const QString& conninfo, EngineError* error, PgConnectFailure* failure);

// How many commands that may have changed a server database this process has run, on any connection: a reader that
// noted the count can tell whether what it read still stands.
quint64 serverWritesMade();

namespace pg_sql {

// `?` placeholders turned into the server's $1..$n; a `?` inside a '…' literal (E'…' with its backslash escapes),
// a "…" identifier, a $tag$…$tag$ text, a -- or /* */ comment stays as it is. False when a second statement
// follows the first (a `;` followed by more than blanks and comments): nothing of such a text may run.
bool translatePlaceholders(const QString& sql, QString* translated, int* placeholders);

} // namespace pg_sql

class PgCursor;

struct PgResultFree
{
    void operator()(pg_result* result) const;
};
using PgResultPtr = std::unique_ptr<pg_result, PgResultFree>;

// One connection to a server, over libpq. A query's rows arrive one at a time (single-row mode), so that a large
// result is never held whole; a statement issued while a cursor still reads reads that cursor's remaining rows
// into memory first, and the cursor goes on from them. Transactions are SERIALIZABLE: the server lets several
// people write at once, and this level keeps what a transaction read true until its commit, or fails it with
// engine_error::WriteConflict. lastInsertId() is the value the session's last sequence gave (lastval()): the key
// of the last insert that let its table number the row.
class PgConnection final : public Connection
{
public:
    ~PgConnection() override;
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    EngineKind kind() const override { return EngineKind::Postgres; }
    std::unique_ptr<Cursor> query(const QString& sql, const QVariantList& params, EngineError* error) override;
    bool executeScript(const QString& sql, EngineError* error) override;
    bool begin(EngineError* error) override;
    bool commit(EngineError* error) override;
    void rollback() override;
    bool inTransaction() const override;
    qint64 changes() const override { return m_changes; }
    qint64 lastInsertId() const override;
    // Makes the statement running on another thread stop soon with an error; the one call that may come from another
    // thread, while the connection stays open.
    void interrupt();

private:
    friend class PgCursor;
    friend std::unique_ptr<Connection> openPgConnection(const QString& conninfo, EngineError* error);
    friend std::unique_ptr<Connection> openPgConnection(const QString& conninfo, EngineError* error,
                                                        PgConnectFailure* failure);

    // What a failed connection attempt tells beyond its error: the server's SQLSTATE when the server itself refused the
    // session ("28P01" a wrong password, "28000" a login refused, "3D000" no such database; empty when no server
    // answered), and whether the server asked for a password that was not given (neither in `conninfo` nor in the
    // client's password file).
    struct PgConnectFailure
    {
        QString state;
        bool needsPassword = false;
    };

    // openPgConnection, telling in `failure` why an attempt failed. The wait for the server ends after the text's
    // connect_timeout (seconds), as the blocking open's does.
    std::unique_ptr<Connection> openPgConnection(const QString& conninfo, EngineError* error,
                                                 PgConnectFailure* failure);
    PgConnection(pg_conn* connection, QString password);

    // Lets an open cursor take its remaining rows, so that the connection is free for another statement.
    void settle() const;
    // The next result of the running statement, noting the rows changed when it is the statement's completion.
    pg_result* receive();
    // Reads what is left of the running statement's results, dropping them.
    void discardResults();
    EngineError errorFrom(const pg_result* result) const;
    EngineError connectionError(const char* fallback) const;
    // Runs a statement without parameters and without a cursor; its result, or null with `error` set.
    PgResultPtr run(const char* sql, EngineError* error);

    pg_conn* m_connection = nullptr;
    QString m_password;
    PgCursor* m_openCursor = nullptr;
    bool m_transactionOpen = false;
    qint64 m_changes = 0;
    mutable bool m_insertPending = false;
    mutable qint64 m_lastInsertId = 0;
};

// The rows of one statement, read from the server as they come or, once the connection was needed for another
// statement, from the rows the connection read for it.
class PgCursor final : public Cursor
{
public:
    ~PgCursor() override;
    PgCursor(const PgCursor&) = delete;
    PgCursor& operator=(const PgCursor&) = delete;

    bool next(EngineError* error) override;
    int columnCount() const override { return static_cast<int>(m_names.size()); }
    QString columnName(int column) const override;
    bool isNull(int column) const override;
    QByteArrayView utf8(int column) const override;
    qint64 integer(int column) const override;
    QVariant value(int column) const override;

private:
    friend class PgConnection;
    PgCursor(PgConnection* connection, PgResultPtr first);
    void takeRest();
    void detach();
    bool hasValue(int column) const;

    PgConnection* m_connection = nullptr;
    std::deque<PgResultPtr> m_waiting;
    PgResultPtr m_row;
    std::vector<QString> m_names;
    std::vector<unsigned int> m_types;
    QString m_password;
    bool m_ended = false;
};

} // namespace dossaro
