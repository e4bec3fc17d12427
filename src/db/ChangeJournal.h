#pragma once

#include "db/EngineError.h"
#include "db/EntryPath.h"
#include "db/RecordData.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVariant>

// The undo and redo lists of the changes made since the program started. A change names beforehand the rows it may
// write (its scope); while it runs, the journal reads those rows before and after the change's own work, inside the
// change's own transaction, and keeps only the rows that differ (by their key, marks not counted) as one step. An undo
// or a redo is one transaction that first checks that every row the step wrote is still as the step left it, and
// refuses, changing nothing, when another window or another person changed one since. The row images live in a
// scratch file of this run, never beside the filing database, and are gone when the program ends.
namespace dossaro {

class Database;

// The rows a change may write: every row at or below each path, or the whole table.
struct ChangeScope
{
    QList<EntryPath> paths;
    bool everything = false;
};

// A change as the Edit menu names it ("Move of 'Taxes 2023'"), and its scope.
struct ChangeDescription
{
    QString text;
    ChangeScope scope;
};

ChangeDescription addChange(const RecordData& record);
ChangeDescription renameChange(const RecordData& record, const QString& newName);
ChangeDescription modifyChange(const RecordData& oldRecord, const RecordData& newRecord);
ChangeDescription deleteChange(const QList<RecordData>& records);
// A paste or a drop: everything below the destination, and for a move the sources with everything below them.
ChangeDescription pasteChange(const QList<RecordData>& sources, const RecordData& destination, bool copy);
ChangeDescription migrationChange();

// While it lives, every committed transaction on the filing database (runTransaction's, the migration's) is journaled
// under its description; when it ends, what they changed together becomes the newest undo step, which empties the redo
// list. A change that wrote nothing leaves no step. One at a time: a second one while another lives journals nothing.
class RecordedChange
{
public:
    explicit RecordedChange(ChangeDescription change);
    ~RecordedChange();
    RecordedChange(const RecordedChange&) = delete;
    RecordedChange& operator=(const RecordedChange&) = delete;

private:
    bool m_active = false;
};

// Tells its listeners when the undo or redo list changed, and when an undo or a redo changed rows.
class ChangeJournalNotifier : public QObject
{
    Q_OBJECT

public:
    static ChangeJournalNotifier& instance();

Q_SIGNALS:
    void listsChanged();
    void rowsRestored();
};

namespace change_journal {

inline constexpr int kDepth = 20;
// The bytes of row images a change's transaction holds in memory before it writes the rest to the scratch file.
inline constexpr qsizetype kHeldImageBytes = qsizetype(64) << 20;

// The newest step's description ("Move of 'Taxes 2023'"); empty when the list is empty.
QString undoDescription();
QString redoDescription();

// Undoes the newest step in one transaction and moves it to the redo list. When a row it wrote has changed since, it
// says what changed, changes nothing, and drops the step (the older ones stay: each checks its own rows). An engine
// error shows the transaction message and keeps the step. False when nothing was undone.
bool undo();
// The same for the newest undone step, which goes back to the undo list.
bool redo();
// Forgets both lists, e.g. when the filing database is another one.
void clear();

// Transaction hooks: called by the places that run a change's transaction, after begin, before commit and after
// the end. Without a live RecordedChange they do nothing and answer true.
bool transactionBegun(Database& db, EngineError* error);
bool transactionFinishing(Database& db, EngineError* error);
void transactionEnded(bool committed);

// Said by a change's work, inside its transaction, in place of the journal's read of the rows after it: its writes to
// Records were one, which set `values` (column, value as bound) in every row at or below `paths`, each one of the
// change's scope, and in no other row. The journal then makes those rows' images after from their images before.
struct RowsSet
{
    QList<EntryPath> paths;
    QList<QPair<QString, QVariant>> values;
};
void rowsWereSet(RowsSet rowsSet);

namespace testing {
// Makes the next undo or redo fail with an engine error after `writes` of its statements ran; -1 stops it.
void failAfterWrites(int writes);
// Holds at most `bytes` of row images in memory (kHeldImageBytes when the program runs).
void holdAtMost(qsizetype bytes);
} // namespace testing

} // namespace change_journal

} // namespace dossaro
