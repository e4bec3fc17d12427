/*
 * Fills a NodeTree from the Records table in one of two ways. buildNodeTree reads every row,
 * sorted by the four level columns, and adds a node where a row's name differs from the previous
 * row's at that level, or where a level above already started a new group. buildNodeTreePerParent
 * runs one DISTINCT query per parent and recurses into each name. Both key a node by its level's
 * prefix followed by its stored names from the top level down, and show the decoded name.
 */
#include "explorer/TreeBuilder.h"

#include "db/Database.h"
#include "db/NameEncoding.h"
#include "db/TextMatching.h"

#include <array>
#include <cstring>

namespace dossaro {

namespace {

struct LevelInfo
{
    QString column;
    QString prefix;
    QString image;
    QString selectedImage;
};

// Index 0 to 3 is the level, from owner to file folder; only file folders carry a selected image.
const std::array<LevelInfo, 4>& levels()
{
    static const std::array<LevelInfo, 4> info{{
        {QStringLiteral("Folder_Owner"), kFolderOwnerPrefix, QStringLiteral("FolderOwner"), QString()},
        {QStringLiteral("File_Cabinet"), kFileCabinetPrefix, QStringLiteral("FileCabinet"), QString()},
        {QStringLiteral("Hanging_Folder"), kHangingFolderPrefix, QStringLiteral("HangingFolder"), QString()},
        {QStringLiteral("File_Folder"), kFileFolderPrefix, QStringLiteral("FileFolder"), QStringLiteral("FileFolder")},
    }};
    return info;
}

TreeNode* addLevelNode(NodeTree* tree, TreeNode* parent, int level, const QString& storedPath, const QString& stored)
{
    const LevelInfo& info = levels()[static_cast<size_t>(level)];
    return tree->add(parent, info.prefix + storedPath, DecodeName(stored), info.image, info.selectedImage);
}

bool sameName(QByteArrayView a, const QByteArray& b)
{
    // Nearly every row repeats the previous row's names byte for byte.
    if (a.size() == b.size() && std::memcmp(a.data(), b.constData(), static_cast<size_t>(a.size())) == 0) {
        return true;
    }
    return compareUtf8NoCase(a.data(), static_cast<int>(a.size()), b.constData(), static_cast<int>(b.size())) == 0;
}

} // namespace

bool buildNodeTree(Database& db, NodeTree* tree, EngineError* error)
{
    Query rows = db.query(QStringLiteral("SELECT Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder FROM Records"
                                         " ORDER BY Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder"),
                          {}, error);
    if (!rows.isValid()) {
        return false;
    }
    std::array<QByteArray, 4> previous;
    std::array<bool, 4> open{};
    std::array<QString, 4> storedPath;
    // nodes[0] is the root and nodes[level + 1] is the last node added at that level; the
    // remaining entries start null and are set before they serve as parents.
    std::array<TreeNode*, 5> nodes{tree->root()};
    while (rows.next()) {
        bool newGroup = false;
        for (int level = 0; level < 4; ++level) {
            // A null column ends the row's path: the deeper levels are not read, and a row whose
            // owner is null adds nothing.
            if (rows.isNull(level)) {
                break;
            }
            const QByteArrayView name = rows.utf8(level);
            // A level is skipped only when no level above started a group, its own group is open
            // and its name matches. For rows (A,B,C) then (A,D,C), A is skipped, D starts a group,
            // and C is added again under D.
            if (!newGroup && open[static_cast<size_t>(level)] && sameName(name, previous[static_cast<size_t>(level)])) {
                continue;
            }
            newGroup = true;
            previous[static_cast<size_t>(level)] = name.toByteArray();
            open[static_cast<size_t>(level)] = true;
            // Deeper groups are closed so that the next names below start new nodes.
            for (size_t deeper = static_cast<size_t>(level) + 1; deeper < open.size(); ++deeper) {
                open[deeper] = false;
            }
            const QString stored = QString::fromUtf8(name);
            // Stored names are joined with no separator, so "AnnH" + "ome" and "Ann" + "Home"
            // yield one key; NodeTree::add then suffixes the second.
            storedPath[static_cast<size_t>(level)] =
                (level == 0 ? QString() : storedPath[static_cast<size_t>(level) - 1]) + stored;
            nodes[static_cast<size_t>(level) + 1] = addLevelNode(tree, nodes[static_cast<size_t>(level)], level,
                                                                 storedPath[static_cast<size_t>(level)], stored);
        }
    }
    // A failure during the read returns false; the nodes added up to that point stay in the tree.
    if (rows.error().isError()) {
        if (error) {
            *error = rows.error();
        }
        return false;
    }
    return true;
}

namespace {

// One level of the per-parent method: the distinct names below `parentNames`, each followed by its subtree.
bool addChildrenPerParent(Database& db, NodeTree* tree, TreeNode* parent, int level, const QVariantList& parentNames,
                          const QString& parentStoredPath, EngineError* error)
{
    // Only fixed column names enter the SQL; parent names are bound. At level 2 it reads: SELECT
    // DISTINCT Hanging_Folder FROM Records WHERE Folder_Owner = ? AND File_Cabinet = ? ORDER BY
    // Hanging_Folder.
    QString sql = QStringLiteral("SELECT DISTINCT ") + levels()[static_cast<size_t>(level)].column +
                  QStringLiteral(" FROM Records");
    for (int above = 0; above < level; ++above) {
        sql += (above == 0 ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) +
               levels()[static_cast<size_t>(above)].column + QStringLiteral(" = ?");
    }
    sql += QStringLiteral(" ORDER BY ") + levels()[static_cast<size_t>(level)].column;
    Query names = db.query(sql, parentNames, error);
    if (!names.isValid()) {
        return false;
    }
    while (names.next()) {
        // A null name is skipped, and its level adds no node for it.
        if (names.isNull(0)) {
            continue;
        }
        const QString stored = names.text(0);
        TreeNode* node = addLevelNode(tree, parent, level, parentStoredPath + stored, stored);
        // The recursion goes no deeper than file folders (level 3); any failing query below ends
        // the whole build with false.
        if (level < 3 && !addChildrenPerParent(db, tree, node, level + 1, QVariantList(parentNames) << stored,
                                               parentStoredPath + stored, error)) {
            return false;
        }
    }
    if (names.error().isError()) {
        if (error) {
            *error = names.error();
        }
        return false;
    }
    return true;
}

} // namespace

bool buildNodeTreePerParent(Database& db, NodeTree* tree, EngineError* error)
{
    return addChildrenPerParent(db, tree, tree->root(), 0, {}, QString(), error);
}

} // namespace dossaro
