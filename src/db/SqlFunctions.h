#pragma once

struct sqlite3;

// The collation UNICODE_NOCASE and the functions PATTERN_MATCH, FIND_MATCH, FIND_FOLD and BULK_FILLING that the Records
// table, its Find index, its triggers and searches need.
// The program registers them on every connection; the loadable extension (dossaro_sqlite) registers the
// same ones, built from the same source, in any SQLite client.
namespace dossaro {

// An SQLite result code: SQLITE_OK (0) when both are registered.
int registerSqlFunctions(sqlite3* db);

} // namespace dossaro
