#pragma once

#include "db/Database.h"
#include "db/EngineError.h"
#include "db/RecordData.h"

#include <QString>

// A generated filing system for the benchmarks: owners × cabinets × hanging folders × file folders ×
// documents, every container with its own row, written once per size and kept in a program folder under
// the temporary directory so that later runs start at once.
namespace dossaro::bench {

struct FilingShape
{
    int owners = 0;
    int cabinetsPerOwner = 10;
    int hangingPerCabinet = 20;
    int foldersPerHanging = 10;
    int documentsPerFolder = 10;
    qint64 documents = 0;

    static FilingShape forDocuments(qint64 documents);
    qint64 containerRows() const;
};

// Display names of one entry of the generated data.
QString ownerName(int owner);
QString cabinetName(int owner, int cabinet);
QString hangingFolderName(int cabinet, int hanging);
QString fileFolderName(int hanging, int folder);
QString documentName(qint64 serial);

// The file folder in the middle of the data, in display names, as the tree would hand it to the list.
RecordData middleFileFolder(const FilingShape& shape);
// The hanging folder that holds it.
RecordData middleHangingFolder(const FilingShape& shape);
// A cabinet as the tree would hand it to a paste, in display names.
RecordData cabinetEntry(const QString& owner, const QString& cabinet);

// Removes every row of the owner `owner` (a display name).
bool clearOwner(Database& db, const QString& owner, EngineError* error);
// The owner with one empty cabinet, as the explorer's New would leave them, after removing what it held.
bool putOwnerWithEmptyCabinet(Database& db, const QString& owner, const QString& cabinet, EngineError* error);

// A program folder holding the generated Dossaros.mdb and a copy of the shipped Dossaros.mdw; made when it
// is missing. Empty on failure, with the reason in *error.
QString benchProgramFolder(const FilingShape& shape, QString* error);

} // namespace dossaro::bench
