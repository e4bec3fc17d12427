/*
 * Runs statements on a PostgreSQL server through libpq behind the engine's Connection and Cursor
 * interfaces. Statement text with ? placeholders is rewritten to $n form, refused when it holds a
 * second statement, and sent with its values bound as parameters. Rows then arrive one at a time
 * to a PgCursor, which keeps the connection until it reads to the end; any new statement first
 * calls settle(), which moves the cursor's remaining results into it. receive() sees every result,
 * counts commands that may have written, records rows changed and notes inserts for
 * lastInsertId(). Failures become EngineError values with the password removed from their text.
 */
#include "db/PgConnection.h"

#include <QDate>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QRegularExpression>

#include <libpq-fe.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <poll.h>
#endif

namespace dossaro {

namespace {

// Shared by every connection in the process and only ever increased; serverWritesMade() reads it.
std::atomic<quint64> writesMade{0};

// Whether a command the server reports done may have changed the database: a row command when it touched rows, a
// read or a transaction's bracket never, anything else (layout, a COPY) always.
constexpr const char* kCommandsThatNeverWrite[] = {"SELECT",  "SHOW",     "SET",       "BEGIN",   "START",
                                                   "COMMIT",  "ROLLBACK", "SAVEPOINT", "RELEASE", "FETCH",
                                                   "DECLARE", "CLOSE",    "LOCK"};

// `command` is the server's command tag and `rows` its row count text. "UPDATE 3" with rows "3"
// may have written, "UPDATE 0" has not, "SELECT 5" never has, and "CREATE TABLE" always may have.
// Words match as prefixes of the tag.
bool mayHaveWritten(const char* command, const char* rows)
{
    const auto is = [command](const char* word) {
        return std::strncmp(command, word, std::strlen(word)) == 0;
    };
    if (is("INSERT") || is("UPDATE") || is("DELETE") || is("MERGE")) {
        return QByteArrayView(rows).toLongLong() > 0;
    }
    return std::none_of(std::begin(kCommandsThatNeverWrite), std::end(kCommandsThatNeverWrite), is);
}

// A script of one statement that never writes (a lock, a transaction's mode) leaves the database as it was; any other
// may have changed it.
bool scriptMayWrite(const QString& sql)
{
    // Trailing semicolons do not make a second statement: "LOCK t;;" counts as one. Any semicolon
    // left, even one inside a literal, counts as a second statement that may write.
    QStringView text = QStringView(sql).trimmed();
    while (text.endsWith(QLatin1Char(';'))) {
        text.chop(1);
    }
    if (text.contains(QLatin1Char(';'))) {
        return true;
    }
    return std::none_of(
        std::begin(kCommandsThatNeverWrite), std::end(kCommandsThatNeverWrite),
        [&text](const char* word) { return text.startsWith(QLatin1String(word), Qt::CaseInsensitive); });
}

// Type numbers of the server's built-in types (pg_type.oid), fixed across versions.
constexpr Oid kBoolOid = 16;
constexpr Oid kByteaOid = 17;
constexpr Oid kInt8Oid = 20;
constexpr Oid kInt2Oid = 21;
constexpr Oid kInt4Oid = 23;
constexpr Oid kOidOid = 26;
constexpr Oid kFloat4Oid = 700;
constexpr Oid kFloat8Oid = 701;
constexpr Oid kNumericOid = 1700;

// The SQLSTATE codes given to errors of a connection lost while in use and of one that could not
// be made.
const QString kLostConnectionState = QStringLiteral("08006");
const QString kNoConnectionState = QStringLiteral("08001");

// Used to tell whether a quote mark or $ continues a word: after such a character it is part of an
// identifier, not the start of a quote.
bool isIdentifierChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// The length of a dollar quote's tag ("$$", "$name$") starting at `at`, or 0 when none starts there.
qsizetype dollarTagLength(const QString& sql, qsizetype at)
{
    // A $ right after an identifier character, as in a$b, belongs to that identifier.
    if (at > 0 && isIdentifierChar(sql[at - 1])) {
        return 0;
    }
    qsizetype end = at + 1;
    // Letters and underscores form the tag's name, digits only after its first character: "$a1$"
    // is a tag of length 4, while "$1$" is none because its first character is a digit.
    while (end < sql.size() && (sql[end].isLetter() || sql[end] == u'_' || (end > at + 1 && sql[end].isDigit()))) {
        ++end;
    }
    return end < sql.size() && sql[end] == u'$' ? end - at + 1 : 0;
}

// The end of the literal, identifier, comment or dollar text that starts at `at`, or `at` when none does.
qsizetype skipQuoted(const QString& sql, qsizetype at)
{
    const qsizetype size = sql.size();
    const QChar c = sql[at];
    const QChar after = at + 1 < size ? sql[at + 1] : QChar();
    if (c == u'\'' || c == u'"') {
        // A single quote right after a standalone E or e opens an escape string, where a backslash
        // hides the next character, so in E'a\'b' the text runs to the last quote. The E must not
        // end a longer word: in name'x' the quote is plain.
        const bool escapes = c == u'\'' && at > 0 && (sql[at - 1] == u'E' || sql[at - 1] == u'e') &&
                             (at == 1 || !isIdentifierChar(sql[at - 2]));
        qsizetype i = at + 1;
        while (i < size) {
            if (escapes && sql[i] == u'\\') {
                // Skips the escaped character too, which may be the closing quote itself.
                i += 2;
            } else if (sql[i] == c) {
                // A doubled quote is one quote inside the text.
                if (i + 1 < size && sql[i + 1] == c) {
                    i += 2;
                } else {
                    return i + 1;
                }
            } else {
                ++i;
            }
        }
        // An unclosed literal or identifier runs to the end of the text.
        return size;
    }
    if (c == u'-' && after == u'-') {
        const qsizetype end = sql.indexOf(u'\n', at);
        // A line comment ends after its newline, or at the end of the text when none follows.
        return end < 0 ? size : end + 1;
    }
    if (c == u'/' && after == u'*') {
        // The server's block comments nest.
        int depth = 0;
        qsizetype i = at;
        while (i < size) {
            if (sql[i] == u'/' && i + 1 < size && sql[i + 1] == u'*') {
                ++depth;
                i += 2;
            } else if (sql[i] == u'*' && i + 1 < size && sql[i + 1] == u'/') {
                i += 2;
                if (--depth == 0) {
                    return i;
                }
            } else {
                ++i;
            }
        }
        return size;
    }
    if (c == u'$') {
        if (const qsizetype tag = dollarTagLength(sql, at); tag > 0) {
            // The text ends after the same tag appears again, as in $x$ ... $x$; an unclosed one
            // runs to the end.
            const qsizetype close = sql.indexOf(QStringView(sql).mid(at, tag), at + tag);
            return close < 0 ? size : close + tag;
        }
    }
    // Returning `at` tells the caller that nothing quoted starts here.
    return at;
}

// True when everything from `from` on is whitespace, semicolons or comments, so "SELECT 1; --
// done" still counts as a single statement.
bool onlyBlanksAndComments(const QString& sql, qsizetype from)
{
    qsizetype i = from;
    while (i < sql.size()) {
        if (sql[i].isSpace() || sql[i] == u';') {
            ++i;
            continue;
        }
        const bool comment =
            (sql[i] == u'-' || sql[i] == u'/') && i + 1 < sql.size() && sql[i + 1] == (sql[i] == u'-' ? u'-' : u'*');
        if (!comment) {
            return false;
        }
        i = skipQuoted(sql, i);
    }
    return true;
}

// Parameter values as libpq takes them: text, except bytes, which go as binary bytea.
struct BoundParams
{
    // Owns each value's bytes; values, lengths, formats and types are the parallel arrays
    // PQsendQueryParams reads, one entry per parameter, and values points into these buffers.
    std::vector<QByteArray> data;
    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats;
    std::vector<Oid> types;
};

QByteArray textOf(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        // The server accepts 1 and 0 as boolean input, and as text they also suit an integer
        // column.
        return value.toBool() ? QByteArrayLiteral("1") : QByteArrayLiteral("0");
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::LongLong:
        return QByteArray::number(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::UShort:
    case QMetaType::ULongLong:
        return QByteArray::number(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        if (qIsNaN(number)) {
            return QByteArrayLiteral("NaN");
        }
        if (qIsInf(number)) {
            return number > 0 ? QByteArrayLiteral("Infinity") : QByteArrayLiteral("-Infinity");
        }
        // 17 significant digits read back as the same double; NaN and the infinities above use the
        // spellings the server accepts.
        return QByteArray::number(number, 'g', 17);
    }
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate).toUtf8();
    case QMetaType::QDateTime:
        // Seconds precision and no zone suffix, so the server reads the value as local to the
        // column's type.
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toUtf8();
    default:
        return value.toString().toUtf8();
    }
}

BoundParams bind(const QVariantList& params)
{
    BoundParams bound;
    const size_t count = static_cast<size_t>(params.size());
    bound.data.reserve(count);
    for (const QVariant& value : params) {
        // An invalid or null QVariant becomes SQL NULL: a null pointer in values with length 0.
        const bool isNull = !value.isValid() || value.isNull();
        const bool isBytes = !isNull && value.typeId() == QMetaType::QByteArray;
        bound.data.push_back(isNull ? QByteArray() : isBytes ? value.toByteArray() : textOf(value));
        bound.values.push_back(isNull ? nullptr : bound.data.back().constData());
        bound.lengths.push_back(static_cast<int>(bound.data.back().size()));
        // Format 1 sends the bytes as binary, 0 as text.
        bound.formats.push_back(isBytes ? 1 : 0);
        // The server infers every other type from where the parameter stands.
        bound.types.push_back(isBytes ? kByteaOid : 0);
    }
    return bound;
}

// The password is replaced by *** wherever it appears, then runs of whitespace collapse, so a
// multi-line libpq message becomes one line.
QString stripped(QString text, const QString& password)
{
    if (!password.isEmpty()) {
        text.replace(password, QStringLiteral("***"));
    }
    return text.simplified();
}

// A failed statement's result as our error. A failure without an SQLSTATE is libpq's own, which is a connection
// that broke; the server ends a session with a FATAL report (57P01 when an administrator stops it) before it closes
// the connection, so libpq may not know yet that the connection is gone.
EngineError errorOf(const PGresult* result, bool connectionLost, const char* connectionMessage, const QString& password)
{
    EngineError error;
    // The server's SQLSTATE and primary message; a result without a primary field falls back to
    // its whole error text, and no result at all to the connection's message.
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    if (!primary && result && *PQresultErrorMessage(result)) {
        primary = PQresultErrorMessage(result);
    }
    error.state = QString::fromUtf8(state ? state : "");
    error.description = stripped(QString::fromUtf8(primary ? primary : connectionMessage), password);
    // An empty state (libpq's own failure), class 08 (connection exception) or 57P0x (operator
    // intervention) means the session is gone.
    const bool ended = error.state.isEmpty() || error.state.startsWith(QLatin1String("08")) ||
                       error.state.startsWith(QLatin1String("57P0"));
    if (connectionLost || ended) {
        error.number = engine_error::ServerUnreachable;
        if (error.state.isEmpty()) {
            error.state = kLostConnectionState;
        }
    } else if (error.state == QLatin1String("40001") || error.state == QLatin1String("40P01")) {
        error.number = engine_error::WriteConflict;
    } else {
        error.number = engine_error::ServerRefused;
    }
    if (error.description.isEmpty()) {
        error.description = error.number == engine_error::ServerUnreachable
                                ? QStringLiteral("The connection to the server was lost.")
                                : QStringLiteral("The server refused the statement.");
    }
    return error;
}

bool parsesAsInteger(QByteArrayView text, qint64* number)
{
    bool ok = false;
    *number = text.toLongLong(&ok);
    return ok;
}

} // namespace

