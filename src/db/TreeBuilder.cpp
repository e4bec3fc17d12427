#include "db/TreeBuilder.h"

#include "db/DatabaseAccess.h"
#include "db/NameEncoding.h"
#include "db/RecordReads.h"
#include "db/TextMatching.h"

#include <QHash>
#include <QStringBuilder>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dossaro {

namespace {

// The four container levels, owner first.
constexpr int kTreeLevels = 4;

TreeNode* addLevelNode(NodeTree* tree, TreeNode* parent, Level level, const QString& storedPath, const QString& stored)
{
    return tree->add(parent, nodeKeyPrefix(level) + storedPath, DecodeName(stored));
}

bool sameName(QByteArrayView a, const QByteArray& b)
{
    // Nearly every row repeats the previous row's names byte for byte.
    if (a.size() == b.size() && std::memcmp(a.data(), b.constData(), static_cast<size_t>(a.size())) == 0) {
        return true;
    }
    return sameNamesUtf8(a.data(), static_cast<int>(a.size()), b.constData(), static_cast<int>(b.size()));
}

// The order of the file's collation (compareUtf8NoCase on the stored names) for the siblings below `parent`, and
// recursively below them; equal names keep the order they came in.
void orderLikeTheFile(TreeNode* parent, const QHash<const TreeNode*, QByteArray>& stored)
{
    auto& children = parent->children;
    std::stable_sort(children.begin(), children.end(), [&stored](const auto& a, const auto& b) {
        const QByteArray& left = stored[a.get()];
        const QByteArray& right = stored[b.get()];
        return compareUtf8NoCase(left.constData(), static_cast<int>(left.size()), right.constData(),
                                 static_cast<int>(right.size())) < 0;
    });
    for (size_t i = 0; i < children.size(); ++i) {
        children[i]->row = static_cast<int>(i);
        orderLikeTheFile(children[i].get(), stored);
    }
}

// A server orders names by its own collation, which places some punctuation, and a few letters, elsewhere than
// ours: its rows still come grouped by name, and the siblings are then put in our order, so that both engines give
// the same tree.
bool fillTree(TreeRows& rows, NodeTree* tree, EngineError* error)
{
    if (!rows.isValid()) {
        return false;
    }
    const bool reorder = rows.engine() != EngineKind::Sqlite;
    QHash<const TreeNode*, QByteArray> storedNames;
    std::array<QByteArray, kTreeLevels> previous;
    std::array<bool, kTreeLevels> open{};
    std::array<QString, kTreeLevels> storedPath;
    std::array<TreeNode*, kTreeLevels + 1> nodes{tree->root()};
    while (rows.next()) {
        bool newGroup = false;
        for (size_t column = 0; column < kTreeLevels; ++column) {
            const Level level = levelAt(static_cast<int>(column) + 1);
            if (rows.isNull(level)) {
                break;
            }
            const QByteArrayView name = rows.storedName(level);
            if (!newGroup && open[column] && sameName(name, previous[column])) {
                continue;
            }
            newGroup = true;
            previous[column] = name.toByteArray();
            open[column] = true;
            for (size_t deeper = column + 1; deeper < open.size(); ++deeper) {
                open[deeper] = false;
            }
            const QString stored = QString::fromUtf8(name);
            storedPath[column] = (column == 0 ? QString() : storedPath[column - 1]) + stored;
            nodes[column + 1] = addLevelNode(tree, nodes[column], level, storedPath[column], stored);
            if (reorder) {
                storedNames.insert(nodes[column + 1], previous[column]);
            }
        }
    }
    if (rows.error().isError()) {
        if (error) {
            *error = rows.error();
        }
        return false;
    }
    if (reorder) {
        orderLikeTheFile(tree->root(), storedNames);
    }
    return true;
}

// The rows of Tree_Paths, held whole (one per folder path, a tenth of the table's rows or fewer) so that each group
// of equal names can be looked over before its node is made.
class StoredPaths
{
public:
    bool read(TreeRows& rows, EngineError* error)
    {
        if (!rows.isValid()) {
            return false;
        }
        while (rows.next()) {
            Path path;
            bool ended = false;
            for (size_t column = 0; column < kTreeLevels && !ended; ++column) {
                const Level level = levelAt(static_cast<int>(column) + 1);
                // A NULL reads as no bytes: only an empty name needs the second question.
                const QByteArrayView name = rows.storedName(level);
                ended = name.isEmpty() && rows.isNull(level);
                if (!ended) {
                    path.start[column] = static_cast<qint32>(m_bytes.size());
                    path.size[column] = static_cast<qint32>(name.size());
                    m_bytes.append(name.data(), static_cast<size_t>(name.size()));
                }
            }
            m_paths.push_back(path);
        }
        if (rows.error().isError()) {
            if (error) {
                *error = rows.error();
            }
            return false;
        }
        return true;
    }

