#pragma once

#include "db/DatabaseAccess.h"
#include "db/NodeTree.h"

#include <QString>
#include <QStringList>

// A node tree as indented lines "text [key]", for comparing two trees and for readable failures.
namespace dossaro::test {

inline void outline(const TreeNode* node, int depth, QStringList* lines)
{
    lines->append(QString(depth * 2, QLatin1Char(' ')) + node->text + QStringLiteral(" [") + node->key +
                  QStringLiteral("]"));
    for (const auto& child : node->children) {
        outline(child.get(), depth + 1, lines);
    }
}

inline QStringList outlineOf(const NodeTree& tree)
{
    QStringList lines;
    outline(tree.root(), 0, &lines);
    return lines;
}

using TreeBuild = bool (*)(Database&, NodeTree*, EngineError*);

// The tree that `build` makes from the filing database, outlined; one line "<failed: why>" when it fails.
inline QStringList builtOutline(TreeBuild build)
{
    auto db = OpenFilingDatabase(nullptr);
    NodeTree tree;
    EngineError error;
    if (!db || !build(*db, &tree, &error)) {
        return {QStringLiteral("<failed: ") + error.description + QStringLiteral(">")};
    }
    return outlineOf(tree);
}

} // namespace dossaro::test
