/*
 * Checks the label sheet layout in the shipped label definitions against sheets measured in
 * inches, and how a print job is laid onto them. measured() gives the expected layout per kind,
 * and labelRects() must reproduce it in row-major order. skippedLabels() and PrintedReport must
 * leave the first startRow x columns + startColumn slots empty, clamping starts that lie off the
 * sheet. Pages are painted into 612 x 792 images at one pixel per point, so label rectangles in
 * points can be inspected directly as pixels. The calibration tests check that painted output and
 * the alignment page move by p x scale + offset.
 */
#include "print/PrintKind.h"
#include "print/PrintedReport.h"
#include "print/ReportDefinition.h"
#include "support/TestProgramFolder.h"

#include <QImage>
#include <QPainter>
#include <QTest>

using namespace dossaro;
using namespace dossaro::test;

Q_DECLARE_METATYPE(dossaro::PrintKind)

namespace {

// Points per inch; every measured value below is multiplied by it.
constexpr double kInch = 72.0;
// 0.72 point, so a height of 0.6667 in (48.0024 pt) still matches the file folder pitch of 2/3 in
// (48 pt).
constexpr double kTolerance = 0.01 * kInch;

// The measured sheets, in inches: label width and height, columns, rows, first corner, pitch.
struct Sheet
{
    double width, height;
    int columns, rows;
    // x0 and y0 place the top-left label's corner. dx and dy step from one label's corner to the
    // next, across and down, so dx exceeds width where a sheet leaves a gap between columns.
    double x0, y0, dx, dy;
};

Sheet measured(PrintKind kind)
{
    // For document labels, the last label (column 2 of row 9) starts at (0.1875 + 2 x 2.75) x 72 =
    // 409.5 pt across and (0.5 + 9) x 72 = 684 pt down. It ends at 598.5 and 756, inside the 612 x
    // 792 page.
    switch (kind) {
    case PrintKind::DocumentLabel:
        return {2.625, 1.0, 3, 10, 0.1875, 0.5, 2.75, 1.0};
    case PrintKind::FileFolderLabel:
        return {3.4375, 0.6667, 2, 15, 0.53125, 0.5, 4.0, 2.0 / 3.0};
    case PrintKind::HangingFolderLabel:
        return {3.5, 0.5, 2, 10, 0.75, 1.25, 3.5, 0.5};
    default:
        // The default covers FileCabinetLabel: 2 columns of 5 labels, each 3.5 x 2 in, with no gap
        // between them.
        return {3.5, 2.0, 2, 5, 0.75, 0.5, 3.5, 2.0};
    }
}

ReportDefinition shipped(PrintKind kind)
{
    ReportError error;
    const std::optional<ReportDefinition> definition =
        readReportDefinition(TestProgramFolder::programFilesFolder() + QLatin1Char('/') + reportFileName(kind), &error);
    // The read error is logged with its message before a default definition is returned, so a
    // failing comparison in the caller comes with the reason.
    if (!definition) {
        qWarning("%s", qPrintable(reportErrorMessage(error)));
        return {};
    }
    return *definition;
}

// A blank letter page at 72 dpi: one pixel per point.
QImage blankPage()
{
    QImage image(612, 792, QImage::Format_RGB32);
    // 2835 dots per metre is 2835 / 39.37, about 72 dots per inch, so a painter on this image
    // measures one point as one pixel.
    image.setDotsPerMeterX(2835);
    image.setDotsPerMeterY(2835);
    // A white background, so any pixel under the ink thresholds came from the painted report.
    image.fill(Qt::white);
    return image;
}

// The report's first page painted with `options` on a blank page.
QImage paintedPage(const PrintedReport& report, const PaintOptions& options)
{
    QImage image = blankPage();
    QPainter painter(&image);
    report.paintPage(painter, 0, options);
    // Ending the painter before returning finishes all drawing into the image before it is handed
    // back.
    painter.end();
    return image;
}

QList<RecordRow> documents(int count)
{
    QList<RecordRow> rows;
    for (int i = 0; i < count; ++i) {
        RecordRow row;
        // Each row gets distinct document and cabinet names, so every kind's label carries some
        // text.
        row.Document = QStringLiteral("Doc %1").arg(i);
        row.File_Folder = QStringLiteral("F");
        row.Hanging_Folder = QStringLiteral("H");
        row.File_Cabinet = QStringLiteral("C%1").arg(i);
        rows << row;
    }
    return rows;
}

bool near(double a, double b)
{
    return qAbs(a - b) <= kTolerance;
}

// True when some pixel of `rect` (points, at one pixel per point) is darker than light grey.
bool inked(const QImage& image, const QRectF& rect)
{
    // toAlignedRect rounds outward to whole pixels, and the intersection keeps reads inside the
    // image. An empty intersection runs no loop and returns false.
    const QRect pixels = rect.toAlignedRect().intersected(image.rect());
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            // A grey level below 200 of 255 counts as ink; the first such pixel ends the search.
            if (qGray(image.pixel(x, y)) < 200) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

class TestLabelSheets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sheets_data()
    {
        QTest::addColumn<PrintKind>("kind");
        // One data row per kind with underlying value 0 to 3.
        for (int kind = 0; kind <= 3; ++kind) {
            QTest::newRow(qPrintable(reportFileName(static_cast<PrintKind>(kind)))) << static_cast<PrintKind>(kind);
        }
    }

    // The shipped definitions hold the measured sheets, and every label of a full sheet lies on the page where
    // the sheet has it.
    void sheets()
    {
        QFETCH(PrintKind, kind);
        const ReportDefinition definition = shipped(kind);
        QCOMPARE(definition.type, ReportDefinition::Type::Labels);
        const LabelStock& stock = definition.stock;
        const Sheet sheet = measured(kind);
        // 612 x 792 points is US Letter.
        QCOMPARE(stock.pageSize, QSizeF(612, 792));
        QCOMPARE(stock.columns, sheet.columns);
        QCOMPARE(stock.rows, sheet.rows);
        QVERIFY(near(stock.labelSize.width(), sheet.width * kInch));
        QVERIFY(near(stock.labelSize.height(), sheet.height * kInch));
        QVERIFY(!definition.labelLines.isEmpty());

        const QList<QRectF> rects = labelRects(stock);
        // labelRects lists labels row by row, so the label in row r, column c is at index r x
        // columns + c.
        QCOMPARE(rects.size(), sheet.columns * sheet.rows);
        const QRectF page(QPointF(0, 0), stock.pageSize);
        for (int row = 0; row < sheet.rows; ++row) {
            for (int column = 0; column < sheet.columns; ++column) {
                const QRectF& rect = rects[row * sheet.columns + column];
                QVERIFY2(page.contains(rect), qPrintable(QStringLiteral("label %1,%2").arg(row).arg(column)));
                QVERIFY(near(rect.left(), (sheet.x0 + column * sheet.dx) * kInch));
                QVERIFY(near(rect.top(), (sheet.y0 + row * sheet.dy) * kInch));
                QVERIFY(near(rect.width(), sheet.width * kInch));
                QVERIFY(near(rect.height(), sheet.height * kInch));
            }
        }
        // Neighbours touch at most.
        for (int i = 1; i < rects.size(); ++i) {
            // Consecutive rectangles, including the last of one row and the first of the next, may
            // share an edge. Their overlap, shrunk by 0.01 pt on each side, must be empty.
            QVERIFY(!rects[i].intersected(rects[i - 1]).adjusted(0.01, 0.01, -0.01, -0.01).isValid());
        }
    }

    void skipping_data()
    {
        QTest::addColumn<PrintKind>("kind");
        QTest::addColumn<int>("startRow");
        QTest::addColumn<int>("startColumn");
        QTest::addColumn<int>("skipped");
        // The expected count is startRow x columns + startColumn. With 3 columns, row 2 column 1
        // skips 2 x 3 + 1 = 7, and row 9 column 2 skips 29. With 2 columns, row 14 column 1 skips
        // 29, and row 3 column 0 skips 6.
        QTest::newRow("5160 first label") << PrintKind::DocumentLabel << 0 << 0 << 0;
        QTest::newRow("5160 row 2 column 1") << PrintKind::DocumentLabel << 2 << 1 << 7;
        QTest::newRow("5160 last label") << PrintKind::DocumentLabel << 9 << 2 << 29;
        QTest::newRow("5266 row 14 column 1") << PrintKind::FileFolderLabel << 14 << 1 << 29;
        QTest::newRow("5266 row 3 column 0") << PrintKind::FileFolderLabel << 3 << 0 << 6;
        QTest::newRow("11137 row 1 column 1") << PrintKind::HangingFolderLabel << 1 << 1 << 3;
        QTest::newRow("5371 row 4 column 0") << PrintKind::FileCabinetLabel << 4 << 0 << 8;
    }

    // The first sheet leaves exactly row x columns + column labels blank; the rest of it and every later sheet
    // fill from their first label.
    void skipping()
    {
        QFETCH(PrintKind, kind);
        QFETCH(int, startRow);
        QFETCH(int, startColumn);
        QFETCH(int, skipped);
        const ReportDefinition definition = shipped(kind);
        const LabelStock& stock = definition.stock;
        QCOMPARE(skippedLabels(stock, startRow, startColumn), skipped);
        const int perSheet = stock.rows * stock.columns;
        // Two full sheets and one label more, so even with no skipping the job needs a third page,
        // and each later sheet is checked to start at slot 0.
        const int count = 2 * perSheet + 1;
        const PrintedReport report(definition, documents(count), startRow, startColumn, {});
        QCOMPARE(report.skippedLabelCount(), skipped);
        const QList<QRectF> rects = labelRects(stock);

        // next follows the data rows in order across pages; placements must use them with no gap
        // or repeat.
        int next = 0;
        for (int page = 0; page < report.pageCount(); ++page) {
            const QList<PrintedReport::LabelPlacement> placements = report.labelPlacements(page);
            // Only the first page is offset by the skipped slots.
            const int firstSlot = page == 0 ? skipped : 0;
            for (int i = 0; i < placements.size(); ++i) {
                QCOMPARE(placements[i].row, next++);
                QCOMPARE(placements[i].rect, rects[firstSlot + i]);
            }
        }
        QCOMPARE(next, count);
        // The page count is the ceiling of (skipped + count) / perSheet. With 30 document labels,
        // 29 skipped and 61 rows, that is (29 + 61 + 29) / 30 = 3.
        QCOMPARE(report.pageCount(), (skipped + count + perSheet - 1) / perSheet);
        // count exceeds a sheet, so the first page is filled from the first unskipped slot to the
        // end.
        QCOMPARE(report.labelPlacements(0).size(), perSheet - skipped);

        // What is painted: nothing on the skipped labels, text on the first one used.
        const QImage image = paintedPage(report, {});
        for (int slot = 0; slot < skipped; ++slot) {
            QVERIFY2(!inked(image, rects[slot]), qPrintable(QStringLiteral("skipped label %1 printed").arg(slot)));
        }
        QVERIFY(inked(image, rects[skipped]));
    }

    // A start outside the sheet starts at the nearest label on it: the first sheet always prints at least one.
    void startOutsideTheSheet()
    {
        const ReportDefinition definition = shipped(PrintKind::DocumentLabel);
        // Starts past the sheet clamp to its last label. Row 99, column 99 becomes row 9, column
        // 2, skipping 9 x 3 + 2 = 29. Row 10, column 0 becomes row 9, column 0, skipping 27.
        // Negative values clamp to the first label.
        QCOMPARE(PrintedReport(definition, documents(3), 99, 99, {}).skippedLabelCount(), 29);
        QCOMPARE(PrintedReport(definition, documents(3), 10, 0, {}).skippedLabelCount(), 27);
        QCOMPARE(PrintedReport(definition, documents(3), -1, -5, {}).skippedLabelCount(), 0);
        const PrintedReport last(definition, documents(3), 99, 99, {});
        // With 29 skipped, only one of the three rows fits on the first sheet; the other two start
        // the second.
        QCOMPARE(last.pageCount(), 2);
        QCOMPARE(last.labelPlacements(0).size(), 1);
        QCOMPARE(last.labelPlacements(1).size(), 2);
    }

    // The preview's outlines and the used labels' shading are drawn only when asked for.
    void outlinesOnlyWhenAsked()
    {
        const ReportDefinition definition = shipped(PrintKind::FileCabinetLabel);
        // Starting at row 4, column 1 of a 2 x 5 sheet skips 9 labels. The first label then holds
        // no text, and its centre is white unless outlines are drawn.
        const PrintedReport report(definition, documents(1), 4, 1, {});
        const QRectF first = labelRects(definition.stock).first();
        for (bool outlines : {false, true}) {
            PaintOptions options;
            options.labelOutlines = outlines;
            const QImage image = paintedPage(report, options);
            QCOMPARE(image.pixel(first.toRect().center()) != qRgb(255, 255, 255), outlines);
        }
    }

    // Printing with a calibration moves everything printed: each point p lands at p x scale + offset.
    void calibrationMovesThePage()
    {
        const ReportDefinition definition = shipped(PrintKind::DocumentLabel);
        // Thirty rows fill all 30 document labels of the first sheet, so the ink spans most of the
        // page.
        const PrintedReport report(definition, documents(30), 0, 0, {});
        auto inkedBox = [&report](const Calibration& calibration) {
            PaintOptions options;
            options.calibration = calibration;
            const QImage image = paintedPage(report, options);
            QRect box;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    // Pixels below grey 160 are taken as ink. A null QRect united with a one-pixel
                    // rect becomes that pixel, so the box starts from the first pixel found.
                    if (qGray(image.pixel(x, y)) < 160) {
                        box |= QRect(x, y, 1, 1);
                    }
                }
            }
            return QRectF(box);
        };
        const QRectF plain = inkedBox({});
        QVERIFY(!plain.isEmpty());
        // The fields are offsetX, offsetY, scaleX, scaleY: shift 20 right and 12 up, shrink 3 %
        // across and stretch 3 % down.
        const Calibration calibration{20, -12, 0.97, 1.03};
        const QRectF moved = inkedBox(calibration);
        // Both corners map through p x scale + offset; for example, a left edge at 100 px would
        // land at 100 x 0.97 + 20 = 117.
        const QRectF expected(QPointF(plain.left() * calibration.scaleX + calibration.offsetX,
                                      plain.top() * calibration.scaleY + calibration.offsetY),
                              QPointF(plain.right() * calibration.scaleX + calibration.offsetX,
                                      plain.bottom() * calibration.scaleY + calibration.offsetY));
        // Text is drawn again at the new scale; its ink may differ by a pixel or two at the edges.
        QVERIFY2(qAbs(moved.left() - expected.left()) < 2.5 && qAbs(moved.top() - expected.top()) < 2.5 &&
                     qAbs(moved.right() - expected.right()) < 2.5 && qAbs(moved.bottom() - expected.bottom()) < 2.5,
                 qPrintable(QStringLiteral("%1,%2 %3,%4 expected %5,%6 %7,%8")
                                .arg(moved.left())
                                .arg(moved.top())
                                .arg(moved.right())
                                .arg(moved.bottom())
                                .arg(expected.left())
                                .arg(expected.top())
                                .arg(expected.right())
                                .arg(expected.bottom())));
    }

    // The alignment page: the calibration scales about the page's corner, then shifts.
    void calibrationMovesTheLabels()
    {
        const ReportDefinition definition = shipped(PrintKind::FileCabinetLabel);
        const LabelStock& stock = definition.stock;
        QImage image = blankPage();
        QPainter painter(&image);
        const Calibration calibration{9, -18, 1, 1.02};
        paintAlignmentPage(painter, stock, calibration);
        painter.end();
        // On the measured cabinet sheet, the last label (column 1 of row 4) spans 306 to 558
        // across and 612 to 756 down, with its centre at (432, 684). Moved, the centre is at (432
        // + 9, 684 x 1.02 - 18), about (441, 680).
        const QRectF last = labelRects(stock).last();
        const QPointF centre(last.center().x() * calibration.scaleX + calibration.offsetX,
                             last.center().y() * calibration.scaleY + calibration.offsetY);
        // The cross sits at the moved centre, not at the sheet's.
        QVERIFY(qGray(image.pixel(centre.toPoint())) < 200);
        // The unmoved centre must stay white, so a cross drawn at both places would fail.
        QCOMPARE(image.pixel(last.center().toPoint()), qRgb(255, 255, 255));
    }
};

QTEST_MAIN(TestLabelSheets)
#include "TestLabelSheets.moc"
