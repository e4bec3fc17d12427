#pragma once

#include "db/EngineError.h"
#include "db/NodeTree.h"

namespace dossaro {

class Database;

// Fills the tree below its root from the Records table, down to the file folders, in the database's
// order (names compared without regard to letter case). A NULL name ends a row's path: that is how
// the rows of shallower entries stop at their own level. One ordered query does the whole tree.
bool buildNodeTree(Database& db, NodeTree* tree, EngineError* error);
// The same on the filing database of the program folder, opened for it and closed after.
bool buildNodeTree(NodeTree* tree, EngineError* error);

// The same tree from one query per parent node; slower, kept as the reference the fast one is checked
// and measured against.
bool buildNodeTreePerParent(Database& db, NodeTree* tree, EngineError* error);

} // namespace dossaro
