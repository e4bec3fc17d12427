// The explorer's moves as the window wires them: the clipboard commands and the tree's drop, handed to ExplorerMoves.

#include "explorer/DatabaseExplorer.h"
#include "ui_DatabaseExplorer.h"

#include "explorer/DocumentList.h"
#include "explorer/ExplorerMoves.h"
#include "ui/TreeModelAdapter.h"

namespace dossaro {

// Creates the ExplorerMoves that serves the clipboard and the tree's drag scrolling, giving it
// both views and both models. Each move command below forwards to it.
void DatabaseExplorer::connectMoves()
{
    m_moves = new ExplorerMoves(this, m_ui->tv1, m_treeModel, m_ui->ListView1, m_listModel, this);
    connect(m_ui->mnuCopy, &QAction::triggered, this, &DatabaseExplorer::mnuCopy_Click);
    connect(m_ui->mnuCut, &QAction::triggered, this, &DatabaseExplorer::mnuCut_Click);
    connect(m_ui->mnuPaste, &QAction::triggered, this, &DatabaseExplorer::mnuPaste_Click);
    // The queued call copies the target's key and the modifiers at the moment of the drop, not the
    // node pointer. The tree may change before the call runs, and the keys may be released by
    // then.
    connect(m_treeModel, &TreeModelAdapter::dropped, this, [this](TreeNode* target, entry_drag::Origin origin) {
        // Handled once the drag has ended: the question is not asked from inside the drop.
        QMetaObject::invokeMethod(
            this,
            [this, key = target->key, origin, modifiers = m_moves->dropModifiers()] {
                tv1_OLEDragDrop(key, origin, modifiers);
            },
            Qt::QueuedConnection);
    });
}

void DatabaseExplorer::mnuCopy_Click()
{
    m_moves->copy();
}

void DatabaseExplorer::mnuCut_Click()
{
    m_moves->cut();
}

void DatabaseExplorer::mnuPaste_Click()
{
    m_moves->paste();
}

void DatabaseExplorer::tv1_OLEDragDrop(const QString& targetKey, entry_drag::Origin origin,
                                       Qt::KeyboardModifiers modifiers)
{
    m_moves->drop(targetKey, origin, modifiers);
}

const EntryClipboard& DatabaseExplorer::clipboard() const
{
    return m_moves->clipboard();
}

QTimer* DatabaseExplorer::treeScrollTimer() const
{
    return m_moves->scrollTimer();
}

int DatabaseExplorer::treeScrollDirection() const
{
    return m_moves->scrollDirection();
}

// A one-argument form of refreshTree for callers that hold only a key.
bool DatabaseExplorer::refreshTreeAt(const QString& key)
{
    return refreshTree(key);
}

// Empties the list and both of its texts, the top bar and the object count.
void DatabaseExplorer::clearDocuments()
{
    m_listModel->clear();
    setMediaContent(QString());
    setObjectCount(QString());
}

// A change in what can be pasted re-evaluates the command states.
void DatabaseExplorer::pasteOfferChanged()
{
    applyCommandStates();
}

} // namespace dossaro
