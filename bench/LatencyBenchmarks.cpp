/*
 * Times single edits made through the program's own operations, each beside a raw SQL floor, on an
 * owner of their own in the program folder's database. That owner holds a large cabinet of about a
 * tenth of the documents, a small cabinet with one hanging folder of about a hundredth, and an
 * empty target cabinet, all copied from other owners' documents. makeOwner builds the owner
 * lazily, once, before the first figure. timeRounds times each step and then, untimed, runs an
 * undo that puts the rows back, so every round sees the same data. A function-static context
 * carries the settings from registration into the benchmark bodies. latencyLines pairs each
 * benchmark with its floor for a report, and removeLatencyOwner deletes the owner at the end.
 */
#include "LatencyBenchmarks.h"

#include "db/ChangeJournal.h"
#include "db/Database.h"
#include "db/DatabaseAccess.h"
#include "db/NameEncoding.h"
#include "db/PrintReads.h"
#include "db/RecordOperations.h"
#include "db/Trash.h"
#include "maintenance/Backup.h"
#include "maintenance/CompactRepair.h"
#include "maintenance/TextExport.h"
#include "print/PrintRecordList.h"

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace dossaro::bench {

namespace {

// Every row built here goes under this owner; makeOwner and removeLatencyOwner delete by it.
const QString kOwner = QStringLiteral("Bench Latency");
// About a tenth of the documents.
const QString kLarge = QStringLiteral("Cabinet Large");
// renameCabinet renames kLarge to this name, and renameBack turns it back.
const QString kLargeRenamed = QStringLiteral("Cabinet Large (renamed)");
// About a hundredth of the documents, in one hanging folder.
const QString kSmall = QStringLiteral("Cabinet Small");
// The one hanging folder of the small cabinet: it is deleted, pasted and dropped.
const QString kHanging = QStringLiteral("One percent");
// Empty: where the paste and the drop put that hanging folder.
const QString kTarget = QStringLiteral("Cabinet Target");
// The base name of the files in the program folder, as they are spelled there.
const QString kBaseName = QStringLiteral("Dossaros");

// The eight columns, in the order used by every insert here. readDocument reads them at indices 1
// to 8, after Counter.
const QString kColumns = QStringLiteral("Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder, Document,"
                                        " Active_Document, Document_Date, Comments");

// Set at registration, then filled in by makeOwner and readDocument.
struct LatencyContext
{
    QString programFolder;
    QString databasePath;
    // The shape's document count; the large and small cabinets are sized from it.
    qint64 documents = 0;
    // True once makeOwner has succeeded; removeLatencyOwner deletes only then.
    bool made = false;
    // Non-empty once makeOwner has failed, so that later benchmarks skip with this message and
    // don't try again.
    QString error;
    // A document of the large cabinet with a comment, as the entry window hands it on.
    RecordData document;
    // The Counter of `document`; restoreDocument rewrites that row by it.
    qint64 documentCounter = 0;
};

LatencyContext& context()
{
    static LatencyContext instance;
    return instance;
}

// Copies up to five names into the path fields, from owner down to document. Extra names are
// ignored and missing ones leave their fields empty.
RecordData entryAt(Level level, const QStringList& names)
{
    RecordData record;
    record.Level = level;
    QString* fields[] = {&record.Folder_Owner, &record.File_Cabinet, &record.Hanging_Folder, &record.File_Folder,
                         &record.Document};
    for (qsizetype i = 0; i < names.size() && i < 5; ++i) {
        *fields[i] = names[i];
    }
    return record;
}

std::unique_ptr<Database> openRaw(EngineError* error)
{
    return Database::openFile(context().databasePath, false, false, error);
}

bool run(Database& db, const QString& sql, const QVariantList& params, EngineError* error)
{
    return db.execute(sql, params, error);
}

// Copies `count` generated documents under the owner's `cabinet` (and `hanging`, when given, instead of their own
// hanging folder), then gives them their container rows.
bool copyDocuments(Database& db, const QString& cabinet, const QString& hanging, qint64 count, EngineError* error)
{
    const QVariant owner = EncodeName(kOwner);
    const bool ownHanging = hanging.isEmpty();
    const QString select =
        QStringLiteral("SELECT ?, ?, ") + (ownHanging ? QStringLiteral("Hanging_Folder") : QStringLiteral("?")) +
        QStringLiteral(", File_Folder, Document, Active_Document, Document_Date, Comments FROM Records"
                       " WHERE Document IS NOT NULL AND Folder_Owner <> ? LIMIT ?");
    QVariantList params{owner, EncodeName(cabinet)};
    if (!ownHanging) {
        params << EncodeName(hanging);
    }
    params << owner << count;
    const QString where = QStringLiteral(" FROM Records WHERE Folder_Owner = ? AND File_Cabinet = ? AND Document"
                                         " IS NOT NULL");
    // The documents come first. The container rows are then derived from them: one cabinet row,
    // one row per distinct hanging folder, and one per distinct hanging and file folder pair.
    return run(db, QStringLiteral("INSERT INTO Records (") + kColumns + QStringLiteral(") ") + select, params, error) &&
           run(db, QStringLiteral("INSERT INTO Records (Folder_Owner, File_Cabinet) VALUES (?, ?)"),
               {owner, EncodeName(cabinet)}, error) &&
           run(db,
               QStringLiteral("INSERT INTO Records (Folder_Owner, File_Cabinet, Hanging_Folder)"
                              " SELECT DISTINCT Folder_Owner, File_Cabinet, Hanging_Folder") +
                   where,
               {owner, EncodeName(cabinet)}, error) &&
           run(db,
               QStringLiteral("INSERT INTO Records (Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder)"
                              " SELECT DISTINCT Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder") +
                   where,
               {owner, EncodeName(cabinet)}, error);
}

// Picks the first document of the large cabinet that has a comment and keeps it, names decoded,
// for the modify benchmarks and for addedRecord. It is false when no such document exists.
bool readDocument(Database& db, EngineError* error)
{
    Query row = db.query(QStringLiteral("SELECT Counter, ") + kColumns +
                             QStringLiteral(" FROM Records WHERE Folder_Owner = ? AND File_Cabinet = ?"
                                            " AND Document IS NOT NULL AND Comments IS NOT NULL LIMIT 1"),
                         {EncodeName(kOwner), EncodeName(kLarge)}, error);
    if (!row.next()) {
        return false;
    }
    LatencyContext& c = context();
    c.documentCounter = row.integer(0);
    c.document = entryAt(Level::Document, {DecodeName(row.text(1)), DecodeName(row.text(2)), DecodeName(row.text(3)),
                                           DecodeName(row.text(4)), DecodeName(row.text(5))});
    c.document.Active_Document = row.text(6);
    c.document.Document_Date = QDate::fromString(row.text(7), Qt::ISODate);
    c.document.Comments = DecodeName(row.text(8));
    return true;
}

// Made once, before the first latency figure; a run that was cut short left its owner behind, which goes first.
bool makeOwner()
{
    LatencyContext& c = context();
    if (c.made || !c.error.isEmpty()) {
        return c.made;
    }
    EngineError error;
    std::unique_ptr<Database> db = openRaw(&error);
    const QVariant owner = EncodeName(kOwner);
    const bool ok = db && db->begin(&error) &&
                    run(*db, QStringLiteral("DELETE FROM Records WHERE Folder_Owner = ?"), {owner}, &error) &&
                    run(*db, QStringLiteral("INSERT INTO Records (Folder_Owner) VALUES (?)"), {owner}, &error) &&
                    copyDocuments(*db, kLarge, {}, std::max<qint64>(1, c.documents / 10), &error) &&
                    copyDocuments(*db, kSmall, kHanging, std::max<qint64>(1, c.documents / 100), &error) &&
                    run(*db, QStringLiteral("INSERT INTO Records (Folder_Owner, File_Cabinet) VALUES (?, ?)"),
                        {owner, EncodeName(kTarget)}, &error) &&
                    db->commit(&error) && readDocument(*db, &error);
    if (!ok) {
        c.error = QStringLiteral("making the latency owner: ") + error.description;
        return false;
    }
    c.made = true;
    return true;
}

// One round: `timed` alone is timed, `undo` (untimed) puts the rows back as they were for the next round.
void timeRounds(benchmark::State& state, const std::function<bool(Database&, EngineError*)>& timed,
                const std::function<bool(Database&, EngineError*)>& undo)
{
    if (!makeOwner()) {
        state.SkipWithError(qPrintable(context().error));
        return;
    }
    EngineError error;
    std::unique_ptr<Database> db = openRaw(&error);
    if (!db) {
        state.SkipWithError(qPrintable(error.description));
        return;
    }
    for (auto _ : state) {
        if (!timed(*db, &error)) {
            // The engine's description is used when it has one, and a fixed message otherwise;
            // steps that return false without an error fall to the fixed text.
            state.SkipWithError(error.isError() ? qPrintable(error.description) : "the timed step failed");
            break;
        }
        state.PauseTiming();
        change_journal::clear();
        const bool undone = undo(*db, &error);
        state.ResumeTiming();
        if (!undone) {
            state.SkipWithError(error.isError() ? qPrintable(error.description) : "putting the rows back failed");
            break;
        }
    }
}

// Wraps a raw floor's statements in begin and commit, so that the commit is timed too; the undo
// stays outside the transaction.
void inTransaction(benchmark::State& state, const std::function<bool(Database&, EngineError*)>& statements,
                   const std::function<bool(Database&, EngineError*)>& undo)
{
    timeRounds(
        state,
        [statements](Database& db, EngineError* error) {
            return db.begin(error) && statements(db, error) && db.commit(error);
        },
        undo);
}

// ---- Adding

struct AddCase
{
    const char* name;
    Level level;
    // For a document the hanging and file folder names are left empty here, and addedRecord fills
    // them in.
    QStringList path; // the new entry's names, its own last
};

QList<AddCase> addCases()
{
    const QString folder = QStringLiteral("New file folder");
    return {
        {"owner", Level::FolderOwner, {QStringLiteral("Bench Latency New Owner")}},
        {"cabinet", Level::FileCabinet, {kOwner, QStringLiteral("New cabinet")}},
        {"hanging_folder", Level::HangingFolder, {kOwner, kSmall, QStringLiteral("New hanging folder")}},
        {"file_folder", Level::FileFolder, {kOwner, kSmall, kHanging, folder}},
        {"document", Level::Document, {kOwner, kLarge, QString(), QString(), QStringLiteral("New document")}},
    };
}

// The document goes beside the document of the large cabinet.
RecordData addedRecord(const AddCase& add)
{
    QStringList path = add.path;
    if (add.level == Level::Document) {
        // The new document goes into the same hanging and file folder as the document read by
        // readDocument.
        path[2] = context().document.Hanging_Folder;
        path[3] = context().document.File_Folder;
    }
    RecordData record = entryAt(add.level, path);
    if (add.level == Level::Document) {
        record.Active_Document = QStringLiteral("YES");
        record.Document_Date = QDate(2024, 6, 11);
        record.Comments = QStringLiteral("Scanned");
    }
    return record;
}

// WHERE text and parameters of the rows at and below the path of `record` (its own level included).
QString pathCondition(const RecordData& record, QVariantList* params)
{
    static const QString columns[] = {QStringLiteral("Folder_Owner"), QStringLiteral("File_Cabinet"),
                                      QStringLiteral("Hanging_Folder"), QStringLiteral("File_Folder"),
                                      QStringLiteral("Document")};
    const QString names[] = {record.Folder_Owner, record.File_Cabinet, record.Hanging_Folder, record.File_Folder,
                             record.Document};
    QStringList parts;
    for (int i = 0; i < 5 && !names[i].isEmpty(); ++i) {
        parts << columns[i] + QStringLiteral(" = ?");
        *params << EncodeName(names[i]);
    }
    return parts.join(QStringLiteral(" AND "));
}

// Deletes the added entry together with anything under it; it is the undo of both add benchmarks.
bool removeRows(Database& db, const RecordData& record, EngineError* error)
{
    QVariantList params;
    const QString where = pathCondition(record, &params);
    return db.execute(QStringLiteral("DELETE FROM Records WHERE ") + where, params, error);
}

// As the entry window adds: the name checked, the change recorded for Undo, the row written.
void addEntry(benchmark::State& state, const AddCase& add)
{
    timeRounds(
        state,
        [add](Database&, EngineError*) {
            const RecordData record = addedRecord(add);
            const QString name = add.path.last();
            if (add.level == Level::FolderOwner) {
                if (!IsNameFree(record, name)) {
                    return false;
                }
                RecordedChange change(addChange(record));
                return AddFolderOwnerRow(name);
            }
            RecordedChange change(addChange(record));
            return add.level == Level::Document ? addDocumentWithLink(record) : AddEntry(record, name);
        },
        [add](Database& db, EngineError* error) { return removeRows(db, addedRecord(add), error); });
}

// The floor: the existence check's read, then the insert in a transaction.
void addEntryRaw(benchmark::State& state, const AddCase& add)
{
    timeRounds(
        state,
        [add](Database& db, EngineError* error) {
            const RecordData record = addedRecord(add);
            QVariantList params;
            const QString where = pathCondition(record, &params);
            Query taken = db.query(QStringLiteral("SELECT 1 FROM Records WHERE ") + where + QStringLiteral(" LIMIT 1"),
                                   params, error);
            if (!taken.isValid() || taken.next()) {
                return false;
            }
            QVariantList values = params;
            while (values.size() < 5) {
                values << QVariant();
            }
            if (add.level == Level::Document) {
                values << record.Active_Document << record.Document_Date << EncodeName(record.Comments);
            } else {
                values << QVariant() << QVariant() << QVariant();
            }
            return db.begin(error) &&
                   db.execute(QStringLiteral("INSERT INTO Records (") + kColumns +
                                  QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                              values, error) &&
                   db.commit(error);
        },
        [add](Database& db, EngineError* error) { return removeRows(db, addedRecord(add), error); });
}

// ---- Rename, modify

bool renameBack(Database& db, const QString& from, const QString& to, EngineError* error)
{
    return db.execute(QStringLiteral("UPDATE Records SET File_Cabinet = ? WHERE Folder_Owner = ? AND File_Cabinet = ?"),
                      {EncodeName(to), EncodeName(kOwner), EncodeName(from)}, error);
}

void renameCabinet(benchmark::State& state)
{
    timeRounds(
        state,
        [](Database&, EngineError*) {
            const RecordData cabinet = entryAt(Level::FileCabinet, {kOwner, kLarge});
            RecordedChange change(renameChange(cabinet, kLargeRenamed));
            return RenameEntryIfFree(cabinet, kLargeRenamed);
        },
        [](Database& db, EngineError* error) { return renameBack(db, kLargeRenamed, kLarge, error); });
}

void renameCabinetRaw(benchmark::State& state)
{
    timeRounds(
        state,
        [](Database& db, EngineError* error) {
            // The floor of RenameEntryIfFree: the new name is checked as free, then renamed in a
            // transaction.
            Query taken = db.query(QStringLiteral("SELECT 1 FROM Records WHERE Folder_Owner = ? AND File_Cabinet = ?"
                                                  " LIMIT 1"),
                                   {EncodeName(kOwner), EncodeName(kLargeRenamed)}, error);
            return taken.isValid() && !taken.next() && db.begin(error) &&
                   renameBack(db, kLarge, kLargeRenamed, error) && db.commit(error);
        },
        [](Database& db, EngineError* error) { return renameBack(db, kLargeRenamed, kLarge, error); });
}

// The comment gets " (checked)" added, and the status flips: YES becomes NO, and anything else
// becomes YES. Every round therefore writes a real change, because restoreDocument puts the
// original values back.
RecordData editedDocument()
{
    RecordData edited = context().document;
    edited.Comments += QStringLiteral(" (checked)");
    edited.Active_Document =
        edited.Active_Document == QStringLiteral("YES") ? QStringLiteral("NO") : QStringLiteral("YES");
    return edited;
}

// Puts back the status and comment of the row found by its Counter, untimed.
bool restoreDocument(Database& db, EngineError* error)
{
    const RecordData& document = context().document;
    return db.execute(QStringLiteral("UPDATE Records SET Active_Document = ?, Comments = ? WHERE Counter = ?"),
                      {document.Active_Document, EncodeName(document.Comments), context().documentCounter}, error);
}

void modifyDocument(benchmark::State& state)
{
    timeRounds(
        state,
        [](Database&, EngineError*) {
            const RecordData edited = editedDocument();
            RecordedChange change(modifyChange(context().document, edited));
            return saveDocumentEditWithLink(context().document, edited);
        },
        restoreDocument);
}

// The floor: the one row found by its path and columns and rewritten.
void modifyDocumentRaw(benchmark::State& state)
{
    inTransaction(
        state,
        [](Database& db, EngineError* error) {
            const RecordData& document = context().document;
            const RecordData edited = editedDocument();
            QVariantList params{edited.Active_Document, EncodeName(edited.Comments)};
            const QString where = pathCondition(document, &params);
            params << document.Active_Document << EncodeName(document.Comments);
            return db.execute(QStringLiteral("UPDATE Records SET Active_Document = ?, Comments = ? WHERE ") + where +
                                  QStringLiteral(" AND Active_Document = ? AND Comments = ?"),
                              params, error) &&
                   db.changes() == 1;
        },
        restoreDocument);
}

// ---- Delete into the Trash

RecordData onePercent()
{
    return entryAt(Level::HangingFolder, {kOwner, kSmall, kHanging});
}

// Carries the Trash entry id from a timed delete to its restore; 0 after a failed delete.
qint64& lastTrashId()
{
    static qint64 id = 0;
    return id;
}

// Restores the last Trash entry through the program and counts only the Restored outcome. The
// connection is not used.
bool restoreFromTrash(Database&, EngineError*)
{
    return restoreTrashEntry(lastTrashId(), RestoreChoice::Refuse).outcome == RestoreOutcome::Restored;
}

void deleteHangingFolder(benchmark::State& state)
{
    timeRounds(
        state,
        [](Database&, EngineError*) {
            QList<qint64> ids;
            RecordedChange change(deleteChange({onePercent()}));
            // Exactly one Trash id is expected for the one hanging folder.
            const bool ok = DeleteEntry(onePercent(), &ids) && ids.size() == 1;
            lastTrashId() = ok ? ids.first() : 0;
            return ok;
        },
        restoreFromTrash);
}

// The floor: the Trash entry, the rows copied into it, the rows deleted.
void deleteHangingFolderRaw(benchmark::State& state)
{
    inTransaction(
        state,
        [](Database& db, EngineError* error) {
            const RecordData folder = onePercent();
            QVariantList params;
            const QString where = pathCondition(folder, &params);
            if (!db.execute(QStringLiteral("INSERT INTO Trash (Deleted_At, Deleted_By, Entry_Level, Entry_Path)"
                                           " VALUES (?, ?, ?, ?)"),
                            {QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                             QStringLiteral("bench"), levelName(Level::HangingFolder),
                             QStringList{kOwner, kSmall, kHanging}.join(QLatin1Char('\\'))},
                            error)) {
                return false;
            }
            lastTrashId() = db.lastInsertId();
            return db.execute(
                       QStringLiteral("INSERT INTO Trash_Records SELECT NULL, ?, Records.* FROM Records WHERE ") +
                           where,
                       QVariantList{lastTrashId()} + params, error) &&
                   db.execute(QStringLiteral("DELETE FROM Records WHERE ") + where, params, error);
        },
        restoreFromTrash);
}

// ---- Paste and drop into the empty cabinet

RecordData target()
{
    // The empty cabinet that paste and drop target.
    return entryAt(Level::FileCabinet, {kOwner, kTarget});
}

// Removes everything under the target cabinet but keeps its own row, whose Hanging_Folder is NULL.
bool emptyTarget(Database& db, EngineError* error)
{
    return db.execute(QStringLiteral("DELETE FROM Records WHERE Folder_Owner = ? AND File_Cabinet = ?"
                                     " AND Hanging_Folder IS NOT NULL"),
                      {EncodeName(kOwner), EncodeName(kTarget)}, error);
}

// Moves every row of the hanging folder, its own row included, from cabinet `from` to cabinet `to`
// of the owner.
bool moveHanging(Database& db, const QString& from, const QString& to, EngineError* error)
{
    return db.execute(QStringLiteral("UPDATE Records SET File_Cabinet = ? WHERE Folder_Owner = ? AND File_Cabinet = ?"
                                     " AND Hanging_Folder = ?"),
                      {EncodeName(to), EncodeName(kOwner), EncodeName(from), EncodeName(kHanging)}, error);
}

void pasteHangingFolder(benchmark::State& state)
{
    timeRounds(
        state,
        [](Database&, EngineError*) {
            RecordedChange change(pasteChange({onePercent()}, target(), true));
            // The undo, emptyTarget, removes whatever landed in the target, so every round pastes
            // into an empty cabinet.
            return pasteEntry(onePercent(), target(), true);
        },
        emptyTarget);
}

// Copies every row of the hanging folder, its own row included, into the target under the same
// names.
void pasteHangingFolderRaw(benchmark::State& state)
{
    inTransaction(
        state,
        [](Database& db, EngineError* error) {
            return db.execute(QStringLiteral("INSERT INTO Records (") + kColumns +
                                  QStringLiteral(") SELECT Folder_Owner, ?, Hanging_Folder, File_Folder, Document,"
                                                 " Active_Document, Document_Date, Comments FROM Records"
                                                 " WHERE Folder_Owner = ? AND File_Cabinet = ? AND Hanging_Folder = ?"),
                              {EncodeName(kTarget), EncodeName(kOwner), EncodeName(kSmall), EncodeName(kHanging)},
                              error);
        },
        emptyTarget);
}

// A drag and drop without Ctrl: the hanging folder moves.
void dropHangingFolder(benchmark::State& state)
{
    timeRounds(
        state,
        [](Database&, EngineError*) {
            RecordedChange change(pasteChange({onePercent()}, target(), false));
            return dropEntries({onePercent()}, target(), false);
        },
        [](Database& db, EngineError* error) { return moveHanging(db, kTarget, kSmall, error); });
}

// A move is one UPDATE of the folder's rows.
void dropHangingFolderRaw(benchmark::State& state)
{
    inTransaction(
        state, [](Database& db, EngineError* error) { return moveHanging(db, kSmall, kTarget, error); },
        [](Database& db, EngineError* error) { return moveHanging(db, kTarget, kSmall, error); });
}

// ---- Reads: the print window's list, the export

void readAllColumns(Query& rows, qint64* count)
{
    *count = 0;
    while (rows.next()) {
        for (int column = 0; column < rows.columnCount(); ++column) {
            benchmark::DoNotOptimize(rows.utf8(column).data());
        }
        ++*count;
    }
}

// What the print window reads when it opens on the owner: its document labels' list, and the rows of its first page,
// those it shows.
void printList(benchmark::State& state)
{
    if (!makeOwner()) {
        state.SkipWithError(qPrintable(context().error));
        return;
    }
    const RecordData owner = entryAt(Level::FolderOwner, {kOwner});
    PrintRecordList model;
    const auto reader = [](const QList<qint64>& counters, QHash<qint64, RecordRow>* read, EngineError* error) {
        return readRecordListRows(counters, read, error);
    };
    qint64 rows = 0;
    for (auto _ : state) {
        PrintListRows list;
        EngineError error;
        if (!readPrintListRows(owner, 0, &list, &error)) {
            state.SkipWithError(qPrintable(error.description));
            break;
        }
        rows = list.size();
        model.reset(PrintKind::DocumentLabel, std::move(list), reader);
        if (rows > 0) {
            benchmark::DoNotOptimize(model.data(model.index(0, 0), Qt::DisplayRole));
        }
    }
    state.counters["rows"] = double(rows);
}

// The floor reads all of the owner's rows below the owner row itself, every column of each.
void printListRaw(benchmark::State& state)
{
    if (!makeOwner()) {
        state.SkipWithError(qPrintable(context().error));
        return;
    }
    EngineError error;
    std::unique_ptr<Database> db = openRaw(&error);
    qint64 rows = 0;
    for (auto _ : state) {
        Query query = db->query(QStringLiteral("SELECT Document, Active_Document, Document_Date, Comments, File_Folder,"
                                               " Hanging_Folder, File_Cabinet, Folder_Owner FROM Records"
                                               " WHERE Folder_Owner = ? AND File_Cabinet IS NOT NULL"),
                                {EncodeName(kOwner)}, &error);
        if (!query.isValid()) {
            state.SkipWithError(qPrintable(error.description));
            break;
        }
        readAllColumns(query, &rows);
    }
    state.counters["rows"] = double(rows);
}

// Each round overwrites the same file in a temporary folder beside the database; the folder goes
// when the benchmark ends.
void exportAll(benchmark::State& state)
{
    QTemporaryDir folder(QDir(context().programFolder).filePath(QStringLiteral("bench-export-XXXXXX")));
    qint64 lines = 0;
    for (auto _ : state) {
        const ExportResult result = exportRecordsToText(folder.filePath(QStringLiteral("export.txt")));
        if (!result.ok) {
            state.SkipWithError(qPrintable(result.message));
            break;
        }
        lines = result.lines;
    }
    state.counters["lines"] = double(lines);
}

// The floor: every row read in the path index's order.
void exportAllRaw(benchmark::State& state)
{
    EngineError error;
    std::unique_ptr<Database> db = openRaw(&error);
    qint64 rows = 0;
    for (auto _ : state) {
        Query query = db->query(QStringLiteral("SELECT ") + kColumns +
                                    QStringLiteral(" FROM Records ORDER BY Folder_Owner, File_Cabinet, Hanging_Folder,"
                                                   " File_Folder, Document"),
                                {}, &error);
        if (!query.isValid()) {
            state.SkipWithError(qPrintable(error.description));
            break;
        }
        readAllColumns(query, &rows);
    }
    state.counters["rows"] = double(rows);
}

// ---- Backup and compact of the file

// The menu's Backup into a fresh folder each round (the copies removed untimed); its floor is Backup/raw_copy.
void backupCommand(benchmark::State& state)
{
    for (auto _ : state) {
        QTemporaryDir folder(QDir(context().programFolder).filePath(QStringLiteral("bench-backup-XXXXXX")));
        const BackupResult result = backupDataFiles(folder.path(), kBaseName, kBaseName);
        if (!result.ok) {
            state.SkipWithError(qPrintable(result.message));
            break;
        }
        state.PauseTiming();
        folder.remove();
        state.ResumeTiming();
    }
}

// Compacts through the program by base name; no connection is opened here.
void compactCommand(benchmark::State& state)
{
    for (auto _ : state) {
        QString message;
        if (!CompactDataFile(kBaseName, &message)) {
            state.SkipWithError(qPrintable(message));
            break;
        }
    }
}

// Runs VACUUM on one open connection each round. A failed open skips the benchmark.
void compactRaw(benchmark::State& state)
{
    EngineError error;
    std::unique_ptr<Database> db = openRaw(&error);
    for (auto _ : state) {
        if (!db || !db->execute(QStringLiteral("VACUUM"), {}, &error)) {
            state.SkipWithError(qPrintable(error.description));
            break;
        }
    }
}

// "10 000 documents, 10%"
std::string percentOf(qint64 part, qint64 whole)
{
    const std::string digits = std::to_string(part);
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            grouped += ' ';
        }
        grouped += digits[i];
    }
    return grouped + " documents, " +
           std::to_string(int(std::lround(100.0 * double(part) / double(std::max<qint64>(1, whole))))) + "%";
}

} // namespace

