#pragma once

#include "db/NodeTree.h"
#include "explorer/ExplorerSelection.h"

#include <QSet>
#include <QString>

class QObject;
class QTreeView;

namespace dossaro {

class TreeModelAdapter;
struct EngineError;

// The explorer's tree of the filing system: the nodes as last read from the database, their model on the tree
// view, and the folders the user opened, which stay open across rebuilds. A rebuild hands out the keys anew, so a
// node is found again by its path (NodeTarget). Until the first rebuild succeeds the tree is not loaded and holds
// the root only.
class ExplorerTree
{
public:
    // The model is a child of `parent`; the view shows it from now on.
    ExplorerTree(QTreeView* view, QObject* parent);

    NodeTree& nodes() { return m_nodes; }
    const NodeTree& nodes() const { return m_nodes; }
    TreeModelAdapter* model() const { return m_model; }
    bool isLoaded() const { return m_loaded; }

    // Reads the whole tree from the database and shows it, the opened folders open again. False, with the tree
    // shown as it was, when it cannot be read.
    bool rebuild(EngineError* error);
    // Shows `fresh`, a tree read elsewhere, the same way.
    void rebuildFrom(NodeTree fresh);
    // The target of the node that has `key` now, by its path; by the key alone when no node has it.
    NodeTarget targetOf(const QString& key) const;
    // The node of `select`, else of `fallback`, else the root.
    TreeNode* nodeOf(const NodeTarget& select, const NodeTarget& fallback) const;
    // Sorts the children of `parent` by their text.
    void sortChildren(TreeNode* parent);
    // Makes `node` current and selected, without the view's signal, its ancestors opened and scrolled to.
    void select(TreeNode* node);
    // Opens the label editor on `node`.
    void editLabel(const TreeNode* node);

private:
    TreeNode* find(const NodeTarget& target) const;

    QTreeView* m_view;
    NodeTree m_nodes;
    TreeModelAdapter* m_model;
    QSet<QString> m_expandedKeys;
    bool m_loaded = false;
};

} // namespace dossaro