namespace pg_sql {

// Copies literals, quoted identifiers, comments and dollar texts as they stand, so a ? inside
// 'a?b' or after -- stays. Every other ? becomes the next $n: "a = ? AND b = ?" becomes "a = $1
// AND b = $2". A semicolon ends the statement; anything but blanks, semicolons or comments after
// it makes the text two statements and the call false.
bool translatePlaceholders(const QString& sql, QString* translated, int* placeholders)
{
    translated->clear();
    translated->reserve(sql.size() + 16);
    int count = 0;
    qsizetype i = 0;
    while (i < sql.size()) {
        const QChar c = sql[i];
        if (const qsizetype end = skipQuoted(sql, i); end > i) {
            translated->append(QStringView(sql).mid(i, end - i));
            i = end;
        } else if (c == u'?') {
            translated->append(u'$');
            translated->append(QString::number(++count));
            ++i;
        } else if (c == u';') {
            if (!onlyBlanksAndComments(sql, i + 1)) {
                return false;
            }
            // The semicolon and what follows are dropped from the translated text.
            break;
        } else {
            translated->append(c);
            ++i;
        }
    }
    // The count is optional: a caller that passes null needs none.
    if (placeholders) {
        *placeholders = count;
    }
    return true;
}

} // namespace pg_sql

