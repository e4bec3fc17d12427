#pragma once

#include "db/EngineError.h"
#include "db/NodeTree.h"

namespace dossaro {

class Database;

// Fills the tree below its root, down to the file folders, in the database's order (names compared without regard to
// letter case), from the folder paths the engine keeps in Tree_Paths: one ordered read of a row per path, not of every
// row. A NULL name ends a row's path: that is how the rows of shallower entries stop at their own level.
bool buildNodeTree(Database& db, NodeTree* tree, EngineError* error);
// The same on the filing database of the program folder, opened for it and closed after.
bool buildNodeTree(NodeTree* tree, EngineError* error);

// The same tree from one ordered read of every row of Records; kept as the reference the fill from the paths is
// checked and measured against.
bool buildNodeTreeFromAllRows(Database& db, NodeTree* tree, EngineError* error);

// The same tree from one query per parent node; slower, kept as the reference the fast one is checked
// and measured against.
bool buildNodeTreePerParent(Database& db, NodeTree* tree, EngineError* error);

} // namespace dossaro
