/*
 * Converts between the Database Connection window's typed fields and a chosen place, saves that
 * choice, builds window titles, and runs the server check at start. connectionFieldsFor and
 * connectionChoiceFrom work in opposite directions between the fields and an optional
 * ServerAddress. useConnection stores the chosen place for later runs and drops any place set for
 * this run alone. checkServerAtStart loops over filingServer(): it checks the place, may ask once
 * for a password, and offers the connection window until the place works, the file is chosen, or
 * the user ends the program.
 */
#include "maintenance/ServerConnection.h"

#include "core/AppInfo.h"
#include "core/MessageService.h"
#include "core/WaitCursor.h"
#include "db/DatabaseAccess.h"

namespace dossaro {

ConnectionFields connectionFieldsFor(const std::optional<ServerAddress>& place)
{
    // A default ConnectionFields has server false and port 5432, and stands for this computer's
    // file.
    ConnectionFields fields;
    if (place) {
        fields.server = true;
        fields.host = place->host;
        // A stored port outside 1..65535 is shown as 5432: a saved port of 0 or 70000 both show
        // 5432.
        fields.port = place->port > 0 && place->port < 65536 ? place->port : 5432;
        fields.database = place->database;
        fields.user = place->user;
    }
    return fields;
}

ConnectionChoice connectionChoiceFrom(const ConnectionFields& fields)
{
    ConnectionChoice choice;
    // With the server box unchecked, the choice has no server and an empty problem, which means
    // the local file.
    if (!fields.server) {
        return choice;
    }
    ServerAddress address;
    address.host = fields.host.trimmed();
    address.port = fields.port;
    address.database = fields.database.trimmed();
    address.user = fields.user.trimmed();
    // The checks run in the order host, database, port, so only the first thing missing is
    // reported.
    if (address.host.isEmpty()) {
        choice.problem = QStringLiteral("Enter the server's host: its name, its address, or the folder of its socket.");
    } else if (address.database.isEmpty()) {
        choice.problem = QStringLiteral("Enter the name of the database on the server.");
    } else if (address.port < 1 || address.port > 65535) {
        choice.problem = QStringLiteral("Enter a port from 1 to 65535.");
    }
    // The address is kept even when a problem was set, so a caller must look at `problem` before
    // using `server`.
    choice.server = address;
    return choice;
}

bool useConnection(const std::optional<ServerAddress>& server, const QString& password)
{
    // The current setting is read first so that a failed save can put it back.
    const std::optional<ServerAddress> before = savedFilingServer();
    if (!saveFilingServer(server)) {
        // Half a server setting would name a place nobody chose.
        saveFilingServer(before);
        return false;
    }
    // Clears the place set for this run alone, so the choice just saved is the one this run uses.
    setFilingServerForThisRun(std::nullopt);
    // Only a server keeps the password; choosing the file stores an empty one.
    setServerPassword(server ? password : QString());
    return true;
}

QString placeTitle(const std::optional<ServerAddress>& server)
{
    return server ? appTitle() + QStringLiteral(" - ") + server->display() : appTitle();
}

QString serverStartTitle()
{
    return appTitle() + QStringLiteral(" - Database Connection");
}

ServerStart checkServerAtStart(const ServerStartHooks& hooks)
{
    const auto check = hooks.check ? hooks.check : &checkServerConnection;
    bool prompted = false;
    for (;;) {
        // The place is read again on each pass because the connection window may have changed it;
        // if the window chose the file, the next pass answers LocalFile.
        const std::optional<ServerAddress> server = filingServer();
        if (!server) {
            return ServerStart::LocalFile;
        }
        WaitCursor busy;
        ServerCheckResult result = check(*server, serverPassword());
        // The wait cursor is dropped before any prompt or message, so it does not show over them.
        busy.release();
        // `prompted` allows one password prompt per place. If the prompt is cancelled, the result
        // stays PasswordNeeded and falls through to the failure question below.
        if (result.kind == ServerCheckKind::PasswordNeeded && !prompted && hooks.askPassword) {
            prompted = true;
            if (const std::optional<QString> password = hooks.askPassword(result.text)) {
                setServerPassword(*password);
                WaitCursor again;
                result = check(*server, *password);
            }
        }
        if (result.isOk()) {
            return ServerStart::Server;
        }
        const QString question = result.text + kCrLf + kCrLf +
                                 QStringLiteral("Do you want to change the database connection now?") + kCrLf +
                                 QStringLiteral("(No ends the program.)");
        // Answering No, or having no window hook, ends the program rather than looping on a place
        // that fails.
        if (showMessage(serverStartTitle(), question, MessageIcon::Warning, MessageButtons::YesNo) !=
                MessageAnswer::Yes ||
            !hooks.showConnectionWindow) {
            return ServerStart::Exit;
        }
        // A place chosen anew may ask for its own password.
        if (hooks.showConnectionWindow()) {
            prompted = false;
        }
    }
}

} // namespace dossaro
