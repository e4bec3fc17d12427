#include "db/RecordOperations.h"

#include "core/AppInfo.h"
#include "core/MessageService.h"
#include "db/DatabaseAccess.h"
#include "db/RecordStatements.h"
#include "db/TextMatching.h"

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
    if (record.Level == Level::Document) {
        return confirmed(QStringLiteral("Confirm Document Delete"),
                         QStringLiteral("Are you sure you want to delete the selected document(s)?"));
    }
    return confirmed(QStringLiteral("Confirm Folder Delete"), QStringLiteral("Are you sure you want to delete ") +
                                                                  GetEntryName(record) +
                                                                  QStringLiteral(", with all its contents?"));
}

Statement deletion(const RecordData& record)
{
    Statement statement{QStringLiteral("DELETE FROM Records WHERE "), {}};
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
    if (depthOf(earlier.Level) > depthOf(entry.Level)) {
        return false;
    }
    for (int depth = 1; depth <= depthOf(earlier.Level); ++depth) {
        if (!sameNames(pathName(entry, levelAt(depth)), pathName(earlier, levelAt(depth)))) {
            return false;
        }
    }
    return earlier.Level != Level::Document ||
           (record_sql::identityDate(entry) == record_sql::identityDate(earlier) &&
            sameNames(entry.Active_Document, earlier.Active_Document) && sameNames(entry.Comments, earlier.Comments));
}

void showMissing(qsizetype missing, qsizetype total)
{
    QString text;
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

bool DeleteEntry(const RecordData& record)
{
    return deleteEntries({record});
}

bool DeleteEntryConfirmed(const RecordData& record, bool askFirst)
{
    return deleteEntriesConfirmed({record}, askFirst);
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

bool deleteEntriesConfirmed(const QList<RecordData>& records, bool askFirst,
                            const std::function<void(qsizetype done)>& progress)
{
    if (askFirst && !records.isEmpty() && !askEntryDelete(records.first())) {
        return false;
    }
    return deleteEntries(records, progress);
}

bool deleteEntries(const QList<RecordData>& records, const std::function<void(qsizetype done)>& progress)
{
    if (records.isEmpty() ||
        !std::all_of(records.begin(), records.end(), [](const RecordData& r) { return isEntryLevel(r.Level); })) {
        return false;
    }
    QList<qint64> removed(records.size(), 0);
    // One transaction for the whole list: one commit, however many entries.
    const bool done = runTransaction(appTitle(), [&](Database& db, EngineError* error) {
        for (qsizetype i = 0; i < records.size(); ++i) {
            const Statement statement = deletion(records[i]);
            if (!db.execute(statement.sql, statement.params, error)) {
                return false;
            }
            removed[i] = db.changes();
            if (progress) {
                progress(i + 1);
            }
        }
        return true;
    });
    if (!done) {
        return false;
    }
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
