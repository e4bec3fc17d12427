/*
 * Renames, moves and edits entries of the Records table, checking the new name before any write. A
 * new name that differs from the entry's own only in letter case skips the check, since the check
 * would find the entry itself. The statements come from record_sql helpers and run inside
 * runTransaction or runCodeTransaction, so a failing step leaves the table unchanged. A document
 * edit is validated by documentEditAccepted before it is moved, and its link columns can be
 * written in the same transaction.
 */
#include "db/RecordOperations.h"

#include "core/AppInfo.h"
#include "core/MessageService.h"
#include "db/ChangeJournal.h"
#include "db/DatabaseAccess.h"
#include "db/EntryCodes.h"
#include "db/RecordStatements.h"
#include "db/TextMatching.h"

namespace dossaro {

using record_sql::NameCheck;
using record_sql::Statement;

namespace {

// Runs the statements in list order and stops at the first failure, leaving the later ones unrun
// and the engine's error in `error`; the enclosing transaction decides what happens to the earlier
// ones.
bool executeAll(Database& db, const QList<Statement>& statements, EngineError* error)
{
    for (const Statement& statement : statements) {
        if (!db.execute(statement.sql, statement.params, error)) {
            return false;
        }
    }
    return true;
}

// Names compare without regard to letter case, so a new name that differs from the entry's own in letter case alone
// is the entry's own name, not another entry's: the name check would find the entry itself.
bool isOwnNameInAnotherCase(const QString& current, const QString& newName)
{
    return newName != current && sameNames(newName, current);
}

} // namespace

// No name check is made here; callers check first. Documents and non-entry levels are refused, and
// every row at or below the entry's path is renamed and marked Needs_Label.
bool RenameEntry(const RecordData& record, const QString& newName)
{
    if (!isEntryLevel(record.Level) || record.Level == Level::Document) {
        return false;
    }
    const QVariant stored = record_sql::storedName(newName);
    Statement statement{QStringLiteral("UPDATE Records SET Needs_Label = 1, ") + levelName(record.Level) +
                            QStringLiteral(" = ? WHERE "),
                        {stored}};
    // The WHERE clause matches the old name at the record's level and each parent name up to the
    // owner, so rows of the entry's children are renamed too.
    record_sql::appendPath(&statement, record, record.Level);
    // The journal knows what the statement wrote and need not read the renamed rows back.
    const change_journal::RowsSet renamed{
        {EntryPath::of(record)},
        {{levelName(record.Level), stored}, {QStringLiteral("Needs_Label"), QVariant(qlonglong(1))}}};
    return runTransaction(appTitle(), [&](Database& db, EngineError* error) {
        if (!db.execute(statement.sql, statement.params, error)) {
            return false;
        }
        // The journal is told only after the statement succeeded, so a failed write records
        // nothing.
        change_journal::rowsWereSet(renamed);
        return true;
    });
}

// A case-only change such as "tax" to "Tax" goes straight to the rename, because checkName would
// report the entry's own rows as Taken.
bool RenameEntryIfFree(const RecordData& record, const QString& newName)
{
    if (isOwnNameInAnotherCase(GetEntryName(record), newName)) {
        return RenameEntry(record, newName);
    }
    switch (record_sql::checkName(record, newName)) {
    case NameCheck::Free:
        return RenameEntry(record, newName);
    case NameCheck::Taken:
        record_sql::showRenameRefused(GetEntryName(record), newName);
        return false;
    // checkName has already shown the read's error, so nothing more is shown here.
    case NameCheck::Unanswered:
        break;
    }
    return false;
}

bool RenameFolderOwner(const RecordData& record, const QString& newName)
{
    // A bare owner record makes the name check and the stored names cover the owner level alone.
    RecordData owner;
    owner.Folder_Owner = record.Folder_Owner;
    owner.Level = Level::FolderOwner;
    const NameCheck check =
        isOwnNameInAnotherCase(owner.Folder_Owner, newName) ? NameCheck::Free : record_sql::checkName(owner, newName);
    switch (check) {
    case NameCheck::Free:
        break;
    case NameCheck::Taken:
        record_sql::showRenameRefused(owner.Folder_Owner, newName);
        return false;
    case NameCheck::Unanswered:
        return false;
    }
    const QVariant oldStored = record_sql::storedName(owner.Folder_Owner);
    const QVariant newStored = record_sql::storedName(newName);
    const QString ownerRows = record_sql::rowsOfLevel(Level::FolderOwner);
    // One statement renames; the other two leave exactly one owner row under the new name, whether the old
    // owner had none, one or several.
    const QList<Statement> statements = {
        {QStringLiteral("UPDATE Records SET Folder_Owner = ?, Needs_Label = 1 WHERE Folder_Owner = ?"),
         {newStored, oldStored}},
        {QStringLiteral("DELETE FROM Records WHERE Folder_Owner = ? AND ") + ownerRows +
             QStringLiteral(" AND Counter <> (SELECT MAX(Counter) FROM Records WHERE Folder_Owner = ? AND ") +
             ownerRows + QStringLiteral(")"),
         {newStored, newStored}},
        {QStringLiteral("INSERT INTO Records (Folder_Owner) SELECT ? WHERE NOT EXISTS"
                        " (SELECT 1 FROM Records WHERE Folder_Owner = ? AND ") +
             ownerRows + QStringLiteral(")"),
         {newStored, newStored}},
    };
    // The highest Counter is read before the three statements and handed to
    // entry_codes::assignNewCodes after them. Any failing step ends the && chain and the
    // transaction receives false.
    return runCodeTransaction(appTitle(), [&](Database& db, EngineError* error) {
        qint64 before = 0;
        return entry_codes::readHighestCounter(db, &before, error) && executeAll(db, statements, error) &&
               entry_codes::assignNewCodes(db, before, error);
    });
}

bool MoveEntry(const RecordData& oldRecord, const RecordData& newRecord)
{
    const Level level = oldRecord.Level;
    // An owner has no parent to move under, so only levels below it are moved.
    if (!isEntryLevel(level) || level == Level::FolderOwner) {
        return false;
    }
    return record_sql::runChange(kErrorTitle, record_sql::moveStatement(oldRecord, newRecord));
}

namespace {

// Whether a document edit may be saved: a new name that is free, or the same name with something else
// changed. A refusal shows its message; an unanswered name check has shown the read's.
bool documentEditAccepted(const RecordData& oldRecord, const RecordData& newRecord)
{
    bool accepted = false;
    // A case-only change counts as the same name, so it skips the name check and must change some
    // other field to be saved.
    if (newRecord.Document != oldRecord.Document && !isOwnNameInAnotherCase(oldRecord.Document, newRecord.Document)) {
        const NameCheck check = record_sql::checkName(newRecord, newRecord.Document);
        if (check == NameCheck::Unanswered) {
            return false;
        }
        accepted = check == NameCheck::Free;
    } else {
        // With the name unchanged, the edit is accepted only if some saved field differs. An edit
        // that changes nothing gets the same "already exists" message as a taken name.
        accepted = newRecord.Document != oldRecord.Document || newRecord.Document_Date != oldRecord.Document_Date ||
                   newRecord.Active_Document != oldRecord.Active_Document ||
                   newRecord.Link.HadDocumentLink != oldRecord.Link.HadDocumentLink ||
                   newRecord.Document_Link != oldRecord.Document_Link || newRecord.Comments != oldRecord.Comments;
    }
    if (!accepted) {
        showMessage(kUserEntryErrorTitle,
                    QStringLiteral("Cannot rename/edit ") + oldRecord.Document +
                        QStringLiteral(". The exact information you specified for ") + newRecord.Document +
                        QStringLiteral(" already exists. Please edit the information or press Cancel to exit."),
                    MessageIcon::Critical);
    }
    return accepted;
}

} // namespace

bool SaveDocumentEdit(const RecordData& oldRecord, const RecordData& newRecord)
{
    // The check runs outside the transaction that MoveEntry opens. The link columns are not
    // written here.
    return documentEditAccepted(oldRecord, newRecord) && MoveEntry(oldRecord, newRecord);
}

bool saveDocumentEditWithLink(const RecordData& oldRecord, const RecordData& newRecord)
{
    if (oldRecord.Level != Level::Document || !documentEditAccepted(oldRecord, newRecord)) {
        return false;
    }
    // writeDocumentLink finds the row by newRecord's path, so it must run after the move inside
    // the same transaction.
    const Statement move = record_sql::moveStatement(oldRecord, newRecord);
    return runTransaction(kErrorTitle, [&](Database& db, EngineError* error) {
        return db.execute(move.sql, move.params, error) && record_sql::writeDocumentLink(db, newRecord, error);
    });
}

} // namespace dossaro
