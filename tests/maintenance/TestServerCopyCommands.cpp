// The File menu's Copy to Server and Copy from Server, and Backup Database in server mode, driven headless: the
// server dialog filled in, the file dialog answered, the closing message read.
#include "core/AppInfo.h"
#include "db/Database.h"
#include "db/ServerCopy.h"
#include "maintenance/Backup.h"
#include "maintenance/CompactRepair.h"
#include "maintenance/MaintenanceCommands.h"
#include "maintenance/ServerAddressDialog.h"
#include "maintenance/ServerCopyCommands.h"
#include "support/PgTestServer.h"
#include "support/RecordingMessageService.h"
#include "support/ScriptedFileDialogs.h"
#include "support/TestProgramFolder.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

using namespace dossaro;
using dossaro::test::PgScratchDatabase;
using dossaro::test::RecordingMessageService;
using dossaro::test::ScriptedFileDialogs;
using dossaro::test::TestProgramFolder;

namespace {

// Walks the application's top-level widgets and returns the first ServerAddressDialog that is
// visible, or nullptr while none is showing.
ServerAddressDialog* openServerDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<ServerAddressDialog*>(widget); dialog && dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

// Once the server dialog shows: types the address (when given) and presses OK, or Cancel without one. `seen` hears
// the title and the fields the dialog started with.
void answerServerDialog(const std::optional<ServerAddress>& address, QStringList* seen)
{
    // Queued with a zero delay so the lambda runs only after the command has opened its dialog and
    // blocks in it. Callers must therefore call this before the command, not after it.
    QTimer::singleShot(0, [address, seen] {
        // Polls while spinning the event loop until the dialog shows. On timeout the check fails
        // and returns from the lambda, so the dialog is left open.
        QTRY_VERIFY(openServerDialog());
        ServerAddressDialog* dialog = openServerDialog();
        *seen << dialog->windowTitle() << dialog->address().display();
        // Buttons and fields are found by object name, so renaming them in the dialog breaks these
        // lookups.
        auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttons"));
        // With no address given, Cancel is pressed before any field is touched, so `seen` still
        // holds what the dialog started with.
        if (!address) {
            buttons->button(QDialogButtonBox::Cancel)->click();
            return;
        }
        auto* host = dialog->findChild<QLineEdit*>(QStringLiteral("txtHost"));
        // Cleared first because the dialog may start filled in from the server in use; typing
        // alone would append to that text.
        host->clear();
        QTest::keyClicks(host, address->host);
        // The port is set directly on the spin box rather than typed, so no key clicks are needed
        // for it.
        dialog->findChild<QSpinBox*>(QStringLiteral("txtPort"))->setValue(address->port);
        auto* database = dialog->findChild<QLineEdit*>(QStringLiteral("txtDatabase"));
        database->clear();
        QTest::keyClicks(database, address->database);
        // An incomplete address cannot be taken.
        auto* ok = buttons->button(QDialogButtonBox::Ok);
        // With host, port and database in place, OK must be enabled. Emptying the database must
        // disable it, and retyping restores it before the click.
        QVERIFY(ok->isEnabled());
        database->clear();
        QVERIFY(!ok->isEnabled());
        QTest::keyClicks(database, address->database);
        // The user is set without key clicks and may be empty; OK was already shown enabled
        // without it.
        dialog->findChild<QLineEdit*>(QStringLiteral("txtUser"))->setText(address->user);
        // Clicking OK ends the dialog, and control returns to the command that opened it.
        ok->click();
    });
}

} // namespace

class TestServerCopyCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test: a fresh scratch server database and a fresh program folder. Each
    // folder gets 25 inserted rows, which is where every "25 rows" checked below comes from.
    void init()
    {
        PG_CREATE_SCRATCH(m_scratch);
        m_folder = std::make_unique<TestProgramFolder>();
        QVERIFY(m_folder->isValid());
        for (int row = 1; row <= 25; ++row) {
            QVERIFY(m_folder->exec(QStringLiteral("INSERT INTO Records (Folder_Owner, Document) VALUES (?, ?)"),
                                   {QStringLiteral("Owner"), QStringLiteral("Document %1").arg(row)}));
        }
    }
    // Clears the server override first, so the next test starts without a filing server, then
    // releases the folder and drops the scratch database.
    void cleanup()
    {
        setFilingServerForThisRun(std::nullopt);
        m_folder.reset();
        m_scratch.drop();
    }

    void copyToServerAndBack();
    void cancelledServerDialogDoesNothing();
    void backupInServerModeCopiesFromTheServer();
    void compactInServerModeLeavesTheFile();

