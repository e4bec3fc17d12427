/*
 * Sets up and tears down an isolated program folder for each test. The constructor saves the
 * caller's environment variables and filing server, fills a temporary directory with copies of the
 * template data files and points the variables at it. When a server run is asked for, it also
 * makes a scratch database and names it as the run's server, and the destructor undoes these
 * steps. The fixture helpers all go through openDirect(), which picks the scratch server database
 * when one exists and the copied file otherwise. So failEvery(), stopFailing(), exec(), rows() and
 * count() each issue the trigger or query SQL of whichever engine is active.
 */
#include "support/TestProgramFolder.h"

#include "core/Settings.h"
#include "db/ServerSchema.h"
#include "support/PgTestServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <unistd.h>

namespace dossaro::test {

// The initializers read both variables and the current filing server before the body changes any
// of them, so the destructor can put back exactly what was there.
TestProgramFolder::TestProgramFolder(bool withDataFiles, StartupUpdate update)
    : m_oldHome(qgetenv("DOSSARO_HOME")), m_oldSettings(qgetenv("DOSSARO_SETTINGS")), m_previousServer(filingServer())
{
    m_settings = m_dir.filePath(QStringLiteral("settings/Dossaro.ini"));
    QDir().mkpath(m_dir.filePath(QStringLiteral("settings")));
    if (withDataFiles) {
        for (const QString& name : {QStringLiteral("Dossaros.mdb"), QStringLiteral("Dossaros.mdw")}) {
            const QString target = m_dir.filePath(name);
            QFile::copy(QDir(templateFolder()).filePath(name), target);
            // The copies get read and write for the owner and read only for group and others.
            QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        }
    }
    qputenv("DOSSARO_HOME", QFile::encodeName(m_dir.path()));
    qputenv("DOSSARO_SETTINGS", QFile::encodeName(m_settings));
    // This comes after both variables point into the temporary folder, so the marker is written to
    // this folder's settings file.
    if (update == StartupUpdate::Done) {
        writeSetting(setting::UpdateDb, QStringLiteral("2"));
    }
    // Without data files there is no filing database to put on a server, so the scratch database
    // is made only when both conditions hold.
    if (withDataFiles && serverRequested()) {
        m_server = std::make_unique<PgScratchDatabase>();
        // A server suite without its server has nothing to test: it stops at once, saying why.
        if (!makeServerDatabase()) {
            qFatal("DOSSARO_TEST_ENGINE=server: no filing database on the test server");
        }
    }
}

// Creates the scratch database, opens a connection and builds the server schema on it. A failing
// step logs its message with qWarning and returns false before the next step runs, and only a
// complete database is named as the run's server.
bool TestProgramFolder::makeServerDatabase()
{
    const QString problem = m_server->create();
    if (!problem.isEmpty()) {
        qWarning("%s", qPrintable(problem));
        return false;
    }
    EngineError error;
    const std::unique_ptr<Connection> connection = m_server->open(&error);
    // The || short-circuits, so the schema is built only when a connection came back; in both
    // failure cases the message is taken from error.
    if (!connection || !server_schema::createServerSchema(*connection, &error)) {
        qWarning("%s", qPrintable(error.description));
        return false;
    }
    setFilingServerForThisRun(m_server->address());
    return true;
}

bool TestProgramFolder::serverRequested()
{
    return qEnvironmentVariable("DOSSARO_TEST_ENGINE") == QLatin1String("server");
}

bool TestProgramFolder::resetDatabase()
{
    if (m_server) {
        // A database of its own again: whatever the last test changed (a column, a trigger) is gone with the old one.
        return makeServerDatabase();
    }
    const QString database = databasePath();
    // QFile::copy does not overwrite an existing file, so the old copy is removed first; the fresh
    // copy gets owner read and write only.
    QFile::remove(database);
    return QFile::copy(QDir(templateFolder()).filePath(QFileInfo(database).fileName()), database) &&
           QFile::setPermissions(database, QFile::ReadOwner | QFile::WriteOwner);
}

TestProgramFolder::~TestProgramFolder()
{
    if (m_server) {
        // An enclosing folder's server is this run's again.
        setFilingServerForThisRun(m_previousServer);
        m_server.reset();
    }
    // qgetenv gives an empty array both for an unset variable and for one set to the empty string,
    // so in either case the variable ends up unset.
    auto restore = [](const char* name, const QByteArray& value) {
        if (value.isEmpty()) {
            qunsetenv(name);
        } else {
            qputenv(name, value);
        }
    };
    restore("DOSSARO_HOME", m_oldHome);
    restore("DOSSARO_SETTINGS", m_oldSettings);
}

TestProgramFolder::ChildResult TestProgramFolder::runWithReadOnlyFolder(const QString& executable,
                                                                        const QStringList& arguments) const
{
    // These are Qt permission masks: 0x7777 is read, write and execute for owner, user, group and
    // others, 0x6666 is read and write for all, and 0x5555 is read and execute for all.
    const auto all = QFileDevice::Permissions(0x7777);
    const auto readAndWrite = QFileDevice::Permissions(0x6666);
    const auto readOnlyFolder = QFileDevice::Permissions(0x5555);
    // Files and the settings folder are opened up first, so that only the top folder itself turns
    // read-only below and the child can still write its data and settings files.
    for (const QString& name : QDir(path()).entryList(QDir::Files)) {
        QFile::setPermissions(filePath(name), readAndWrite);
    }
    QFile::setPermissions(filePath(QStringLiteral("settings")), all);
    for (const QString& name : QDir(filePath(QStringLiteral("settings"))).entryList(QDir::Files)) {
        QFile::setPermissions(filePath(QStringLiteral("settings/") + name), readAndWrite);
    }

    QProcess child;
    QTemporaryDir reachable;
    // The copy sits in a directory that is read-and-execute for everyone, so the unprivileged user
    // can reach and run it. setpriv switches the real and effective user and group and clears
    // supplementary groups before it runs the copy with the given arguments.
    if (::geteuid() == 0) {
        QFile::setPermissions(reachable.path(), readOnlyFolder);
        const QString copy = QDir(reachable.path()).filePath(QFileInfo(executable).fileName());
        QFile::copy(executable, copy);
        QFile::setPermissions(copy, readOnlyFolder);
        child.setProgram(QStringLiteral("setpriv"));
        child.setArguments(QStringList{QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                                       QStringLiteral("--clear-groups"), copy} +
                           arguments);
    } else {
        child.setProgram(executable);
        child.setArguments(arguments);
    }
    // The folder is locked just before start and unlocked right after the wait, so it is read-only
    // only for the child's run.
    QFile::setPermissions(path(), readOnlyFolder);
    child.start();
    ChildResult result;
    // Waits at most 60 seconds; finished stays false on a timeout, and the exit code and output
    // are read whatever the outcome.
    result.finished = child.waitForFinished(60000);
    // 0x7700 gives full access to owner and user and none to group and others.
    QFile::setPermissions(path(), QFileDevice::Permissions(0x7700));
    result.exitCode = child.exitCode();
    result.output = QString::fromUtf8(child.readAllStandardOutput());
    result.errors = QString::fromUtf8(child.readAllStandardError());
    return result;
}

QString TestProgramFolder::templateFolder()
{
    return QStringLiteral(DOSSARO_TEMPLATE_DIR);
}

QString TestProgramFolder::programFilesFolder()
{
    return QStringLiteral(DOSSARO_PROGRAM_DIR);
}

QString TestProgramFolder::filePath(const QString& name) const
{
    return m_dir.filePath(name);
}

QString TestProgramFolder::databasePath() const
{
    return filePath(QStringLiteral("Dossaros.mdb"));
}

QString TestProgramFolder::workgroupPath() const
{
    return filePath(QStringLiteral("Dossaros.mdw"));
}

// The trigger is named refuse_<kind>, e.g. refuse_UPDATE for kind "UPDATE", so stopFailing() can
// drop it by the same name.
bool TestProgramFolder::failEvery(const QString& kind, const QString& when) const
{
    const QString name = QStringLiteral("refuse_") + kind;
    if (m_server) {
        // PostgreSQL needs a boolean WHEN condition, so the default "1" becomes "true". On the
        // server the trigger runs a plpgsql function that raises the exception, and that function
        // is created or replaced first.
        const QString condition = when == QLatin1String("1") ? QStringLiteral("true") : when;
        return exec(QStringLiteral("CREATE OR REPLACE FUNCTION ") + name +
                    QStringLiteral("() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'refused by test';"
                                   " END $$")) &&
               exec(QStringLiteral("CREATE TRIGGER ") + name + QStringLiteral(" AFTER ") + kind +
                    QStringLiteral(" ON Records FOR EACH ROW WHEN (") + condition +
                    QStringLiteral(") EXECUTE FUNCTION ") + name + QStringLiteral("()"));
    }
    // In the SQLite form, RAISE(ABORT) inside the trigger body aborts the statement that fired it.
    return exec(QStringLiteral("CREATE TRIGGER ") + name + QStringLiteral(" AFTER ") + kind +
                QStringLiteral(" ON Records WHEN ") + when +
                QStringLiteral(" BEGIN SELECT RAISE(ABORT, 'refused by test'); END"));
}

bool TestProgramFolder::stopFailing(const QString& kind) const
{
    // A PostgreSQL trigger belongs to a table, so its DROP TRIGGER needs ON Records; the SQLite
    // form takes the name alone.
    return exec(QStringLiteral("DROP TRIGGER refuse_") + kind + (m_server ? QStringLiteral(" ON Records") : QString()));
}

std::unique_ptr<Database> TestProgramFolder::openDirect() const
{
    if (m_server) {
        return Database::openServer(m_server->address(), {}, nullptr);
    }
    return Database::openFile(databasePath(), false, false, nullptr);
}

bool TestProgramFolder::exec(const QString& sql, const QVariantList& params) const
{
    // Each call opens its own connection, which is released when db goes out of scope.
    auto db = openDirect();
    return db && db->execute(sql, params);
}

QStringList TestProgramFolder::rows(const QString& sql, const QVariantList& params) const
{
    QStringList result;
    auto db = openDirect();
    RowSet set;
    // A failed open or query yields the single line "<error>", so a comparison against the
    // expected rows fails visibly.
    if (!db || !db->snapshot(sql, params, &set)) {
        return {QStringLiteral("<error>")};
    }
    for (const QVariantList& row : set.rows()) {
        QStringList values;
        for (const QVariant& value : row) {
            values << (value.isNull() ? QStringLiteral("<null>") : value.toString());
        }
        result << values.join(QLatin1Char('|'));
    }
    return result;
}

qint64 TestProgramFolder::count(const QString& sql) const
{
    const QStringList result = rows(sql);
    // Gives -1 when the query returns no row; otherwise it parses the first row, e.g. the line "3"
    // gives 3.
    return result.isEmpty() ? -1 : result.first().toLongLong();
}

} // namespace dossaro::test
