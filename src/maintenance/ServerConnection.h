#pragma once

#include "db/FilingServer.h"
#include "db/ServerCheck.h"

#include <QString>

#include <functional>
#include <optional>

// Choosing where the filing database lives, and making sure at start that a chosen server can be used: the rules
// behind the Database Connection window and the start's server check, without a window.
namespace dossaro {

// The Database Connection window's fields as typed.
struct ConnectionFields
{
    bool server = false;
    QString host;
    int port = 5432;
    QString database;
    QString user;

    bool operator==(const ConnectionFields&) const = default;
};

// What the fields choose: this computer's file, or a server; `problem` says what a server still lacks.
struct ConnectionChoice
{
    std::optional<ServerAddress> server;
    QString problem;
};

// The fields showing `place` (nullopt: this computer's file); a server's fields stay as they were for the file.
ConnectionFields connectionFieldsFor(const std::optional<ServerAddress>& place);
ConnectionChoice connectionChoiceFrom(const ConnectionFields& fields);

// Saves the choice for the runs to come and makes it this run's as well (a server given with --server gives way to
// it), with `password` kept for this run; a choice of the file forgets the password. False when the settings could
// not be written: then nothing changed.
bool useConnection(const std::optional<ServerAddress>& server, const QString& password);

// "Dossaro - user@host:port/database" on a server, the program title alone on this computer's file.
QString placeTitle(const std::optional<ServerAddress>& server);

// The title of the start's messages about the server.
QString serverStartTitle();

struct ServerStartHooks
{
    // checkServerConnection when unset.
    std::function<ServerCheckResult(const ServerAddress&, const QString& password)> check;
    // The password prompt, with the server's text: the typed password, nullopt when the prompt was cancelled.
    std::function<std::optional<QString>(const QString& text)> askPassword;
    // The Database Connection window: true when the user chose a place with OK.
    std::function<bool()> showConnectionWindow;
};

enum class ServerStart { LocalFile, Server, Exit };

// The start's check of the place in use. On this computer's file it answers LocalFile at once. On a server that asks
// for a password it asks once and keeps the typed password for the run. Any other failure is told, naming the server,
// with the offer to change the connection (the window; the check runs again on what it leaves) or to end the
// program: a wrong setting never locks the user out.
ServerStart checkServerAtStart(const ServerStartHooks& hooks);

} // namespace dossaro
