// What checkServerConnection finds on the throw-away test server: each kind of database and each kind of failure,
// the texts naming the server and never the password; and the classification of failed attempts by SQLSTATE.
#include "db/DataFileBuilder.h"
#include "db/PgConnection.h"
#include "db/ServerCheck.h"
#include "db/ServerSchema.h"
#include "support/PgTestServer.h"

#include <QCoreApplication>
#include <QtTest>

#include <functional>

// Registers ServerCheckKind, so it can be used as a QTest data column and read back with QFETCH.
Q_DECLARE_METATYPE(dossaro::ServerCheckKind)

using namespace dossaro;
using dossaro::test::PgScratchDatabase;

namespace {

// The test server's socket folder and superuser, from its "key=value" text (no value there holds a blank).
ServerAddress testServer(const QString& database)
{
    // Any field that the connection text does not name keeps ServerAddress's default.
    ServerAddress address;
    // Splitting on blanks yields one key=value pair per part, and the empty parts left by doubled
    // blanks are dropped.
    for (const QString& pair : test::pgServerConninfo().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString key = pair.section(QLatin1Char('='), 0, 0);
        // Taking the sections from the second one onward keeps any '=' that belongs to the value.
        const QString value = pair.section(QLatin1Char('='), 1);
        if (key == QLatin1String("host")) {
            address.host = value;
        } else if (key == QLatin1String("user")) {
            address.user = value;
        } else if (key == QLatin1String("port")) {
            // If the port is not a number, toInt gives 0.
            address.port = value.toInt();
        }
    }
    // The database never comes from the connection text; the caller chooses it.
    address.database = database;
    return address;
}

bool run(const PgScratchDatabase& scratch, const QString& sql)
{
    // Runs sql as a script on a new connection to the scratch database. On failure, the statement
    // and the engine's description go to the test log and the function returns false, so the
    // QVERIFY at the call site shows why.
    EngineError error;
    const std::unique_ptr<Connection> connection = scratch.open(&error);
    if (!connection || !connection->executeScript(sql, &error)) {
        qWarning("%s: %s", qPrintable(sql), qPrintable(error.description));
        return false;
    }
    return true;
}

// Replaces the server's login rules and has it read them again; the server writes the file itself, as the only user
// that may.
bool writeLoginRules(Connection& admin, const QString& rules)
{
    // Stores the rules as a large object made from their UTF-8 bytes. The text is passed as a
    // bound parameter, so quotes in it need no escaping.
    const std::unique_ptr<Cursor> made =
        admin.query(QStringLiteral("SELECT lo_from_bytea(0, convert_to(?, 'UTF8'))"), {rules}, nullptr);
    if (!made || !made->next(nullptr)) {
        return false;
    }
    // The new object's id is needed for both the export and the unlink.
    const qint64 object = made->integer(0);
    bool written = false;
    // Writes the object's bytes over the file named by the server's hba_file setting.
    if (const std::unique_ptr<Cursor> exported =
            admin.query(QStringLiteral("SELECT lo_export(?, current_setting('hba_file'))"), {object}, nullptr)) {
        written = exported->next(nullptr);
    }
    // The object is unlinked whether or not the export worked.
    admin.query(QStringLiteral("SELECT lo_unlink(?)"), {object}, nullptr);
    // The server is told to reload only after the file was written. Otherwise it keeps its current
    // rules and the function returns false.
    return written && admin.query(QStringLiteral("SELECT pg_reload_conf()"), {}, nullptr) != nullptr;
}

} // namespace

// Each test gets its own scratch database. The server's original login rules are put back once,
// after all the tests.
class TestServerCheck : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { PG_CREATE_SCRATCH(m_scratch); }
    void cleanup() { m_scratch.drop(); }
    // Runs after the last test, so rules changed by passwordLogin are restored even when that test
    // failed partway.
    void cleanupTestCase() { restoreLogins(); }

    void failureKinds_data();
    void failureKinds();
    void whatTheDatabaseHolds_data();
    void whatTheDatabaseHolds();
    void failedConnections_data();
    void failedConnections();
    void passwordLogin();
    void incompleteAddressIsNotTried();

private:
    // Makes the server ask `role` for its password over the socket, whatever the other lines of its login rules say;
    // the rules as they were come back at the end.
    bool requirePasswordFor(const QString& role, const QString& password);
    void restoreLogins();

    // Replaced for each test by init and dropped again by cleanup.
    PgScratchDatabase m_scratch;
    // Holds the rules text as it was before the first change. It stays empty until
    // requirePasswordFor reads it, which tells restoreLogins there is nothing to undo.
    QString m_loginRules;
    // The path of the rules file, read on the same first call as the rules.
    QString m_loginRulesFile;
};

