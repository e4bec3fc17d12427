#pragma once

#include "db/Database.h"

#include <functional>
#include <memory>

struct sqlite3_backup;

// Whole-file copies through the engine's online backup: a snapshot into a new file, and one file's content put in
// place of another's.
namespace dossaro {

// Puts the content of one database file in place of another's, inside the target file itself: the target keeps its
// identity (its links, owner, group and mode), and a crash leaves its old or its new content, never a mix (the
// engine's journal). From lock() until the object is gone the target is locked exclusively: no other connection
// reads or writes it meanwhile; lock() waits for others' transactions as the upkeep does (upkeep::kUpkeepLockWaitMs).
// The target's old content is never read as a database, so a damaged file, a short one included, can be replaced; the
// source may change until commit().
class DatabaseOverwrite
{
public:
    ~DatabaseOverwrite();
    DatabaseOverwrite(const DatabaseOverwrite&) = delete;
    DatabaseOverwrite& operator=(const DatabaseOverwrite&) = delete;

    static std::unique_ptr<DatabaseOverwrite> lock(const QString& target, const QString& source, EngineError* error);
    // Copies every page the source holds now into the target and commits. Once only; the lock ends with it.
    bool commit(EngineError* error);

private:
    DatabaseOverwrite() = default;

    std::unique_ptr<Database> m_target;
    std::unique_ptr<Database> m_source;
    sqlite3_backup* m_backup = nullptr;
};

// Copies a consistent snapshot of the database file `source` into `target`, an empty file made by the caller:
// committed content only, whatever other connections hold pending meanwhile. The copy reads under one shared lock, so
// other connections' commits wait until it ends; it is the file's bytes as they are (through the engine's online
// backup for a file that keeps a write-ahead log). `target` holds nothing usable until this answers true; the caller
// flushes and puts it in place. `progress` hears 0..100; `cancelRequested` is asked between steps of some megabytes,
// and its true ends the copy (copy_error::Cancelled, see ServerCopy.h).
bool copyDatabaseSnapshot(const QString& source, const QString& target, EngineError* error,
                          const std::function<void(int)>& progress = {},
                          const std::function<bool()>& cancelRequested = {});

// The engine's quick integrity check (upkeep::checkQuickly) of a copy this process has just made and alone writes,
// read through a memory map: a third less time than through reads. Only for such a copy: a file cut short by someone
// else while mapped would end the process.
bool checkCopyQuickly(const QString& copy, QString* problem, EngineError* error);

} // namespace dossaro