private:
    // Scratch database on the test server; its address() is what the dialogs are answered with.
    PgScratchDatabase m_scratch;
    // Held by pointer so that each init builds a new folder and cleanup can release it.
    std::unique_ptr<TestProgramFolder> m_folder;
};

// Runs the copy in both directions and then each refusal. `messages` counts every message shown,
// so each step checks that the count has gone up by exactly one.
void TestServerCopyCommands::copyToServerAndBack()
{
    RecordingMessageService messages;
    QStringList seen;
    // Queued before the command, because CopyToServer does not return until its dialog is closed.
    answerServerDialog(m_scratch.address(), &seen);
    CopyToServer(nullptr);
    // seen.value(0) is the title of the first dialog; later calls keep appending to the same list.
    QCOMPARE(seen.value(0), appTitle() + QStringLiteral(" - Copy to Server"));
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.last().title, appTitle() + QStringLiteral(" - Copy to Server"));
    QCOMPARE(messages.last().text, QStringLiteral("The filing database was copied to ") +
                                       m_scratch.address().display() + QStringLiteral(": 25 rows."));
    QCOMPARE(messages.last().icon, MessageIcon::Information);
    // The server now holds the 25 rows of the folder's database.
    QCOMPARE(m_scratch.scalar(QStringLiteral("SELECT COUNT(*) FROM Records")), QVariant(qlonglong(25)));

    // Back into a new file, under the name the save dialog was given.
    ScriptedFileDialogs files;
    const QString target = m_folder->filePath(QStringLiteral("from server.mdb"));
    // Queues the answer for the one file dialog the command will open.
    files.pushFiles({target});
    answerServerDialog(m_scratch.address(), &seen);
    CopyFromServer(nullptr);
    QCOMPARE(files.requests().size(), 1);
    // Copy from Server asks where to save, and proposes a name that the pattern below checks.
    QCOMPARE(files.requests().first().mode, FileDialogRequest::Mode::Save);
    // The proposed name is "Dossaros", a date as two digits, two digits and four digits, then "--"
    // and a time as three two-digit groups. The digits change with each run, so only their shape
    // is compared.
    static const QRegularExpression offered(
        QStringLiteral("^Dossaros \\d\\d-\\d\\d-\\d{4}--\\d\\d-\\d\\d-\\d\\d\\.mdb$"));
    QVERIFY2(offered.match(files.requests().first().fileName).hasMatch(),
             qPrintable(files.requests().first().fileName));
    QCOMPARE(messages.count(), 2);
    QCOMPARE(messages.last().title, appTitle() + QStringLiteral(" - Copy from Server"));
    // The path in the message uses the platform's native separators.
    QCOMPARE(messages.last().text, QStringLiteral("The filing database of ") + m_scratch.address().display() +
                                       QStringLiteral(" was copied into ") + QDir::toNativeSeparators(target) +
                                       QStringLiteral(": 25 rows."));
    QCOMPARE(messages.last().icon, MessageIcon::Information);
    EngineError error;
    const std::unique_ptr<Database> copy = Database::openFile(target, false, true, &error);
    QVERIFY(copy);
    RowSet count;
    // Counts the rows in the new file to show that all 25 arrived.
    QVERIFY(copy->snapshot(QStringLiteral("SELECT COUNT(*) FROM Records"), {}, &count));
    QCOMPARE(count.value(0), QVariant(qlonglong(25)));

    // The same name again: refused, and the file stays as it is.
    QFile written(target);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    written.close();
    // The same target as before: the command must refuse to overwrite it and leave its content
    // unchanged.
    files.pushFiles({target});
    answerServerDialog(m_scratch.address(), &seen);
    CopyFromServer(nullptr);
    QCOMPARE(messages.count(), 3);
    QCOMPARE(messages.last().icon, MessageIcon::Critical);
    QVERIFY2(messages.last().text.contains(QLatin1String("already exists")), qPrintable(messages.last().text));
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), bytes);

    // And the server, no longer empty, refuses a second copy to it.
    answerServerDialog(m_scratch.address(), &seen);
    CopyToServer(nullptr);
    QCOMPARE(messages.count(), 4);
    QCOMPARE(messages.last().icon, MessageIcon::Critical);
    QVERIFY2(messages.last().text.startsWith(QStringLiteral("The filing database was not copied to ")),
             qPrintable(messages.last().text));
    QCOMPARE(m_scratch.scalar(QStringLiteral("SELECT COUNT(*) FROM Records")), QVariant(qlonglong(25)));
}

