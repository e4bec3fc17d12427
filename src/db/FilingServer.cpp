#include "db/FilingServer.h"

#include "core/Settings.h"

#include <QUrl>
#include <QUrlQuery>

namespace dossaro {

namespace {

const QString kLocationSetting = QStringLiteral("DatabaseLocation");
const QString kHostSetting = QStringLiteral("DatabaseServerHost");
const QString kPortSetting = QStringLiteral("DatabaseServerPort");
const QString kNameSetting = QStringLiteral("DatabaseServerDatabase");
const QString kUserSetting = QStringLiteral("DatabaseServerUser");
const QString kServerLocation = QStringLiteral("Server");
const QString kFileLocation = QStringLiteral("File");

// Made on first use and kept until the program ends; while it is empty, the settings decide the
// server.
std::optional<ServerAddress>& runServer()
{
    static std::optional<ServerAddress> server;
    return server;
}

QString& runPassword()
{
    static QString password;
    return password;
}

// Escapes backslashes before quotes, so the backslashes added for quotes are not doubled again:
// a'b\c becomes 'a\'b\\c'.
QString quoted(const QString& value)
{
    QString text = value;
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// Stores the message only when the caller asked for one.
bool fail(QString* problem, const QString& text)
{
    if (problem) {
        *problem = text;
    }
    return false;
}

} // namespace

// Host, port and database are always written; user and password only when not empty, so the client
// library falls back to its own defaults for them.
QString ServerAddress::conninfo(const QString& password) const
{
    QString text = QStringLiteral("host=") + quoted(host) + QStringLiteral(" port=") + QString::number(port) +
                   QStringLiteral(" dbname=") + quoted(database);
    if (!user.isEmpty()) {
        text += QStringLiteral(" user=") + quoted(user);
    }
    if (!password.isEmpty()) {
        text += QStringLiteral(" password=") + quoted(password);
    }
    // A server that does not answer within this time is reported as unreachable rather than freezing the window.
    return text + QStringLiteral(" connect_timeout=10 application_name='Dossaro'");
}

QString ServerAddress::display() const
{
    // A host that starts with a slash is a socket folder and is shown without a port. Otherwise
    // the result reads like clerk@office-server:5432/dossaro.
    const QString where = host.startsWith(QLatin1Char('/')) ? host : host + QLatin1Char(':') + QString::number(port);
    return (user.isEmpty() ? QString() : user + QLatin1Char('@')) + where + QLatin1Char('/') + database;
}

std::optional<ServerAddress> ServerAddress::fromUri(const QString& uri, QString* problem)
{
    const QString trimmed = uri.trimmed();
    QString rest;
    for (const QString& scheme : {QStringLiteral("postgresql://"), QStringLiteral("postgres://")}) {
        if (trimmed.startsWith(scheme, Qt::CaseInsensitive)) {
            rest = trimmed.mid(scheme.size());
        }
    }
    // rest stays null only when neither scheme matched.
    if (rest.isNull()) {
        fail(problem, QStringLiteral("A server address starts with postgresql://."));
        return std::nullopt;
    }
    QString query;
    // The query is cut off first and the path next, so a '/' or '@' inside them cannot split the
    // host part.
    if (const qsizetype mark = rest.indexOf(QLatin1Char('?')); mark >= 0) {
        query = rest.mid(mark + 1);
        rest.truncate(mark);
    }
    QString path;
    if (const qsizetype slash = rest.indexOf(QLatin1Char('/')); slash >= 0) {
        path = rest.mid(slash + 1);
        rest.truncate(slash);
    }
    ServerAddress address;
    // The user info ends at the last '@'. Any ':' in it marks a password, which is refused rather
    // than dropped silently.
    if (const qsizetype at = rest.lastIndexOf(QLatin1Char('@')); at >= 0) {
        const QString userInfo = rest.left(at);
        rest = rest.mid(at + 1);
        if (userInfo.contains(QLatin1Char(':'))) {
            fail(problem, QStringLiteral("A server address must not hold a password: it would be seen by others. "
                                         "Use the password file or type it when asked."));
            return std::nullopt;
        }
        address.user = QUrl::fromPercentEncoding(userInfo.toUtf8());
    }
    QString portText;
    // A bracketed host is a literal address with colons of its own, so the port is read only after
    // the closing bracket: [::1]:6543 gives host ::1 and port 6543.
    if (rest.startsWith(QLatin1Char('['))) {
        const qsizetype close = rest.indexOf(QLatin1Char(']'));
        address.host = rest.mid(1, close - 1);
        portText = close >= 0 && rest.mid(close + 1).startsWith(QLatin1Char(':')) ? rest.mid(close + 2) : QString();
    } else {
        // Otherwise the last colon separates the port: office-server:5433 gives host office-server
        // and port 5433.
        const qsizetype colon = rest.lastIndexOf(QLatin1Char(':'));
        address.host = QUrl::fromPercentEncoding((colon >= 0 ? rest.left(colon) : rest).toUtf8());
        portText = colon >= 0 ? rest.mid(colon + 1) : QString();
    }
    address.database = QUrl::fromPercentEncoding(path.toUtf8());
    const QUrlQuery options(query);
    // Query items are applied after the address parts, so a host, port, dbname or user given there
    // overrides the one before it.
    for (const auto& [key, value] : options.queryItems(QUrl::FullyDecoded)) {
        if (key == QLatin1String("host")) {
            address.host = value;
        } else if (key == QLatin1String("port")) {
            portText = value;
        } else if (key == QLatin1String("dbname")) {
            address.database = value;
        } else if (key == QLatin1String("user")) {
            address.user = value;
        } else if (key == QLatin1String("password")) {
            fail(problem, QStringLiteral("A server address must not hold a password: it would be seen by others. "
                                         "Use the password file or type it when asked."));
            return std::nullopt;
        }
    }
    // With no port text the default 5432 stays. Text that is not a number becomes 0, which
    // isComplete refuses.
    if (!portText.isEmpty()) {
        bool ok = false;
        address.port = portText.toInt(&ok);
        if (!ok) {
            address.port = 0;
        }
    }
    if (!address.isComplete()) {
        fail(problem, QStringLiteral("A server address names a host, a port from 1 to 65535 and a database, "
                                     "e.g. postgresql://office-server/dossaro."));
        return std::nullopt;
    }
    return address;
}

std::optional<ServerAddress> filingServer()
{
    return runServer() ? runServer() : savedFilingServer();
}

void setFilingServerForThisRun(const std::optional<ServerAddress>& server)
{
    runServer() = server;
}

std::optional<ServerAddress> savedFilingServer()
{
    // Any location other than Server, letter case aside, means the program folder's file.
    if (readSetting(kLocationSetting).compare(kServerLocation, Qt::CaseInsensitive) != 0) {
        return std::nullopt;
    }
    ServerAddress address;
    address.host = readSetting(kHostSetting);
    bool ok = false;
    address.port = readSetting(kPortSetting).toInt(&ok);
    // A missing or non-numeric port setting falls back to 5432.
    if (!ok) {
        address.port = 5432;
    }
    address.database = readSetting(kNameSetting);
    address.user = readSetting(kUserSetting);
    // An incomplete server setting is still the user's choice of a server: the open says what is missing,
    // rather than falling back to the local file unseen.
    return address;
}

bool saveFilingServer(const std::optional<ServerAddress>& server)
{
    // Choosing the file writes only the location, so the server fields saved earlier are kept for
    // a later switch back.
    if (!server) {
        return writeSetting(kLocationSetting, kFileLocation) == 0;
    }
    // The writes stop at the first failure, and the location is written last, so it names the
    // server only once every server field is stored.
    return writeSetting(kHostSetting, server->host) == 0 &&
           writeSetting(kPortSetting, QString::number(server->port)) == 0 &&
           writeSetting(kNameSetting, server->database) == 0 && writeSetting(kUserSetting, server->user) == 0 &&
           writeSetting(kLocationSetting, kServerLocation) == 0;
}

QString serverPassword()
{
    return runPassword();
}

void setServerPassword(const QString& password)
{
    // Held in memory only; nothing here writes it to the settings.
    runPassword() = password;
}

} // namespace dossaro
