#pragma once

#include "db/RecordData.h"

#include <QList>

#include <optional>

class QAbstractItemView;

namespace dossaro {

class DocumentListModel;
class NodeTree;
struct DocumentRow;
struct TreeNode;

// A node to select after a rebuild. Two paths can share one key ("AnnH" + "ome" and "Ann" + "Home"), and the
// rebuild hands out the keys anew, so a node is found again by its path (level and names) where that is known,
// by its key only where it is not (a key read from the settings, one no node had before the rebuild).
struct NodeTarget
{
    QString key;
    std::optional<RecordData> path;
};

// What the explorer's tree and list have selected, as the records the commands work on: the tree's selected node
// as its path, the list's selected documents under that path. It reads the views; it holds no selection itself.
class ExplorerSelection
{
public:
    ExplorerSelection(const NodeTree* nodes, const DocumentListModel* list, const QAbstractItemView* listView);

    // The tree's selected node; null when none is.
    const TreeNode* node() const;
    // The tree's node of `key`; null when none has it.
    const TreeNode* nodeOf(const QString& key) const;
    // The tree's root, "My Folders"; null before the tree is filled.
    const TreeNode* root() const;
    // The selected node's path (level "My Folders" with no names when none is selected).
    RecordData entry() const { return pathOf(node()); }
    // The list's selected documents, first to last.
    QList<RecordData> documents() const;
    // The first of them; none when the list has none selected.
    std::optional<RecordData> firstDocument() const;

    // The node's path: its five names (display form) and level; level "My Folders" with no names for none.
    static RecordData pathOf(const TreeNode* node);
    // The node of a path, each name matched exactly before without regard to letter case; a document's is its file
    // folder's, the root's the root. Null where the tree has no node of that path.
    static TreeNode* nodeOfPath(const NodeTree& nodes, const RecordData& path);
    // A document shown in the list, with the path of its file folder.
    static RecordData documentOf(const RecordData& folder, const DocumentRow& row);

private:
    const NodeTree* m_nodes;
    const DocumentListModel* m_list;
    const QAbstractItemView* m_listView;
};

} // namespace dossaro
