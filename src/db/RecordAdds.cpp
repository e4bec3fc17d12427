#include "db/RecordOperations.h"

#include "core/AppInfo.h"
#include "core/MessageService.h"
#include "db/DatabaseAccess.h"
#include "db/RecordStatements.h"

namespace dossaro {

using record_sql::NameCheck;
using record_sql::Statement;

bool InsertEntry(const RecordData& record)
{
    if (!isEntryLevel(record.Level)) {
        return false;
    }
    QStringList columns;
    Statement statement;
    for (int depth = 1; depth <= depthOf(record.Level); ++depth) {
        columns << levelName(levelAt(depth));
        statement.params << record_sql::storedName(pathName(record, levelAt(depth)));
    }
    if (record.Level == Level::Document) {
        columns << QStringLiteral("Active_Document") << QStringLiteral("Document_Date") << QStringLiteral("Comments");
        statement.params << record.Active_Document << record_sql::storedDate(record.Document_Date)
                         << record_sql::storedName(record.Comments);
    }
    QStringList placeholders;
    placeholders.fill(QStringLiteral("?"), columns.size());
    statement.sql = QStringLiteral("INSERT INTO Records (") + columns.join(QStringLiteral(", ")) +
                    QStringLiteral(") VALUES (") + placeholders.join(QStringLiteral(", ")) + QStringLiteral(")");
    return record_sql::runChange(appTitle(), statement);
}

bool AddEntry(const RecordData& record, const QString& name)
{
    switch (record_sql::checkName(record, name)) {
    case NameCheck::Free:
        return InsertEntry(record);
    case NameCheck::Taken:
        showMessage(QStringLiteral("User Entry Error!"),
                    QStringLiteral("Cannot add ") + name + QStringLiteral(". The name already exists.") +
                        QStringLiteral(" Please specify a different name."),
                    MessageIcon::Critical);
        return false;
    case NameCheck::Unanswered:
        break;
    }
    return false;
}

bool AddFolderOwnerRow(const QString& name)
{
    RecordData owner;
    owner.Folder_Owner = name;
    owner.Level = Level::FolderOwner;
    return InsertEntry(owner);
}

bool IsNameFree(const RecordData& record, const QString& name)
{
    return record_sql::checkName(record, name) == NameCheck::Free;
}

bool IsPathFree(const RecordData& record)
{
    return isEntryLevel(record.Level) && IsNameFree(record, pathName(record, record.Level));
}

} // namespace dossaro
