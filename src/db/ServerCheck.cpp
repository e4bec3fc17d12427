/*
 * Decides whether a server address reaches a filing database this program can use.
 * checkServerConnection opens a connection, reads in one query which filing tables resolve and how
 * many tables there are, then reads the layout version, and sorts the outcome into a kind. A
 * failure at any step goes through connectFailureKind, which maps the SQLSTATE to a kind. resultOf
 * builds every result's text with serverCheckText from the same kind, version and detail the
 * result carries. The connection and cursor are held by unique pointers and close when the check
 * returns.
 */
#include "db/ServerCheck.h"

#include "core/AppInfo.h"
#include "db/DataFileBuilder.h"
#include "db/PgConnection.h"
#include "db/ServerSchema.h"

#include <memory>

namespace dossaro {

namespace {

// The tables of the database's own schemas, the server's catalogues left out; and whether the two tables of a filing
// database are found where the program's statements look for them.
const QString kContentsQuery = QStringLiteral(
    "SELECT to_regclass('schemaversion') IS NOT NULL, to_regclass('records') IS NOT NULL,"
    " (SELECT COUNT(*) FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace"
    "  WHERE c.relkind IN ('r', 'p', 'v', 'm', 'f') AND n.nspname <> 'information_schema'"
    "  AND left(n.nspname, 3) <> 'pg_')");

// Version stays 0 and detail empty for kinds that found no filing database or have nothing to add.
ServerCheckResult resultOf(ServerCheckKind kind, const ServerAddress& address, int version = 0,
                           const QString& detail = {})
{
    return {kind, version, serverCheckText(kind, address, version, detail), detail};
}

} // namespace

ServerCheckKind connectFailureKind(const QString& state, bool needsPassword)
{
    // Checked first, so a missing password is reported as such whatever state came with the
    // failure.
    if (needsPassword) {
        return ServerCheckKind::PasswordNeeded;
    }
    // Class 28 is the server's refusal of the login itself: a wrong password (28P01) or a user that does not exist or
    // may not log in (28000).
    if (state.startsWith(QLatin1String("28"))) {
        return ServerCheckKind::LoginRefused;
    }
    if (state == QLatin1String("3D000")) {
        return ServerCheckKind::DatabaseMissing;
    }
    // No state is the client's own failure (no such host, refused, timed out); class 08 a connection that broke;
    // 57P0x a server shutting down or not yet started.
    if (state.isEmpty() || state.startsWith(QLatin1String("08")) || state.startsWith(QLatin1String("57P0"))) {
        return ServerCheckKind::Unreachable;
    }
    // Any other state, for example 53300 (too many connections), counts as a refusal of this
    // session.
    return ServerCheckKind::Refused;
}

QString serverCheckText(ServerCheckKind kind, const ServerAddress& address, int schemaVersion, const QString& detail)
{
    const QString server = address.display();
    const QString program = appTitle();
    // The detail is wrapped only when present, so an unreachable server with detail "timeout
    // expired" ends "...from this computer. (timeout expired)".
    const QString because = detail.isEmpty() ? QString() : QStringLiteral(" (") + detail + QStringLiteral(")");
    switch (kind) {
    case ServerCheckKind::Ok:
        return QStringLiteral("Connected to the filing database on ") + server +
               QStringLiteral(" (layout version %1).").arg(schemaVersion);
    case ServerCheckKind::Incomplete:
        return QStringLiteral("The server setting is incomplete: it needs the server's host and the name of the "
                              "database.");
    case ServerCheckKind::Unreachable:
        return QStringLiteral("The database server of ") + server +
               QStringLiteral(" could not be reached. Check the host and port, and that the server is running and "
                              "accepts connections from this computer.") +
               because;
    case ServerCheckKind::PasswordNeeded:
        return QStringLiteral("The database server of ") + server + QStringLiteral(" asks for a password.");
    case ServerCheckKind::LoginRefused:
        return QStringLiteral("The database server of ") + server +
               QStringLiteral(" refused the login. Check the user name and the password.");
    case ServerCheckKind::DatabaseMissing:
        return QStringLiteral("The database server has no database named \"") + address.database +
               QStringLiteral("\" (") + server + QStringLiteral(").");
    case ServerCheckKind::Refused:
        return QStringLiteral("The database server of ") + server + QStringLiteral(" refused the connection") +
               because + QStringLiteral(".");
    case ServerCheckKind::EmptyDatabase:
        return QStringLiteral("The database ") + server + QStringLiteral(" is empty: it holds no ") + program +
               QStringLiteral(" filing database yet.");
    case ServerCheckKind::NotDossaro:
        return QStringLiteral("The database ") + server + QStringLiteral(" is not a ") + program +
               QStringLiteral(" filing database: it holds other tables.");
    case ServerCheckKind::SchemaTooNew:
        return QStringLiteral("The filing database on ") + server +
               QStringLiteral(" was made by a newer version of %1 (layout version %2; this version knows up to %3). "
                              "Update %1 on this computer.")
                   .arg(program)
                   .arg(schemaVersion)
                   .arg(data_files::kSchemaVersion);
    }
    // Reached only for a value outside the enumeration, which yields an empty text.
    return {};
}

ServerCheckResult checkServerConnection(const ServerAddress& address, const QString& password)
{
    // No connection is attempted without a host and a database.
    if (!address.isComplete()) {
        return resultOf(ServerCheckKind::Incomplete, address);
    }
    EngineError error;
    PgConnectFailure failure;
    const std::unique_ptr<Connection> connection = openPgConnection(address.conninfo(password), &error, &failure);
    if (!connection) {
        // The failure carries the server's SQLSTATE and whether a password was asked for; the
        // error's description becomes the shown detail.
        return resultOf(connectFailureKind(failure.state, failure.needsPassword), address, 0, error.description);
    }
    const std::unique_ptr<Cursor> contents = connection->query(kContentsQuery, {}, &error);
    // The login has already succeeded here, so a failed query or a missing row is classified from
    // its state alone, with no password request.
    if (!contents || !contents->next(&error)) {
        return resultOf(connectFailureKind(error.state, false), address, 0, error.description);
    }
    // Columns 0 and 1 are the to_regclass tests, taken as true when nonzero; column 2 is the count
    // of tables outside the catalogues.
    const bool hasVersion = contents->integer(0) != 0;
    const bool hasRecords = contents->integer(1) != 0;
    const qint64 tables = contents->integer(2);
    // Tested before the filing tables, so an empty database is reported as empty, never as one
    // holding other tables.
    if (tables == 0) {
        return resultOf(ServerCheckKind::EmptyDatabase, address);
    }
    // There are tables, but not both that a filing database has.
    if (!hasVersion || !hasRecords) {
        return resultOf(ServerCheckKind::NotDossaro, address);
    }
    const int version = server_schema::serverSchemaVersion(*connection, &error);
    // The error is tested rather than the version, so a failed read is classified by its state
    // instead of passing as a version of 0.
    if (error.isError()) {
        return resultOf(connectFailureKind(error.state, false), address, 0, error.description);
    }
    // A readable version of 0 or less counts as no filing database.
    if (version <= 0) {
        return resultOf(ServerCheckKind::NotDossaro, address);
    }
    // A version above the one this build knows, such as 7 against 5, is too new; an equal or lower
    // version is Ok.
    if (version > data_files::kSchemaVersion) {
        return resultOf(ServerCheckKind::SchemaTooNew, address, version);
    }
    return resultOf(ServerCheckKind::Ok, address, version);
}

} // namespace dossaro