    size_t count() const { return m_paths.size(); }
    bool isNull(size_t path, size_t column) const { return m_paths[path].size[column] < 0; }
    QByteArrayView name(size_t path, size_t column) const
    {
        return QByteArrayView(m_bytes.data() + m_paths[path].start[column], m_paths[path].size[column]);
    }

private:
    struct Path
    {
        std::array<qint32, kTreeLevels> start{};
        std::array<qint32, kTreeLevels> size{-1, -1, -1, -1};
    };
    // A std::string grows by doubling; a QByteArray appended to would be copied at every row.
    std::string m_bytes;
    std::vector<Path> m_paths;
};

bool sameBytes(QByteArrayView a, QByteArrayView b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), static_cast<size_t>(a.size())) == 0;
}

class PathTreeFill
{
public:
    PathTreeFill(Database& db, const StoredPaths& paths, NodeTree* tree)
        : m_db(db), m_paths(paths), m_tree(tree), m_reorder(db.kind() != EngineKind::Sqlite)
    {}

    bool run(EngineError* error)
    {
        // Nearly every path is a node of its own; the file folders of documents without container rows add a few.
        m_tree->reserve(static_cast<qsizetype>(m_paths.count()));
        for (size_t column = 0; column < kTreeLevels; ++column) {
            m_prefixHashes[column] = NodeTree::KeyHash::of(nodeKeyPrefix(levelAt(static_cast<int>(column) + 1)));
        }
        const bool filled = addGroups(m_tree->root(), 0, 0, m_paths.count(), QStringView(), {}, error);
        // The keys are looked up all at once, after the nodes are made.
        m_tree->indexAppended();
        if (!filled) {
            return false;
        }
        if (m_reorder) {
            orderLikeTheFile(m_tree->root(), m_storedNames);
        }
        return true;
    }

private:
    struct Names
    {
        QString stored;
        QString shown;
        NodeTree::KeyHash hash; // of the stored name
    };

    struct Group
    {
        size_t first;
        size_t last;
        bool spelledAlike;
    };

    // The nodes at `column` below `parent` from the paths [begin, end), which share the names above `column`: one per
    // run of equal names. Where a run spells its name in more than one way, the tree shows the spelling of its first
    // row in Records, as the fill from every row does.
    bool addGroups(TreeNode* parent, size_t column, size_t begin, size_t end, QStringView parentStoredPath,
                   const NodeTree::KeyHash& parentPathHash, EngineError* error)
    {
        const Level level = levelAt(static_cast<int>(column) + 1);
        const QString& prefix = nodeKeyPrefix(level);
        // The runs first, so that the parent's list of children is allocated once.
        std::vector<Group>& groups = m_groups[column];
        groups.clear();
        for (size_t first = begin; first < end;) {
            if (m_paths.isNull(first, column)) {
                ++first;
                continue;
            }
            const QByteArrayView name = m_paths.name(first, column);
            Group group{first, first + 1, true};
            for (; group.last < end && !m_paths.isNull(group.last, column); ++group.last) {
                const QByteArrayView other = m_paths.name(group.last, column);
                if (sameBytes(other, name)) {
                    continue;
                }
                if (!sameNamesUtf8(other.data(), static_cast<int>(other.size()), name.data(),
                                   static_cast<int>(name.size()))) {
                    break;
                }
                group.spelledAlike = false;
            }
            groups.push_back(group);
            first = group.last;
        }
        parent->children.reserve(parent->children.size() + groups.size());
        // The deeper levels fill lists of their own: this one stays as it is while they run.
        for (const Group& group : groups) {
            const QByteArrayView name = m_paths.name(group.first, column);
            Names spelled;
            const Names* names = nullptr;
            if (group.spelledAlike) {
                names = &namesOf(name);
            } else {
                if (!firstSpelling(group.first, column, &spelled.stored, error)) {
                    return false;
                }
                spelled.shown = DecodeName(spelled.stored);
                spelled.hash = NodeTree::KeyHash::of(spelled.stored);
                names = &spelled;
            }
            // One string per node: the stored path below is the key without its prefix (nor the number a key
            // that is already taken gets).
            QString key = prefix % parentStoredPath % names->stored;
            const qsizetype keyLength = key.size();
            const NodeTree::KeyHash pathHash = parentPathHash.then(names->hash);
            TreeNode* node =
                m_tree->append(parent, std::move(key), names->shown, m_prefixHashes[column].then(pathHash));
            if (m_reorder) {
                m_storedNames.insert(node, names->stored.toUtf8());
            }
            if (column + 1 < kTreeLevels &&
                !addGroups(node, column + 1, group.first, group.last,
                           QStringView(node->key).first(keyLength).sliced(prefix.size()), pathHash, error)) {
                return false;
            }
        }
        return true;
    }