void PgResultFree::operator()(pg_result* result) const
{
    // Lets PgResultPtr free libpq results when it goes out of scope.
    PQclear(result);
}

namespace {

struct ConninfoFacts
{
    QString password;
    int connectTimeout = 0; // seconds; 0: none
};

// Parsed before connecting: libpq's own complaint about a malformed text may quote it, password and all.
bool readConninfo(const QByteArray& info, ConninfoFacts* facts, EngineError* error)
{
    // Takes the password, so messages can hide it, and the connect timeout, which the hand-stepped
    // connect must keep itself.
    char* parseError = nullptr;
    PQconninfoOption* options = PQconninfoParse(info.constData(), &parseError);
    if (!options) {
        PQfreemem(parseError);
        if (error) {
            *error = {engine_error::ServerUnreachable, QStringLiteral("The server's connection details are malformed."),
                      kNoConnectionState};
        }
        return false;
    }
    for (const PQconninfoOption* option = options; option->keyword; ++option) {
        if (std::strcmp(option->keyword, "password") == 0 && option->val) {
            facts->password = QString::fromUtf8(option->val);
        } else if (std::strcmp(option->keyword, "connect_timeout") == 0 && option->val) {
            // As libpq: a timeout below two seconds is two seconds.
            const int seconds = QByteArrayView(option->val).toInt();
            // 3 stays 3 and 1 becomes 2; 0, a negative value or unreadable text means no limit.
            facts->connectTimeout = seconds > 0 ? std::max(seconds, 2) : 0;
        }
    }
    PQconninfoFree(options);
    return true;
}

// The text's own keywords first; the ones after it override what it says.
const char* const kConnectKeywords[] = {"dbname", "client_encoding", "application_name", nullptr};

std::unique_ptr<Connection> connectionFailed(PGconn* connection, const QString& password, EngineError* error)
{
    if (error) {
        // A connection object missing altogether means libpq could not allocate one.
        const QString reason =
            connection ? QString::fromUtf8(PQerrorMessage(connection)) : QStringLiteral("Out of memory.");
        *error = {engine_error::ServerUnreachable, stripped(reason, password), kNoConnectionState};
    }
    // PQfinish frees the connection object even when the attempt failed.
    PQfinish(connection);
    return nullptr;
}

// Waits until the socket can be read or written; false when the deadline passed first.
bool waitForSocket(int socket, bool forReading, const QDeadlineTimer& deadline)
{
    if (socket < 0) {
        return true; // the next poll of the connection reports what is wrong
    }
    pollfd entry{};
#ifdef _WIN32
    entry.fd = static_cast<SOCKET>(socket);
#else
    entry.fd = socket;
#endif
    entry.events = forReading ? POLLIN : POLLOUT;
    for (;;) {
        const qint64 left = deadline.remainingTime();
        // remainingTime is 0 once the deadline has passed and -1 for a deadline that never
        // expires.
        if (left == 0) {
            return false;
        }
        // -1 makes poll wait without limit; a finite wait is capped to fit poll's int
        // milliseconds.
        const int wait = left < 0 ? -1 : static_cast<int>(std::min<qint64>(left, INT_MAX));
#ifdef _WIN32
        const int ready = WSAPoll(&entry, 1, wait);
#else
        const int ready = ::poll(&entry, 1, wait);
        // A poll interrupted by a signal is tried again with the time then left.
        if (ready < 0 && errno == EINTR) {
            continue;
        }
#endif
        // An error from poll counts as ready, so that PQconnectPoll finds and reports what went
        // wrong.
        return ready != 0;
    }
}

// A failed attempt's message at verbose verbosity, which puts the SQLSTATE before a server's text: the state taken
// out, and the text as the default verbosity gives it (without the server's source locations).
QString takeState(const QString& verbose, QString* state)
{
    // For "FATAL:  " followed by a five-character code and ": ", the code goes into *state and is
    // removed with its colon and space.
    static const QRegularExpression stateCode(QStringLiteral(":  ([0-9A-Z]{5}): "));
    // Matches each whole line that ends in a C source file and line number, as verbose messages
    // carry them; those lines are removed.
    static const QRegularExpression location(QStringLiteral("^[^\n]*[A-Za-z_]+\\.c:[0-9]+\n?"),
                                             QRegularExpression::MultilineOption);
    QString text = verbose;
    if (const QRegularExpressionMatch match = stateCode.match(text); match.hasMatch()) {
        *state = match.captured(1);
        text.replace(match.capturedStart(1), match.capturedLength(1) + 2, QString());
    }
    return text.remove(location);
}

} // namespace

