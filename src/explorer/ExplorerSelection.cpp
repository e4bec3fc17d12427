#include "explorer/ExplorerSelection.h"

#include "db/NodeTree.h"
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

QList<RecordData> ExplorerSelection::documents() const
{
    const TreeNode* selected = node();
    QList<int> rows;
    for (const QModelIndex& index : m_listView->selectionModel()->selectedRows()) {
        if (index.row() < m_list->rowCount()) {
            rows << index.row();
        }
    }
    if (!selected || rows.isEmpty()) {
        return {};
    }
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

RecordData ExplorerSelection::documentOf(const RecordData& folder, const DocumentRow& row)
{
    RecordData document = folder;
    document.Level = Level::Document;
    document.Document = row.document;
    document.Active_Document = row.active;
    document.Document_Date = row.storedDate;
    document.storedDateText = row.storedDateText;
    document.Comments = row.comments;
    return document;
}

} // namespace dossaro
