// Times the explorer on a generated filing system and prints one line per figure with its ratio to the
// raw query or walk that returns the same rows. The number of documents comes from --rows=N or
// DOSSARO_BENCH_ROWS (default 1,000,000); Google Benchmark's own flags work as usual. When DOSSARO_BENCH_SERVER names
// the folder of a running test server (scripts/pg-test-server.sh), the same rows are loaded there and the tree fill,
// document list, Find and paste are timed on the server too, beside their raw queries on the server.

#include "BackupBenchmarks.h"
#include "BenchData.h"
#include "BenchServer.h"
#include "ExplorerBenchmarks.h"
#include "FindBenchmarks.h"
#include "ImportBenchmarks.h"
#include "LatencyBenchmarks.h"
#include "PasteBenchmarks.h"
#include "PrintBenchmarks.h"
#include "StartBenchmarks.h"
#include "SummaryReporter.h"
#include "UndoBenchmarks.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace {

// Used when neither DOSSARO_BENCH_ROWS nor a --rows= argument is given.
constexpr qint64 kDefaultDocuments = 1000000;

// Takes --rows=N out of the arguments, so that neither Google Benchmark nor Qt sees it.
qint64 takeRowCount(int* argc, char** argv)
{
    // The environment sets the start value and any --rows= argument overrides it. toLongLong
    // yields 0 for text that is not a number, which main then refuses, while std::stoll throws on
    // such an argument.
    qint64 rows = qEnvironmentVariableIsSet("DOSSARO_BENCH_ROWS")
                      ? qEnvironmentVariable("DOSSARO_BENCH_ROWS").toLongLong()
                      : kDefaultDocuments;
    // Kept arguments move down over each removed --rows= and keep their order; the program name
    // stays first.
    int kept = 0;
    for (int i = 0; i < *argc; ++i) {
        if (std::strncmp(argv[i], "--rows=", 7) == 0) {
            // With repeats the last one wins: --rows=10 --rows=500 gives 500.
            rows = std::stoll(argv[i] + 7);
        } else {
            argv[kept++] = argv[i];
        }
    }
    *argc = kept;
    return rows;
}

std::string groupedNumber(qint64 value)
{
    const std::string digits = std::to_string(value);
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A blank goes before each digit that starts a group of three counted from the right.
        // 1000000 has 7 digits, so blanks fall before indexes 1 and 4, giving 1 000 000.
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            grouped += ' ';
        }
        grouped += digits[i];
    }
    return grouped;
}

