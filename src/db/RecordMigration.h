#pragma once

#include "db/Database.h"
#include "db/EngineError.h"
#include "db/EntryPath.h"
#include "db/StoredTextUpdate.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// Bringing the rows of the previous version's Records table into the filing database, and the accounts of their
// folder owners into the account store.
namespace dossaro {

// The date of an old row's stored date text; true with a null date for an empty text, false for a text in neither
// form or no real day.
bool readOldDocumentDate(const QString& text, QDate* date);

// Hands out the previous version's rows one at a time, from whichever engine wrote them.
class OldRecordSource
{
public:
    virtual ~OldRecordSource() = default;
    // The next row: a full path down to a document, names as that version stored them, the date unread in
    // storedDateText ("mm/dd/yyyy", the old engine's form, or "yyyy-mm-dd", either with a time after it). False
    // at the end, on an error (error() is set) or when the user stopped the read (cancelled()).
    virtual bool next(RecordRow* row) = 0;
    virtual const EngineError& error() const = 0;
    virtual bool cancelled() const { return false; }
    // How many rows are to come, for the progress; -1 when not known.
    virtual qint64 expectedRows() const = 0;
};

// True when the file is an SQLite database (rather than the old engine's file).
bool isSqliteFile(const QString& path);
// The table Records of an SQLite file laid out as the previous version's table, read as it goes. Only a table of
// that name is read: a view can hand out rows without end.
std::unique_ptr<OldRecordSource> openSqliteOldRecords(const QString& path, EngineError* error);

// What a migration reads at most: far above any real filing system (the old version kept one row per document),
// and what a damaged or hostile file is stopped at.
struct MigrationLimits
{
    qint64 rows = 10'000'000;
    qint64 textBytes = qint64(2) * 1024 * 1024 * 1024;
};
// One value of an SQLite file, measured before it is copied: a name or comment of the old version held a few hundred
// characters, and a single value of a hostile file can be as large as memory. (The old engine's reader hands over
// at most 16 KB a value.)
inline constexpr qint64 kMaxOldValueBytes = 64 * 1024;

struct MigrationReport
{
    qint64 rowsRead = 0;
    // Inserts the database refused, one text each (the rest of their rows was skipped).
    QStringList insertFailures;
    // Accounts that could not be made, one error per folder owner.
    QList<EngineError> accountFailures;
    // Document dates that could not be read, each with the number of rows that held it; those documents came
    // without a date.
    QMap<QString, int> unreadableDates;
};

enum class MigrationOutcome { Done, Cancelled, ReadFailed, Failed };

// One migration into the filing database and the program folder's account store, each in one transaction that only
// commit() ends: destroyed before, or after a cancel or a failure, both files are as they were.
class RecordMigration
{
public:
    ~RecordMigration();
    RecordMigration(const RecordMigration&) = delete;
    RecordMigration& operator=(const RecordMigration&) = delete;

    // Opens both files of the program folder and begins the filing database's transaction.
    static std::unique_ptr<RecordMigration> open(EngineError* error);

    // For each old row: its owner (unless an owner row of that name exists), cabinet, hanging folder, file folder
    // and document, each only when the level above was added and its name is not empty, names brought to the
    // current encoding and length rules by one StoredTextRules; then the duplicate rows are removed. `goOn` hears how
    // many rows were read and answers false to cancel. A refused insert is named in the report and skips the deeper
    // levels of its row; a read error or a limit passed ends with ReadFailed.
    MigrationOutcome addRows(OldRecordSource& source, const ReplacementNumbers& numbers, const MigrationLimits& limits,
                             const std::function<bool(qint64 read)>& goOn, MigrationReport* report, EngineError* error);

    // The folder owners of the rows added, in their display form, one per name (letter case ignored, as the account
    // store does).
    const QStringList& owners() const { return m_owners; }

    // Makes every owner an account, member of "Users", unless it is one already; all accounts share the password
    // and personal identifier given. `goOn` hears how many owners were done and answers false to cancel. A refused
    // account is named in the report and leaves nothing behind; the others are made.
    MigrationOutcome addAccounts(const QString& personalId, const QString& password,
                                 const std::function<bool(qint64 done)>& goOn, MigrationReport* report,
                                 EngineError* error);

    // On a server (no account store is opened there) the accounts are the server's logins: each owner without one
    // gets a login of its name, with the password given, member of the role that owns the database; only when the
    // migrating login may make logins. Otherwise none is made and one failure names the logins the server's
    // administrator must make.

    // Commits the accounts, then the rows.
    bool commit(EngineError* error);

private:
    RecordMigration() = default;
    void rollback();
    MigrationOutcome addServerLogins(const std::function<bool(qint64 done)>& goOn, MigrationReport* report,
                                     EngineError* error);
    MigrationOutcome addEach(Database& db, const QStringList& owners, qint64 done,
                             const std::function<bool(const QString& owner, EngineError* failure)>& add,
                             const std::function<bool(qint64 done)>& goOn, MigrationReport* report, EngineError* error);
    static bool createServerLogin(Database& db, const QString& owner, const QString& group, EngineError* error);

    std::unique_ptr<Database> m_records;
    std::unique_ptr<Database> m_store;
    QStringList m_owners;
    QSet<QString> m_ownerKeys;
};

} // namespace dossaro
