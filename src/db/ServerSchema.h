#pragma once

#include "db/Connection.h"

#include <QString>

// What a filing database holds on a database server: the Records and Trash tables of the data file, with the server's
// types for what SQLite keeps loosely, and the version of that layout.
namespace dossaro::server_schema {

// The collation the name columns use, named so that the statements' unquoted `COLLATE UNICODE_NOCASE` finds it:
// letter case ignored, diacritics kept (ICU strength 2).
QString collationDefinition();

// Makes the collation, the Records table with its indexes and the SchemaVersion table (in place of the data file's
// user_version) in the connection's database, all or nothing. Find's trigram indexes follow, made where the login may
// add pg_trgm; without them Find reads every row, and a warning says so. Logins are the server's own roles, so there is
// no DatabaseKey table.
bool createServerSchema(Connection& connection, EngineError* error);

// Brings a filing database of an older layout up to the current one in one transaction: version 2 gets the Trash
// tables, empty; a version below 7 Find's trigram indexes (pg_trgm), where the login may add the extension (else
// Find reads every row, and a warning says so). `updated` tells whether anything was added. A login that may not make
// tables fails with the server's insufficient_privilege (42501), and nothing changes.
bool updateServerSchema(Connection& connection, bool* updated, EngineError* error);

// The layout version recorded in SchemaVersion; 0 when the table is missing or empty.
int serverSchemaVersion(Connection& connection, EngineError* error);

} // namespace dossaro::server_schema
