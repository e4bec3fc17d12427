#pragma once

#include "db/NodeKey.h"
#include "db/RecordData.h"

#include <QHash>
#include <QString>
#include <QStringView>

#include <memory>
#include <vector>

// The node model of the filing trees (the explorer's and Find's "Look in"), apart from any widget: keyed nodes
// with text, parent and children, and the one selected node; the views choose the icons and keep what is open. Keys
// have the format of db/NodeKey.h. Two paths can concatenate to the same key ("ab"+"c", "a"+"bc"); the later node then
// gets the key with "|" and a number appended ("|" never occurs in a stored name), so neither node is lost.
namespace dossaro {

inline const QString kRootText = QStringLiteral("My Folders");

struct TreeNode;

// A child as its parent lists it; the node itself lives in its tree's storage, which frees every node at once.
class ChildNode
{
public:
    ChildNode(TreeNode* node) : m_node(node) {} // NOLINT(google-explicit-constructor)
    TreeNode* get() const { return m_node; }
    TreeNode* operator->() const { return m_node; }
    TreeNode& operator*() const { return *m_node; }

private:
    TreeNode* m_node;
};

struct TreeNode
{
    QString key;
    QString text;
    TreeNode* parent = nullptr;
    std::vector<ChildNode> children;
    int row = 0;   // position among the parent's children
    int depth = 0; // the root's 0, a folder owner's 1, ... a file folder's 4
    bool selected = false;
};

class NodeTree
{
public:
    NodeTree();

    // Back to the root alone.
    void clear();
    TreeNode* root() const { return m_root; }
    // The key is taken over: a caller that needs it no more moves it in.
    TreeNode* add(TreeNode* parent, QString key, const QString& text);
    // The hash of a key as the index keeps it, made up of the hashes of its parts (prefix, then names): a fill
    // hashes each distinct name once and each node's key from its parts, without reading the key again.
    struct KeyHash
    {
        quint64 value = 0;
        quint64 power = 1; // the base to the power of the text's length

        static KeyHash of(QStringView text);
        KeyHash then(const KeyHash& next) const { return {value * next.power + next.value, power * next.power}; }
    };
    // The same as add() without looking the key up yet: a fill appends all its nodes, then indexes them in one pass
    // (indexAppended), which is when a taken key gets its number. Until then find() and add() must not be called.
    // `hash` is KeyHash::of(key), however it was made.
    TreeNode* append(TreeNode* parent, QString key, const QString& text, const KeyHash& hash);
    TreeNode* append(TreeNode* parent, QString key, const QString& text)
    {
        const KeyHash hash = KeyHash::of(key);
        return append(parent, std::move(key), text, hash);
    }
    void indexAppended();
    // Room for `nodes` nodes in all, so that a fill does not grow its storage or the index node by node.
    void reserve(qsizetype nodes);
    TreeNode* find(const QString& key) const
    {
        Q_ASSERT(m_indexed == m_order.size());
        return lookup(key, hashOf(key));
    }
    qsizetype count() const { return static_cast<qsizetype>(m_order.size()); }

    // Orders a node's children by text, letter case ignored.
    void sortChildren(TreeNode* parent);
    // The first selected node in the order the nodes were added.
    TreeNode* selectedNode() const;
    void select(TreeNode* node);

private:
    static quint32 hashOf(QStringView key) { return finished(KeyHash::of(key)); }
    static quint32 finished(const KeyHash& hash);
    TreeNode* lookup(QStringView key, quint32 hash) const;
    void index(TreeNode* node, quint32 hash);
    // Room for `nodes` keys at most half full.
    void growIndex(size_t nodes);
    TreeNode* newNode();
    // A new node with its key, text and place as the last child of `parent`.
    static void attach(TreeNode* node, TreeNode* parent, QString key, const QString& text);

    // The nodes in blocks, in the order they were added: a fill allocates a few blocks rather than a node at a
    // time, and a walk in the tree's order reads them one after the other. A node is made when it is taken, so
    // that a reserve() writes nothing.
    struct Block
    {
        explicit Block(size_t room);
        Block(Block&& other) noexcept;
        Block(const Block&) = delete;
        Block& operator=(const Block&) = delete;
        Block& operator=(Block&&) = delete;
        ~Block();

        TreeNode* nodes = nullptr;
        size_t size = 0;
        size_t used = 0;
    };
    std::vector<Block> m_blocks;
    TreeNode* m_root = nullptr;
    // The nodes in the order they were added; the first m_indexed of them are in the index of keys.
    std::vector<TreeNode*> m_order;
    size_t m_indexed = 0;
    // The hashes of the nodes after the first m_indexed.
    std::vector<quint32> m_appendedHashes;
    // The nodes by key: open addressing over the keys' hashes, so that a probe reads a node's key only where the
    // hashes agree; a slot holds half a hash and the node's place in m_order, so that the table of a large tree
    // stays small enough to be found in the processor's cache.
    struct Slot
    {
        quint32 hash = 0;
        quint32 order = 0; // 0: empty; else the node's place in m_order + 1
    };
    std::vector<Slot> m_slots;
};

// Fills the record's five names (display form) and level from the node and its ancestors.
void GetNodePath(const TreeNode* node, RecordData* record);

} // namespace dossaro
