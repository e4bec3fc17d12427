/*
 * Copies the previous version's Records rows into the filing database and makes accounts for their
 * folder owners, within transactions that only commit() ends. open() begins the filing database's
 * transaction and, except on a Postgres server, opens the account store. addRows reads an
 * OldRecordSource row by row, inserts each path level and collects the distinct owners;
 * addAccounts then makes accounts from those owners, or on a server logins, one savepoint each.
 * commit() gives entry codes and commits. Every failure or cancel calls rollback(), which the
 * destructor also calls.
 */
#include "db/RecordMigration.h"

#include "db/AccountStore.h"
#include "db/ChangeJournal.h"
#include "db/DatabaseAccess.h"
#include "db/EntryCodes.h"
#include "db/NameEncoding.h"
#include "db/PasswordHash.h"
#include "db/PgConnection.h"
#include "db/RecordData.h"
#include "db/RecordStatements.h"

#include <QFile>

#include <array>

namespace dossaro {

namespace {

// Every read problem becomes a maintenance failure with its own text.
EngineError readError(const QString& description)
{
    return EngineError{engine_error::MaintenanceFailed, description};
}

// Reads the old table through one query kept open across the calls to next().
class SqliteOldRecords : public OldRecordSource
{
public:
    bool open(const QString& path, EngineError* error)
    {
        m_db = Database::openFile(path, false, true, error);
        if (!m_db) {
            return false;
        }
        RowSet tables;
        // Looked up among tables only and by name in any letter case, so a view named Records is
        // not read.
        if (!m_db->snapshot(QStringLiteral("SELECT sql FROM main.sqlite_master WHERE type = 'table' AND "
                                           "name = 'Records' COLLATE NOCASE"),
                            {}, &tables, error)) {
            return false;
        }
        // A virtual table is a table in name only: its module makes up the rows.
        if (tables.recordCount() != 1 ||
            tables.value(0).toString().trimmed().startsWith(QLatin1String("CREATE VIRTUAL"), Qt::CaseInsensitive)) {
            *error = readError(QStringLiteral("The data file has no table Records."));
            return false;
        }
        RowSet count;
        // The count only feeds expectedRows(); the rows actually read are counted separately by
        // addRows.
        if (!m_db->snapshot(QStringLiteral("SELECT COUNT(*) FROM main.Records"), {}, &count, error)) {
            return false;
        }
        m_expected = count.value(0).toLongLong();
        m_query = m_db->query(QStringLiteral("SELECT Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder, "
                                             "Document, Active_Document, Document_Date, Comments FROM main.Records"),
                              {}, error);
        return m_query.isValid();
    }

    bool next(RecordRow* row) override
    {
        // The query's error is kept so that error() tells a failed step apart from a plain end of
        // rows, which addRows checks through isError().
        if (!m_query.next()) {
            m_error = m_query.error();
            return false;
        }
        // Column i of the SELECT fills fields[i]; the date goes unread into storedDateText.
        std::array<QString*, 8> fields{&row->Folder_Owner,   &row->File_Cabinet, &row->Hanging_Folder,
                                       &row->File_Folder,    &row->Document,     &row->Active_Document,
                                       &row->storedDateText, &row->Comments};
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const int column = static_cast<int>(i);
            // The UTF-8 size is checked before the value becomes a QString, so a huge value fails
            // the row without being copied: a 70,000-byte comment passes the 65,536-byte limit and
            // fails.
            if (m_query.utf8(column).size() > kMaxOldValueBytes) {
                m_error = readError(QStringLiteral("The table Records holds a value longer than any of the previous "
                                                   "version: the file seems damaged."));
                return false;
            }
            *fields[i] = m_query.isNull(column) ? QString() : m_query.text(column);
        }
        return true;
    }