// Each entry holds a label, the measured benchmark, the baseline's label and the baseline
// benchmark. The names must equal the registered names exactly: a name that never reported is
// treated as filtered out, and its line is silently left out of the summary.
const std::vector<dossaro::bench::Figure>& figures()
{
    // Built once on the first call; the order here is the order of the summary lines. One
    // benchmark can be the baseline of several lines, and the last line divides the server's tree
    // fill by the file's.
    static const std::vector<dossaro::bench::Figure> list = {
        {"PopulateTree (one query)", "PopulateTree/one_query", "raw paths query", "PopulateTree/raw_paths_query"},
        {"PopulateTree from every row (reference)", "PopulateTree/every_row", "raw query", "PopulateTree/raw_query"},
        {"PopulateTree, paths / every row", "PopulateTree/one_query", "every row", "PopulateTree/every_row"},
        {"Check: tree from paths = from every row", "PopulateTree/check_same_tree", "every row",
         "PopulateTree/every_row"},
        {"PopulateTree (per parent)", "PopulateTree/per_parent", "vs one query", "PopulateTree/one_query"},
        {"Tree query, DISTINCT paths (raw)", "TreeQuery/distinct_paths", "raw query", "PopulateTree/raw_query"},
        {"Tree query, container rows only (raw)", "TreeQuery/container_rows", "raw query", "PopulateTree/raw_query"},
        {"ShowDocuments (fetch + list model)", "ShowDocuments/fetch_and_model", "raw query", "ShowDocuments/raw_query"},
        {"ShowDocuments (open + fetch + model)", "ShowDocuments/open_fetch_and_model", "raw open + query",
         "ShowDocuments/raw_open_and_query"},
        {"Open database (login check, warm)", "OpenDatabase/login_check", "raw open", "OpenDatabase/raw_open"},
        {"Tree view expandAll + layout", "TreeView/expand_all", "model walk", "TreeModel/walk_every_index"},
        {"Tree view expandAll, uniform heights", "TreeView/expand_all_uniform_heights", "model walk",
         "TreeModel/walk_every_index"},
        {"Tree model walk (every index)", "TreeModel/walk_every_index", "node tree walk", "NodeTree/walk"},
        {"Find Document", "Find/Document", "raw LIKE scan", "Find/Document_raw_like"},
        {"Find File Folder", "Find/FileFolder", "raw LIKE scan", "Find/FileFolder_raw_like"},
        {"Find Hanging Folder", "Find/HangingFolder", "raw LIKE scan", "Find/HangingFolder_raw_like"},
        {"Find File Cabinet", "Find/FileCabinet", "raw LIKE scan", "Find/FileCabinet_raw_like"},
        {"Find Comments in Documents", "Find/Comments", "raw LIKE scan", "Find/Comments_raw_like"},
        {"Find results list, 10 000 hits", "FindResults/fill_10000", "standard item model",
         "FindResults/item_model_10000"},
        {"Find delete, 10 000 selected rows", "FindResults/delete_10000", "raw DELETE", "FindResults/delete_10000_raw"},
        {"Paste, copied hanging folder", "Paste/copy_hanging_folder", "raw INSERT SELECT",
         "Paste/copy_hanging_folder_raw"},
        {"Paste recorded for Undo", "Undo/paste_recorded", "unrecorded", "Undo/paste_unrecorded"},
        {"Undo of that paste", "Undo/undo_of_paste", "the paste", "Undo/paste_unrecorded"},
        {"Delete of the pasted folder, recorded", "Undo/delete_recorded", "unrecorded", "Undo/delete_unrecorded"},
        {"Undo of that delete", "Undo/undo_of_delete", "the delete", "Undo/delete_unrecorded"},
        {"Document labels, 10 000 to PDF", "Print/labels_10000_pdf", "raw query", "Print/labels_raw_query"},
        {"Document index, 1 000 pages to PDF", "Print/document_index_1000_pages_pdf", "raw query",
         "Print/document_index_raw_query"},
        {"Document index, one 100 000-character comment", "Print/document_index_comment_100000_characters", "raw query",
         "Print/document_index_raw_query"},
        {"Import 100 000 documents from CSV (recorded for Undo)", "Import/csv_100000", "raw INSERTs of 1 000 rows",
         "Import/raw_multirow_insert_100000"},
        {"Automatic backup at exit", "Backup/automatic", "raw file copy", "Backup/raw_copy"},
        {"Start, splash closed to tree painted", "Start/splash_to_tree", "raw paths query",
         "PopulateTree/raw_paths_query"},
        {"Backup snapshot, no check", "Backup/snapshot", "raw file copy", "Backup/raw_copy"},
        {"PopulateTree from every row [server]", "Server/PopulateTree/every_row", "raw query",
         "Server/PopulateTree/raw_query"},
        {"Check: tree from paths = every row [server]", "Server/PopulateTree/check_same_tree", "every row",
         "Server/PopulateTree/every_row"},
        {"PopulateTree (one query) [server]", "Server/PopulateTree/one_query", "raw paths query",
         "Server/PopulateTree/raw_paths_query"},
        {"ShowDocuments (fetch + model) [server]", "Server/ShowDocuments/fetch_and_model", "raw query",
         "Server/ShowDocuments/raw_query"},
        {"Find Document [server]", "Server/Find/Document", "raw ILIKE scan", "Server/Find/Document_raw_like"},
        {"Find File Folder [server]", "Server/Find/FileFolder", "raw ILIKE scan", "Server/Find/FileFolder_raw_like"},
        {"Find Hanging Folder [server]", "Server/Find/HangingFolder", "raw ILIKE scan",
         "Server/Find/HangingFolder_raw_like"},
        {"Find File Cabinet [server]", "Server/Find/FileCabinet", "raw ILIKE scan", "Server/Find/FileCabinet_raw_like"},
        {"Find Comments in Documents [server]", "Server/Find/Comments", "raw ILIKE scan",
         "Server/Find/Comments_raw_like"},
        {"Paste, copied hanging folder [server]", "Server/Paste/copy_hanging_folder", "raw INSERT SELECT",
         "Server/Paste/copy_hanging_folder_raw"},
        {"Paste recorded for Undo [server]", "Server/Undo/paste_recorded", "unrecorded",
         "Server/Undo/paste_unrecorded"},
        {"Undo of that paste [server]", "Server/Undo/undo_of_paste", "the paste", "Server/Undo/paste_unrecorded"},
        {"Delete of the pasted folder, recorded [server]", "Server/Undo/delete_recorded", "unrecorded",
         "Server/Undo/delete_unrecorded"},
        {"Undo of that delete [server]", "Server/Undo/undo_of_delete", "the delete", "Server/Undo/delete_unrecorded"},
        {"tree fill server / file", "Server/PopulateTree/one_query", "file", "PopulateTree/one_query"},
    };
    return list;
}

} // namespace

