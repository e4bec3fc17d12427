/*
 * Guards one running copy per program folder. The constructor fixes the lock and socket paths in a
 * private runtime folder. acquire() takes the lock and, on success, starts a local server that
 * emits activationRequested() when a client sends the word activate. A start that fails acquire()
 * can call activateRunning() to send that word.
 */
#include "app/SingleInstance.h"

#include "app/RuntimeFolder.h"
#include "core/ProgramFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

namespace dossaro {

SingleInstance::SingleInstance(const QString& id, QObject* parent) : QObject(parent), m_id(id)
{
    const QString folder = privateRuntimeFolder();
    if (folder.isEmpty()) {
        // A folder that others can write is no guard at all: it would let them lock the user out. Without a
        // private one the program runs unguarded.
        return;
    }
    // Lock and socket share one folder and one id, so every start from the same program folder
    // meets at the same names.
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
    if (m_primary && m_lock) {
        m_lock->unlock();
    }
}

QString SingleInstance::idForProgramFolder()
{
    // The canonical path makes links to one folder give one id; the raw path is used when it
    // cannot be resolved. The id keeps the first 16 hex digits of the SHA-1.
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
    // With no private folder, every process counts as primary and no server is started.
    if (!m_lock) {
        m_primary = true;
        return true;
    }
    // A zero timeout decides at once: a held lock means another instance is running.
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
        // Nobody answered within 200 ms, so the name is treated as a leftover and removed before a
        // second try.
        QLocalServer::removeServer(m_serverName);
        m_server->listen(m_serverName);
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                // Each connection is read once and then closed, whether or not the word came.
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
    if (m_serverName.isEmpty()) {
        return false;
    }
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
