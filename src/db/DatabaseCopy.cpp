#include "db/DatabaseCopy.h"

#include "db/ServerCopy.h"
#include "db/SqliteConnection.h"

#include <sqlite3.h>

#include <utility>

namespace dossaro {

namespace {

// Ends a backup whose last step answered `rc`: a finished copy is then as good as the finish says. Finishing hands
// the backup's error to the target's connection, where its description is read.
bool finishBackup(sqlite3_backup* backup, int rc, sqlite3* target, EngineError* error)
{
    const int finished = sqlite3_backup_finish(backup);
    if (rc == SQLITE_DONE) {
        rc = finished;
    }
    if (rc != SQLITE_OK) {
        if (error) {
            *error = engineErrorFrom(target, rc);
        }
        return false;
    }
    return true;
}

} // namespace

bool copyDatabaseSnapshot(const QString& source, const QString& target, EngineError* error,
                          const std::function<void(int)>& progress, const std::function<bool()>& cancelRequested)
{
    std::unique_ptr<Database> from = Database::openFile(source, false, true, error);
    if (!from) {
        return false;
    }
    // Nothing is kept of a copy that fails, so the copy needs no journal of its own.
    std::unique_ptr<Database> to =
        openSqliteDatabase(target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                           QStringLiteral("PRAGMA journal_mode=OFF; PRAGMA synchronous=FULL;"), error);
    if (!to) {
        return false;
    }
    sqlite3* const fromDb = sqliteHandle(*from);
    sqlite3* const toDb = sqliteHandle(*to);
    // The copy reads under one read transaction held from its first page to its last: a commit elsewhere cannot
    // change the file meanwhile, so the copy never starts again however often others commit (they wait for it, as
    // for any reader). Taking the shared lock waits by the busy timeout, and is tried again a few times when a
    // stream of commits keeps the file busy longer than that.
    int rc = SQLITE_BUSY;
    for (int attempt = 0; attempt < 5 && rc == SQLITE_BUSY; ++attempt) {
        rc = sqlite3_exec(fromDb, "BEGIN; SELECT count(*) FROM sqlite_schema;", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK && !sqlite3_get_autocommit(fromDb)) {
            sqlite3_exec(fromDb, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }
    if (rc != SQLITE_OK) {
        if (error) {
            *error = engineErrorFrom(fromDb, rc);
        }
        return false;
    }
    sqlite3_backup* backup = sqlite3_backup_init(toDb, "main", fromDb, "main");
    if (!backup) {
        if (error) {
            *error = engineErrorFrom(toDb, sqlite3_errcode(toDb));
        }
        return false;
    }
    // Steps of some megabytes, with progress told between them.
    constexpr int kPagesPerStep = 1024;
    int told = -1;
    while (rc == SQLITE_OK) {
        rc = sqlite3_backup_step(backup, kPagesPerStep);
        const int total = sqlite3_backup_pagecount(backup);
        // A copy that starts again does not take the progress back.
        const int percent =
            total > 0 ? static_cast<int>(100LL * (total - sqlite3_backup_remaining(backup)) / total) : 0;
        if (progress && percent > told) {
            told = percent;
            progress(percent);
        }
        if (rc == SQLITE_OK && cancelRequested && cancelRequested()) {
            sqlite3_backup_finish(backup);
            if (error) {
                *error = EngineError{copy_error::Cancelled, QStringLiteral("The copy was cancelled.")};
            }
            return false;
        }
    }
    return finishBackup(backup, rc, toDb, error);
}

// ---- DatabaseOverwrite

DatabaseOverwrite::~DatabaseOverwrite()
{
    if (m_backup) {
        // Unfinished: the target's transaction is rolled back and it keeps its old content.
        sqlite3_backup_finish(m_backup);
    }
}

std::unique_ptr<DatabaseOverwrite> DatabaseOverwrite::lock(const QString& target, const QString& source,
                                                           EngineError* error)
{
    std::unique_ptr<DatabaseOverwrite> overwrite(new DatabaseOverwrite);
    // With the first switch the engine locks a file shorter than its header says instead of refusing it; nothing
    // reads the target's schema, let alone writes it.
    overwrite->m_target =
        openSqliteDatabase(target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                           QStringLiteral("PRAGMA writable_schema=ON; ") + SqliteConnection::kDurableWrites, error);
    if (!overwrite->m_target) {
        return nullptr;
    }
    overwrite->m_source = Database::openFile(source, false, true, error);
    if (!overwrite->m_source) {
        return nullptr;
    }
    sqlite3* const targetDb = sqliteHandle(*overwrite->m_target);
    overwrite->m_backup = sqlite3_backup_init(targetDb, "main", sqliteHandle(*overwrite->m_source), "main");
    if (!overwrite->m_backup) {
        if (error) {
            *error = engineErrorFrom(targetDb, sqlite3_errcode(targetDb));
        }
        return nullptr;
    }
    // A step of no pages takes the target's exclusive lock, which the backup keeps until it is finished.
    const int rc = sqlite3_backup_step(overwrite->m_backup, 0);
    if (rc != SQLITE_OK && rc != SQLITE_DONE) {
        finishBackup(std::exchange(overwrite->m_backup, nullptr), rc, targetDb, error);
        return nullptr;
    }
    return overwrite;
}

bool DatabaseOverwrite::commit(EngineError* error)
{
    if (!m_backup) {
        if (error) {
            *error = EngineError{SQLITE_MISUSE, QStringLiteral("The database was already overwritten.")};
        }
        return false;
    }
    const int rc = sqlite3_backup_step(m_backup, -1);
    return finishBackup(std::exchange(m_backup, nullptr), rc, sqliteHandle(*m_target), error);
}

} // namespace dossaro
