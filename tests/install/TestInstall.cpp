#include "core/AppInfo.h"
#include "db/Database.h"
#include "support/TestProgramFolder.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace dossaro;
using dossaro::test::TestProgramFolder;

namespace {

// As QFileDevice reports the process owner's own bits.
const QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadUser | QFileDevice::WriteUser;

// A list of texts from a table's literals.
QStringList strings(std::initializer_list<const char*> texts)
{
    QStringList list;
    for (const char* text : texts) {
        list << QString::fromUtf8(text);
    }
    return list;
}

struct Run
{
    int exitCode = -1;
    QString output;
    QString errors;
};

Run run(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    Run result;
    if (!process.waitForFinished(240000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        result.errors = QStringLiteral("did not finish: ") + program;
        return result;
    }
    result.exitCode = process.exitCode();
    result.output = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.errors = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}

QByteArray digest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// What shows whether a file was replaced or written: its inode, size, time and content.
struct FileState
{
    bool exists = false;
    quint64 inode = 0;
    qint64 size = 0;
    QDateTime modified;
    QByteArray content;
    bool operator==(const FileState&) const = default;
};

FileState fileState(const QString& path)
{
    struct stat status = {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) {
        return {};
    }
    return FileState{true, static_cast<quint64>(status.st_ino), QFileInfo(path).size(), QFileInfo(path).lastModified(),
                     digest(path)};
}

bool addRow(const QString& database, const QString& owner)
{
    const auto db = Database::openFile(database, false, false, nullptr);
    return db && db->execute(QStringLiteral("INSERT INTO Records (Folder_Owner) VALUES (?)"), {owner});
}

qint64 countRows(const QString& database, const QString& owner)
{
    const auto db = Database::openFile(database, false, true, nullptr);
    RowSet rows;
    if (!db || !db->snapshot(QStringLiteral("SELECT COUNT(*) FROM Records WHERE Folder_Owner = ?"), {owner}, &rows) ||
        rows.rows().isEmpty()) {
        return -1;
    }
    return rows.rows().first().first().toLongLong();
}

QString installScript()
{
    return QStringLiteral(DOSSARO_SOURCE_DIR "/scripts/install.sh");
}

} // namespace

class TestInstall : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;

    QProcessEnvironment installEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.remove(QStringLiteral("XDG_DATA_HOME"));
        env.remove(QStringLiteral("DOSSARO_HOME"));
        env.insert(QStringLiteral("BUILD_DIR"), QStringLiteral(DOSSARO_BINARY_DIR));
        return env;
    }

    Run install(const QString& folder) const
    {
        return run(QStringLiteral("bash"), {installScript(), QStringLiteral("--no-build"), folder},
                   installEnvironment());
    }

