/*
 * Keeps the tree view's model in step with a NodeTree read from the database, and remembers by key
 * which nodes the user opened. The constructor wires the model's icons and tooltips, the view's
 * column sizing and edit triggers, and the expanded and collapsed signals that fill the key set.
 * rebuild reads a fresh tree, and rebuildFrom swaps it in between the model's beginRebuild and
 * endRebuild, then opens the root and each remembered key still present. NodeTarget lookups prefer
 * the path over the key because a rebuild hands keys out anew.
 */
#include "explorer/ExplorerTree.h"

#include "core/EntryCode.h"
#include "db/EngineError.h"
#include "db/EntryCodes.h"
#include "db/TreeBuilder.h"
#include "ui/ExplorerIcons.h"
#include "ui/TreeModelAdapter.h"

#include <QHeaderView>
#include <QTreeView>

namespace dossaro {

ExplorerTree::ExplorerTree(QTreeView* view, QObject* parent)
    : m_view(view), m_model(new TreeModelAdapter(&m_nodes, parent))
{
    m_model->setIconProvider(&explorerIcon);
    // The code is read when the tooltip is asked for: the tree's fill reads no more than the names.
    m_model->setToolTipProvider([](const TreeNode* node) -> QString {
        RecordData entry;
        GetNodePath(node, &entry);
        qint64 code = 0;
        EngineError ignored;
        // No tooltip for a level that is not an entry level, when the code cannot be read, or when
        // it is zero or negative; the read error is dropped.
        if (!isEntryLevel(entry.Level) || !entry_codes::readEntryCode(entry, &code, &ignored) || code <= 0) {
            return QString();
        }
        return node->text + QStringLiteral("\nCode: ") + entry_code::format(code);
    });
    m_view->setModel(m_model);
    // A long name is read by scrolling sideways rather than cut short: the one column is as wide as its
    // widest shown name.
    m_view->header()->setStretchLastSection(false);
    m_view->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    // A label is renamed in place; double-click, F2 and the Rename command start the edit.
    m_view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    // The set holds node keys, so an opened folder opens again after a rebuild only when the fresh
    // tree gives it the same key.
    QObject::connect(m_view, &QTreeView::expanded, parent, [this](const QModelIndex& index) {
        if (const TreeNode* node = m_model->nodeAt(index)) {
            m_expandedKeys.insert(node->key);
        }
    });
    QObject::connect(m_view, &QTreeView::collapsed, parent, [this](const QModelIndex& index) {
        if (const TreeNode* node = m_model->nodeAt(index)) {
            m_expandedKeys.remove(node->key);
        }
    });
}

bool ExplorerTree::rebuild(EngineError* error)
{
    NodeTree fresh;
    if (!buildNodeTree(&fresh, error)) {
        return false;
    }
    rebuildFrom(std::move(fresh));
    return true;
}

void ExplorerTree::rebuildFrom(NodeTree fresh)
{
    // rebuild reaches this only after buildNodeTree succeeded, so a failed read leaves the tree
    // and the loaded flag as they were.
    m_loaded = true;

    // The swap sits between beginRebuild and endRebuild so the model's indexes are reset around
    // the exchange of the node objects.
    m_model->beginRebuild();
    m_nodes = std::move(fresh);
    m_model->endRebuild();
    // The root is opened every time, whether or not its key is in the set.
    m_view->expand(m_model->indexOf(m_nodes.root()));
    // Keys that no node of the fresh tree has are skipped but stay in the set.
    for (const QString& key : std::as_const(m_expandedKeys)) {
        if (TreeNode* node = m_nodes.find(key)) {
            m_view->expand(m_model->indexOf(node));
        }
    }
}

NodeTarget ExplorerTree::targetOf(const QString& key) const
{
    NodeTarget target{key, {}};
    // An empty key gives a key-only target without a lookup; a key that no node has gives a target
    // without a path, so find falls back to the key.
    if (const TreeNode* node = key.isEmpty() ? nullptr : m_nodes.find(key)) {
        target.path = ExplorerSelection::pathOf(node);
    }
    return target;
}

TreeNode* ExplorerTree::find(const NodeTarget& target) const
{
    // With a path, only the path is tried; the key is not consulted even when the path finds no
    // node.
    if (!target.path) {
        return target.key.isEmpty() ? nullptr : m_nodes.find(target.key);
    }
    return ExplorerSelection::nodeOfPath(m_nodes, *target.path);
}

TreeNode* ExplorerTree::nodeOf(const NodeTarget& select, const NodeTarget& fallback) const
{
    if (TreeNode* node = find(select)) {
        return node;
    }
    if (TreeNode* node = find(fallback)) {
        return node;
    }
    return m_nodes.root();
}

void ExplorerTree::sortChildren(TreeNode* parent)
{
    m_nodes.sortChildren(parent);
    // The model is told after the reorder so that its indexes follow the renumbered rows.
    m_model->childrenReordered(parent);
}

void ExplorerTree::select(TreeNode* node)
{
    m_nodes.select(node);
    const QModelIndex index = m_model->indexOf(node);
    // Every ancestor is expanded first so the node is visible before scrollTo.
    for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent()) {
        m_view->expand(parent);
    }
    // Blocking the selection model's signals keeps this change from reaching its handlers; the
    // NodeTree flag set above is the selection the explorer reads.
    const QSignalBlocker block(m_view->selectionModel());
    m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    m_view->scrollTo(index);
    // The viewport is repainted explicitly because the blocked signals would otherwise not trigger
    // the update.
    m_view->viewport()->update();
}

void ExplorerTree::editLabel(const TreeNode* node)
{
    m_view->edit(m_model->indexOf(node));
}

} // namespace dossaro
