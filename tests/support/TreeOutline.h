#pragma once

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

} // namespace dossaro::test
