#pragma once

#include "db/ChangeJournal.h"
#include "db/Database.h"
#include "db/EngineError.h"
#include "db/EntryPath.h"

#include <QList>
#include <QString>

#include <functional>

// Entries brought in from a table in one piece (a spreadsheet's rows), and every entry read out as one row each for
// a table that can be brought in again. Names are in display form.
namespace dossaro {

// One entry of an imported table: its path and level, and for a document its active text, date, comments and the
// path of its electronic version.
struct ImportEntry : RecordRow
{
    QString Document_Link;
    // The entry's code as the table gave it; Entry_Code holds its number. The entry keeps that code unless another
    // entry of the database or its Trash has it by the time of the import (or an earlier entry of the table): then
    // it is numbered anew.
    QString codeText;
    // Where the entry stood in its file, for messages.
    qint64 line = 0;
};

// The key under which the filing database finds a name: names it takes as equal have the same key.
QString nameKey(const QString& name);
// The key of the entry's path down to its own level.
QString pathKey(const EntryPath& path);

// An entry of the table, not yet in the filing database, whose code an entry of the database or of its Trash has.
struct CodeClash
{
    // Its index into the entries.
    qsizetype entry = 0;
    // The entry that has the code, names decoded.
    EntryPath holder;
    bool inTrash = false;
};

// For each entry, whether the filing database holds it already (a row at or below its path: for a document, one of
// the same name in its file folder); and, when `clashes` is given, the entries to add whose code is taken.
bool findPresentEntries(Database& db, const QList<ImportEntry>& entries, QList<bool>* present,
                        QList<CodeClash>* clashes, EngineError* error);

struct ImportOptions
{
    // A document already present takes the table's active text, date, comments and electronic version.
    bool updateExisting = false;
    // Told how far the import has come, 0 to 100.
    std::function<void(int percent)> progress;
    // Asked now and then; true stops the import, which then leaves the database as it was.
    std::function<bool()> cancelRequested;
};

struct ImportCounts
{
    qint64 added = 0;
    qint64 updated = 0;
    qint64 skipped = 0;
};

enum class ImportOutcome { Done, Cancelled, Failed };

// Adds the entries, with every folder above them that is missing, in one transaction on `db`, which must have none
// open: a cancel or a failure rolls it back. A folder already present keeps its spelling, and what is added under it
// takes that spelling too. When a change is being recorded for Undo, the transaction is its one step.
ImportOutcome importEntries(Database& db, const QList<ImportEntry>& entries, const ImportOptions& options,
                            ImportCounts* counts, EngineError* error);

// The change an import makes, as Undo names it: every row of the folder owners the entries name.
ChangeDescription importChange(const QList<ImportEntry>& entries);

// One row of the table as an export writes it, names decoded.
struct ExportedEntry : RecordRow
{
    QString Document_Link;
};

// Hands every row that has a folder owner to `take`, ordered as the tree shows them (by the five names, letter case
// ignored); `take` answers false to stop. False on a failed read.
bool readExportedEntries(Database& db, const std::function<bool(const ExportedEntry&)>& take, EngineError* error);

} // namespace dossaro
