// The Database Connection window driven as a person would: choosing a place, typing the server's fields, Test
// Connection against the throw-away server, OK and Enter saving, Cancel and Esc leaving everything as it was.
#include "core/Settings.h"
#include "db/DataFileBuilder.h"
#include "db/ServerSchema.h"
#include "maintenance/DatabaseConnectionWindow.h"
#include "support/ChildFinder.h"
#include "support/PgTestServer.h"
#include "support/RecordingMessageService.h"
#include "support/TestProgramFolder.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <memory>

using namespace dossaro;
using namespace dossaro::test;

namespace {

// The test server's socket folder and superuser, from its "key=value" text (no value there holds a blank).
QString conninfoValue(const QString& key)
{
    // Pairs are split on spaces; the key is the text before the first '=', and the value is
    // everything after it, so a value holding '=' stays whole. An unknown key gives an empty
    // string.
    for (const QString& pair : pgServerConninfo().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (pair.section(QLatin1Char('='), 0, 0) == key) {
            return pair.section(QLatin1Char('='), 1);
        }
    }
    return {};
}

} // namespace

class TestDatabaseConnectionWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // A fresh program folder for each slot, with no server chosen for this run and no
        // password, so every slot starts from the local file.
        m_folder = std::make_unique<TestProgramFolder>(false);
        setFilingServerForThisRun(std::nullopt);
        setServerPassword({});
    }
    void cleanup()
    {
        // Teardown runs in reverse of setup: the window first, then the scratch database a slot
        // may have made, then the run-wide server and password, then the folder.
        m_window.reset();
        m_scratch.drop();
        setFilingServerForThisRun(std::nullopt);
        setServerPassword({});
        m_folder.reset();
    }

    void showsThePlaceInUse();
    void testThenEnterSavesTheServer();
    void unreachableServerShownAndCancelChangesNothing();
    void incompleteFieldsKeepTheWindowOpen();
    void unusableServerSavedOnlyWhenConfirmed();
    void mnemonicChoosesTheFileAndEnterSavesIt();

private:
    void openWindow();
    void typeServer(const QString& host, const QString& database, const QString& user = {});
    bool makeFilingDatabase();
    // Finds a child widget of the open window by its object name, such as "txtHost".
    template <typename T> T* field(const char* name) const { return child<T>(m_window.get(), name); }
    QString result() const { return field<QLabel>("lblResult")->text(); }

    std::unique_ptr<TestProgramFolder> m_folder;
    std::unique_ptr<DatabaseConnectionWindow> m_window;
    PgScratchDatabase m_scratch;
};

