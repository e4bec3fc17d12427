/*
 * Turns the explorer's current level, focus and clipboard state into the commands that are
 * enabled, turns the database's location into whether Repair is allowed and why not, and turns the
 * undo and redo descriptions into menu text and tips. Each function builds a fresh states struct
 * from its defaults and sets only what its inputs decide.
 */
#include "explorer/CommandStates.h"

namespace dossaro {

CommandStates commandStatesFor(const CommandInputs& inputs)
{
    const Level level = inputs.level;
    CommandStates states;
    states.open = inputs.listFocused;
    // Outside an entry level only Open (when the list has focus), New Folder Owner (once the tree
    // is loaded) and Find can be enabled; everything else keeps its default.
    if (!isEntryLevel(level)) {
        states.newFolderOwner = inputs.treeLoaded;
        states.find = true;
        return states;
    }
    states.newFileCabinet = level == Level::FolderOwner;
    states.newHangingFolder = level == Level::FileCabinet;
    states.newFileFolder = level == Level::HangingFolder;
    // Each level offers a new entry one level below it, and a document also offers another
    // document beside it.
    states.newDocument = level == Level::FileFolder || level == Level::Document;
    states.clipboardKept = true;
    // Folder owners cannot be copied or cut, and a document can always be opened.
    states.copy = level != Level::FolderOwner;
    states.cut = states.copy;
    states.paste = inputs.pasteOffered;
    states.deleteRename = true;
    states.open = states.open || level == Level::Document;
    states.find = level != Level::Document;
    states.printPreview = true;
    return states;
}

MaintenanceStates maintenanceStatesFor(bool onServer)
{
    MaintenanceStates states;
    if (onServer) {
        states.repair = false;
        states.repairReason = QStringLiteral("Repair works on this computer's file only; the filing database is on a "
                                             "server.");
    }
    return states;
}

HistoryStates historyStatesFor(const QString& undoDescription, const QString& redoDescription)
{
    // An ampersand in a name would otherwise underline the letter after it.
    const auto itemText = [](const QString& command, const QString& change) {
        QString escaped = change;
        escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
        const QString item = QLatin1Char('&') + command;
        return change.isEmpty() ? item : item + QLatin1Char(' ') + escaped;
    };
    const auto tip = [](const QString& command, const QString& change) {
        return change.isEmpty() ? command : QString(command + QLatin1Char(' ') + change);
    };
    HistoryStates states;
    states.undo = !undoDescription.isEmpty();
    states.redo = !redoDescription.isEmpty();
    states.undoText = itemText(QStringLiteral("Undo"), undoDescription);
    states.redoText = itemText(QStringLiteral("Redo"), redoDescription);
    states.undoTip = tip(QStringLiteral("Undo"), undoDescription);
    states.redoTip = tip(QStringLiteral("Redo"), redoDescription);
    return states;
}

} // namespace dossaro
