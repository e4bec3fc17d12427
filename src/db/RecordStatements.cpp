#include "db/RecordStatements.h"

#include "core/AppInfo.h"
#include "core/MessageService.h"
#include "db/DatabaseAccess.h"
#include "db/NameEncoding.h"
#include "db/RecordReads.h"

#include <algorithm>

namespace dossaro::record_sql {

QVariant storedName(const QString& name)
{
    return EncodeName(name);
}

QVariant storedDate(const QDate& date)
{
    return date.isValid() ? QVariant(date) : QVariant();
}

void appendPath(Statement* statement, const RecordData& record, Level own, const QString& ownName)
{
    for (Level level = own; isEntryLevel(level); level = parentLevel(level)) {
        if (level != own) {
            statement->sql += QStringLiteral(" AND ");
        }
        statement->sql += levelName(level) + QStringLiteral(" = ?");
        statement->params << storedName(level == own ? ownName : pathName(record, level));
    }
}

void appendPath(Statement* statement, const RecordData& record, Level own)
{
    appendPath(statement, record, own, pathName(record, own));
}

void appendAssignments(Statement* statement, const RecordData& source, Level own)
{
    for (Level level = own; isEntryLevel(level); level = parentLevel(level)) {
        statement->sql += (level == own ? QString() : QStringLiteral(", ")) + levelName(level) + QStringLiteral(" = ?");
        statement->params << storedName(pathName(source, level));
    }
}

void appendDocumentIdentity(Statement* statement, const RecordData& record)
{
    // Rows written by other means may hold NULL where the list shows an empty text; both must match.
    statement->sql += QStringLiteral(" AND Document_Date IS ?"
                                     " AND IFNULL(Active_Document, '') = ? COLLATE UNICODE_NOCASE"
                                     " AND IFNULL(Comments, '') = ? COLLATE UNICODE_NOCASE");
    statement->params << storedDate(record.Document_Date) << record.Active_Document << storedName(record.Comments);
}

QString rowsOfLevel(Level level)
{
    const int depth = depthOf(level);
    QStringList tests;
    for (int filled = std::min(depth, 2); filled <= depth; ++filled) {
        tests << levelName(levelAt(filled)) + QStringLiteral(" IS NOT NULL");
    }
    if (level != Level::Document) {
        tests << levelName(childLevel(level)) + QStringLiteral(" IS NULL");
    }
    return tests.join(QStringLiteral(" AND "));
}

bool runChange(const QString& title, const Statement& statement)
{
    return runTransaction(
        title, [&](Database& db, EngineError* error) { return db.execute(statement.sql, statement.params, error); });
}

NameCheck checkName(const RecordData& record, const QString& name)
{
    if (!isEntryLevel(record.Level)) {
        return NameCheck::Unanswered;
    }
    EngineError error;
    bool taken = false;
    if (!readNameTaken(record, name, &taken, &error)) {
        showReadError(appTitle(), error);
        return NameCheck::Unanswered;
    }
    return taken ? NameCheck::Taken : NameCheck::Free;
}

void showRenameRefused(const QString& currentName, const QString& newName)
{
    showMessage(QStringLiteral("User Entry Error!"),
                QStringLiteral("Cannot rename ") + currentName + QStringLiteral(". The new name you specified, ") +
                    newName + QStringLiteral(", already exists. Please specify a different name."),
                MessageIcon::Critical);
}

} // namespace dossaro::record_sql
