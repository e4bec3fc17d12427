#include "print/PrintKind.h"
#include "print/PrintedReport.h"
#include "print/ReportDefinition.h"
#include "support/PdfWords.h"
#include "support/TestProgramFolder.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <utility>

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

// A shipped report with its two text columns alone, for the cases about how those wrap beside each other.
ReportDefinition textColumns(ReportDefinition definition)
{
    definition.columns.removeIf([](const ReportColumn& column) { return column.field == QLatin1String("Entry_Code"); });
    return definition;
}

// A cabinet index: `groups` cabinets, each with its own row and `perGroup` documents below it.
QList<RecordRow> cabinetRows(int groups, int perGroup)
{
    QList<RecordRow> rows;
    for (int g = 0; g < groups; ++g) {
        RecordRow own;
        own.Folder_Owner = QStringLiteral("Owner");
        own.File_Cabinet = QStringLiteral("Cab%1").arg(g);
        rows << own;
        for (int i = 0; i < perGroup; ++i) {
            RecordRow row = own;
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

// A definition's table: the column text's x ranges in points, from the columns' width shares.
QList<std::pair<double, double>> columnRanges(const ReportDefinition& definition)
{
    double shares = 0;
    for (const ReportColumn& column : definition.columns) {
        shares += column.width;
    }
    QList<std::pair<double, double>> ranges;
    double left = 18;
    for (const ReportColumn& column : definition.columns) {
        const double width = 576 * column.width / shares;
        ranges.append({left, left + width});
        left += width;
    }
    return ranges;
}

RecordRow documentRow(const QString& document, const QString& comments)
{
    RecordRow row;
    row.Folder_Owner = QStringLiteral("Ann");
    row.File_Cabinet = QStringLiteral("Home");
    row.Hanging_Folder = QStringLiteral("Taxes");
    row.File_Folder = QStringLiteral("Y2020");
    row.Document = document;
    row.Comments = comments;
    return row;
}

// The distinct tops of `words`, top to bottom; words less than a point apart share a line.
QList<double> lineTops(QList<PdfWord> words)
{
    std::sort(words.begin(), words.end(), [](const PdfWord& a, const PdfWord& b) { return a.box.top() < b.box.top(); });
    QList<double> tops;
    for (const PdfWord& word : std::as_const(words)) {
        if (tops.isEmpty() || word.box.top() - tops.last() > 1) {
            tops << word.box.top();
        }
    }
    return tops;
}

// The words read line by line, left to right, joined without blanks; ligatures (the PDF's "ﬂ") as their letters.
QString joinedText(QList<PdfWord> words)
{
    std::sort(words.begin(), words.end(), [](const PdfWord& a, const PdfWord& b) {
        return std::abs(a.box.top() - b.box.top()) > 1 ? a.box.top() < b.box.top() : a.box.left() < b.box.left();
    });
    QString text;
    for (const PdfWord& word : std::as_const(words)) {
        text += word.text;
    }
    return text.normalized(QString::NormalizationForm_KC);
}

// The top of the footer's "Page" on `page`.
double footerTop(const QList<PdfWord>& words, int page)
{
    double top = 0;
    for (const PdfWord& word : words) {
        if (word.page == page && word.text == QLatin1String("Page")) {
            top = std::max(top, word.box.top());
        }
    }
    return top;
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
        const QList<RecordRow> rows = cabinetRows(7, 23);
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

    // Every index report prints each row's code in its last column.
    void reportsPrintTheCode_data()
    {
        QTest::addColumn<PrintKind>("kind");
        QTest::newRow("documents") << PrintKind::DocumentIndexReport;
        QTest::newRow("file folders") << PrintKind::FileFolderReport;
        QTest::newRow("hanging folders") << PrintKind::HangingFolderReport;
        QTest::newRow("cabinets") << PrintKind::FileCabinetReport;
    }

    void reportsPrintTheCode()
    {
        QFETCH(PrintKind, kind);
        const ReportDefinition definition = shipped(kind);
        QCOMPARE(definition.columns.last().title, QStringLiteral("Code"));
        QList<RecordRow> rows = cabinetRows(1, 2);
        for (qsizetype i = 0; i < rows.size(); ++i) {
            rows[i].Entry_Code = 4200 + i;
        }
        const PrintedReport report(definition, rows, 0, 0, {});
        QList<PdfWord> words;
        QString error;
        QVERIFY2(writtenPdfWords(report, &words, &error), qPrintable(error));
        const QString text = textOfPage(words, 0);
        QVERIFY2(text.contains(QStringLiteral("D0004201")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("D0004202")), qPrintable(text));
    }

    // The same pages in a PDF: title, print date, the report texts, the column headings and "Page n of N" on
    // every page, and each row's text on the page the pagination put it on.
    void reportPdf()
    {
        const ReportDefinition definition = shipped(PrintKind::DocumentIndexReport);
        QList<RecordRow> rows;
        for (int i = 0; i < 130; ++i) {
            rows << documentRow(QStringLiteral("Doc%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("C%1").arg(i));
        }
        const ReportTexts texts{QStringLiteral("Owner's copy"), QStringLiteral("Document = Doc*"), QDate(2026, 12, 4)};
        const PrintedReport report(definition, rows, 0, 0, texts);
        QVERIFY(report.pageCount() >= 3);
        QList<PdfWord> words;
        QString error;
        QVERIFY2(writtenPdfWords(report, &words, &error), qPrintable(error));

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
        QList<PdfWord> words;
        QString error;
        QVERIFY2(writtenPdfWords(report, &words, &error), qPrintable(error));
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

    void wrappedCells_data()
    {
        QTest::addColumn<double>("documentShare");
        QTest::addColumn<double>("commentsShare");
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("comments");
        QTest::addColumn<bool>("documentWraps");
        QTest::addColumn<bool>("commentsWraps");
        const QString name = QStringLiteral("Receipt number 10 for the very long named electricity bill of the "
                                            "holiday flat in Saint-Jean-de-Luz, paid twice in March");
        QTest::newRow("long name, shipped widths")
            << 3.0 << 5.0 << name << QStringLiteral("short note") << true << false;
        QTest::newRow("long name, narrow column") << 1.0 << 4.0 << name << QStringLiteral("paid") << true << false;
        QTest::newRow("long name, wide column")
            << 5.0 << 1.0
            << name + QStringLiteral(" and again in April, then refunded by the agency in June after "
                                     "a letter and two telephone calls to the head office")
            << QStringLiteral("paid") << true << false;
        QTest::newRow("word longer than its column")
            << 1.0 << 4.0 << QStringLiteral("Zahlungsbestätigungsunterlagenverzeichnisnummerierungsvorschriften")
            << QStringLiteral("paid") << true << false;
        QTest::newRow("long comments, short name")
            << 3.0 << 5.0 << QStringLiteral("Lease")
            << QStringLiteral("Signed in the presence of both tenants and the landlord's agent; the deposit of two "
                              "months' rent is held by the agency until the flat is handed back in good order, "
                              "the inventory is attached")
            << false << true;
    }

    // A cell too wide for its column prints whole on consecutive lines inside the column, its row as tall as its
    // tallest cell, and the next row below it.
    void wrappedCells()
    {
        QFETCH(double, documentShare);
        QFETCH(double, commentsShare);
        QFETCH(QString, document);
        QFETCH(QString, comments);
        QFETCH(bool, documentWraps);
        QFETCH(bool, commentsWraps);
        ReportDefinition definition = textColumns(shipped(PrintKind::DocumentIndexReport));
        QCOMPARE(definition.columns.size(), 2);
        definition.columns[0].width = documentShare;
        definition.columns[1].width = commentsShare;
        const QList<RecordRow> rows{documentRow(QStringLiteral("Aaa"), QStringLiteral("aaa")),
                                    documentRow(document, comments),
                                    documentRow(QStringLiteral("Zzz"), QStringLiteral("zzz"))};
        const PrintedReport report(definition, rows, 0, 0, {});
        QCOMPARE(report.pageCount(), 1);
        QList<PdfWord> words;
        QString error;
        QVERIFY2(writtenPdfWords(report, &words, &error), qPrintable(error));

        const QRectF first = boxOf(words, 0, QStringLiteral("Aaa"));
        const QRectF last = boxOf(words, 0, QStringLiteral("Zzz"));
        QVERIFY(!first.isNull() && !last.isNull());
        const double footer = footerTop(words, 0);
        const QList<std::pair<double, double>> ranges = columnRanges(definition);
        QList<PdfWord> cells[2];
        for (const PdfWord& word : std::as_const(words)) {
            if (word.box.top() <= first.bottom() || word.box.top() >= footer || word.text == QLatin1String("Zzz") ||
                word.text == QLatin1String("zzz")) {
                continue;
            }
            const int column = word.box.left() < ranges[0].second ? 0 : 1;
            QVERIFY2(word.box.left() >= ranges[column].first && word.box.right() <= ranges[column].second + 0.5,
                     qPrintable(word.text));
            cells[column] << word;
        }
        const double lineHeight = definition.fontSize * 1.5;
        const QString texts[2] = {document, comments};
        const bool wraps[2] = {documentWraps, commentsWraps};
        double rowBottom = 0;
        for (int column = 0; column < 2; ++column) {
            // Every word there, in order: the cell's text less its blanks.
            QCOMPARE(joinedText(cells[column]), QString(texts[column]).remove(QLatin1Char(' ')));
            const QList<double> tops = lineTops(cells[column]);
            QVERIFY2(wraps[column] ? tops.size() >= 2 : tops.size() == 1, qPrintable(QString::number(tops.size())));
            for (int i = 1; i < tops.size(); ++i) {
                QVERIFY2(std::abs(tops[i] - tops[i - 1] - lineHeight) < 1, qPrintable(QString::number(i)));
            }
            for (const PdfWord& word : std::as_const(cells[column])) {
                rowBottom = std::max(rowBottom, word.box.bottom());
            }
        }
        // Both cells start on the row's first line, one line below the row before.
        QVERIFY(std::abs(lineTops(cells[0]).first() - lineTops(cells[1]).first()) < 0.5);
        QVERIFY(std::abs(lineTops(cells[0]).first() - first.top() - lineHeight) < 1);
        QVERIFY(last.top() >= rowBottom);
        QVERIFY(std::abs(boxOf(words, 0, QStringLiteral("zzz")).top() - last.top()) < 0.5);
    }

    void wrappedRowsPaginate_data()
    {
        QTest::addColumn<PrintKind>("kind");
        QTest::addColumn<double>("documentShare");
        QTest::addColumn<double>("commentsShare");
        QTest::addColumn<int>("linesPerRow");
        QTest::newRow("documents, shipped widths, 2 lines") << PrintKind::DocumentIndexReport << 3.0 << 5.0 << 2;
        QTest::newRow("documents, even widths, 3 lines") << PrintKind::DocumentIndexReport << 1.0 << 1.0 << 3;
        QTest::newRow("documents, narrow, 5 lines") << PrintKind::DocumentIndexReport << 1.0 << 3.0 << 5;
        QTest::newRow("file folders, shipped widths, 3 lines") << PrintKind::FileFolderReport << 3.0 << 5.0 << 3;
        QTest::newRow("file folders, narrow, 4 lines") << PrintKind::FileFolderReport << 1.0 << 3.0 << 4;
    }

    // Pages full of rows of several lines each: as many whole rows a page as its lines hold, the page count that
    // follows, every row's lines together on its page above the footer, and "Page n of N" right.
    void wrappedRowsPaginate()
    {
        QFETCH(PrintKind, kind);
        QFETCH(double, documentShare);
        QFETCH(double, commentsShare);
        QFETCH(int, linesPerRow);
        ReportDefinition definition = textColumns(shipped(kind));
        QCOMPARE(definition.columns.size(), 2);
        definition.columns[0].width = documentShare;
        definition.columns[1].width = commentsShare;
        const bool grouped = !definition.groupField.isEmpty();

        // The table lines a page holds, from one-line rows (one group: its heading fills one of them).
        QList<RecordRow> oneLine;
        for (int i = 0; i < 200; ++i) {
            oneLine << documentRow(QStringLiteral("D%1").arg(i), QStringLiteral("c"));
        }
        const int capacity = static_cast<int>(PrintedReport(definition, oneLine, 0, 0, {}).reportLines(0).size());
        QVERIFY(capacity > 20);

        // Words of digits (DejaVu Sans gives every digit 0.636 em) three quarters as wide as the document
        // column's text: one word a line.
        const double textWidth =
            columnRanges(definition)[0].second - columnRanges(definition)[0].first - 2 * 0.4 * definition.fontSize;
        const int digits = static_cast<int>(0.75 * textWidth / (0.636 * definition.fontSize));
        const int perPage = (capacity - (grouped ? 1 : 0)) / linesPerRow;
        const int count = 3 * perPage + 1;
        QList<RecordRow> rows;
        QList<QStringList> rowWords;
        for (int r = 0; r < count; ++r) {
            QStringList words;
            for (int j = 0; j < linesPerRow; ++j) {
                words << QStringLiteral("%1").arg(r * 10 + j, digits, 10, QLatin1Char('0'));
            }
            rowWords << words;
            rows << documentRow(words.join(QLatin1Char(' ')), QStringLiteral("note %1").arg(r));
        }
        const PrintedReport report(definition, rows, 0, 0, {});
        QCOMPARE(report.pageCount(), 4);
        int next = 0;
        for (int page = 0; page < report.pageCount(); ++page) {
            const QList<Line> lines = report.reportLines(page);
            int used = 0;
            int shown = 0;
            for (const Line& line : lines) {
                used += line.lines;
                if (line.kind == Line::Kind::Row) {
                    QCOMPARE(line.row, next++);
                    QCOMPARE(line.lines, linesPerRow);
                    ++shown;
                } else {
                    QCOMPARE(line.lines, 1);
                }
            }
            QVERIFY(used <= capacity);
            QCOMPARE(shown, page < 3 ? perPage : 1);
        }
        QCOMPARE(next, count);

        QList<PdfWord> words;
        QString error;
        QVERIFY2(writtenPdfWords(report, &words, &error), qPrintable(error));
        const std::pair<double, double> range = columnRanges(definition)[0];
        const double lineHeight = definition.fontSize * 1.5;
        for (int page = 0; page < report.pageCount(); ++page) {
            QVERIFY(textOfPage(words, page).contains(QStringLiteral("Page %1 of 4").arg(page + 1)));
            const double footer = footerTop(words, page);
            for (const Line& line : report.reportLines(page)) {
                if (line.kind != Line::Kind::Row) {
                    continue;
                }
                // The row's words one under the other on this page, inside the document column.
                for (int j = 0; j < linesPerRow; ++j) {
                    const QString& text = rowWords[line.row][j];
                    const QRectF box = boxOf(words, page, text);
                    QVERIFY2(!box.isNull(), qPrintable(text));
                    QVERIFY(box.left() >= range.first && box.right() <= range.second);
                    QVERIFY(box.bottom() < footer);
                    if (j > 0) {
                        const QRectF above = boxOf(words, page, rowWords[line.row][j - 1]);
                        QVERIFY2(std::abs(box.top() - above.top() - lineHeight) < 1, qPrintable(text));
                    }
                }
            }
        }
    }

    void rowTallerThanPage_data()
    {
        QTest::addColumn<PrintKind>("kind");
        QTest::newRow("documents") << PrintKind::DocumentIndexReport;
        QTest::newRow("file folders") << PrintKind::FileFolderReport;
    }

    // A row with more lines than a page holds gets a page of its own, cut to fit it with an ellipsis at the end;
    // the rows around it print before and after.
    void rowTallerThanPage()
    {
        QFETCH(PrintKind, kind);
        ReportDefinition definition = textColumns(shipped(kind));
        QCOMPARE(definition.columns.size(), 2);
        // A document column a few letters wide.
        definition.columns[0].width = 1;
        definition.columns[1].width = 30;
        const QList<RecordRow> rows{documentRow(QStringLiteral("A"), QStringLiteral("before")),
                                    documentRow(QStringLiteral("abcdefghij").repeated(40), QStringLiteral("tall")),
                                    documentRow(QStringLiteral("B"), QStringLiteral("after"))};
        const PrintedReport report(definition, rows, 0, 0, {});
        QCOMPARE(report.pageCount(), 3);
        const QList<Line> tall = report.reportLines(1);
        QCOMPARE(tall.last().kind, Line::Kind::Row);
        QCOMPARE(tall.last().row, 1);
        QCOMPARE(report.reportLines(2).last().row, 2);

        QList<PdfWord> words;
        QString error;
        QVERIFY2(writtenPdfWords(report, &words, &error), qPrintable(error));
        QVERIFY(!boxOf(words, 0, QStringLiteral("before")).isNull());
        QVERIFY(!boxOf(words, 1, QStringLiteral("tall")).isNull());
        QVERIFY(!boxOf(words, 2, QStringLiteral("after")).isNull());
        QVERIFY(textOfPage(words, 1).contains(QStringLiteral("Page 2 of 3")));
        const double footer = footerTop(words, 1);
        QString cell;
        for (const PdfWord& word : std::as_const(words)) {
            if (word.page == 1 && word.box.right() < columnRanges(definition)[0].second &&
                word.box.top() > boxOf(words, 1, QStringLiteral("tall")).top() - 1) {
                QVERIFY2(word.box.bottom() < footer, qPrintable(word.text));
                cell += word.text;
            }
        }
        QVERIFY2(cell.endsWith(QChar(0x2026)), qPrintable(cell));
        QVERIFY(QStringLiteral("abcdefghij").repeated(40).startsWith(cell.chopped(1)));
        QVERIFY(cell.size() > 40);
    }

    void lineBreaksInComments_data()
    {
        QTest::addColumn<PrintKind>("kind");
        QTest::addColumn<QString>("lineBreak");
        const std::pair<const char*, PrintKind> kinds[] = {{"cabinets", PrintKind::FileCabinetReport},
                                                           {"hanging folders", PrintKind::HangingFolderReport},
                                                           {"file folders", PrintKind::FileFolderReport},
                                                           {"documents", PrintKind::DocumentIndexReport}};
        for (const auto& [name, kind] : kinds) {
            QTest::addRow("%s, LF", name) << kind << QStringLiteral("\n");
            QTest::addRow("%s, CR LF", name) << kind << QStringLiteral("\r\n");
        }
    }

    // A comment's line break prints as a blank: the words on either side stay apart, in a short cell and in one
    // that wraps.
    void lineBreaksInComments()
    {
        QFETCH(PrintKind, kind);
        QFETCH(QString, lineBreak);
        const QString shortComment = QStringLiteral("line one") + lineBreak + QStringLiteral("line two");
        const QString longComment = QStringLiteral("first part of a comment long enough to wrap in its cell,") +
                                    lineBreak + lineBreak +
                                    QStringLiteral("second part after an empty line, long enough to wrap again");
        QList<RecordRow> rows = cabinetRows(1, 2);
        rows[1].Comments = shortComment;
        rows[2].Comments = longComment;
        const PrintedReport report(shipped(kind), rows, 0, 0, {});
        QList<PdfWord> words;
        QString error;
        QVERIFY2(writtenPdfWords(report, &words, &error), qPrintable(error));
        const QString text = textOfPage(words, 0);
        QVERIFY2(text.contains(QStringLiteral("line one line two")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("cell, second part")), qPrintable(text));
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
        QCOMPARE(report.exportHeader(), (QStringList{QStringLiteral("File Cabinet"), QStringLiteral("Hanging Folder"),
                                                     QStringLiteral("File Folder"), QStringLiteral("Document"),
                                                     QStringLiteral("Comments"), QStringLiteral("Code")}));
        const QList<QStringList> rows = report.exportRows();
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[0], (QStringList{QStringLiteral("Cab0"), QString(), QString(), QString(), QString(), QString()}));
        QCOMPARE(rows[1], (QStringList{QStringLiteral("Cab0"), QStringLiteral("H0"), QStringLiteral("F0"),
                                       QStringLiteral("G0D0"), QStringLiteral("note"), QString()}));

        RecordRow label;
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
