/*
 * Times three ways of writing 100,000 document rows and their container rows into the program
 * folder's database, all under one owner of their own: File > Import from a comma-separated file,
 * one prepared insert per row, and multi-row inserts of a thousand rows. registerImportBenchmarks
 * fills a function-static context with the database path and a temporary folder, writes the CSV
 * there once, and registers one benchmark per way. Before each timed round, with timing paused,
 * timeRounds empties the change journal and deletes the owner's rows. It does the same once more
 * after the last round, so every round starts from the same database.
 */
#include "ImportBenchmarks.h"

#include "BenchData.h"
#include "BenchServer.h"

#include "db/ChangeJournal.h"
#include "db/Database.h"
#include "db/DatabaseAccess.h"
#include "db/NameEncoding.h"
#include "maintenance/CsvReader.h"
#include "maintenance/ImportTable.h"
#include "maintenance/TableImport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace dossaro::bench {

namespace {

// Every row of every variant goes under this owner, and clearImportOwner deletes by it between
// rounds.
const QString kImportOwner = QStringLiteral("Bench Import");
// Multiplied out: 10 cabinets × 10 hanging folders × 100 file folders × 10 documents = 100,000
// documents.
constexpr int kCabinets = 10;
constexpr int kHanging = 10;
constexpr int kFolders = 100;
constexpr int kDocuments = 10;

// Set at registration and read later, when the benchmark bodies run.
struct ImportContext
{
    QString databasePath;
    // Held by pointer so the temporary folder, and the CSV in it, lives as long as the context; a
    // QTemporaryDir removes its folder when destroyed.
    std::unique_ptr<QTemporaryDir> folder;
    QString csvPath;
};

ImportContext& context()
{
    static ImportContext instance;
    return instance;
}

// 100,000 documents, one row each, their folders implied.
bool writeCsv(const QString& path)
{
    // The whole text is built in memory and written in one call; the result is false if the file
    // can't be opened or the write comes up short.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    // The header names must map through fieldOfHeader in importFile, or their columns are ignored.
    QByteArray text = "Owner,Cabinet,Hanging Folder,File Folder,Document,Date,Active,Comments\r\n";
    const QByteArray owner = kImportOwner.toUtf8();
    for (int c = 0; c < kCabinets; ++c) {
        for (int h = 0; h < kHanging; ++h) {
            for (int f = 0; f < kFolders; ++f) {
                for (int d = 0; d < kDocuments; ++d) {
                    // The date's day is 1 + d % 9, so documents 0 to 8 get days 01 to 09 and
                    // document 9 wraps to 01. The comment is quoted because it holds a comma.
                    text += owner + ",Cabinet " + QByteArray::number(c) + ",Hanging " + QByteArray::number(h) +
                            ",Folder " + QByteArray::number(f) + ",Document " + QByteArray::number(d) + ",2024-03-0" +
                            QByteArray::number(1 + d % 9) + ",YES,\"a comment, with a comma\"\r\n";
                }
            }
        }
    }
    return file.write(text) == text.size();
}

// Opens the database directly, not through the engine scope, and deletes the import owner's rows
// with clearOwner.
bool clearImportOwner(EngineError* error)
{
    std::unique_ptr<Database> db = openRawDatabase(Engine::File, context().databasePath, false, error);
    return db && clearOwner(*db, kImportOwner, error);
}

// The program's own import path: read the CSV, plan the rows, then write them. Any failure or any
// planning problem fails the round.
bool importFile()
{
    SheetTable table;
    CsvDialect dialect;
    QString error;
    if (!readCsvFile(context().csvPath, &table, &dialect, &error)) {
        return false;
    }
    ImportSettings settings;
    // The first row holds the headers; a header with no known field becomes Ignore.
    for (const QString& header : table.rows.first()) {
        settings.fields << fieldOfHeader(header).value_or(ImportField::Ignore);
    }
    settings.removeFormulaGuard = true;
    const ImportPlan plan = planImport(table, settings);
    if (!plan.problems.isEmpty()) {
        return false;
    }
    // The round counts only when the import reports Done.
    return importIntoFilingDatabase(plan.entries, {}).outcome == ImportOutcome::Done;
}

// The same rows, containers included, by one prepared insert each in one transaction.
bool rawInsert()
{
    EngineError error;
    std::unique_ptr<Database> db = openRawDatabase(Engine::File, context().databasePath, false, &error);
    if (!db || !db->begin(&error)) {
        return false;
    }
    const QString insert =
        QStringLiteral("INSERT INTO Records (Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder,"
                       " Document, Active_Document, Document_Date, Comments) VALUES (?, ?, ?, ?, ?,"
                       " ?, ?, ?)");
    // A null QVariant binds NULL, for the columns below each container's own level.
    const QVariant none;
    const QString owner = EncodeName(kImportOwner);
    // `ok` is tested in every loop condition, so the first failed insert ends all the loops.
    bool ok = db->execute(insert, {owner, none, none, none, none, none, none, none}, &error);
    for (int c = 0; ok && c < kCabinets; ++c) {
        const QString cabinet = QStringLiteral("Cabinet ") + QString::number(c);
        ok = db->execute(insert, {owner, cabinet, none, none, none, none, none, none}, &error);
        for (int h = 0; ok && h < kHanging; ++h) {
            const QString hanging = QStringLiteral("Hanging ") + QString::number(h);
            ok = db->execute(insert, {owner, cabinet, hanging, none, none, none, none, none}, &error);
            for (int f = 0; ok && f < kFolders; ++f) {
                const QString folder = QStringLiteral("Folder ") + QString::number(f);
                ok = db->execute(insert, {owner, cabinet, hanging, folder, none, none, none, none}, &error);
                for (int d = 0; ok && d < kDocuments; ++d) {
                    const QString document = QStringLiteral("Document ") + QString::number(d);
                    const QString date = QStringLiteral("2024-03-0") + QString::number(1 + d % 9);
                    ok = db->execute(insert,
                                     {owner, cabinet, hanging, folder, document, QStringLiteral("YES"), date,
                                      QStringLiteral("a comment, with a comma")},
                                     &error);
                }
            }
        }
    }
    return ok && db->commit(&error);
}

// The same rows by multi-row inserts of a thousand rows each, the import's way of writing, in one transaction:
// the cost of writing them, triggers included, without reading, checking, numbering or recording for Undo.
bool rawMultiRowInsert()
{
    EngineError error;
    std::unique_ptr<Database> db = openRawDatabase(Engine::File, context().databasePath, false, &error);
    if (!db || !db->begin(&error)) {
        return false;
    }
    const QString insert =
        QStringLiteral("INSERT INTO Records (Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder,"
                       " Document, Active_Document, Document_Date, Comments) VALUES ");
    const QString placeholders = QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?)");
    constexpr int kRowsPerStatement = 1000;
    QVariantList params;
    int rows = 0;
    bool ok = true;
    // Appends one row's eight values. On the thousandth row it builds a statement with that many
    // placeholder groups, runs it and starts a new batch. After a failure `ok && ...` skips
    // further executes, but rows keep gathering.
    const auto add = [&](const QVariantList& row) {
        params << row;
        if (++rows < kRowsPerStatement) {
            return;
        }
        QStringList values;
        // fill with a size resizes the list to `rows` copies of the group.
        values.fill(placeholders, rows);
        ok = ok && db->execute(insert + values.join(QStringLiteral(", ")), params, &error);
        params.clear();
        rows = 0;
    };
    const QVariant none;
    const QString owner = EncodeName(kImportOwner);
    add({owner, none, none, none, none, none, none, none});
    for (int c = 0; c < kCabinets; ++c) {
        const QString cabinet = QStringLiteral("Cabinet ") + QString::number(c);
        add({owner, cabinet, none, none, none, none, none, none});
        for (int h = 0; h < kHanging; ++h) {
            const QString hanging = QStringLiteral("Hanging ") + QString::number(h);
            add({owner, cabinet, hanging, none, none, none, none, none});
            for (int f = 0; f < kFolders; ++f) {
                const QString folder = QStringLiteral("Folder ") + QString::number(f);
                add({owner, cabinet, hanging, folder, none, none, none, none});
                for (int d = 0; d < kDocuments; ++d) {
                    const QString document = QStringLiteral("Document ") + QString::number(d);
                    const QString date = QStringLiteral("2024-03-0") + QString::number(1 + d % 9);
                    add({owner, cabinet, hanging, folder, document, QStringLiteral("YES"), date,
                         QStringLiteral("a comment, with a comma")});
                }
            }
        }
    }
    // Flushes the rows left over after the last full batch.
    if (rows > 0) {
        QStringList values;
        values.fill(placeholders, rows);
        ok = ok && db->execute(insert + values.join(QStringLiteral(", ")), params, &error);
    }
    return ok && db->commit(&error);
}

