/*
 * Turns the command rules into the window's QActions. It builds the toolbar, a context menu of
 * twin actions that trigger the main ones, and the shortcuts. Each apply() recomputes every
 * enabled state from the kept inputs, the clipboard callback and the change journal's undo and
 * redo text. The focus handlers swap Rename for Modify and show or hide Open; of them, only
 * listFocused re-runs apply(). The popup helpers place the context menu for a mouse click or a key
 * and refuse a list with no selection.
 */
#include "explorer/ExplorerActions.h"
#include "ui_DatabaseExplorer.h"

#include "core/MessageService.h"
#include "db/ChangeJournal.h"
#include "ui/ExplorerIcons.h"

#include <QMenu>
#include <QTreeView>

namespace dossaro {

ViewKey viewKeyCommand(int key, Qt::KeyboardModifiers modifiers, bool onTree)
{
    // The keypad flag counts as no modifier, so Enter and Delete on the numeric keypad act like
    // the main keys.
    const bool plain = modifiers == Qt::NoModifier || modifiers == Qt::KeypadModifier;
    if (key == Qt::Key_Delete && plain) {
        return ViewKey::Delete;
    }
    if (!onTree && plain && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        return ViewKey::Modify;
    }
    // The menu key works with any modifiers, but F10 needs Shift alone, so Ctrl+Shift+F10 gives
    // None.
    if (key == Qt::Key_Menu || (key == Qt::Key_F10 && modifiers == Qt::ShiftModifier)) {
        return ViewKey::ContextMenu;
    }
    return ViewKey::None;
}

ExplorerActions::ExplorerActions(QMainWindow* window, Ui::frmDatabaseExplorer* ui, std::function<bool()> pasteOffered)
    : m_ui(ui), m_popup(new QMenu(QStringLiteral("Popup Menu"), window)), m_pasteOffered(std::move(pasteOffered))
{
    // The toolbar must be built first: it gives the main actions their icons, which buildPopupMenu
    // copies onto the twins.
    buildToolbar();
    buildPopupMenu();
    setShortcuts();
}

void ExplorerActions::setEntry(Level level, bool treeLoaded)
{
    m_inputs.level = level;
    m_inputs.treeLoaded = treeLoaded;
    // A new selection ends the list's focus, so commands are computed as for the tree until
    // listFocused runs again.
    m_inputs.listFocused = false;
    apply();
}

void ExplorerActions::apply()
{
    // The callback is asked on every apply, so Paste follows the clipboard as it is at this
    // moment.
    m_inputs.pasteOffered = m_pasteOffered();
    m_states = commandStatesFor(m_inputs);
    m_history = historyStatesFor(change_journal::undoDescription(), change_journal::redoDescription());
    // Delete and Rename share one state.
    const std::pair<QAction*, bool> commands[] = {
        {m_ui->mnuNewFolderOwner, m_states.newFolderOwner},
        {m_ui->mnuNewFileCabinet, m_states.newFileCabinet},
        {m_ui->mnuNewHangingFolder, m_states.newHangingFolder},
        {m_ui->mnuNewFileFolder, m_states.newFileFolder},
        {m_ui->mnuNewDocument, m_states.newDocument},
        {m_ui->mnuCopy, m_states.copy},
        {m_ui->mnuCut, m_states.cut},
        {m_ui->mnuPaste, m_states.paste},
        {m_ui->mnuDelete, m_states.deleteRename},
        {m_ui->mnuRename, m_states.deleteRename},
        {m_ui->mnuOpen, m_states.open},
        {m_ui->mnuFindFiles, m_states.find},
        {m_ui->mnuPrint, m_states.printPreview},
        {m_ui->mnuUndo, m_history.undo},
        {m_ui->mnuRedo, m_history.redo},
    };
    for (const auto& [command, on] : commands) {
        command->setEnabled(on);
    }
    m_ui->mnuUndo->setText(m_history.undoText);
    m_ui->mnuUndo->setToolTip(m_history.undoTip);
    m_ui->mnuRedo->setText(m_history.redoText);
    m_ui->mnuRedo->setToolTip(m_history.redoTip);
    const MaintenanceStates maintenance = maintenanceStatesFor(m_onServer);
    m_ui->mnuRepairDatabase->setEnabled(maintenance.repair);
    m_ui->mnuRepairDatabase->setToolTip(maintenance.repairReason);
    m_ui->mnuRepairDatabase->setStatusTip(maintenance.repairReason);
    // The context menu's twins follow the main items.
    for (QAction* twin : m_popup->findChildren<QAction*>()) {
        // Twins are recognised by the mainAction property set in buildPopupMenu. findChildren
        // searches recursively, so the New submenu's twins are included; actions without the
        // property are skipped.
        if (auto* main = twin->property("mainAction").value<QAction*>()) {
            twin->setEnabled(main->isEnabled());
        }
    }
}

void ExplorerActions::setOnServer(bool onServer)
{
    m_onServer = onServer;
    // A command that is off says why where the pointer rests on it.
    m_ui->mnuMaintenance->setToolTipsVisible(onServer);
    apply();
}

void ExplorerActions::treeFocused()
{
    // Only labels and visibility change here; the enabled states stay as last computed until the
    // next apply.
    setRenameText(false);
    setOpenVisible(false);
}

void ExplorerActions::listFocused()
{
    setRenameText(true);
    setOpenVisible(true);
    m_inputs.listFocused = true;
    apply();
}

void ExplorerActions::listLostFocus()
{
    // Open stays visible and m_inputs.listFocused stays set; only the label goes back to Rename.
    setRenameText(false);
}

void ExplorerActions::setRenameText(bool modify)
{
    m_ui->mnuRename->setText(modify ? QStringLiteral("&Modify") : QStringLiteral("&Rename"));
    // The twin is found by the object name given in buildPopupMenu; if that name changes, only the
    // main item gets the new text.
    if (QAction* popupRename = m_popup->findChild<QAction*>(QStringLiteral("mnuPopupRename"))) {
        popupRename->setText(modify ? QStringLiteral("Modify") : QStringLiteral("Rename"));
    }
}

void ExplorerActions::setOpenVisible(bool visible)
{
    m_ui->mnuOpen->setVisible(visible);
    if (QAction* popupOpen = m_popup->findChild<QAction*>(QStringLiteral("mnuPopupOpen"))) {
        popupOpen->setVisible(visible);
    }
}

void ExplorerActions::popupAt(const QTreeView* view, const QPoint& global)
{
    // A right click on an unselected list row selects that row alone first. A click on a row
    // already selected keeps a multiple selection intact for the command.
    if (view == m_ui->ListView1) {
        const QModelIndex under = view->indexAt(view->viewport()->mapFromGlobal(global));
        QItemSelectionModel* selection = view->selectionModel();
        if (under.isValid() && !selection->isSelected(under)) {
            selection->setCurrentIndex(under, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
    }
    if (hasTarget(view)) {
        // The menu is shifted left by half its width so its middle sits under the pointer; for
        // example, a click at x 400 with a 180-pixel menu puts its left edge at 310.
        m_popup->popup(QPoint(global.x() - m_popup->sizeHint().width() / 2, global.y()));
    }
}

void ExplorerActions::popupUnder(const QTreeView* view)
{
    if (!hasTarget(view)) {
        return;
    }
    const QRect item = view->visualRect(view->currentIndex());
    const QRect area = view->viewport()->rect();
    // When the current item is valid and at least partly visible, the menu goes 16 pixels in from
    // the item's left edge, at its bottom; otherwise it goes to the viewport's centre.
    const QPoint at = item.isValid() && area.intersects(item) ? QPoint(item.left() + 16, item.bottom()) : area.center();
    // The point is in viewport coordinates, so it is mapped to global ones before the popup opens.
    m_popup->popup(view->viewport()->mapToGlobal(at));
}

bool ExplorerActions::hasTarget(const QTreeView* view) const
{
    // The tree always has a target; the list has one when any row is selected.
    if (view != m_ui->ListView1 || view->selectionModel()->hasSelection()) {
        return true;
    }
    // An empty list refuses silently; only a list that has rows but no selection shows the
    // message.
    if (view->model()->rowCount() > 0) {
        showMessage(kSelectionErrorTitle, QStringLiteral("Please select a record."), MessageIcon::Critical);
    }
    return false;
}

void ExplorerActions::buildToolbar()
{
    struct Button
    {
        QAction* action;
        const char* image;
        const char* tip;
    };
    // Null entries mark separators, in the order the toolbar shows them.
    const Button buttons[] = {
        {m_ui->mnuNewFolderOwner, "FolderOwner", "New Folder Owner"},
        {m_ui->mnuNewFileCabinet, "FileCabinet", "New File Cabinet"},
        {m_ui->mnuNewHangingFolder, "HangingFolder", "New Hanging Folder"},
        {m_ui->mnuNewFileFolder, "FileFolder", "New File Folder"},
        {m_ui->mnuNewDocument, "Document", "New Document"},
        {nullptr, nullptr, nullptr},
        {m_ui->mnuCut, "Cut", "Cut"},
        {m_ui->mnuCopy, "Copy", "Copy"},
        {m_ui->mnuPaste, "Paste", "Paste"},
        {m_ui->mnuDelete, "Delete", "Delete"},
        {nullptr, nullptr, nullptr},
        {m_ui->mnuUndo, "Undo", "Undo"},
        {m_ui->mnuRedo, "Redo", "Redo"},
        {nullptr, nullptr, nullptr},
        {m_ui->mnuFindFiles, "Find", "Find"},
        {m_ui->mnuPrint, "Print", "Print"},
        {nullptr, nullptr, nullptr},
        {m_ui->mnuContents, "Help", "Help"},
    };
    m_ui->Toolbar1->setIconSize(QSize(24, 24));
    for (const Button& button : buttons) {
        if (!button.action) {
            m_ui->Toolbar1->addSeparator();
            continue;
        }
        button.action->setIcon(explorerIcon(QString::fromLatin1(button.image)));
        button.action->setToolTip(QString::fromLatin1(button.tip));
        m_ui->Toolbar1->addAction(button.action);
    }
    // Rename and Open have no toolbar button but get icons here, before the popup is built, so
    // their twins can copy them.
    m_ui->mnuRename->setIcon(explorerIcon(QStringLiteral("Rename")));
    m_ui->mnuOpen->setIcon(explorerIcon(QStringLiteral("Open")));
}

void ExplorerActions::buildPopupMenu()
{
    m_popup->setObjectName(QStringLiteral("mnuPopup"));
    // Each twin copies its main action's icon, stores that action under mainAction for apply(),
    // and forwards its triggered signal to it. Choosing a twin therefore runs whatever is
    // connected to the main action.
    auto twin = [](QMenu* menu, const char* name, const char* text, QAction* main) {
        QAction* action = menu->addAction(QString::fromLatin1(text));
        action->setObjectName(QString::fromLatin1(name));
        action->setIcon(main->icon());
        action->setProperty("mainAction", QVariant::fromValue(main));
        QObject::connect(action, &QAction::triggered, main, &QAction::trigger);
        return action;
    };
    QMenu* newMenu = m_popup->addMenu(QStringLiteral("New"));
    newMenu->setObjectName(QStringLiteral("mnuPopupNew"));
    newMenu->setIcon(explorerIcon(QStringLiteral("New")));
    twin(newMenu, "mnuPopupNewFolderOwner", "Folder &Owner", m_ui->mnuNewFolderOwner);
    twin(newMenu, "mnuPopupFileCabinet", "File &Cabinet", m_ui->mnuNewFileCabinet);
    twin(newMenu, "mnuPopupHangingFolder", "&Hanging Folder", m_ui->mnuNewHangingFolder);
    twin(newMenu, "mnuPopupFileFolder", "File Fol&der", m_ui->mnuNewFileFolder);
    twin(newMenu, "mnuPopupDocument", "&Document", m_ui->mnuNewDocument);
    m_popup->addSeparator();
    // The Open twin starts hidden and is shown only when setOpenVisible(true) runs on list focus.
    twin(m_popup, "mnuPopupOpen", "Open", m_ui->mnuOpen)->setVisible(false);
    twin(m_popup, "mnuPopupDelete", "Delete", m_ui->mnuDelete);
    twin(m_popup, "mnuPopupRename", "Re&name", m_ui->mnuRename);
    m_popup->addSeparator();
    twin(m_popup, "mnuPopupCopy", "Copy", m_ui->mnuCopy);
    twin(m_popup, "mnuPopupCut", "Cu&t", m_ui->mnuCut);
    twin(m_popup, "mnuPopupPaste", "Paste", m_ui->mnuPaste);
    m_popup->addSeparator();
    twin(m_popup, "mnuPopupFind", "Find", m_ui->mnuFindFiles);
    m_popup->addSeparator();
    twin(m_popup, "mnuPopupPrintPreview", "Print Pre&view", m_ui->mnuPrint);
}

void ExplorerActions::setShortcuts()
{
    m_ui->mnuRename->setShortcut(QKeySequence(Qt::Key_F2));
    m_ui->mnuDelete->setShortcut(QKeySequence::Delete);
    m_ui->mnuCopy->setShortcut(QKeySequence::Copy);
    m_ui->mnuCut->setShortcut(QKeySequence::Cut);
    m_ui->mnuPaste->setShortcut(QKeySequence::Paste);
    m_ui->mnuUndo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    // Ctrl+Y as the menu shows it; the desktop's own redo key (Ctrl+Shift+Z) as well.
    m_ui->mnuRedo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    m_ui->mnuFindFiles->setShortcut(QKeySequence::Find);
    m_ui->mnuPrint->setShortcut(QKeySequence::Print);
    m_ui->mnuExit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Qt moves actions with these roles to the platform's application menu where the platform has
    // one.
    m_ui->mnuExit->setMenuRole(QAction::QuitRole);
    m_ui->mnuAbout->setMenuRole(QAction::AboutRole);
    for (QAction* action : {m_ui->mnuRename, m_ui->mnuDelete, m_ui->mnuCopy, m_ui->mnuCut, m_ui->mnuPaste,
                            m_ui->mnuUndo, m_ui->mnuRedo, m_ui->mnuFindFiles, m_ui->mnuPrint, m_ui->mnuExit}) {
        // The window context makes these shortcuts work wherever the focus is in the window.
        action->setShortcutContext(Qt::WindowShortcut);
    }
}

} // namespace dossaro
