#include "maintenance/DataFilePaths.h"

#include "core/ProgramFolder.h"
#include "maintenance/FileReplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace dossaro::maintenance {

DataFilePaths DataFilePaths::forBaseName(const QString& baseName)
{
    if (baseName.isEmpty() || baseName.contains(QLatin1Char('/')) || baseName.contains(QLatin1Char('\\')) ||
        baseName.contains(QLatin1Char(':')) || baseName == QLatin1String("..")) {
        return {};
    }
    DataFilePaths paths;
    paths.folder = programFolder();
    paths.data = programFilePath(baseName + QStringLiteral(".mdb"));
    paths.workgroup = programFilePath(baseName + QStringLiteral(".mdw"));
    paths.compactCopy = programFilePath(QStringLiteral("~") + baseName + QStringLiteral(".new"));
    paths.salvageCopy = programFilePath(QStringLiteral("~") + baseName + QStringLiteral(".salvage"));
    return paths;
}

QString DataFilePaths::damagedCopyPath(const QDateTime& when) const
{
    const QFileInfo dataFile(data);
    const QString stem =
        dataFile.completeBaseName() + QStringLiteral(".damaged-") + when.toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString path = QDir(folder).filePath(stem + QStringLiteral(".mdb"));
    for (int n = 2; QFileInfo::exists(path); ++n) {
        path = QDir(folder).filePath(stem + QStringLiteral("-") + QString::number(n) + QStringLiteral(".mdb"));
    }
    return path;
}

EngineError maintenanceError(const QString& description)
{
    return EngineError{engine_error::MaintenanceFailed, description};
}

bool removeTemporary(const QString& path, EngineError* error)
{
    const QStringList files = {path + QStringLiteral("-journal"), path + QStringLiteral("-wal"),
                               path + QStringLiteral("-shm"), path};
    for (const QString& file : files) {
        if (QFileInfo::exists(file) && !QFile::remove(file)) {
            if (error) {
                *error = maintenanceError(QStringLiteral("The temporary file ") + QDir::toNativeSeparators(file) +
                                          QStringLiteral(" cannot be deleted."));
            }
            return false;
        }
    }
    return true;
}

bool putInPlace(const QString& copy, const QString& target, const QString& folder, EngineError* error)
{
    QFile::setPermissions(copy, QFile::permissions(target));
    QString systemError;
    if (!file_ops::syncFile(copy, &systemError) || !file_ops::replaceFile(copy, target, &systemError)) {
        if (error) {
            *error = maintenanceError(QStringLiteral("The new database could not be put in place of ") +
                                      QDir::toNativeSeparators(target) + QStringLiteral(" (") + systemError +
                                      QStringLiteral(")."));
        }
        return false;
    }
    // The new file is in place and complete; should the folder's entry not reach the disk, a crash brings back the
    // old file, which is complete too. So a failed flush here is no reason to report a failure.
    file_ops::syncFolder(folder, nullptr);
    return true;
}

} // namespace dossaro::maintenance
