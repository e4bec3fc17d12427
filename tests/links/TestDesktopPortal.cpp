#include "links/DesktopPortal.h"
#include "links/DocumentLinks.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusServer>
#include <QDBusUnixFileDescriptor>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QVariantMap>

#include <atomic>
#include <memory>

using namespace dossaro;

// Stands in for the desktop portal's OpenURI interface: takes every request and records it.
class OpenUriStandIn : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.OpenURI")

public:
    struct Request
    {
        QString parentWindow;
        QString file;
        QVariantMap options;
    };

    QList<Request> requests() const
    {
        QMutexLocker lock(&m_guard);
        return m_requests;
    }

public Q_SLOTS:
    QDBusObjectPath OpenFile(const QString& parentWindow, const QDBusUnixFileDescriptor& fd, const QVariantMap& options)
    {
        // The descriptor names the file it was opened on.
        const QString file =
            QFileInfo(QStringLiteral("/proc/self/fd/") + QString::number(fd.fileDescriptor())).symLinkTarget();
        QMutexLocker lock(&m_guard);
        m_requests << Request{parentWindow, file, options};
        return QDBusObjectPath(QStringLiteral("/org/freedesktop/portal/desktop/request/1_1/t"));
    }

private:
    mutable QMutex m_guard;
    QList<Request> m_requests;
};

// A private D-Bus server in a thread of its own, so that a blocking call from the test's thread is
// answered. With `withPortal`, every connection to it offers the stand-in portal.
class PortalServer
{
public:
    explicit PortalServer(bool withPortal)
    {
        m_thread.start();
        m_standIn.moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            &m_standIn,
            [this, withPortal] {
                m_server = std::make_unique<QDBusServer>();
                QObject::connect(m_server.get(), &QDBusServer::newConnection, &m_standIn,
                                 [this, withPortal](const QDBusConnection& peer) {
                                     QDBusConnection connection(peer);
                                     if (withPortal) {
                                         connection.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                                   &m_standIn, QDBusConnection::ExportAllSlots);
                                     }
                                     m_connected = true;
                                 });
                m_address = m_server->address();
            },
            Qt::BlockingQueuedConnection);
    }
    ~PortalServer()
    {
        QMetaObject::invokeMethod(
            &m_standIn, [this] { m_server.reset(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    QDBusConnection connect(const QString& name) const { return QDBusConnection::connectToPeer(m_address, name); }
    // Whether the server has taken a connection (and offers the portal on it).
    bool isConnected() const { return m_connected.load(); }
    const OpenUriStandIn& standIn() const { return m_standIn; }

private:
    QThread m_thread;
    OpenUriStandIn m_standIn;
    std::unique_ptr<QDBusServer> m_server;
    QString m_address;
    std::atomic<bool> m_connected = false;
};

class TestDesktopPortal : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The desktop opens nothing for a program without windows, as if no program were associated with the
    // file: where a portal runs it shows its chooser, and that counts as opened; where none does, the file
    // has no association.
    void fileWithoutAProgramGoesToThePortalsChooser_data()
    {
        QTest::addColumn<QString>("bus");
        QTest::addColumn<bool>("opened");
        QTest::newRow("portal runs") << QStringLiteral("portal") << true;
        QTest::newRow("bus without a portal") << QStringLiteral("empty") << false;
        QTest::newRow("no bus") << QString() << false;
    }
    void fileWithoutAProgramGoesToThePortalsChooser()
    {
        QFETCH(QString, bus);
        QFETCH(bool, opened);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("it's a \"scan\" #1.xyz"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        PortalServer server(bus == QLatin1String("portal"));
        const QDBusConnection connection = bus.isEmpty() ? QDBusConnection(QStringLiteral("never connected"))
                                                         : server.connect(QStringLiteral("portal-") + bus);
        if (!bus.isEmpty()) {
            QVERIFY(connection.isConnected());
            QTRY_VERIFY(server.isConnected());
        }
        QString error = QStringLiteral("not cleared");
        const bool result = OpenLinkedFile(path, &error, [&connection](const QString& chosen) {
            return askPortalToChooseProgram(connection, chosen);
        });
        QDBusConnection::disconnectFromPeer(QStringLiteral("portal-") + bus);

        QCOMPARE(result, opened);
        QCOMPARE(error, opened ? QString() : QStringLiteral("No association for file extension."));
        const QList<OpenUriStandIn::Request> requests = server.standIn().requests();
        QCOMPARE(requests.size(), opened ? 1 : 0);
        if (opened) {
            QCOMPARE(requests[0].file, path);
            QCOMPARE(requests[0].options.value(QStringLiteral("ask")), QVariant(true));
            QCOMPARE(requests[0].parentWindow, QString());
        }
    }
};

QTEST_GUILESS_MAIN(TestDesktopPortal)
#include "TestDesktopPortal.moc"