// Cancelling the server dialog in either command must show no message, open no file dialog and
// create nothing on the server.
void TestServerCopyCommands::cancelledServerDialogDoesNothing()
{
    RecordingMessageService messages;
    ScriptedFileDialogs files;
    QStringList seen;
    // The dialog starts from the server in use.
    setFilingServerForThisRun(m_scratch.address());
    answerServerDialog(std::nullopt, &seen);
    CopyFromServer(nullptr);
    QCOMPARE(seen.value(1), m_scratch.address().display());
    answerServerDialog(std::nullopt, &seen);
    CopyToServer(nullptr);
    QCOMPARE(messages.count(), 0);
    QCOMPARE(files.requests().size(), 0);
    // No table exists in the public schema, so nothing was copied to the server.
    QCOMPARE(m_scratch.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_class c JOIN pg_namespace n"
                                             " ON n.oid = c.relnamespace WHERE n.nspname = 'public'")),
             QVariant(qlonglong(0)));
}

// In server mode the backup copies from the server into a local file. It is run twice into the
// same folder to check that the second name does not collide with the first.
void TestServerCopyCommands::backupInServerModeCopiesFromTheServer()
{
    EngineError error;
    // Fills the server with the folder's 25 rows without going through the dialogs.
    QVERIFY2(copyFileToServer(m_folder->databasePath(), m_scratch.address(), {}, {}, nullptr, &error),
             qPrintable(error.description));
    setFilingServerForThisRun(m_scratch.address());
    RecordingMessageService messages;
    ScriptedFileDialogs files;
    QTemporaryDir backups;
    // One answer per backup; both pick the same folder.
    files.pushFiles({backups.path()});
    files.pushFiles({backups.path()});
    BackupDatabase(nullptr, QStringLiteral("dossaros"), QStringLiteral("dossaros"));
    BackupDatabase(nullptr, QStringLiteral("dossaros"), QStringLiteral("dossaros"));

    // Hidden files are listed too, so an extra hidden file would make the count wrong.
    const QStringList made = QDir(backups.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    QCOMPARE(made.size(), 2);
    static const QRegularExpression named(
        QStringLiteral("^dossaros--Ver [0-9.]+--\\d\\d-\\d\\d-\\d{4}--\\d\\d-\\d\\d-\\d\\d( \\(2\\))?\\.mdb$"));
    for (const QString& name : made) {
        QVERIFY2(named.match(name).hasMatch(), qPrintable(name));
        const std::unique_ptr<Database> copy =
            Database::openFile(QDir(backups.path()).filePath(name), false, true, &error);
        QVERIFY(copy);
        RowSet count;
        QVERIFY(copy->snapshot(QStringLiteral("SELECT COUNT(*) FROM Records"), {}, &count));
        QCOMPARE(count.value(0), QVariant(qlonglong(25)));
    }
    // One message per backup; the last one reports the row count.
    QCOMPARE(messages.count(), 2);
    QCOMPARE(messages.last().title, backupMessageTitle());
    QCOMPARE(messages.last().icon, MessageIcon::Information);
    QVERIFY2(messages.last().text.contains(QLatin1String("25 rows")), qPrintable(messages.last().text));
}

// Compact on a server runs the server's own upkeep; the program folder's file is not touched.
void TestServerCopyCommands::compactInServerModeLeavesTheFile()
{
    EngineError error;
    QVERIFY2(copyFileToServer(m_folder->databasePath(), m_scratch.address(), {}, {}, nullptr, &error),
             qPrintable(error.description));
    // The file's bytes and modification time are recorded so that it can be shown untouched
    // afterwards.
    QFile file(m_folder->databasePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    const QDateTime modified = QFileInfo(file).lastModified();
    file.close();
    setFilingServerForThisRun(m_scratch.address());
    QString message;
    QVERIFY2(compactFilingDatabase(QStringLiteral("dossaros"), &message), qPrintable(message));
    QCOMPARE(message, QStringLiteral("Database successfully compacted."));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    QCOMPARE(QFileInfo(file).lastModified(), modified);
    // On the server the table name is lowercase, and a set last_vacuum shows that the server's own
    // upkeep ran.
    QVERIFY(m_scratch.scalar(QStringLiteral("SELECT last_vacuum FROM pg_stat_user_tables WHERE relname = 'records'"))
                .isValid());
    // A server that cannot be reached: the message names it, the file is still untouched.
    setFilingServerForThisRun(
        ServerAddress{QStringLiteral("/nonexistent-socket-folder"), 5432, QStringLiteral("dossaro"), {}});
    QVERIFY(!compactFilingDatabase(QStringLiteral("dossaros"), &message));
    // The failure message names the unreachable server.
    QVERIFY2(message.contains(QLatin1String("/nonexistent-socket-folder")), qPrintable(message));
}

QTEST_MAIN(TestServerCopyCommands)
#include "TestServerCopyCommands.moc"
