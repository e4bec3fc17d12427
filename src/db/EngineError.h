#pragma once

#include <QString>

namespace dossaro {

// An engine failure as number and description. Numbers below 100000 are SQLite's extended result codes;
// the engine's own refusals use the numbers below.
struct EngineError
{
    int number = 0;
    QString description;
    // A database server's five-character SQLSTATE ("23505" a duplicate key, "40001" a conflict with another
    // writer, "08006" a lost connection); empty for SQLite and for our own refusals.
    QString state = {};

    bool isError() const { return number != 0; }
    void clear() { *this = EngineError{}; }
};

namespace engine_error {
inline constexpr int AccountRefused = 100001;
inline constexpr int DatabasePasswordRefused = 100002;
inline constexpr int NotAFilingDatabase = 100003;
inline constexpr int AccountStoreUnreadable = 100004;
inline constexpr int NoTransaction = 100005;
// A statement text with a second statement after the first: refused, nothing runs.
inline constexpr int SeveralStatements = 100006;
// A change that failed without the engine saying why.
inline constexpr int StatementIncomplete = 100007;
// A read that found no row where one was expected.
inline constexpr int NoCurrentRecord = 100008;
// A maintenance step that failed outside the engine (copying, renaming, checking a file).
inline constexpr int MaintenanceFailed = 100009;
// A stored password key whose count or lengths are out of bounds: damaged or tampered with.
inline constexpr int KeyOutOfBounds = 100010;
// A database server refused a statement; `state` says why, the description is the server's message.
inline constexpr int ServerRefused = 100011;
// A database server could not be reached, or the connection to it was lost (the transaction is gone with it).
inline constexpr int ServerUnreachable = 100012;
// A server transaction collided with another writer's and was undone ("40001", "40P01"): running the whole
// transaction again may succeed.
inline constexpr int WriteConflict = 100013;
// A server database whose layout a newer version of the program made: this version would misread it.
inline constexpr int SchemaTooNew = 100014;
// Upkeep of the data file (compaction, index rebuild, integrity check) asked of a server database, which the server
// keeps itself.
inline constexpr int FileUpkeepOnly = 100015;
} // namespace engine_error

} // namespace dossaro