// Only the call to `timed` is measured. The journal clear and the owner's deletion before it run
// with timing paused.
void timeRounds(benchmark::State& state, bool (*timed)())
{
    // Holds the file engine for every round of the benchmark, the cleanup after them included.
    const EngineScope scope(Engine::File);
    EngineError error;
    for (auto _ : state) {
        state.PauseTiming();
        change_journal::clear();
        if (!clearImportOwner(&error)) {
            state.SkipWithError(qPrintable(error.description));
            // A failed setup skips the benchmark and stops its rounds.
            break;
        }
        state.ResumeTiming();
        if (!timed()) {
            state.SkipWithError("the import failed");
            break;
        }
    }
    // After the last round the owner is removed once more, untimed, with no error reported.
    change_journal::clear();
    clearImportOwner(nullptr);
}

} // namespace

void registerImportBenchmarks(const QString& programFolder)
{
    ImportContext& import = context();
    import.databasePath = QDir(programFolder).filePath(kDatabaseFileName);
    import.folder = std::make_unique<QTemporaryDir>();
    import.csvPath = import.folder->filePath(QStringLiteral("import.csv"));
    // If the CSV can't be written, no import benchmark is registered.
    if (!writeCsv(import.csvPath)) {
        return;
    }
    for (const auto& [name, timed] :
         {std::pair{"Import/csv_100000", &importFile}, std::pair{"Import/raw_insert_100000", &rawInsert},
          std::pair{"Import/raw_multirow_insert_100000", &rawMultiRowInsert}}) {
        // The init-capture copies the function pointer; a structured binding can't be captured
        // directly before C++20. Each benchmark runs three rounds, reported in milliseconds.
        benchmark::RegisterBenchmark(name, [timed = timed](benchmark::State& state) { timeRounds(state, timed); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }
}

} // namespace dossaro::bench