std::unique_ptr<Connection> openPgConnection(const QString& conninfo, EngineError* error)
{
    const QByteArray info = conninfo.toUtf8();
    ConninfoFacts facts;
    if (!readConninfo(info, &facts, error)) {
        return nullptr;
    }
    // Parallel to kConnectKeywords: dbname receives the whole connection text, then the encoding
    // and application name follow it.
    const char* const values[] = {info.constData(), "UTF8", "dossaro", nullptr};
    // The final 1 asks libpq to expand dbname as a full connection text, so the keywords after it
    // override what that text says and every connection talks UTF-8.
    PGconn* connection = PQconnectdbParams(kConnectKeywords, values, 1);
    if (!connection || PQstatus(connection) != CONNECTION_OK) {
        return connectionFailed(connection, facts.password, error);
    }
    // Notices (a warning about a transaction already open, say) would otherwise go to standard error.
    PQsetNoticeProcessor(
        connection, [](void*, const char*) {}, nullptr);
    return std::unique_ptr<Connection>(new PgConnection(connection, facts.password));
}

std::unique_ptr<Connection> openPgConnection(const QString& conninfo, EngineError* error, PgConnectFailure* failure)
{
    // Without a failure to fill, the simpler blocking connect does the same work.
    if (!failure) {
        return openPgConnection(conninfo, error);
    }
    *failure = {};
    const QByteArray info = conninfo.toUtf8();
    ConninfoFacts facts;
    if (!readConninfo(info, &facts, error)) {
        return nullptr;
    }
    // Stepped through by hand: only so can the verbosity that reveals the server's SQLSTATE be set before the
    // server answers.
    const char* const values[] = {info.constData(), "UTF8", "dossaro", nullptr};
    // Null only when libpq could not allocate a connection object.
    PGconn* connection = PQconnectStartParams(kConnectKeywords, values, 1);
    if (!connection) {
        return connectionFailed(connection, facts.password, error);
    }
    PQsetErrorVerbosity(connection, PQERRORS_VERBOSE);
    // libpq leaves connect_timeout to the caller when connecting is stepped by hand, so the same
    // limit is kept here with a deadline.
    const QDeadlineTimer deadline = facts.connectTimeout > 0 ? QDeadlineTimer(facts.connectTimeout * 1000LL)
                                                             : QDeadlineTimer(QDeadlineTimer::Forever);
    // Starting as if PQconnectPoll had asked to write, the first wait is for a writable socket, as
    // libpq expects after PQconnectStartParams.
    PostgresPollingStatusType step = PGRES_POLLING_WRITING;
    bool timedOut = false;
    // Each turn waits for the direction the last poll asked for, then lets libpq take one more
    // step.
    while (PQstatus(connection) != CONNECTION_BAD && step != PGRES_POLLING_OK && step != PGRES_POLLING_FAILED) {
        if (!waitForSocket(PQsocket(connection), step == PGRES_POLLING_READING, deadline)) {
            timedOut = true;
            break;
        }
        step = PQconnectPoll(connection);
    }
    if (!timedOut && PQstatus(connection) == CONNECTION_OK) {
        // Back to the default verbosity so later statement errors read as usual.
        PQsetErrorVerbosity(connection, PQERRORS_DEFAULT);
        PQsetNoticeProcessor(
            connection, [](void*, const char*) {}, nullptr);
        return std::unique_ptr<Connection>(new PgConnection(connection, facts.password));
    }
    // After a timeout the server's answer is unknown, so no password need is reported.
    failure->needsPassword = !timedOut && PQconnectionNeedsPassword(connection);
    if (error) {
        const QString reason =
            timedOut ? QStringLiteral("The server did not answer within %1 seconds.").arg(facts.connectTimeout)
                     : takeState(QString::fromUtf8(PQerrorMessage(connection)), &failure->state);
        *error = {engine_error::ServerUnreachable, stripped(reason, facts.password), kNoConnectionState};
    } else if (!timedOut) {
        // Without an error to fill, the SQLSTATE is still taken for the caller.
        takeState(QString::fromUtf8(PQerrorMessage(connection)), &failure->state);
    }
    PQfinish(connection);
    return nullptr;
}

