#include "print/PrintKind.h"
#include "print/PrintedReport.h"
#include "print/ReportDefinition.h"
#include "support/PdfWords.h"
#include "support/TestProgramFolder.h"

#include <QTemporaryDir>
#include <QTest>

using namespace dossaro;
using namespace dossaro::test;

Q_DECLARE_METATYPE(dossaro::PrintKind)

namespace {

using Line = PrintedReport::ReportLine;

ReportDefinition shipped(PrintKind kind)
{
    ReportError error;
    const std::optional<ReportDefinition> definition =
        readReportDefinition(TestProgramFolder::programFilesFolder() + QLatin1Char('/') + reportFileName(kind), &error);
    return definition ? *definition : ReportDefinition{};
}

// A cabinet index: `groups` cabinets, each with its own row and `perGroup` documents below it.
QList<PrintRow> cabinetRows(int groups, int perGroup)
{
    QList<PrintRow> rows;
    for (int g = 0; g < groups; ++g) {
        PrintRow own;
        own.Folder_Owner = QStringLiteral("Owner");
        own.File_Cabinet = QStringLiteral("Cab%1").arg(g);
        rows << own;
        for (int i = 0; i < perGroup; ++i) {
            PrintRow row = own;
            row.Hanging_Folder = QStringLiteral("H%1").arg(g);
            row.File_Folder = QStringLiteral("F%1").arg(g);
            row.Document = QStringLiteral("G%1D%2").arg(g).arg(i);
            row.Comments = QStringLiteral("note");
            rows << row;
        }
    }
    return rows;
}

QString textOfPage(const QList<PdfWord>& words, int page)
{
    QStringList texts;
    for (const PdfWord& word : words) {
        if (word.page == page) {
            texts << word.text;
        }
    }
    return texts.join(QLatin1Char(' '));
}

// The box of the one word `text` on `page`; a null box when it is not there exactly once.
QRectF boxOf(const QList<PdfWord>& words, int page, const QString& text)
{
    QRectF box;
    int found = 0;
    for (const PdfWord& word : words) {
        if (word.page == page && word.text == text) {
            box = word.box;
            ++found;
        }
    }
    return found == 1 ? box : QRectF();
}

} // namespace

