#include "explorer/CommandStates.h"

namespace dossaro {

CommandStates commandStatesFor(Level level, bool treeLoaded)
{
    CommandStates states;
    if (!isEntryLevel(level)) {
        states.newFolderOwner = treeLoaded;
        states.find = true;
        return states;
    }
    states.newFileCabinet = level == Level::FolderOwner;
    states.newHangingFolder = level == Level::FileCabinet;
    states.newFileFolder = level == Level::HangingFolder;
    states.newDocument = level == Level::FileFolder || level == Level::Document;
    states.clipboardKept = true;
    states.deleteRename = true;
    states.open = level == Level::Document;
    states.find = level != Level::Document;
    states.printPreview = true;
    return states;
}

} // namespace dossaro