    const EngineError& error() const override { return m_error; }
    qint64 expectedRows() const override { return m_expected; }

private:
    std::unique_ptr<Database> m_db;
    Query m_query;
    EngineError m_error;
    qint64 m_expected = -1;
};

// Two bytes per UTF-16 unit: a row whose eight texts total 100 characters counts 200 bytes toward
// limits.textBytes.
qint64 textBytes(const RecordRow& row)
{
    return (row.Folder_Owner.size() + row.File_Cabinet.size() + row.Hanging_Folder.size() + row.File_Folder.size() +
            row.Document.size() + row.Active_Document.size() + row.storedDateText.size() + row.Comments.size()) *
           qint64(sizeof(QChar));
}

} // namespace

bool readOldDocumentDate(const QString& text, QDate* date)
{
    *date = QDate();
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return true;
    }
    // A time after the day, as either engine may store it, is no part of a document's date.
    const QString day = trimmed.section(QLatin1Char(' '), 0, 0).section(QLatin1Char('T'), 0, 0);
    // Tried in order: "02/03/2001" matches the first form, "2/3/2001" the second, "2001-02-03" the
    // third; an impossible day such as "02/30/2001" fails all three.
    for (const QString& format :
         {QStringLiteral("MM/dd/yyyy"), QStringLiteral("M/d/yyyy"), QStringLiteral("yyyy-MM-dd")}) {
        const QDate read = QDate::fromString(day, format);
        if (read.isValid()) {
            *date = read;
            return true;
        }
    }
    // The date stays null; addRows counts such a text only for a row with a document.
    return false;
}

bool isSqliteFile(const QString& path)
{
    QFile file(path);
    // An SQLite file starts with the text "SQLite format 3" and a zero byte; a shorter file reads
    // fewer bytes and fails the comparison.
    return file.open(QIODevice::ReadOnly) && file.read(16) == QByteArray("SQLite format 3\0", 16);
}

std::unique_ptr<OldRecordSource> openSqliteOldRecords(const QString& path, EngineError* error)
{
    // The source is handed out only once its query is ready.
    auto source = std::make_unique<SqliteOldRecords>();
    if (!source->open(path, error)) {
        return nullptr;
    }
    return source;
}

RecordMigration::~RecordMigration()
{
    rollback();
}

void RecordMigration::rollback()
{
    // The journal hears first that no commit came; each database is rolled back only while its
    // transaction is open, so rollback() can run again, as the destructor does after a failure.
    change_journal::transactionEnded(false);
    if (m_store && m_store->inTransaction()) {
        m_store->rollback();
    }
    if (m_records && m_records->inTransaction()) {
        m_records->rollback();
    }
}

std::unique_ptr<RecordMigration> RecordMigration::open(EngineError* error)
{
    std::unique_ptr<RecordMigration> migration(new RecordMigration);
    migration->m_records = OpenFilingDatabase(error);
    // The journal learns of the transaction right after it begins; a failure returns null, and
    // destroying the half-built migration rolls back what was begun.
    if (!migration->m_records || !migration->m_records->begin(error) ||
        !change_journal::transactionBegun(*migration->m_records, error)) {
        return nullptr;
    }
    // A server's logins are its own roles: the program folder's account store stays as it is.
    if (migration->m_records->kind() == EngineKind::Postgres) {
        return migration;
    }
    // The store's transaction is not begun here: addAccounts begins it.
    migration->m_store = Database::openFile(workgroupFilePath(), false, false, error);
    if (!migration->m_store) {
        return nullptr;
    }
    return migration;
}

