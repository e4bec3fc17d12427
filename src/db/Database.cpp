/*
 * Implements the Query cursor wrapper and the Database connection wrapper. A Query holds the
 * cursor its Connection returned, or none when the statement could not be prepared; each accessor
 * then gives a neutral value (0, an empty string, an empty QVariant, "is null") instead of
 * failing. Database forwards statements and transactions to the Connection it owns, and is
 * registered with the Engine for its whole lifetime. execute and snapshot are built on query: both
 * step the cursor to its end and then read the error it recorded, because next() returning false
 * does not by itself tell the end from a failure.
 */
#include "db/Database.h"

#include "db/Engine.h"
#include "db/PgConnection.h"
#include "db/SqliteConnection.h"

namespace dossaro {

// ---- Query

Query::Query(std::unique_ptr<Cursor> cursor) : m_cursor(std::move(cursor)) {}

Query::~Query() = default;
Query::Query(Query&& other) noexcept = default;
Query& Query::operator=(Query&& other) noexcept = default;

bool Query::next()
{
    // A stepping error is stored in m_error and read through error(); an empty Query is at its end
    // at once.
    return m_cursor && m_cursor->next(&m_error);
}

int Query::columnCount() const
{
    return m_cursor ? m_cursor->columnCount() : 0;
}

QString Query::columnName(int column) const
{
    return m_cursor ? m_cursor->columnName(column) : QString();
}

bool Query::isNull(int column) const
{
    // With no cursor every column counts as null, in line with the 0 and empty values the other
    // accessors give.
    return !m_cursor || m_cursor->isNull(column);
}

QString Query::text(int column) const
{
    return QString::fromUtf8(utf8(column));
}

QByteArrayView Query::utf8(int column) const
{
    return m_cursor ? m_cursor->utf8(column) : QByteArrayView();
}

qint64 Query::integer(int column) const
{
    return m_cursor ? m_cursor->integer(column) : 0;
}

QVariant Query::value(int column) const
{
    return m_cursor ? m_cursor->value(column) : QVariant();
}

// ---- Database

Database::Database(std::unique_ptr<Connection> connection, QString path)
    : m_connection(std::move(connection)), m_path(std::move(path))
{
    // Pairs with the destructor's unregisterOpen, so the Engine knows each Database exactly while
    // it exists.
    Engine::instance().registerOpen(this);
}

Database::~Database()
{
    Engine::instance().unregisterOpen(this);
}

EngineKind Database::kind() const
{
    return m_connection->kind();
}

std::unique_ptr<Database> Database::openFile(const QString& path, bool create, bool readOnly, EngineError* error)
{
    std::unique_ptr<Connection> connection = SqliteConnection::openFile(path, create, readOnly, error);
    if (!connection) {
        return nullptr;
    }
    return std::make_unique<Database>(std::move(connection), path);
}

std::unique_ptr<Database> Database::openServer(const ServerAddress& address, const QString& password,
                                               EngineError* error)
{
    // The error goes to a local first so that its description can be rewritten to name the server;
    // only address.display() and the engine's own description enter the text.
    EngineError openError;
    std::unique_ptr<Connection> connection = openPgConnection(address.conninfo(password), &openError);
    if (!connection) {
        if (error) {
            *error = openError;
            error->description = QStringLiteral("Cannot connect to the database server ") + address.display() +
                                 QStringLiteral(": ") + openError.description;
        }
        return nullptr;
    }
    // The display form becomes path(), so later messages such as failed changes name the server.
    return std::make_unique<Database>(std::move(connection), address.display());
}

bool Database::execute(const QString& sql, const QVariantList& params, EngineError* error)
{
    Query statement = query(sql, params, error);
    if (!statement.isValid()) {
        return false;
    }
    // Drains every row: execute keeps no result, but a statement's failure may only show while it
    // is stepped.
    while (statement.next()) {
    }
    if (statement.error().isError()) {
        if (error) {
            *error = statement.error();
        }
        return false;
    }
    return true;
}

bool Database::executeScript(const QString& sql, EngineError* error)
{
    return m_connection->executeScript(sql, error);
}

Query Database::query(const QString& sql, const QVariantList& params, EngineError* error)
{
    return Query(m_connection->query(sql, params, error));
}

bool Database::snapshot(const QString& sql, const QVariantList& params, RowSet* rows, EngineError* error)
{
    Query cursor = query(sql, params, error);
    if (!cursor.isValid()) {
        return false;
    }
    QStringList columns;
    for (int i = 0; i < cursor.columnCount(); ++i) {
        columns << cursor.columnName(i);
    }
    QList<QVariantList> values;
    while (cursor.next()) {
        QVariantList row;
        row.reserve(columns.size());
        for (int i = 0; i < columns.size(); ++i) {
            row << cursor.value(i);
        }
        values << row;
    }
    // A failure part way through leaves *rows untouched, because it is only assigned once every
    // row has been read.
    if (cursor.error().isError()) {
        if (error) {
            *error = cursor.error();
        }
        return false;
    }
    *rows = RowSet(columns, values);
    return true;
}

bool Database::begin(EngineError* error)
{
    return m_connection->begin(error);
}

bool Database::commit(EngineError* error)
{
    return m_connection->commit(error);
}

void Database::rollback()
{
    m_connection->rollback();
}

bool Database::inTransaction() const
{
    return m_connection->inTransaction();
}

qint64 Database::changes() const
{
    return m_connection->changes();
}

qint64 Database::lastInsertId() const
{
    return m_connection->lastInsertId();
}

} // namespace dossaro
