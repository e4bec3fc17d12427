/*
 * Builds the set of paths that one data file's upkeep works with, all in the program folder:
 * forBaseName derives every path from one base name, and the free functions act on that set.
 * removeTemporary deletes a temporary copy together with the journal files beside it.
 * tidyLeftovers runs removeTemporary on each temporary copy, then narrows the permissions of any
 * kept damaged copies using the same rule that recordFilePermissions gives new record files.
 */
#include "maintenance/DataFilePaths.h"

#include "core/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace dossaro::maintenance {

namespace {

// The owner's three bits; kMode below is all nine read, write and execute bits, the part of a mode
// that tidyLeftovers compares.
constexpr QFileDevice::Permissions kOwner = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions kMode = kOwner | QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                           QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther |
                                           QFileDevice::ExeOther;

} // namespace

DataFilePaths DataFilePaths::forBaseName(const QString& baseName)
{
    // A slash, backslash or colon, or the name "..", would lead the paths out of the program
    // folder, so such a name gets all-empty paths, which isValid reports as invalid.
    if (baseName.isEmpty() || baseName.contains(QLatin1Char('/')) || baseName.contains(QLatin1Char('\\')) ||
        baseName.contains(QLatin1Char(':')) || baseName == QLatin1String("..")) {
        return {};
    }
    DataFilePaths paths;
    paths.folder = programFolder();
    paths.data = programFilePath(baseName + QStringLiteral(".mdb"));
    paths.workgroup = programFilePath(baseName + QStringLiteral(".mdw"));
    // For the base name Filing this gives Filing.mdb and Filing.mdw beside temporaries such as
    // ~Filing.new and ~Filing.salvage.
    paths.compactCopy = programFilePath(QStringLiteral("~") + baseName + QStringLiteral(".new"));
    paths.salvageCopy = programFilePath(QStringLiteral("~") + baseName + QStringLiteral(".salvage"));
    paths.readCopy = programFilePath(QStringLiteral("~") + baseName + QStringLiteral(".read"));
    paths.restoreCopy = programFilePath(QStringLiteral("~") + baseName + QStringLiteral(".restore"));
    return paths;
}

QString DataFilePaths::damagedCopyPath(const QDateTime& when) const
{
    const QFileInfo dataFile(data);
    const QString stem =
        dataFile.completeBaseName() + QStringLiteral(".damaged-") + when.toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString path = QDir(folder).filePath(stem + QStringLiteral(".mdb"));
    // Suffixes count up from 2 until a name is free: with Filing.damaged-<stamp>.mdb taken, the
    // next try is Filing.damaged-<stamp>-2.mdb, then -3. The stamp only goes down to seconds, so
    // two copies made within one second need this.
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
    // The journal, WAL and shared-memory files go before the file itself; the loop stops at the
    // first file that exists and cannot be removed, leaving the later ones in place.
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

QFileDevice::Permissions recordFilePermissions(const QString& data)
{
    const auto readWrite = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                           QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    // Only the data file's read and write bits carry over, never execute bits, and owner read and
    // write are always added: a data file at 0640 gives 0640, one at 0444 gives 0644.
    return (QFile::permissions(data) & readWrite) | QFileDevice::ReadOwner | QFileDevice::WriteOwner;
}

void tidyLeftovers(const DataFilePaths& files)
{
    if (!files.isValid()) {
        return;
    }
    // Failures are ignored here; no error is passed in.
    removeTemporary(files.compactCopy, nullptr);
    removeTemporary(files.salvageCopy, nullptr);
    removeTemporary(files.readCopy, nullptr);
    removeTemporary(files.restoreCopy, nullptr);
    const QFileDevice::Permissions allowed = recordFilePermissions(files.data);
    const QDir folder(files.folder);
    const QString pattern = QFileInfo(files.data).completeBaseName() + QStringLiteral(".damaged-*.mdb");
    for (const QString& name : folder.entryList({pattern}, QDir::Files | QDir::Hidden)) {
        const QString kept = folder.filePath(name);
        const QFileDevice::Permissions mode = QFile::permissions(kept) & kMode;
        // Bits the data file does not grant are cleared while the owner keeps all three: with the
        // data file at 0640, a copy at 0666 becomes 0640 and one at 0755 becomes 0740.
        // setPermissions runs only when something changes.
        const QFileDevice::Permissions tightened = mode & (allowed | kOwner);
        if (tightened != mode) {
            QFile::setPermissions(kept, tightened);
        }
    }
}

} // namespace dossaro::maintenance
