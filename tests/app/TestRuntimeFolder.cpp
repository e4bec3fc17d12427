#include "app/RuntimeFolder.h"
#include "app/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using namespace dossaro;

namespace {

struct FolderState
{
    bool isLink = false;
    bool isFolder = false;
    uid_t owner = 0;
    mode_t mode = 0;
};

FolderState stateOf(const QString& path)
{
    struct stat info = {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        return {};
    }
    return FolderState{S_ISLNK(info.st_mode), S_ISDIR(info.st_mode), info.st_uid, info.st_mode & 07777};
}

bool giveToNobody(const QString& path)
{
    return QProcess::execute(QStringLiteral("chown"), {QStringLiteral("nobody:nogroup"), path}) == 0;
}

// A copy of the instance child that another user can run: the build tree may lie where that user cannot go.
class ReachableChild
{
public:
    ReachableChild()
    {
        m_copy = m_dir.filePath(QStringLiteral("dossaro_instance_child"));
        QFile::copy(QStringLiteral(INSTANCE_CHILD), m_copy);
        QFile::setPermissions(m_copy, QFileDevice::Permissions(0x5555));
        QFile::setPermissions(m_dir.path(), QFileDevice::Permissions(0x5555));
    }
    ~ReachableChild() { QFile::setPermissions(m_dir.path(), QFileDevice::Permissions(0x7700)); }
    QString path() const { return m_copy; }

private:
    QTemporaryDir m_dir;
    QString m_copy;
};

// Starts the instance child for `id` with the given environment, as "nobody" when asked, and answers its
// first line: "held" when it became the running instance, "refused" otherwise.
QByteArray startInstance(QProcess& child, const QString& id, const QProcessEnvironment& env,
                         const QString& asNobody = {})
{
    child.setProcessEnvironment(env);
    if (asNobody.isEmpty()) {
        child.start(QStringLiteral(INSTANCE_CHILD), {id});
    } else {
        child.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                                                QStringLiteral("--clear-groups"), asNobody, id});
    }
    if (!child.waitForReadyRead(10000)) {
        return child.readAllStandardError();
    }
    return child.readLine().trimmed();
}

void stop(QProcess& child)
{
    if (child.state() != QProcess::NotRunning) {
        child.kill();
        child.waitForFinished(10000);
    }
}

} // namespace

