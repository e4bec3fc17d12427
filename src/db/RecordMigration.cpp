#include "db/RecordMigration.h"

#include "db/AccountStore.h"
#include "db/DatabaseAccess.h"
#include "db/NameEncoding.h"
#include "db/RecordData.h"
#include "db/RecordStatements.h"

#include <QFile>

namespace dossaro {

namespace {

// The name as the current rules store it, in display form for the statement builder, which encodes it again.
QString currentName(const QString& old, int limit, const ReplacementNumbers& numbers)
{
    return old.isEmpty() ? QString() : DecodeName(updatedStoredText(old, limit, numbers));
}

} // namespace

bool isSqliteFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(16) == QByteArray("SQLite format 3\0", 16);
}

bool readOldRecords(const QString& path, QList<OldRecord>* rows, EngineError* error)
{
    std::unique_ptr<Database> db = Database::openFile(path, false, true, error);
    if (!db) {
        return false;
    }
    Query query = db->query(QStringLiteral("SELECT Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder, Document, "
                                           "Active_Document, Document_Date, Comments FROM Records"),
                            {}, error);
    if (!query.isValid()) {
        return false;
    }
    rows->clear();
    while (query.next()) {
        OldRecord row;
        row.Folder_Owner = query.text(0);
        row.File_Cabinet = query.text(1);
        row.Hanging_Folder = query.text(2);
        row.File_Folder = query.text(3);
        row.Document = query.text(4);
        row.Active_Document = query.text(5);
        row.Document_Date = QDate::fromString(query.text(6).left(10), Qt::ISODate);
        row.Comments = query.text(7);
        rows->append(row);
    }
    if (query.error().isError()) {
        *error = query.error();
        return false;
    }
    return true;
}

MigrationOutcome addMigratedRows(Database& db, const QList<OldRecord>& rows, const std::function<bool(int)>& goOn,
                                 QStringList* failures, EngineError* error)
{
    if (!db.begin(error)) {
        return MigrationOutcome::Failed;
    }
    const ReplacementNumbers numbers = defaultReplacementNumbers();
    int done = 0;
    for (const OldRecord& old : rows) {
        RecordData record;
        record.Folder_Owner = currentName(old.Folder_Owner, kMaxNameLength, numbers);
        record.File_Cabinet = currentName(old.File_Cabinet, kMaxNameLength, numbers);
        record.Hanging_Folder = currentName(old.Hanging_Folder, kMaxNameLength, numbers);
        record.File_Folder = currentName(old.File_Folder, kMaxNameLength, numbers);
        record.Document = currentName(old.Document, kMaxNameLength, numbers);
        record.Active_Document = old.Active_Document;
        record.Document_Date = old.Document_Date;
        record.Comments = currentName(old.Comments, kMaxCommentsLength, numbers);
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
                    failures->append(transactionErrorText(refused.description));
                    break;
                }
                if (present.recordCount() > 0) {
                    continue;
                }
            }
            const record_sql::Statement insert = record_sql::insertStatement(record);
            if (!db.execute(insert.sql, insert.params, &refused)) {
                failures->append(transactionErrorText(refused.description));
                break;
            }
        }
        ++done;
        if (goOn && !goOn(done)) {
            db.rollback();
            return MigrationOutcome::Cancelled;
        }
    }
    for (Level level : {Level::FileCabinet, Level::HangingFolder, Level::FileFolder, Level::Document}) {
        if (!db.execute(record_sql::duplicateRowsDeletion(level), {}, error)) {
            db.rollback();
            return MigrationOutcome::Failed;
        }
    }
    if (!db.commit(error)) {
        db.rollback();
        return MigrationOutcome::Failed;
    }
    return MigrationOutcome::Done;
}

MigrationOutcome addMigratedRows(const QList<OldRecord>& rows, const std::function<bool(int)>& goOn,
                                 QStringList* failures, EngineError* error)
{
    std::unique_ptr<Database> db = OpenFilingDatabase(error);
    if (!db) {
        return MigrationOutcome::Failed;
    }
    return addMigratedRows(*db, rows, goOn, failures, error);
}

AccountOutcome ensureWorkgroupUser(const QString& user, const QString& personalId, const QString& password,
                                   EngineError* error)
{
    std::unique_ptr<Database> store = Database::openFile(workgroupFilePath(), false, false, error);
    if (!store || !store->begin(error)) {
        return AccountOutcome::Failed;
    }
    RowSet existing;
    if (!store->snapshot(QStringLiteral("SELECT 1 FROM Users WHERE Name = ?"), {user}, &existing, error)) {
        store->rollback();
        return AccountOutcome::Failed;
    }
    if (existing.recordCount() > 0) {
        store->rollback();
        return AccountOutcome::Existed;
    }
    if (!account_store::createUser(*store, user, personalId, password, error) ||
        !account_store::addMembership(*store, user, QStringLiteral("Users"), error) || !store->commit(error)) {
        store->rollback();
        return AccountOutcome::Failed;
    }
    return AccountOutcome::Created;
}

} // namespace dossaro
