/*
 * Deletes filing entries, each with everything below it, after an optional yes/no question,
 * copying each entry's rows to the Trash first inside one transaction. The single-entry and owner
 * functions wrap their record in a one-element list for deleteEntries. deleteEntries builds a
 * WHERE text per entry, copies and deletes those rows, and keeps how many rows each statement
 * removed. After the commit, an entry that removed nothing counts as missing unless an earlier
 * entry of the same list had already taken its rows, and the missing ones are reported in one
 * message.
 */
#include "db/RecordOperations.h"

#include "core/AppInfo.h"
#include "core/MessageService.h"
#include "db/DatabaseAccess.h"
#include "db/RecordStatements.h"
#include "db/TextMatching.h"
#include "db/Trash.h"

#include <algorithm>

namespace dossaro {

using record_sql::Statement;

namespace {

bool confirmed(const QString& title, const QString& text)
{
    return showMessage(title, text, MessageIcon::None, MessageButtons::YesNo) == MessageAnswer::Yes;
}

// DeleteEntryConfirmed's question: one for documents, one naming the folder.
bool askEntryDelete(const RecordData& record)
{
    // A document gets a plural question, since a selection of documents is asked about once; any
    // other level is named through GetEntryName.
    if (record.Level == Level::Document) {
        return confirmed(QStringLiteral("Confirm Document Delete"),
                         QStringLiteral("Are you sure you want to delete the selected document(s)?"));
    }
    return confirmed(QStringLiteral("Confirm Folder Delete"), QStringLiteral("Are you sure you want to delete ") +
                                                                  GetEntryName(record) +
                                                                  QStringLiteral(", with all its contents?"));
}

// The rows a delete of the entry takes, as a WHERE text.
Statement deletedRows(const RecordData& record)
{
    Statement statement;
    // The path down to the entry's own level selects the entry and every row beneath it; a
    // document is also narrowed by its identity columns, since documents can share a path.
    record_sql::appendPath(&statement, record, record.Level);
    if (record.Level == Level::Document) {
        record_sql::appendDocumentIdentity(&statement, record);
    }
    return statement;
}

// Whether deleting `earlier` took the rows of `entry` as well: `entry` lies at or below `earlier`'s path, and two
// documents match in date, active flag and comments too. Names compare as the table compares them.
bool takenBy(const RecordData& entry, const RecordData& earlier)
{
    // An entry above the earlier one cannot lie inside it: a cabinet is never taken by deleting
    // one of its file folders.
    if (depthOf(earlier.Level) > depthOf(entry.Level)) {
        return false;
    }
    // Names from the top down to the earlier entry's own level must match; deeper names are free,
    // which is how a cabinet's delete takes all its hanging folders.
    for (int depth = 1; depth <= depthOf(earlier.Level); ++depth) {
        if (!sameNames(pathName(entry, levelAt(depth)), pathName(earlier, levelAt(depth)))) {
            return false;
        }
    }
    // Folders match on path alone; an earlier document can only take a document, and only one of
    // the same date, active flag and comments.
    return earlier.Level != Level::Document ||
           (record_sql::identityDate(entry) == record_sql::identityDate(earlier) &&
            sameNames(entry.Active_Document, earlier.Active_Document) && sameNames(entry.Comments, earlier.Comments));
}

void showMissing(qsizetype missing, qsizetype total)
{
    QString text;
    // A single entry gets a sentence without a count; in a list the count and verb follow
    // `missing`, e.g. 2 of 5 gives "2 of the entries to delete no longer exist" plus the note that
    // the others were deleted.
    if (total == 1) {
        text =
            QStringLiteral("The entry to delete no longer exists: it was renamed, moved, changed or deleted after it "
                           "was shown.");
    } else {
        text = QString::number(missing) +
               (missing == 1 ? QStringLiteral(" of the entries to delete no longer exists: it was renamed, moved, "
                                              "changed or deleted after it was shown.")
                             : QStringLiteral(" of the entries to delete no longer exist: they were renamed, moved, "
                                              "changed or deleted after they were shown."));
        if (missing < total) {
            text += QStringLiteral(" The others were deleted.");
        }
    }
    showMessage(kSelectionErrorTitle, text, MessageIcon::Information);
}

} // namespace

bool DeleteEntry(const RecordData& record, QList<qint64>* trashIds)
{
    return deleteEntries({record}, {}, trashIds);
}

bool DeleteEntryConfirmed(const RecordData& record, bool askFirst, QList<qint64>* trashIds)
{
    return deleteEntriesConfirmed({record}, askFirst, {}, trashIds);
}

bool DeleteFolderOwnerConfirmed(const RecordData& record, bool askFirst, QList<qint64>* trashIds)
{
    if (askFirst && !confirmed(QStringLiteral("Confirm Folder Owner Delete"),
                               QStringLiteral("Are you sure you want to delete ") + record.Folder_Owner +
                                   QStringLiteral(" with all its related contents?"))) {
        return false;
    }
    return DeleteEntry(record, trashIds);
}

bool deleteEntriesConfirmed(const QList<RecordData>& records, bool askFirst,
                            const std::function<void(qsizetype done)>& progress, QList<qint64>* trashIds)
{
    // Only the first record is asked about, so its level picks the wording for the whole list; an
    // empty list gets no question and then fails in deleteEntries.
    if (askFirst && !records.isEmpty() && !askEntryDelete(records.first())) {
        return false;
    }
    return deleteEntries(records, progress, trashIds);
}

bool deleteEntries(const QList<RecordData>& records, const std::function<void(qsizetype done)>& progress,
                   QList<qint64>* trashIds)
{
    // Cleared first, so after any failure the caller holds no ids.
    if (trashIds) {
        trashIds->clear();
    }
    // One root-level record rejects the whole list before anything is touched.
    if (records.isEmpty() ||
        !std::all_of(records.begin(), records.end(), [](const RecordData& r) { return isEntryLevel(r.Level); })) {
        return false;
    }
    // One count per record, filled inside the transaction and checked after it.
    QList<qint64> removed(records.size(), 0);
    QList<qint64> created;
    const QDateTime deletedAt = QDateTime::currentDateTimeUtc();
    // One transaction for the whole list: one commit, however many entries, their Trash entries with them.
    const bool done = runTransaction(appTitle(), [&](Database& db, EngineError* error) {
        created.clear();
        for (qsizetype i = 0; i < records.size(); ++i) {
            const Statement rows = deletedRows(records[i]);
            qint64 trashId = 0;
            // The Trash copy comes before the delete, with the same WHERE text and parameters,
            // since afterwards the rows are gone; a failure of either undoes every entry of the
            // list.
            if (!copyToTrash(db, records[i], rows.sql, rows.params, deletedAt, &trashId, error) ||
                !db.execute(QStringLiteral("DELETE FROM Records WHERE ") + rows.sql, rows.params, error)) {
                return false;
            }
            // Zero when an earlier entry of the list already removed these rows, or when the entry
            // no longer exists.
            removed[i] = db.changes();
            if (trashId != 0) {
                created << trashId;
            }
            // Progress hears how many entries are done: after the third entry it hears 3.
            if (progress) {
                progress(i + 1);
            }
        }
        return true;
    });
    if (!done) {
        return false;
    }
    if (trashIds) {
        *trashIds = created;
    }
    // E.g. deleting a cabinet and then one of its documents: the document's delete removes 0 rows,
    // and takenBy finds it inside the cabinet, so it is not missing.
    qsizetype missing = 0;
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (removed[i] > 0) {
            continue;
        }
        bool taken = false;
        for (qsizetype earlier = 0; earlier < i && !taken; ++earlier) {
            taken = removed[earlier] > 0 && takenBy(records[i], records[earlier]);
        }
        missing += taken ? 0 : 1;
    }
    // The deletes stay committed; false only tells the caller that some entries were not found.
    if (missing > 0) {
        showMissing(missing, records.size());
        return false;
    }
    return true;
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