class TestRuntimeFolder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        m_oldCache = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_dir->filePath(QStringLiteral("cache"))));
    }
    void cleanup()
    {
        for (const auto& [name, value] :
             {std::pair{"XDG_RUNTIME_DIR", m_oldRuntime}, std::pair{"XDG_CACHE_HOME", m_oldCache}}) {
            if (value.isEmpty()) {
                qunsetenv(name);
            } else {
                qputenv(name, value);
            }
        }
        m_dir.reset();
    }

    void onlyTheUsersOwnSessionFolderIsUsed_data()
    {
        QTest::addColumn<QString>("session");
        QTest::addColumn<bool>("used");
        QTest::newRow("none") << QString() << false;
        QTest::newRow("the user's own") << QStringLiteral("own") << true;
        QTest::newRow("another user's") << QStringLiteral("other") << false;
        QTest::newRow("the user's, open to others") << QStringLiteral("open") << false;
        QTest::newRow("a link to the user's own") << QStringLiteral("link") << false;
        QTest::newRow("a file") << QStringLiteral("file") << false;
        QTest::newRow("a relative path") << QStringLiteral("relative") << false;
    }
    void onlyTheUsersOwnSessionFolderIsUsed()
    {
        QFETCH(QString, session);
        QFETCH(bool, used);
        const QString path = m_dir->filePath(QStringLiteral("session"));
        const QString own = m_dir->filePath(QStringLiteral("own"));
        QVERIFY(QDir().mkdir(own, QFileDevice::Permissions(0x7700)));
        if (session == QLatin1String("own")) {
            QVERIFY(QDir().mkdir(path, QFileDevice::Permissions(0x7700)));
        } else if (session == QLatin1String("other")) {
            if (::geteuid() != 0) {
                QSKIP("Only root can give a folder to another user.");
            }
            QVERIFY(QDir().mkdir(path, QFileDevice::Permissions(0x7700)));
            QVERIFY(giveToNobody(path));
        } else if (session == QLatin1String("open")) {
            QVERIFY(QDir().mkdir(path));
            QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions(0x7777)));
        } else if (session == QLatin1String("link")) {
            QVERIFY(QFile::link(own, path));
        } else if (session == QLatin1String("file")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        if (session.isEmpty()) {
            qunsetenv("XDG_RUNTIME_DIR");
        } else {
            qputenv("XDG_RUNTIME_DIR",
                    session == QLatin1String("relative") ? QByteArray("own") : QFile::encodeName(path));
        }

        const QString folder = privateRuntimeFolder();
        const QString cacheFolder =
            m_dir->filePath(QStringLiteral("cache/dossaro-runtime-")) + QString::number(::geteuid());
        QCOMPARE(folder, used ? path : cacheFolder);
        const FolderState state = stateOf(folder);
        QVERIFY(state.isFolder && !state.isLink);
        QCOMPARE(state.owner, ::geteuid());
        QCOMPARE(state.mode, mode_t(0700));
    }

    void cacheFolderIsMadePrivate_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("taken");
        QTest::newRow("absent") << QString() << true;
        QTest::newRow("the user's, open to others") << QStringLiteral("open") << true;
        QTest::newRow("another user's") << QStringLiteral("other") << false;
        QTest::newRow("a link to the user's own") << QStringLiteral("link") << false;
    }
    void cacheFolderIsMadePrivate()
    {
        QFETCH(QString, before);
        QFETCH(bool, taken);
        qunsetenv("XDG_RUNTIME_DIR");
        const QString cacheFolder =
            m_dir->filePath(QStringLiteral("cache/dossaro-runtime-")) + QString::number(::geteuid());
        QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("cache"))));
        const QString own = m_dir->filePath(QStringLiteral("own"));
        QVERIFY(QDir().mkdir(own, QFileDevice::Permissions(0x7700)));
        if (before == QLatin1String("open")) {
            QVERIFY(QDir().mkdir(cacheFolder));
            QVERIFY(QFile::setPermissions(cacheFolder, QFileDevice::Permissions(0x7755)));
        } else if (before == QLatin1String("other")) {
            if (::geteuid() != 0) {
                QSKIP("Only root can give a folder to another user.");
            }
            QVERIFY(QDir().mkdir(cacheFolder, QFileDevice::Permissions(0x7777)));
            QVERIFY(giveToNobody(cacheFolder));
        } else if (before == QLatin1String("link")) {
            QVERIFY(QFile::link(own, cacheFolder));
        }

        QCOMPARE(privateRuntimeFolder(), taken ? cacheFolder : QString());
        if (taken) {
            QCOMPARE(stateOf(cacheFolder).mode, mode_t(0700));
        } else {
            // Neither a lock-out nor a shared folder: the start goes on without the guard.
            SingleInstance instance(QStringLiteral("dossaro-test-") + QUuid::createUuid().toString(QUuid::Id128));
            QVERIFY(instance.acquire());
        }
    }

    void anotherUsersFolderNeitherBlocksNorAllowsTwo_data()
    {
        QTest::addColumn<bool>("sessionFolderIsTheirs");
        QTest::newRow("their folder where the lock used to go") << false;
        QTest::newRow("their folder as the session's runtime folder") << true;
    }
    void anotherUsersFolderNeitherBlocksNorAllowsTwo()
    {
        QFETCH(bool, sessionFolderIsTheirs);
        if (::geteuid() != 0) {
            QSKIP("Needs root to act as another user.");
        }
        // The victim's home; its name once gave the shared folder's.
        const QTemporaryDir home;
        const QString theirs =
            sessionFolderIsTheirs
                ? m_dir->filePath(QStringLiteral("theirs"))
                : QDir(QDir::tempPath()).filePath(QStringLiteral("dossaro-") + QDir(home.path()).dirName());
        QVERIFY(QDir().mkdir(theirs, QFileDevice::Permissions(0x7700)));
        const auto removeTheirs = qScopeGuard([&theirs] { QDir(theirs).removeRecursively(); });
        QVERIFY(giveToNobody(theirs));
        QVERIFY(QFile::setPermissions(m_dir->path(), QFileDevice::Permissions(0x7755)));

        // The other user runs an instance whose lock and socket live in that folder, their own.
        const QString id = QStringLiteral("dossaro-test-") + QUuid::createUuid().toString(QUuid::Id128);
        QProcessEnvironment theirEnv = QProcessEnvironment::systemEnvironment();
        theirEnv.insert(QStringLiteral("XDG_RUNTIME_DIR"), theirs);
        theirEnv.insert(QStringLiteral("HOME"), theirs);
        const ReachableChild copy;
        QProcess intruder;
        QCOMPARE(startInstance(intruder, id, theirEnv, copy.path()), QByteArray("held"));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.remove(QStringLiteral("XDG_CACHE_HOME"));
        if (sessionFolderIsTheirs) {
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), theirs);
        } else {
            env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        }
        QProcess first;
        QProcess second;
        const QByteArray firstStart = startInstance(first, id, env);
        const QByteArray secondStart = startInstance(second, id, env);
        stop(second);
        stop(first);
        stop(intruder);
        QCOMPARE(firstStart, QByteArray("held"));
        QCOMPARE(secondStart, QByteArray("refused"));
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QByteArray m_oldRuntime;
    QByteArray m_oldCache;
};

QTEST_GUILESS_MAIN(TestRuntimeFolder)
#include "TestRuntimeFolder.moc"
