// A change on a server that the server refuses, loses or undoes for another writer's sake: rolled back, and said in
// the transaction message of the file's refusals, with what the user can do about it.
#include "core/AppInfo.h"
#include "db/DatabaseAccess.h"
#include "db/PgConnection.h"
#include "db/RecordOperations.h"
#include "db/ServerSchema.h"
#include "support/PgTestServer.h"
#include "support/RecordingMessageService.h"
#include "support/RowHelpers.h"
#include "support/TestProgramFolder.h"

#include <QCoreApplication>
#include <QtTest>

using namespace dossaro;
using namespace dossaro::test;

// Each test runs against a scratch server database given the server schema, with the program
// pointed at it through setFilingServerForThisRun.
class TestServerFaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_folder = std::make_unique<TestProgramFolder>(false);
        PG_CREATE_SCRATCH(m_scratch);
        EngineError error;
        const std::unique_ptr<Connection> connection = m_scratch.open(&error);
        // Creates the schema over an admin connection before the program is pointed at the scratch
        // database.
        QVERIFY2(connection && server_schema::createServerSchema(*connection, &error), qPrintable(error.description));
        setFilingServerForThisRun(m_scratch.address());
        std::unique_ptr<Database> db = Database::openServer(m_scratch.address(), {}, &error);
        QVERIFY2(db, qPrintable(error.description));
        // Owner A: cabinet Taxes with hanging folder 2024 (file folders Receipts, with two documents, and Empty);
        // cabinet Safe, empty.
        for (const char* path : {"A", "A/Taxes", "A/Taxes/2024", "A/Taxes/2024/Receipts", "A/Taxes/2024/Empty",
                                 "A/Taxes/2024/Receipts/Hardware", "A/Taxes/2024/Receipts/Bakery", "A/Safe"}) {
            // The paths are inserted in the order listed, so each parent entry exists before its
            // children.
            QVERIFY(insertStoredRow(*db, QString::fromUtf8(path), {}, {}, {}));
        }
    }
    void cleanup()
    {
        setFilingServerForThisRun(std::nullopt);
        // The role's rights go with the database, and only then may the role go.
        m_scratch.drop();
        if (!m_role.isEmpty()) {
            // The role is dropped over a separate server connection, because the scratch database
            // has already been dropped.
            if (const std::unique_ptr<Connection> server = openPgConnection(pgServerConninfo(), nullptr)) {
                server->executeScript(QStringLiteral("DROP ROLE IF EXISTS ") + m_role, nullptr);
            }
            m_role.clear();
        }
        m_folder.reset();
    }

    void aReadOnlyLoginAddsNothing();
    void aPasteThatTheServerUndoes_data();
    void aPasteThatTheServerUndoes();

private:
    // Opens as the scratch database's own user and goes around the program, for setup and for
    // checks.
    std::unique_ptr<Connection> openAdmin() const { return m_scratch.open(); }
    // Returns false when no connection could be opened, as well as when the script fails.
    bool exec(const QString& sql) const
    {
        const std::unique_ptr<Connection> connection = openAdmin();
        return connection && connection->executeScript(sql, nullptr);
    }
    // Every column of every row, "|" between the values.
    QStringList everything() const
    {
        const std::unique_ptr<Connection> connection = openAdmin();
        std::unique_ptr<Cursor> rows =
            connection ? connection->query(QStringLiteral("SELECT * FROM Records ORDER BY Counter"), {}, nullptr)
                       : nullptr;
        QStringList result;
        while (rows && rows->next(nullptr)) {
            QStringList values;
            for (int column = 0; column < rows->columnCount(); ++column) {
                values << (rows->isNull(column) ? QStringLiteral("<null>") : rows->value(column).toString());
            }
            result << values.join(QLatin1Char('|'));
        }
        return result;
    }

    std::unique_ptr<TestProgramFolder> m_folder;
    PgScratchDatabase m_scratch;
    // Empty unless a test created a role; cleanup only drops a role that is named here.
    QString m_role;
};

