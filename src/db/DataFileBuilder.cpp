#include "db/DataFileBuilder.h"

#include "db/AccountStore.h"
#include "db/Database.h"
#include "db/PasswordHash.h"
#include "db/TreePathSql.h"

#include <QFile>

namespace dossaro::data_files {

namespace {

bool createFresh(const QString& path, const QString& script, std::unique_ptr<Database>* out, EngineError* error)
{
    // The old file is removed first, so the script always runs on an empty file and never adds
    // tables to one that already has them; the result is ignored, so a path with no file is not an
    // error.
    QFile::remove(path);
    *out = Database::openFile(path, true, false, error);
    if (!*out) {
        return false;
    }
    // The whole layout goes through executeScript, the entry point that takes several statements;
    // on failure *out still holds the open database.
    return (*out)->executeScript(script, error);
}

// Every column of Records after Counter. Names compare without regard to letter case for all of Unicode
// (UNICODE_NOCASE is registered on every connection). Booleans are 0/1, dates ISO text.
QString recordColumns()
{
    return QStringLiteral(" Folder_Owner TEXT COLLATE UNICODE_NOCASE,"
                          " File_Cabinet TEXT COLLATE UNICODE_NOCASE,"
                          " Hanging_Folder TEXT COLLATE UNICODE_NOCASE,"
                          " File_Folder TEXT COLLATE UNICODE_NOCASE,"
                          " Document TEXT COLLATE UNICODE_NOCASE,"
                          " Active_Document TEXT COLLATE UNICODE_NOCASE,"
                          " Document_Date TEXT,"
                          " Comments TEXT COLLATE UNICODE_NOCASE,"
                          " Record_Marked INTEGER NOT NULL DEFAULT 0,"
                          " Document_Link_HadDocumentLink INTEGER NOT NULL DEFAULT 0,"
                          " Document_Link TEXT COLLATE UNICODE_NOCASE,"
                          " Document_Link_CreationDate TEXT,"
                          " Document_Link_LastAccessDate TEXT,"
                          " Document_Link_LastModified TEXT,"
                          " Document_Link_Type TEXT COLLATE UNICODE_NOCASE,"
                          " Document_Link_Size INTEGER,"
                          " Document_Link_Directory TEXT COLLATE UNICODE_NOCASE,"
                          " Document_Link_IsReadOnly INTEGER NOT NULL DEFAULT 0,"
                          " Document_Link_IsNormal INTEGER NOT NULL DEFAULT 0,"
                          " Document_Link_IsHidden INTEGER NOT NULL DEFAULT 0,"
                          " Document_Link_IsDirectory INTEGER NOT NULL DEFAULT 0,"
                          " Document_Link_IsCompressed INTEGER NOT NULL DEFAULT 0,"
                          " Document_Link_IsTemporary INTEGER NOT NULL DEFAULT 0,"
                          " Document_Link_IsSystem INTEGER NOT NULL DEFAULT 0,"
                          " Document_Link_IsArchived INTEGER NOT NULL DEFAULT 0,"
                          " Entry_Code INTEGER");
}

} // namespace

// AUTOINCREMENT keeps a deleted row's Counter from being handed out again. Records_Path lists the
// name columns in tree order, so lookups that fix the leading names (an owner, or an owner and a
// cabinet) can use it.
QString recordsTableSchema()
{
    return QStringLiteral("CREATE TABLE Records ( Counter INTEGER PRIMARY KEY AUTOINCREMENT,") + recordColumns() +
           QStringLiteral(");"
                          "CREATE INDEX Records_Path ON Records (Folder_Owner, File_Cabinet, Hanging_Folder, "
                          "File_Folder, Document);"
                          "CREATE INDEX Records_Marked ON Records (Record_Marked);");
}

// Counter has no key or uniqueness in Trash_Records: Trash_Row is that table's own key, and
// Trash_Id ties each row to its entry in Trash.
QString trashTablesSchema()
{
    // A deleted entry's rows keep their Counter and every column, so that a restore puts them back as they were.
    // Deleted_At is the UTC time as "yyyy-MM-dd HH:mm:ss", which sorts and compares as text.
    return QStringLiteral("CREATE TABLE Trash ("
                          " Trash_Id INTEGER PRIMARY KEY AUTOINCREMENT,"
                          " Deleted_At TEXT NOT NULL,"
                          " Deleted_By TEXT,"
                          " Entry_Level TEXT NOT NULL,"
                          " Entry_Path TEXT NOT NULL,"
                          " Contents INTEGER NOT NULL DEFAULT 0);"
                          "CREATE INDEX Trash_Deleted ON Trash (Deleted_At);"
                          "CREATE TABLE Trash_Records ( Trash_Row INTEGER PRIMARY KEY AUTOINCREMENT,"
                          " Trash_Id INTEGER NOT NULL, Counter INTEGER NOT NULL,") +
           recordColumns() +
           QStringLiteral(");"
                          "CREATE INDEX Trash_Records_Entry ON Trash_Records (Trash_Id);");
}

// In SQLite a unique index lets any number of NULLs through, so rows without a code do not
// conflict. The INSERT seeds the counter row with 1 only when the table is empty, so running this
// again keeps the number already reached.
QString codeTablesSchema()
{
    // Written to run again on a file that has them: a file a later version laid out may have been marked down.
    return QStringLiteral(
        "CREATE UNIQUE INDEX IF NOT EXISTS Records_Code ON Records (Entry_Code);"
        "CREATE TABLE IF NOT EXISTS Code_Counter (Next_Code INTEGER NOT NULL);"
        "INSERT INTO Code_Counter (Next_Code) SELECT 1 WHERE NOT EXISTS (SELECT 1 FROM Code_Counter);");
}

namespace {

// Shared by the insert trigger and the after-update trigger, so both write an index row the same
// way: rowid = Counter, with the folded name and comments.
const QString kFindIndexNewRow =
    QStringLiteral(" INSERT INTO Find_Index (rowid, Name, Comments)"
                   " VALUES (NEW.Counter, FIND_FOLD(NEW.Document), FIND_FOLD(NEW.Comments));");

} // namespace

QString findIndexInsertTrigger()
{
    // Container rows, whose Document is NULL, never enter the index. While BULK_FILLING() holds,
    // the bulk insert adds its rows itself, for example with findIndexFillAbove.
    return QStringLiteral("CREATE TRIGGER Find_Index_Insert AFTER INSERT ON Records"
                          " WHEN NEW.Document IS NOT NULL AND NOT BULK_FILLING() BEGIN") +
           kFindIndexNewRow + QStringLiteral(" END;");
}

QString findIndexSchema()
{
    // Contentless with column detail: the index is all Find reads, and it asks only which rows hold every trigram of
    // a literal run in a column. Its text is folded by FIND_FOLD, so the tokenizer must fold nothing more.
    // The update triggers fire only when one of the indexed columns is set, so a rename of a folder, which sets that
    // folder's column alone in every row below it, leaves the index untouched.
    const QString oldRow =
        QStringLiteral(" INSERT INTO Find_Index (Find_Index, rowid, Name, Comments)"
                       " VALUES ('delete', OLD.Counter, FIND_FOLD(OLD.Document), FIND_FOLD(OLD.Comments));");
    const QString& newRow = kFindIndexNewRow;
    // A contentless FTS5 table cannot look up what it indexed, so the 'delete' command must be
    // given the old folded values again. An update removes the old trigrams before it and adds the
    // new ones after it: renaming a document from "Rent" to "Lease" drops "Rent"'s trigrams, then
    // adds "Lease"'s. The delete trigger has no BULK_FILLING() condition.
    return QStringLiteral("CREATE VIRTUAL TABLE Find_Index USING fts5 (Name, Comments, content = '',"
                          " detail = column, columnsize = 0, tokenize = 'trigram case_sensitive 1');") +
           findIndexInsertTrigger() +
           QStringLiteral("CREATE TRIGGER Find_Index_Delete AFTER DELETE ON Records"
                          " WHEN OLD.Document IS NOT NULL BEGIN") +
           oldRow +
           QStringLiteral(" END;"
                          "CREATE TRIGGER Find_Index_Update_Old BEFORE UPDATE OF Counter, Document, Comments ON Records"
                          " WHEN OLD.Document IS NOT NULL BEGIN") +
           oldRow +
           QStringLiteral(" END;"
                          "CREATE TRIGGER Find_Index_Update_New AFTER UPDATE OF Counter, Document, Comments ON Records"
                          " WHEN NEW.Document IS NOT NULL BEGIN") +
           newRow + QStringLiteral(" END;");
}

QString findIndexFill()
{
    return QStringLiteral("INSERT INTO Find_Index (rowid, Name, Comments) SELECT Counter, FIND_FOLD(Document),"
                          " FIND_FOLD(Comments) FROM Records WHERE Document IS NOT NULL;");
}

QString findIndexFillAbove()
{
    // The parameter is the highest Counter before a bulk insert. AUTOINCREMENT gives every row
    // inserted since a larger Counter: with 500 before and 200 rows added, the rows 501 to 700 are
    // indexed.
    return QStringLiteral("INSERT INTO Find_Index (rowid, Name, Comments) SELECT Counter, FIND_FOLD(Document),"
                          " FIND_FOLD(Comments) FROM Records WHERE Counter > ? AND Document IS NOT NULL");
}

QString bulkFillingTriggers()
{
    // CREATE TRIGGER without IF NOT EXISTS fails on an existing trigger, so both are dropped
    // first.
    return QStringLiteral("DROP TRIGGER IF EXISTS Tree_Paths_Insert; DROP TRIGGER IF EXISTS Find_Index_Insert;") +
           treePathsInsertTrigger() + findIndexInsertTrigger();
}

QString labelQueueColumnSchema(const QString& table)
{
    // The DEFAULT also applies to the rows already in the table when the column is added, so each
    // existing row starts at 1 as well.
    return QStringLiteral("ALTER TABLE ") + table +
           QStringLiteral(" ADD COLUMN Needs_Label INTEGER NOT NULL DEFAULT 1;");
}

QString labelQueueSchema()
{
    return labelQueueColumnSchema(QStringLiteral("Records")) + labelQueueColumnSchema(QStringLiteral("Trash_Records"));
}

namespace {

QString treePathAddNew()
{
    // An upsert: the first row ending in a path inserts it with Path_Rows 1, and each further row
    // adds 1. A row whose Folder_Owner is NULL makes the SELECT yield nothing, so it counts toward
    // no path.
    return QStringLiteral("INSERT INTO Tree_Paths (Path_Key, Folder_Owner, File_Cabinet, Hanging_Folder,"
                          " File_Folder, Path_Rows) SELECT ") +
           tree_path_sql::pathKey(QStringLiteral("NEW"), false) + QStringLiteral(", ") +
           tree_path_sql::pathNames(QStringLiteral("NEW")) +
           QStringLiteral(", 1 WHERE NEW.Folder_Owner IS NOT NULL"
                          " ON CONFLICT (Path_Key) DO UPDATE SET Path_Rows = Path_Rows + 1;");
}

} // namespace

QString treePathsInsertTrigger()
{
    return QStringLiteral("CREATE TRIGGER Tree_Paths_Insert AFTER INSERT ON Records WHEN NOT BULK_FILLING() BEGIN ") +
           treePathAddNew() + QStringLiteral(" END;");
}

QString treePathsSchema()
{
    using tree_path_sql::pathKey;
    // The update trigger runs removeOld and then addNew. A row moving from path P, which has 3
    // rows, to a new path Q leaves P at 2 and makes Q with 1. Its WHEN clause skips updates that
    // leave the path key unchanged. As with the delete trigger, neither checks BULK_FILLING().
    const QString addNew = treePathAddNew();
    // The last row of a path takes the path with it; the decrement then finds nothing.
    const QString removeOld = QStringLiteral("DELETE FROM Tree_Paths WHERE Path_Key = ") +
                              pathKey(QStringLiteral("OLD"), false) +
                              QStringLiteral(" AND Path_Rows = 1;"
                                             "UPDATE Tree_Paths SET Path_Rows = Path_Rows - 1 WHERE Path_Key = ") +
                              pathKey(QStringLiteral("OLD"), false) + QStringLiteral(";");
    // Plain SQL, so that a change made in the SQLite shell keeps the paths too.
    return QStringLiteral("CREATE TABLE Tree_Paths ( Path_Id INTEGER PRIMARY KEY,"
                          " Path_Key TEXT NOT NULL UNIQUE,"
                          " Folder_Owner TEXT NOT NULL COLLATE UNICODE_NOCASE,"
                          " File_Cabinet TEXT COLLATE UNICODE_NOCASE,"
                          " Hanging_Folder TEXT COLLATE UNICODE_NOCASE,"
                          " File_Folder TEXT COLLATE UNICODE_NOCASE,"
                          " Path_Rows INTEGER NOT NULL);"
                          "CREATE INDEX Tree_Paths_Order ON Tree_Paths (Folder_Owner, File_Cabinet, Hanging_Folder,"
                          " File_Folder);") +
           treePathsInsertTrigger() +
           QStringLiteral("CREATE TRIGGER Tree_Paths_Delete AFTER DELETE ON Records BEGIN ") + removeOld +
           QStringLiteral(" END;"
                          "CREATE TRIGGER Tree_Paths_Update AFTER UPDATE OF Folder_Owner, File_Cabinet, Hanging_Folder,"
                          " File_Folder ON Records WHEN ") +
           pathKey(QStringLiteral("OLD"), false) + QStringLiteral(" IS NOT ") + pathKey(QStringLiteral("NEW"), false) +
           QStringLiteral(" BEGIN ") + removeOld + addNew + QStringLiteral(" END;");
}

bool createFilingDatabase(const QString& path, const QString& databasePassword, EngineError* error)
{
    std::unique_ptr<Database> db;
    const QString script = QStringLiteral("PRAGMA user_version = ") + QString::number(kSchemaVersion) +
                           QStringLiteral(";") + recordsTableSchema() + trashTablesSchema() + codeTablesSchema() +
                           findIndexSchema() + labelQueueSchema() + treePathsSchema() +
                           QStringLiteral("CREATE TABLE DatabaseKey (Salt BLOB NOT NULL, Hash BLOB NOT NULL,"
                                          " Iterations INTEGER NOT NULL);");
    if (!createFresh(path, script, &db, error)) {
        return false;
    }
    // Only the salt, the hash and the iteration count are stored; the password itself is not
    // written to the file.
    const PasswordHash hash = hashPassword(databasePassword);
    return db->execute(QStringLiteral("INSERT INTO DatabaseKey (Salt, Hash, Iterations) VALUES (?, ?, ?)"),
                       {hash.salt, hash.hash, hash.iterations}, error);
}

bool createAccountStore(const QString& path, const QString& user, const QString& password, EngineError* error)
{
    std::unique_ptr<Database> store;
    // The account store's layout comes from account_store::schema(), run the same way as the
    // filing database's.
    if (!createFresh(path, account_store::schema(), &store, error)) {
        return false;
    }
    // The && chain stops at the first failing call, and commit runs only once both groups, the
    // user and both memberships exist; the user joins Admins and Users alike.
    return store->begin(error) &&
           account_store::createGroup(*store, QStringLiteral("Admins"), QStringLiteral("admins"), error) &&
           account_store::createGroup(*store, QStringLiteral("Users"), QStringLiteral("users"), error) &&
           account_store::createUser(*store, user, QStringLiteral("engine"), password, error) &&
           account_store::addMembership(*store, user, QStringLiteral("Admins"), error) &&
           account_store::addMembership(*store, user, QStringLiteral("Users"), error) && store->commit(error);
}

} // namespace dossaro::data_files
