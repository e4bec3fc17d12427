#include "db/SqlFunctions.h"

#include "db/TextMatching.h"

#ifdef DOSSARO_SQLITE_EXTENSION
// Inside the loadable extension every SQLite call goes through the table the loading client hands over.
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT3
#else
#include <sqlite3.h>
#endif

#include <QString>

namespace dossaro {

namespace {

int collateNoCase(void*, int aLength, const void* a, int bLength, const void* b)
{
    return compareUtf8NoCase(static_cast<const char*>(a), aLength, static_cast<const char*>(b), bLength);
}

QString textArgument(sqlite3_value* value)
{
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return QString::fromUtf8(bytes, sqlite3_value_bytes(value));
}

void patternMatchFunction(sqlite3_context* context, int, sqlite3_value** args)
{
    if (sqlite3_value_type(args[0]) == SQLITE_NULL || sqlite3_value_type(args[1]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    sqlite3_result_int(context, matchesPattern(textArgument(args[0]), textArgument(args[1])) ? 1 : 0);
}

} // namespace

int registerSqlFunctions(sqlite3* db)
{
    const int rc = sqlite3_create_collation(db, "UNICODE_NOCASE", SQLITE_UTF8, nullptr, &collateNoCase);
    if (rc != SQLITE_OK) {
        return rc;
    }
    return sqlite3_create_function(db, "PATTERN_MATCH", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                   &patternMatchFunction, nullptr, nullptr);
}

} // namespace dossaro