// A login that may read the table but not change it: the server's own refusal, nothing written.
void TestServerFaults::aReadOnlyLoginAddsNothing()
{
    // Roles belong to the whole server, not to one database, so the process id keeps parallel runs
    // from sharing a role.
    m_role = QStringLiteral("dossaro_reader_%1").arg(QCoreApplication::applicationPid());
    // The reader may connect and read Records and SchemaVersion, but has no write right anywhere.
    QVERIFY(openAdmin()->executeScript(
        QStringLiteral("DROP ROLE IF EXISTS %1; CREATE ROLE %1 LOGIN; GRANT CONNECT ON DATABASE %2 TO %1;"
                       " GRANT USAGE ON SCHEMA public TO %1; GRANT SELECT ON Records, SchemaVersion TO %1")
            .arg(m_role, m_scratch.name()),
        nullptr));
    ServerAddress reader = m_scratch.address();
    reader.user = m_role;
    // From here on the program logs in as the reader.
    setFilingServerForThisRun(reader);
    const QStringList before = everything();

    RecordingMessageService messages;
    QVERIFY(!AddEntry(entryAt(QStringLiteral("A/Taxes/2025")), QStringLiteral("2025")));
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.last().title, appTitle());
    QCOMPARE(messages.last().icon, MessageIcon::Critical);
    // The message wraps the server's own error text.
    QCOMPARE(messages.last().text, transactionMessage(QStringLiteral("permission denied for table records")));
    QCOMPARE(everything(), before);
}

void TestServerFaults::aPasteThatTheServerUndoes_data()
{
    // What the trigger does at the third row the paste inserts.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("says");
    // The backend ends its own session, and the sleep keeps it from going on should the terminate
    // take a moment.
    QTest::newRow("connection lost") << QStringLiteral("PERFORM pg_terminate_backend(pg_backend_pid());"
                                                       " PERFORM pg_sleep(10);")
                                     << QStringList{QStringLiteral("The connection to the database server "),
                                                    QStringLiteral(" was lost")};
    const QStringList conflict{
        QStringLiteral("Someone else changed the same entries at the same moment, so this change was not made."),
        QStringLiteral("Please try again.")};
    QTest::newRow("serialization failure")
        << QStringLiteral("RAISE EXCEPTION 'could not serialize access' USING ERRCODE = 'serialization_failure';")
        << conflict;
    QTest::newRow("deadlock") << QStringLiteral("RAISE EXCEPTION 'deadlock detected' USING ERRCODE = "
                                                "'deadlock_detected';")
                              << conflict;
}

void TestServerFaults::aPasteThatTheServerUndoes()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, says);
    // Counts the rows inserted. A sequence is not rolled back, so its last value still shows how
    // many inserts ran after the transaction is undone.
    QVERIFY(exec(QStringLiteral("CREATE SEQUENCE pasted_rows")));
    QVERIFY(exec(QStringLiteral("CREATE FUNCTION fault() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
                                " IF nextval('pasted_rows') = 3 THEN ") +
                 fault + QStringLiteral(" END IF; RETURN NULL; END $$")));
    // The trigger runs after each inserted row. For an AFTER trigger the NULL it returns is
    // ignored, so only the third row triggers the fault.
    QVERIFY(exec(QStringLiteral("CREATE TRIGGER fault AFTER INSERT ON Records FOR EACH ROW EXECUTE FUNCTION fault()")));
    const QStringList before = everything();

    RecordingMessageService messages;
    // The paste fails at its third inserted row and must report exactly one message.
    QVERIFY(!pasteEntry(entryAt(QStringLiteral("A/Taxes/2024")), entryAt(QStringLiteral("A/Safe")), true));
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.last().title, kErrorTitle);
    QCOMPARE(messages.last().icon, MessageIcon::Critical);
    const QString text = messages.last().text;
    QVERIFY2(text.startsWith(QStringLiteral("The program encountered the following error:")), qPrintable(text));
    QVERIFY2(text.endsWith(QStringLiteral("The transaction is canceled.")), qPrintable(text));
    for (const QString& part : std::as_const(says)) {
        QVERIFY2(text.contains(part), qPrintable(text));
    }
    // Only the connection-lost message names the server's address.
    if (qstrcmp(QTest::currentDataTag(), "connection lost") == 0) {
        QVERIFY2(text.contains(m_scratch.address().display()), qPrintable(text));
    }
    // At least three inserts ran before everything was undone.
    QVERIFY(m_scratch.scalar(QStringLiteral("SELECT last_value FROM pasted_rows")).toLongLong() >= 3);
    QCOMPARE(everything(), before);
}

QTEST_MAIN(TestServerFaults)
#include "TestServerFaults.moc"
