// Opening the filing database on a server: the schema check in place of the file's login, the messages that name
// the server, and the file upkeep that a server refuses.
#include "db/DataFileBuilder.h"
#include "db/DataFileUpkeep.h"
#include "db/DatabaseAccess.h"
#include "db/ServerSchema.h"
#include "support/PgTestServer.h"
#include "support/RecordingMessageService.h"
#include "support/TestProgramFolder.h"

#include <QtTest>

using namespace dossaro;
using namespace dossaro::test;

class TestServerOpen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each test starts from a new program folder and a new scratch database on the test server.
    // The filing server for this run is pointed at that database, so the opens and checks below go
    // to the server and not to a file in the folder.
    void init()
    {
        m_folder = std::make_unique<TestProgramFolder>(false);
        PG_CREATE_SCRATCH(m_scratch);
        setFilingServerForThisRun(m_scratch.address());
    }
    void cleanup()
    {
        // Undoes init in reverse order. The server setting and password are cleared first so that
        // no later test in the same process inherits them. Then the scratch database is dropped
        // and the folder removed.
        setFilingServerForThisRun(std::nullopt);
        setServerPassword({});
        m_scratch.drop();
        m_folder.reset();
    }

    void refusesADatabaseWithoutTheLayout_data();
    void refusesADatabaseWithoutTheLayout();
    void opensTheLayoutOfThisVersion();
    void unreachableServerIsNamedWithoutThePassword();
    void noDataFilesNeeded();
    void fileUpkeepIsRefused();

private:
    std::unique_ptr<TestProgramFolder> m_folder;
    PgScratchDatabase m_scratch;
};

// Each row gives a script run on the scratch database before the open, the error number expected,
// and a piece of the message. A version table with no row counts as no filing database at all. A
// version one above kSchemaVersion gives SchemaTooNew instead.
void TestServerOpen::refusesADatabaseWithoutTheLayout_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("says");
    QTest::newRow("empty database") << QString() << engine_error::NotAFilingDatabase
                                    << QStringLiteral(" is not a Dossaro database.");
    QTest::newRow("version table without a row")
        << QStringLiteral("CREATE TABLE SchemaVersion (Version INTEGER NOT NULL)") << engine_error::NotAFilingDatabase
        << QStringLiteral(" is not a Dossaro database.");
    QTest::newRow("newer version") << QStringLiteral("CREATE TABLE SchemaVersion (Version INTEGER NOT NULL);"
                                                     "INSERT INTO SchemaVersion VALUES (%1)")
                                          .arg(data_files::kSchemaVersion + 1)
                                   << engine_error::SchemaTooNew
                                   << QStringLiteral("made by a newer version of Dossaro");
}

void TestServerOpen::refusesADatabaseWithoutTheLayout()
{
    QFETCH(QString, script);
    QFETCH(int, number);
    QFETCH(QString, says);
    // An empty script leaves the scratch database as it was created, with no tables.
    if (!script.isEmpty()) {
        QVERIFY(m_scratch.open()->executeScript(script, nullptr));
    }
    EngineError error;
    // A failed open returns null and fills error. The message must carry the server's display
    // address so the user can tell which database was refused.
    QVERIFY(!OpenFilingDatabase(&error));
    QCOMPARE(error.number, number);
    QVERIFY2(error.description.contains(m_scratch.address().display()), qPrintable(error.description));
    QVERIFY2(error.description.contains(says), qPrintable(error.description));
}

void TestServerOpen::opensTheLayoutOfThisVersion()
{
    EngineError error;
    // The layout is made through a direct connection first. Only then must the open succeed,
    // report the Postgres kind, and use the server's display address as its path.
    QVERIFY(server_schema::createServerSchema(*m_scratch.open(), &error));
    const std::unique_ptr<Database> db = OpenFilingDatabase(&error);
    QVERIFY2(db, qPrintable(error.description));
    QCOMPARE(db->kind(), EngineKind::Postgres);
    QCOMPARE(db->path(), m_scratch.address().display());
    // No account store and no database password: the program folder has neither file.
    QVERIFY(!QFile::exists(m_folder->workgroupPath()));
}

void TestServerOpen::unreachableServerIsNamedWithoutThePassword()
{
    // Copies the scratch address but points the host at a path in the program folder where no
    // server listens, and sets another user, so the connection cannot be made.
    ServerAddress nowhere = m_scratch.address();
    nowhere.host = m_folder->filePath(QStringLiteral("no-socket-here"));
    nowhere.user = QStringLiteral("someone");
    setFilingServerForThisRun(nowhere);
    // A password is set so the test can check that the unreachable-server message, which names the
    // address through display(), never carries it.
    const QString password = QStringLiteral("Secret-4711");
    setServerPassword(password);
    EngineError error;
    QVERIFY(!OpenFilingDatabase(&error));
    QCOMPARE(error.number, engine_error::ServerUnreachable);
    QVERIFY2(error.description.contains(nowhere.display()), qPrintable(error.description));
    QVERIFY(!error.description.contains(password));
}

void TestServerOpen::noDataFilesNeeded()
{
    // The recording service counts the messages shown from here on. With a server set,
    // checkDataFiles must pass without a single message. The access error text must point at the
    // server and leave the program folder's path out.
    RecordingMessageService messages;
    QVERIFY(checkDataFiles());
    QCOMPARE(messages.count(), 0);
    const QString text = accessErrorText(QStringLiteral("the reason"));
    QVERIFY2(text.contains(QStringLiteral("Make sure that the database server ") + m_scratch.address().display()),
             qPrintable(text));
    QVERIFY(!text.contains(m_folder->path()));

    // The program folder's file again: the texts are the file's.
    setFilingServerForThisRun(std::nullopt);
    // Without a server the check goes to the program folder, fails there and shows exactly one
    // message.
    QVERIFY(!checkDataFiles());
    QCOMPARE(messages.count(), 1);
    QVERIFY(accessErrorText(QStringLiteral("the reason"))
                .contains(QStringLiteral("Make sure that the database files exist in ")));
}

void TestServerOpen::fileUpkeepIsRefused()
{
    // Each file-only upkeep step must refuse a server database with FileUpkeepOnly instead of
    // working on it. These are compaction in place, the integrity check and the file layout
    // update.
    EngineError error;
    QVERIFY(server_schema::createServerSchema(*m_scratch.open(), &error));
    const std::unique_ptr<Database> db = OpenFilingDatabase(&error);
    QVERIFY(db);
    QVERIFY(!upkeep::compactInPlace(*db, &error));
    QCOMPARE(error.number, engine_error::FileUpkeepOnly);
    QString problem;
    QVERIFY(!upkeep::checkIntegrity(*db, &problem, &error));
    QCOMPARE(error.number, engine_error::FileUpkeepOnly);
    // updated starts true so the calls can be seen to clear it.
    bool updated = true;
    QVERIFY(!upkeep::updateFileLayout(*db, &updated, &error));
    QCOMPARE(error.number, engine_error::FileUpkeepOnly);
    // The start's index update has nothing to do on a server.
    QVERIFY(upkeep::updateFilingDatabaseLayout(&updated, &error));
    QVERIFY(!updated);
    // The server's own compaction must succeed on the same database that the file steps refused.
    QVERIFY2(upkeep::compactServerDatabase(*db, &error), qPrintable(error.description));
}

// Runs the slots without a GUI application. The .moc include is needed because the Q_OBJECT class
// is declared in this .cpp.
QTEST_GUILESS_MAIN(TestServerOpen)
#include "TestServerOpen.moc"
