#pragma once

#include <QAbstractItemModel>

#include <functional>

namespace dossaro {

class NodeTree;
struct TreeNode;

// Shows a NodeTree to a QTreeView. Each index points at its node; the adapter owns nothing. Whoever
// changes the node tree wraps the change in beginRebuild()/endRebuild() (or calls childrenReordered()
// after sorting one node's children).
class TreeModelAdapter : public QAbstractItemModel
{
    Q_OBJECT

public:
    static constexpr int KeyRole = Qt::UserRole + 1;

    explicit TreeModelAdapter(NodeTree* tree, QObject* parent = nullptr);

    // Icons by image key; the window supplies them.
    void setIconProvider(std::function<QIcon(const QString&)> provider) { m_icons = std::move(provider); }

    void beginRebuild() { beginResetModel(); }
    void endRebuild() { endResetModel(); }
    void childrenReordered(TreeNode* parent);

    QModelIndex indexOf(const TreeNode* node) const;
    TreeNode* nodeAt(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

Q_SIGNALS:
    // A label edit finished with this text; the window decides whether the rename happens.
    void labelEdited(TreeNode* node, const QString& text);

private:
    NodeTree* m_tree;
    std::function<QIcon(const QString&)> m_icons;
};

} // namespace dossaro
