#pragma once

#include "db/Level.h"

namespace dossaro {

// Which commands the selected entry allows, by its level. For the clipboard commands "kept" means they
// keep what the tree's click handling and the clipboard set.
struct CommandStates
{
    bool newFolderOwner = false;
    bool newFileCabinet = false;
    bool newHangingFolder = false;
    bool newFileFolder = false;
    bool newDocument = false;
    bool clipboardKept = false; // false: copy, cut and paste are off
    bool deleteRename = false;
    bool open = false;
    bool find = false;
    bool printPreview = false;

    bool operator==(const CommandStates&) const = default;
};

CommandStates commandStatesFor(Level level, bool treeLoaded);

} // namespace dossaro
