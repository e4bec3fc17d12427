#include "db/FilingServer.h"

#include <QTemporaryDir>
#include <QTest>

using namespace dossaro;

Q_DECLARE_METATYPE(dossaro::ServerAddress)

class TestFilingServer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        qputenv("DOSSARO_SETTINGS", m_folder.filePath(QStringLiteral("Dossaro.ini")).toUtf8());
    }

    void readsServerAddresses_data()
    {
        QTest::addColumn<QString>("uri");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<ServerAddress>("address");
        QTest::newRow("host and database")
            << QStringLiteral("postgresql://office/dossaro") << true
            << ServerAddress{QStringLiteral("office"), 5432, QStringLiteral("dossaro"), {}};
        QTest::newRow("user, port, short scheme")
            << QStringLiteral("postgres://ann@10.0.0.5:5433/filing") << true
            << ServerAddress{QStringLiteral("10.0.0.5"), 5433, QStringLiteral("filing"), QStringLiteral("ann")};
        QTest::newRow("socket folder, percent-encoded")
            << QStringLiteral("postgresql://%2Fvar%2Frun%2Fpostgresql/dossaro") << true
            << ServerAddress{QStringLiteral("/var/run/postgresql"), 5432, QStringLiteral("dossaro"), {}};
        QTest::newRow("socket folder as an option")
            << QStringLiteral("postgresql:///dossaro?host=/tmp/s&user=bob") << true
            << ServerAddress{QStringLiteral("/tmp/s"), 5432, QStringLiteral("dossaro"), QStringLiteral("bob")};
        QTest::newRow("IPv6") << QStringLiteral("postgresql://[::1]:6000/d") << true
                              << ServerAddress{QStringLiteral("::1"), 6000, QStringLiteral("d"), {}};
        QTest::newRow("password in the user part")
            << QStringLiteral("postgresql://ann:secret@office/dossaro") << false << ServerAddress{};
        QTest::newRow("password as an option")
            << QStringLiteral("postgresql://office/dossaro?password=x") << false << ServerAddress{};
        QTest::newRow("no database") << QStringLiteral("postgresql://office") << false << ServerAddress{};
        QTest::newRow("port out of range") << QStringLiteral("postgresql://office:70000/d") << false << ServerAddress{};
        QTest::newRow("port not a number") << QStringLiteral("postgresql://office:x/d") << false << ServerAddress{};
        QTest::newRow("other scheme") << QStringLiteral("mysql://office/d") << false << ServerAddress{};
    }
    void readsServerAddresses()
    {
        QFETCH(QString, uri);
        QFETCH(bool, accepted);
        QFETCH(ServerAddress, address);
        QString problem;
        const std::optional<ServerAddress> read = ServerAddress::fromUri(uri, &problem);
        QCOMPARE(read.has_value(), accepted);
        if (accepted) {
            QCOMPARE(read->host, address.host);
            QCOMPARE(read->port, address.port);
            QCOMPARE(read->database, address.database);
            QCOMPARE(read->user, address.user);
        } else {
            QVERIFY(!problem.isEmpty());
            QVERIFY(!problem.contains(QStringLiteral("secret")));
        }
    }

    // A value with a quote or blank cannot add a key of its own (say a second host or a password).
    void connectionTextQuotesEveryValue()
    {
        const ServerAddress address{QStringLiteral("office"), 5432, QStringLiteral("d' host=evil"),
                                    QStringLiteral("a\\' password=x")};
        const QString text = address.conninfo();
        QVERIFY(text.contains(QStringLiteral("dbname='d\\' host=evil'")));
        QVERIFY(text.contains(QStringLiteral("user='a\\\\\\' password=x'")));
        QVERIFY(!address.conninfo().contains(QStringLiteral("password='")));
        QVERIFY(address.conninfo(QStringLiteral("pw")).contains(QStringLiteral("password='pw'")));
    }

    void choiceIsSavedWithoutPasswordAndRunChoiceWins()
    {
        QCOMPARE(filingServer(), std::nullopt);
        const ServerAddress office{QStringLiteral("office"), 5433, QStringLiteral("dossaro"), QStringLiteral("ann")};
        setServerPassword(QStringLiteral("typed-secret"));
        QVERIFY(saveFilingServer(office));
        QCOMPARE(savedFilingServer(), office);
        QCOMPARE(filingServer(), office);
        QFile ini(m_folder.filePath(QStringLiteral("Dossaro.ini")));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QVERIFY(!ini.readAll().contains("typed-secret"));
        const ServerAddress other{QStringLiteral("/tmp/s"), 5432, QStringLiteral("x"), {}};
        setFilingServerForThisRun(other);
        QCOMPARE(filingServer(), other);
        QCOMPARE(savedFilingServer(), office);
        setFilingServerForThisRun(std::nullopt);
        QVERIFY(saveFilingServer(std::nullopt));
        QCOMPARE(filingServer(), std::nullopt);
        setServerPassword({});
    }

private:
    QTemporaryDir m_folder;
};

QTEST_GUILESS_MAIN(TestFilingServer)
#include "TestFilingServer.moc"
