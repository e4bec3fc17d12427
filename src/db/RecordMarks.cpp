#include "db/RecordOperations.h"

#include "core/AppInfo.h"
#include "db/DatabaseAccess.h"
#include "db/EntryCodes.h"
#include "db/RecordStatements.h"

namespace dossaro {

using record_sql::Statement;

namespace {

// Every column but Counter and the mark.
const QString kCopiedColumns =
    QStringLiteral("Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder, Document, ") + record_sql::detailColumns();

} // namespace

bool MarkEntry(const RecordData& record, bool mark)
{
    if (!isEntryLevel(record.Level) || record.Level == Level::FolderOwner) {
        return false;
    }
    Statement statement{QStringLiteral("UPDATE Records SET Record_Marked = ? WHERE "), {mark}};
    record_sql::appendPath(&statement, record, record.Level);
    if (record.Level == Level::Document) {
        record_sql::appendDocumentIdentity(&statement, record);
    }
    return record_sql::runChange(kErrorTitle, statement);
}

bool MoveMarkedEntries(const RecordData& destination)
{
    const Level level = destination.Level;
    if (!isEntryLevel(level) || level == Level::Document) {
        return false;
    }
    Statement move{QStringLiteral("UPDATE Records SET "), {}};
    record_sql::appendAssignments(&move, destination, level);
    // A marked row at or above the destination's level would be turned into a row of another level (an owner
    // row into a cabinet row, say): only the rows below it move.
    move.sql += QStringLiteral(", Needs_Label = 1, Record_Marked = 0 WHERE Record_Marked = 1 AND ") +
                levelName(childLevel(level)) + QStringLiteral(" IS NOT NULL");
    return runTransaction(appTitle(), [&](Database& db, EngineError* error) {
        return db.execute(move.sql, move.params, error) && db.execute(record_sql::clearMarks(), {}, error);
    });
}

bool unmarkAllEntries()
{
    return ExecuteStatement(record_sql::clearMarks());
}

bool copyMarkedEntries()
{
    // The copies are new entries: they get codes of their own.
    const QString copy = QStringLiteral("INSERT INTO Records (") + kCopiedColumns +
                         QStringLiteral(", Record_Marked) SELECT ") + kCopiedColumns +
                         QStringLiteral(", 0 FROM Records WHERE Record_Marked = 1 ORDER BY Counter");
    return runCodeTransaction(kErrorTitle, [&](Database& db, EngineError* error) {
        qint64 before = 0;
        return entry_codes::readHighestCounter(db, &before, error) && db.execute(copy, {}, error) &&
               entry_codes::assignNewCodes(db, before, error);
    });
}

} // namespace dossaro