    // The stored and shown forms of a name, made once for all the nodes that carry it: most names of a level
    // recur below many parents, and the nodes then share one string.
    const Names& namesOf(QByteArrayView name)
    {
        const std::string_view bytes(name.data(), static_cast<size_t>(name.size()));
        auto found = m_names.find(bytes);
        if (found == m_names.end()) {
            const QString stored = QString::fromUtf8(name);
            found = m_names.emplace(bytes, Names{stored, DecodeName(stored), NodeTree::KeyHash::of(stored)}).first;
        }
        return found->second;
    }

    bool firstSpelling(size_t path, size_t column, QString* stored, EngineError* error)
    {
        QStringList names;
        for (size_t above = 0; above <= column; ++above) {
            names << QString::fromUtf8(m_paths.name(path, above));
        }
        return readFirstSpelling(m_db, levelAt(static_cast<int>(column) + 1), names, stored, error);
    }

    Database& m_db;
    const StoredPaths& m_paths;
    NodeTree* m_tree;
    const bool m_reorder;
    std::array<std::vector<Group>, kTreeLevels> m_groups;
    std::array<NodeTree::KeyHash, kTreeLevels> m_prefixHashes;
    // Keyed by views into the stored paths, which outlive the fill.
    std::unordered_map<std::string_view, Names> m_names;
    QHash<const TreeNode*, QByteArray> m_storedNames;
};

// One level of the per-parent method: the distinct names below `parentNames`, each followed by its subtree.
bool addChildrenPerParent(Database& db, NodeTree* tree, TreeNode* parent, Level level, const QStringList& parentNames,
                          const QString& parentStoredPath, EngineError* error)
{
    QStringList names;
    if (!readChildNames(db, level, parentNames, &names, error)) {
        return false;
    }
    for (const QString& stored : std::as_const(names)) {
        TreeNode* node = addLevelNode(tree, parent, level, parentStoredPath + stored, stored);
        if (level != Level::FileFolder &&
            !addChildrenPerParent(db, tree, node, childLevel(level), parentNames + QStringList{stored},
                                  parentStoredPath + stored, error)) {
            return false;
        }
    }
    return true;
}

} // namespace

bool buildNodeTree(Database& db, NodeTree* tree, EngineError* error)
{
    StoredPaths paths;
    {
        TreeRows rows = readTreePaths(db, error);
        if (!paths.read(rows, error)) {
            return false;
        }
    }
    return PathTreeFill(db, paths, tree).run(error);
}

bool buildNodeTree(NodeTree* tree, EngineError* error)
{
    const std::unique_ptr<Database> db = OpenFilingDatabase(error);
    return db && buildNodeTree(*db, tree, error);
}

bool buildNodeTreeFromAllRows(Database& db, NodeTree* tree, EngineError* error)
{
    TreeRows rows = readTreeRows(db, error);
    return fillTree(rows, tree, error);
}

bool buildNodeTreePerParent(Database& db, NodeTree* tree, EngineError* error)
{
    return addChildrenPerParent(db, tree, tree->root(), Level::FolderOwner, {}, QString(), error);
}

} // namespace dossaro
