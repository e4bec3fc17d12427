#pragma once

#include "db/Database.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QVariantList>

#include <memory>
#include <optional>

namespace dossaro::test {

class PgScratchDatabase;

// A throw-away program folder holding fresh copies of the shipped empty data files, and a throw-away
// settings file; DOSSARO_HOME and DOSSARO_SETTINGS point at them for the object's lifetime. The settings say
// that the one-time database update of the start was done, unless the test asks to leave that unset.
// With DOSSARO_TEST_ENGINE=server (the suites registered a second time as <name>_server) the filing database is a
// scratch database of its own on the test server instead, named as this run's server for the object's lifetime;
// openDirect() and the helpers on it reach that database.
class TestProgramFolder
{
public:
    enum class StartupUpdate { Done, NotDone };
    explicit TestProgramFolder(bool withDataFiles = true, StartupUpdate update = StartupUpdate::Done);
    ~TestProgramFolder();

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const;
    QString settingsPath() const { return m_settings; }
    QString databasePath() const;
    QString workgroupPath() const;

    // Direct access to the filing database, without the engine's login, for building fixtures and
    // checking what operations left behind.
    std::unique_ptr<Database> openDirect() const;
    // Whether the filing database is on the test server (see above).
    bool onServer() const { return m_server != nullptr; }
    static bool serverRequested();
    // Back to an empty filing database: a fresh copy of the shipped file, or an empty table on the server (numbering
    // from 1 again, no triggers).
    bool resetDatabase();
    // Makes every change of the named kind (INSERT, UPDATE or DELETE) fail after it was made, where `when` (an SQL
    // condition on NEW and OLD) holds, with the message "refused by test"; stopFailing() ends it.
    bool failEvery(const QString& kind, const QString& when = QStringLiteral("1")) const;
    bool stopFailing(const QString& kind) const;
    bool exec(const QString& sql, const QVariantList& params = {}) const;
    // Every row of a query, each row's values joined by "|" (NULL as "<null>").
    QStringList rows(const QString& sql, const QVariantList& params = {}) const;
    qint64 count(const QString& sql = QStringLiteral("SELECT COUNT(*) FROM Records")) const;

    // The build's pristine empty data files.
    static QString templateFolder();
    // The build's program folder, for the program files it holds (help pages, exit sound). Its data files
    // may hold rows: tests copy theirs from templateFolder().
    static QString programFilesFolder();

    struct ChildResult
    {
        bool finished = false;
        int exitCode = -1;
        QString output;
        QString errors;
    };
    // Makes the program folder read-only (its data files stay writable), runs `executable` to its end and
    // makes the folder writable again. Root ignores permissions, so as root the child runs as "nobody",
    // from a copy of the executable that user can reach.
    ChildResult runWithReadOnlyFolder(const QString& executable, const QStringList& arguments) const;

private:
    bool makeServerDatabase();

    QTemporaryDir m_dir;
    QString m_settings;
    QByteArray m_oldHome;
    QByteArray m_oldSettings;
    std::optional<ServerAddress> m_previousServer;
    std::unique_ptr<PgScratchDatabase> m_server;
};

} // namespace dossaro::test
