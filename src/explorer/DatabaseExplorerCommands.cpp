// The explorer's commands wired to their menu items, keys and the context menu from the keyboard: the entry commands
// and Print Preview, whose bodies are ExplorerCommands', and the clipboard and the tree's drop, ExplorerMoves'. Both
// reach the tree through the window as their host.

#include "explorer/DatabaseExplorer.h"
#include "ui_DatabaseExplorer.h"

#include "core/WaitCursor.h"
#include "db/ChangeJournal.h"
#include "db/NodeKey.h"
#include "explorer/DocumentList.h"
#include "explorer/ExplorerCommands.h"
#include "explorer/ExplorerMoves.h"
#include "ui/TreeModelAdapter.h"

#include <QKeyEvent>

namespace dossaro {

void DatabaseExplorer::connectCommands()
{
    connect(m_ui->mnuNewFolderOwner, &QAction::triggered, this,
            [this] { m_commands->newFolderEntry(Level::FolderOwner); });
    connect(m_ui->mnuNewFileCabinet, &QAction::triggered, this,
            [this] { m_commands->newFolderEntry(Level::FileCabinet); });
    connect(m_ui->mnuNewHangingFolder, &QAction::triggered, this,
            [this] { m_commands->newFolderEntry(Level::HangingFolder); });
    connect(m_ui->mnuNewFileFolder, &QAction::triggered, this,
            [this] { m_commands->newFolderEntry(Level::FileFolder); });
    connect(m_ui->mnuNewDocument, &QAction::triggered, this, &DatabaseExplorer::mnuNewDocument_Click);
    connect(m_ui->mnuRename, &QAction::triggered, this, &DatabaseExplorer::mnuRename_Click);
    connect(m_ui->mnuDelete, &QAction::triggered, this, &DatabaseExplorer::mnuDelete_Click);
    connect(m_ui->mnuOpen, &QAction::triggered, this, &DatabaseExplorer::mnuOpen_Click);
    connect(m_ui->mnuPrint, &QAction::triggered, this, &DatabaseExplorer::mnuPrint_Click);
    connect(m_ui->mnuUndo, &QAction::triggered, this, &DatabaseExplorer::mnuUndo_Click);
    connect(m_ui->mnuRedo, &QAction::triggered, this, &DatabaseExplorer::mnuRedo_Click);
    connect(&ChangeJournalNotifier::instance(), &ChangeJournalNotifier::listsChanged, this,
            [this] { m_actions->apply(); });
    connect(m_ui->ListView1, &QAbstractItemView::doubleClicked, this, &DatabaseExplorer::mnuRename_Click);
    connect(m_tree->model(), &TreeModelAdapter::labelEdited, this, [this](TreeNode* node, const QString& text) {
        // Handled once the editor has closed: a message shown while the editor still holds the focus would
        // end the edit a second time.
        QMetaObject::invokeMethod(
            this, [this, key = node->key, text] { tv1_AfterLabelEdit(key, text); }, Qt::QueuedConnection);
    });
}

void DatabaseExplorer::connectMoves()
{
    m_moves = new ExplorerMoves(this, m_ui->tv1, m_tree->model(), m_ui->ListView1, m_listModel, this);
    connect(m_ui->mnuCopy, &QAction::triggered, this, &DatabaseExplorer::mnuCopy_Click);
    connect(m_ui->mnuCut, &QAction::triggered, this, &DatabaseExplorer::mnuCut_Click);
    connect(m_ui->mnuPaste, &QAction::triggered, this, &DatabaseExplorer::mnuPaste_Click);
    connect(m_tree->model(), &TreeModelAdapter::dropped, this, [this](TreeNode* target, entry_drag::Origin origin) {
        // Handled once the drag has ended: the question is not asked from inside the drop.
        QMetaObject::invokeMethod(
            this,
            [this, key = target->key, origin, modifiers = m_moves->dropModifiers()] {
                tv1_OLEDragDrop(key, origin, modifiers);
            },
            Qt::QueuedConnection);
    });
}

bool DatabaseExplorer::isTreeActive() const
{
    const QWidget* focus = focusWidget();
    return focus && (focus == m_ui->tv1 || m_ui->tv1->isAncestorOf(focus));
}

void DatabaseExplorer::mnuUndo_Click()
{
    WaitCursor busy;
    if (change_journal::undo()) {
        refreshKeepingSelection();
    }
}

void DatabaseExplorer::mnuRedo_Click()
{
    WaitCursor busy;
    if (change_journal::redo()) {
        refreshKeepingSelection();
    }
}

void DatabaseExplorer::refreshKeepingSelection()
{
    // The selected node may be gone with the step; its parent, or else the root, takes its place.
    const TreeNode* node = m_tree->nodes().selectedNode();
    const QString key = node ? node->key : kRootKey;
    const QString parentKey = node && node->parent ? node->parent->key : kRootKey;
    refreshTree(key, parentKey, Siblings::AsRead);
}

void DatabaseExplorer::refreshSortingChildren(const QString& key)
{
    if (!refreshTree(key, kRootKey, Siblings::AsRead)) {
        return;
    }
    if (TreeNode* node = m_tree->nodes().selectedNode()) {
        m_tree->sortChildren(node);
    }
}

bool DatabaseExplorer::commandKey(QObject* watched, QKeyEvent* key)
{
    const bool tree = watched == m_ui->tv1;
    const ViewKey command = viewKeyCommand(key->key(), key->modifiers(), tree);
    if (key->type() == QEvent::ShortcutOverride) {
        // The Delete key runs Delete even where the menu item is off (the root selected), which then says why.
        if (command == ViewKey::Delete) {
            key->accept();
            return true;
        }
        return false;
    }
    switch (command) {
    case ViewKey::Delete:
        mnuDelete_Click();
        return true;
    case ViewKey::Modify:
        mnuRename_Click();
        return true;
    case ViewKey::ContextMenu:
        m_actions->popupUnder(tree ? m_ui->tv1 : m_ui->ListView1);
        return true;
    case ViewKey::None:
        break;
    }
    return false;
}

} // namespace dossaro
