#pragma once

#include "db/Level.h"

#include <QString>

namespace dossaro {

// What the explorer's commands are computed from.
struct CommandInputs
{
    Level level = Level::Root; // the selected entry's level
    bool treeLoaded = false;
    // The list got the focus after the selected entry's states were last set: it offers Open until the next.
    bool listFocused = false;
    // The clipboard's offer of Paste: a paste is pending and may go under the selected node, or an entry was
    // just copied or cut. Cleared by a paste done or a clipboard given up.
    bool pasteOffered = false;
};

// Which commands are on. "clipboardKept" is the level's column for Copy, Cut and Paste: where it is off they are
// off; where it is on, Copy and Cut take any entry but an owner and Paste follows the clipboard's offer.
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
    bool copy = false;
    bool cut = false;
    bool paste = false;

    bool operator==(const CommandStates&) const = default;
};

// Every command's state: New (five levels), Rename or Modify, Delete, Open, Find, Copy, Cut, Paste, Print Preview.
CommandStates commandStatesFor(const CommandInputs& inputs);
// The states of a level with nothing on the clipboard and the list not focused.
inline CommandStates commandStatesFor(Level level, bool treeLoaded)
{
    return commandStatesFor(CommandInputs{level, treeLoaded});
}

// The database maintenance commands that depend on where the data lives: Repair mends this computer's file and has
// nothing to mend on a server; the reason is shown beside the command.
struct MaintenanceStates
{
    bool repair = true;
    QString repairReason;

    bool operator==(const MaintenanceStates&) const = default;
};

MaintenanceStates maintenanceStatesFor(bool onServer);

// Undo and Redo, which follow their lists whatever is selected: on with the newest step's description in their
// texts ("&Undo Move of 'Taxes 2023'"), off with the plain command.
struct HistoryStates
{
    bool undo = false;
    bool redo = false;
    QString undoText;
    QString redoText;
    QString undoTip;
    QString redoTip;

    bool operator==(const HistoryStates&) const = default;
};

// From the newest step's description of each list, empty for an empty list.
HistoryStates historyStatesFor(const QString& undoDescription, const QString& redoDescription);

} // namespace dossaro
