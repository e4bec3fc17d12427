/*
 * Opens SQLite database files and wraps their statements in the Connection and Cursor interface
 * that Database sits on. Each connection comes from open(), which opens the file with the given
 * flags, turns on extended result codes, sets the lock wait, registers the collation and SQL
 * functions and then runs the setup statements; openFile() adds checks and private file creation
 * before that. query() prepares exactly one statement, binds its parameters and hands it to a
 * SqliteCursor, which steps it through next() and finalizes it when destroyed. Every failure
 * becomes an EngineError through engineErrorFrom().
 */
#include "db/SqliteConnection.h"

#include "db/Database.h"
#include "db/SqlFunctions.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace dossaro {

namespace {

// Extended codes must be on before anything runs, so that engineErrorFrom and isDamagedFileError
// see codes such as SQLITE_IOERR_WRITE and not just SQLITE_IOERR. The functions must also be
// registered before the first statement, because the schema's collation and triggers call them. On
// failure the caller closes the handle.
bool prepareConnection(sqlite3* db, int lockWaitMs, EngineError* error)
{
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, lockWaitMs);
    const int rc = registerSqlFunctions(db);
    if (rc != SQLITE_OK) {
        if (error) {
            *error = engineErrorFrom(db, rc);
        }
        return false;
    }
    return true;
}

