#include "links/DesktopPortal.h"

#include "links/DocumentLinks.h"

#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QFile>
#include <QVariantMap>

namespace dossaro {

namespace {

// A portal that is installed but not running is started by the bus; that takes a moment, no more.
constexpr int kPortalTimeoutMs = 5000;

} // namespace

bool askPortalToChooseProgram(const QDBusConnection& bus, const QString& path)
{
    if (!bus.isConnected() || !(bus.connectionCapabilities() & QDBusConnection::UnixFileDescriptorPassing)) {
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.OpenURI"), QStringLiteral("OpenFile"));
    const QVariantMap options{{QStringLiteral("ask"), true}};
    // No parent window: the chooser belongs to the desktop, as the program's own windows do not wait for it.
    call << QString() << QVariant::fromValue(QDBusUnixFileDescriptor(file.handle())) << options;
    const QDBusMessage reply = bus.call(call, QDBus::Block, kPortalTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

bool showProgramChooser(const QString& path)
{
    return askPortalToChooseProgram(QDBusConnection::sessionBus(), path);
}

} // namespace dossaro
