#include "core/AppInfo.h"

#include "core/Version.h"

namespace dossaro {

QString appTitle()
{
    return QStringLiteral("Dossaro");
}

QString companyName()
{
    return QStringLiteral("Dossaro Works");
}

int versionMajor()
{
    return version::major;
}

int versionMinor()
{
    return version::minor;
}

int versionRevision()
{
    return version::revision;
}

QString versionLabel(int major, int minor, int revision)
{
    QString label = QStringLiteral("Version ") + QString::number(major) + QLatin1Char('.') + QString::number(minor);
    if (revision != 0) {
        label += QLatin1Char('.') + QString::number(revision);
    }
    return label;
}

} // namespace dossaro