PgConnection::PgConnection(pg_conn* connection, QString password)
    : m_connection(connection), m_password(std::move(password))
{}

PgConnection::~PgConnection()
{
    // The cursor would otherwise keep a pointer to a connection about to be freed.
    if (m_openCursor) {
        m_openCursor->detach();
    }
    PQfinish(m_connection);
}

// libpq takes no new statement until every result of the last one has been received. A cursor
// still reading therefore has its remaining results moved into it first, and every method here
// that sends a statement calls this before doing so.
void PgConnection::settle() const
{
    if (m_openCursor) {
        m_openCursor->takeRest();
    }
}

pg_result* PgConnection::receive()
{
    PGresult* result = PQgetResult(m_connection);
    // A null result means every result of the statement has been received.
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_EMPTY_QUERY;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
        const char* command = PQcmdStatus(result);
        if (mayHaveWritten(command, PQcmdTuples(result))) {
            ++writesMade;
        }
        // The last row count is kept, and only an insert that added rows makes lastInsertId() ask
        // the server again.
        const bool changesRows = std::strncmp(command, "INSERT", 6) == 0 || std::strncmp(command, "UPDATE", 6) == 0 ||
                                 std::strncmp(command, "DELETE", 6) == 0 || std::strncmp(command, "MERGE", 5) == 0;
        if (changesRows) {
            m_changes = QByteArrayView(PQcmdTuples(result)).toLongLong();
            if (command[0] == 'I' && m_changes > 0) {
                m_insertPending = true;
            }
        }
    }
    return result;
}

void PgConnection::discardResults()
{
    while (PGresult* result = receive()) {
        PQclear(result);
    }
}

EngineError PgConnection::errorFrom(const pg_result* result) const
{
    // The connection counts as lost whenever libpq no longer reports it as OK, whatever the result
    // says.
    return errorOf(result, PQstatus(m_connection) != CONNECTION_OK, PQerrorMessage(m_connection), m_password);
}

