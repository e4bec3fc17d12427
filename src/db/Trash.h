#pragma once

#include "db/Database.h"
#include "db/EngineError.h"
#include "db/RecordData.h"

#include <QDateTime>
#include <QList>
#include <QString>

// Deleted entries, kept until they are restored, deleted for good or purged: one Trash row per deleted entry (when,
// by whom, its level, its path as shown, how many entries it held) and in Trash_Records every row it took from
// Records, every column kept, its Counter too. Nothing that reads Records (the tree, lists, Find, reports, labels,
// the text export) sees them. The changing operations run in a transaction of their own and show the transaction
// message on an engine error, as the record operations do.
namespace dossaro {

struct TrashEntry
{
    qint64 id = 0;
    // UTC.
    QDateTime deletedAt;
    QString deletedBy;
    dossaro::Level level = dossaro::Level::Root;
    // The names from the folder owner down, joined by backslashes, as they were shown when deleted.
    QString path;
    // The entries it held (every row below its own level).
    qint64 contents = 0;
};

// What a restore does when an entry of the same name is at the entry's place now.
enum class RestoreChoice {
    // Restore nothing and answer NameTaken, so that the caller can ask.
    Refuse,
    // The restored rows join the entry there; where two rows have the same path, the restored one stays (as a paste).
    Merge,
    // The restored entry takes the first free name "name (2)", "name (3)", ...
    KeepBoth,
};

enum class RestoreOutcome { Restored, NameTaken, Gone, Failed };

struct RestoreResult
{
    RestoreOutcome outcome = RestoreOutcome::Failed;
    // The entry as restored (its name perhaps a new one), display names; its level and path.
    RecordData entry;
};

// Inside the caller's transaction on `db`: copies the rows that deleting `record` takes (those at or below its path
// whose columns match `condition`, the WHERE text of the delete with its `params`) into a new Trash entry stamped
// `deletedAt`. When no row matches, no Trash entry is left and `trashId` is 0.
bool copyToTrash(Database& db, const RecordData& record, const QString& condition, const QVariantList& params,
                 const QDateTime& deletedAt, qint64* trashId, EngineError* error);

// Every Trash entry, newest first.
bool readTrashEntries(QList<TrashEntry>* entries, EngineError* error);

// Puts the entry's rows back into Records, then removes it from the Trash, in one transaction. Parents deleted since
// are made again (their own rows). Without a clash every row is back exactly as it was, its Counter too (a new one
// only where that number is in use again).
RestoreResult restoreTrashEntry(qint64 id, RestoreChoice choice);
// Removes one entry from the Trash; false when it was not there (nothing changed) or on an engine error.
bool deleteTrashEntryForGood(qint64 id);
bool emptyTrash();
// Removes every entry deleted more than `days` days before `now` (UTC); `removed` hears how many.
bool purgeTrash(const QDateTime& now, int days, qint64* removed, EngineError* error);

} // namespace dossaro
