#pragma once

#include "db/FilingServer.h"

#include <QString>

// Whether a server address leads to a filing database this program can use, and if not, why: what a person must
// change (the address, the password, the server itself) follows from the kind. The texts name the server by its
// display form, never with a password.
namespace dossaro {

enum class ServerCheckKind {
    Ok,
    Incomplete,      // the address lacks its host or database
    Unreachable,     // no server answered: refused, unknown host, timed out, gone
    PasswordNeeded,  // the server asks for a password and none was given
    LoginRefused,    // wrong password, unknown user, or logins refused to this user
    DatabaseMissing, // the server has no database of that name
    Refused,         // the server refused the session for another reason (too many connections, starting up)
    EmptyDatabase,   // a database without any table: a filing database can be put there
    NotDossaro,      // a database holding other tables
    SchemaTooNew,    // made by a newer version of the program
};

struct ServerCheckResult
{
    ServerCheckKind kind = ServerCheckKind::Unreachable;
    int schemaVersion = 0; // of a filing database found (Ok, SchemaTooNew)
    QString text;          // the user's text
    QString detail;        // the server's or the client's own words, password removed

    bool isOk() const { return kind == ServerCheckKind::Ok; }
};

// Connects with `password` (empty: the client's own means, such as the password file), looks at what the database
// holds and closes again.
ServerCheckResult checkServerConnection(const ServerAddress& address, const QString& password);

// The kind of a connection attempt that failed: the server's SQLSTATE (empty when no server answered) and whether
// the server asked for a password that was not given.
ServerCheckKind connectFailureKind(const QString& state, bool needsPassword);

// The user's text for a kind; `detail` is added where it helps (an unreachable server, another refusal).
QString serverCheckText(ServerCheckKind kind, const ServerAddress& address, int schemaVersion = 0,
                        const QString& detail = {});

} // namespace dossaro