// An invalid or null variant binds SQL NULL. All integer types go in as 64-bit integers.
// SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because the local QByteArray is
// freed on return.
int bindValue(sqlite3_stmt* statement, int index, const QVariant& value)
{
    if (!value.isValid() || value.isNull()) {
        return sqlite3_bind_null(statement, index);
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        return sqlite3_bind_int(statement, index, value.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        return sqlite3_bind_int64(statement, index, value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(statement, index, value.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return sqlite3_bind_blob64(statement, index, bytes.constData(), static_cast<sqlite3_uint64>(bytes.size()),
                                   SQLITE_TRANSIENT);
    }
    case QMetaType::QDate:
        // Dates and date-times recurse as QStrings and land in the text branch. A date-time is
        // written as yyyy-MM-ddTHH:mm:ss, with no milliseconds and no time zone.
        return bindValue(statement, index, value.toDate().toString(Qt::ISODate));
    case QMetaType::QDateTime:
        return bindValue(statement, index, value.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
    default: {
        const QByteArray utf8 = value.toString().toUtf8();
        return sqlite3_bind_text64(statement, index, utf8.constData(), static_cast<sqlite3_uint64>(utf8.size()),
                                   SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    }
}

// Only spaces, newlines, carriage returns and tabs count as blank. A trailing comment is not
// blank, so query() prepares that tail to check it.
bool isBlank(const char* begin, const char* end)
{
    for (const char* c = begin; c != end; ++c) {
        if (*c != ' ' && *c != '\n' && *c != '\r' && *c != '\t') {
            return false;
        }
    }
    return true;
}

} // namespace

EngineError engineErrorFrom(sqlite3* db, int resultCode)
{
    EngineError error;
    // The extended code comes from the handle when there is one. When the handle is null, or it
    // reports SQLITE_OK (as after some open failures), the passed code is used instead.
    error.number = db ? sqlite3_extended_errcode(db) : resultCode;
    if (error.number == SQLITE_OK) {
        error.number = resultCode;
    }
    // The primary code is the low byte, so an extended full-disk code is caught by SQLITE_FULL.
    // The write, fsync and truncate I/O errors have SQLITE_IOERR as their primary code, so they
    // are matched by their full numbers.
    const int primary = error.number & 0xff;
    if (primary == SQLITE_FULL || error.number == SQLITE_IOERR_WRITE || error.number == SQLITE_IOERR_FSYNC ||
        error.number == SQLITE_IOERR_TRUNCATE) {
        // Under a file-size limit a full disk shows as a write error: the user is told the same.
        error.description = QStringLiteral("database or disk is full");
    } else if (db) {
        error.description = QString::fromUtf8(sqlite3_errmsg(db));
    } else {
        error.description = QString::fromUtf8(sqlite3_errstr(resultCode));
    }
    return error;
}

bool isDamagedFileError(const EngineError& error)
{
    // Our own numbers, and those of any other engine, lie above SQLite's.
    const int primary = error.number & 0xff;
    // Numbers below AccountRefused are SQLite's own. For example, an extended corruption code
    // still has SQLITE_CORRUPT in its low byte and counts as damage.
    return error.number < engine_error::AccountRefused && (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB);
}

std::unique_ptr<Database> openSqliteDatabase(const QString& path, int flags, const QString& setup, EngineError* error,
                                             int lockWaitMs)
{
    std::unique_ptr<SqliteConnection> connection = SqliteConnection::open(path, flags, setup, error, lockWaitMs);
    // open() has already filled `error`.
    if (!connection) {
        return nullptr;
    }
    return std::make_unique<Database>(std::move(connection), path);
}

std::unique_ptr<Database> openMemoryDatabase(EngineError* error)
{
    return openSqliteDatabase(QStringLiteral(":memory:"),
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY | SQLITE_OPEN_NOMUTEX, {}, error);
}

sqlite3* sqliteHandle(Database& db)
{
    // The dynamic_cast gives null for any other engine's connection, and then no handle is
    // returned.
    const auto* connection = dynamic_cast<const SqliteConnection*>(&db.connection());
    return connection ? connection->handle() : nullptr;
}

// ---- SqliteCursor

SqliteCursor::~SqliteCursor()
{
    sqlite3_finalize(m_statement);
}

// Returns true for each row. It returns false both at the end and on failure; only a failure
// writes `error`.
bool SqliteCursor::next(EngineError* error)
{
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc != SQLITE_DONE && error) {
        *error = engineErrorFrom(m_db, rc);
    }
    return false;
}

int SqliteCursor::columnCount() const
{
    return sqlite3_column_count(m_statement);
}

QString SqliteCursor::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(m_statement, column));
}

bool SqliteCursor::isNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

// sqlite3_column_text is called before sqlite3_column_bytes, so the length is that of the UTF-8
// form. The view points into SQLite's buffer and is valid only until the next step. A NULL column
// gives a null view of length 0.
QByteArrayView SqliteCursor::utf8(int column) const
{
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    return QByteArrayView(bytes, sqlite3_column_bytes(m_statement, column));
}

qint64 SqliteCursor::integer(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

QVariant SqliteCursor::value(int column) const
{
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
        // Integers are returned as qlonglong, so callers see one integer type whatever the value.
        return QVariant::fromValue<qlonglong>(sqlite3_column_int64(m_statement, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(m_statement, column);
    case SQLITE_BLOB: {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(m_statement, column));
        return QByteArray(bytes, sqlite3_column_bytes(m_statement, column));
    }
    default:
        return QString::fromUtf8(utf8(column));
    }
}

// ---- SqliteConnection

SqliteConnection::~SqliteConnection()
{
    // Any open transaction is rolled back before the handle closes. sqlite3_close_v2 puts off the
    // actual close while cursors still hold unfinalized statements.
    rollback();
    sqlite3_close_v2(m_db);
}

std::unique_ptr<SqliteConnection> SqliteConnection::openFile(const QString& path, bool create, bool readOnly,
                                                             EngineError* error, int lockWaitMs)
{
    const QFileInfo info(path);
    // Without `create`, a missing file is refused here, before SQLite could create it.
    if (!create && !info.exists()) {
        if (error) {
            *error = EngineError{SQLITE_CANTOPEN, QStringLiteral("unable to open database file")};
        }
        return nullptr;
    }
    // Opening or reading a FIFO or a device in place of a data file would never return.
    if (info.exists() && !info.isFile()) {
        if (error) {
            *error = EngineError{SQLITE_CANTOPEN, QStringLiteral("The data file ") + QDir::toNativeSeparators(path) +
                                                      QStringLiteral(" is not a regular file.")};
        }
        return nullptr;
    }
    if (create && !readOnly && !QFile::exists(path)) {
        // The engine would create the file readable by everyone; made here first, it is private from its first
        // byte, and the engine's journals take its permissions.
        QFile file(path);
        // NewOnly makes this fail if the file appears between the existence check and the open, so
        // an existing file is never truncated.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            if (error) {
                *error = EngineError{SQLITE_CANTOPEN, QStringLiteral("unable to open database file (") +
                                                          file.errorString() + QStringLiteral(")")};
            }
            return nullptr;
        }
    }
    // A connection never leaves the thread that opened it, so SQLite need not lock around each call.
    int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    if (create && !readOnly) {
        flags |= SQLITE_OPEN_CREATE;
    }
    // Only writing connections run kDurableWrites; a read-only connection gets no setup.
    return open(path, flags, readOnly ? QString() : kDurableWrites, error, lockWaitMs);
}