void TestServerCheck::failureKinds_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("needsPassword");
    QTest::addColumn<ServerCheckKind>("kind");
    // An empty state counts as no server answering, unless a password was asked for.
    QTest::newRow("no server answered") << "" << false << ServerCheckKind::Unreachable;
    QTest::newRow("connection broke") << "08006" << false << ServerCheckKind::Unreachable;
    QTest::newRow("server shutting down") << "57P01" << false << ServerCheckKind::Unreachable;
    QTest::newRow("server starting up") << "57P03" << false << ServerCheckKind::Unreachable;
    // The needsPassword flag decides between two cases: 28P01 is PasswordNeeded when a password
    // was asked and none given, and LoginRefused when it was not.
    QTest::newRow("password asked, none given") << "28P01" << true << ServerCheckKind::PasswordNeeded;
    QTest::newRow("password asked, no state") << "" << true << ServerCheckKind::PasswordNeeded;
    QTest::newRow("wrong password") << "28P01" << false << ServerCheckKind::LoginRefused;
    QTest::newRow("unknown user") << "28000" << false << ServerCheckKind::LoginRefused;
    QTest::newRow("no such database") << "3D000" << false << ServerCheckKind::DatabaseMissing;
    // States that mean the server answered but would not serve this login fall under Refused.
    QTest::newRow("too many connections") << "53300" << false << ServerCheckKind::Refused;
    QTest::newRow("no permission") << "42501" << false << ServerCheckKind::Refused;
}

void TestServerCheck::failureKinds()
{
    QFETCH(QString, state);
    QFETCH(bool, needsPassword);
    QFETCH(ServerCheckKind, kind);
    QCOMPARE(connectFailureKind(state, needsPassword), kind);
}

void TestServerCheck::whatTheDatabaseHolds_data()
{
    QTest::addColumn<QString>("setup"); // after the schema when it starts with "schema;"
    QTest::addColumn<ServerCheckKind>("kind");
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("text");
    // One above the layout version this build knows, used for the too-new case.
    const QString newer = QString::number(data_files::kSchemaVersion + 1);
    // "schema;" alone creates the full schema at the current layout version.
    QTest::newRow("filing database") << "schema;" << ServerCheckKind::Ok << data_files::kSchemaVersion
                                     << QStringLiteral("Connected to the filing database on @/ (layout version %1).")
                                            .arg(data_files::kSchemaVersion);
    QTest::newRow("older layout") << "schema; UPDATE SchemaVersion SET Version = 1" << ServerCheckKind::Ok << 1
                                  << "Connected to the filing database on @/ (layout version 1).";
    QTest::newRow("newer layout")
        << QStringLiteral("schema; UPDATE SchemaVersion SET Version = ") + newer << ServerCheckKind::SchemaTooNew
        << data_files::kSchemaVersion + 1
        << QStringLiteral("The filing database on @/ was made by a newer version of Dossaro (layout version ") + newer +
               QStringLiteral("; this version knows up to %1). Update Dossaro on this computer.")
                   .arg(data_files::kSchemaVersion);
    // With an empty setup the scratch database stays untouched.
    QTest::newRow("no tables") << "" << ServerCheckKind::EmptyDatabase << 0
                               << "The database @/ is empty: it holds no Dossaro filing database yet.";
    // Only tables count, so a sequence alone still leaves the database empty.
    QTest::newRow("a sequence is no table") << "CREATE SEQUENCE numbers" << ServerCheckKind::EmptyDatabase << 0
                                            << "The database @/ is empty: it holds no Dossaro filing database yet.";
    QTest::newRow("another program's table")
        << "CREATE TABLE invoices (id INTEGER)" << ServerCheckKind::NotDossaro << 0
        << "The database @/ is not a Dossaro filing database: it holds other tables.";
    // Tables in any schema count, not only those in the default one.
    QTest::newRow("another program's table in its own schema")
        << "CREATE SCHEMA shop; CREATE TABLE shop.records (id INTEGER)" << ServerCheckKind::NotDossaro << 0
        << "The database @/ is not a Dossaro filing database: it holds other tables.";
    // Both Dossaro tables must be present and the version table must hold a row; without that the
    // database counts as another program's.
    QTest::newRow("records without version") << "schema; DROP TABLE SchemaVersion" << ServerCheckKind::NotDossaro << 0
                                             << "The database @/ is not a Dossaro filing database: it holds other "
                                                "tables.";
    QTest::newRow("version without records") << "schema; DROP TABLE Records" << ServerCheckKind::NotDossaro << 0
                                             << "The database @/ is not a Dossaro filing database: it holds other "
                                                "tables.";
    QTest::newRow("version table empty") << "schema; DELETE FROM SchemaVersion" << ServerCheckKind::NotDossaro << 0
                                         << "The database @/ is not a Dossaro filing database: it holds other "
                                            "tables.";
}

