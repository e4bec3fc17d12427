#include "db/SqlFunctions.h"

#include "db/NameEncoding.h"
#include "db/TextMatching.h"

#ifdef DOSSARO_SQLITE_EXTENSION
// Inside the loadable extension every SQLite call goes through the table the loading client hands over.
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT3
#else
#include <sqlite3.h>
#endif

#include <QString>

#include <optional>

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

void deleteMatch(void* match)
{
    delete static_cast<FindMatch*>(match);
}

// FIND_MATCH(stored, text, wholeWord): whether the display form of a stored name or comment equals `text`
// (wholeWord non-zero) or matches it as a search pattern, letter case ignored. The compiled test is kept
// with the statement, since the text is the same for every row.
void findMatchFunction(sqlite3_context* context, int, sqlite3_value** args)
{
    // Called for every row: as few calls as can be. A kept test means the text is the one it was made of, not NULL;
    // the stored text's pointer is null for NULL.
    auto* match = static_cast<FindMatch*>(sqlite3_get_auxdata(context, 1));
    const auto* stored = reinterpret_cast<const char*>(sqlite3_value_text(args[0]));
    if (!stored || (!match && sqlite3_value_type(args[1]) == SQLITE_NULL)) {
        sqlite3_result_null(context);
        return;
    }
    const int storedLength = sqlite3_value_bytes(args[0]);
    if (!match) {
        sqlite3_set_auxdata(context, 1, new FindMatch(textArgument(args[1]), sqlite3_value_int(args[2]) != 0),
                            &deleteMatch);
        match = static_cast<FindMatch*>(sqlite3_get_auxdata(context, 1));
    }
    std::optional<FindMatch> once;
    if (!match) {
        once.emplace(textArgument(args[1]), sqlite3_value_int(args[2]) != 0);
    }
    const FindMatch& compiled = match ? *match : *once;
    sqlite3_result_int(
        context,
        compiled.mayMatchStoredUtf8(stored, storedLength) && compiled.matchesStoredUtf8(stored, storedLength) ? 1 : 0);
}

// FIND_FOLD(stored): a stored name or comment as Find compares it, decoded and case folded; what Find's trigram index
// holds, so that every text a pattern matches holds the pattern's literal runs there.
void findFoldFunction(sqlite3_context* context, int, sqlite3_value** args)
{
    if (sqlite3_value_type(args[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const QByteArray folded = foldedForMatching(DecodeName(textArgument(args[0]))).toUtf8();
    sqlite3_result_text(context, folded.constData(), static_cast<int>(folded.size()), SQLITE_TRANSIENT);
}

// BULK_FILLING(): 1 while a bulk insert of the program runs on this connection, whose rows' folder paths and index
// entries it then adds in one statement each; the insert triggers of Tree_Paths and Find_Index skip those rows.
// BULK_FILLING(flag) sets it and returns the flag; only the program has that form, so any other client's inserts
// always fire the triggers.
void bulkFillingFunction(sqlite3_context* context, int count, sqlite3_value** args)
{
    auto* flag = static_cast<int*>(sqlite3_user_data(context));
    if (count == 1) {
        *flag = sqlite3_value_int(args[0]) != 0 ? 1 : 0;
    }
    sqlite3_result_int(context, *flag);
}

void deleteFlag(void* flag)
{
    delete static_cast<int*>(flag);
}

} // namespace

int registerSqlFunctions(sqlite3* db)
{
    const int rc = sqlite3_create_collation(db, "UNICODE_NOCASE", SQLITE_UTF8, nullptr, &collateNoCase);
    if (rc != SQLITE_OK) {
        return rc;
    }
    const int pattern = sqlite3_create_function(db, "PATTERN_MATCH", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                                &patternMatchFunction, nullptr, nullptr);
    if (pattern != SQLITE_OK) {
        return pattern;
    }
    const int find = sqlite3_create_function(db, "FIND_MATCH", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                             &findMatchFunction, nullptr, nullptr);
    if (find != SQLITE_OK) {
        return find;
    }
    // Innocuous: the index's triggers call it, and a file's triggers may only call functions marked so when the
    // connection trusts nothing in the schema.
    const int fold = sqlite3_create_function(db, "FIND_FOLD", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                             nullptr, &findFoldFunction, nullptr, nullptr);
    if (fold != SQLITE_OK) {
        return fold;
    }
    // Not deterministic: the flag changes within a connection. The triggers read it, hence innocuous; only the
    // program's own statements may set it, so a file's schema cannot switch the triggers off.
    auto* flag = new int(0);
    const int reading = sqlite3_create_function_v2(db, "BULK_FILLING", 0, SQLITE_UTF8 | SQLITE_INNOCUOUS, flag,
                                                   &bulkFillingFunction, nullptr, nullptr, &deleteFlag);
#ifdef DOSSARO_SQLITE_EXTENSION
    return reading;
#else
    if (reading != SQLITE_OK) {
        return reading;
    }
    return sqlite3_create_function_v2(db, "BULK_FILLING", 1, SQLITE_UTF8 | SQLITE_DIRECTONLY, flag,
                                      &bulkFillingFunction, nullptr, nullptr, nullptr);
#endif
}

} // namespace dossaro
