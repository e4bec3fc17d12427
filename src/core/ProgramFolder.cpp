/*
 * Resolves the program folder: a non-empty DOSSARO_HOME, made absolute against the current
 * directory and cleaned, wins; otherwise the executable's folder is used.
 */
#include "core/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>

namespace dossaro {

QString programFolder()
{
    const QString home = qEnvironmentVariable("DOSSARO_HOME");
    if (!home.isEmpty()) {
        return QDir::cleanPath(QDir(home).absolutePath());
    }
    return QCoreApplication::applicationDirPath();
}

QString programFilePath(const QString& fileName)
{
    return QDir(programFolder()).filePath(fileName);
}

QString programFolderForDisplay()
{
    return QDir::toNativeSeparators(programFolder());
}

} // namespace dossaro
