/*
 * Builds the SQL that fills Tree_Paths with one row per distinct folder path in Records and a
 * count of the rows sharing it. Each path is reduced to a single key built from its four level
 * names. The names are selected so that every level below a NULL one also reads as NULL. Both are
 * combined into an INSERT that groups Records by that key.
 */
#include "db/TreePathSql.h"

namespace dossaro::tree_path_sql {

namespace {

// The length before each name keeps joined names from running together: owner "ab" with cabinet
// "c" gives 2:ab1:c, but owner "a" with cabinet "bc" gives 1:a2:bc.
QString lengthPrefixed(const QString& column)
{
    return QStringLiteral("length(") + column + QStringLiteral(") || ':' || ") + column;
}

} // namespace

// `row` is the table alias that qualifies the columns; an owner Ann alone keys as 3:Ann, and with
// cabinet Box as 3:Ann3:Box.
QString pathKey(const QString& row, bool server)
{
    const QString owner = row + QStringLiteral(".Folder_Owner");
    const QString cabinet = row + QStringLiteral(".File_Cabinet");
    const QString hanging = row + QStringLiteral(".Hanging_Folder");
    const QString folder = row + QStringLiteral(".File_Folder");
    // A NULL name makes its own part and every deeper one NULL, and COALESCE ends the key there.
    const QString key = QStringLiteral("(") + lengthPrefixed(owner) + QStringLiteral(" || COALESCE(") +
                        lengthPrefixed(cabinet) + QStringLiteral(" || COALESCE(") + lengthPrefixed(hanging) +
                        QStringLiteral(" || COALESCE(") + lengthPrefixed(folder) + QStringLiteral(", ''), ''), ''))");
    // A server's names compare by a collation that calls case variants equal: the key must not.
    return key + (server ? QStringLiteral(" COLLATE \"C\"") : QStringLiteral(" COLLATE BINARY"));
}

// The deeper names are nulled exactly where the key ends, so a name left on a row below a NULL
// level never appears in the path.
QString pathNames(const QString& row)
{
    const QString cabinet = row + QStringLiteral(".File_Cabinet");
    const QString hanging = row + QStringLiteral(".Hanging_Folder");
    return row + QStringLiteral(".Folder_Owner, ") + cabinet + QStringLiteral(", CASE WHEN ") + cabinet +
           QStringLiteral(" IS NULL THEN NULL ELSE ") + hanging + QStringLiteral(" END, CASE WHEN ") + cabinet +
           QStringLiteral(" IS NULL OR ") + hanging + QStringLiteral(" IS NULL THEN NULL ELSE ") + row +
           QStringLiteral(".File_Folder END");
}

namespace {

// `where` is pasted in unchanged, GROUP BY 1 groups on the key column, and Path_Rows counts the
// Records rows sharing the key.
QString groupedPaths(const QString& where, bool server)
{
    // Grouped by the key alone; the names of one key are the same bytes, MIN picks them.
    const QString owner = QStringLiteral("r.Folder_Owner");
    const QString cabinet = QStringLiteral("r.File_Cabinet");
    const QString hanging = QStringLiteral("CASE WHEN r.File_Cabinet IS NULL THEN NULL ELSE r.Hanging_Folder END");
    const QString folder = QStringLiteral("CASE WHEN r.File_Cabinet IS NULL OR r.Hanging_Folder IS NULL THEN NULL"
                                          " ELSE r.File_Folder END");
    return QStringLiteral("INSERT INTO Tree_Paths (Path_Key, Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder,"
                          " Path_Rows) SELECT ") +
           pathKey(QStringLiteral("r"), server) + QStringLiteral(", MIN(") + owner + QStringLiteral("), MIN(") +
           cabinet + QStringLiteral("), MIN(") + hanging + QStringLiteral("), MIN(") + folder +
           QStringLiteral("), COUNT(*) FROM Records r WHERE ") + where + QStringLiteral(" GROUP BY 1");
}

} // namespace

// Counts only the rows whose Counter is above the bound value, keyed with BINARY whatever the
// engine. A key already present gets the new count added to its Path_Rows.
QString addRowsAbove()
{
    return groupedPaths(QStringLiteral("r.Counter > ? AND r.Folder_Owner IS NOT NULL"), false) +
           QStringLiteral(" ON CONFLICT (Path_Key) DO UPDATE SET Path_Rows = Path_Rows + excluded.Path_Rows");
}

QString fillFromRecords(bool server)
{
    return groupedPaths(QStringLiteral("r.Folder_Owner IS NOT NULL"), server);
}

} // namespace dossaro::tree_path_sql
