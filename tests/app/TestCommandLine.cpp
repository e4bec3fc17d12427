// --server on the command line: the address taken for the run, or the problem that ends the program.
#include "app/CommandLine.h"

#include <QTest>

using namespace dossaro;

namespace {

// A list of texts from a table's literals.
QStringList strings(std::initializer_list<const char*> texts)
{
    QStringList list;
    for (const char* text : texts) {
        list << QString::fromUtf8(text);
    }
    return list;
}

} // namespace

class TestCommandLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void serverOption_data()
    {
        QTest::addColumn<QStringList>("arguments"); // after the program's name
        QTest::addColumn<QString>("display");       // empty: no server
        QTest::addColumn<QString>("problem");       // empty: none; else how it starts
        QTest::newRow("none") << QStringList() << ""
                              << "";
        QTest::newRow("other arguments") << strings({"-platform", "offscreen"}) << ""
                                         << "";
        QTest::newRow("separate value") << strings({"--server", "postgresql://anna@office:5433/filing"})
                                        << "anna@office:5433/filing"
                                        << "";
        QTest::newRow("joined value") << strings({"--server=postgres://office/filing"}) << "office:5432/filing"
                                      << "";
        QTest::newRow("socket folder") << strings({"--server", "postgresql:///filing?host=/run/postgresql"})
                                       << "/run/postgresql/filing"
                                       << "";
        QTest::newRow("no value") << strings({"--server"}) << ""
                                  << "--server needs a server address";
        QTest::newRow("not an address") << strings({"--server", "office"}) << ""
                                        << "A server address starts with postgresql://.";
        QTest::newRow("password refused") << strings({"--server", "postgresql://anna:secret@office/filing"}) << ""
                                          << "A server address must not hold a password";
        QTest::newRow("no database") << strings({"--server=postgresql://office"}) << ""
                                     << "A server address names a host";
    }
    void serverOption()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, display);
        QFETCH(QString, problem);
        arguments.prepend(QStringLiteral("dossaro"));
        QString found = QStringLiteral("stale");
        const std::optional<ServerAddress> server = dossaro::serverOption(arguments, &found);
        QCOMPARE(server ? server->display() : QString(), display);
        QVERIFY2(problem.isEmpty() ? found.isEmpty() : found.startsWith(problem), qPrintable(found));
        QVERIFY(!found.contains(QLatin1String("secret")));
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "TestCommandLine.moc"
