#include "db/NodeTree.h"

#include "db/TextMatching.h"

#include <algorithm>

namespace dossaro {

NodeTree::NodeTree()
{
    clear();
}

namespace {

// Nodes per block when no reserve() said how many are coming.
constexpr size_t kBlockNodes = 256;

} // namespace

void NodeTree::clear()
{
    m_byKey.clear();
    m_blocks.clear();
    m_root = newNode();
    m_root->key = kRootKey;
    m_root->text = kRootText;
    m_byKey.insert(kRootKey, m_root);
}

void NodeTree::reserve(qsizetype nodes)
{
    m_byKey.reserve(nodes + 1);
    const size_t wanted = static_cast<size_t>(nodes) + 1;
    size_t room = 0;
    for (const Block& block : m_blocks) {
        room += block.size - block.used;
    }
    if (room < wanted) {
        const size_t size = wanted - room;
        m_blocks.push_back({std::make_unique<TreeNode[]>(size), size, 0});
    }
}

TreeNode* NodeTree::newNode()
{
    // The first block with room, so that a reserve() made while an earlier block still had some is used up too.
    for (auto block = m_blocks.size() > 1 ? m_blocks.end() - 2 : m_blocks.begin(); block != m_blocks.end(); ++block) {
        if (block->used < block->size) {
            return &block->nodes[block->used++];
        }
    }
    m_blocks.push_back({std::make_unique<TreeNode[]>(kBlockNodes), kBlockNodes, 1});
    return &m_blocks.back().nodes[0];
}

TreeNode* NodeTree::add(TreeNode* parent, const QString& key, const QString& text)
{
    TreeNode* node = newNode();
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
    node->depth = parent->depth + 1;
    parent->children.push_back(node);
    *target = node;
    return node;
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
    for (const Block& block : m_blocks) {
        for (size_t i = 0; i < block.used; ++i) {
            if (block.nodes[i].selected) {
                return &block.nodes[i];
            }
        }
    }
    return nullptr;
}

void NodeTree::select(TreeNode* node)
{
    for (const Block& block : m_blocks) {
        for (size_t i = 0; i < block.used; ++i) {
            block.nodes[i].selected = false;
        }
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
