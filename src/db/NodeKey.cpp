/*
 * Builds and reads the keys of the explorer tree's nodes. A key is a level's prefix followed by
 * the encoded names of the path, one per depth, or the root key for anything that is not a folder
 * level. Records and paths share one builder that reads their names through a function. levelOfKey
 * reads a key's level back from its prefix.
 */
#include "db/NodeKey.h"

#include "db/EntryPath.h"
#include "db/NameEncoding.h"

namespace dossaro {

const QString& nodeKeyPrefix(Level level)
{
    // Returned by reference for the root and documents; being static, it outlives every caller.
    static const QString none;
    switch (level) {
    case Level::FolderOwner:
        return kFolderOwnerPrefix;
    case Level::FileCabinet:
        return kFileCabinetPrefix;
    case Level::HangingFolder:
        return kHangingFolderPrefix;
    case Level::FileFolder:
        return kFileFolderPrefix;
    case Level::Root:
    case Level::Document:
        break;
    }
    return none;
}

namespace {

// The entry's names at depths 1 to 5 come from `nameAt`.
template <class NameAt> QString keyOf(Level level, const NameAt& nameAt)
{
    // A document shows under its file folder, so it takes that folder's key: the names of depths 1
    // to 4 and no document name.
    const Level node = level == Level::Document ? Level::FileFolder : level;
    if (!isEntryLevel(node)) {
        return kRootKey;
    }
    QString key = nodeKeyPrefix(node);
    for (int depth = 1; depth <= depthOf(node); ++depth) {
        key += EncodeName(nameAt(levelAt(depth)));
    }
    return key;
}

} // namespace

QString nodeKeyFor(const RecordData& record)
{
    return keyOf(record.Level, [&record](Level at) -> const QString& { return pathName(record, at); });
}

QString nodeKeyOfPath(const EntryPath& path)
{
    return keyOf(path.level, [&path](Level at) -> const QString& { return path.name(at); });
}

Level levelOfKey(const QString& key)
{
    for (Level level : {Level::FileFolder, Level::HangingFolder, Level::FileCabinet, Level::FolderOwner}) {
        if (key.startsWith(nodeKeyPrefix(level))) {
            return level;
        }
    }
    return Level::Root;
}

} // namespace dossaro
