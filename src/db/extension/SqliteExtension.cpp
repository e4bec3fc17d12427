// The filing database's collation and functions (patterns, and the folding that Find's index triggers call) as an
// SQLite loadable extension, so that the standard shell and other SQLite tools can sort, filter, check and change
// Dossaros.mdb:
//     sqlite3 -cmd '.load <program folder>/dossaro_sqlite' Dossaros.mdb
// It registers functions only and never writes to a database by itself.

#include "db/SqlFunctions.h"

#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1

namespace {

int initialise(sqlite3* db, const sqlite3_api_routines* api)
{
    SQLITE_EXTENSION_INIT2(api);
    return dossaro::registerSqlFunctions(db);
}

} // namespace

extern "C" {

// The generic entry point, and the one SQLite derives from the file name dossaro_sqlite.
__attribute__((visibility("default"))) int sqlite3_extension_init(sqlite3* db, char**, const sqlite3_api_routines* api)
{
    return initialise(db, api);
}

__attribute__((visibility("default"))) int sqlite3_dossarosqlite_init(sqlite3* db, char**,
                                                                      const sqlite3_api_routines* api)
{
    return initialise(db, api);
}
}