MigrationOutcome RecordMigration::addRows(OldRecordSource& source, const ReplacementNumbers& numbers,
                                          const MigrationLimits& limits, const std::function<bool(qint64)>& goOn,
                                          MigrationReport* report, EngineError* error)
{
    Database& db = *m_records;
    // One rules object serves every row, so all names follow the same replacement numbers.
    StoredTextRules rules(numbers);
    const auto current = [&rules](StoredTextColumn column, const QString& old) {
        // In display form for the statement builder, which encodes it again.
        return old.isEmpty() ? QString() : DecodeName(rules.updated(column, old));
    };
    // bytes grows over the whole read and is checked after each row together with the row count.
    qint64 bytes = 0;
    RecordRow old;
    while (source.next(&old)) {
        ++report->rowsRead;
        bytes += textBytes(old);
        // With the default limits, reading row 10,000,001 fails the migration; the message gives
        // the byte limit in MB, 2048 by default.
        if (report->rowsRead > limits.rows || bytes > limits.textBytes) {
            *error = readError(QStringLiteral("The table Records holds more than any filing system (") +
                               QString::number(limits.rows) + QStringLiteral(" rows or ") +
                               QString::number(limits.textBytes / (1024 * 1024)) +
                               QStringLiteral(" MB of text): the file seems damaged."));
            rollback();
            return MigrationOutcome::ReadFailed;
        }
        RecordData record;
        record.Folder_Owner = current(StoredTextColumn::FolderOwner, old.Folder_Owner);
        record.File_Cabinet = current(StoredTextColumn::FileCabinet, old.File_Cabinet);
        record.Hanging_Folder = current(StoredTextColumn::HangingFolder, old.Hanging_Folder);
        record.File_Folder = current(StoredTextColumn::FileFolder, old.File_Folder);
        record.Document = current(StoredTextColumn::Document, old.Document);
        // The active flag is copied as it was, without the name rules.
        record.Active_Document = old.Active_Document;
        record.Comments = current(StoredTextColumn::Comments, old.Comments);
        // The document is still added, without a date; its text is counted only for rows that
        // reach a document.
        if (!readOldDocumentDate(old.storedDateText, &record.Document_Date) && !record.Document.isEmpty()) {
            ++report->unreadableDates[old.storedDateText];
        }
        // Owners come from the old name decoded, not through the rules, one per case-folded name:
        // "Sales" and "SALES" make one account.
        const QString owner = DecodeName(old.Folder_Owner);
        if (!owner.isEmpty() && !m_ownerKeys.contains(owner.toCaseFolded())) {
            m_ownerKeys.insert(owner.toCaseFolded());
            m_owners << owner;
        }
        // Levels go top down and stop at the first empty name, so a row ending at a hanging folder
        // adds only its owner, cabinet and hanging folder.
        for (Level level :
             {Level::FolderOwner, Level::FileCabinet, Level::HangingFolder, Level::FileFolder, Level::Document}) {
            if (pathName(record, level).isEmpty()) {
                break;
            }
            record.Level = level;
            EngineError refused;
            if (level == Level::FolderOwner) {
                // The clean-up leaves owner rows alone, so an owner already present gets no second row.
                RowSet present;
                if (!db.snapshot(QStringLiteral("SELECT 1 FROM Records WHERE Folder_Owner = ? AND File_Cabinet IS NULL "
                                                "LIMIT 1"),
                                 {record_sql::storedName(record.Folder_Owner)}, &present, &refused)) {
                    // A failed lookup is reported like a refused insert and skips the row's deeper
                    // levels; the next row is still read.
                    report->insertFailures.append(transactionErrorText(refused.description));
                    break;
                }
                // A present owner gets no new row, but its lower levels are still added.
                if (present.recordCount() > 0) {
                    continue;
                }
            }
            // Cabinet and lower rows are inserted even when present; the duplicate deletion after
            // the read removes the extras.
            const record_sql::Statement insert = record_sql::insertStatement(record);
            if (!db.execute(insert.sql, insert.params, &refused)) {
                report->insertFailures.append(transactionErrorText(refused.description));
                break;
            }
        }
        // Asked after each row with the number of rows read so far.
        if (goOn && !goOn(report->rowsRead)) {
            rollback();
            return MigrationOutcome::Cancelled;
        }
    }
    // next() returns false for three reasons; a cancel is checked first, then a read error, and
    // only a plain end goes on.
    if (source.cancelled()) {
        rollback();
        return MigrationOutcome::Cancelled;
    }
    if (source.error().isError()) {
        *error = source.error();
        rollback();
        return MigrationOutcome::ReadFailed;
    }
    // Same transaction, cabinets first; owner rows are not in this list, which is why owners were
    // checked before their insert.
    for (Level level : {Level::FileCabinet, Level::HangingFolder, Level::FileFolder, Level::Document}) {
        if (!db.execute(record_sql::duplicateRowsDeletion(level), {}, error)) {
            rollback();
            return MigrationOutcome::Failed;
        }
    }
    return MigrationOutcome::Done;
}

