#include "db/NodeTree.h"

#include "db/TextMatching.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

namespace dossaro {

NodeTree::NodeTree()
{
    clear();
}

namespace {

// Nodes per block when no reserve() said how many are coming.
constexpr size_t kBlockNodes = 256;

} // namespace

NodeTree::Block::Block(size_t room) : nodes(static_cast<TreeNode*>(::operator new(room * sizeof(TreeNode)))), size(room)
{}

NodeTree::Block::Block(Block&& other) noexcept
    : nodes(std::exchange(other.nodes, nullptr)), size(std::exchange(other.size, 0)), used(std::exchange(other.used, 0))
{}

NodeTree::Block::~Block()
{
    std::destroy_n(nodes, used);
    ::operator delete(nodes);
}

void NodeTree::clear()
{
    m_slots.assign(16, Slot());
    m_order.clear();
    m_indexed = 0;
    m_appendedHashes.clear();
    m_blocks.clear();
    m_root = newNode();
    m_root->key = kRootKey;
    m_root->text = kRootText;
    index(m_root, hashOf(kRootKey));
}

namespace {

// An odd multiplier: the hash of a text is the value of its characters as the digits of a number in this base,
// modulo 2^64, so that the hash of "ab" follows from those of "a" and "b".
constexpr quint64 kKeyBase = 0x100000001b3ULL;

} // namespace

NodeTree::KeyHash NodeTree::KeyHash::of(QStringView text)
{
    KeyHash hash;
    for (const QChar c : text) {
        hash.value = hash.value * kKeyBase + c.unicode();
        hash.power *= kKeyBase;
    }
    return hash;
}

quint32 NodeTree::finished(const KeyHash& hash)
{
    // The low bits of a sum of powers depend on the low bits of the characters alone: mixed before the slot is chosen.
    quint64 mixed = hash.value;
    mixed ^= mixed >> 33;
    mixed *= 0xff51afd7ed558ccdULL;
    mixed ^= mixed >> 33;
    mixed *= 0xc4ceb9fe1a85ec53ULL;
    mixed ^= mixed >> 33;
    return static_cast<quint32>(mixed);
}

TreeNode* NodeTree::lookup(QStringView key, quint32 hash) const
{
    const size_t mask = m_slots.size() - 1;
    for (size_t at = hash & mask; m_slots[at].order != 0; at = (at + 1) & mask) {
        if (m_slots[at].hash == hash) {
            TreeNode* node = m_order[m_slots[at].order - 1];
            if (node->key == key) {
                return node;
            }
        }
    }
    return nullptr;
}

void NodeTree::index(TreeNode* node, quint32 hash)
{
    growIndex(m_order.size() + 1);
    m_order.push_back(node);
    const size_t mask = m_slots.size() - 1;
    size_t at = hash & mask;
    while (m_slots[at].order != 0) {
        at = (at + 1) & mask;
    }
    m_slots[at] = {hash, static_cast<quint32>(m_order.size())};
    m_indexed = m_order.size();
}

void NodeTree::indexAppended()
{
    const size_t total = m_order.size();
    if (m_indexed == total) {
        return;
    }
    growIndex(total);
    // Each slot is asked of memory a few nodes ahead: the slots of a large tree are scattered over more than the
    // processor's cache holds.
    const std::vector<quint32> hashes = std::exchange(m_appendedHashes, {});
    constexpr size_t kAhead = 8;
    const size_t mask = m_slots.size() - 1;
    const size_t first = m_indexed;
    for (size_t i = first; i < total; ++i) {
        const size_t nth = i - first;
        if (nth + kAhead < hashes.size()) {
            __builtin_prefetch(&m_slots[hashes[nth + kAhead] & mask]);
        }
        TreeNode* node = m_order[i];
        quint32 hash = hashes[nth];
        size_t at = hash & mask;
        bool taken = false;
        for (; m_slots[at].order != 0; at = (at + 1) & mask) {
            if (m_slots[at].hash == hash && m_order[m_slots[at].order - 1]->key == node->key) {
                taken = true;
                break;
            }
        }
        if (taken) {
            // The nodes before it are indexed, the node itself not yet: it is numbered as add() numbers it.
            QString key = node->key;
            for (int n = 2; lookup(key, hash); ++n) {
                key = key.section(QLatin1Char('|'), 0, 0) + QLatin1Char('|') + QString::number(n);
                hash = hashOf(key);
            }
            node->key = std::move(key);
            at = hash & mask;
            while (m_slots[at].order != 0) {
                at = (at + 1) & mask;
            }
        }
        m_slots[at] = {hash, static_cast<quint32>(i + 1)};
    }
    m_indexed = total;
}

void NodeTree::growIndex(size_t nodes)
{
    if (nodes * 2 <= m_slots.size()) {
        return;
    }
    size_t size = m_slots.size();
    while (nodes * 2 > size) {
        size *= 2;
    }
    std::vector<Slot> old(size);
    old.swap(m_slots);
    const size_t mask = size - 1;
    for (const Slot& slot : old) {
        if (slot.order != 0) {
            size_t at = slot.hash & mask;
            while (m_slots[at].order != 0) {
                at = (at + 1) & mask;
            }
            m_slots[at] = slot;
        }
    }
}

void NodeTree::reserve(qsizetype nodes)
{
    growIndex(m_order.size() + static_cast<size_t>(nodes));
    m_order.reserve(m_order.size() + static_cast<size_t>(nodes));
    m_appendedHashes.reserve(m_order.size() - m_indexed + static_cast<size_t>(nodes));
    const size_t wanted = static_cast<size_t>(nodes) + 1;
    size_t room = 0;
    for (const Block& block : m_blocks) {
        room += block.size - block.used;
    }
    if (room < wanted) {
        const size_t size = wanted - room;
        m_blocks.emplace_back(size);
    }
}

TreeNode* NodeTree::newNode()
{
    // The first block with room, so that a reserve() made while an earlier block still had some is used up too.
    for (auto block = m_blocks.size() > 1 ? m_blocks.end() - 2 : m_blocks.begin(); block != m_blocks.end(); ++block) {
        if (block->used < block->size) {
            return new (block->nodes + block->used++) TreeNode;
        }
    }
    Block& block = m_blocks.emplace_back(kBlockNodes);
    return new (block.nodes + block.used++) TreeNode;
}

TreeNode* NodeTree::append(TreeNode* parent, QString key, const QString& text, const KeyHash& hash)
{
    TreeNode* node = newNode();
    attach(node, parent, std::move(key), text);
    m_order.push_back(node);
    m_appendedHashes.push_back(finished(hash));
    return node;
}

TreeNode* NodeTree::add(TreeNode* parent, QString key, const QString& text)
{
    indexAppended();
    TreeNode* node = newNode();
    quint32 hash = hashOf(key);
    for (int n = 2; lookup(key, hash); ++n) {
        key = key.section(QLatin1Char('|'), 0, 0) + QLatin1Char('|') + QString::number(n);
        hash = hashOf(key);
    }
    attach(node, parent, std::move(key), text);
    index(node, hash);
    return node;
}

void NodeTree::attach(TreeNode* node, TreeNode* parent, QString key, const QString& text)
{
    node->key = std::move(key);
    node->text = text;
    node->parent = parent;
    node->row = static_cast<int>(parent->children.size());
    node->depth = parent->depth + 1;
    parent->children.push_back(node);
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
