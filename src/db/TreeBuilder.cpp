#include "db/TreeBuilder.h"

#include "db/NameEncoding.h"
#include "db/RecordReads.h"
#include "db/TextMatching.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cstring>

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
    TreeRows rows = readTreeRows(db, error);
    return fillTree(rows, tree, error);
}

bool buildNodeTree(NodeTree* tree, EngineError* error)
{
    TreeRows rows = readTreeRows(error);
    return fillTree(rows, tree, error);
}

bool buildNodeTreePerParent(Database& db, NodeTree* tree, EngineError* error)
{
    return addChildrenPerParent(db, tree, tree->root(), Level::FolderOwner, {}, QString(), error);
}

} // namespace dossaro
