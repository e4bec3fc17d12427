/*
 * Checks the print kind tables and the parser for .rpt report definitions. writeFile puts a
 * definition in a temporary folder, and readReportDefinition reads it back, filling a ReportError
 * on failure. The tests compare the error's code and check that its text starts with the file name
 * and names the offending line or key. kLabels and kReport are small valid definitions that the
 * failing cases change or extend, so the expected line numbers count from them.
 */
#include "print/PrintKind.h"
#include "print/ReportDefinition.h"
#include "support/TestProgramFolder.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace dossaro;
using namespace dossaro::test;

namespace {

// Eight lines, numbered 1 to 8 from type down to line. Inches are read as 72 points each, so the
// 3.5 x 2 label is 252 x 144 and the 0.75, 0.5 origin is 54, 36. The 2 x 5 grid fits: 0.75 + 2 *
// 3.5 = 7.75 across and 0.5 + 5 * 2 = 10.5 down.
const QString kLabels = QStringLiteral("type = labels\n"
                                       "stock = 5371\n"
                                       "page = 8.5 x 11\n"
                                       "label = 3.5 x 2\n"
                                       "grid = 2 x 5\n"
                                       "origin = 0.75, 0.5\n"
                                       "pitch = 3.5, 2.0\n"
                                       "line = {File_Cabinet}\n");

const QString kReport = QStringLiteral("type = report\n"
                                       "page = 8.5 x 11\n"
                                       "title = Index\n"
                                       "column = Document | Document | 2\n");

// Writes the bytes to test.rpt in dir, replacing any earlier one, and returns its path. It returns
// an empty path if opening fails or the write is short.
QString writeFile(const QTemporaryDir& dir, const QByteArray& bytes)
{
    const QString path = dir.filePath(QStringLiteral("test.rpt"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        return {};
    }
    return path;
}

} // namespace

class TestReportDefinition : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void kinds()
    {
        // Index i of each list belongs to kind i: kinds 0 to 3 are labels and 4 to 7 are reports.
        const QStringList texts = {QStringLiteral("Document Label on Avery 5160"),
                                   QStringLiteral("File Folder Label on Avery 5266"),
                                   QStringLiteral("Hanging Folder Label on Avery 11137"),
                                   QStringLiteral("File Cabinet Label on Avery 5371 "),
                                   QStringLiteral("File Cabinet Report"),
                                   QStringLiteral("Hanging Folder Report"),
                                   QStringLiteral("File Folder Report"),
                                   QStringLiteral("Document Index Report")};
        const QStringList files = {QStringLiteral("lbl5160.rpt"),           QStringLiteral("lbl5266.rpt"),
                                   QStringLiteral("lbl11137.rpt"),          QStringLiteral("lbl5371.rpt"),
                                   QStringLiteral("FileCabinetIdxRpt.rpt"), QStringLiteral("HangingFolderIdxRpt.rpt"),
                                   QStringLiteral("FileFolderIdxRpt.rpt"),  QStringLiteral("DocumentIdxRpt.rpt")};
        for (int kind = 0; kind < kPrintKindCount; ++kind) {
            QCOMPARE(printKindText(static_cast<PrintKind>(kind)), texts[kind]);
            QCOMPARE(reportFileName(static_cast<PrintKind>(kind)), files[kind]);
            QCOMPARE(isLabelKind(static_cast<PrintKind>(kind)), kind <= 3);
        }
    }

    // Every shipped definition reads, as the kind it is for, from the program folder.
    void shippedDefinitions()
    {
        // reportFilePath resolves the name in this program folder, so each shipped file is copied
        // there before it is read.
        TestProgramFolder folder;
        for (int kind = 0; kind < kPrintKindCount; ++kind) {
            const QString name = reportFileName(static_cast<PrintKind>(kind));
            QVERIFY(
                QFile::copy(TestProgramFolder::programFilesFolder() + QLatin1Char('/') + name, folder.filePath(name)));
            ReportError error;
            const std::optional<ReportDefinition> definition =
                readReportDefinition(reportFilePath(static_cast<PrintKind>(kind)), &error);
            QVERIFY2(definition, qPrintable(reportErrorMessage(error)));
            QCOMPARE(definition->type, kind <= 3 ? ReportDefinition::Type::Labels : ReportDefinition::Type::Report);
            if (kind > 3) {
                const QStringList titles = {
                    QStringLiteral("File Cabinet Index Report"), QStringLiteral("Hanging Folder Index Report"),
                    QStringLiteral("File Folder Index Report"), QStringLiteral("Document Index Report")};
                QCOMPARE(definition->title, titles[kind - 4]);
                QVERIFY(!definition->columns.isEmpty());
            }
        }
    }

