#pragma once

#include "ui/EntryDrag.h"

#include <QAbstractItemModel>

#include <array>
#include <functional>
#include <optional>

namespace dossaro {

class NodeTree;
struct TreeNode;

// Shows a NodeTree to a QTreeView. Each index points at its node; the adapter owns nothing. Whoever
// changes the node tree wraps the change in beginRebuild()/endRebuild() (or calls childrenReordered()
// after sorting one node's children). Drag and drop stay passive here: a drag of a node carries its text and
// the window's drag token; whether a drag may be dropped onto a node is the drop filter's answer, and a drop
// is only reported (dropped()).
class TreeModelAdapter : public QAbstractItemModel
{
    Q_OBJECT

public:
    static constexpr int KeyRole = Qt::UserRole + 1;

    explicit TreeModelAdapter(NodeTree* tree, QObject* parent = nullptr);

    // Icons by image key (a node's is its level's, levelImageKey); the window supplies them.
    void setIconProvider(std::function<QIcon(const QString&)> provider)
    {
        m_icons = std::move(provider);
        m_levelIcons = {};
    }

    // A node's tooltip; its text when there is no provider or it answers nothing.
    void setToolTipProvider(std::function<QString(const TreeNode*)> provider) { m_toolTips = std::move(provider); }

    void setDragToken(const QByteArray& token) { m_dragToken = token; }
    // Answers whether a drag of the given origin may be dropped onto a node; without a filter nothing may.
    void setDropFilter(std::function<bool(entry_drag::Origin, const TreeNode*)> filter)
    {
        m_dropFilter = std::move(filter);
    }

    void beginRebuild() { beginResetModel(); }
    void endRebuild() { endResetModel(); }
    void childrenReordered(TreeNode* parent);

    QModelIndex indexOf(const TreeNode* node) const;
    // Every call of the view's walk asks this: kept inline.
    TreeNode* nodeAt(const QModelIndex& index) const
    {
        return index.isValid() ? static_cast<TreeNode*>(index.internalPointer()) : nullptr;
    }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    // Asked of every row a view lays out; the base class's answer costs two more calls.
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // The item delegate asks for all its roles in one call.
    void multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    // Drags offer the copy effect only, so that a view never removes what it dragged.
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }
    // Every effect is taken: the keyboard state at the drop, not the effect, decides what a drop does.
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction | Qt::MoveAction | Qt::LinkAction; }
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

Q_SIGNALS:
    // A label edit finished with this text; the window decides whether the rename happens.
    void labelEdited(TreeNode* node, const QString& text);
    // A drag of ours was dropped onto this node, which the drop filter had accepted.
    void dropped(TreeNode* target, entry_drag::Origin origin);

private:
    QVariant levelIcon(const TreeNode* node) const;

    NodeTree* m_tree;
    std::function<QIcon(const QString&)> m_icons;
    std::function<QString(const TreeNode*)> m_toolTips;
    // A view asks for every row's icon at every paint: each level's is asked of the provider once.
    mutable std::array<std::optional<QVariant>, 6> m_levelIcons;
    std::function<bool(entry_drag::Origin, const TreeNode*)> m_dropFilter;
    QByteArray m_dragToken;
};

} // namespace dossaro
