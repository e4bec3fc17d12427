#pragma once

#include "db/EngineError.h"

#include <QDateTime>
#include <QFileDevice>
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
    // A damaged file cut short, mended to be read.
    QString readCopy;
    // A backup's content brought to today's layout, before it is written into the data file.
    QString restoreCopy;

    // Empty paths when the base name is empty or names another folder.
    static DataFilePaths forBaseName(const QString& baseName);
    bool isValid() const { return !data.isEmpty(); }
    // A file name not yet taken, for keeping a damaged data file beside the repaired one.
    QString damagedCopyPath(const QDateTime& when) const;
};

// Deletes a temporary database and any journal SQLite left beside it, so that no stale journal is played back
// into a new file of the same name. True when none of them is left.
bool removeTemporary(const QString& path, EngineError* error);

// The permissions for a new file that holds records of the data file `data`: readable and writable by its owner and
// by no one who may not read the data file itself.
QFileDevice::Permissions recordFilePermissions(const QString& data);

// Deals with what an interrupted compaction or repair may have left in the program folder: deletes the temporary
// copies and takes from each kept damaged file the permissions its data file does not grant.
void tidyLeftovers(const DataFilePaths& files);

EngineError maintenanceError(const QString& description);

} // namespace dossaro::maintenance