EngineError PgConnection::connectionError(const char* fallback) const
{
    const bool lost = PQstatus(m_connection) != CONNECTION_OK;
    QString reason = QString::fromUtf8(PQerrorMessage(m_connection));
    if (reason.trimmed().isEmpty()) {
        reason = QString::fromUtf8(fallback);
    }
    // A connection still up means the statement was refused; only a broken one carries the
    // lost-connection state.
    return {lost ? engine_error::ServerUnreachable : engine_error::ServerRefused, stripped(reason, m_password),
            lost ? kLostConnectionState : QString()};
}

// PQexec may run several statements in one text and returns only the last result, so a script
// succeeds or fails by its last statement.
PgResultPtr PgConnection::run(const char* sql, EngineError* error)
{
    settle();
    PgResultPtr result(PQexec(m_connection, sql));
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        if (error) {
            *error = result ? errorFrom(result.get()) : connectionError("The server did not answer.");
        }
        return nullptr;
    }
    return result;
}

std::unique_ptr<Cursor> PgConnection::query(const QString& sql, const QVariantList& params, EngineError* error)
{
    QString translated;
    // Refused before anything is sent, so a second statement never reaches the server.
    if (!pg_sql::translatePlaceholders(sql, &translated, nullptr)) {
        if (error) {
            *error = {engine_error::SeveralStatements,
                      QStringLiteral("The statement text holds more than one statement."), QString()};
        }
        return nullptr;
    }
    settle();
    const BoundParams bound = bind(params);
    // The server keeps a text only up to its first NUL character: such a value is refused, not cut short.
    for (size_t i = 0; i < bound.data.size(); ++i) {
        if (bound.formats[i] == 0 && bound.values[i] && bound.data[i].contains('\0')) {
            if (error) {
                *error = {engine_error::ServerRefused,
                          QStringLiteral("A text holds a NUL character, which the database server cannot store."),
                          QString()};
            }
            return nullptr;
        }
    }
    const QByteArray text = translated.toUtf8();
    // Type 0 leaves the server to infer each text parameter; the final 0 asks for results in text
    // form, which the cursor's readers parse.
    if (!PQsendQueryParams(m_connection, text.constData(), static_cast<int>(params.size()), bound.types.data(),
                           bound.values.data(), bound.lengths.data(), bound.formats.data(), 0)) {
        if (error) {
            *error = connectionError("The statement could not be sent.");
        }
        return nullptr;
    }
    // Set right after sending and before the first result: each row then arrives as its own
    // PGRES_SINGLE_TUPLE result, followed by a TUPLES_OK result that holds none.
    PQsetSingleRowMode(m_connection);
    PgResultPtr first(receive());
    const ExecStatusType status = first ? PQresultStatus(first.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_SINGLE_TUPLE && status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        // The failed statement's remaining results are drained so the connection can take the next
        // one.
        discardResults();
        if (error) {
            *error = first ? errorFrom(first.get()) : connectionError("The server did not answer.");
        }
        return nullptr;
    }
    std::unique_ptr<PgCursor> cursor(new PgCursor(this, std::move(first)));
    // A first row means more may follow, so the connection stays with the cursor until it reads to
    // the end or is settled. A statement without rows is already complete: its results are drained
    // and the cursor keeps only the first.
    if (status == PGRES_SINGLE_TUPLE) {
        m_openCursor = cursor.get();
    } else {
        discardResults();
        cursor->detach();
    }
    return cursor;
}

bool PgConnection::executeScript(const QString& sql, EngineError* error)
{
    // Any statement of a script may have written, whether the last one failed or not.
    if (scriptMayWrite(sql)) {
        ++writesMade;
    }
    // Sent through run(), so unlike query() the text may hold several statements and takes no
    // parameters.
    return run(sql.toUtf8().constData(), error) != nullptr;
}

bool PgConnection::begin(EngineError* error)
{
    settle();
    // 25001 is the state the server itself gives for a BEGIN inside a transaction.
    if (inTransaction()) {
        if (error) {
            *error = {engine_error::ServerRefused, QStringLiteral("A transaction is already open."),
                      QStringLiteral("25001")};
        }
        return false;
    }
    // At serializable level, a transaction that conflicts with another fails with 40001, which
    // errorOf reports as a write conflict.
    if (!run("BEGIN ISOLATION LEVEL SERIALIZABLE", error)) {
        return false;
    }
    m_transactionOpen = true;
    return true;
}

