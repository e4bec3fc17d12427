#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

namespace dossaro::test {

// Receives what QDesktopServices would hand to the desktop: register it for a scheme with
// QDesktopServices::setUrlHandler(scheme, &catcher, "open").
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl& url) { opened << url; }
};

} // namespace dossaro::test
