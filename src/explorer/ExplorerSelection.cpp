/*
 * Turns what the tree and the list view have selected into records: a node becomes its path
 * through GetNodePath, and each selected list row becomes a document record built on the selected
 * node's path. It also finds a node again from a path by walking down from the root, one name per
 * level. Nothing is cached; each call reads the tree and the view as they are at that moment.
 */
#include "explorer/ExplorerSelection.h"

#include "db/NodeTree.h"
#include "db/TextMatching.h"
#include "explorer/DocumentList.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

#include <algorithm>

namespace dossaro {

ExplorerSelection::ExplorerSelection(const NodeTree* nodes, const DocumentListModel* list,
                                     const QAbstractItemView* listView)
    : m_nodes(nodes), m_list(list), m_listView(listView)
{}

const TreeNode* ExplorerSelection::node() const
{
    return m_nodes->selectedNode();
}

const TreeNode* ExplorerSelection::nodeOf(const QString& key) const
{
    return m_nodes->find(key);
}

const TreeNode* ExplorerSelection::root() const
{
    return m_nodes->root();
}

QList<RecordData> ExplorerSelection::documents() const
{
    const TreeNode* selected = node();
    QList<int> rows;
    // Selected rows at or past the model's row count are dropped, so only rows below rowCount
    // reach rowAt.
    for (const QModelIndex& index : m_listView->selectionModel()->selectedRows()) {
        if (index.row() < m_list->rowCount()) {
            rows << index.row();
        }
    }
    // With no node selected, or no usable row left, the result is empty, even when the list view
    // has rows selected.
    if (!selected || rows.isEmpty()) {
        return {};
    }
    // selectedRows need not come in row order; sorting gives first to last, so rows 4, 1, 2 come
    // back as 1, 2, 4.
    std::sort(rows.begin(), rows.end());
    const RecordData folder = pathOf(selected);
    QList<RecordData> documents;
    for (int row : std::as_const(rows)) {
        documents << documentOf(folder, m_list->rowAt(row));
    }
    return documents;
}

std::optional<RecordData> ExplorerSelection::firstDocument() const
{
    const QList<RecordData> selected = documents();
    if (selected.isEmpty()) {
        return std::nullopt;
    }
    return selected.first();
}

RecordData ExplorerSelection::pathOf(const TreeNode* node)
{
    RecordData path;
    GetNodePath(node, &path);
    return path;
}

TreeNode* ExplorerSelection::nodeOfPath(const NodeTree& nodes, const RecordData& path)
{
    TreeNode* node = nodes.root();
    // A document's node is its file folder's.
    const Level level = path.Level == Level::Document ? Level::FileFolder : path.Level;
    // Depth runs from 1 to the level's depth and stops early once a name finds no child and node
    // becomes null; when the level is not an entry level the loop does not run and the root comes
    // back.
    for (int depth = 1; isEntryLevel(level) && depth <= depthOf(level) && node; ++depth) {
        const QString& name = pathName(path, levelAt(depth));
        TreeNode* exact = nullptr;
        TreeNode* caseless = nullptr;
        // An exact match ends the search at once; only the first caseless match is kept as a
        // fallback, so an exact name wins even when a caseless one comes earlier among the
        // children.
        for (const auto& child : node->children) {
            if (child->text == name) {
                exact = child.get();
                break;
            }
            // The names as stored may differ in letter case from what was typed; they name the same entry.
            if (!caseless && sameNames(child->text, name)) {
                caseless = child.get();
            }
        }
        node = exact ? exact : caseless;
    }
    return node;
}

RecordData ExplorerSelection::documentOf(const RecordData& folder, const DocumentRow& row)
{
    // The document starts from the folder's names and gets the Document level; the row then adds
    // what is its own.
    RecordData document = folder;
    document.Level = Level::Document;
    row.document.placeIn(document);
    return document;
}

} // namespace dossaro
