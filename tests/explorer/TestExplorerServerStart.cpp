// The explorer on a server: the start's check with its offer of the Database Connection window or the exit, the
// title naming the server, Repair off there, and File > Database Connection filling the tree from the place chosen.
#include "core/Settings.h"
#include "db/FilingServer.h"
#include "db/ServerSchema.h"
#include "explorer/DatabaseExplorer.h"
#include "maintenance/DatabaseConnectionWindow.h"
#include "support/ChildFinder.h"
#include "support/ExplorerFixture.h"
#include "support/PgTestServer.h"
#include "support/RecordingMessageService.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace dossaro;
using namespace dossaro::test;

namespace {

// Builds a server address from the test conninfo string. The string is split on spaces with empty
// pieces skipped, and only the "host" and "user" pairs are used. Each value is the text after the
// first '=', so a value that itself holds '=' is kept whole. Other keys, such as a port, are
// ignored, and the database is always the one passed in. For example, "host=/tmp user=pg
// port=5433" gives host "/tmp" and user "pg".
ServerAddress testServer(const QString& database)
{
    ServerAddress address;
    for (const QString& pair : pgServerConninfo().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (pair.section(QLatin1Char('='), 0, 0) == QLatin1String("host")) {
            address.host = pair.section(QLatin1Char('='), 1);
        } else if (pair.section(QLatin1Char('='), 0, 0) == QLatin1String("user")) {
            address.user = pair.section(QLatin1Char('='), 1);
        }
    }
    address.database = database;
    return address;
}

// An address whose host is a socket path that does not exist, so every connection attempt fails.
// The tests below expect it shown as "anna@/nonexistent/dossaro-socket/filing", that is,
// user@host/database.
ServerAddress unreachableServer()
{
    ServerAddress address;
    address.host = QStringLiteral("/nonexistent/dossaro-socket");
    address.database = QStringLiteral("filing");
    address.user = QStringLiteral("anna");
    return address;
}

// Runs `drive` on the Database Connection window once it is the modal window, from inside its own event loop.
void whenConnectionWindowOpens(const std::function<void(DatabaseConnectionWindow*)>& drive)
{
    // The window runs its own modal loop, so open() or trigger() does not return while it is up.
    // The drive must therefore come from a timer that fires inside that loop. The timer has no
    // parent and is freed by deleteLater once it has found the window.
    auto* poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, drive] {
        // activeModalWidget is null, or some other window, until the connection window is shown
        // modally, and until then each tick does nothing. If the window never opens, the timer
        // keeps polling.
        if (auto* window = qobject_cast<DatabaseConnectionWindow*>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            // Activating the window lets the key clicks of the drive reach its focus widget and
            // mnemonics.
            QApplication::setActiveWindow(window);
            drive(window);
        }
    });
    poll->start();
}

} // namespace

class TestExplorerServerStart : public QObject, private ExplorerFixture
{
    Q_OBJECT

private Q_SLOTS:
    // Each test starts with a new program folder, no server chosen for the run and no password
    // kept. cleanup clears the same state again, so one test's server cannot reach the next.
    void init()
    {
        makeFolder();
        setFilingServerForThisRun(std::nullopt);
        setServerPassword({});
    }
    void cleanup()
    {
        // The window is closed before the scratch database is dropped and before the run's server
        // and password are cleared.
        closeWindow();
        m_scratch.drop();
        setFilingServerForThisRun(std::nullopt);
        setServerPassword({});
        m_folder.reset();
    }

    void localTitleAndRepairUnchanged();
    void unreachableServerOffersExit();
    void unreachableServerOffersTheConnectionWindow();
    void serverNamedInTitleAndRepairOff();
    void connectionCommandMovesToAServer();

private:
    // create() returns an error text, which is empty on success. The scratch database is then
    // opened and given the server schema. The result is false at the first step that fails, and
    // the EngineError is not read.
    bool makeFilingDatabase()
    {
        PgScratchDatabase& scratch = m_scratch;
        if (!scratch.create().isEmpty()) {
            return false;
        }
        EngineError error;
        const std::unique_ptr<Connection> connection = scratch.open(&error);
        return connection && server_schema::createServerSchema(*connection, &error);
    }

    PgScratchDatabase m_scratch;
};

// Without a server the window opens on the local file: the title is the bare program name, Repair
// is on with no status tip, Compact is on, and the connection command keeps its Alt+C mnemonic.
void TestExplorerServerStart::localTitleAndRepairUnchanged()
{
    QVERIFY(open());
    QVERIFY(m_window->isTreeLoaded());
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Dossaro"));
    QVERIFY(action("mnuRepairDatabase")->isEnabled());
    QCOMPARE(action("mnuRepairDatabase")->statusTip(), QString());
    QVERIFY(action("mnuCompactDatabase")->isEnabled());
    QCOMPARE(action("mnuDatabaseConnection")->text(), QStringLiteral("Database &Connection..."));
}

void TestExplorerServerStart::unreachableServerOffersExit()
{
    // The unreachable address is set only for this run and not saved, unlike in the next test,
    // which saves it.
    setFilingServerForThisRun(unreachableServer());
    RecordingMessageService messages;
    // The single question is answered No, which declines the Database Connection window, so the
    // explorer asks to exit instead of loading a tree.
    messages.pushAnswer(MessageAnswer::No);
    m_window = std::make_unique<DatabaseExplorer>();
    QSignalSpy exits(m_window.get(), &DatabaseExplorer::exitRequested);
    m_window->load();
    m_window->show();
    // QTRY waits, because the exit request can come after load() and show() have returned.
    QTRY_COMPARE(exits.count(), 1);
    QVERIFY(!m_window->isTreeLoaded());
    // The exit is a requested one rather than a fault exit. The title already names the
    // unreachable server, although no tree was loaded.
    QVERIFY(!m_window->isFaultExit());
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.last().title, QStringLiteral("Dossaro - Database Connection"));
    QVERIFY2(messages.last().text.startsWith(QStringLiteral(
                 "The database server of anna@/nonexistent/dossaro-socket/filing could not be reached.")),
             qPrintable(messages.last().text));
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Dossaro - anna@/nonexistent/dossaro-socket/filing"));
}

