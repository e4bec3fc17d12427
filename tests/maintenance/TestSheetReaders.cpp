/*
 * Checks the CSV and xlsx readers used for import. It covers the CSV dialect they detect
 * (separator and UTF-8 or 8-bit text), the rows and source line numbers they return, and how they
 * turn workbook cells into text. It also checks the exact refusal messages for damaged or
 * oversized input. Workbooks are built in a temporary folder from zip parts that workbookParts
 * supplies and that some tests patch, then read back through XlsxReader's open and readSheet.
 * Data-driven tests pair each _data function with the test that fetches its columns.
 */
#include "maintenance/CsvReader.h"
#include "maintenance/WorkbookFiles.h"
#include "maintenance/XlsxReader.h"

#include <QTemporaryDir>
#include <QTest>

using namespace dossaro;
using namespace dossaro::test;

using Rows = QList<QStringList>;
// Lets QTest columns and QFETCH carry a list of rows.
Q_DECLARE_METATYPE(Rows)

namespace {

// Writes the parts as a zip into `dir` and returns its path. On a failed write it returns an empty
// path, which the callers' checks then reject.
QString workbookPath(const QTemporaryDir& dir, const ZipParts& parts, const QString& name = QStringLiteral("t.xlsx"))
{
    const QString path = dir.filePath(name);
    return writeZip(path, parts) ? path : QString();
}

} // namespace

