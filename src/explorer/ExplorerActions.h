#pragma once

#include "explorer/CommandStates.h"

#include <Qt>

#include <functional>

class QMainWindow;
class QMenu;
class QPoint;
class QTreeView;

namespace Ui {
class frmDatabaseExplorer;
}

namespace dossaro {

// What a key pressed on the tree or the list asks for: Delete (plain Delete), Modify (plain Enter or Return, on the
// list only) or the context menu (the menu key, Shift+F10).
enum class ViewKey { None, Delete, Modify, ContextMenu };
ViewKey viewKeyCommand(int key, Qt::KeyboardModifiers modifiers, bool onTree);

// The explorer's commands as the user meets them: the toolbar, the context menu (a twin of each main item, enabled
// as it is) and the shortcuts, and which commands are on. It is the one place that enables or disables a command:
// the states come from commandStatesFor() on the inputs it keeps (the selected entry's level, whether the tree is
// filled, whether the list got the focus since) and on the clipboard's offer of Paste as it stands, read each time.
class ExplorerActions
{
public:
    ExplorerActions(QMainWindow* window, Ui::frmDatabaseExplorer* ui, std::function<bool()> pasteOffered);

    const CommandStates& states() const { return m_states; }
    const HistoryStates& history() const { return m_history; }
    // The states of a newly selected entry; the list's offer of Open ends.
    void setEntry(Level level, bool treeLoaded);
    // Sets every command, and its twin, from the inputs as they stand.
    void apply();
    // Where the data lives now: on a server some maintenance commands are off.
    void setOnServer(bool onServer);
    // The tree took the focus: Rename, and no Open.
    void treeFocused();
    // The list took the focus: Modify, and Open, which the list offers from now on.
    void listFocused();
    // The list lost the focus to anything but a menu: Rename again.
    void listLostFocus();
    // A right click at `global` on the tree or the list: the context menu with its middle under the click. On the
    // tree it acts on the selected node; on the list on the document under the pointer, which is selected unless it
    // is among the selected ones already.
    void popupAt(const QTreeView* view, const QPoint& global);
    // The context menu from the keyboard: under the view's current item, as a click there would place it; in the
    // view's middle when no item is shown.
    void popupUnder(const QTreeView* view);

private:
    void buildToolbar();
    void buildPopupMenu();
    void setShortcuts();
    void setRenameText(bool modify);
    void setOpenVisible(bool visible);
    // Whether the context menu has something to act on: on the list a selected document (a list with documents but
    // none selected says so).
    bool hasTarget(const QTreeView* view) const;

    Ui::frmDatabaseExplorer* m_ui;
    QMenu* m_popup;
    std::function<bool()> m_pasteOffered;
    CommandInputs m_inputs;
    CommandStates m_states;
    HistoryStates m_history;
    bool m_onServer = false;
};

} // namespace dossaro
