#include "app/SingleInstance.h"

#include "core/ProgramFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

namespace dossaro {

namespace {

QString runtimeFolder()
{
    QString folder;
#ifdef Q_OS_UNIX
    // Without a session's runtime folder, a private folder of the user's under the temporary folder.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        folder = QDir(QDir::tempPath()).filePath(QStringLiteral("dossaro-") + QDir::home().dirName());
    }
#endif
    if (folder.isEmpty()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    }
    if (folder.isEmpty()) {
        folder = QDir::tempPath();
    }
    if (QDir().mkpath(folder)) {
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    return folder;
}

} // namespace

SingleInstance::SingleInstance(const QString& id, QObject* parent) : QObject(parent), m_id(id)
{
    const QString folder = runtimeFolder();
    m_lock = std::make_unique<QLockFile>(QDir(folder).filePath(m_id + QStringLiteral(".lock")));
    // Only a dead owner makes a lock stale, never its age: the program may run for weeks.
    m_lock->setStaleLockTime(0);
    m_serverName = QDir(folder).filePath(m_id + QStringLiteral(".socket"));
}

SingleInstance::~SingleInstance()
{
    if (m_server) {
        m_server->close();
    }
    if (m_primary) {
        m_lock->unlock();
    }
}

QString SingleInstance::idForProgramFolder()
{
    const QString folder = QFileInfo(programFolder()).canonicalFilePath();
    const QByteArray digest =
        QCryptographicHash::hash((folder.isEmpty() ? programFolder() : folder).toUtf8(), QCryptographicHash::Sha1);
    return QStringLiteral("dossaro-") + QString::fromLatin1(digest.toHex().left(16));
}

bool SingleInstance::acquire()
{
    if (m_primary) {
        return true;
    }
    if (!m_lock->tryLock(0)) {
        return false;
    }
    m_primary = true;
    listen();
    return true;
}

void SingleInstance::listen()
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_serverName)) {
        QLocalSocket probe;
        probe.connectToServer(m_serverName);
        if (probe.waitForConnected(200)) {
            return; // Somebody answers there; leave the name alone.
        }
        QLocalServer::removeServer(m_serverName);
        m_server->listen(m_serverName);
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->readAll().contains("activate")) {
                    Q_EMIT activationRequested();
                }
                socket->disconnectFromServer();
            });
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

bool SingleInstance::activateRunning(int timeoutMs) const
{
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(timeoutMs)) {
        return false;
    }
    socket.write("activate\n");
    const bool written = socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    return written;
}

} // namespace dossaro