void TestServerCheck::whatTheDatabaseHolds()
{
    QFETCH(QString, setup);
    QFETCH(ServerCheckKind, kind);
    QFETCH(int, version);
    QFETCH(QString, text);
    // The schema is created through its own connection before the setup SQL runs, because that SQL
    // may change or drop its tables.
    if (setup.startsWith(QLatin1String("schema;"))) {
        EngineError error;
        const std::unique_ptr<Connection> connection = m_scratch.open(&error);
        QVERIFY2(connection && server_schema::createServerSchema(*connection, &error), qPrintable(error.description));
        // mid(7) cuts off the 7-character "schema;" prefix and leaves the SQL that follows, if
        // any.
        setup = setup.mid(7).trimmed();
    }
    if (!setup.isEmpty()) {
        QVERIFY(run(m_scratch, setup));
    }
    const ServerAddress address = testServer(m_scratch.name());
    // No password is passed, because the test server's socket logins do not ask for one.
    const ServerCheckResult result = checkServerConnection(address, {});
    QCOMPARE(result.kind, kind);
    QCOMPARE(result.schemaVersion, version);
    // "@/" stands for the server as it is shown.
    QCOMPARE(result.text, text.replace(QStringLiteral("@/"), address.display()));
    // isOk must agree with the Ok kind and with no other kind.
    QCOMPARE(result.isOk(), kind == ServerCheckKind::Ok);
}

void TestServerCheck::failedConnections_data()
{
    QTest::addColumn<QString>("host"); // empty: the test server
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("database"); // empty: the scratch database
    QTest::addColumn<QString>("user");     // empty: the test server's superuser
    QTest::addColumn<ServerCheckKind>("kind");
    QTest::addColumn<QString>("textStart");
    // Empty host, database and user columns mean the test server's values are used. Only the start
    // of the text is compared, because what follows depends on the run.
    QTest::newRow("no such socket folder")
        << "/nonexistent/dossaro-socket" << 5432 << ""
        << "" << ServerCheckKind::Unreachable << "The database server of dossaro_test@/nonexistent/dossaro-socket/";
    // Nothing listens on port 1 of the loopback address: the connection is refused at once.
    QTest::newRow("closed port") << "127.0.0.1" << 1 << ""
                                 << "" << ServerCheckKind::Unreachable
                                 << "The database server of dossaro_test@127.0.0.1:1/";
    // This row uses the test server's socket folder, but port 1, where nothing listens.
    QTest::newRow("no server on that port")
        << "" << 1 << ""
        << "" << ServerCheckKind::Unreachable << "The database server of dossaro_test@";
    // The database-missing text names the database in quotes.
    QTest::newRow("wrong database name") << "" << 5432 << "no_such_filing_db"
                                         << "" << ServerCheckKind::DatabaseMissing
                                         << "The database server has no database named \"no_such_filing_db\" (";
    QTest::newRow("unknown user") << "" << 5432 << ""
                                  << "nobody_here" << ServerCheckKind::LoginRefused
                                  << "The database server of nobody_here@";
}

void TestServerCheck::failedConnections()
{
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, database);
    QFETCH(QString, user);
    QFETCH(ServerCheckKind, kind);
    QFETCH(QString, textStart);
    // The port is replaced on every row, while the other fields change only when their column is
    // set.
    ServerAddress address = testServer(database.isEmpty() ? m_scratch.name() : database);
    if (!host.isEmpty()) {
        address.host = host;
    }
    if (!user.isEmpty()) {
        address.user = user;
    }
    address.port = port;
    // A password is passed on every row, so the checks below can show that it appears in neither
    // the text nor the detail.
    const ServerCheckResult result = checkServerConnection(address, QStringLiteral("s3cret-Pw"));
    QCOMPARE(result.kind, kind);
    QVERIFY2(result.text.startsWith(textStart), qPrintable(result.text));
    // Every text names the server in its display form.
    QVERIFY2(result.text.contains(address.display()), qPrintable(result.text));
    QVERIFY2(!result.detail.isEmpty(), "the client's or the server's own words are kept");
    QVERIFY(!result.text.contains(QLatin1String("s3cret-Pw")));
    QVERIFY(!result.detail.contains(QLatin1String("s3cret-Pw")));
}