int main(int argc, char** argv)
{
    // Taken out first, so only the remaining arguments reach Initialize and QApplication. Exit
    // code 2 marks a bad row count, apart from 1 for a failed setup or figure.
    const qint64 documents = takeRowCount(&argc, argv);
    if (documents <= 0) {
        std::fprintf(stderr, "dossaro_bench: the number of rows must be positive\n");
        return 2;
    }
    // Initialize removes the flags it knows from argv and lowers argc, so Qt receives what is
    // left.
    benchmark::Initialize(&argc, argv);
    // This must be set before QApplication is built; the offscreen platform lets the widget
    // benchmarks run with no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const auto shape = dossaro::bench::FilingShape::forDocuments(documents);
    QString error;
    // An empty path means the folder could not be prepared, and error then holds the reason.
    const QString folder = dossaro::bench::benchProgramFolder(shape, &error);
    if (folder.isEmpty()) {
        std::fprintf(stderr, "dossaro_bench: %s\n", qPrintable(error));
        return 1;
    }
    // Every open goes through the program folder and the settings, as in the program.
    qputenv("DOSSARO_HOME", QFile::encodeName(folder));
    // The settings file is one inside the benchmark folder, beside its data files.
    qputenv("DOSSARO_SETTINGS", QFile::encodeName(QDir(folder).filePath(QStringLiteral("bench-settings.ini"))));
    const QString server = qEnvironmentVariable("DOSSARO_BENCH_SERVER");
    // The server is loaded before anything registers, because registration checks benchServer()
    // (registerUndoBenchmarks does) to decide whether to add server variants. A failed load ends
    // the run with code 1.
    if (!server.isEmpty()) {
        error =
            dossaro::bench::loadServerDatabase(server, shape, QDir(folder).filePath(QStringLiteral("Dossaros.mdb")));
        if (!error.isEmpty()) {
            std::fprintf(stderr, "dossaro_bench: the server database: %s\n", qPrintable(error));
            return 1;
        }
    }
    // Registering only adds benchmarks; none of them runs until RunSpecifiedBenchmarks.
    dossaro::bench::registerCompactBenchmarks(folder);
    dossaro::bench::registerExplorerBenchmarks(shape, folder);
    dossaro::bench::registerFindBenchmarks(folder);
    dossaro::bench::registerPasteBenchmarks(shape, folder);
    dossaro::bench::registerUndoBenchmarks(shape, folder);
    dossaro::bench::registerImportBenchmarks(folder);
    dossaro::bench::registerPrintBenchmarks();
    dossaro::bench::registerBackupBenchmarks(folder);
    dossaro::bench::registerLatencyBenchmarks(shape, folder);
    dossaro::bench::registerStartBenchmarks(folder);

    dossaro::bench::SummaryReporter reporter;
    // Both the console table and errors go to stderr, so stdout carries only the heading, the
    // summary and the latency table.
    reporter.SetOutputStream(&std::cerr);
    reporter.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Runs once every benchmark has finished and Google Benchmark has shut down.
    dossaro::bench::removeLatencyOwner();

    // The heading gives the generated shape's sizes, so figures from runs of different sizes can
    // be told apart.
    std::cout << "Dossaro explorer, " << groupedNumber(shape.documents) << " documents + "
              << groupedNumber(shape.containerRows()) << " container rows\n";
    // Only the summary's result decides the exit code; failures in the latency table do not change
    // it.
    const bool complete = reporter.printSummary(std::cout, figures());
    std::cout << "\nLatency of the user commands on the file (and Find on the server), each beside its floor:\n\n";
    reporter.printLatencyTable(std::cout, dossaro::bench::latencyLines(shape));
    // The run ends with 1 when any printed summary line failed; filtered lines leave it at 0.
    return complete ? 0 : 1;
}