void TestExplorerServerStart::unreachableServerOffersTheConnectionWindow()
{
    // Saving the address makes the connection window open with its server option checked, which is
    // the first thing the drive checks.
    QVERIFY(saveFilingServer(unreachableServer()));
    RecordingMessageService messages;
    // Yes accepts the offer, so the connection window opens during open(). The drive switches to
    // the local file with Alt+T and confirms with Return on whichever widget has the focus.
    messages.pushAnswer(MessageAnswer::Yes);
    bool driven = false;
    whenConnectionWindowOpens([&driven](DatabaseConnectionWindow* window) {
        QVERIFY(child<QRadioButton>(window, "optServer")->isChecked());
        QTest::keyClick(window, Qt::Key_T, Qt::AltModifier);
        QTRY_VERIFY(child<QRadioButton>(window, "optLocalFile")->isChecked());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        driven = true;
    });
    // open() returns only after the connection window has closed. QTRY covers a tree that loads
    // after that.
    QVERIFY(open());
    QTRY_VERIFY(m_window->isTreeLoaded());
    QVERIFY(driven);
    QCOMPARE(messages.count(), 1);
    // The choice of the local file is stored as DatabaseLocation "File", and the title loses its
    // server part again.
    QCOMPARE(readSetting(QStringLiteral("DatabaseLocation")), QStringLiteral("File"));
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Dossaro"));
    QVERIFY(action("mnuRepairDatabase")->isEnabled());
}

void TestExplorerServerStart::serverNamedInTitleAndRepairOff()
{
    // The test skips only when no conninfo is set and the run does not require a server. A run
    // that requires one goes on instead of skipping.
    if (pgServerConninfo().isEmpty() && !pgServerRequired()) {
        QSKIP("no test server configured (the pg_server CTest fixture starts one)");
    }
    QVERIFY(makeFilingDatabase());
    // The address points at the scratch database on the test server, with host and user taken from
    // the conninfo.
    const ServerAddress server = testServer(m_scratch.name());
    setFilingServerForThisRun(server);
    RecordingMessageService messages;
    QVERIFY(open());
    // No message appears, because the start's check reaches the server. Repair is off, and its
    // tooltip doubles as its status tip, while Compact stays on.
    QCOMPARE(messages.count(), 0);
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Dossaro - ") + server.display());
    QAction* repair = action("mnuRepairDatabase");
    QVERIFY(!repair->isEnabled());
    QCOMPARE(repair->toolTip(),
             QStringLiteral("Repair works on this computer's file only; the filing database is on a server."));
    QCOMPARE(repair->statusTip(), repair->toolTip());
    QVERIFY(action("mnuCompactDatabase")->isEnabled());
    // The tree's own commands still follow the selection alone.
    QVERIFY(action("mnuFindFiles")->isEnabled());
}

void TestExplorerServerStart::connectionCommandMovesToAServer()
{
    if (pgServerConninfo().isEmpty() && !pgServerRequired()) {
        QSKIP("no test server configured (the pg_server CTest fixture starts one)");
    }
    QVERIFY(makeFilingDatabase());
    const ServerAddress server = testServer(m_scratch.name());
    RecordingMessageService messages;
    QVERIFY(open());
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Dossaro"));
    // Alt+S picks the server option. Each line edit is focused before it is typed into, and Return
    // on the last focused edit confirms the window.
    whenConnectionWindowOpens([&server](DatabaseConnectionWindow* window) {
        QTest::keyClick(window, Qt::Key_S, Qt::AltModifier);
        QTRY_VERIFY(child<QRadioButton>(window, "optServer")->isChecked());
        for (const auto& [name, text] :
             {std::pair{"txtHost", server.host}, {"txtDatabase", server.database}, {"txtUser", server.user}}) {
            auto* edit = child<QLineEdit>(window, name);
            edit->setFocus();
            QTest::keyClicks(edit, text);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    // trigger returns after the modal window closes. The checks below then see the new place
    // saved, named in the title, with Repair off and the tree loaded again.
    action("mnuDatabaseConnection")->trigger();
    QCOMPARE(messages.count(), 0);
    QCOMPARE(savedFilingServer(), std::optional<ServerAddress>(server));
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Dossaro - ") + server.display());
    QVERIFY(!action("mnuRepairDatabase")->isEnabled());
    QVERIFY(m_window->isTreeLoaded());

    // Cancel leaves the place and the title as they were.
    whenConnectionWindowOpens([](DatabaseConnectionWindow* window) {
        // The local file is chosen before Escape, so the checks show that an unconfirmed choice is
        // dropped.
        QTest::keyClick(window, Qt::Key_T, Qt::AltModifier);
        QTRY_VERIFY(child<QRadioButton>(window, "optLocalFile")->isChecked());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    action("mnuDatabaseConnection")->trigger();
    QCOMPARE(savedFilingServer(), std::optional<ServerAddress>(server));
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Dossaro - ") + server.display());
}

QTEST_MAIN(TestExplorerServerStart)
#include "TestExplorerServerStart.moc"