std::unique_ptr<SqliteConnection> SqliteConnection::open(const QString& path, int flags, const QString& setup,
                                                         EngineError* error, int lockWaitMs)
{
    sqlite3* db = nullptr;
    // QFile::encodeName turns the path into the file system's encoding. sqlite3_open_v2 can hand
    // back a handle even when it fails, which is why the handle is read for the message and then
    // closed.
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        if (error) {
            *error = engineErrorFrom(db, rc);
        }
        sqlite3_close_v2(db);
        return nullptr;
    }
    if (!prepareConnection(db, lockWaitMs, error)) {
        sqlite3_close_v2(db);
        return nullptr;
    }
    std::unique_ptr<SqliteConnection> connection(new SqliteConnection(db));
    if (!setup.isEmpty() && !connection->executeScript(setup, error)) {
        // The connection goes out of scope here, and its destructor closes the handle.
        return nullptr;
    }
    return connection;
}

std::unique_ptr<Cursor> SqliteConnection::query(const QString& sql, const QVariantList& params, EngineError* error)
{
    sqlite3_stmt* statement = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    const char* tail = nullptr;
    // `tail` is set to the first byte after the first statement.
    int rc = sqlite3_prepare_v2(m_db, utf8.constData(), static_cast<int>(utf8.size()), &statement, &tail);
    if (rc == SQLITE_OK && !isBlank(tail, utf8.constData() + utf8.size())) {
        // SQLite would prepare only the first statement and drop the rest without a word.
        sqlite3_stmt* next = nullptr;
        const int nextRc =
            sqlite3_prepare_v2(m_db, tail, static_cast<int>(utf8.constData() + utf8.size() - tail), &next, nullptr);
        // A tail that holds only comments or semicolons prepares to a null statement and passes. A
        // tail that fails to prepare is also counted as more text.
        const bool more = nextRc != SQLITE_OK || next != nullptr;
        sqlite3_finalize(next);
        if (more) {
            sqlite3_finalize(statement);
            if (error) {
                *error = EngineError{engine_error::SeveralStatements,
                                     QStringLiteral("The statement text holds more than one statement.")};
            }
            return nullptr;
        }
    }
    // Parameters bind in order to placeholders 1, 2 and so on. Binding stops at the first failure,
    // and placeholders left unbound stay NULL.
    for (int i = 0; rc == SQLITE_OK && i < params.size(); ++i) {
        rc = bindValue(statement, i + 1, params[i]);
    }
    if (rc != SQLITE_OK) {
        if (error) {
            *error = engineErrorFrom(m_db, rc);
        }
        sqlite3_finalize(statement);
        return nullptr;
    }
    return std::make_unique<SqliteCursor>(m_db, statement);
}

bool SqliteConnection::executeScript(const QString& sql, EngineError* error)
{
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        if (error) {
            *error = engineErrorFrom(m_db, rc);
        }
        return false;
    }
    return true;
}

bool SqliteConnection::begin(EngineError* error)
{
    // IMMEDIATE takes the write lock at the start. A conflict therefore waits and fails at begin,
    // not partway through the transaction's writes.
    return executeScript(QStringLiteral("BEGIN IMMEDIATE"), error);
}

bool SqliteConnection::commit(EngineError* error)
{
    if (sqlite3_get_autocommit(m_db)) {
        // The engine already undid the transaction (it does so on some I/O and full-disk errors).
        if (error) {
            *error = EngineError{engine_error::NoTransaction,
                                 QStringLiteral("The transaction was cancelled by the engine.")};
        }
        return false;
    }
    return executeScript(QStringLiteral("COMMIT"), error);
}

void SqliteConnection::rollback()
{
    // ROLLBACK runs only inside a transaction, and its result is ignored, so calling this with no
    // transaction open, as the destructor may, does nothing.
    if (!sqlite3_get_autocommit(m_db)) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

bool SqliteConnection::inTransaction() const
{
    return !sqlite3_get_autocommit(m_db);
}

qint64 SqliteConnection::changes() const
{
    // Counts the rows changed by the most recent INSERT, UPDATE or DELETE on this connection.
    return sqlite3_changes64(m_db);
}

void SqliteConnection::interrupt()
{
    sqlite3_interrupt(m_db);
}

qint64 SqliteConnection::lastInsertId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

} // namespace dossaro
