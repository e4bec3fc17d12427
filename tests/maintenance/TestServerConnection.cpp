// The rules of the Database Connection window and the start's server check, without a window or a server: the fields
// and the choice they make, what saving a choice changes, and the start's prompt, offer and exit.
#include "core/Settings.h"
#include "maintenance/ServerConnection.h"
#include "support/RecordingMessageService.h"
#include "support/TestProgramFolder.h"

#include <QFile>
#include <QTest>

#include <memory>

using namespace dossaro;
using namespace dossaro::test;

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

ServerAddress officeServer()
{
    ServerAddress address;
    address.host = QStringLiteral("office-server");
    address.port = 5433;
    address.database = QStringLiteral("filing");
    address.user = QStringLiteral("anna");
    return address;
}

ServerCheckResult resultOf(ServerCheckKind kind, const ServerAddress& address)
{
    return {kind, 0, serverCheckText(kind, address), {}};
}

} // namespace

class TestServerConnection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_folder = std::make_unique<TestProgramFolder>(false);
        setFilingServerForThisRun(std::nullopt);
        setServerPassword({});
    }
    void cleanup()
    {
        setFilingServerForThisRun(std::nullopt);
        setServerPassword({});
        m_folder.reset();
    }

    void choiceFromFields_data();
    void choiceFromFields();
    void fieldsShowThePlace();
    void usingAChoiceSavesItAndEndsTheRunsServer();
    void titleNamesTheServer();
    void startOnTheFileChecksNothing();
    void startOnAServer_data();
    void startOnAServer();

private:
    std::unique_ptr<TestProgramFolder> m_folder;
};

void TestServerConnection::choiceFromFields_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("display"); // empty: this computer's file
    QTest::addColumn<QString>("problem");
    QTest::newRow("this computer's file, server fields ignored") << false << "" << 0 << ""
                                                                 << ""
                                                                 << ""
                                                                 << "";
    QTest::newRow("server") << true << "office-server" << 5433 << "filing"
                            << "anna"
                            << "anna@office-server:5433/filing"
                            << "";
    QTest::newRow("blanks trimmed, no user") << true << "  office-server " << 5432 << " filing\t"
                                             << "  "
                                             << "office-server:5432/filing"
                                             << "";
    QTest::newRow("socket folder") << true << "/run/postgresql" << 5432 << "filing"
                                   << ""
                                   << "/run/postgresql/filing"
                                   << "";
    QTest::newRow("no host") << true << "  " << 5432 << "filing"
                             << "anna"
                             << "anna@:5432/filing"
                             << "Enter the server's host: its name, its address, or the folder of its socket.";
    QTest::newRow("no database") << true << "office-server" << 5432 << ""
                                 << ""
                                 << "office-server:5432/"
                                 << "Enter the name of the database on the server.";
    QTest::newRow("port out of range") << true << "office-server" << 0 << "filing"
                                       << ""
                                       << "office-server:0/filing"
                                       << "Enter a port from 1 to 65535.";
}

void TestServerConnection::choiceFromFields()
{
    QFETCH(bool, server);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, database);
    QFETCH(QString, user);
    QFETCH(QString, display);
    QFETCH(QString, problem);
    const ConnectionChoice choice = connectionChoiceFrom({server, host, port, database, user});
    QCOMPARE(choice.server.has_value(), server);
    QCOMPARE(choice.server ? choice.server->display() : QString(), display);
    QCOMPARE(choice.problem, problem);
}

void TestServerConnection::fieldsShowThePlace()
{
    QCOMPARE(connectionFieldsFor(std::nullopt), ConnectionFields{});
    QCOMPARE(connectionFieldsFor(std::nullopt).port, 5432);
    const ConnectionFields fields = connectionFieldsFor(officeServer());
    QCOMPARE(fields, (ConnectionFields{true, QStringLiteral("office-server"), 5433, QStringLiteral("filing"),
                                       QStringLiteral("anna")}));
    QCOMPARE(connectionChoiceFrom(fields).server, std::optional<ServerAddress>(officeServer()));
    // A saved setting without a port shows the usual one rather than an empty spin box.
    ServerAddress noPort = officeServer();
    noPort.port = 0;
    QCOMPARE(connectionFieldsFor(noPort).port, 5432);
}

