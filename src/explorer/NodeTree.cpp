/*
 * Holds the explorer's nodes: a root made by clear, children owned by their parent, a key-to-node
 * hash for lookup, and a flat list of every node in insertion order. add gives each node a unique
 * key and records its row among its siblings; sortChildren renumbers those rows after sorting.
 * Selection is a flag on the nodes, scanned in insertion order. The free functions map a key's
 * prefix to a level and rebuild a record's path by walking up from a node.
 */
#include "explorer/NodeTree.h"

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
    // The hash and the order list are emptied first; replacing the root then frees the whole old
    // tree, because each parent owns its children.
    m_root = std::make_unique<TreeNode>();
    m_root->key = kRootKey;
    m_root->text = kRootText;
    m_root->imageKey = QStringLiteral("Database");
    m_byKey.insert(kRootKey, m_root.get());
    m_order.push_back(m_root.get());
}

TreeNode* NodeTree::add(TreeNode* parent, const QString& key, const QString& text, const QString& imageKey,
                        const QString& selectedImageKey)
{
    auto node = std::make_unique<TreeNode>();
    node->key = key;
    // One hash lookup in the common case: the slot is made empty and filled below.
    const qsizetype before = m_byKey.size();
    TreeNode*& slot = m_byKey[key];
    TreeNode** target = &slot;
    // operator[] inserted an empty slot if the key was new; an unchanged size means the key was
    // taken, and the node gets the first free suffix: with "X" taken it becomes "X|2", or "X|3" if
    // that is taken too.
    if (m_byKey.size() == before) {
        for (int n = 2; m_byKey.contains(node->key); ++n) {
            node->key = key + QLatin1Char('|') + QString::number(n);
        }
        // The first reference may be invalid after this second insertion, so target is pointed at
        // the suffixed slot, and the node pointer is stored there only once the node is built.
        target = &m_byKey[node->key];
    }
    node->text = text;
    node->imageKey = imageKey;
    node->selectedImageKey = selectedImageKey;
    node->parent = parent;
    // The row is the node's index among its siblings at the time it is added; sortChildren
    // renumbers it.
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
    // A stable sort keeps names that compare equal in the order they were added.
    std::stable_sort(children.begin(), children.end(),
                     [](const auto& a, const auto& b) { return compareNames(a->text, b->text) < 0; });
    for (size_t i = 0; i < children.size(); ++i) {
        children[i]->row = static_cast<int>(i);
    }
}

TreeNode* NodeTree::selectedNode() const
{
    // Returns the first flagged node in insertion order; select leaves at most one node flagged.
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
    // A null node clears the selection.
    if (node) {
        node->selected = true;
    }
}

NodeLevel levelOfKey(const QString& key)
{
    // By the key's leading prefix only: a name may itself contain "File Folder:" and the like.
    if (key.startsWith(kFileFolderPrefix)) {
        return NodeLevel::FileFolder;
    }
    if (key.startsWith(kHangingFolderPrefix)) {
        return NodeLevel::HangingFolder;
    }
    if (key.startsWith(kFileCabinetPrefix)) {
        return NodeLevel::FileCabinet;
    }
    if (key.startsWith(kFolderOwnerPrefix)) {
        return NodeLevel::FolderOwner;
    }
    return NodeLevel::Root;
}

QString levelNameOf(NodeLevel level)
{
    switch (level) {
    case NodeLevel::FolderOwner:
        return kFolderOwnerLevel;
    case NodeLevel::FileCabinet:
        return kFileCabinetLevel;
    case NodeLevel::HangingFolder:
        return kHangingFolderLevel;
    case NodeLevel::FileFolder:
        return kFileFolderLevel;
    case NodeLevel::Root:
        break;
    }
    return kRootLevel;
}

void GetNodePath(const TreeNode* node, RecordData* record)
{
    record->Folder_Owner.clear();
    record->File_Cabinet.clear();
    record->Hanging_Folder.clear();
    record->File_Folder.clear();
    record->Document.clear();
    record->Level.clear();
    if (!node) {
        return;
    }
    const NodeLevel level = levelOfKey(node->key);
    record->Level = levelNameOf(level);
    // Walk up one level at a time; stop where a parent is missing, is the root, or is of the wrong level.
    const TreeNode* current = node;
    // A level's numeric value is its depth, 1 for owner up to 4 for file folder, so the root (0)
    // writes no names. A file folder fills File_Folder, then its parent fills Hanging_Folder, and
    // so on. A parent of the wrong level stops the walk and leaves the higher names empty.
    for (int depth = static_cast<int>(level); depth >= 1; --depth) {
        if (!current || current->key == kRootKey || static_cast<int>(levelOfKey(current->key)) != depth) {
            break;
        }
        pathName(*record, depth) = current->text;
        current = current->parent;
    }
}

bool CanPasteInto(const RecordData& source, const RecordData& target)
{
    const int sourceDepth = levelDepth(source.Level);
    // Only an entry at depth 2 or deeper can move, and only onto a target exactly one level above
    // it.
    if (sourceDepth < 2 || levelDepth(target.Level) != sourceDepth - 1) {
        return false;
    }
    // Refused when the target is the source's own parent (names compared exactly).
    for (int depth = 1; depth < sourceDepth; ++depth) {
        if (pathName(source, depth) != pathName(target, depth)) {
            return true;
        }
    }
    return false;
}

} // namespace dossaro