bool PgConnection::commit(EngineError* error)
{
    settle();
    const PGTransactionStatusType status = PQtransactionStatus(m_connection);
    // Cleared first: whatever happens below, the transaction is over as far as inTransaction() is
    // concerned.
    m_transactionOpen = false;
    // PQTRANS_UNKNOWN is what libpq reports for a broken connection.
    if (status == PQTRANS_UNKNOWN) {
        if (error) {
            *error = connectionError("The connection to the server was lost.");
        }
        return false;
    }
    if (status == PQTRANS_INERROR) {
        // A statement failed, so the server will not commit any of it.
        PgResultPtr undone(PQexec(m_connection, "ROLLBACK"));
    }
    // Idle means the server holds no open transaction, and after the rollback above a failed one
    // ends here too.
    if (status != PQTRANS_INTRANS) {
        if (error) {
            *error = {engine_error::NoTransaction,
                      QStringLiteral("The server undid the transaction: a statement in it failed."), QString()};
        }
        return false;
    }
    const PgResultPtr result = run("COMMIT", error);
    if (!result) {
        return false;
    }
    // The server answers COMMIT of a failed transaction with the tag ROLLBACK instead of an error.
    if (std::strcmp(PQcmdStatus(result.get()), "ROLLBACK") == 0) {
        if (error) {
            *error = {engine_error::NoTransaction, QStringLiteral("The server undid the transaction."), QString()};
        }
        return false;
    }
    return true;
}

void PgConnection::rollback()
{
    settle();
    m_transactionOpen = false;
    const PGTransactionStatusType status = PQtransactionStatus(m_connection);
    // ROLLBACK is sent only when a transaction is open or failed; its own result and errors are
    // dropped.
    if (status == PQTRANS_INTRANS || status == PQTRANS_INERROR) {
        PgResultPtr undone(PQexec(m_connection, "ROLLBACK"));
    }
}

bool PgConnection::inTransaction() const
{
    if (PQstatus(m_connection) != CONNECTION_OK) {
        return false;
    }
    // The server's view wins while it is known; only during an active command does the flag set by
    // begin() decide.
    switch (PQtransactionStatus(m_connection)) {
    case PQTRANS_INTRANS:
    case PQTRANS_INERROR:
        return true;
    case PQTRANS_ACTIVE:
        // A cursor still reads; what begin() said holds.
        return m_transactionOpen;
    default:
        return false;
    }
}

quint64 serverWritesMade()
{
    return writesMade;
}

void PgConnection::interrupt()
{
    // The cancel request goes over a connection of its own; the one the statement runs on is left to its thread.
    PGcancel* cancel = PQgetCancel(m_connection);
    // Null when libpq cannot make a cancel object; then nothing is sent.
    if (!cancel) {
        return;
    }
    // libpq writes the reason for a failed cancel request here; it is not read.
    char reason[256];
    PQcancel(cancel, reason, sizeof reason);
    PQfreeCancel(cancel);
}

qint64 PgConnection::lastInsertId() const
{
    // Without a new insert since the last ask, the value saved then is returned without a round
    // trip.
    if (!m_insertPending) {
        return m_lastInsertId;
    }
    settle();
    m_insertPending = false;
    const PGTransactionStatusType status = PQtransactionStatus(m_connection);
    // Only when idle or in a sound transaction can a query run; otherwise the saved value stands.
    if (status != PQTRANS_IDLE && status != PQTRANS_INTRANS) {
        return m_lastInsertId;
    }
    // lastval() fails when no sequence gave a value in this session; inside a transaction a savepoint keeps that
    // failure from undoing the transaction.
    const bool guarded = status == PQTRANS_INTRANS;
    if (guarded) {
        PgResultPtr saved(PQexec(m_connection, "SAVEPOINT dossaro_lastval"));
    }
    PgResultPtr result(PQexec(m_connection, "SELECT lastval()"));
    const bool ok = result && PQresultStatus(result.get()) == PGRES_TUPLES_OK && PQntuples(result.get()) == 1;
    if (ok) {
        m_lastInsertId = QByteArrayView(PQgetvalue(result.get(), 0, 0)).toLongLong();
    }
    if (guarded) {
        PgResultPtr restored(
            PQexec(m_connection, ok ? "RELEASE SAVEPOINT dossaro_lastval" : "ROLLBACK TO SAVEPOINT dossaro_lastval"));
        if (!ok) {
            PgResultPtr released(PQexec(m_connection, "RELEASE SAVEPOINT dossaro_lastval"));
        }
    }
    return m_lastInsertId;
}

PgCursor::PgCursor(PgConnection* connection, PgResultPtr first)
    : m_connection(connection), m_password(connection->m_password)
{
    // Column names and types come from the first result; every later row result of the same
    // statement has the same columns.
    const int columns = PQnfields(first.get());
    for (int column = 0; column < columns; ++column) {
        m_names.push_back(QString::fromUtf8(PQfname(first.get(), column)));
        m_types.push_back(PQftype(first.get(), column));
    }
    m_waiting.push_back(std::move(first));
}

PgCursor::~PgCursor()
{
    // A cursor destroyed before reading to the end drains the remaining results, so the connection
    // can take the next statement.
    if (m_connection) {
        m_connection->discardResults();
        detach();
    }
}

