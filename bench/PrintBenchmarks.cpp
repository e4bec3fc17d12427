/*
 * Generates a temporary program folder whose data file holds a 47 000-row file folder for the
 * document index and 10 000 marked rows for labels. It then times reading, laying out and writing
 * PDFs from it, each beside a raw query returning the same rows. Two further benchmarks build
 * their rows in memory and paint a single page into an in-memory PDF, so they need no data file.
 * registerPrintBenchmarks must run makeFolder before the benchmarks that open g_folder are
 * registered. When generation fails, only the two in-memory benchmarks are registered.
 */
#include "PrintBenchmarks.h"

#include "db/Database.h"
#include "db/NameEncoding.h"
#include "db/PrintReads.h"
#include "print/PrintKind.h"
#include "print/PrintedReport.h"
#include "print/ReportDefinition.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace dossaro::bench {

namespace {

constexpr int kLabels = 10000;
// The document index report prints 47 rows a page.
constexpr int kReportPages = 1000;
// 47 rows × 1 000 pages = 47 000 rows in the report's file folder.
constexpr int kReportRows = 47 * kReportPages;

// Set only after makeFolder commits every row; openBenchDatabase builds its path from it.
QString g_folder;

// The owner, cabinet, hanging and file folder names contain an accent, an apostrophe, an ampersand
// and brackets, so the rows pass through EncodeName with such characters.
RecordData reportFolder()
{
    RecordData folder;
    folder.Folder_Owner = QStringLiteral("Siobhán O'Connor");
    folder.File_Cabinet = QStringLiteral("Taxes & Returns");
    folder.Hanging_Folder = QStringLiteral("Bank Statements");
    folder.File_Folder = QStringLiteral("Everything [2020]");
    folder.Level = Level::FileFolder;
    return folder;
}

// One owner: the report's file folder with its documents, and a second folder of documents marked for labels.
bool makeFolder(QString* error)
{
    const QDir folder(QDir::temp().filePath(QStringLiteral("dossaro-bench-print")));
    const QDir shipped(QStringLiteral(DOSSARO_TEMPLATE_DIR));
    const QString database = folder.filePath(QStringLiteral("Dossaros.mdb"));
    if (!QDir().mkpath(folder.path())) {
        *error = QStringLiteral("cannot make ") + folder.path();
        return false;
    }
    // Any earlier copy is removed first because QFile::copy does not overwrite an existing file.
    // The copies are then made owner read-write so the inserts below can write to them.
    for (const QString& name : {QStringLiteral("Dossaros.mdb"), QStringLiteral("Dossaros.mdw")}) {
        QFile::remove(folder.filePath(name));
        if (!QFile::copy(shipped.filePath(name), folder.filePath(name))) {
            *error = QStringLiteral("cannot copy ") + name;
            return false;
        }
        QFile::setPermissions(folder.filePath(name), QFile::ReadOwner | QFile::WriteOwner);
    }
    EngineError engineError;
    auto db = Database::openFile(database, false, false, &engineError);
    if (!db || !db->begin(&engineError)) {
        *error = engineError.description;
        return false;
    }
    const RecordData report = reportFolder();
    const QString insert = QStringLiteral(
        "INSERT INTO Records (Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder, Document, Active_Document,"
        " Document_Date, Comments, Record_Marked) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // Builds varied rows from the index i. Every third row is a statement and the others receipts,
    // numbered 100000 + i. Every fourth row is "NO". Dates run over 366 days from 1 January 2020.
    // There are 97 distinct comments. For i = 12 this gives "Statement no. 100012", "NO" and 13
    // January 2020.
    auto add = [&](const QString& fileFolder, int i, bool marked) {
        const QString document =
            (i % 3 == 0 ? QStringLiteral("Statement no. ") : QStringLiteral("Receipt – Électricité ")) +
            QString::number(100000 + i);
        return db->execute(
            insert,
            {EncodeName(report.Folder_Owner), EncodeName(report.File_Cabinet), EncodeName(report.Hanging_Folder),
             EncodeName(fileFolder), EncodeName(document), i % 4 == 0 ? QStringLiteral("NO") : QStringLiteral("YES"),
             QDate(2020, 1, 1).addDays(i % 366),
             EncodeName(QStringLiteral("paid by transfer, O'Neil's account #%1").arg(i % 97)), marked ? 1 : 0},
            &engineError);
    };
    // All 57 000 inserts share the one transaction begun above and are committed together; any
    // failed insert returns before the commit.
    for (int i = 0; i < kReportRows; ++i) {
        if (!add(report.File_Folder, i, false)) {
            *error = engineError.description;
            return false;
        }
    }
    for (int i = 0; i < kLabels; ++i) {
        // i / 100 spreads the 10 000 marked rows over folders "Labels 0" to "Labels 99", with 100
        // documents each.
        if (!add(QStringLiteral("Labels %1").arg(i / 100), i, true)) {
            *error = engineError.description;
            return false;
        }
    }
    if (!db->commit(&engineError)) {
        *error = engineError.description;
        return false;
    }
    g_folder = folder.path();
    return true;
}

std::unique_ptr<Database> openBenchDatabase(benchmark::State& state)
{
    EngineError error;
    auto db = Database::openFile(QDir(g_folder).filePath(QStringLiteral("Dossaros.mdb")), false, true, &error);
    if (!db) {
        state.SkipWithError(qPrintable(error.description));
    }
    return db;
}

// Reads the rows, lays them out and writes the PDF, as the print window's PDF export does.
void printToPdf(benchmark::State& state, int kind, PrintRange range)
{
    auto db = openBenchDatabase(state);
    if (!db) {
        return;
    }
    ReportError reportError;
    const auto definition = readReportDefinition(
        QStringLiteral(DOSSARO_PROGRAM_DIR "/") + reportFileName(static_cast<PrintKind>(kind)), &reportError);
    if (!definition) {
        state.SkipWithError(qPrintable(reportErrorMessage(reportError)));
        return;
    }
    // One PDF per kind, overwritten each round; its size after the last round becomes pdf_MB.
    const QString pdf = QDir(g_folder).filePath(QStringLiteral("kind%1.pdf").arg(kind));
    int pages = 0;
    qsizetype rows = 0;
    for (auto _ : state) {
        QList<RecordRow> printRows;
        EngineError error;
        // The rows are read again inside the timed loop, so each round measures the read as well
        // as the layout and the writing.
        if (!readPrintRows(*db, kind, range, reportFolder(), &printRows, &error)) {
            state.SkipWithError(qPrintable(error.description));
            break;
        }
        rows = printRows.size();
        // printRows is moved in because it is rebuilt every round.
        const PrintedReport report(*definition, std::move(printRows), 2, 1,
                                   ReportTexts{QString(), QString(), QDate(2026, 12, 12)});
        QString message;
        if (!report.writePdf(pdf, &message)) {
            state.SkipWithError(qPrintable(message));
            break;
        }
        // rows and pages keep the last round's values for the counters below.
        pages = report.pageCount();
    }
    state.counters["rows"] = double(rows);
    state.counters["pages"] = double(pages);
    state.counters["pdf_MB"] = double(QFileInfo(pdf).size()) / 1e6;
}

// Paints page `page` into a PDF held in memory, as printing and the PDF export paint it.
void paintToPdf(const PrintedReport& report, int page)
{
    // The buffer is discarded on return, so only painting and PDF encoding are measured, without
    // file output.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(1200);
    writer.setPageLayout(QPageLayout(QPageSize(report.pageSize(), QPageSize::Point), QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0), QPageLayout::Point));
    QPainter painter(&writer);
    // Scales by 1200/72 so the report paints in points. A 612-point page width becomes 10 200
    // device units.
    painter.scale(1200 / 72.0, 1200 / 72.0);
    report.paintPage(painter, page);
}

// A document index whose one comment is 100 000 characters without a blank, among ordinary rows: laid out and
// its first page painted.
void longComment(benchmark::State& state)
{
    ReportError reportError;
    const auto definition = readReportDefinition(
        QStringLiteral(DOSSARO_PROGRAM_DIR "/") + reportFileName(PrintKind::DocumentIndexReport), &reportError);
    if (!definition) {
        state.SkipWithError(qPrintable(reportErrorMessage(reportError)));
        return;
    }
    const RecordData folder = reportFolder();
    QList<RecordRow> rows;
    for (int i = 0; i < 20; ++i) {
        RecordRow row{{folder.Folder_Owner, folder.File_Cabinet, folder.Hanging_Folder, folder.File_Folder,
                       QStringLiteral("Statement %1").arg(i)},
                      QStringLiteral("YES"),
                      QDate(2020, 1, 1),
                      QStringLiteral("paid by transfer")};
        // Only row 3 of the 20 gets the 100 000-character comment; the others keep the short one,
        // so layout has to break one unbroken word among ordinary rows.
        if (i == 3) {
            row.Comments = QString(100000, QLatin1Char('x'));
        }
        rows << row;
    }
    for (auto _ : state) {
        // The report is constructed inside the loop, so each round measures layout plus painting
        // of page 0.
        const PrintedReport report(*definition, rows, 0, 0, ReportTexts{QString(), QString(), QDate(2026, 12, 12)});
        paintToPdf(report, 0);
    }
}

// The fullest label page a definition may ask for: 400 labels of 12 lines of 200 characters each.
void labelPageAtTheBounds(benchmark::State& state)
{
    ReportDefinition definition;
    definition.type = ReportDefinition::Type::Labels;
    LabelStock& stock = definition.stock;
    stock.pageSize = QSizeF(612, 792);
    // 20 × 20 = 400 labels, each 28.8 × 36 points. The pitch equals the label size, so the labels
    // touch. The grid spans 576 × 720 points from the origin (18, 36), ending at 594 × 756 within
    // the 612 × 792 page.
    stock.columns = 20;
    stock.rows = 20;
    stock.labelSize = QSizeF(0.4 * 72, 0.5 * 72);
    stock.pitch = stock.labelSize;
    stock.origin = QPointF(18, 36);
    const QString line = QStringLiteral("{Document} {File_Folder} {Hanging_Folder} {File_Cabinet} ").repeated(3);
    for (int i = 0; i < 12; ++i) {
        definition.labelLines << line.left(200);
    }
    definition.boldLines = 12;
    QList<RecordRow> rows;
    for (int i = 0; i < 400; ++i) {
        rows << RecordRow{{QString(), QStringLiteral("Cabinet of records %1").arg(i),
                           QStringLiteral("Hanging folder %1").arg(i), QStringLiteral("File folder %1").arg(i),
                           QStringLiteral("Receipt – Électricité %1").arg(i)},
                          QString(),
                          QDate(),
                          QString()};
    }
    // Built once outside the loop, so the rounds time painting of page 0 alone.
    const PrintedReport report(definition, rows, 0, 0, {});
    for (auto _ : state) {
        paintToPdf(report, 0);
    }
}

// The same statement stepped through, every column touched.
void rawQuery(benchmark::State& state, const QString& sql, const QVariantList& params)
{
    auto db = openBenchDatabase(state);
    if (!db) {
        return;
    }
    qint64 rows = 0;
    for (auto _ : state) {
        EngineError error;
        Query query = db->query(sql, params, &error);
        rows = 0;
        while (query.next()) {
            // Every column of every row is read as UTF-8, and DoNotOptimize keeps the read from
            // being dropped, to match the work the print path does with its rows.
            for (int column = 0; column < query.columnCount(); ++column) {
                benchmark::DoNotOptimize(query.utf8(column).data());
            }
            ++rows;
        }
    }
    // Only the last round's row count is reported.
    state.counters["rows"] = double(rows);
}

} // namespace

