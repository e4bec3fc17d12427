// The migration into a filing database on a server: the rows go to the server, the program folder's files stay as
// they were, and each folder owner becomes a login of the server where the migrating login may make one.
#include "core/Settings.h"
#include "db/Database.h"
#include "db/DatabaseAccess.h"
#include "db/PgConnection.h"
#include "db/ServerSchema.h"
#include "maintenance/Migration.h"
#include "support/PgTestServer.h"
#include "support/TestProgramFolder.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace dossaro;
using namespace dossaro::test;

namespace {

QByteArray fileHash(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// A previous version's program folder whose folders.mdb is an SQLite file with the old Records table; each path
// "owner/cabinet" in the old stored form.
bool writeOldFolder(const QString& folder, const QStringList& paths)
{
    auto db = Database::openFile(QDir(folder).filePath(kOldDataFileName), true, false, nullptr);
    if (!db || !db->execute(QStringLiteral("CREATE TABLE Records (Folder_Owner TEXT, File_Cabinet TEXT, Hanging_Folder "
                                           "TEXT, File_Folder TEXT, Document TEXT, Active_Document TEXT, "
                                           "Document_Date TEXT, Comments TEXT)"))) {
        return false;
    }
    for (const QString& path : paths) {
        if (!db->execute(QStringLiteral("INSERT INTO Records (Folder_Owner, File_Cabinet) VALUES (?, ?)"),
                         {path.section(QLatin1Char('/'), 0, 0), path.section(QLatin1Char('/'), 1, 1)})) {
            return false;
        }
    }
    return true;
}

} // namespace

class TestServerMigration : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_folder = std::make_unique<TestProgramFolder>();
        PG_CREATE_SCRATCH(m_scratch);
        EngineError error;
        const std::unique_ptr<Connection> connection = m_scratch.open(&error);
        QVERIFY2(connection && server_schema::createServerSchema(*connection, &error), qPrintable(error.description));
        // Role names are the whole server's: this run's own, and quoting that a name cannot escape.
        const QString run = QString::number(QCoreApplication::applicationPid());
        m_owners = QStringList{QStringLiteral("Ann") + run, QStringLiteral("Eve\" O'Hara; DROP ROLE x ") + run,
                               QStringLiteral("bob") + run};
        m_stored = QStringList{m_owners[0] + QStringLiteral("/Tax"),
                               QStringLiteral("Eve\" O& Chr(39) &Hara; DROP ROLE x ") + run + QStringLiteral("/Home"),
                               m_owners[2] + QStringLiteral("/Car")};
        m_old = std::make_unique<QTemporaryDir>();
        QVERIFY(writeOldFolder(m_old->path(), m_stored));
        m_fileBefore = fileHash(m_folder->databasePath());
        m_storeBefore = fileHash(m_folder->workgroupPath());
        QVERIFY(!m_fileBefore.isEmpty() && !m_storeBefore.isEmpty());
    }
    void cleanup()
    {
        setFilingServerForThisRun(std::nullopt);
        m_scratch.drop();
        if (const std::unique_ptr<Connection> server = openPgConnection(pgServerConninfo(), nullptr)) {
            for (const QString& role : m_owners + m_clerk) {
                const std::unique_ptr<Cursor> drop =
                    server->query(QStringLiteral("SELECT format('DROP ROLE IF EXISTS %I', ?::text)"), {role}, nullptr);
                if (drop && drop->next(nullptr)) {
                    server->executeScript(drop->value(0).toString(), nullptr);
                }
            }
        }
        m_owners.clear();
        m_clerk.clear();
        m_folder.reset();
    }

    void aLoginThatMayMakeRolesMakesOnePerOwner();
    void aLoginThatMayNotNamesTheRolesOnce();

