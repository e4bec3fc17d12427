/*
 * Checks the PDF written for each shipped label report against where the report says it placed
 * each label. Each kind's labels are filled with numbered names plus one row of long names, and
 * the report starts at row 1, column 1. The PDF's words and page size are read back through
 * writtenPdfWords. Every word must fall inside a placement rectangle of its own page, and each
 * numbered name inside its own label's rectangle. A second test checks that writing into a folder
 * that does not exist fails with a message and creates nothing.
 */
#include "print/PrintKind.h"
#include "print/PrintedReport.h"
#include "print/ReportDefinition.h"
#include "support/PdfWords.h"
#include "support/TestProgramFolder.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace dossaro;
using namespace dossaro::test;

Q_DECLARE_METATYPE(dossaro::PrintKind)

namespace {

// Reads the kind's definition from the program files folder. On failure the error is dropped and a
// default-constructed definition is returned, so the caller's type check sees default values.
ReportDefinition shipped(PrintKind kind)
{
    ReportError error;
    const std::optional<ReportDefinition> definition =
        readReportDefinition(TestProgramFolder::programFilesFolder() + QLatin1Char('/') + reportFileName(kind), &error);
    return definition ? *definition : ReportDefinition{};
}

// The field printed in bold on the first line of each kind's label.
QString& ownName(RecordRow& row, PrintKind kind)
{
    // Returns a reference so the caller can overwrite the field in place. FileCabinetLabel, and
    // any kind not listed, falls to the cabinet field.
    switch (kind) {
    case PrintKind::DocumentLabel:
        return row.Document;
    case PrintKind::FileFolderLabel:
        return row.File_Folder;
    case PrintKind::HangingFolderLabel:
        return row.Hanging_Folder;
    default:
        return row.File_Cabinet;
    }
}

QString token(int i)
{
    // Zero-padded to four digits, so token(7) is "Q0007" and token(33) is "Q0033". The leading Q
    // is what lets labels() tell these generated names from the long row's names.
    return QStringLiteral("Q%1").arg(i, 4, 10, QLatin1Char('0'));
}

} // namespace