    void wellFormed()
    {
        QTemporaryDir dir;
        ReportError error;
        std::optional<ReportDefinition> labels =
            readReportDefinition(writeFile(dir, (QStringLiteral("# a comment\n\n") + kLabels).toUtf8()), &error);
        // The comment line and the blank line before kLabels are skipped.
        QVERIFY2(labels, qPrintable(error.text));
        QCOMPARE(labels->stock.labelSize, QSizeF(252, 144));
        QCOMPARE(labels->stock.origin, QPointF(54, 36));
        QCOMPARE(labels->labelLines, QStringList{QStringLiteral("{File_Cabinet}")});

        // Fractions, CR LF line ends, a group.
        const QString report = QString(kReport).replace(QStringLiteral("\n"), QStringLiteral("\r\n")) +
                               QStringLiteral("group = File_Cabinet | Cabinet\r\ncolumn = Notes | Comments | 1/3\r\n");
        // CR LF line ends are accepted, and the width 1/3 is read as the fraction 0.333….
        std::optional<ReportDefinition> parsed = readReportDefinition(writeFile(dir, report.toUtf8()), &error);
        QVERIFY2(parsed, qPrintable(error.text));
        QCOMPARE(parsed->columns.size(), 2);
        QCOMPARE(parsed->columns[1].width, 1.0 / 3);
        QCOMPARE(parsed->groupField, QStringLiteral("File_Cabinet"));
        QCOMPARE(parsed->groupTitle, QStringLiteral("Cabinet"));
    }

    void malformed_data()
    {
        // names is text the error must contain: a line number, the offending key or field, or a
        // word of the reason.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("names");
        QTest::newRow("empty") << QString() << QStringLiteral("no type");
        QTest::newRow("no equals sign") << kReport + QStringLiteral("title Index\n") << QStringLiteral("line 5");
        QTest::newRow("unknown key") << kReport + QStringLiteral("colour = red\n") << QStringLiteral("line 5");
        QTest::newRow("unknown type") << QString(kReport).replace(QStringLiteral("= report"), QStringLiteral("= chart"))
                                      << QStringLiteral("line 1");
        QTest::newRow("key twice") << kReport + QStringLiteral("title = Again\n") << QStringLiteral("line 5");
        QTest::newRow("unknown field") << kLabels + QStringLiteral("line = {Owner}\n") << QStringLiteral("{Owner}");
        QTest::newRow("open brace") << kLabels + QStringLiteral("line = {Document\n") << QStringLiteral("line 9");
        QTest::newRow("column field") << kReport + QStringLiteral("column = X | Nothing | 1\n")
                                      << QStringLiteral("Nothing");
        QTest::newRow("column width zero")
            << kReport + QStringLiteral("column = X | Document | 0\n") << QStringLiteral("line 5");
        QTest::newRow("not a number") << QString(kLabels).replace(QStringLiteral("0.75,"), QStringLiteral("abc,"))
                                      << QStringLiteral("line 6");
        QTest::newRow("division by zero")
            << QString(kLabels).replace(QStringLiteral("2.0\n"), QStringLiteral("2/0\n")) << QStringLiteral("line 7");
        // Six rows need 0.5 + 6 * 2 = 12.5 inches on a page 11 inches tall.
        QTest::newRow("grid off the page")
            << QString(kLabels).replace(QStringLiteral("2 x 5"), QStringLiteral("2 x 6")) << QStringLiteral("fit");
        // A 3.4 inch pitch is narrower than the 3.5 inch label, so neighbouring labels overlap.
        QTest::newRow("overlapping labels")
            << QString(kLabels).replace(QStringLiteral("3.5, 2.0"), QStringLiteral("3.4, 2.0"))
            << QStringLiteral("pitch");
        QTest::newRow("no grid") << QString(kLabels).remove(QStringLiteral("grid = 2 x 5\n"))
                                 << QStringLiteral("\"grid\"");
        QTest::newRow("no lines") << QString(kLabels).remove(QStringLiteral("line = {File_Cabinet}\n"))
                                  << QStringLiteral("label line");
        QTest::newRow("report without columns")
            << QString(kReport).remove(QStringLiteral("column = Document | Document | 2\n"))
            << QStringLiteral("column");
        // Keys that belong to one type are refused in the other.
        QTest::newRow("report with a grid") << kReport + QStringLiteral("grid = 2 x 5\n") << QStringLiteral("labels");
        QTest::newRow("labels with a title") << kLabels + QStringLiteral("title = X\n") << QStringLiteral("reports");
    }