private:
    void checkRowsOnTheServerAndFilesUntouched()
    {
        QCOMPARE(m_scratch.scalar(QStringLiteral("SELECT COUNT(*) FROM Records WHERE File_Cabinet IS NOT NULL"))
                     .toLongLong(),
                 3);
        QCOMPARE(fileHash(m_folder->databasePath()), m_fileBefore);
        QCOMPARE(fileHash(m_folder->workgroupPath()), m_storeBefore);
    }
    // The owners that are logins of the server, members of the database owner's role, without a password yet.
    QStringList loginsOfTheOwners() const
    {
        QStringList logins;
        for (const QString& owner : m_owners) {
            const QVariant found = m_scratch.scalar(
                QStringLiteral("SELECT a.rolname FROM pg_authid a WHERE a.rolname = ? AND a.rolcanlogin"
                               " AND a.rolpassword IS NULL AND pg_has_role(a.oid, (SELECT datdba FROM pg_database"
                               " WHERE datname = current_database()), 'MEMBER')"),
                {owner});
            if (found.isValid()) {
                logins << found.toString();
            }
        }
        return logins;
    }

    std::unique_ptr<TestProgramFolder> m_folder;
    PgScratchDatabase m_scratch;
    std::unique_ptr<QTemporaryDir> m_old;
    QStringList m_owners;
    QStringList m_stored;
    QStringList m_clerk;
    QByteArray m_fileBefore;
    QByteArray m_storeBefore;
};

void TestServerMigration::aLoginThatMayMakeRolesMakesOnePerOwner()
{
    setFilingServerForThisRun(m_scratch.address());
    const MigrationResult result = MigrateData(m_old->path());
    QVERIFY2(result.ok, qPrintable(result.message));
    QCOMPARE(result.accountFailures, QStringList{});
    checkRowsOnTheServerAndFilesUntouched();
    QCOMPARE(loginsOfTheOwners(), m_owners);
    // The migration's shared password is no server password: each login waits for the administrator to give it one.
    QVERIFY(m_scratch.scalar(QStringLiteral("SELECT rolpassword FROM pg_authid WHERE rolname = ?"), {m_owners[0]})
                .isNull());
    QVERIFY(m_scratch.scalar(QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = 'x'")).isNull());

    // A second run finds the logins made: no failure, no second role.
    const MigrationResult again = MigrateData(m_old->path());
    QVERIFY2(again.ok, qPrintable(again.message));
    QCOMPARE(again.accountFailures, QStringList{});
}

void TestServerMigration::aLoginThatMayNotNamesTheRolesOnce()
{
    // The database's owner, as an office's administrator would make it: it may change the table, not make roles.
    m_clerk = QStringList{QStringLiteral("dossaro_clerk_%1").arg(QCoreApplication::applicationPid())};
    QVERIFY(m_scratch.open()->executeScript(
        QStringLiteral("DROP ROLE IF EXISTS %1; CREATE ROLE %1 LOGIN; ALTER DATABASE %2 OWNER TO %1;"
                       " ALTER TABLE Records OWNER TO %1; ALTER TABLE SchemaVersion OWNER TO %1;"
                       " ALTER TABLE Trash OWNER TO %1; ALTER TABLE Trash_Records OWNER TO %1;"
                       " ALTER TABLE Tree_Paths OWNER TO %1;"
                       " GRANT ALL ON SCHEMA public TO %1")
            .arg(m_clerk[0], m_scratch.name()),
        nullptr));
    ServerAddress clerk = m_scratch.address();
    clerk.user = m_clerk[0];
    setFilingServerForThisRun(clerk);
    const MigrationResult result = MigrateData(m_old->path());
    QVERIFY2(result.ok, qPrintable(result.message));
    checkRowsOnTheServerAndFilesUntouched();
    QCOMPARE(loginsOfTheOwners(), QStringList{});
    QCOMPARE(result.accountFailures.size(), 1);
    const QString text = result.accountFailures.first();
    QVERIFY2(text.startsWith(QStringLiteral("Error: %1-").arg(engine_error::ServerRefused)), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("administrator")), qPrintable(text));
    QVERIFY2(text.contains(m_clerk[0]), qPrintable(text));
    for (const QString& owner : std::as_const(m_owners)) {
        QVERIFY2(text.contains(owner), qPrintable(owner));
    }
}

QTEST_MAIN(TestServerMigration)
#include "TestServerMigration.moc"
