/*
 * Checks the barcodes printed on labels. It covers the code text derived from an entry's code,
 * that every label of each shipped label report scans back to its own code once written to PDF,
 * when barcodeRefusal declines a symbol that will not fit, and that exports gain a code column.
 * Scanning runs through external tools: pdftoppm rasterises the PDF at 300 dpi, each label is cut
 * out at the placement the report gives, and zbarimg reads the cut-outs, so both tools must be on
 * PATH. Report definitions are read from the shipped report files in the test program folder.
 */
#include "print/LabelBarcode.h"
#include "print/LabelCode.h"
#include "print/PrintKind.h"
#include "print/PrintedReport.h"
#include "print/ReportDefinition.h"
#include "support/TestProgramFolder.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace dossaro;
using namespace dossaro::test;

Q_DECLARE_METATYPE(dossaro::PrintKind)
Q_DECLARE_METATYPE(dossaro::BarcodeKind)
Q_DECLARE_METATYPE(dossaro::BarcodePlacement)

namespace {

// Raster resolution. PDF positions are in points of 1/72 inch, so a point becomes 300/72 pixels.
constexpr int kDpi = 300;

// A read failure yields a default definition, which the later checks on its type reject.
ReportDefinition shipped(PrintKind kind)
{
    ReportError error;
    const std::optional<ReportDefinition> definition =
        readReportDefinition(TestProgramFolder::programFilesFolder() + QLatin1Char('/') + reportFileName(kind), &error);
    return definition ? *definition : ReportDefinition{};
}

bool run(const QString& program, const QStringList& arguments, QByteArray* output, QString* error)
{
    QProcess process;
    process.start(program, arguments);
    // Two minutes are allowed per run; on a timeout the error names the program.
    if (!process.waitForFinished(120000)) {
        *error = program + QStringLiteral(" did not finish");
        return false;
    }
    *output = process.readAllStandardOutput();
    // zbarimg answers 4 when an image holds no symbol: the caller sees that as a missing code.
    if (process.exitStatus() != QProcess::NormalExit || (process.exitCode() != 0 && process.exitCode() != 4)) {
        *error = program + QStringLiteral(" failed: ") + QString::fromUtf8(process.readAllStandardError());
        return false;
    }
    return true;
}

// What a scanner reads on each label of the printed PDF: every page rasterised at 300 dpi, each label cut out
// and read alone, so that a code is only counted on the label it belongs to. Keyed by the row printed there.
bool decodedPerLabel(const PrintedReport& report, QMap<int, QStringList>* decoded, QString* error)
{
    // The temporary folder, with the PDF, pages and crops in it, is removed when this function
    // returns.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("labels.pdf"));
    if (!report.writePdf(pdf, error)) {
        return false;
    }
    QByteArray output;
    // pdftoppm writes one grayscale PNG per page, named from the page prefix in the same folder.
    if (!run(QStringLiteral("pdftoppm"),
             {QStringLiteral("-r"), QString::number(kDpi), QStringLiteral("-gray"), QStringLiteral("-png"), pdf,
              dir.filePath(QStringLiteral("page"))},
             &output, error)) {
        return false;
    }
    // Name order is taken as page order; a page count that differs from the report's fails before
    // any cropping.
    const QStringList pages = QDir(dir.path()).entryList({QStringLiteral("page*.png")}, QDir::Files, QDir::Name);
    if (pages.size() != report.pageCount()) {
        *error = QStringLiteral("%1 pages rasterised of %2").arg(pages.size()).arg(report.pageCount());
        return false;
    }
    QStringList crops;
    QHash<QString, int> rowOfCrop;
    for (int page = 0; page < report.pageCount(); ++page) {
        const QImage image(dir.filePath(pages[page]));
        if (image.isNull()) {
            *error = QStringLiteral("page %1 cannot be read").arg(page + 1);
            return false;
        }
        const double scale = kDpi / 72.0;
        for (const PrintedReport::LabelPlacement& placement : report.labelPlacements(page)) {
            const QRectF& r = placement.rect;
            // Example: a label at (36, 36) points sized 252 x 72 points becomes a pixel rectangle
            // at (150, 150) sized 1050 x 300.
            const QRect pixels(qRound(r.left() * scale), qRound(r.top() * scale), qRound(r.width() * scale),
                               qRound(r.height() * scale));
            // A white margin round the cut-out, as the sheet gives beyond the label's own edge.
            QImage crop(pixels.size() + QSize(80, 80), QImage::Format_Grayscale8);
            crop.fill(Qt::white);
            for (int y = 0; y < pixels.height(); ++y) {
                for (int x = 0; x < pixels.width(); ++x) {
                    // Copied pixel by pixel, offset 40 pixels into the crop, so the 80-pixel
                    // margin is split evenly on each side.
                    crop.setPixel(x + 40, y + 40, image.pixel(pixels.left() + x, pixels.top() + y));
                }
            }
            // The row number, padded to five digits, names the crop, and rowOfCrop maps that name
            // back to its row.
            const QString name =
                dir.filePath(QStringLiteral("label-%1.png").arg(placement.row, 5, 10, QLatin1Char('0')));
            if (!crop.save(name)) {
                *error = QStringLiteral("cannot write ") + name;
                return false;
            }
            crops << name;
            rowOfCrop.insert(name, placement.row);
        }
    }
    // All crops go to one zbarimg call, whose XML output names each source file.
    if (!run(QStringLiteral("zbarimg"), QStringList{QStringLiteral("-q"), QStringLiteral("--xml")} + crops, &output,
             error)) {
        return false;
    }
    // <source href='...'> ... <symbol ...><data><![CDATA[...]]></data> ... per file.
    const QString xml = QString::fromUtf8(output);
    // The patterns are non-greedy and let the dot match line breaks, so each source element and
    // each data block is matched on its own across lines.
    static const QRegularExpression source(QStringLiteral("<source href='([^']+)'>(.*?)</source>"),
                                           QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression data(QStringLiteral("<data><!\\[CDATA\\[(.*?)\\]\\]></data>"),
                                         QRegularExpression::DotMatchesEverythingOption);
    for (auto files = source.globalMatch(xml); files.hasNext();) {
        const QRegularExpressionMatch file = files.next();
        // A file name not in the map gives row -1, which the caller's check on the number of keys
        // exposes.
        const int row = rowOfCrop.value(file.captured(1), -1);
        const QString body = file.captured(2);
        // A crop with several symbols adds each one, so an extra code on a label shows as a longer
        // list.
        for (auto symbols = data.globalMatch(body); symbols.hasNext();) {
            (*decoded)[row] << symbols.next().captured(1);
        }
    }
    return true;
}

// Fills only the fields each label kind prints: the cabinet always, the hanging folder except on
// cabinet labels, the folder on document and file-folder labels, and the document on document
// labels.
QList<RecordRow> codedRows(PrintKind kind, int count)
{
    QList<RecordRow> rows;
    for (int i = 0; i < count; ++i) {
        RecordRow row;
        row.File_Cabinet = QStringLiteral("Cabinet %1").arg(i);
        if (kind != PrintKind::FileCabinetLabel) {
            row.Hanging_Folder = QStringLiteral("Hanging Folder With A Longer Name %1").arg(i);
        }
        if (kind == PrintKind::DocumentLabel || kind == PrintKind::FileFolderLabel) {
            row.File_Folder = QStringLiteral("Folder %1").arg(i);
        }
        if (kind == PrintKind::DocumentLabel) {
            row.Document = QStringLiteral("Document %1").arg(i);
        }
        // Codes with every digit in every place, and the largest.
        row.Entry_Code = i == 0 ? 9999999 : 1234567LL * (i + 1) % 9999991 + i;
        rows << row;
    }
    return rows;
}

} // namespace

class TestLabelBarcodes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Fails the whole case at once with an install hint when either tool is absent.
        for (const char* tool : {"pdftoppm", "zbarimg"}) {
            QVERIFY2(
                !QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(),
                qPrintable(QStringLiteral("%1 is missing (scripts/deps.sh installs it)").arg(QLatin1String(tool))));
        }
    }

    void codeText_data()
    {
        QTest::addColumn<qint64>("code");
        QTest::addColumn<QString>("text");
        // Zero means no code and gives empty text; any other code becomes D followed by seven
        // zero-padded digits.
        QTest::newRow("none") << qint64(0) << QString();
        QTest::newRow("one") << qint64(1) << QStringLiteral("D0000001");
        QTest::newRow("padded") << qint64(1234) << QStringLiteral("D0001234");
        QTest::newRow("largest") << qint64(9999999) << QStringLiteral("D9999999");
    }

    void codeText()
    {
        QFETCH(qint64, code);
        QFETCH(QString, text);
        RecordRow row;
        row.Entry_Code = code;
        QCOMPARE(labelCodeText(row), text);
    }

    void everyLabelScans_data()
    {
        QTest::addColumn<PrintKind>("kind");
        QTest::addColumn<BarcodeKind>("symbology");
        QTest::addColumn<BarcodePlacement>("placement");
        for (const BarcodeKind symbology : {BarcodeKind::Code128, BarcodeKind::Qr}) {
            // Casts 0 to 3 to PrintKind; everyLabelScans checks that each of these is a label
            // report.
            for (int kind = 0; kind <= 3; ++kind) {
                const auto printKind = static_cast<PrintKind>(kind);
                QTest::addRow("%s %s beside", qPrintable(reportFileName(printKind)),
                              qPrintable(barcodeKindText(symbology)))
                    << printKind << symbology << BarcodePlacement::Beside;
            }
            // Under is tried only on the cabinet label, the one shipped label high enough for it.
            QTest::addRow("%s %s under", qPrintable(reportFileName(PrintKind::FileCabinetLabel)),
                          qPrintable(barcodeKindText(symbology)))
                << PrintKind::FileCabinetLabel << symbology << BarcodePlacement::Under;
        }
    }

    // Every label of a sheet and a bit, through the PDF export, read back by a barcode reader: each label gives
    // exactly its own entry's code, and the print window's check lets the choice through.
    void everyLabelScans()
    {
        QFETCH(PrintKind, kind);
        QFETCH(BarcodeKind, symbology);
        QFETCH(BarcodePlacement, placement);
        const ReportDefinition definition = shipped(kind);
        QCOMPARE(definition.type, ReportDefinition::Type::Labels);
        // perSheet + 2 rows fill one sheet and spill two labels onto a second, hence the two
        // pages.
        const int perSheet = definition.stock.rows * definition.stock.columns;
        const QList<RecordRow> rows = codedRows(kind, perSheet + 2);
        QStringList codes;
        for (const RecordRow& row : rows) {
            codes << labelCodeText(row);
        }
        const LabelBarcodeChoice choice{symbology, placement};
        // An empty refusal means the print window's check accepts this choice.
        QCOMPARE(barcodeRefusal(definition, choice, codes), QString());

        const PrintedReport report(definition, rows, 0, 1, {}, choice);
        QCOMPARE(report.pageCount(), 2);
        QMap<int, QStringList> decoded;
        QString error;
        QVERIFY2(decodedPerLabel(report, &decoded, &error), qPrintable(error));
        for (int row = 0; row < rows.size(); ++row) {
            // Each row must read back exactly its own code, and only once.
            QVERIFY2(decoded.value(row) == QStringList{codes[row]},
                     qPrintable(QStringLiteral("label %1: read %2, printed %3")
                                    .arg(row)
                                    .arg(decoded.value(row).join(QLatin1Char(',')), codes[row])));
        }
        // No extra keys either, such as -1 for a file zbarimg named that was never cropped.
        QCOMPARE(decoded.size(), rows.size());
    }

    void tooSmall_data()
    {
        QTest::addColumn<QSizeF>("label"); // inches
        QTest::addColumn<int>("lines");
        QTest::addColumn<BarcodeKind>("symbology");
        QTest::addColumn<BarcodePlacement>("placement");
        QTest::addColumn<bool>("fits");
        const auto beside = BarcodePlacement::Beside;
        const auto under = BarcodePlacement::Under;
        const auto code128 = BarcodeKind::Code128;
        const auto qr = BarcodeKind::Qr;
        // The shipped sheets: every label holds either code beside its text; only the cabinet label is high
        // enough to hold one under it.
        QTest::newRow("5160 Code 128 beside") << QSizeF(2.625, 1.0) << 4 << code128 << beside << true;
        QTest::newRow("5160 QR beside") << QSizeF(2.625, 1.0) << 4 << qr << beside << true;
        QTest::newRow("5160 Code 128 under") << QSizeF(2.625, 1.0) << 4 << code128 << under << false;
        QTest::newRow("5160 QR under") << QSizeF(2.625, 1.0) << 4 << qr << under << false;
        QTest::newRow("5266 Code 128 beside") << QSizeF(3.4375, 2 / 3.0) << 3 << code128 << beside << true;
        QTest::newRow("5266 QR under") << QSizeF(3.4375, 2 / 3.0) << 3 << qr << under << false;
        QTest::newRow("11137 Code 128 beside") << QSizeF(3.5, 0.5) << 2 << code128 << beside << true;
        QTest::newRow("11137 QR beside") << QSizeF(3.5, 0.5) << 2 << qr << beside << true;
        QTest::newRow("11137 Code 128 under") << QSizeF(3.5, 0.5) << 2 << code128 << under << false;
        QTest::newRow("5371 Code 128 under") << QSizeF(3.5, 2.0) << 1 << code128 << under << true;
        QTest::newRow("5371 QR under") << QSizeF(3.5, 2.0) << 1 << qr << under << true;
        // Small labels: too low for bars of a quarter inch, too narrow for the symbol and the text side by side.
        QTest::newRow("low Code 128 beside") << QSizeF(3.5, 0.3) << 1 << code128 << beside << false;
        QTest::newRow("low QR beside") << QSizeF(3.5, 0.3) << 1 << qr << beside << false;
        QTest::newRow("narrow Code 128 beside") << QSizeF(1.2, 1.0) << 2 << code128 << beside << false;
        // At 1.2 in wide only QR fits beside the text; Code 128 needs more width there.
        QTest::newRow("narrow QR beside") << QSizeF(1.2, 1.0) << 2 << qr << beside << true;
        QTest::newRow("narrow Code 128 under") << QSizeF(0.8, 2.0) << 1 << code128 << under << false;
        QTest::newRow("narrow QR under") << QSizeF(0.8, 2.0) << 1 << qr << under << true;
        // Three lines on a half-inch label leave no room under the text, even for QR.
        QTest::newRow("text fills the label") << QSizeF(3.5, 0.5) << 3 << qr << under << false;
    }

    void tooSmall()
    {
        QFETCH(QSizeF, label);
        QFETCH(int, lines);
        QFETCH(BarcodeKind, symbology);
        QFETCH(BarcodePlacement, placement);
        QFETCH(bool, fits);
        ReportDefinition definition;
        definition.type = ReportDefinition::Type::Labels;
        definition.stock.name = QStringLiteral("T1");
        // A US Letter page in points; inches become points by multiplying by 72, e.g. a 2.625 in
        // width gives 189 points.
        definition.stock.pageSize = QSizeF(612, 792);
        definition.stock.labelSize = label * 72;
        definition.stock.columns = 1;
        definition.stock.rows = 1;
        // The pitch equals the label size, so labels sit edge to edge, with a half-inch origin
        // offset.
        definition.stock.pitch = label * 72;
        definition.stock.origin = QPointF(36, 36);
        for (int i = 0; i < lines; ++i) {
            // Each line adds to the text the symbol has to share the label with.
            definition.labelLines << QStringLiteral("{File_Cabinet}");
        }
        // The single code D1234567 is the symbol's content.
        const QString refusal = barcodeRefusal(definition, {symbology, placement}, {QStringLiteral("D1234567")});
        QCOMPARE(refusal.isEmpty(), fits);
        if (!fits) {
            // Names the labels, their size and the symbol; says what it needs and what to do instead.
            QVERIFY2(refusal.startsWith(QStringLiteral("The T1 labels (%1 x %2 in) are too small for a readable %3 ")
                                            .arg(QString::number(label.width(), 'f', 2),
                                                 QString::number(label.height(), 'f', 2), barcodeKindText(symbology))),
                     qPrintable(refusal));
            QVERIFY2(refusal.contains(QStringLiteral("it needs a label of at least")), qPrintable(refusal));
            QVERIFY2(refusal.contains(QStringLiteral("without a barcode.")), qPrintable(refusal));
        }
    }

    // The refusal suggests what does fit: on the document label, the same code beside the text.
    void refusalSuggestsWhatFits()
    {
        const QString refusal =
            barcodeRefusal(shipped(PrintKind::DocumentLabel), {BarcodeKind::Code128, BarcodePlacement::Under}, {});
        QVERIFY2(refusal.contains(QStringLiteral("Place the Code 128 beside the text")), qPrintable(refusal));
        // BarcodeKind::None is accepted even with Under chosen.
        QCOMPARE(barcodeRefusal(shipped(PrintKind::DocumentLabel), {BarcodeKind::None, BarcodePlacement::Under}, {}),
                 QString());
    }

    // Text, spreadsheet and comma-separated exports of labels carry the code as a last column once entries have
    // codes; without codes they stay as they were.
    void exportsCarryTheCode()
    {
        const ReportDefinition definition = shipped(PrintKind::FileCabinetLabel);
        QList<RecordRow> rows = codedRows(PrintKind::FileCabinetLabel, 2);
        // Code 42 exports as D0000042, and row 0's 9999999 as D9999999.
        rows[1].Entry_Code = 42;
        const PrintedReport coded(definition, rows, 0, 0, {}, {BarcodeKind::Qr, BarcodePlacement::Beside});
        QCOMPARE(coded.exportHeader(), (QStringList{QStringLiteral("File Cabinet"), QStringLiteral("Code")}));
        QCOMPARE(coded.exportRows(), (QList<QStringList>{{QStringLiteral("Cabinet 0"), QStringLiteral("D9999999")},
                                                         {QStringLiteral("Cabinet 1"), QStringLiteral("D0000042")}}));
        // With every code back to zero, the Code column is dropped from the header and the rows.
        for (RecordRow& row : rows) {
            row.Entry_Code = 0;
        }
        const PrintedReport plain(definition, rows, 0, 0, {}, {BarcodeKind::Qr, BarcodePlacement::Beside});
        QCOMPARE(plain.exportHeader(), QStringList{QStringLiteral("File Cabinet")});
        QCOMPARE(plain.exportRows().first(), QStringList{QStringLiteral("Cabinet 0")});
    }
};

QTEST_MAIN(TestLabelBarcodes)
#include "TestLabelBarcodes.moc"
