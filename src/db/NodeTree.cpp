#include "db/NodeTree.h"

#include "db/TextMatching.h"

#include <algorithm>

namespace dossaro {

NodeTree::NodeTree()
{
    clear();
}

void NodeTree::clear()
{
    m_byKey.clear();
    m_order.clear();
    m_root = std::make_unique<TreeNode>();
    m_root->key = kRootKey;
    m_root->text = kRootText;
    m_byKey.insert(kRootKey, m_root.get());
    m_order.push_back(m_root.get());
}

void NodeTree::reserve(qsizetype nodes)
{
    m_byKey.reserve(nodes + 1);
    m_order.reserve(static_cast<size_t>(nodes) + 1);
}

TreeNode* NodeTree::add(TreeNode* parent, const QString& key, const QString& text)
{
    auto node = std::make_unique<TreeNode>();
    node->key = key;
    // One hash lookup in the common case: the slot is made empty and filled below.
    const qsizetype before = m_byKey.size();
    TreeNode*& slot = m_byKey[key];
    TreeNode** target = &slot;
    if (m_byKey.size() == before) {
        for (int n = 2; m_byKey.contains(node->key); ++n) {
            node->key = key + QLatin1Char('|') + QString::number(n);
        }
        target = &m_byKey[node->key];
    }
    node->text = text;
    node->parent = parent;
    node->row = static_cast<int>(parent->children.size());
    TreeNode* added = node.get();
    parent->children.push_back(std::move(node));
    *target = added;
    m_order.push_back(added);
    return added;
}

void NodeTree::sortChildren(TreeNode* parent)
{
    auto& children = parent->children;
    std::stable_sort(children.begin(), children.end(),
                     [](const auto& a, const auto& b) { return compareNames(a->text, b->text) < 0; });
    for (size_t i = 0; i < children.size(); ++i) {
        children[i]->row = static_cast<int>(i);
    }
}

TreeNode* NodeTree::selectedNode() const
{
    for (TreeNode* node : m_order) {
        if (node->selected) {
            return node;
        }
    }
    return nullptr;
}

void NodeTree::select(TreeNode* node)
{
    for (TreeNode* each : m_order) {
        each->selected = false;
    }
    if (node) {
        node->selected = true;
    }
}

void GetNodePath(const TreeNode* node, RecordData* record)
{
    record->Folder_Owner.clear();
    record->File_Cabinet.clear();
    record->Hanging_Folder.clear();
    record->File_Folder.clear();
    record->Document.clear();
    record->Level = Level::Root;
    if (!node) {
        return;
    }
    record->Level = levelOfKey(node->key);
    // Walk up one level at a time; stop where a parent is missing, is the root, or is of the wrong level.
    const TreeNode* current = node;
    for (Level level = record->Level; isEntryLevel(level); level = parentLevel(level)) {
        if (!current || current->key == kRootKey || levelOfKey(current->key) != level) {
            break;
        }
        pathName(*record, level) = current->text;
        current = current->parent;
    }
}

} // namespace dossaro
