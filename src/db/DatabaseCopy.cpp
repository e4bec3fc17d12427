#include "db/DatabaseCopy.h"

#include "db/DataFileUpkeep.h"
#include "db/ServerCopy.h"
#include "db/SqliteConnection.h"

#include "core/FileReplace.h"

#include <QFile>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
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

// Whether the file's header says it keeps a write-ahead log, whose pages the file alone does not hold.
bool keepsWriteAheadLog(sqlite3_file* file)
{
    unsigned char versions[2] = {};
    return file->pMethods->xRead(file, versions, 2, 18) == SQLITE_OK && (versions[0] == 2 || versions[1] == 2);
}

// The file's bytes as they are, read through the engine's own handle of it under the read transaction the caller
// holds: no writer changes them meanwhile, and no second handle of ours opens or closes the file (closing one would
// end every lock this process holds on it). The copy is the file page by page, as the engine's backup would make
// it, at the cost of a file copy.
bool copyFileBytes(sqlite3_file* from, const QString& target, EngineError* error,
                   const std::function<void(int)>& progress, const std::function<bool()>& cancelRequested)
{
    sqlite3_int64 size = 0;
    int rc = from->pMethods->xFileSize(from, &size);
    QFile to(target);
    if (rc == SQLITE_OK && !to.open(QIODevice::WriteOnly | QIODevice::ExistingOnly | QIODevice::Unbuffered)) {
        rc = SQLITE_CANTOPEN;
    }
    constexpr qsizetype kStep = 4 << 20;
    QByteArray buffer(kStep, Qt::Uninitialized);
    int told = -1;
    QString failure;
    for (sqlite3_int64 done = 0; rc == SQLITE_OK && done < size;) {
        const int length = static_cast<int>(std::min<sqlite3_int64>(kStep, size - done));
        rc = from->pMethods->xRead(from, buffer.data(), length, done);
        if (rc != SQLITE_OK) {
            break;
        }
        if (!file_replace::writeBytes(to, QByteArray::fromRawData(buffer.constData(), length), &failure)) {
            // Said as the engine says it, whichever way the copy is made.
            rc = failure == file_replace::writeFailureText(qt_error_string(ENOSPC)) ? SQLITE_FULL : SQLITE_IOERR_WRITE;
            break;
        }
        done += length;
        const int percent = static_cast<int>(100 * done / size);
        if (progress && percent > told) {
            told = percent;
            progress(percent);
        }
        if (done < size && cancelRequested && cancelRequested()) {
            if (error) {
                *error = EngineError{copy_error::Cancelled, QStringLiteral("The copy was cancelled.")};
            }
            return false;
        }
    }
    if (rc != SQLITE_OK) {
        if (error) {
            *error = EngineError{rc, QString::fromUtf8(sqlite3_errstr(rc))};
            if (rc == SQLITE_CANTOPEN) {
                error->description += QStringLiteral(" (") + to.errorString() + QStringLiteral(")");
            } else if (rc == SQLITE_IOERR_WRITE) {
                error->description = failure;
            }
        }
        return false;
    }
    if (progress && told < 100) {
        progress(100);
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
    sqlite3* const fromDb = sqliteHandle(*from);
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
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(fromDb, "main", SQLITE_FCNTL_FILE_POINTER, &file) == SQLITE_OK && file && file->pMethods &&
        !keepsWriteAheadLog(file)) {
        const bool copied = copyFileBytes(file, target, error, progress, cancelRequested);
        sqlite3_exec(fromDb, "ROLLBACK", nullptr, nullptr, nullptr);
        return copied;
    }
    // Nothing is kept of a copy that fails, so the copy needs no journal of its own.
    std::unique_ptr<Database> to =
        openSqliteDatabase(target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                           QStringLiteral("PRAGMA journal_mode=OFF; PRAGMA synchronous=FULL;"), error);
    if (!to) {
        return false;
    }
    sqlite3* const toDb = sqliteHandle(*to);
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

bool checkCopyQuickly(const QString& copy, QString* problem, EngineError* error)
{
    std::unique_ptr<Database> db = Database::openFile(copy, false, true, error);
    // The engine maps no more than its build allows, whatever is asked.
    return db && db->execute(QStringLiteral("PRAGMA mmap_size=4294967296"), {}, error) &&
           upkeep::checkQuickly(*db, problem, error);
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
                           QStringLiteral("PRAGMA writable_schema=ON; ") + SqliteConnection::kDurableWrites, error,
                           upkeep::kUpkeepLockWaitMs);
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
