#pragma once

#include "db/NodeKey.h"
#include "db/RecordData.h"

#include <QHash>
#include <QString>

#include <memory>
#include <vector>

// The node model of the filing trees (the explorer's and Find's "Look in"), apart from any widget: keyed nodes
// with text, parent and children, and the one selected node; the views choose the icons and keep what is open. Keys
// have the format of db/NodeKey.h. Two paths can concatenate to the same key ("ab"+"c", "a"+"bc"); the later node then
// gets the key with "|" and a number appended ("|" never occurs in a stored name), so neither node is lost.
namespace dossaro {

inline const QString kRootText = QStringLiteral("My Folders");

struct TreeNode
{
    QString key;
    QString text;
    TreeNode* parent = nullptr;
    std::vector<std::unique_ptr<TreeNode>> children;
    int row = 0; // position among the parent's children
    bool selected = false;
};

class NodeTree
{
public:
    NodeTree();

    // Back to the root alone.
    void clear();
    TreeNode* root() const { return m_root.get(); }
    TreeNode* add(TreeNode* parent, const QString& key, const QString& text);
    // Room for `nodes` nodes in all, so that a fill does not grow the index node by node.
    void reserve(qsizetype nodes);
    TreeNode* find(const QString& key) const { return m_byKey.value(key, nullptr); }
    qsizetype count() const { return m_byKey.size(); }

    // Orders a node's children by text, letter case ignored.
    void sortChildren(TreeNode* parent);
    // The first selected node in the order the nodes were added.
    TreeNode* selectedNode() const;
    void select(TreeNode* node);

private:
    std::unique_ptr<TreeNode> m_root;
    QHash<QString, TreeNode*> m_byKey;
    std::vector<TreeNode*> m_order;
};

// Fills the record's five names (display form) and level from the node and its ancestors.
void GetNodePath(const TreeNode* node, RecordData* record);

} // namespace dossaro
