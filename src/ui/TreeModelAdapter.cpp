/*
 * Presents a NodeTree to Qt's item views as a one-column tree whose single top-level row is the
 * tree's root. Each index carries its TreeNode in the internal pointer, and a node's own row field
 * gives its row number. Data comes from the node's text and key, an optional tooltip provider and
 * an icon cached per level. Edits and accepted drops are only emitted as signals for the window to
 * act on. Drags carry entry_drag data tagged with the drag token, which read checks on the way
 * back in.
 */
#include "ui/TreeModelAdapter.h"

#include "db/NodeTree.h"
#include "ui/ExplorerIcons.h"

#include <QIcon>
#include <QMimeData>

namespace dossaro {

TreeModelAdapter::TreeModelAdapter(NodeTree* tree, QObject* parent) : QAbstractItemModel(parent), m_tree(tree) {}

void TreeModelAdapter::childrenReordered(TreeNode* parent)
{
    // Nothing is announced for a null parent or one without children.
    if (!parent || parent->children.empty()) {
        return;
    }
    // Each persistent index is rebuilt from the node it pointed at, using that node's updated row
    // and keeping its column, so views keep selection and current item on the same nodes after the
    // sort.
    Q_EMIT layoutAboutToBeChanged({indexOf(parent)});
    const QModelIndexList before = persistentIndexList();
    QList<TreeNode*> nodes;
    for (const QModelIndex& index : before) {
        nodes << nodeAt(index);
    }
    QModelIndexList after;
    for (int i = 0; i < before.size(); ++i) {
        after << createIndex(nodes[i]->row, before[i].column(), nodes[i]);
    }
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({indexOf(parent)});
}

QModelIndex TreeModelAdapter::indexOf(const TreeNode* node) const
{
    if (!node) {
        return {};
    }
    return createIndex(node->row, 0, node);
}

QModelIndex TreeModelAdapter::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0) {
        return {};
    }
    if (!parent.isValid()) {
        // The invisible top level has exactly one row, the tree's root node; any other top-level
        // row is invalid.
        return row == 0 ? createIndex(0, 0, m_tree->root()) : QModelIndex();
    }
    const TreeNode* node = nodeAt(parent);
    // Rows past the node's children give an invalid index, e.g. row 3 of a node with three
    // children.
    if (static_cast<size_t>(row) >= node->children.size()) {
        return {};
    }
    return createIndex(row, 0, node->children[static_cast<size_t>(row)].get());
}

QModelIndex TreeModelAdapter::parent(const QModelIndex& child) const
{
    const TreeNode* node = nodeAt(child);
    if (!node || !node->parent) {
        return {};
    }
    return indexOf(node->parent);
}

int TreeModelAdapter::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid()) {
        return 1;
    }
    if (parent.column() != 0) {
        return 0;
    }
    return static_cast<int>(nodeAt(parent)->children.size());
}

int TreeModelAdapter::columnCount(const QModelIndex&) const
{
    return 1;
}

bool TreeModelAdapter::hasChildren(const QModelIndex& parent) const
{
    if (!parent.isValid()) {
        return true;
    }
    return parent.column() == 0 && !nodeAt(parent)->children.empty();
}

QVariant TreeModelAdapter::data(const QModelIndex& index, int role) const
{
    const TreeNode* node = nodeAt(index);
    if (!node) {
        return {};
    }
    switch (role) {
    case Qt::ToolTipRole:
        if (m_toolTips) {
            if (QString tip = m_toolTips(node); !tip.isEmpty()) {
                return tip;
            }
        }
        return node->text;
    case Qt::DisplayRole:
    case Qt::EditRole:
        return node->text;
    case Qt::DecorationRole:
        return levelIcon(node);
    case KeyRole:
        return node->key;
    default:
        return {};
    }
}

void TreeModelAdapter::multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const
{
    for (QModelRoleData& roleData : roleDataSpan) {
        // The qualified call reaches this class's data directly, without virtual dispatch, once
        // for each requested role.
        roleData.setData(TreeModelAdapter::data(index, roleData.role()));
    }
}

QVariant TreeModelAdapter::levelIcon(const TreeNode* node) const
{
    if (!m_icons) {
        return {};
    }
    // Every node of a level is as deep as the level: its depth names it without reading its key.
    const Level level = levelAt(node->depth);
    // The slot is picked by the level's depth among the six cached slots, which setIconProvider
    // clears.
    std::optional<QVariant>& icon = m_levelIcons[static_cast<size_t>(depthOf(level))];
    if (!icon) {
        icon = QVariant(m_icons(levelImageKey(level)));
    }
    return *icon;
}

bool TreeModelAdapter::setData(const QModelIndex& index, const QVariant& value, int role)
{
    TreeNode* node = nodeAt(index);
    if (!node || role != Qt::EditRole) {
        return false;
    }
    // The label keeps its text until the rename succeeds and the tree is rebuilt.
    Q_EMIT labelEdited(node, value.toString());
    return false;
}

Qt::ItemFlags TreeModelAdapter::flags(const QModelIndex& index) const
{
    const TreeNode* node = nodeAt(index);
    if (!node) {
        return Qt::NoItemFlags;
    }
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled | Qt::ItemIsDragEnabled;
    // Every node can be selected, dragged and dropped onto; only nodes other than the root can be
    // edited.
    if (node != m_tree->root()) {
        flags |= Qt::ItemIsEditable;
    }
    return flags;
}

QStringList TreeModelAdapter::mimeTypes() const
{
    return {entry_drag::kFormat};
}

QMimeData* TreeModelAdapter::mimeData(const QModelIndexList& indexes) const
{
    // Only the first index is dragged; an empty list or an invalid index gives no data.
    const TreeNode* node = indexes.isEmpty() ? nullptr : nodeAt(indexes.first());
    if (!node) {
        return nullptr;
    }
    auto* data = new QMimeData;
    entry_drag::write(data, entry_drag::Origin::Tree, m_dragToken, node->text);
    return data;
}

bool TreeModelAdapter::canDropMimeData(const QMimeData* data, Qt::DropAction, int row, int,
                                       const QModelIndex& parent) const
{
    // Only onto a node, never between two.
    const entry_drag::Origin origin = entry_drag::read(data, m_dragToken);
    // A negative row means the drop lands on the parent item itself rather than between rows. A
    // payload that read does not accept under this token gives Origin::None and is refused.
    return row < 0 && origin != entry_drag::Origin::None && m_dropFilter && m_dropFilter(origin, nodeAt(parent));
}

bool TreeModelAdapter::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                    const QModelIndex& parent)
{
    if (!canDropMimeData(data, action, row, column, parent)) {
        return false;
    }
    // Only reports the drop and returns true; the tree itself is not changed here.
    Q_EMIT dropped(nodeAt(parent), entry_drag::read(data, m_dragToken));
    return true;
}

} // namespace dossaro