// The context is filled before any benchmark runs, since makeOwner sizes the owner from
// `documents`. Each add case is registered twice: its name after "Latency/add_", and the same with
// "_raw" added. The case is handed to the function as an extra argument.
void registerLatencyBenchmarks(const FilingShape& shape, const QString& programFolder)
{
    LatencyContext& c = context();
    c.programFolder = programFolder;
    c.databasePath = QDir(programFolder).filePath(kDatabaseFileName);
    c.documents = shape.documents;
    const auto ms = benchmark::kMillisecond;
    for (const AddCase& add : addCases()) {
        benchmark::RegisterBenchmark((std::string("Latency/add_") + add.name).c_str(), addEntry, add)->Unit(ms);
        benchmark::RegisterBenchmark((std::string("Latency/add_") + add.name + "_raw").c_str(), addEntryRaw, add)
            ->Unit(ms);
    }
    // Rounds of the large changes are capped: each round's untimed half writes as many rows again.
    const auto large = [ms](const char* name, void (*function)(benchmark::State&)) {
        // Five rounds for each large change.
        benchmark::RegisterBenchmark(name, function)->Unit(ms)->Iterations(5);
    };
    large("Latency/rename_cabinet", renameCabinet);
    large("Latency/rename_cabinet_raw", renameCabinetRaw);
    benchmark::RegisterBenchmark("Latency/modify_document", modifyDocument)->Unit(ms);
    benchmark::RegisterBenchmark("Latency/modify_document_raw", modifyDocumentRaw)->Unit(ms);
    large("Latency/delete_hanging_folder", deleteHangingFolder);
    large("Latency/delete_hanging_folder_raw", deleteHangingFolderRaw);
    large("Latency/paste_hanging_folder", pasteHangingFolder);
    large("Latency/paste_hanging_folder_raw", pasteHangingFolderRaw);
    large("Latency/drop_hanging_folder", dropHangingFolder);
    large("Latency/drop_hanging_folder_raw", dropHangingFolderRaw);
    benchmark::RegisterBenchmark("Latency/print_list_owner", printList)->Unit(ms);
    benchmark::RegisterBenchmark("Latency/print_list_owner_raw", printListRaw)->Unit(ms);
    // Export and backup run three rounds each.
    benchmark::RegisterBenchmark("Latency/export_text", exportAll)->Unit(ms)->Iterations(3);
    benchmark::RegisterBenchmark("Latency/export_text_raw", exportAllRaw)->Unit(ms)->Iterations(3);
    benchmark::RegisterBenchmark("Latency/backup", backupCommand)->Unit(ms)->Iterations(3);
}