    void malformed()
    {
        QFETCH(QString, text);
        QFETCH(QString, names);
        QTemporaryDir dir;
        ReportError error;
        QVERIFY(!readReportDefinition(writeFile(dir, text.toUtf8()), &error));
        QCOMPARE(error.code, report_error::Malformed);
        QVERIFY2(error.text.contains(names), qPrintable(error.text));
        QVERIFY(error.text.startsWith(QStringLiteral("test.rpt")));
    }

    // Every number and count of a definition is bounded by what a real sheet holds; a value beyond is malformed
    // and the error names its line.
    void outOfBounds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("line");
        // 400 nines are beyond even the range of a double, so the parser must refuse them.
        const QString huge = QString(400, QLatin1Char('9'));
        // Replaces the value of one kLabels key in place, so its line number stays the same as in
        // kLabels.
        const auto labels = [](const QString& key, const QString& value) {
            QString text = kLabels;
            const qsizetype at = text.indexOf(key + QStringLiteral(" = "));
            const qsizetype end = text.indexOf(QLatin1Char('\n'), at);
            return text.replace(at, end - at, key + QStringLiteral(" = ") + value);
        };
        // A big sheet, so that only the value under test is out of bounds.
        const QString big = labels(QStringLiteral("page"), QStringLiteral("48 x 48"));
        QTest::newRow("page of 400 digits") << labels(QStringLiteral("page"), huge + QStringLiteral(" x 11")) << 3;
        QTest::newRow("page of a fraction of nothing")
            << labels(QStringLiteral("page"), QStringLiteral("8.5 x 11/") + huge) << 3;
        QTest::newRow("page too small") << labels(QStringLiteral("page"), QStringLiteral("0.5 x 11")) << 3;
        QTest::newRow("page too large") << labels(QStringLiteral("page"), QStringLiteral("8.5 x 100")) << 3;
        QTest::newRow("label too small") << labels(QStringLiteral("label"), QStringLiteral("0.01 x 2")) << 4;
        QTest::newRow("grid of 100 x 100") << QString(big)
                                                  .replace(QStringLiteral("3.5 x 2"), QStringLiteral("0.25 x 0.25"))
                                                  .replace(QStringLiteral("3.5, 2.0"), QStringLiteral("0.25, 0.25"))
                                                  .replace(QStringLiteral("2 x 5"), QStringLiteral("100 x 100"))
                                           << 5;
        // 30 x 30 is 900 labels, which fit the big page but are too many for one sheet. The 15 x
        // 20 = 300 labels in boundsAdmitRealSheets are accepted.
        QTest::newRow("too many labels on a sheet")
            << QString(big)
                   .replace(QStringLiteral("3.5 x 2"), QStringLiteral("0.5 x 0.5"))
                   .replace(QStringLiteral("3.5, 2.0"), QStringLiteral("0.5, 0.5"))
                   .replace(QStringLiteral("2 x 5"), QStringLiteral("30 x 30"))
            << 5;
        QTest::newRow("origin off any page") << labels(QStringLiteral("origin"), QStringLiteral("100, 0.5")) << 6;
        QTest::newRow("pitch of 400 digits") << labels(QStringLiteral("pitch"), huge + QStringLiteral(", 2")) << 7;
        QTest::newRow("3,000 label lines") << kLabels + QStringLiteral("line = {Document}\n").repeated(3000) << 8 + 12;
        QTest::newRow("bold lines") << kLabels + QStringLiteral("boldlines = 99\n") << 9;
        // 1.5 inches is more than half of the 2 inch label height.
        QTest::newRow("corner beyond half the label") << kLabels + QStringLiteral("corner = 1.5\n") << 9;
        QTest::newRow("long line") << kLabels + QStringLiteral("line = ") + QString(300, QLatin1Char('x')) +
                                          QStringLiteral("\n")
                                   << 9;
        QTest::newRow("font of 400 digits") << kLabels + QStringLiteral("font = ") + huge + QStringLiteral("\n") << 9;
        QTest::newRow("column share of 400 digits")
            << kReport + QStringLiteral("column = Notes | Comments | ") + huge + QStringLiteral("\n") << 5;
        // A 400-digit numerator over a 400-digit denominator: neither part is a number in range,
        // so no share results.
        QTest::newRow("column share no number") << kReport + QStringLiteral("column = Notes | Comments | ") + huge +
                                                       QLatin1Char('/') + huge + QStringLiteral("\n")
                                                << 5;
        QTest::newRow("column too narrow to print")
            << kReport + QStringLiteral("column = Notes | Comments | 1000\n") << 4;
        QTest::newRow("many heading lines")
            << kReport + QStringLiteral("heading = {Folder_Owner}\n").repeated(11) << 5 + 10;
    }

    void outOfBounds()
    {
        QFETCH(QString, text);
        QFETCH(int, line);
        QTemporaryDir dir;
        ReportError error;
        const std::optional<ReportDefinition> definition = readReportDefinition(writeFile(dir, text.toUtf8()), &error);
        QVERIFY2(!definition, "accepted");
        QCOMPARE(error.code, report_error::Malformed);
        // The message starts with the file name and the line: "test.rpt, line N: ".
        QVERIFY2(error.text.startsWith(QStringLiteral("test.rpt, line %1: ").arg(line)), qPrintable(error.text));
    }

    // The bounds leave room for real sheets: round labels, small labels many to a sheet, a large page.
    void boundsAdmitRealSheets()
    {
        QTemporaryDir dir;
        ReportError error;
        // Round 0.5 inch labels with a 0.25 corner, exactly half the label, in a 15 x 20 grid:
        // 0.25 + 15 * 0.5 = 7.75 across and 0.5 + 20 * 0.5 = 10.5 down on letter paper.
        const QString roundLabels = QStringLiteral("type = labels\n"
                                                   "page = 8.5 x 11\n"
                                                   "label = 0.5 x 0.5\n"
                                                   "corner = 0.25\n"
                                                   "grid = 15 x 20\n"
                                                   "origin = 0.25, 0.5\n"
                                                   "pitch = 0.5, 0.5\n"
                                                   "line = {Document}\n");
        QVERIFY2(readReportDefinition(writeFile(dir, roundLabels.toUtf8()), &error), qPrintable(error.text));
        // A 17 x 11 page with ten heading lines and sixteen columns must still be read.
        const QString wideReport = QStringLiteral("type = report\n"
                                                  "page = 17 x 11\n"
                                                  "title = Index\n") +
                                   QStringLiteral("heading = {Folder_Owner}\n").repeated(10) +
                                   QStringLiteral("column = Document | Document | 1\n").repeated(16);
        QVERIFY2(readReportDefinition(writeFile(dir, wideReport.toUtf8()), &error), qPrintable(error.text));
    }

    void notUtf8()
    {
        QTemporaryDir dir;
        ReportError error;
        // Bytes FF FE are not valid UTF-8, so the file is rejected as malformed.
        QVERIFY(!readReportDefinition(writeFile(dir, kReport.toUtf8() + "title2 = \xff\xfe\n"), &error));
        QCOMPARE(error.code, report_error::Malformed);
    }

    void missingAndUnreadable()
    {
        QTemporaryDir dir;
        ReportError error;
        const QString missing = dir.filePath(QStringLiteral("lbl5160.rpt"));
        QVERIFY(!readReportDefinition(missing, &error));
        QCOMPARE(error.code, report_error::Missing);
        QVERIFY(error.text.contains(missing));
        // The user message puts the code, 1 for Missing, between the fixed prefix and the error
        // text.
        QCOMPARE(reportErrorMessage(error),
                 QStringLiteral("Unexpected report error: 1 The report file %1 is missing.").arg(missing));

        // A folder under the file's name cannot be read as one.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("lbl5160.rpt")));
        QVERIFY(!readReportDefinition(missing, &error));
        QCOMPARE(error.code, report_error::Unreadable);
    }

    void placeholders()
    {
        // Braces inside a value are kept as they are, a date is printed month first, and an unset
        // field becomes empty text.
        RecordRow row;
        row.Document = QStringLiteral("Tax {2020}");
        row.Document_Date = QDate(2020, 4, 1);
        QCOMPARE(fillPlaceholders(QStringLiteral("{Document} of {Document_Date}; {Comments}."), row),
                 QStringLiteral("Tax {2020} of 04/01/2020; ."));
    }
};

// No widget is needed, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestReportDefinition)
#include "TestReportDefinition.moc"