void PgCursor::detach()
{
    // Unregisters only when the connection's open cursor is this one.
    if (m_connection && m_connection->m_openCursor == this) {
        m_connection->m_openCursor = nullptr;
    }
    m_connection = nullptr;
}

// After this, next() reads the buffered results as if they came from the server, and the
// connection is free for other statements.
void PgCursor::takeRest()
{
    if (!m_connection) {
        return;
    }
    while (PGresult* result = m_connection->receive()) {
        m_waiting.emplace_back(result);
    }
    detach();
}

bool PgCursor::next(EngineError* error)
{
    // The previous row is dropped first, so after false every reader reports no value.
    m_row.reset();
    while (!m_ended) {
        if (m_waiting.empty()) {
            if (!m_connection) {
                m_ended = true;
                break;
            }
            PGresult* result = m_connection->receive();
            if (!result) {
                detach();
                m_ended = true;
                break;
            }
            m_waiting.emplace_back(result);
        }
        PgResultPtr result = std::move(m_waiting.front());
        m_waiting.pop_front();
        const ExecStatusType status = PQresultStatus(result.get());
        if (status == PGRES_SINGLE_TUPLE) {
            m_row = std::move(result);
            return true;
        }
        // A TUPLES_OK or COMMAND_OK result carries no row of its own and only marks the end of a
        // statement.
        if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) {
            continue;
        }
        // Judged before the connection is let go, since afterwards the cursor can no longer reach
        // it.
        const bool lost = m_connection && PQstatus(m_connection->m_connection) != CONNECTION_OK;
        if (m_connection) {
            m_connection->discardResults();
            detach();
        }
        if (error) {
            *error = errorOf(result.get(), lost, "", m_password);
        }
        m_waiting.clear();
        m_ended = true;
    }
    return false;
}

QString PgCursor::columnName(int column) const
{
    return column >= 0 && column < columnCount() ? m_names[static_cast<size_t>(column)] : QString();
}

bool PgCursor::hasValue(int column) const
{
    // No current row, a column out of range and a SQL NULL all read as no value.
    return m_row && column >= 0 && column < columnCount() && !PQgetisnull(m_row.get(), 0, column);
}

bool PgCursor::isNull(int column) const
{
    return !hasValue(column);
}

QByteArrayView PgCursor::utf8(int column) const
{
    if (!hasValue(column)) {
        return {};
    }
    return QByteArrayView(PQgetvalue(m_row.get(), 0, column), PQgetlength(m_row.get(), 0, column));
}

// A null or empty value is 0; booleans arrive as "t" or "f". Text that is not an integer, such as
// "2.7", is read as a double and cut to 2.
qint64 PgCursor::integer(int column) const
{
    const QByteArrayView text = utf8(column);
    if (text.isEmpty()) {
        return 0;
    }
    // A non-empty value proves the column index valid, so the type lookup stays in range.
    if (m_types[static_cast<size_t>(column)] == kBoolOid) {
        return text == "t" ? 1 : 0;
    }
    qint64 number = 0;
    if (parsesAsInteger(text, &number)) {
        return number;
    }
    return static_cast<qint64>(text.toDouble());
}

QVariant PgCursor::value(int column) const
{
    if (!hasValue(column)) {
        return {};
    }
    const QByteArrayView text = utf8(column);
    // Values arrive as text: integers of every width become qlonglong, floats a double, and
    // booleans 1 or 0 as on SQLite.
    switch (m_types[static_cast<size_t>(column)]) {
    case kBoolOid:
        return QVariant(qlonglong(text == "t" ? 1 : 0));
    case kInt2Oid:
    case kInt4Oid:
    case kInt8Oid:
    case kOidOid:
        return QVariant(qlonglong(text.toLongLong()));
    case kFloat4Oid:
    case kFloat8Oid:
        return QVariant(text.toDouble());
    case kNumericOid: {
        // A sum of integers is numeric on the server; it stays an integer here, as it is on SQLite.
        qint64 number = 0;
        if (parsesAsInteger(text, &number)) {
            return QVariant(qlonglong(number));
        }
        return QVariant(text.toDouble());
    }
    case kByteaOid: {
        // A bytea value in text form is escaped; PQunescapeBytea gives back the raw bytes in
        // memory that must be freed with PQfreemem.
        size_t length = 0;
        unsigned char* bytes =
            PQunescapeBytea(reinterpret_cast<const unsigned char*>(PQgetvalue(m_row.get(), 0, column)), &length);
        // Unescaping that fails yields an empty byte array rather than no value.
        if (!bytes) {
            return QVariant(QByteArray());
        }
        QByteArray decoded(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(length));
        PQfreemem(bytes);
        return QVariant(decoded);
    }
    default:
        // Every other type, dates and text included, reads as its UTF-8 text.
        return QVariant(QString::fromUtf8(text));
    }
}

} // namespace dossaro