MigrationOutcome RecordMigration::addAccounts(const QString& personalId, const QString& password,
                                              const std::function<bool(qint64)>& goOn, MigrationReport* report,
                                              EngineError* error)
{
    // No account store means a Postgres server, as open() shows.
    if (!m_store) {
        return addServerLogins(goOn, report, error);
    }
    Database& store = *m_store;
    if (!store.begin(error)) {
        rollback();
        return MigrationOutcome::Failed;
    }
    // Every account of a migration has the same password, so one key serves them all: a salt per account would
    // cost a full key derivation each and protect nothing, since recovering one password recovers them all. The
    // salt is still new at every migration and the count is the store's own.
    const PasswordHash key = hashPassword(password);
    // An existing account of the name counts as done and is left alone; otherwise the user and its
    // membership of Users are made together under addEach's savepoint.
    const auto addAccount = [&](const QString& owner, EngineError* failure) {
        RowSet existing;
        return store.snapshot(QStringLiteral("SELECT 1 FROM Users WHERE Name = ?"), {owner}, &existing, failure) &&
               (existing.recordCount() != 0 ||
                (account_store::createUser(store, owner, personalId, key, failure) &&
                 account_store::addMembership(store, owner, QStringLiteral("Users"), failure)));
    };
    // Progress starts from 0 here.
    return addEach(store, m_owners, 0, addAccount, goOn, report, error);
}

MigrationOutcome RecordMigration::addEach(Database& db, const QStringList& owners, qint64 done,
                                          const std::function<bool(const QString&, EngineError*)>& add,
                                          const std::function<bool(qint64)>& goOn, MigrationReport* report,
                                          EngineError* error)
{
    // One savepoint per owner: an account the engine refuses is reported and undone alone, the others are kept.
    for (const QString& owner : owners) {
        // The savepoint is released after a ROLLBACK TO as well, so each owner ends it before the
        // next begins.
        if (!db.execute(QStringLiteral("SAVEPOINT account"), {}, error)) {
            rollback();
            return MigrationOutcome::Failed;
        }
        EngineError failure;
        if (!add(owner, &failure)) {
            report->accountFailures << failure;
            db.execute(QStringLiteral("ROLLBACK TO account"));
        }
        if (!db.execute(QStringLiteral("RELEASE account"), {}, error)) {
            rollback();
            return MigrationOutcome::Failed;
        }
        // Refused owners count as done too.
        ++done;
        if (goOn && !goOn(done)) {
            rollback();
            return MigrationOutcome::Cancelled;
        }
    }
    return MigrationOutcome::Done;
}