class TestSheetReaders : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row holds the raw bytes, the rows expected, the separator the reader should report and
    // whether it should take the text as UTF-8.
    void csvDialects_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<bool>("utf8");
        const Rows two{{QStringLiteral("Owner"), QStringLiteral("Cabinet")},
                       {QStringLiteral("Ann"), QStringLiteral("Tax")}};
        QTest::newRow("comma, LF") << QByteArray("Owner,Cabinet\nAnn,Tax\n") << two << QStringLiteral(",") << true;
        QTest::newRow("semicolon, CR LF")
            << QByteArray("Owner;Cabinet\r\nAnn;Tax\r\n") << two << QStringLiteral(";") << true;
        // A lone CR also ends a line, and a last line with no line end is still read.
        QTest::newRow("tab, lone CR") << QByteArray("Owner\tCabinet\rAnn\tTax") << two << QStringLiteral("\t") << true;
        // The comma inside the quoted header cell does not count, so the semicolon wins as the
        // separator.
        QTest::newRow("semicolons beat a comma in a header cell")
            << QByteArray("\"Owner, main\";Cabinet\nAnn;Tax\n")
            << Rows{{QStringLiteral("Owner, main"), QStringLiteral("Cabinet")},
                    {QStringLiteral("Ann"), QStringLiteral("Tax")}}
            << QStringLiteral(";") << true;
        // The byte-order mark is dropped and not kept at the start of the first cell.
        QTest::newRow("byte-order mark, UTF-8")
            << QByteArray("\xEF\xBB\xBFOwner\nJos\xC3\xA9\n")
            << Rows{{QStringLiteral("Owner")}, {QStringLiteral("José")}} << QStringLiteral(",") << true;
        QTest::newRow("UTF-8 without a mark")
            << QByteArray("Owner\nJos\xC3\xA9\n") << Rows{{QStringLiteral("Owner")}, {QStringLiteral("José")}}
            << QStringLiteral(",") << true;
        // A byte that is not valid UTF-8 makes the reader take the file as 8-bit text, where that
        // byte reads as "é", and report utf8 as false.
        QTest::newRow("8-bit, not UTF-8")
            << QByteArray("Owner\nJos\xE9\n") << Rows{{QStringLiteral("Owner")}, {QStringLiteral("José")}}
            << QStringLiteral(",") << false;
        // Inside quotes the separator and line breaks are kept, and a doubled quote stands for a
        // single one. An empty quoted cell reads as an empty string.
        QTest::newRow("quoted separators, quotes and line breaks")
            << QByteArray("A,B\n\"x, y\",\"say \"\"hi\"\"\"\n\"two\r\nlines\",\"\"\n")
            << Rows{{QStringLiteral("A"), QStringLiteral("B")},
                    {QStringLiteral("x, y"), QStringLiteral("say \"hi\"")},
                    {QStringLiteral("two\r\nlines"), QString()}}
            << QStringLiteral(",") << true;
        // Blank lines, LF or CR LF, produce no row. A trailing separator adds one empty cell, so
        // "3," gives two cells.
        QTest::newRow("blank lines skipped, last line unended") << QByteArray("A,B\n\n1,2\r\n\r\n3,")
                                                                << Rows{{QStringLiteral("A"), QStringLiteral("B")},
                                                                        {QStringLiteral("1"), QStringLiteral("2")},
                                                                        {QStringLiteral("3"), QString()}}
                                                                << QStringLiteral(",") << true;
        // A quote in the middle of an unquoted cell is kept as an ordinary character.
        QTest::newRow("a quote inside a cell is a character")
            << QByteArray("A\n5\" binder\n") << Rows{{QStringLiteral("A")}, {QStringLiteral("5\" binder")}}
            << QStringLiteral(",") << true;
    }

    void csvDialects()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(Rows, rows);
        QFETCH(QString, separator);
        QFETCH(bool, utf8);
        SheetTable table;
        CsvDialect dialect;
        QString error;
        QVERIFY2(readCsv(bytes, &table, &dialect, &error), qPrintable(error));
        QCOMPARE(table.rows, rows);
        QCOMPARE(QString(dialect.separator), separator);
        QCOMPARE(dialect.utf8, utf8);
    }

    void csvLinesCountQuotedLineBreaks()
    {
        SheetTable table;
        CsvDialect dialect;
        QString error;
        QVERIFY(readCsv("A,B\n\"one\ntwo\nthree\",x\n\nlast,y\n", &table, &dialect, &error));
        QCOMPARE(table.lines, (QList<qint64>{1, 2, 6}));
    }

    void csvRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("rowLimit");
        QTest::addColumn<QString>("message");
        // The explicit length keeps all 16 bytes; without it the literal would stop at its first
        // zero byte.
        QTest::newRow("binary") << QByteArray("PK\x03\x04\0\0\x14\0binary", 16) << 100
                                << QStringLiteral("The file is not a text file of comma-separated values: it holds "
                                                  "binary data.");
        QTest::newRow("quote never closed")
            << QByteArray("A,B\n1,2\n\"open,3\n4,5\n") << 100
            << QStringLiteral("The quoted cell that starts on line 3 is never closed: a double quote is missing.");
        QTest::newRow("marked UTF-8 that is not")
            << QByteArray("\xEF\xBB\xBFOwner\nJos\xE9\n") << 100
            << QStringLiteral("The file is marked as UTF-8 but holds bytes that are not UTF-8.");
        // A single cell of 10 MB exceeds the default limit on cell size; the message gives its
        // line and its column letter.
        QTest::newRow("10 MB cell") << QByteArray("A,B\nx,") + QByteArray(10 * 1024 * 1024, 'z') + "\n"
                                    << 100
                                    << QStringLiteral("The cell on line 2, column B holds more than 1 MB of text: the "
                                                      "file is not a list of folders.");
        // Five rows counting the header, against a limit of 3.
        QTest::newRow("too many rows") << QByteArray("A\n1\n2\n3\n4\n") << 3
                                       << QStringLiteral("The file holds more than 3 rows, more than can be imported "
                                                         "at once.");
    }

    void csvRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, rowLimit);
        QFETCH(QString, message);
        SheetLimits limits;
        limits.rows = rowLimit;
        SheetTable table;
        CsvDialect dialect;
        QString error;
        QVERIFY(!readCsv(bytes, &table, &dialect, &error, limits));
        QCOMPARE(error, message);
        // A refused file leaves the table without any rows, not with the rows read before the
        // error.
        QVERIFY(table.rows.isEmpty());
    }

    void workbookCellKinds()
    {
        QTemporaryDir dir;
        // Cell kinds across rows 1, 3, 4, 5 and 6. A shared-text index and inline text are read as
        // text. Numbers are kept as written, a boolean 1 becomes TRUE and formulas give their
        // stored results. Styles 1 and 2 turn serials into dates, with B4's fraction dropped. An
        // error value is kept as written. The valueless cell in row 5 leaves no row at all.
        const QByteArray rows =
            "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"C1\" t=\"inlineStr\"><is><t>inline</t></is></c></row>"
            "<row r=\"3\"><c r=\"A3\"><v>42</v></c><c r=\"B3\"><v>2.5</v></c><c r=\"C3\" t=\"b\"><v>1</v></c>"
            "<c r=\"D3\" t=\"str\"><f>A1&amp;\"x\"</f><v>Annx</v></c><c r=\"E3\"><f>1+1</f><v>2</v></c></row>"
            "<row r=\"4\"><c r=\"A4\" s=\"1\"><v>45292</v></c><c r=\"B4\" s=\"2\"><v>45293.75</v></c>"
            "<c r=\"C4\" t=\"e\"><v>#N/A</v></c><c r=\"D4\" t=\"s\"><v>1</v></c></row>"
            "<row r=\"5\"><c r=\"A5\" t=\"s\"/></row>"
            "<row r=\"6\"><c r=\"A6\" t=\"inlineStr\"><is><t>a_x000D_\nb _x005F_x0041_</t></is></c></row>";
        // Shared text 1 is made of two runs joined into "Rich"; its phonetic part is left out.
        const QByteArray shared = "<si><t>Ann</t></si><si><r><t>Ri</t></r><r><t>ch</t></r>"
                                  "<rPh sb=\"0\" eb=\"1\"><t>phonetic</t></rPh></si>";
        XlsxReader reader;
        QString error;
        QVERIFY2(reader.open(workbookPath(dir, workbookParts(rows, shared)), &error), qPrintable(error));
        QCOMPARE(reader.sheetNames(), QStringList{QStringLiteral("Folders")});
        SheetTable table;
        QVERIFY2(reader.readSheet(0, &table, &error), qPrintable(error));
        // B1 is absent, so row 1 gets an empty string between A1 and C1, and rows are not padded
        // past their last cell.
        QCOMPARE(table.rows, (Rows{{QStringLiteral("Ann"), QString(), QStringLiteral("inline")},
                                   {QStringLiteral("42"), QStringLiteral("2.5"), QStringLiteral("TRUE"),
                                    QStringLiteral("Annx"), QStringLiteral("2")},
                                   {QStringLiteral("2024-01-01"), QStringLiteral("2024-01-02"), QStringLiteral("#N/A"),
                                    QStringLiteral("Rich")},
                                   {QStringLiteral("a\r\nb _x0041_")}}));
        // The lines are the sheet's own row numbers, so the gap at row 2 and the valueless row 5
        // both show.
        QCOMPARE(table.lines, (QList<qint64>{1, 3, 4, 6}));
    }

    // In the 1904 date system, serial 0 is 1904-01-01, not a day in 1899 or 1900.
    void workbookDates1904()
    {
        QTemporaryDir dir;
        XlsxReader reader;
        QString error;
        QVERIFY(reader.open(workbookPath(dir, workbookParts("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>0</v></c></row>", {},
                                                            "<workbookPr date1904=\"1\"/>")),
                            &error));
        SheetTable table;
        QVERIFY(reader.readSheet(0, &table, &error));
        QCOMPARE(table.rows, (Rows{{QStringLiteral("1904-01-01")}}));
    }

    // Adds a second sheet by patching the workbook and its relationships in place. The
    // relationship has an unusual Type and an absolute Target, and the new sheet's rows and cells
    // carry no r references. Rows without a number are counted from 1 and cells fill columns from
    // A, hence lines {1}.
    void workbookSecondSheet()
    {
        QTemporaryDir dir;
        ZipParts parts = workbookParts("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>first</t></is></c></row>");
        for (auto& part : parts) {
            if (part.first == QLatin1String("xl/workbook.xml")) {
                part.second.replace("</sheets>", "<sheet name=\"Second\" sheetId=\"2\" r:id=\"rId9\"/></sheets>");
            } else if (part.first == QLatin1String("xl/_rels/workbook.xml.rels")) {
                part.second.replace("</Relationships>",
                                    "<Relationship Id=\"rId9\" Type=\"x/worksheet\" Target=\"/xl/worksheets/two.xml\"/>"
                                    "</Relationships>");
            }
        }
        parts << qMakePair(QStringLiteral("xl/worksheets/two.xml"),
                           QByteArray("<worksheet><sheetData><row><c t=\"inlineStr\"><is><t>a</t></is></c>"
                                      "<c t=\"inlineStr\"><is><t>b</t></is></c></row></sheetData></worksheet>"));
        XlsxReader reader;
        QString error;
        QVERIFY(reader.open(workbookPath(dir, parts), &error));
        QCOMPARE(reader.sheetNames(), (QStringList{QStringLiteral("Folders"), QStringLiteral("Second")}));
        SheetTable table;
        QVERIFY2(reader.readSheet(1, &table, &error), qPrintable(error));
        QCOMPARE(table.rows, (Rows{{QStringLiteral("a"), QStringLiteral("b")}}));
        QCOMPARE(table.lines, (QList<qint64>{1}));
    }

    void workbookRefused_data()
    {
        // The kind selects one of the ways of building a bad file in the switch below, and message
        // is the prefix the error must start with.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("not a zip") << 0
                                   << QStringLiteral("The file is not an Excel workbook (.xlsx): it is no zip "
                                                     "archive.");
        QTest::newRow("zip without a workbook")
            << 1 << QStringLiteral("The file is not an Excel workbook (.xlsx): the zip archive holds no workbook.");
        QTest::newRow("unpacks past the limit")
            << 2
            << QStringLiteral("The workbook's part xl/worksheets/sheet1.xml unpacks to more than 1 MB: the file "
                              "is not a list of folders, or it is damaged.");
        QTest::newRow("shared text out of range")
            << 3 << QStringLiteral("Row 1, column B of the sheet refers to a shared text the workbook does not hold.");
        QTest::newRow("cell past the limit")
            << 4
            << QStringLiteral("Row 2, column A of the sheet holds more than 1 MB of text: the file is not a list "
                              "of folders.");
        // Only the prefix is compared, as the XML parser's own detail follows it.
        QTest::newRow("damaged XML") << 5 << QStringLiteral("The sheet is damaged: ");
    }

    void workbookRefused()
    {
        QFETCH(int, kind);
        QFETCH(QString, message);
        QTemporaryDir dir;
        QString path;
        SheetLimits limits;
        switch (kind) {
        case 0: {
            path = dir.filePath(QStringLiteral("fake.xlsx"));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("Owner,Cabinet\nAnn,Tax\n");
            break;
        }
        case 1:
            path = workbookPath(dir, {qMakePair(QStringLiteral("notes.txt"), QByteArray("hello"))});
            break;
        // Only the limit on unpacked part size is lowered here; the other limits keep their
        // defaults.
        case 2:
            // 20 MB of blanks packs into a few kilobytes.
            limits.partBytes = 1024 * 1024;
            // The 20 MB of blanks pack into a few kilobytes, so only the unpacked size exceeds the
            // 1 MB limit.
            path = workbookPath(dir, workbookParts(QByteArray(20 * 1024 * 1024, ' ')));
            break;
        case 3:
            // Index 7 is past every shared text the workbook holds.
            path = workbookPath(dir, workbookParts("<row r=\"1\"><c r=\"B1\" t=\"s\"><v>7</v></c></row>"));
            break;
        case 4:
            // One byte over 1 MB of inline text in a single cell.
            path = workbookPath(dir, workbookParts("<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>" +
                                                   QByteArray(1024 * 1024 + 1, 'x') + "</t></is></c></row>"));
            break;
        case 5:
            // The <v> element is never closed, so the XML is malformed.
            path = workbookPath(dir, workbookParts("<row r=\"1\"><c r=\"A1\"><v>1</c></row>"));
            break;
        }
        QVERIFY(!path.isEmpty());
        XlsxReader reader(limits);
        QString error;
        SheetTable table;
        // open failing short-circuits readSheet, so a refusal from either step counts.
        const bool read = reader.open(path, &error) && reader.readSheet(0, &table, &error);
        QVERIFY(!read);
        QVERIFY2(error.startsWith(message), qPrintable(error));
        QVERIFY(table.rows.isEmpty());
    }

    // Four rows against a limit of 3; for sheets the message says "sheet" where CSV says "file".
    void workbookRowLimit()
    {
        QTemporaryDir dir;
        QByteArray rows;
        for (int r = 1; r <= 4; ++r) {
            rows += "<row r=\"" + QByteArray::number(r) + "\"><c t=\"inlineStr\"><is><t>x</t></is></c></row>";
        }
        SheetLimits limits;
        limits.rows = 3;
        XlsxReader reader(limits);
        QString error;
        QVERIFY(reader.open(workbookPath(dir, workbookParts(rows)), &error));
        SheetTable table;
        QVERIFY(!reader.readSheet(0, &table, &error));
        QCOMPARE(error, QStringLiteral("The sheet holds more than 3 rows, more than can be imported at once."));
    }

    // Column indexes start at 0 and run through A to Z, then AA. Index 16383 is XFD, the last
    // column of an xlsx sheet.
    void columnNames()
    {
        QCOMPARE(sheetColumnName(0), QStringLiteral("A"));
        QCOMPARE(sheetColumnName(25), QStringLiteral("Z"));
        QCOMPARE(sheetColumnName(26), QStringLiteral("AA"));
        QCOMPARE(sheetColumnName(16383), QStringLiteral("XFD"));
    }
};

// The readers need no GUI, so a core application is enough.
QTEST_GUILESS_MAIN(TestSheetReaders)
#include "TestSheetReaders.moc"
