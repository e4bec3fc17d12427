/*
 * Creates, reaches and drops per-test PostgreSQL databases on the test server, whose superuser
 * connection text is read from the conninfo file in the folder named by DOSSARO_PG_SERVER. Every
 * admin step opens a fresh connection from that text. create() makes a uniquely named database and
 * remembers its name, which conninfo(), open(), address() and scalar() then use. drop(), also run
 * by the destructor, removes it.
 */
#include "support/PgTestServer.h"

#include "db/PgConnection.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace dossaro::test {

namespace {

// Shared by all scratch databases in the process, so two made in one run get different suffixes.
QAtomicInt scratchCount;

std::unique_ptr<Connection> openAdmin(EngineError* error)
{
    return openPgConnection(pgServerConninfo(), error);
}

} // namespace

QString pgServerConninfo()
{
    const QString folder = qEnvironmentVariable("DOSSARO_PG_SERVER");
    if (folder.isEmpty()) {
        return {};
    }
    QFile file(QDir(folder).filePath(QStringLiteral("conninfo")));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll()).trimmed();
}

bool pgServerRequired()
{
    return qEnvironmentVariable("DOSSARO_REQUIRE_SERVER") == QLatin1String("1");
}

PgScratchDatabase::~PgScratchDatabase()
{
    drop();
}

QString PgScratchDatabase::create()
{
    // A database made earlier by this object is dropped first, so calling create() twice leaves
    // only the newest.
    drop();
    if (pgServerConninfo().isEmpty()) {
        return QStringLiteral("no test server: DOSSARO_PG_SERVER names no folder with a conninfo file");
    }
    EngineError error;
    const std::unique_ptr<Connection> admin = openAdmin(&error);
    if (!admin) {
        return QStringLiteral("test server unreachable: ") + error.description;
    }
    // The process id and the counter keep names apart across test processes and within one; for
    // example, process 4242's third database is dossaro_test_4242_2.
    const QString name = QStringLiteral("dossaro_test_%1_%2")
                             .arg(QCoreApplication::applicationPid())
                             .arg(scratchCount.fetchAndAddRelaxed(1));
    // Names made here alone, so quoting is not needed.
    if (!admin->executeScript(QStringLiteral("CREATE DATABASE ") + name + QStringLiteral(" TEMPLATE template0"),
                              &error)) {
        return QStringLiteral("cannot create a scratch database: ") + error.description;
    }
    m_name = name;
    return {};
}

void PgScratchDatabase::drop()
{
    if (m_name.isEmpty()) {
        return;
    }
    // Errors are ignored here: an unreachable server only leaves the database behind, and the name
    // is cleared regardless.
    if (const std::unique_ptr<Connection> admin = openAdmin(nullptr)) {
        admin->executeScript(QStringLiteral("DROP DATABASE IF EXISTS ") + m_name + QStringLiteral(" WITH (FORCE)"),
                             nullptr);
    }
    m_name.clear();
}

QString PgScratchDatabase::conninfo(const QString& extra) const
{
    // Of two settings of one keyword, libpq takes the last.
    QString info = pgServerConninfo() + QStringLiteral(" dbname=") + m_name;
    if (!extra.isEmpty()) {
        info += QLatin1Char(' ') + extra;
    }
    return info;
}

std::unique_ptr<Connection> PgScratchDatabase::open(EngineError* error) const
{
    return openPgConnection(conninfo(), error);
}

ServerAddress PgScratchDatabase::address() const
{
    ServerAddress address;
    address.database = m_name;
    // The conninfo file holds plain key=value pairs, none quoted.
    for (const QString& pair : pgServerConninfo().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString key = pair.section(QLatin1Char('='), 0, 0);
        const QString value = pair.section(QLatin1Char('='), 1);
        if (key == QLatin1String("host")) {
            address.host = value;
        } else if (key == QLatin1String("port")) {
            address.port = value.toInt();
        } else if (key == QLatin1String("user")) {
            address.user = value;
        }
    }
    return address;
}

QVariant PgScratchDatabase::scalar(const QString& sql, const QVariantList& params) const
{
    const std::unique_ptr<Connection> connection = open();
    if (!connection) {
        return {};
    }
    const std::unique_ptr<Cursor> cursor = connection->query(sql, params, nullptr);
    if (!cursor || !cursor->next(nullptr)) {
        return {};
    }
    return cursor->value(0);
}

} // namespace dossaro::test
