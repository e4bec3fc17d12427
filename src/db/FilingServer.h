#pragma once

#include <QString>

#include <optional>

// Where the filing database lives: the program folder's file (the default) or a database server that an office
// shares. Nothing outside db learns more than this: the operations themselves do not change.
namespace dossaro {

// A server database as the settings name it. The password is never part of it: it comes from the server
// client's own means (password file, service file) or from a prompt, and lives in memory for one run.
struct ServerAddress
{
    QString host; // a name, an address, or a folder holding the server's Unix socket
    int port = 5432;
    QString database;
    QString user; // empty: the login name of the account

    bool isComplete() const { return !host.isEmpty() && !database.isEmpty() && port > 0 && port < 65536; }
    // The client library's connection text: each value quoted, so that no value can add a key of its own.
    QString conninfo(const QString& password = {}) const;
    // "user@host:port/database", for messages and titles.
    QString display() const;
    // A postgresql:// or postgres:// URI (as given with --server). A password in it is refused: it would
    // stay in the shell's history and the process list.
    static std::optional<ServerAddress> fromUri(const QString& uri, QString* problem = nullptr);

    bool operator==(const ServerAddress&) const = default;
};

// The server in use, if any: the one given for this run, else the one the settings name.
std::optional<ServerAddress> filingServer();
// --server: a server for this run only, not saved. nullopt: this run uses the settings again.
void setFilingServerForThisRun(const std::optional<ServerAddress>& server);
// What the settings name (nullopt: the program folder's file), and storing the choice.
std::optional<ServerAddress> savedFilingServer();
bool saveFilingServer(const std::optional<ServerAddress>& server);

// The password typed at a prompt, kept for the rest of the run only.
QString serverPassword();
void setServerPassword(const QString& password);

} // namespace dossaro