class TestReportPages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every row shown once, in order, across the pages; each group opens with its heading, a group heading never
    // ends a page, and a page that starts inside a group repeats the group's heading as continued.
    void groupedPagination()
    {
        const ReportDefinition definition = shipped(PrintKind::FileCabinetReport);
        QCOMPARE(definition.groupField, QStringLiteral("File_Cabinet"));
        const QList<PrintRow> rows = cabinetRows(7, 23);
        const PrintedReport report(definition, rows, 0, 0, {});
        QVERIFY(report.pageCount() >= 3);

        QList<int> shown;
        int capacity = 0;
        for (int page = 0; page < report.pageCount(); ++page) {
            const QList<Line> lines = report.reportLines(page);
            QVERIFY(!lines.isEmpty());
            capacity = std::max(capacity, static_cast<int>(lines.size()));
            QVERIFY2(lines.last().kind == Line::Kind::Row, qPrintable(QStringLiteral("page %1").arg(page + 1)));
            for (int i = 0; i < lines.size(); ++i) {
                const Line& line = lines[i];
                if (line.kind == Line::Kind::Row) {
                    shown << line.row;
                    continue;
                }
                QCOMPARE(line.continued,
                         i == 0 && !shown.isEmpty() && rows[line.row].File_Cabinet == rows[shown.last()].File_Cabinet);
                // The heading names the group of the rows under it.
                if (i + 1 < lines.size()) {
                    QCOMPARE(rows[lines[i + 1].row].File_Cabinet, rows[line.row].File_Cabinet);
                }
            }
        }
        // The cabinets' own rows are their headings; every document row is shown once, in order.
        QList<int> documents;
        for (int i = 0; i < rows.size(); ++i) {
            if (!rows[i].Document.isEmpty()) {
                documents << i;
            }
        }
        QCOMPARE(shown, documents);
        // Pages are filled: all but the last are within a line of full.
        for (int page = 0; page + 1 < report.pageCount(); ++page) {
            QVERIFY(report.reportLines(page).size() >= capacity - 1);
        }
    }

    // The same pages in a PDF: title, print date, the report texts, the column headings and "Page n of N" on
    // every page, and each row's text on the page the pagination put it on.
    void reportPdf()
    {
        const ReportDefinition definition = shipped(PrintKind::DocumentIndexReport);
        QList<PrintRow> rows;
        for (int i = 0; i < 130; ++i) {
            PrintRow row;
            row.Folder_Owner = QStringLiteral("Ann");
            row.File_Cabinet = QStringLiteral("Home");
            row.Hanging_Folder = QStringLiteral("Taxes");
            row.File_Folder = QStringLiteral("Y2020");
            row.Document = QStringLiteral("Doc%1").arg(i, 3, 10, QLatin1Char('0'));
            row.Comments = QStringLiteral("C%1").arg(i);
            rows << row;
        }
        const ReportTexts texts{QStringLiteral("Owner's copy"), QStringLiteral("Document = Doc*"), QDate(2026, 12, 4)};
        const PrintedReport report(definition, rows, 0, 0, texts);
        QVERIFY(report.pageCount() >= 3);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("report.pdf"));
        QString error;
        QVERIFY2(report.writePdf(path, &error), qPrintable(error));
        QList<PdfWord> words;
        QVERIFY(readPdfWords(path, &words));

        const int pages = report.pageCount();
        for (int page = 0; page < pages; ++page) {
            const QString text = textOfPage(words, page);
            for (const QString& expected :
                 {QStringLiteral("Document Index Report"), QStringLiteral("Printed 12/04/2026"),
                  QStringLiteral("Folder Owner: Ann"), QStringLiteral("File Folder: Y2020"),
                  QStringLiteral("Owner's copy"), QStringLiteral("Document = Doc*"),
                  QStringLiteral("Document Comments"), QStringLiteral("Page %1 of %2").arg(page + 1).arg(pages)}) {
                QVERIFY2(text.contains(expected),
                         qPrintable(QStringLiteral("page %1 lacks \"%2\"").arg(page + 1).arg(expected)));
            }
            // Each row's document and comments on one line of this page, in their columns.
            for (const Line& line : report.reportLines(page)) {
                const QRectF document = boxOf(words, page, rows[line.row].Document);
                const QRectF comments = boxOf(words, page, rows[line.row].Comments);
                QVERIFY2(!document.isNull() && !comments.isNull(), qPrintable(rows[line.row].Document));
                QVERIFY(qAbs(document.top() - comments.top()) < 0.5);
                QVERIFY(comments.left() > document.right());
            }
        }
        // The margins: nothing within a quarter inch of the paper's edge.
        for (const PdfWord& word : std::as_const(words)) {
            QVERIFY2(QRectF(17.5, 17.5, 612 - 35, 792 - 35).contains(word.box), qPrintable(word.text));
        }
        // The column headings stand above every row of their page.
        for (int page = 0; page < pages; ++page) {
            double headingBottom = 0;
            double firstRowTop = 1000;
            for (const PdfWord& word : std::as_const(words)) {
                if (word.page != page) {
                    continue;
                }
                if (word.text == QLatin1String("Comments")) {
                    headingBottom = std::max(headingBottom, word.box.bottom());
                }
                if (word.text.startsWith(QLatin1String("Doc0")) || word.text.startsWith(QLatin1String("Doc1"))) {
                    firstRowTop = std::min(firstRowTop, word.box.top());
                }
            }
            QVERIFY(headingBottom > 0);
            QVERIFY(headingBottom <= firstRowTop);
        }
    }

    void reportKinds_data()
    {
        QTest::addColumn<PrintKind>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("groupHeading");
        QTest::addColumn<QString>("firstColumn");
        QTest::newRow("cabinets") << PrintKind::FileCabinetReport << QStringLiteral("File Cabinet Index Report")
                                  << QStringLiteral("File Cabinet: Cab1") << QStringLiteral("H1");
        QTest::newRow("hanging folders") << PrintKind::HangingFolderReport
                                         << QStringLiteral("Hanging Folder Index Report")
                                         << QStringLiteral("Hanging Folder: H1") << QStringLiteral("F1");
        QTest::newRow("file folders") << PrintKind::FileFolderReport << QStringLiteral("File Folder Index Report")
                                      << QStringLiteral("File Folder: F1") << QStringLiteral("G1D0");
        QTest::newRow("documents") << PrintKind::DocumentIndexReport << QStringLiteral("Document Index Report")
                                   << QString() << QStringLiteral("G1D0");
    }

    // Each report kind's PDF: its title at the top, the group's heading above the group's first row, the first
    // column's text at the table's left edge.
    void reportKinds()
    {
        QFETCH(PrintKind, kind);
        QFETCH(QString, title);
        QFETCH(QString, groupHeading);
        QFETCH(QString, firstColumn);
        const PrintedReport report(shipped(kind), cabinetRows(3, 1), 0, 0, {});
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("report.pdf"));
        QString error;
        QVERIFY2(report.writePdf(path, &error), qPrintable(error));
        QList<PdfWord> words;
        QVERIFY(readPdfWords(path, &words));
        QCOMPARE(report.pageCount(), 1);
        const QString text = textOfPage(words, 0);
        QVERIFY2(text.startsWith(title), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Page 1 of 1")));
        const QRectF first = boxOf(words, 0, firstColumn);
        QVERIFY2(!first.isNull(), qPrintable(firstColumn));
        // A quarter inch margin and the cell's padding.
        QVERIFY(first.left() > 18 && first.left() < 24);
        if (!groupHeading.isEmpty()) {
            QVERIFY2(text.contains(groupHeading), qPrintable(text));
            const QRectF heading = boxOf(words, 0, groupHeading.section(QLatin1Char(' '), -1));
            QVERIFY(!heading.isNull());
            QVERIFY(heading.bottom() <= first.top());
            QVERIFY(first.top() - heading.bottom() < 20);
        }
    }

    // No rows still gives one page with the headings, so that the preview has something to show.
    void emptyReport()
    {
        const PrintedReport report(shipped(PrintKind::HangingFolderReport), {}, 0, 0, {});
        QCOMPARE(report.pageCount(), 1);
        QVERIFY(report.reportLines(0).isEmpty());
    }

    // Exports hold the group's column and the shown columns, every row.
    void exportTable()
    {
        const PrintedReport report(shipped(PrintKind::FileCabinetReport), cabinetRows(2, 1), 0, 0, {});
        QCOMPARE(report.exportHeader(),
                 (QStringList{QStringLiteral("File Cabinet"), QStringLiteral("Hanging Folder"),
                              QStringLiteral("File Folder"), QStringLiteral("Document"), QStringLiteral("Comments")}));
        const QList<QStringList> rows = report.exportRows();
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[0], (QStringList{QStringLiteral("Cab0"), QString(), QString(), QString(), QString()}));
        QCOMPARE(rows[1], (QStringList{QStringLiteral("Cab0"), QStringLiteral("H0"), QStringLiteral("F0"),
                                       QStringLiteral("G0D0"), QStringLiteral("note")}));

        PrintRow label;
        label.Document = QStringLiteral("d");
        label.File_Folder = QStringLiteral("f");
        label.Hanging_Folder = QStringLiteral("h");
        label.File_Cabinet = QStringLiteral("c");
        const PrintedReport labels(shipped(PrintKind::DocumentLabel), {label}, 0, 0, {});
        QCOMPARE(labels.exportHeader(),
                 (QStringList{QStringLiteral("Document"), QStringLiteral("File Folder"),
                              QStringLiteral("Hanging Folder"), QStringLiteral("File Cabinet")}));
        QCOMPARE(labels.exportRows(), (QList<QStringList>{{QStringLiteral("d"), QStringLiteral("f"),
                                                           QStringLiteral("h"), QStringLiteral("c")}}));
    }
};

QTEST_MAIN(TestReportPages)
#include "TestReportPages.moc"
