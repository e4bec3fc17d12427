#include "db/RecordOperations.h"

#include "core/AppInfo.h"
#include "core/MessageService.h"
#include "db/DatabaseAccess.h"
#include "db/RecordStatements.h"

namespace dossaro {

using record_sql::Statement;

namespace {

bool confirmed(const QString& title, const QString& text)
{
    return showMessage(title, text, MessageIcon::None, MessageButtons::YesNo) == MessageAnswer::Yes;
}

} // namespace

bool DeleteEntry(const RecordData& record)
{
    if (!isEntryLevel(record.Level)) {
        return false;
    }
    Statement statement{QStringLiteral("DELETE FROM Records WHERE "), {}};
    record_sql::appendPath(&statement, record, record.Level);
    if (record.Level == Level::Document) {
        record_sql::appendDocumentIdentity(&statement, record);
    }
    return record_sql::runChange(appTitle(), statement);
}

bool DeleteEntryConfirmed(const RecordData& record, bool askFirst)
{
    if (askFirst) {
        const bool yes = record.Level == Level::Document
                             ? confirmed(QStringLiteral("Confirm Document Delete"),
                                         QStringLiteral("Are you sure you want to delete the selected document(s)?"))
                             : confirmed(QStringLiteral("Confirm Folder Delete"),
                                         QStringLiteral("Are you sure you want to delete ") + GetEntryName(record) +
                                             QStringLiteral(", with all its contents?"));
        if (!yes) {
            return false;
        }
    }
    return DeleteEntry(record);
}

bool DeleteFolderOwnerConfirmed(const RecordData& record, bool askFirst)
{
    if (askFirst && !confirmed(QStringLiteral("Confirm Folder Owner Delete"),
                               QStringLiteral("Are you sure you want to delete ") + record.Folder_Owner +
                                   QStringLiteral(" with all its related contents?"))) {
        return false;
    }
    return DeleteEntry(record);
}

bool RemoveDuplicateRows()
{
    // Each level in turn, cabinets first; a failure stops the later levels, the earlier ones stay done.
    for (Level level : {Level::FileCabinet, Level::HangingFolder, Level::FileFolder, Level::Document}) {
        if (!ExecuteStatement(record_sql::duplicateRowsDeletion(level))) {
            return false;
        }
    }
    return true;
}

} // namespace dossaro
