/*
 * Maps each Level to its name and back through one table ordered by depth, so the root's name sits
 * at index 0 and a document's at index 5.
 */
#include "db/Level.h"

#include <array>

namespace dossaro {

namespace {

const std::array<QString, 6>& names()
{
    static const std::array<QString, 6> all = {kRootLevel,          kFolderOwnerLevel, kFileCabinetLevel,
                                               kHangingFolderLevel, kFileFolderLevel,  kDocumentLevel};
    return all;
}

} // namespace

const QString& levelName(Level level)
{
    return names()[static_cast<std::size_t>(depthOf(level))];
}

Level levelFromName(const QString& name)
{
    // The loop starts at depth 1, so the root's name is never compared; it and any unknown text
    // fall through to Root.
    for (int depth = 1; depth <= 5; ++depth) {
        if (names()[static_cast<std::size_t>(depth)] == name) {
            return levelAt(depth);
        }
    }
    return Level::Root;
}

} // namespace dossaro