private Q_SLOTS:
    void rebuildKeepsTheProgramFoldersRows()
    {
        // A relinked generator (any change to the database library) regenerates the empty templates; the
        // build's own program folder must keep its filing database all the same. That file is only looked at:
        // the rows go into a copy, which the build's seeding step is then run on.
        const QString database = QStringLiteral(DOSSARO_BINARY_DIR "/bin/Dossaros.mdb");
        const FileState buildsFileBefore = fileState(database);
        QVERIFY(buildsFileBefore.exists);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        for (const QString& name : {QStringLiteral("Dossaros.mdb"), QStringLiteral("Dossaros.mdw")}) {
            QVERIFY(QFile::copy(QStringLiteral(DOSSARO_BINARY_DIR "/bin/") + name, folder.filePath(name)));
        }
        const QString copy = folder.filePath(QStringLiteral("Dossaros.mdb"));
        const QString owner =
            QStringLiteral("Rebuild survivor ") + QString::number(QDateTime::currentMSecsSinceEpoch());
        QVERIFY(addRow(copy, owner));
        const QString templ = QDir(TestProgramFolder::templateFolder()).filePath(QStringLiteral("Dossaros.mdb"));
        const QDateTime templateBefore = QFileInfo(templ).lastModified();
        QFile generator(QStringLiteral(MKDATA_EXECUTABLE));
        QVERIFY(generator.open(QIODevice::ReadWrite));
        QVERIFY(generator.setFileTime(QDateTime::currentDateTime().addSecs(1), QFileDevice::FileModificationTime));
        generator.close();

        const Run build = run(QStringLiteral(CMAKE_COMMAND_PATH),
                              {QStringLiteral("--build"), QStringLiteral(DOSSARO_BINARY_DIR),
                               QStringLiteral("--target"), QStringLiteral("dossaro_seed")},
                              QProcessEnvironment::systemEnvironment());
        QVERIFY2(build.exitCode == 0, qPrintable(build.output + build.errors));
        QVERIFY2(QFileInfo(templ).lastModified() != templateBefore, "the templates were not regenerated");
        QVERIFY2(fileState(database) == buildsFileBefore, "the build's data file was replaced or written");

        const Run seed = run(QStringLiteral(CMAKE_COMMAND_PATH),
                             {QStringLiteral("-Dtemplates=") + TestProgramFolder::templateFolder(),
                              QStringLiteral("-Ddest=") + folder.path(), QStringLiteral("-P"),
                              QStringLiteral(DOSSARO_SOURCE_DIR "/cmake/SeedDataFiles.cmake")},
                             QProcessEnvironment::systemEnvironment());
        QVERIFY2(seed.exitCode == 0, qPrintable(seed.output + seed.errors));
        QCOMPARE(countRows(copy, owner), 1);
    }

    void reinstallKeepsDataFiles_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("rows added") << QStringLiteral("rows");
        QTest::newRow("damaged database") << QStringLiteral("damaged mdb");
        QTest::newRow("damaged account store") << QStringLiteral("damaged mdw");
        QTest::newRow("database is a link elsewhere") << QStringLiteral("link");
    }
    void reinstallKeepsDataFiles()
    {
        QFETCH(QString, change);
        QTemporaryDir scratch;
        const QDir folder(scratch.filePath(QStringLiteral("program folder")));
        const Run first = install(folder.path());
        QVERIFY2(first.exitCode == 0, qPrintable(first.errors));
        for (const QString& name : {QStringLiteral("Dossaros.mdb"), QStringLiteral("Dossaros.mdw")}) {
            QCOMPARE(QFile::permissions(folder.filePath(name)) & QFileDevice::Permissions(0x0777), kOwnerOnly);
        }
        QVERIFY(QFileInfo(folder.filePath(QStringLiteral("dossaro"))).isExecutable());
        QVERIFY(QFileInfo::exists(folder.filePath(QStringLiteral("dossaro.hlp/index.html"))));
        QVERIFY(QFileInfo::exists(folder.filePath(QStringLiteral("kavra.wav"))));

        const QString database = folder.filePath(QStringLiteral("Dossaros.mdb"));
        const QString accounts = folder.filePath(QStringLiteral("Dossaros.mdw"));
        if (change == QStringLiteral("rows")) {
            QVERIFY(addRow(database, QStringLiteral("Kept owner")));
        } else if (change.startsWith(QStringLiteral("damaged"))) {
            QFile file(change.endsWith(QStringLiteral("mdb")) ? database : accounts);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.resize(file.size() / 2));
            file.seek(100);
            file.write("not what it was");
        } else {
            const QString elsewhere = scratch.filePath(QStringLiteral("elsewhere.mdb"));
            QVERIFY(QFile::rename(database, elsewhere));
            QVERIFY(addRow(elsewhere, QStringLiteral("Linked owner")));
            QVERIFY(QFile::link(elsewhere, database));
        }
        QFile notes(folder.filePath(QStringLiteral("my notes.txt")));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("mine");
        notes.close();
        const QByteArray databaseBefore = digest(database);
        const QByteArray accountsBefore = digest(accounts);
        const bool wasLink = QFileInfo(database).isSymLink();

        const Run second = install(folder.path());
        QVERIFY2(second.exitCode == 0, qPrintable(second.errors));
        QCOMPARE(digest(database), databaseBefore);
        QCOMPARE(digest(accounts), accountsBefore);
        QCOMPARE(QFileInfo(database).isSymLink(), wasLink);
        QVERIFY(QFileInfo::exists(notes.fileName()));
        if (change == QStringLiteral("rows")) {
            QCOMPARE(countRows(database, QStringLiteral("Kept owner")), 1);
        }
    }

    // The report definitions are program files: every install puts the shipped ones in place, replacing what
    // an earlier version (or an edit) left there.
    void installPutsReportDefinitions()
    {
        QTemporaryDir scratch;
        const QDir folder(scratch.filePath(QStringLiteral("program folder")));
        const QStringList names = {QStringLiteral("lbl5160.rpt"),           QStringLiteral("lbl5266.rpt"),
                                   QStringLiteral("lbl11137.rpt"),          QStringLiteral("lbl5371.rpt"),
                                   QStringLiteral("FileCabinetIdxRpt.rpt"), QStringLiteral("HangingFolderIdxRpt.rpt"),
                                   QStringLiteral("FileFolderIdxRpt.rpt"),  QStringLiteral("DocumentIdxRpt.rpt")};
        const Run first = install(folder.path());
        QVERIFY2(first.exitCode == 0, qPrintable(first.errors));
        QMap<QString, QByteArray> shipped;
        for (const QString& name : names) {
            QVERIFY2(QFileInfo(folder.filePath(name)).isFile(), qPrintable(name));
            shipped[name] = digest(folder.filePath(name));
        }
        QFile older(folder.filePath(names.first()));
        QVERIFY(older.open(QIODevice::WriteOnly | QIODevice::Truncate));
        older.write("type = labels\n");
        older.close();
        const Run second = install(folder.path());
        QVERIFY2(second.exitCode == 0, qPrintable(second.errors));
        QCOMPARE(digest(folder.filePath(names.first())), shipped[names.first()]);
    }

    void installAddsDesktopEntryAndLink()
    {
        QTemporaryDir scratch;
        const QString folder = scratch.filePath(QStringLiteral("odd \"name\" $folder"));
        const Run result = install(folder);
        QVERIFY2(result.exitCode == 0, qPrintable(result.errors));
        const QString entry = m_home.filePath(QStringLiteral(".local/share/applications/dossaro.desktop"));
        const Run validate =
            run(QStringLiteral("desktop-file-validate"), {entry}, QProcessEnvironment::systemEnvironment());
        QVERIFY2(validate.exitCode == 0 && validate.output.trimmed().isEmpty(),
                 qPrintable(validate.output + validate.errors));
        QVERIFY(
            QFileInfo::exists(m_home.filePath(QStringLiteral(".local/share/icons/hicolor/scalable/apps/dossaro.svg"))));
        const QFileInfo link(m_home.filePath(QStringLiteral(".local/bin/dossaro")));
        QVERIFY(link.isSymLink());
        QCOMPARE(link.symLinkTarget(), QDir(folder).filePath(QStringLiteral("dossaro")));

        // The link runs the installed program, which answers without a display.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        const Run version = run(link.filePath(), {QStringLiteral("--version")}, env);
        QCOMPARE(version.exitCode, 0);
        QVERIFY(version.output.contains(versionNumber(versionMajor(), versionMinor(), versionRevision())));
    }

    void unwritableFolderFailsClearly()
    {
        // Root may write anywhere, so as root the script runs as "nobody", from a copy that user can read.
        QTemporaryDir scratch;
        QVERIFY(QFile::setPermissions(scratch.path(), QFileDevice::Permissions(0x7755)));
        const QString script = scratch.filePath(QStringLiteral("install.sh"));
        QVERIFY(QFile::copy(installScript(), script));
        QVERIFY(QFile::setPermissions(script, QFileDevice::Permissions(0x5555)));
        const QDir locked(scratch.filePath(QStringLiteral("locked")));
        QVERIFY(QDir().mkpath(locked.path()));
        QVERIFY(QFile::setPermissions(locked.path(), QFileDevice::Permissions(0x5555)));
        const QString target = locked.filePath(QStringLiteral("dossaro"));

        QProcessEnvironment env = installEnvironment();
        Run result;
        if (::geteuid() == 0) {
            result = run(QStringLiteral("setpriv"),
                         {QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                          QStringLiteral("--clear-groups"), QStringLiteral("bash"), script,
                          QStringLiteral("--no-build"), target},
                         env);
        } else {
            result = run(QStringLiteral("bash"), {script, QStringLiteral("--no-build"), target}, env);
        }
        QVERIFY(result.exitCode != 0);
        QCOMPARE(result.errors.trimmed().count(QLatin1Char('\n')), 0);
        QVERIFY2(result.errors.contains(target), qPrintable(result.errors));
        QVERIFY(QDir(locked).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
        QVERIFY(!QFileInfo(m_home.filePath(QStringLiteral(".local/bin/dossaro")))
                     .symLinkTarget()
                     .startsWith(locked.path()));
    }

    void generatorNeverReplacesADataFile()
    {
        QTemporaryDir folder;
        const QString database = QDir(folder.path()).filePath(QStringLiteral("Dossaros.mdb"));
        QFile damaged(database);
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write("a user's damaged filing database");
        damaged.close();
        const QByteArray before = digest(database);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DOSSARO_SETTINGS"), QDir(folder.path()).filePath(QStringLiteral("settings.ini")));
        const Run result = run(QStringLiteral(MKDATA_EXECUTABLE), {folder.path()}, env);
        QVERIFY2(result.exitCode == 0, qPrintable(result.errors));
        QCOMPARE(digest(database), before);
        const QString accounts = QDir(folder.path()).filePath(QStringLiteral("Dossaros.mdw"));
        QVERIFY(QFileInfo::exists(accounts));
        QCOMPARE(QFile::permissions(accounts) & QFileDevice::Permissions(0x0777), kOwnerOnly);
    }

    void versionAndHelpNeedNoWindow_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("expected");
        const QString number = versionNumber(versionMajor(), versionMinor(), versionRevision());
        QTest::newRow("--version") << QStringLiteral("--version") << QStringLiteral("Dossaro ") + number + u'\n';
        QTest::newRow("-v") << QStringLiteral("-v") << QStringLiteral("Dossaro ") + number + u'\n';
        QTest::newRow("--help") << QStringLiteral("--help") << QStringLiteral("--version");
        QTest::newRow("--help names --server") << QStringLiteral("--help") << QStringLiteral("--server <address>");
    }
    void versionAndHelpNeedNoWindow()
    {
        QFETCH(QString, option);
        QFETCH(QString, expected);
        // Without a display a window could not even start: xcb with no DISPLAY aborts at once.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        const Run result = run(QStringLiteral(DOSSARO_EXECUTABLE), {option}, env);
        QCOMPARE(result.exitCode, 0);
        if (expected.endsWith(u'\n')) {
            QCOMPARE(result.output, expected);
        } else {
            QVERIFY2(result.output.contains(expected), qPrintable(result.output));
        }
    }

    void badServerAddressNeedsNoWindow_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("problem");
        QTest::newRow("no address") << strings({"--server"}) << "dossaro: --server needs a server address";
        QTest::newRow("not an address") << strings({"--server", "office-server"})
                                        << "dossaro: A server address starts with postgresql://.";
        QTest::newRow("password") << strings({"--server=postgresql://anna:Secret-77@office-server/filing"})
                                  << "dossaro: A server address must not hold a password";
    }
    void badServerAddressNeedsNoWindow()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, problem);
        // Without a display a window could not even start: xcb with no DISPLAY aborts at once.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        const Run result = run(QStringLiteral(DOSSARO_EXECUTABLE), arguments, env);
        QCOMPARE(result.exitCode, 2);
        QCOMPARE(result.output, QString());
        QVERIFY2(result.errors.startsWith(problem), qPrintable(result.errors));
        QCOMPARE(result.errors.count(QLatin1Char('\n')), 1);
        QVERIFY(!result.errors.contains(QLatin1String("Secret-77")));
    }
};

QTEST_GUILESS_MAIN(TestInstall)
#include "TestInstall.moc"
