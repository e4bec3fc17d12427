/*
 * Builds SQL text and its bound parameters for writes to the Records table as Statement values
 * that callers run. It also runs the name check, shows the refusal message and reads rows by
 * Counter in batches. Path conditions and assignments walk from a level up to the owner, with one
 * placeholder and one parameter per level in matching order. Names and comments are bound in
 * encoded form (EncodeName) so that they compare with the stored values.
 */
#include "db/RecordStatements.h"

#include "core/AppInfo.h"
#include "core/MessageService.h"
#include "db/DatabaseAccess.h"
#include "db/NameEncoding.h"
#include "db/RecordReads.h"

#include <algorithm>

namespace dossaro::record_sql {

const QString& clearMarks()
{
    static const QString statement = QStringLiteral("UPDATE Records SET Record_Marked = 0 WHERE Record_Marked = 1");
    return statement;
}

const QString& detailColumns()
{
    // A copy keeps the document's link, as the row it copies does.
    static const QString columns = QStringLiteral(
        "Active_Document, Document_Date, Comments, Document_Link_HadDocumentLink, Document_Link,"
        " Document_Link_CreationDate, Document_Link_LastAccessDate, Document_Link_LastModified, Document_Link_Type,"
        " Document_Link_Size, Document_Link_Directory, Document_Link_IsReadOnly, Document_Link_IsNormal,"
        " Document_Link_IsHidden, Document_Link_IsDirectory, Document_Link_IsCompressed, Document_Link_IsTemporary,"
        " Document_Link_IsSystem, Document_Link_IsArchived");
    return columns;
}

// Every name and comment passes through here, both when written and when matched, so both sides of
// a comparison use the same encoding.
QVariant storedName(const QString& name)
{
    return EncodeName(name);
}

QVariant storedDate(const QDate& date)
{
    // An invalid date binds NULL rather than an invalid value.
    return date.isValid() ? QVariant(date) : QVariant();
}

QDate storedDay(const QString& storedText)
{
    // Stored date text may carry more after the day; only the leading ten characters, read as an
    // ISO date, are compared. Text that does not parse gives an invalid QDate.
    return QDate::fromString(storedText.left(10), Qt::ISODate);
}

QVariant identityDate(const RecordData& document)
{
    // A record changed after the read (a new date) no longer stands for the text it was read with.
    if (!document.storedDateText.isEmpty() && storedDay(document.storedDateText) == document.Document_Date) {
        return document.storedDateText;
    }
    return storedDate(document.Document_Date);
}

// Adds one "name = ?" test per level, from `own` up to the owner, joined by AND. `own` is tested
// against `ownName`, so a caller can test a different name under the same parents.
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

// Walks the same levels as appendPath but produces a comma-separated SET list taken from `source`.
void appendAssignments(Statement* statement, const RecordData& source, Level own)
{
    for (Level level = own; isEntryLevel(level); level = parentLevel(level)) {
        statement->sql += (level == own ? QString() : QStringLiteral(", ")) + levelName(level) + QStringLiteral(" = ?");
        statement->params << storedName(pathName(source, level));
    }
}

void appendDocumentIdentity(Statement* statement, const RecordData& record)
{
    // Rows written by other means may hold NULL where the list shows an empty text; both must match. IS NOT DISTINCT
    // FROM is the NULL-safe equality both engines know (SQLite's IS).
    statement->sql += QStringLiteral(" AND Document_Date IS NOT DISTINCT FROM ?"
                                     " AND COALESCE(Active_Document, '') = ? COLLATE UNICODE_NOCASE"
                                     " AND COALESCE(Comments, '') = ? COLLATE UNICODE_NOCASE");
    // The order of parameters follows the three placeholders. The date goes through identityDate;
    // the active text is bound as it is and the comments in encoded form.
    statement->params << identityDate(record) << record.Active_Document << storedName(record.Comments);
}

Statement insertStatement(const RecordData& record)
{
    QStringList columns;
    Statement statement;
    // One column per level from the owner down to the record's own level. For a cabinet this gives
    // two columns and two placeholders.
    for (int depth = 1; depth <= depthOf(record.Level); ++depth) {
        columns << levelName(levelAt(depth));
        statement.params << storedName(pathName(record, levelAt(depth)));
    }
    if (record.Level == Level::Document) {
        columns << QStringLiteral("Active_Document") << QStringLiteral("Document_Date") << QStringLiteral("Comments");
        statement.params << record.Active_Document << storedDate(record.Document_Date) << storedName(record.Comments);
    }
    QStringList placeholders;
    // There is one "?" per column, so each parameter binds to its own column.
    placeholders.fill(QStringLiteral("?"), columns.size());
    statement.sql = QStringLiteral("INSERT INTO Records (") + columns.join(QStringLiteral(", ")) +
                    QStringLiteral(") VALUES (") + placeholders.join(QStringLiteral(", ")) + QStringLiteral(")");
    return statement;
}

Statement moveStatement(const RecordData& oldRecord, const RecordData& newRecord)
{
    const Level level = oldRecord.Level;
    Statement statement{QStringLiteral("UPDATE Records SET "), {}};
    // A new name or place prints a new label; a document's date, flag or comments do not.
    bool relabel = false;
    // The loop checks the names from the entry's level up to the owner, and any one that differs
    // sets relabel. For example, a document whose file folder changed is relabelled, while a
    // document with only a new date is not.
    for (Level at = level; isEntryLevel(at); at = parentLevel(at)) {
        relabel = relabel || pathName(oldRecord, at) != pathName(newRecord, at);
    }
    if (relabel) {
        statement.sql += QStringLiteral("Needs_Label = 1, ");
    }
    if (level == Level::Document) {
        statement.sql += QStringLiteral("Document = ?, Document_Date = ?, Active_Document = ?, Comments = ?, ");
        statement.params << storedName(newRecord.Document) << storedDate(newRecord.Document_Date)
                         << newRecord.Active_Document << storedName(newRecord.Comments);
    }
    // The parent levels are set from newRecord. The WHERE clause then selects the rows by
    // oldRecord's full path.
    appendAssignments(&statement, newRecord, parentLevel(level));
    statement.sql += QStringLiteral(" WHERE ");
    appendPath(&statement, oldRecord, level);
    return statement;
}

bool writeDocumentLink(Database& db, const RecordData& document, EngineError* error)
{
    const DocumentLinkDetails& link = document.Link;
    const bool linked = link.HadDocumentLink;
    // When HadDocumentLink is false, every text, time and size column binds NULL and every flag
    // binds false, so stale link details are cleared. Invalid times also bind NULL.
    auto text = [linked](const QString& value) {
        return linked ? storedName(value) : QVariant();
    };
    auto time = [linked](const QDateTime& value) {
        return linked && value.isValid() ? QVariant(value) : QVariant();
    };
    auto flag = [linked](bool value) {
        return linked && value;
    };
    Statement statement{
        QStringLiteral("UPDATE Records SET Document_Link_HadDocumentLink = ?, Document_Link = ?,"
                       " Document_Link_CreationDate = ?, Document_Link_LastAccessDate = ?,"
                       " Document_Link_LastModified = ?, Document_Link_Type = ?, Document_Link_Size = ?,"
                       " Document_Link_Directory = ?, Document_Link_IsReadOnly = ?, Document_Link_IsNormal = ?,"
                       " Document_Link_IsHidden = ?, Document_Link_IsDirectory = ?, Document_Link_IsCompressed = ?,"
                       " Document_Link_IsTemporary = ?, Document_Link_IsSystem = ?, Document_Link_IsArchived = ?"
                       " WHERE "),
        {linked, text(document.Document_Link), time(link.CreationDate), time(link.LastAccessDate),
         time(link.LastModified), text(link.Type), linked ? QVariant(link.Size) : QVariant(), text(link.Directory),
         flag(link.IsReadOnly), flag(link.IsNormal), flag(link.IsHidden), flag(link.IsDirectory),
         flag(link.IsCompressed), flag(link.IsTemporary), flag(link.IsSystem), flag(link.IsArchived)}};
    // The row is found by the document's own path, so a caller that moved it must pass the new
    // record.
    appendPath(&statement, document, Level::Document);
    return db.execute(statement.sql, statement.params, error);
}

// For each group of rows of `level` with the same names, the row with the highest Counter is kept
// and the others are deleted. For example, three such rows with Counters 4, 9 and 12 leave only
// row 12.
QString duplicateRowsDeletion(Level level)
{
    QStringList group;
    for (Level above = level; isEntryLevel(above); above = parentLevel(above)) {
        group << levelName(above);
    }
    const QString rows = rowsOfLevel(level);
    return QStringLiteral("DELETE FROM Records WHERE ") + rows +
           QStringLiteral(" AND Counter NOT IN (SELECT MAX(Counter) FROM Records WHERE ") + rows +
           QStringLiteral(" GROUP BY ") + group.join(QStringLiteral(", ")) + QStringLiteral(")");
}

Statement duplicateRowsDeletionUnder(Level level, const RecordData& parent)
{
    QStringList group;
    for (Level above = level; isEntryLevel(above); above = parentLevel(above)) {
        group << levelName(above);
    }
    // The parent's path test begins with " AND " so that it can follow rowsOfLevel's condition.
    Statement under{QStringLiteral(" AND "), {}};
    appendPath(&under, parent, parent.Level);
    const QString rows = rowsOfLevel(level) + under.sql;
    return Statement{QStringLiteral("DELETE FROM Records WHERE ") + rows +
                         QStringLiteral(" AND Counter NOT IN (SELECT MAX(Counter) FROM Records WHERE ") + rows +
                         QStringLiteral(" GROUP BY ") + group.join(QStringLiteral(", ")) + QStringLiteral(")"),
                     under.params + under.params};
}

QString rowsOfLevel(Level level)
{
    const int depth = depthOf(level);
    QStringList tests;
    // From a cabinet downwards, the owner test is skipped; each level from the cabinet to `level`
    // must be non-NULL. For example, a hanging folder (depth 3) gives cabinet and hanging folder
    // NOT NULL and file folder NULL. An owner (depth 1) gives owner NOT NULL and cabinet NULL.
    for (int filled = std::min(depth, 2); filled <= depth; ++filled) {
        tests << levelName(levelAt(filled)) + QStringLiteral(" IS NOT NULL");
    }
    // Documents have no child level, so no NULL test is added for them.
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

// A non-entry level returns Unanswered without a message. A failed read shows its error and also
// returns Unanswered, so callers only return false.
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
    showMessage(kUserEntryErrorTitle,
                QStringLiteral("Cannot rename ") + currentName + QStringLiteral(". The new name you specified, ") +
                    newName + QStringLiteral(", already exists. Please specify a different name."),
                MessageIcon::Critical);
}

bool readRowsByCounter(Database& db, const QString& head, const QList<qint64>& counters,
                       const std::function<void(Query&)>& take, EngineError* error)
{
    constexpr qsizetype kRowsPerRead = 500;
    // Counters are read in batches of at most 500 parameters. For example, 1200 counters give
    // three queries of 500, 500 and 200 rows. An empty list runs no query and returns true.
    for (qsizetype from = 0; from < counters.size(); from += kRowsPerRead) {
        const qsizetype count = std::min(kRowsPerRead, counters.size() - from);
        QVariantList params;
        params.reserve(count);
        for (qsizetype at = from; at < from + count; ++at) {
            params << counters[at];
        }
        // The first "?" plus count-1 copies of ", ?" give exactly `count` placeholders.
        const QString sql = head + QStringLiteral(" FROM Records WHERE Counter IN (?") +
                            QStringLiteral(", ?").repeated(count - 1) + QLatin1Char(')');
        Query rows = db.query(sql, params, error);
        if (!rows.isValid()) {
            return false;
        }
        while (rows.next()) {
            take(rows);
        }
        // A failure while stepping through rows shows up only in the query's error after the loop,
        // so it is copied to the caller's error here.
        if (rows.error().isError()) {
            if (error) {
                *error = rows.error();
            }
            return false;
        }
    }
    return true;
}

} // namespace dossaro::record_sql
