#pragma once

#include "db/Level.h"
#include "db/RecordData.h"

#include <QString>

// The keys of the explorer tree's nodes, which the explorer, the entry windows, Find and the sample generator
// all make or read: "db" for the root, else the node's level prefix followed by the stored (encoded) names of
// its path, concatenated with nothing between them ("File Cabinet: " + owner + cabinet). Documents are not
// tree nodes.
namespace dossaro {

struct EntryPath;

inline const QString kRootKey = QStringLiteral("db");
inline const QString kFolderOwnerPrefix = QStringLiteral("Folder Owner: ");
inline const QString kFileCabinetPrefix = QStringLiteral("File Cabinet: ");
inline const QString kHangingFolderPrefix = QStringLiteral("Hanging Folder: ");
inline const QString kFileFolderPrefix = QStringLiteral("File Folder: ");

// The prefix of a folder level's keys; empty for the root and for documents.
const QString& nodeKeyPrefix(Level level);

// The key of the node that shows the record: its own node, or for a document its file folder's. The names are
// encoded as they are stored today; a name still stored in an earlier version's character-code form
// ("& Chr(39) &") keeps that form in its node's key, which this cannot give back.
QString nodeKeyFor(const RecordData& record);
// The same for a path (EntryPath::nodeKey).
QString nodeKeyOfPath(const EntryPath& path);

// The level of a node, from the prefix its key starts with: a name may itself contain "File Folder:".
Level levelOfKey(const QString& key);

} // namespace dossaro
