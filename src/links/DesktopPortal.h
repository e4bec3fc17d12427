#pragma once

#include <QDBusConnection>
#include <QString>

namespace dossaro {

// The freedesktop portal's chooser of a program for a file (org.freedesktop.portal.OpenURI, OpenFile),
// the desktop's "open with" on Linux. Asks the portal on `bus` with "ask" set, so that the chooser appears
// rather than a program the portal would pick itself, and hands it the file as an open descriptor. True
// when a portal took the request; false at once when the bus is not connected, and false when no portal
// answers on it or the portal refuses. What the user then chooses is the desktop's business.
bool askPortalToChooseProgram(const QDBusConnection& bus, const QString& path);

} // namespace dossaro
