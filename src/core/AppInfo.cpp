/*
 * Returns the fixed title and maker strings and the version numbers from core/Version.h, and
 * builds the dotted version text and its label from the three numbers.
 */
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

QString versionNumber(int major, int minor, int revision)
{
    QString number = QString::number(major) + QLatin1Char('.') + QString::number(minor);
    if (revision != 0) {
        number += QLatin1Char('.') + QString::number(revision);
    }
    return number;
}

// Built on versionNumber(), so the label and the bare number always agree in form.
QString versionLabel(int major, int minor, int revision)
{
    return QStringLiteral("Version ") + versionNumber(major, minor, revision);
}

} // namespace dossaro
