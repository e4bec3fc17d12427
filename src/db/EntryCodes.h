#pragma once

#include "db/Connection.h"
#include "db/Database.h"
#include "db/EngineError.h"
#include "db/RecordData.h"

#include <QList>

// The permanent numbers of the entries (Records.Entry_Code): every row carries one, handed out by the one-row table
// Code_Counter, which only grows, so that a number is never given twice, not even after its entry was deleted. An
// entry's code is that of its own row (the row of its level; a container that had several, the lowest). Each
// routine runs inside the caller's transaction; none opens one.
namespace dossaro::entry_codes {

// On a server, takes a lock that only changes giving out codes take (on Records, in a mode that lets every read and
// write of the other desks go on) as the transaction's first statement, before its snapshot is taken: such a change
// then waits for another desk's to end and sees its numbers, where the counter's row lock taken later would make the
// serializable transaction fail. Nothing on the file, whose writers take turns anyway.
bool waitForCounter(Database& db, EngineError* error);

// Whether the login may take numbers from the counter: on a server, an office may have handed a login only the
// tables it had before.
bool mayGiveCodes(Database& db, bool* may, EngineError* error);

// Takes `count` numbers from the counter; `first` hears the first of them. On a server the counter's row stays
// locked until the transaction ends, so that two desks adding at once get different numbers.
bool reserveCodes(Connection& connection, qint64 count, qint64* first, EngineError* error);

// The highest Counter of Records (0 for none): an operation reads it before it adds rows and numbers the rows above it.
bool readHighestCounter(Database& db, qint64* highest, EngineError* error);

// Numbers the rows without a code whose Counter is above `newerThan` (0: every such row), in tree order (the path,
// then the row's age). Rows the operation did not add are left alone, so that its undo gives back exactly what was.
bool assignNewCodes(Connection& connection, qint64 newerThan, EngineError* error);
bool assignNewCodes(Database& db, qint64 newerThan, EngineError* error);

// Makes the own row of every container that exists only through the rows below it, so that each entry has a row to
// carry its code, then numbers every row without a code, in tree order.
bool assignMissingCodes(Connection& connection, EngineError* error);
bool assignMissingCodes(Database& db, EngineError* error = nullptr);

// Numbers the rows in the Trash without a code, so that an entry deleted before codes were given comes back with one.
bool assignTrashCodes(Connection& connection, EngineError* error);

// Leaves exactly one counter row, at least `atLeast` and above every code in Records and Trash_Records.
bool keepCounterAbove(Connection& connection, qint64 atLeast, EngineError* error);
bool keepCounterAbove(Database& db, qint64 atLeast, EngineError* error);

// The next number the counter will give; 0 where the database has no counter yet.
bool readNextCode(Database& db, qint64* next, EngineError* error);

// The entry whose own row carries `code`: its names decoded, its level, and for a document its details.
// `found` is false when no row has it.
bool readEntryByCode(Database& db, qint64 code, RecordData* entry, bool* found, EngineError* error);
bool readEntryByCode(qint64 code, RecordData* entry, bool* found, EngineError* error);

// The entry's code (0 when none of its rows has one): the lowest among its own rows; a document's among the rows
// that match its date, active flag and comments too.
bool readEntryCode(Database& db, const RecordData& entry, qint64* code, EngineError* error);
bool readEntryCode(const RecordData& entry, qint64* code, EngineError* error);

// Every entry whose code lies between `first` and `last` (both included), at or below `scope` (the root: everywhere),
// ordered by code, each with its level, names, details and code.
bool readEntriesByCodes(Database& db, qint64 first, qint64 last, const RecordData& scope, QList<RecordData>* found,
                        EngineError* error);
bool readEntriesByCodes(qint64 first, qint64 last, const RecordData& scope, QList<RecordData>* found,
                        EngineError* error);

} // namespace dossaro::entry_codes
