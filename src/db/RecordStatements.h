#pragma once

#include "db/Database.h"
#include "db/EngineError.h"
#include "db/RecordData.h"

#include <QList>
#include <QString>
#include <QVariantList>

#include <functional>

// Building blocks of the statements about records, shared by the record operations and the reads. Every value is a
// bound parameter; names and comments are bound in their encoded form.
namespace dossaro::record_sql {

struct Statement
{
    QString sql;
    QVariantList params;
};

// Every column of a row but Counter, the mark and the five names: what a copy of a row carries besides its path.
const QString& detailColumns();
// Clears every mark.
const QString& clearMarks();

// The encoded form of a name, as stored.
QVariant storedName(const QString& name);
// A document date as stored; NULL for an invalid date.
QVariant storedDate(const QDate& date);

// The day of a stored date text ("yyyy-MM-dd", perhaps followed by a time of day); invalid when it names none.
QDate storedDay(const QString& storedText);
// The value that finds the document's row by its date: the text read from the row while it still stands for the
// record's date, else the record's date as stored.
QVariant identityDate(const RecordData& document);

// Appends "<level column> = ? AND ... AND Folder_Owner = ?" for the columns from the entry level `own` up to
// the owner, with `ownName` at `own` and the record's names above it. Every row at or below that path matches.
void appendPath(Statement* statement, const RecordData& record, Level own, const QString& ownName);
void appendPath(Statement* statement, const RecordData& record, Level own);

// Appends "<column> = ?, ..." assigning `source`'s names from the entry level `own` up to the owner.
void appendAssignments(Statement* statement, const RecordData& source, Level own);

// Appends the conditions that tell a document row from another of the same name: date, active flag and
// comments. An empty text and NULL count as the same.
void appendDocumentIdentity(Statement* statement, const RecordData& record);

// The insert of the one row of an entry level's record; link columns and the mark keep the table's defaults.
Statement insertStatement(const RecordData& record);
// The update that moves a cabinet, hanging folder or file folder under the parent path of `newRecord`, or
// rewrites a document; the level must be one of those four.
Statement moveStatement(const RecordData& oldRecord, const RecordData& newRecord);

// Writes the link part of `document` (flag, path, times, type, size, folder, attributes) onto the rows of its
// path; with the link flag cleared every link column is emptied. Runs inside the caller's transaction.
bool writeDocumentLink(Database& db, const RecordData& document, EngineError* error);

// The row test of an entry level: the name columns from the cabinet down to the level's filled, the next one
// NULL.
QString rowsOfLevel(Level level);
// Deletes the rows of `level` whose path a newer row of that level also has.
QString duplicateRowsDeletion(Level level);
// The same among the rows below `parent` (a level above `level`) only.
Statement duplicateRowsDeletionUnder(Level level, const RecordData& parent);

// Reads the rows whose Counter is one of `counters`, a few hundred to a statement, in no particular order. `head` is
// the statement before its FROM ("SELECT <columns>"); `take` hears each row.
bool readRowsByCounter(Database& db, const QString& head, const QList<qint64>& counters,
                       const std::function<void(Query&)>& take, EngineError* error);

// Runs one changing statement in its own transaction; an engine error shows the transaction message under
// `title`.
bool runChange(const QString& title, const Statement& statement);

enum class NameCheck { Free, Taken, Unanswered };
// Whether `name` is free at the record's level under its parent path. Unanswered for the root level, and for a
// failed read, whose message has then been shown.
NameCheck checkName(const RecordData& record, const QString& name);

// The message when a rename meets a name that is taken.
void showRenameRefused(const QString& currentName, const QString& newName);

} // namespace dossaro::record_sql
