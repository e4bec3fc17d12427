#pragma once

#include "db/EngineError.h"

#include <QDateTime>
#include <QString>

namespace dossaro::maintenance {

// The files of one data file's upkeep, all in the program folder: the data file, its workgroup file and the
// temporary files the routines write before they put one in the data file's place.
struct DataFilePaths
{
    QString folder;
    QString data;
    QString workgroup;
    QString compactCopy;
    QString salvageCopy;

    // Empty paths when the base name is empty or names another folder.
    static DataFilePaths forBaseName(const QString& baseName);
    bool isValid() const { return !data.isEmpty(); }
    // A file name not yet taken, for keeping a damaged data file beside the repaired one.
    QString damagedCopyPath(const QDateTime& when) const;
};

// Deletes a temporary database and any journal SQLite left beside it, so that no stale journal is played back
// into a new file of the same name. True when none of them is left.
bool removeTemporary(const QString& path, EngineError* error);

// Gives `copy` the permissions of `target`, flushes it, renames it over `target` and flushes the folder, so that
// a crash at any moment leaves either the old or the new file complete under the target's name.
bool putInPlace(const QString& copy, const QString& target, const QString& folder, EngineError* error);

EngineError maintenanceError(const QString& description);

} // namespace dossaro::maintenance
