#pragma once

#include <QString>

// The statements of the Tree_Paths table on both engines. A row of Records implies the container path of its names
// down to the first NULL one (none when the owner is NULL); Tree_Paths holds each such path once, byte for byte as
// stored, with the number of rows that end in it. Only the deepest path of a row is kept: its shallower folders are
// its prefixes, which the tree derives from the ordered paths, so that a changed row costs one path row, not four.
namespace dossaro::tree_path_sql {

// The path key of the row `row` (NEW, OLD, or a table's alias): every name of the path prefixed by its length in
// characters, so that no two paths share a key, with the engine's byte-exact collation; NULL when the owner is NULL.
QString pathKey(const QString& row, bool server);
// The four names of the row's path, NULL past its first NULL name, as a select list.
QString pathNames(const QString& row);
// Fills the empty Tree_Paths from every row of Records.
QString fillFromRecords(bool server);
// Counts the rows of Records above a Counter (the one parameter) into Tree_Paths, as the file's insert trigger would
// one by one.
QString addRowsAbove();

} // namespace dossaro::tree_path_sql
