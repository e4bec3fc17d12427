#pragma once

#include "db/RecordData.h"

#include <QList>
#include <QString>

#include <functional>

// Every operation that adds, checks, renames, moves, marks or deletes entries of the Records table. Each takes
// display names and encodes them itself, runs its change in a transaction of its own, shows its own
// messages (questions, refusals, the transaction message on an engine error) through the message service
// and answers with a success flag. A level that is none of the five, or one an operation has no statement
// for, changes nothing and answers false.
namespace dossaro {

// ---- Adding and existence checks

// Inserts the one row of the record's level; link columns and the mark keep the table's defaults.
bool InsertEntry(const RecordData& record);
// Refuses ("Cannot add ...") when `name` is taken at the record's place, else inserts the record.
bool AddEntry(const RecordData& record, const QString& name);
// Inserts an owner row named `name`, without an existence check.
bool AddFolderOwnerRow(const QString& name);
// True when no row lies at or below the record's parent path with `name` at the record's level. A failed
// read shows its message and answers false, so that nothing is written.
bool IsNameFree(const RecordData& record, const QString& name);
// IsNameFree with the record's own name.
bool IsPathFree(const RecordData& record);

// ---- Rename, move and update

// Renames a folder owner, cabinet, hanging folder or file folder with everything below it; false for a
// document (a document is renamed through MoveEntry).
bool RenameEntry(const RecordData& record, const QString& newName);
// Refuses ("Cannot rename ...") a name that is taken at the entry's place, else RenameEntry.
bool RenameEntryIfFree(const RecordData& record, const QString& newName);
// Renames the record's folder owner with everything it owns. Refuses a name another owner has, like
// RenameEntryIfFree, and leaves exactly one owner row under the new name.
bool RenameFolderOwner(const RecordData& record, const QString& newName);
// Moves a cabinet, hanging folder or file folder with its contents under the parent path of `newRecord`
// (keeping its name), or rewrites a document's name, date, active flag, comments and parent path. No
// existence check: callers check the destination first.
bool MoveEntry(const RecordData& oldRecord, const RecordData& newRecord);
// Saves an edited document: refuses ("Cannot rename/edit ...") a new name that is taken and an edit that
// changes nothing, else MoveEntry.
bool SaveDocumentEdit(const RecordData& oldRecord, const RecordData& newRecord);
// Sets or clears the mark on the entry's rows (a document: the one row matching its date, active flag and
// comments too). False for a folder owner.
bool MarkEntry(const RecordData& record, bool mark);
// Moves every marked row under the destination (a folder owner, cabinet, hanging folder or file folder)
// and clears every mark. Only rows below the destination's level move.
bool MoveMarkedEntries(const RecordData& destination);
// Clears every mark.
bool unmarkAllEntries();
// Duplicates every marked row in place, the duplicates unmarked.
bool copyMarkedEntries();

// ---- Paste and drop under a new parent, each in one transaction

// Puts the entry (a cabinet, hanging folder, file folder or document exactly one level below the destination; a
// document only with its date, active flag and comments matching) with everything below it under the destination:
// copies it there when `copy` is set (the entry stays where it is), else moves it. Where a pasted row meets a row
// of the same path at the destination, the pasted one stays (a document of the same name is replaced; of two
// folders of the same name only the destination's own row goes, its other contents stay). Then the duplicate
// clean-up of RemoveDuplicateRows among the rows below the destination, and every mark is cleared. A failure leaves the
// table as it was; an entry of another level changes nothing and answers false.
bool pasteEntry(const RecordData& entry, const RecordData& destination, bool copy);
// pasteEntry for several entries at once, in one transaction; the marks are left as they are (a moved row keeps
// its mark). False, with nothing changed, for an empty list or an entry of another level.
bool dropEntries(const QList<RecordData>& sources, const RecordData& destination, bool copy);

// ---- Documents with their linked file

// AddEntry for a document (its own name checked) that records the document's link with it: the row and its
// link columns are written in one transaction. A cleared link flag leaves the link columns empty.
bool addDocumentWithLink(const RecordData& record);
// SaveDocumentEdit that also writes the new record's link columns (all emptied when its link flag is
// cleared), in the same transaction as the update.
bool saveDocumentEditWithLink(const RecordData& oldRecord, const RecordData& newRecord);

// ---- Delete and clean-up

// Deletes the entry with everything below it (a document: only rows matching its date, active flag and
// comments too), moving its rows to the Trash in the same transaction (see Trash.h). An entry that no row matches
// any more says so ("no longer exists") and answers false. `trashIds`, when given, hears the Trash entries made.
bool DeleteEntry(const RecordData& record, QList<qint64>* trashIds = nullptr);
// For a cabinet, hanging folder, file folder or document: asks first when `askFirst` is set; on No false.
bool DeleteEntryConfirmed(const RecordData& record, bool askFirst, QList<qint64>* trashIds = nullptr);
// Deletes several entries, each as DeleteEntry does, in one transaction: an engine error leaves every row and the
// Trash as they were. Each entry that took rows becomes one Trash entry; `trashIds`, when given, hears them in the
// list's order. Entries that no row matches any more (and whose rows no earlier entry of the list took) are named by
// their number in one message after the others were deleted, and the answer is false. `progress`, when given, hears
// how many entries are done after each one. False, with nothing changed, for an empty list or an entry of no entry
// level.
bool deleteEntries(const QList<RecordData>& records, const std::function<void(qsizetype done)>& progress = {},
                   QList<qint64>* trashIds = nullptr);
// The selection of a list: asks DeleteEntryConfirmed's question about the first entry, once, when `askFirst` is
// set (on No false, nothing deleted), then deleteEntries.
bool deleteEntriesConfirmed(const QList<RecordData>& records, bool askFirst,
                            const std::function<void(qsizetype done)>& progress = {},
                            QList<qint64>* trashIds = nullptr);
// The same for a folder owner, with the owner's own question.
bool DeleteFolderOwnerConfirmed(const RecordData& record, bool askFirst, QList<qint64>* trashIds = nullptr);
// Removes, level by level from the cabinets down, every row whose path another newer row also has. Owner
// rows are not cleaned.
bool RemoveDuplicateRows();

} // namespace dossaro
