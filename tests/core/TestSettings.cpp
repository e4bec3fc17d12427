/*
 * Checks the settings store, which keeps named values under a registry-style key in an INI file
 * whose path comes from DOSSARO_SETTINGS. init gives each test function a fresh temporary folder
 * and points the variable at a file inside it, so every test starts with no file. Values are
 * written through RegSetString or writeSetting and read back through RegGetString or readSetting,
 * and some tests also inspect the file directly with QSettings. The cases cover empty values,
 * switches stored as text, the new file's permissions, paths that are no regular file, and a write
 * that fails in a child process that cannot write the file.
 */
#include "core/AppInfo.h"
#include "core/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace dossaro;

class TestSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init before each test function; replacing m_dir deletes the previous folder
    // together with its settings file.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        qputenv("DOSSARO_SETTINGS", QFile::encodeName(m_dir->filePath(QStringLiteral("Dossaro.ini"))));
    }

    void settingsKeyHasTheFixedLastComponent()
    {
        // Only the start and end of the key are fixed by this test; the parts between them are not
        // checked.
        QVERIFY(SettingsKey().startsWith(QStringLiteral("SOFTWARE\\")));
        QVERIFY(SettingsKey().endsWith(QStringLiteral("\\Dossaro\\3.00.000")));
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << QStringLiteral("True");
        QTest::newRow("empty value exists and reads empty") << QString();
        QTest::newRow("tree key with comma and quote") << QStringLiteral("File Cabinet: Och39Brien, Anna\"s");
        QTest::newRow("backslashes and equals") << QStringLiteral("a\\b=c;d");
        QTest::newRow("non-latin") << QStringLiteral("Ärzte – Δοκιμή – 書類");
    }
    void roundTrip()
    {
        QFETCH(QString, value);
        QCOMPARE(RegSetString(SettingsKey(), setting::CurrentState, value), 0);
        // Every value, the empty one included, reads back unchanged: commas, quotes, backslashes,
        // equals signs, semicolons and non-Latin text all survive the INI format.
        QCOMPARE(RegGetString(SettingsRoot::LocalMachine, SettingsKey(), setting::CurrentState), value);
    }

    void emptyValueIsCreated()
    {
        QCOMPARE(writeSetting(QStringLiteral("Blank"), QString()), 0);
        QSettings raw(settingsFilePath(), QSettings::IniFormat);
        // QSettings separates groups with a slash, so the key's backslashes become slashes to find
        // the raw entry.
        const QString group = SettingsKey().replace(QLatin1Char('\\'), QLatin1Char('/'));
        // The empty value is really present in the file, not merely read as empty because an entry
        // is missing.
        QVERIFY(raw.contains(group + QStringLiteral("/Blank")));
        QCOMPARE(readSetting(QStringLiteral("Blank")), QString());
    }

    void missingKeyOrValueReadsEmpty()
    {
        QCOMPARE(readSetting(QStringLiteral("Nothing")), QString());
        // A key that was never written also reads as an empty string rather than as an error.
        QCOMPARE(RegGetString(SettingsRoot::LocalMachine, QStringLiteral("SOFTWARE\\Other"), setting::CurrentState),
                 QString());
    }

    void emptyKeyOrNameIsRefused()
    {
        // An empty key or an empty value name returns 1010 and does not create the file.
        QCOMPARE(RegSetString(QString(), QStringLiteral("x"), QStringLiteral("y")), 1010);
        QCOMPARE(RegSetString(SettingsKey(), QString(), QStringLiteral("y")), 1010);
        QVERIFY(!QFile::exists(settingsFilePath()));
    }

    void switches_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("isTrue");
        QTest::addColumn<bool>("checked");
        // isTrueText accepts "true" in any letter case. ensureSwitchDefault reports the switch as
        // on for anything but "false" in any case, so "yes" counts as on, and it leaves the stored
        // text as it was.
        QTest::newRow("True") << QStringLiteral("True") << true << true;
        QTest::newRow("TRUE") << QStringLiteral("TRUE") << true << true;
        QTest::newRow("true") << QStringLiteral("true") << true << true;
        QTest::newRow("false") << QStringLiteral("false") << false << false;
        QTest::newRow("FALSE") << QStringLiteral("FALSE") << false << false;
        QTest::newRow("other text") << QStringLiteral("yes") << false << true;
    }
    void switches()
    {
        QFETCH(QString, stored);
        QFETCH(bool, isTrue);
        QFETCH(bool, checked);
        writeSetting(setting::PlaySoundOnExit, stored);
        QCOMPARE(isTrueText(readSetting(setting::PlaySoundOnExit)), isTrue);
        QCOMPARE(ensureSwitchDefault(setting::PlaySoundOnExit), checked);
        QCOMPARE(readSetting(setting::PlaySoundOnExit), stored);
    }

    void absentOrNonStringSwitchIsWrittenTrue_data()
    {
        QTest::addColumn<QVariant>("raw");
        QTest::newRow("absent") << QVariant();
        QTest::newRow("a number") << QVariant(42);
        QTest::newRow("a list") << QVariant(QStringList{QStringLiteral("a"), QStringLiteral("b")});
    }
    void absentOrNonStringSwitchIsWrittenTrue()
    {
        QFETCH(QVariant, raw);
        // In the absent row nothing is written. The other rows store a number or a list under the
        // switch's raw key; readSetting gives that as empty, and ensureSwitchDefault then writes
        // True and returns true.
        if (raw.isValid()) {
            QSettings store(settingsFilePath(), QSettings::IniFormat);
            store.setValue(SettingsKey().replace(QLatin1Char('\\'), QLatin1Char('/')) + QStringLiteral("/AddMoreData"),
                           raw);
        }
        QCOMPARE(readSetting(setting::AddMoreData), QString());
        QVERIFY(ensureSwitchDefault(setting::AddMoreData));
        QCOMPARE(readSetting(setting::AddMoreData), QStringLiteral("True"));
    }

    void createdSettingsFileIsTheUsersAlone()
    {
        // The file holds the engine's login: whatever the umask, nobody else may read it.
        const mode_t oldMask = ::umask(022);
        // The file goes into a subfolder that does not exist yet, so the first write must create
        // that too; the mode is checked after the second write has rewritten the file.
        const QString path = m_dir->filePath(QStringLiteral("new/Dossaro.ini"));
        qputenv("DOSSARO_SETTINGS", QFile::encodeName(path));
        QCOMPARE(writeSetting(setting::EnginePassword, QStringLiteral("secret")), 0);
        QCOMPARE(writeSetting(setting::CurrentState, QStringLiteral("db")), 0);
        ::umask(oldMask);
        struct stat info = {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
        // Masking st_mode with 07777 drops the file-type bits and keeps only the permission bits,
        // which must be 0600 despite umask 022.
        QCOMPARE(info.st_mode & 07777, mode_t(0600));
        QCOMPARE(readSetting(setting::EnginePassword), QStringLiteral("secret"));
    }

    void nonRegularSettingsFileIsLeftAlone_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("fifo") << QStringLiteral("fifo");
        QTest::newRow("link to a fifo") << QStringLiteral("link to a fifo");
        QTest::newRow("folder") << QStringLiteral("folder");
    }
    void nonRegularSettingsFileIsLeftAlone()
    {
        // Reading a FIFO blocks until a writer comes: a hang here times the suite out. The store reads as empty and
        // refuses writes, as an unreadable one does.
        QFETCH(QString, kind);
        // In each row the settings path exists but is no regular file: a FIFO, a symbolic link to
        // a FIFO elsewhere, or a folder.
        const QString path = settingsFilePath();
        if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkdir(path));
        } else if (kind == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else {
            const QString fifo = m_dir->filePath(QStringLiteral("elsewhere"));
            QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
            QVERIFY(QFile::link(fifo, path));
        }
        // Reads give an empty string, a write returns non-zero, ensureSwitchDefault still reports
        // the switch as on, and the engine user name falls back to its built-in default.
        QCOMPARE(readSetting(setting::CurrentState), QString());
        QVERIFY(writeSetting(setting::CurrentState, QStringLiteral("db")) != 0);
        QVERIFY(ensureSwitchDefault(setting::AddMoreData));
        QCOMPARE(engineUserName(), QStringLiteral("mossfen"));
    }

    void failedWriteKeepsTheOldValue_data()
    {
        QTest::addColumn<QString>("before");
        QTest::newRow("an older value") << QStringLiteral("File Cabinet: Old");
        QTest::newRow("no value yet") << QString();
    }
    void failedWriteKeepsTheOldValue()
    {
        // The write and the read-back run in one process that cannot write the file: the read must give what the
        // file holds, not the value the store kept in memory for a write that never reached the file.
        QFETCH(QString, before);
        const QString path = settingsFilePath();
        // AddMoreData is written first so the file exists even in the row with no CurrentState
        // value; the file's bytes are saved to show afterwards that the child changed nothing.
        QCOMPARE(writeSetting(setting::AddMoreData, QStringLiteral("True")), 0);
        if (!before.isNull()) {
            QCOMPARE(writeSetting(setting::CurrentState, before), 0);
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        file.close();

        // These are Qt permission flags: 0x4444 is read for owner, user, group and others, and
        // 0x5555 adds execute, which a folder needs to be entered.
        const auto readable = QFileDevice::Permissions(0x4444);
        const auto readableFolder = QFileDevice::Permissions(0x5555);
        QProcess child;
        QTemporaryDir reachable;
        // The child receives the setting's name and a new value, and prints the write's result and
        // the value it reads back, separated by '|'.
        const QStringList arguments{setting::CurrentState, QStringLiteral("File Cabinet: New")};
        // Root ignores permissions: the child then runs as "nobody", from a copy of itself that user can reach.
        if (::geteuid() == 0) {
            // SETTINGS_CHILD is the child's path given at build time; the copy goes into a folder
            // made readable and enterable so that the user nobody can run it.
            const QString copy = QDir(reachable.path()).filePath(QFileInfo(QStringLiteral(SETTINGS_CHILD)).fileName());
            QVERIFY(QFile::copy(QStringLiteral(SETTINGS_CHILD), copy));
            QVERIFY(QFile::setPermissions(copy, readableFolder));
            QVERIFY(QFile::setPermissions(reachable.path(), readableFolder));
            // setpriv sets the real and effective user to nobody and the group to nogroup, drops
            // supplementary groups, and then runs the copy with the same arguments.
            child.setProgram(QStringLiteral("setpriv"));
            child.setArguments(QStringList{QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                                           QStringLiteral("--clear-groups"), copy} +
                               arguments);
        } else {
            child.setProgram(QStringLiteral(SETTINGS_CHILD));
            child.setArguments(arguments);
        }
        // The settings file and its folder become read-only only now, after any copy has been made
        // and just before the child starts.
        QVERIFY(QFile::setPermissions(path, readable));
        QVERIFY(QFile::setPermissions(m_dir->path(), readableFolder));
        child.start();
        const bool finished = child.waitForFinished(30000);
        // Owner rights are restored before any check, so a failing check cannot leave a folder
        // that the temporary directory is unable to delete.
        QFile::setPermissions(m_dir->path(), QFileDevice::Permissions(0x7700));
        QFile::setPermissions(path, QFileDevice::Permissions(0x6600));
        QVERIFY2(finished && child.exitCode() == 0, child.readAllStandardError().constData());
        const QStringList answer = QString::fromUtf8(child.readAllStandardOutput()).trimmed().split(QLatin1Char('|'));
        QCOMPARE(answer.size(), 2);
        // The write must report failure, and the read in the same process must give what the file
        // holds: the older value, or an empty string when there was none.
        QVERIFY(answer[0].toInt() != 0);
        QCOMPARE(answer[1], before.isNull() ? QString() : before);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content);
    }

    void engineLoginDefaultsAndOverrides()
    {
        // With no EngineUser setting the built-in default name is returned; a written setting
        // replaces it.
        QCOMPARE(engineUserName(), QStringLiteral("mossfen"));
        writeSetting(setting::EngineUser, QStringLiteral("someone"));
        QCOMPARE(engineUserName(), QStringLiteral("someone"));
    }

    void versionLabel_data()
    {
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<int>("revision");
        QTest::addColumn<QString>("label");
        // The revision is left out when it is 0, and no part gets leading zeros: 3, 0, 12 gives
        // Version 3.0.12.
        QTest::newRow("revision 0") << 3 << 1 << 0 << QStringLiteral("Version 3.1");
        QTest::newRow("revision 3") << 3 << 1 << 3 << QStringLiteral("Version 3.1.3");
        QTest::newRow("no leading zeros") << 3 << 0 << 12 << QStringLiteral("Version 3.0.12");
    }
    void versionLabel()
    {
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(int, revision);
        QFETCH(QString, label);
        QCOMPARE(dossaro::versionLabel(major, minor, revision), label);
    }

private:
    // Replaced in init before each test function; deleting it removes the folder along with the
    // settings file.
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_GUILESS_MAIN(TestSettings)
#include "TestSettings.moc"