void TestDatabaseConnectionWindow::openWindow()
{
    // Each call creates a new window; waiting until it is active makes the later key clicks go to
    // it.
    m_window = std::make_unique<DatabaseConnectionWindow>();
    m_window->show();
    QApplication::setActiveWindow(m_window.get());
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void TestDatabaseConnectionWindow::typeServer(const QString& host, const QString& database, const QString& user)
{
    // The mnemonic clicks the button a moment later, as a click that shows would.
    QTest::keyClick(m_window.get(), Qt::Key_S, Qt::AltModifier);
    // QTRY_VERIFY keeps polling, because the mnemonic checks the button only after a delay.
    QTRY_VERIFY(field<QRadioButton>("optServer")->isChecked());
    // The host field is enabled only while the server is chosen; with the local file chosen it is
    // disabled, as the first slot checks.
    QVERIFY(field<QLineEdit>("txtHost")->isEnabled());
    // Each field is cleared with select-all and Backspace before typing, so old text is replaced;
    // an empty text leaves the field empty.
    for (const auto& [name, text] : {std::pair{"txtHost", host}, {"txtDatabase", database}, {"txtUser", user}}) {
        auto* edit = field<QLineEdit>(name);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }
}

bool TestDatabaseConnectionWindow::makeFilingDatabase()
{
    EngineError error;
    const std::unique_ptr<Connection> connection = m_scratch.open(&error);
    // Gives false if either the connection or the schema fails; the error text is not used.
    return connection && server_schema::createServerSchema(*connection, &error);
}

void TestDatabaseConnectionWindow::showsThePlaceInUse()
{
    openWindow();
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Dossaro - Database Connection"));
    // By default the local file is chosen, the server fields and Test are disabled, and the
    // password is masked.
    QVERIFY(field<QRadioButton>("optLocalFile")->isChecked());
    QVERIFY(!field<QLineEdit>("txtHost")->isEnabled());
    QVERIFY(!field<QPushButton>("cmdTest")->isEnabled());
    QCOMPARE(field<QLineEdit>("txtPassword")->echoMode(), QLineEdit::Password);
    m_window.reset();

    ServerAddress saved;
    saved.host = QStringLiteral("office-server");
    saved.port = 5433;
    saved.database = QStringLiteral("filing");
    saved.user = QStringLiteral("anna");
    // A saved server and a password already set for this run must appear in the fields when the
    // window is opened again.
    QVERIFY(saveFilingServer(saved));
    setServerPassword(QStringLiteral("typed before"));
    openWindow();
    QVERIFY(field<QRadioButton>("optServer")->isChecked());
    QCOMPARE(field<QLineEdit>("txtHost")->text(), QStringLiteral("office-server"));
    QCOMPARE(field<QSpinBox>("txtPort")->value(), 5433);
    QCOMPARE(field<QLineEdit>("txtDatabase")->text(), QStringLiteral("filing"));
    QCOMPARE(field<QLineEdit>("txtUser")->text(), QStringLiteral("anna"));
    QCOMPARE(field<QLineEdit>("txtPassword")->text(), QStringLiteral("typed before"));
}

void TestDatabaseConnectionWindow::testThenEnterSavesTheServer()
{
    PG_CREATE_SCRATCH(m_scratch);
    QVERIFY(makeFilingDatabase());
    RecordingMessageService messages;
    openWindow();
    typeServer(conninfoValue(QStringLiteral("host")), m_scratch.name(), conninfoValue(QStringLiteral("user")));
    QTest::keyClicks(field<QLineEdit>("txtPassword"), QStringLiteral("for this run"));
    QTest::mouseClick(field<QPushButton>("cmdTest"), Qt::LeftButton);
    ServerAddress expected;
    expected.host = conninfoValue(QStringLiteral("host"));
    expected.database = m_scratch.name();
    expected.user = conninfoValue(QStringLiteral("user"));
    QCOMPARE(result(), QStringLiteral("Connected to the filing database on %1 (layout version %2).")
                           .arg(expected.display())
                           .arg(data_files::kSchemaVersion));
    // Testing the connection shows its result in the label but saves nothing.
    QCOMPARE(savedFilingServer(), std::nullopt);

    // Return in a field accepts the window, which saves the server and the password without
    // showing any message.
    QTest::keyClick(field<QLineEdit>("txtDatabase"), Qt::Key_Return);
    QCOMPARE(m_window->result(), int(QDialog::Accepted));
    QCOMPARE(messages.count(), 0);
    QCOMPARE(savedFilingServer(), std::optional<ServerAddress>(expected));
    QCOMPARE(filingServer(), std::optional<ServerAddress>(expected));
    QCOMPARE(serverPassword(), QStringLiteral("for this run"));
}

void TestDatabaseConnectionWindow::unreachableServerShownAndCancelChangesNothing()
{
    openWindow();
    typeServer(QStringLiteral("/nonexistent/dossaro-socket"), QStringLiteral("filing"), QStringLiteral("anna"));
    // The check's result arrives later, so the label is polled until it holds the reachability
    // text.
    QTest::keyClick(m_window.get(), Qt::Key_C, Qt::AltModifier);
    QTRY_VERIFY2(
        result().startsWith(QStringLiteral("The database server of anna@/nonexistent/dossaro-socket/filing could "
                                           "not be reached.")),
        qPrintable(result()));
    // Esc rejects the window, and the location and server settings stay empty.
    QTest::keyClick(field<QLineEdit>("txtUser"), Qt::Key_Escape);
    QCOMPARE(m_window->result(), int(QDialog::Rejected));
    QVERIFY(!m_window->isVisible());
    QCOMPARE(readSetting(QStringLiteral("DatabaseLocation")), QString());
    QCOMPARE(readSetting(QStringLiteral("DatabaseServerHost")), QString());
    QCOMPARE(filingServer(), std::nullopt);

    openWindow();
    typeServer(QStringLiteral("elsewhere"), QStringLiteral("filing"));
    // Cancel also throws away the fields typed this time.
    QTest::mouseClick(field<QPushButton>("cmdCancel"), Qt::LeftButton);
    QCOMPARE(m_window->result(), int(QDialog::Rejected));
    QCOMPARE(readSetting(QStringLiteral("DatabaseServerHost")), QString());
}

void TestDatabaseConnectionWindow::incompleteFieldsKeepTheWindowOpen()
{
    RecordingMessageService messages;
    openWindow();
    typeServer(QStringLiteral("office-server"), QString());
    // With the database name empty, Return keeps the window open and shows the hint in the label
    // instead of a message box.
    QTest::keyClick(field<QLineEdit>("txtHost"), Qt::Key_Return);
    QVERIFY(m_window->isVisible());
    QCOMPARE(result(), QStringLiteral("Enter the name of the database on the server."));
    QCOMPARE(messages.count(), 0);
    QCOMPARE(readSetting(QStringLiteral("DatabaseLocation")), QString());
}

void TestDatabaseConnectionWindow::unusableServerSavedOnlyWhenConfirmed()
{
    PG_CREATE_SCRATCH(m_scratch);
    RecordingMessageService messages;
    openWindow();
    typeServer(conninfoValue(QStringLiteral("host")), m_scratch.name(), conninfoValue(QStringLiteral("user")));
    // The answer is queued before the click; No keeps the window open and saves nothing.
    messages.pushAnswer(MessageAnswer::No);
    QTest::mouseClick(field<QPushButton>("cmdOK"), Qt::LeftButton);
    QVERIFY(m_window->isVisible());
    QCOMPARE(messages.count(), 1);
    const QString empty = QStringLiteral("The database ") + conninfoValue(QStringLiteral("user")) +
                          QStringLiteral("@") + conninfoValue(QStringLiteral("host")) + QStringLiteral("/") +
                          m_scratch.name() + QStringLiteral(" is empty: it holds no Dossaro filing database yet.");
    QCOMPARE(result(), empty);
    QCOMPARE(messages.last().title, QStringLiteral("Dossaro - Database Connection"));
    QCOMPARE(messages.last().text, empty + QStringLiteral("\r\n\r\nSave this connection all the same?"));
    QCOMPARE(messages.last().buttons, MessageButtons::YesNo);
    QCOMPARE(savedFilingServer(), std::nullopt);

    // Answering Yes to the same question saves the server even though it holds no filing database,
    // and closes the window.
    messages.pushAnswer(MessageAnswer::Yes);
    QTest::mouseClick(field<QPushButton>("cmdOK"), Qt::LeftButton);
    QCOMPARE(m_window->result(), int(QDialog::Accepted));
    QCOMPARE(messages.count(), 2);
    QVERIFY(savedFilingServer().has_value());
    QCOMPARE(savedFilingServer()->database, m_scratch.name());
}

void TestDatabaseConnectionWindow::mnemonicChoosesTheFileAndEnterSavesIt()
{
    ServerAddress saved;
    saved.host = QStringLiteral("office-server");
    saved.database = QStringLiteral("filing");
    QVERIFY(saveFilingServer(saved));
    setServerPassword(QStringLiteral("old"));
    RecordingMessageService messages;
    openWindow();
    // The mnemonic chooses the local file; Return then accepts, which removes the saved server,
    // stores the location as "File" and clears the password.
    QTest::keyClick(m_window.get(), Qt::Key_T, Qt::AltModifier);
    QTRY_VERIFY(field<QRadioButton>("optLocalFile")->isChecked());
    QVERIFY(!field<QLineEdit>("txtHost")->isEnabled());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(m_window->result(), int(QDialog::Accepted));
    QCOMPARE(messages.count(), 0);
    QCOMPARE(savedFilingServer(), std::nullopt);
    QCOMPARE(readSetting(QStringLiteral("DatabaseLocation")), QStringLiteral("File"));
    QCOMPARE(serverPassword(), QString());
}

// QTEST_MAIN creates the full application that the window's widgets need.
QTEST_MAIN(TestDatabaseConnectionWindow)
#include "TestDatabaseConnectionWindow.moc"