void TestServerCheck::passwordLogin()
{
    // The process id makes the role name unique to this run, and restoreLogins drops the same
    // name.
    const QString role = QStringLiteral("dossaro_pw_%1").arg(QCoreApplication::applicationPid());
    QVERIFY(requirePasswordFor(role, QStringLiteral("right-One")));
    QVERIFY(run(m_scratch, QStringLiteral("GRANT ALL ON SCHEMA public TO ") + role));
    {
        EngineError error;
        const std::unique_ptr<Connection> connection = m_scratch.open(&error);
        QVERIFY2(connection && server_schema::createServerSchema(*connection, &error), qPrintable(error.description));
    }
    // A grant on all tables covers only the tables that already exist, so it runs after the schema
    // has been made.
    QVERIFY(run(m_scratch, QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA public TO ") + role));
    ServerAddress address = testServer(m_scratch.name());
    address.user = role;
    // The server reads its new rules a moment after being told to.
    QTRY_COMPARE(checkServerConnection(address, {}).kind, ServerCheckKind::PasswordNeeded);
    // A wrong password is refused outright, not reported as a missing password.
    const ServerCheckResult wrong = checkServerConnection(address, QStringLiteral("wrong-One"));
    QCOMPARE(wrong.kind, ServerCheckKind::LoginRefused);
    QCOMPARE(wrong.text, QStringLiteral("The database server of ") + address.display() +
                             QStringLiteral(" refused the login. Check the user name and the password."));
    // The detail keeps the server's own words, but those words must not contain the password that
    // was tried.
    QVERIFY(!wrong.detail.contains(QLatin1String("wrong-One")));
    const ServerCheckResult right = checkServerConnection(address, QStringLiteral("right-One"));
    QVERIFY2(right.isOk(), qPrintable(right.text + QLatin1Char(' ') + right.detail));
    // With the right password the role can read the schema created above, at the current layout
    // version.
    QCOMPARE(right.schemaVersion, data_files::kSchemaVersion);
}

void TestServerCheck::incompleteAddressIsNotTried()
{
    // The first address has no database. The second has one, but its host is cleared, so both lack
    // a required part.
    for (ServerAddress address : {testServer(QString()), testServer(m_scratch.name())}) {
        if (!address.database.isEmpty()) {
            address.host.clear();
        }
        const ServerCheckResult result = checkServerConnection(address, {});
        QCOMPARE(result.kind, ServerCheckKind::Incomplete);
        // No connection is attempted, so there are no client or server words to keep.
        QCOMPARE(result.detail, QString());
    }
}

bool TestServerCheck::requirePasswordFor(const QString& role, const QString& password)
{
    // Connects as the superuser with the test server's connection text.
    const std::unique_ptr<Connection> admin = openPgConnection(test::pgServerConninfo(), nullptr);
    if (!admin) {
        return false;
    }
    // Returns the first column of the first row. When the query fails or returns no row it gives
    // an invalid QVariant, which toString turns into an empty string.
    auto scalar = [&admin](const QString& sql) {
        const std::unique_ptr<Cursor> cursor = admin->query(sql, {}, nullptr);
        return cursor && cursor->next(nullptr) ? cursor->value(0) : QVariant();
    };
    // The file is read only on the first call. Later calls then prepend to the original rules, and
    // restoreLogins writes back the rules from before any change.
    if (m_loginRulesFile.isEmpty()) {
        m_loginRulesFile = scalar(QStringLiteral("SHOW hba_file")).toString();
        m_loginRules = scalar(QStringLiteral("SELECT pg_read_file(current_setting('hba_file'))")).toString();
    }
    // Nothing is changed when the original rules could not be read, since they could not be
    // restored afterwards.
    if (m_loginRulesFile.isEmpty() || m_loginRules.isEmpty()) {
        return false;
    }
    // The first line that matches decides; this one matches the role alone, so other suites keep their trust.
    const QString rules = QStringLiteral("local all ") + role + QStringLiteral(" scram-sha-256\n") + m_loginRules;
    // Names and password made here alone: quoting is not needed.
    return admin->executeScript(QStringLiteral("CREATE ROLE ") + role + QStringLiteral(" LOGIN PASSWORD '") + password +
                                    QStringLiteral("'"),
                                nullptr) &&
           writeLoginRules(*admin, rules);
}

void TestServerCheck::restoreLogins()
{
    // If the rules were never read, they were never replaced either.
    if (m_loginRules.isEmpty()) {
        return;
    }
    if (const std::unique_ptr<Connection> admin = openPgConnection(test::pgServerConninfo(), nullptr)) {
        // A QVERIFY here fails the run when the original rules cannot be written back.
        QVERIFY(writeLoginRules(*admin, m_loginRules));
        // Drops the role named as in passwordLogin. IF EXISTS covers runs where the role was never
        // made.
        admin->executeScript(QStringLiteral("DROP ROLE IF EXISTS dossaro_pw_") +
                                 QString::number(QCoreApplication::applicationPid()),
                             nullptr);
    }
}

QTEST_GUILESS_MAIN(TestServerCheck)
#include "TestServerCheck.moc"