// Only the database path is set here; compactRaw's openRaw needs it. Each compact runs two rounds.
void registerCompactBenchmarks(const QString& programFolder)
{
    context().databasePath = QDir(programFolder).filePath(kDatabaseFileName);
    benchmark::RegisterBenchmark("Latency/compact", compactCommand)->Unit(benchmark::kMillisecond)->Iterations(2);
    benchmark::RegisterBenchmark("Latency/compact_raw", compactRaw)->Unit(benchmark::kMillisecond)->Iterations(2);
}

// Does nothing unless makeOwner succeeded. Any error from the deletion is ignored.
void removeLatencyOwner()
{
    if (!context().made) {
        return;
    }
    EngineError error;
    std::unique_ptr<Database> db = openRaw(&error);
    if (db) {
        db->execute(QStringLiteral("DELETE FROM Records WHERE Folder_Owner = ?"), {EncodeName(kOwner)}, &error);
    }
}

// Each line is a label, the benchmark's name and its floor's name. The names must match those
// registered. The percentages repeat makeOwner's sizes: with 100,000 documents the print list
// covers 10,000 + 1,000 documents, shown as "11 000 documents, 11%".
std::vector<LatencyLine> latencyLines(const FilingShape& shape)
{
    const qint64 tenth = std::max<qint64>(1, shape.documents / 10);
    const qint64 hundredth = std::max<qint64>(1, shape.documents / 100);
    return {
        {"Add folder owner", "Latency/add_owner", "Latency/add_owner_raw"},
        {"Add file cabinet", "Latency/add_cabinet", "Latency/add_cabinet_raw"},
        {"Add hanging folder", "Latency/add_hanging_folder", "Latency/add_hanging_folder_raw"},
        {"Add file folder", "Latency/add_file_folder", "Latency/add_file_folder_raw"},
        {"Add document", "Latency/add_document", "Latency/add_document_raw"},
        {"Rename cabinet (" + percentOf(tenth, shape.documents) + ")", "Latency/rename_cabinet",
         "Latency/rename_cabinet_raw"},
        {"Modify document", "Latency/modify_document", "Latency/modify_document_raw"},
        {"Delete hanging folder to Trash (" + percentOf(hundredth, shape.documents) + ")",
         "Latency/delete_hanging_folder", "Latency/delete_hanging_folder_raw"},
        {"Paste hanging folder (" + percentOf(hundredth, shape.documents) + ")", "Latency/paste_hanging_folder",
         "Latency/paste_hanging_folder_raw"},
        {"Drop hanging folder, move (" + percentOf(hundredth, shape.documents) + ")", "Latency/drop_hanging_folder",
         "Latency/drop_hanging_folder_raw"},
        {"Print window list, owner (" + percentOf(tenth + hundredth, shape.documents) + ")", "Latency/print_list_owner",
         "Latency/print_list_owner_raw"},
        {"Find Document", "Find/Document", "Find/Document_raw_like"},
        {"Find File Folder", "Find/FileFolder", "Find/FileFolder_raw_like"},
        {"Find Hanging Folder", "Find/HangingFolder", "Find/HangingFolder_raw_like"},
        {"Find File Cabinet", "Find/FileCabinet", "Find/FileCabinet_raw_like"},
        {"Find Comments in Documents", "Find/Comments", "Find/Comments_raw_like"},
        {"Export all to text", "Latency/export_text", "Latency/export_text_raw"},
        {"Backup (both files)", "Latency/backup", "Backup/raw_copy"},
        {"Automatic backup at exit", "Backup/automatic", "Backup/raw_copy"},
        {"Compact", "Latency/compact", "Latency/compact_raw"},
        {"Tree on screen after the splash", "Start/splash_to_tree", "PopulateTree/raw_paths_query"},
        {"Find Document [server]", "Server/Find/Document", "Server/Find/Document_raw_like"},
        {"Find File Folder [server]", "Server/Find/FileFolder", "Server/Find/FileFolder_raw_like"},
        {"Find Hanging Folder [server]", "Server/Find/HangingFolder", "Server/Find/HangingFolder_raw_like"},
        {"Find File Cabinet [server]", "Server/Find/FileCabinet", "Server/Find/FileCabinet_raw_like"},
        {"Find Comments in Documents [server]", "Server/Find/Comments", "Server/Find/Comments_raw_like"},
    };
}

} // namespace dossaro::bench