class TestLabelPdf : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void labels_data()
    {
        QTest::addColumn<PrintKind>("kind");
        // One data row per kind with underlying value 0 to 3, each named after the kind's report
        // file.
        for (int kind = 0; kind <= 3; ++kind) {
            QTest::newRow(qPrintable(reportFileName(static_cast<PrintKind>(kind)))) << static_cast<PrintKind>(kind);
        }
    }

    // Each label's name is found inside the label it was placed on, every word lies inside a label printed on
    // that page (none on the skipped ones, none spilling over an edge, long names included), and the pages are
    // US Letter.
    void labels()
    {
        QFETCH(PrintKind, kind);
        const ReportDefinition definition = shipped(kind);
        QCOMPARE(definition.type, ReportDefinition::Type::Labels);
        // The loop makes three rows more than a sheet holds, so the report runs onto a second
        // page.
        const int perSheet = definition.stock.rows * definition.stock.columns;
        QList<RecordRow> rows;
        for (int i = 0; i < perSheet + 3; ++i) {
            RecordRow row;
            row.File_Cabinet = QStringLiteral("Cabinet");
            row.Hanging_Folder = QStringLiteral("Hanging");
            row.File_Folder = QStringLiteral("Folder");
            row.Document = QStringLiteral("Document");
            ownName(row, kind) = token(i);
            rows << row;
        }
        // Names of the longest length, with and without blanks, and other fields just as long.
        RecordRow longRow;
        longRow.File_Cabinet = QStringLiteral("Cabinets Of The Eastern Storage Building");
        longRow.Hanging_Folder = QString(40, QLatin1Char('W'));
        longRow.File_Folder = QStringLiteral("Folder With A Rather Long Descriptive Nm");
        longRow.Document = QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
        // Inserting at index 2 shifts every later generated row by one. placement.row indexes this
        // final list, so names are read back through rows rather than worked out from a token
        // number.
        rows.insert(2, longRow);
        // Printing starts at row 1, column 1 of the first sheet, so the slots before it stay
        // empty. The check below that no word lies outside a used label covers those empty slots.
        const PrintedReport report(definition, rows, 1, 1, {});

        QList<PdfWord> words;
        QString pageSize;
        QString error;
        QVERIFY2(writtenPdfWords(report, &words, &error, &pageSize), qPrintable(error));
        // US Letter in points: 8.5 x 72 = 612 across by 11 x 72 = 792 down.
        QCOMPARE(pageSize, QStringLiteral("612.000000x792.000000"));

        // Half a point of give around each label rectangle, for glyph boxes that touch its edge.
        const double slack = 0.5;
        for (int page = 0; page < report.pageCount(); ++page) {
            const QList<PrintedReport::LabelPlacement> placements = report.labelPlacements(page);
            for (const PrintedReport::LabelPlacement& placement : placements) {
                const QString name = ownName(rows[placement.row], kind);
                // Only generated names are matched as a single word; the long row's names may wrap
                // into several words.
                if (!name.startsWith(QLatin1Char('Q'))) {
                    continue;
                }
                bool found = false;
                for (const PdfWord& word : std::as_const(words)) {
                    // Every occurrence on the page must lie inside this label, so a name that is
                    // also printed somewhere else fails.
                    if (word.page == page && word.text == name) {
                        QVERIFY2(placement.rect.adjusted(-slack, -slack, slack, slack).contains(word.box),
                                 qPrintable(name));
                        found = true;
                    }
                }
                QVERIFY2(found, qPrintable(name + QStringLiteral(" not printed")));
            }
            for (const PdfWord& word : std::as_const(words)) {
                if (word.page != page) {
                    continue;
                }
                // A word outside every placement of its page would sit on a skipped label, in a
                // gap, or past a label's edge.
                const bool onALabel = std::any_of(
                    placements.cbegin(), placements.cend(), [&word, slack](const PrintedReport::LabelPlacement& p) {
                        return p.rect.adjusted(-slack, -slack, slack, slack).contains(word.box);
                    });
                QVERIFY2(
                    onALabel,
                    qPrintable(
                        QStringLiteral("\"%1\" on page %2 lies on no printed label").arg(word.text).arg(page + 1)));
            }
        }
        // A long name with blanks wraps onto more lines of its label rather than being cut short.
        const QString longName = ownName(longRow, kind);
        // Only the cabinet and file folder long names contain blanks. The two all-W names have
        // none and are covered only by the containment checks above.
        if (longName.contains(QLatin1Char(' '))) {
            // The long row sits at index 2, which falls on the first page, so each part is looked
            // for on page 0.
            for (const QString& part : longName.split(QLatin1Char(' '))) {
                QVERIFY2(std::any_of(words.cbegin(), words.cend(),
                                     [&part](const PdfWord& word) { return word.page == 0 && word.text == part; }),
                         qPrintable(part + QStringLiteral(" cut off")));
            }
        }
        // One more than the highest page any word is on. Matching pageCount means the last page
        // carries text.
        const qsizetype pages = std::max_element(words.cbegin(), words.cend(),
                                                 [](const PdfWord& a, const PdfWord& b) { return a.page < b.page; })
                                    ->page +
                                1;
        QCOMPARE(pages, report.pageCount());
    }

    void unwritablePdf()
    {
        // A single empty row starting at the first label is enough to give the report a page to
        // write.
        const PrintedReport report(shipped(PrintKind::DocumentLabel), {RecordRow{}}, 0, 0, {});
        QTemporaryDir dir;
        QString error;
        // The parent folder is never created, so the write fails. It must say why and leave no
        // folder behind.
        QVERIFY(!report.writePdf(dir.filePath(QStringLiteral("missing/labels.pdf")), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("missing"))));
    }
};

QTEST_MAIN(TestLabelPdf)
#include "TestLabelPdf.moc"