void TestServerConnection::usingAChoiceSavesItAndEndsTheRunsServer()
{
    ServerAddress given = officeServer();
    given.host = QStringLiteral("given-on-the-command-line");
    setFilingServerForThisRun(given);
    QVERIFY(useConnection(officeServer(), QStringLiteral("Secret-77")));
    QCOMPARE(savedFilingServer(), std::optional<ServerAddress>(officeServer()));
    QCOMPARE(filingServer(), std::optional<ServerAddress>(officeServer()));
    QCOMPARE(serverPassword(), QStringLiteral("Secret-77"));
    QFile settings(m_folder->settingsPath());
    QVERIFY(settings.open(QIODevice::ReadOnly));
    // The password is never written; the file holds the rest of the choice.
    const QByteArray written = settings.readAll();
    QVERIFY(written.contains("office-server"));
    QVERIFY(!written.contains("Secret-77"));
    settings.close();
    QCOMPARE(readSetting(QStringLiteral("DatabaseLocation")), QStringLiteral("Server"));

    setFilingServerForThisRun(given);
    QVERIFY(useConnection(std::nullopt, QStringLiteral("ignored")));
    QCOMPARE(savedFilingServer(), std::nullopt);
    QCOMPARE(filingServer(), std::nullopt);
    QCOMPARE(serverPassword(), QString());
    QCOMPARE(readSetting(QStringLiteral("DatabaseLocation")), QStringLiteral("File"));
}

void TestServerConnection::titleNamesTheServer()
{
    QCOMPARE(placeTitle(std::nullopt), QStringLiteral("Dossaro"));
    QCOMPARE(placeTitle(officeServer()), QStringLiteral("Dossaro - anna@office-server:5433/filing"));
}

void TestServerConnection::startOnTheFileChecksNothing()
{
    RecordingMessageService messages;
    int checks = 0;
    ServerStartHooks hooks;
    hooks.check = [&checks](const ServerAddress& address, const QString&) {
        ++checks;
        return resultOf(ServerCheckKind::Ok, address);
    };
    QCOMPARE(checkServerAtStart(hooks), ServerStart::LocalFile);
    QCOMPARE(checks, 0);
    QCOMPARE(messages.count(), 0);
}

void TestServerConnection::startOnAServer_data()
{
    // The server's answers to the passwords it is given, in turn ("" no password); what the prompt answers ("-"
    // cancelled); what the message and the window answer; what the start ends in, and what was asked and checked.
    QTest::addColumn<QStringList>("answers"); // kinds: ok, password, refused, unreachable
    QTest::addColumn<QStringList>("prompt");
    QTest::addColumn<QList<int>>("messageAnswers"); // 1 Yes, 0 No
    QTest::addColumn<QStringList>("window"); // "file": OK on this computer's file, "cancel", "same": OK unchanged
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QStringList>("checked"); // the passwords checked, in turn
    QTest::addColumn<int>("messagesShown");
    QTest::addColumn<QString>("keptPassword");
    QTest::newRow("server answers") << strings({"ok"}) << QStringList() << QList<int>{} << QStringList()
                                    << int(ServerStart::Server) << strings({""}) << 0 << "";
    QTest::newRow("password asked once and kept")
        << strings({"password", "ok"}) << strings({"typed"}) << QList<int>{} << QStringList()
        << int(ServerStart::Server) << strings({"", "typed"}) << 0 << "typed";
    QTest::newRow("wrong password: told, then exit")
        << strings({"password", "refused"}) << strings({"wrong"}) << QList<int>{0} << QStringList()
        << int(ServerStart::Exit) << strings({"", "wrong"}) << 1 << "wrong";
    QTest::newRow("prompt cancelled: told, then exit")
        << strings({"password"}) << strings({"-"}) << QList<int>{0} << QStringList() << int(ServerStart::Exit)
        << strings({""}) << 1 << "";
    QTest::newRow("unreachable, exit") << strings({"unreachable"}) << QStringList() << QList<int>{0} << QStringList()
                                       << int(ServerStart::Exit) << strings({""}) << 1 << "";
    QTest::newRow("unreachable, window chooses the file")
        << strings({"unreachable"}) << QStringList() << QList<int>{1} << strings({"file"})
        << int(ServerStart::LocalFile) << strings({""}) << 1 << "";
    QTest::newRow("window cancelled: checked again, told again, exit")
        << strings({"unreachable", "unreachable"}) << QStringList() << QList<int>{1, 0} << strings({"cancel"})
        << int(ServerStart::Exit) << strings({"", ""}) << 2 << "";
    QTest::newRow("server back after the window")
        << strings({"unreachable", "ok"}) << QStringList() << QList<int>{1} << strings({"cancel"})
        << int(ServerStart::Server) << strings({"", ""}) << 1 << "";
    // The prompt comes once per place: after OK in the window it may come again.
    QTest::newRow("second prompt after the window")
        << strings({"password", "refused", "password", "ok"}) << strings({"wrong", "right"}) << QList<int>{1}
        << strings({"same"}) << int(ServerStart::Server) << strings({"", "wrong", "wrong", "right"}) << 1 << "right";
    QTest::newRow("no second prompt without the window")
        << strings({"password", "refused", "password"}) << strings({"wrong"}) << QList<int>{1, 0} << strings({"cancel"})
        << int(ServerStart::Exit) << strings({"", "wrong", "wrong"}) << 2 << "wrong";
}