void registerPrintBenchmarks()
{
    const auto ms = benchmark::kMillisecond;
    // These two need no generated data, so they are registered before makeFolder and survive its
    // failure.
    benchmark::RegisterBenchmark("Print/document_index_comment_100000_characters", longComment)->Unit(ms);
    benchmark::RegisterBenchmark("Print/label_page_400_labels_12_lines", labelPageAtTheBounds)->Unit(ms);
    QString error;
    std::fprintf(stderr, "Generating the printing rows ...\n");
    // When generation fails, the four benchmarks that open g_folder are not registered.
    if (!makeFolder(&error)) {
        std::fprintf(stderr, "dossaro_bench: printing rows: %s\n", qPrintable(error));
        return;
    }
    benchmark::RegisterBenchmark("Print/labels_10000_pdf", printToPdf, 0, PrintRange::Marked)->Unit(ms);
    // DISTINCT over the four label fields of the marked rows, the same rows the marked-range label
    // print reads.
    benchmark::RegisterBenchmark(
        "Print/labels_raw_query", rawQuery,
        QStringLiteral("SELECT DISTINCT Document, File_Folder, Hanging_Folder, File_Cabinet FROM Records"
                       " WHERE Record_Marked = 1"),
        QVariantList{})
        ->Unit(ms);
    const RecordData folder = reportFolder();
    benchmark::RegisterBenchmark("Print/document_index_1000_pages_pdf", printToPdf, 7, PrintRange::All)->Unit(ms);
    // The names are encoded as stored. Rows without a document are excluded, and the rest are
    // ordered by document name like the index report.
    benchmark::RegisterBenchmark(
        "Print/document_index_raw_query", rawQuery,
        QStringLiteral("SELECT Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder, Document, Comments FROM Records"
                       " WHERE Folder_Owner = ? AND File_Cabinet = ? AND Hanging_Folder = ? AND File_Folder = ?"
                       " AND Document IS NOT NULL ORDER BY Document"),
        QVariantList{EncodeName(folder.Folder_Owner), EncodeName(folder.File_Cabinet),
                     EncodeName(folder.Hanging_Folder), EncodeName(folder.File_Folder)})
        ->Unit(ms);
}

} // namespace dossaro::bench