MigrationOutcome RecordMigration::addServerLogins(const std::function<bool(qint64)>& goOn, MigrationReport* report,
                                                  EngineError* error)
{
    Database& db = *m_records;
    // Every member of the role that owns the database works in its tables (see ServerSchema).
    RowSet facts;
    // One row: the migrating login, whether it may make roles (superuser or CREATEROLE), and the
    // owner of the current database, the role every new login joins.
    if (!db.snapshot(QStringLiteral("SELECT current_user::text, r.rolsuper OR r.rolcreaterole,"
                                    " pg_get_userbyid(d.datdba)::text FROM pg_roles r, pg_database d"
                                    " WHERE r.rolname = current_user AND d.datname = current_database()"),
                     {}, &facts, error) ||
        facts.recordCount() != 1) {
        rollback();
        return MigrationOutcome::Failed;
    }
    const QVariantList& fact = facts.rows().first();
    const QString login = fact.value(0).toString();
    // A boolean column read as a number: any nonzero value means the login may make roles.
    const bool mayMakeLogins = fact.value(1).toLongLong() != 0;
    const QString group = fact.value(2).toString();

    QStringList missing;
    // Compared with role names exactly as written, not case-folded.
    for (const QString& owner : std::as_const(m_owners)) {
        RowSet existing;
        if (!db.snapshot(QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = ?"), {owner}, &existing, error)) {
            rollback();
            return MigrationOutcome::Failed;
        }
        if (existing.recordCount() == 0) {
            missing << owner;
        }
    }
    // Without that right nothing is made and the outcome is still Done: one report entry lists
    // every missing owner, with the server's code for an insufficient privilege.
    if (!mayMakeLogins) {
        if (!missing.isEmpty()) {
            report->accountFailures << EngineError{
                engine_error::ServerRefused,
                QStringLiteral("The login ") + login +
                    QStringLiteral(" may not make logins on the database server, so no folder owner got one. The "
                                   "server's administrator must make a login for each of these folder owners, as a "
                                   "member of the role ") +
                    group + QStringLiteral(": ") + missing.join(QStringLiteral(", ")) + QStringLiteral("."),
                QStringLiteral("42501")};
        }
        return MigrationOutcome::Done;
    }
    const auto addLogin = [&](const QString& owner, EngineError* failure) {
        return createServerLogin(db, owner, group, failure);
    };
    // Owners that already had a login count as done from the start: with 5 owners of whom 2 had
    // logins, goOn first hears 3, after the first new login.
    return addEach(db, missing, m_owners.size() - missing.size(), addLogin, goOn, report, error);
}

bool RecordMigration::createServerLogin(Database& db, const QString& owner, const QString& group, EngineError* error)
{
    // The server cuts a longer name short, which would make a login of another name.
    constexpr qsizetype kMaxRoleNameBytes = 63;
    // Measured in UTF-8 bytes, as the server measures names: 32 letters of two bytes each (64
    // bytes) are refused though only 32 characters.
    if (owner.toUtf8().size() > kMaxRoleNameBytes) {
        *error = EngineError{engine_error::ServerRefused,
                             QStringLiteral("The folder owner ") + owner +
                                 QStringLiteral(" has a name too long for a login of the database server."),
                             QStringLiteral("42622")};
        return false;
    }
    // No password: the migration's one password, shared by every owner and kept in a settings file, would open a
    // network server to anyone who knew it. Each login works once the administrator gives it a password.
    // A role statement takes no parameters: the server quotes the names itself.
    RowSet statement;
    if (!db.snapshot(QStringLiteral("SELECT format('CREATE ROLE %I LOGIN IN ROLE %I', ?::text, ?::text)"),
                     {owner, group}, &statement, error) ||
        statement.recordCount() != 1) {
        return false;
    }
    return db.execute(statement.rows().first().value(0).toString(), {}, error);
}

bool RecordMigration::commit(EngineError* error)
{
    // The previous version's rows come without codes. Its containers keep the rows they came with: the migrated table
    // is the previous version's, row for row.
    bool numbering = true;
    // Codes are given only when mayGiveCodes allows, counting from 0; then the journal, the
    // account store and the filing database finish in that order, and any failure rolls back
    // whatever is still open.
    if (!entry_codes::mayGiveCodes(*m_records, &numbering, error) ||
        (numbering && !entry_codes::assignNewCodes(*m_records, 0, error)) ||
        !change_journal::transactionFinishing(*m_records, error) ||
        (m_store && m_store->inTransaction() && !m_store->commit(error)) || !m_records->commit(error)) {
        rollback();
        return false;
    }
    // The journal hears of the commit only once both commits succeeded.
    change_journal::transactionEnded(true);
    return true;
}

} // namespace dossaro
