#include "explorer/CommandStates.h"

#include "db/RecordData.h"

namespace dossaro {

CommandStates commandStatesFor(const QString& level, bool treeLoaded)
{
    CommandStates states;
    const int depth = levelDepth(level);
    if (depth == 0) {
        states.newFolderOwner = treeLoaded;
        states.find = true;
        return states;
    }
    states.newFileCabinet = depth == 1;
    states.newHangingFolder = depth == 2;
    states.newFileFolder = depth == 3;
    states.newDocument = depth >= 4;
    states.clipboardKept = true;
    states.deleteRename = true;
    states.open = depth == 5;
    states.find = depth != 5;
    states.printPreview = true;
    return states;
}

} // namespace dossaro