void TestServerConnection::startOnAServer()
{
    QFETCH(QStringList, answers);
    QFETCH(QStringList, prompt);
    QFETCH(QList<int>, messageAnswers);
    QFETCH(QStringList, window);
    QFETCH(int, outcome);
    QFETCH(QStringList, checked);
    QFETCH(int, messagesShown);
    QFETCH(QString, keptPassword);
    QVERIFY(useConnection(officeServer(), {}));
    RecordingMessageService messages;
    for (const int answer : messageAnswers) {
        messages.pushAnswer(answer ? MessageAnswer::Yes : MessageAnswer::No);
    }
    QStringList passwords;
    QStringList prompts;
    ServerStartHooks hooks;
    hooks.check = [&](const ServerAddress& address, const QString& password) {
        passwords << password;
        const QString answer = answers.value(passwords.size() - 1, QStringLiteral("unreachable"));
        const ServerCheckKind kind = answer == QLatin1String("ok")         ? ServerCheckKind::Ok
                                     : answer == QLatin1String("password") ? ServerCheckKind::PasswordNeeded
                                     : answer == QLatin1String("refused")  ? ServerCheckKind::LoginRefused
                                                                           : ServerCheckKind::Unreachable;
        return resultOf(kind, address);
    };
    hooks.askPassword = [&](const QString& text) -> std::optional<QString> {
        prompts << text;
        const QString typed = prompt.value(prompts.size() - 1, QStringLiteral("-"));
        return typed == QLatin1String("-") ? std::nullopt : std::optional<QString>(typed);
    };
    int windows = 0;
    hooks.showConnectionWindow = [&] {
        const QString choice = window.value(windows++, QStringLiteral("cancel"));
        if (choice == QLatin1String("file")) {
            return useConnection(std::nullopt, {});
        }
        return choice == QLatin1String("same");
    };
    QCOMPARE(int(checkServerAtStart(hooks)), outcome);
    QCOMPARE(passwords, checked);
    QCOMPARE(prompts.size(), prompt.size());
    for (const QString& text : prompts) {
        QCOMPARE(text, QStringLiteral("The database server of anna@office-server:5433/filing asks for a password."));
    }
    QCOMPARE(windows, window.size());
    QCOMPARE(messages.count(), messagesShown);
    for (const Message& message : messages.shown()) {
        QCOMPARE(message.title, QStringLiteral("Dossaro - Database Connection"));
        QCOMPARE(message.buttons, MessageButtons::YesNo);
        QVERIFY2(message.text.contains(QLatin1String("anna@office-server:5433/filing")), qPrintable(message.text));
        QVERIFY(message.text.endsWith(QStringLiteral("Do you want to change the database connection now?\r\n"
                                                     "(No ends the program.)")));
    }
    QCOMPARE(serverPassword(), keptPassword);
}

QTEST_GUILESS_MAIN(TestServerConnection)
#include "TestServerConnection.moc"
