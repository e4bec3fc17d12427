#include "db/NodeKey.h"

#include "db/NameEncoding.h"

namespace dossaro {

const QString& nodeKeyPrefix(Level level)
{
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

QString nodeKeyFor(const RecordData& record)
{
    const Level node = record.Level == Level::Document ? Level::FileFolder : record.Level;
    if (!isEntryLevel(node)) {
        return kRootKey;
    }
    QString key = nodeKeyPrefix(node);
    for (int depth = 1; depth <= depthOf(node); ++depth) {
        key += EncodeName(pathName(record, levelAt(depth)));
    }
    return key;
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
