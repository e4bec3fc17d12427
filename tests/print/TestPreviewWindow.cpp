/*
 * Exercises the print preview window and the printer calibration around it. Each test builds a
 * report from the shared print fixtures, opens it with openPreview, and drives the window's
 * toolbar actions by object name, keys and wheel events. It then reads back page labels, zoom text
 * and the page view's size. Printer dialog objects created in a test answer the printer choice
 * with a PDF file. That file is read back as words, or rendered with pdftoppm, and compared with
 * the report's own PDF. Calibrations go to the settings file in the scratch folders that init()
 * opens and cleanup() closes, and the tests expect each run to start with none stored.
 */
#include "print/PreviewWindow.h"

#include "PrintFixtures.h"
#include "core/AppInfo.h"
#include "print/CalibrationDialog.h"
#include "print/CalibrationStore.h"
#include "print/PreviewPageView.h"
#include "support/ChildFinder.h"
#include "support/RecordingMessageService.h"
#include "support/TestProgramFolder.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLabel>
#include <QPrintDialog>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>

using namespace dossaro;
using namespace dossaro::test;

namespace {

// A missing action fails the check, but QVERIFY2 returns only from this helper, so the calling
// test continues, already marked failed.
void trigger(const QWidget* window, const char* action)
{
    auto* found = child<QAction>(window, action);
    QVERIFY2(found, action);
    found->trigger();
}

QString pageLabel(const QWidget* window)
{
    // lblPage shows the current page as "Page n of m".
    return child<QLabel>(window, "lblPage")->text();
}

// The page rendered by a PDF renderer at `dpi`, in grey levels.
QImage renderPdfPage(const QString& pdf, int dpi)
{
    // With -singlefile, pdftoppm writes the first page to prefix.png, in grey at the given
    // resolution, and the image is read back from that file.
    const QString prefix = pdf + QStringLiteral(".render");
    QProcess process;
    process.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"),
                                               QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, prefix});
    // Waits at most 60 seconds; if no image was written, the returned QImage is null.
    process.waitForFinished(60000);
    return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_Grayscale8);
}

// The darkest grey within `radius` pixels of `point`.
int darkestNear(const QImage& image, QPointF point, int radius)
{
    int darkest = 255;
    // Scans a square of 2 x radius + 1 pixels per side around the rounded point, skipping pixels
    // off the image. A result of 255 means nothing dark was found, or no pixel at all.
    for (int y = qRound(point.y()) - radius; y <= qRound(point.y()) + radius; ++y) {
        for (int x = qRound(point.x()) - radius; x <= qRound(point.x()) + radius; ++x) {
            if (image.valid(x, y)) {
                darkest = qMin(darkest, qGray(image.pixel(x, y)));
            }
        }
    }
    return darkest;
}

// A printer dialog where the user asks for pages 2 to 3.
struct RangeDialogs final : PrinterDialogs
{
    // Installed for this object's lifetime and removed in the destructor, so it must outlive every
    // print it is meant to answer.
    RangeDialogs() { PrinterDialogs::install(this); }
    ~RangeDialogs() override { PrinterDialogs::install(nullptr); }
    PrinterChoice choosePrinter(QPrinter& printer, int, QWidget*) override
    {
        // Page count and parent are ignored. Output goes to a PDF at path, which the test sets
        // before printing, limited to pages 2 and 3.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(2, 3);
        // Accepted under a printer name with no calibration stored in the test that uses it, so
        // pages print unmoved.
        return {true, QStringLiteral("Office Printer")};
    }
    // Page setup is always declined.
    bool setUpPage(QPrinter&, QWidget*) override { return false; }
    QString path;
};

// The bounding box of everything not white.
QRect inkBounds(const QImage& image)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // A grey level below 128 counts as ink; with nothing inked, the result is a null
            // QRect.
            if (qGray(image.pixel(x, y)) < 128) {
                bounds |= QRect(x, y, 1, 1);
            }
        }
    }
    return bounds;
}

} // namespace

class TestPreviewWindow : public QObject
{
    Q_OBJECT

private:
    // Scratch folders for output files and for the program's settings, opened fresh before each
    // test and closed after it.
    PrintScratchFolders m_folders;

    QString outPath(const QString& name) const { return m_folders.outPath(name); }

    std::unique_ptr<PreviewWindow> openPreview(std::shared_ptr<const PrintedReport> report)
    {
        // The window takes shared ownership of the report; titleAndPageCount expects this title
        // back.
        auto window = std::make_unique<PreviewWindow>(std::move(report), QStringLiteral("Dossaro - Print Preview"));
        window->show();
        // Returns null if the window is not exposed in time; every caller checks for this before
        // using the window.
        if (!QTest::qWaitForWindowExposed(window.get())) {
            return nullptr;
        }
        // Made active so the key clicks and shortcuts sent by the tests reach it.
        QApplication::setActiveWindow(window.get());
        return window;
    }

private Q_SLOTS:
    void init() { m_folders.open(); }
    void cleanup() { m_folders.close(); }

    // A window to assistive technology, inside the screen's available area, every command of its toolbar shown
    // (none in the toolbar's overflow).
    void windowOnTheScreen()
    {
        const auto window = openPreview(labelReport(70));
        QVERIFY(window);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(window.get());
        QVERIFY(accessible);
        QVERIFY2(accessible->role() == QAccessible::Window || accessible->role() == QAccessible::Dialog,
                 qPrintable(QString::number(accessible->role())));
        // The whole frame, title bar included, must fit in the part of the screen that panels
        // leave free.
        const QRect area = window->screen()->availableGeometry();
        QVERIFY2(area.contains(window->frameGeometry()), qPrintable(QStringLiteral("%1x%2 in %3x%4")
                                                                        .arg(window->frameGeometry().width())
                                                                        .arg(window->frameGeometry().height())
                                                                        .arg(area.width())
                                                                        .arg(area.height())));
        auto* toolBar = child<QToolBar>(window.get(), "tbPreview");
        QVERIFY(toolBar);
        for (QAction* action : toolBar->actions()) {
            // Separators carry no command, so only real actions are checked.
            if (action->isSeparator()) {
                continue;
            }
            QWidget* button = toolBar->widgetForAction(action);
            QVERIFY2(button && button->isVisible(), qPrintable(action->objectName()));
            QVERIFY2(toolBar->rect().contains(button->geometry()), qPrintable(action->objectName()));
        }
    }

    void titleAndPageCount()
    {
        const auto report = labelReport(70);
        // Seventy labels take three pages of the fixture's sheet.
        QCOMPARE(report->pageCount(), 3);
        const auto window = openPreview(report);
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QStringLiteral("Dossaro - Print Preview"));
        QCOMPARE(window->pageCount(), 3);
        QCOMPARE(window->currentPage(), 0);
        QCOMPARE(pageLabel(window.get()), QStringLiteral("Page 1 of 3"));
    }

    void navigationByButtons()
    {
        const auto window = openPreview(labelReport(70));
        QVERIFY(window);
        auto* previous = child<QAction>(window.get(), "actPreviousPage");
        auto* next = child<QAction>(window.get(), "actNextPage");
        // On the first page, both ways back are disabled.
        QVERIFY(!previous->isEnabled());
        QVERIFY(!child<QAction>(window.get(), "actFirstPage")->isEnabled());
        trigger(window.get(), "actNextPage");
        QCOMPARE(window->currentPage(), 1);
        QCOMPARE(pageLabel(window.get()), QStringLiteral("Page 2 of 3"));
        // The page view must follow the window's current page, not just the label.
        QCOMPARE(child<PreviewPageView>(window.get(), "pagePreview")->page(), 1);
        trigger(window.get(), "actLastPage");
        QCOMPARE(pageLabel(window.get()), QStringLiteral("Page 3 of 3"));
        // On the last page, going forward is disabled.
        QVERIFY(!next->isEnabled());
        QVERIFY(previous->isEnabled());
        trigger(window.get(), "actPreviousPage");
        QCOMPARE(window->currentPage(), 1);
        trigger(window.get(), "actFirstPage");
        QCOMPARE(pageLabel(window.get()), QStringLiteral("Page 1 of 3"));
    }

    void navigationByKeys()
    {
        const auto window = openPreview(labelReport(70));
        QVERIFY(window);
        QWidget* focus = child<QScrollArea>(window.get(), "scrPages");
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_End);
        QCOMPARE(pageLabel(window.get()), QStringLiteral("Page 3 of 3"));
        QTest::keyClick(focus, Qt::Key_PageDown); // stays on the last page
        QCOMPARE(window->currentPage(), 2);
        QTest::keyClick(focus, Qt::Key_PageUp);
        QCOMPARE(pageLabel(window.get()), QStringLiteral("Page 2 of 3"));
        QTest::keyClick(focus, Qt::Key_Home);
        QCOMPARE(window->currentPage(), 0);
        // From the first page, PageDown moves one page on.
        QTest::keyClick(focus, Qt::Key_PageDown);
        QCOMPARE(pageLabel(window.get()), QStringLiteral("Page 2 of 3"));
    }

    void zoomSteps()
    {
        const auto window = openPreview(labelReport(5));
        QVERIFY(window);
        auto* view = child<PreviewPageView>(window.get(), "pagePreview");
        auto* zoom = child<QLabel>(window.get(), "lblZoom");
        trigger(window.get(), "actActualSize");
        QCOMPARE(window->zoomFactor(), 1.0);
        QCOMPARE(zoom->text(), QStringLiteral("100 %"));
        // At 100 % a point is 1/72 of the screen's inch.
        QCOMPARE(view->pixelsPerPoint(), window->logicalDpiX() / 72.0);
        const int actualWidth = view->width();

        // The steps seen here are 80, 100 and 125 %: one step in from 100 gives 125, and two steps
        // out from 125 give 80.
        trigger(window.get(), "actZoomIn");
        QCOMPARE(zoom->text(), QStringLiteral("125 %"));
        QVERIFY(view->width() > actualWidth);
        trigger(window.get(), "actZoomOut");
        trigger(window.get(), "actZoomOut");
        QCOMPARE(zoom->text(), QStringLiteral("80 %"));
        QVERIFY(view->width() < actualWidth);

        QWidget* focus = child<QScrollArea>(window.get(), "scrPages");
        focus->setFocus();
        // Ctrl+Plus and Ctrl+Minus take the same steps as the actions.
        QTest::keyClick(focus, Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(zoom->text(), QStringLiteral("100 %"));
        QTest::keyClick(focus, Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(zoom->text(), QStringLiteral("80 %"));

        QWidget* viewport = child<QScrollArea>(window.get(), "scrPages")->viewport();
        const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
        // An angle delta of 120 is one wheel notch; with Ctrl held, it zooms one step instead of
        // scrolling.
        QWheelEvent up(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                       Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &up);
        QCOMPARE(zoom->text(), QStringLiteral("100 %"));
        QWheelEvent down(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::ControlModifier,
                         Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &down);
        QCOMPARE(zoom->text(), QStringLiteral("80 %"));
        // A touchpad's half notches add up to one step.
        for (int i = 0; i < 2; ++i) {
            QWheelEvent half(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 60), Qt::NoButton, Qt::ControlModifier,
                             Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &half);
        }
        QCOMPARE(zoom->text(), QStringLiteral("100 %"));
        trigger(window.get(), "actZoomOut");

        // Thirty steps in reach the 800 % ceiling and forty steps out reach the 10 % floor;
        // further steps leave the zoom there.
        for (int i = 0; i < 30; ++i) {
            trigger(window.get(), "actZoomIn");
        }
        QCOMPARE(zoom->text(), QStringLiteral("800 %"));
        for (int i = 0; i < 40; ++i) {
            trigger(window.get(), "actZoomOut");
        }
        QCOMPARE(zoom->text(), QStringLiteral("10 %"));
    }

    void zoomFits()
    {
        const auto window = openPreview(labelReport(5));
        QVERIFY(window);
        auto* scroll = child<QScrollArea>(window.get(), "scrPages");
        auto* view = child<PreviewPageView>(window.get(), "pagePreview");

        // processEvents lets the layout apply the new zoom before sizes are read.
        trigger(window.get(), "actWholePage");
        QApplication::processEvents();
        QVERIFY(view->width() <= scroll->viewport()->width());
        QVERIFY(view->height() <= scroll->viewport()->height());
        // A whole-page fit may leave space on one side only, so at least one side must come within
        // 10 pixels of the viewport.
        QVERIFY(view->height() > scroll->viewport()->height() - 10 || view->width() > scroll->viewport()->width() - 10);

        trigger(window.get(), "actFitWidth");
        QApplication::processEvents();
        QVERIFY(view->width() <= scroll->viewport()->width());
        QVERIFY(view->width() > scroll->viewport()->width() - 10);

        // A fitted zoom follows the window's size.
        const double before = window->zoomFactor();
        window->resize(window->width() + 200, window->height());
        // The resize is handled through the event loop, so QTRY_VERIFY polls until the zoom has
        // been worked out again.
        QTRY_VERIFY(window->zoomFactor() > before);
    }

    // At one pixel a point the preview of a report (no label outlines) covers what the PDF of its pages covers
    // at 72 dpi: text keeps its size on a screen of any resolution.
    void previewDrawsThePagesAsThePdfHasThem()
    {
        const auto report = indexReport(30);
        const QString pdf = outPath(QStringLiteral("pages.pdf"));
        QString error;
        QVERIFY2(report->writePdf(pdf, &error), qPrintable(error));
        // At 72 dpi the PDF renders one pixel per point, the same scale as the preview after
        // setPixelsPerPoint(1).
        const QRect expected = inkBounds(renderPdfPage(pdf, 72));
        // A render more than 200 pixels wide rules out a blank or nearly blank page.
        QVERIFY(expected.width() > 200);

        const auto window = openPreview(report);
        QVERIFY(window);
        auto* view = child<PreviewPageView>(window.get(), "pagePreview");
        view->setPixelsPerPoint(1);
        // The grab is cut down to the page at its kMargin offset: 612 x 792 pixels at one pixel
        // per point.
        const QImage sheet = view->grab()
                                 .toImage()
                                 .copy(PreviewPageView::kMargin, PreviewPageView::kMargin, 612, 792)
                                 .convertToFormat(QImage::Format_Grayscale8);
        // The one-pixel frame is cropped away before measuring, and translated(1, 1) moves the box
        // back into page coordinates.
        const QRect shown = inkBounds(sheet.copy(1, 1, 610, 790)).translated(1, 1); // inside the sheet's border
        // Each edge may differ from the PDF's by at most 2 pixels.
        QVERIFY2(qAbs(shown.left() - expected.left()) <= 2 && qAbs(shown.right() - expected.right()) <= 2 &&
                     qAbs(shown.top() - expected.top()) <= 2 && qAbs(shown.bottom() - expected.bottom()) <= 2,
                 qPrintable(QStringLiteral("preview %1,%2 %3x%4, PDF %5,%6 %7x%8")
                                .arg(shown.x())
                                .arg(shown.y())
                                .arg(shown.width())
                                .arg(shown.height())
                                .arg(expected.x())
                                .arg(expected.y())
                                .arg(expected.width())
                                .arg(expected.height())));
    }

    void exportButtonRaisesTheSignal()
    {
        const auto window = openPreview(labelReport(5));
        QVERIFY(window);
        QSignalSpy spy(window.get(), &PreviewWindow::exportButtonClicked);
        trigger(window.get(), "actExport");
        // Exactly one emission per trigger.
        QCOMPARE(spy.count(), 1);
        QVERIFY(!child<QAction>(window.get(), "actExport")->icon().isNull());
    }

    void pageSetupUsesTheDialog()
    {
        ScriptedPrinterDialogs dialogs;
        const auto window = openPreview(labelReport(5));
        QVERIFY(window);
        trigger(window.get(), "actPageSetup");
        QCOMPARE(dialogs.pageSetups(), 1);
    }

    void closeClosesTheWindow()
    {
        const auto window = openPreview(labelReport(5));
        QVERIFY(window);
        trigger(window.get(), "actClose");
        QVERIFY(!window->isVisible());
    }

    // Printing is full page at 100 %: every word lands where the PDF of the pages puts it, on a page of the
    // report's size; a printer's calibration moves and scales it, and only for that printer.
    void printAppliesTheCalibrationOfTheChosenPrinter()
    {
        // Forty labels take two pages, as lastPageCount confirms below.
        const auto report = labelReport(40);
        const QString reference = outPath(QStringLiteral("reference.pdf"));
        QString error;
        QVERIFY2(report->writePdf(reference, &error), qPrintable(error));
        // The report's own PDF is the reference every printed word is compared with.
        const PdfText expected = readPdfText(reference);
        QVERIFY(expected.words.size() >= 80);

        // A name with a slash and blanks, so the calibration must be stored and found again under
        // such a name.
        const QString printerName = QStringLiteral("Label Printer/2nd floor");
        const Calibration calibration{18, -9, 1.02, 1.05};
        // Within range: 18 points right, 9 up, 2 % wider and 5 % taller.
        QVERIFY(writeCalibration(printerName, calibration));

        RecordingMessageService messages;
        ScriptedPrinterDialogs dialogs;
        const auto window = openPreview(report);
        QVERIFY(window);
        const QString plain = outPath(QStringLiteral("plain.pdf"));
        const QString calibrated = outPath(QStringLiteral("calibrated.pdf"));
        // Each print takes the next queued answer: first a printer with no calibration, then the
        // calibrated one.
        dialogs.pushPdf(plain, QStringLiteral("Office Printer"));
        trigger(window.get(), "actPrint");
        dialogs.pushPdf(calibrated, printerName);
        trigger(window.get(), "actPrint");
        // Neither print raised a message.
        QCOMPARE(messages.count(), 0);
        QCOMPARE(dialogs.lastPageCount(), 2);

        const PdfText printed = readPdfText(plain);
        QCOMPARE(printed.pageSizes, QList<QSizeF>({QSizeF(612, 792), QSizeF(612, 792)}));
        QCOMPARE(printed.words.size(), expected.words.size());
        // Words are compared by index, so the printed PDF must list them in the reference's order;
        // positions may drift by less than half a point.
        for (qsizetype i = 0; i < expected.words.size(); ++i) {
            const PdfWord& want = expected.words[i];
            const PdfWord& got = printed.words[i];
            QCOMPARE(got.text, want.text);
            QCOMPARE(got.page, want.page);
            QVERIFY2(qAbs(got.box.left() - want.box.left()) < 0.5 && qAbs(got.box.top() - want.box.top()) < 0.5 &&
                         qAbs(got.box.width() - want.box.width()) < 0.5,
                     qPrintable(want.text));
        }

        const PdfText moved = readPdfText(calibrated);
        QCOMPARE(moved.words.size(), expected.words.size());
        for (qsizetype i = 0; i < expected.words.size(); ++i) {
            const PdfWord& want = expected.words[i];
            const PdfWord& got = moved.words[i];
            QCOMPARE(got.text, want.text);
            // A word at left 100, top 200 in the reference is expected at 18 + 1.02 x 100 = 120
            // across and -9 + 1.05 x 200 = 201 down, with its width scaled by 1.02.
            const double x = calibration.offsetX + calibration.scaleX * want.box.left();
            const double y = calibration.offsetY + calibration.scaleY * want.box.top();
            QVERIFY2(qAbs(got.box.left() - x) < 1 && qAbs(got.box.top() - y) < 1 &&
                         qAbs(got.box.width() - calibration.scaleX * want.box.width()) < 1,
                     qPrintable(QStringLiteral("%1 at %2,%3, expected %4,%5")
                                    .arg(want.text)
                                    .arg(got.box.left())
                                    .arg(got.box.top())
                                    .arg(x)
                                    .arg(y)));
        }
    }

    // The preview shows the pages as the PDF has them, whatever the printer's calibration.
    void previewIgnoresTheCalibration()
    {
        const auto window = openPreview(labelReport(5));
        QVERIFY(window);
        trigger(window.get(), "actActualSize");
        auto* view = child<PreviewPageView>(window.get(), "pagePreview");
        // Captured at 100 % before printing, for a pixel-for-pixel comparison afterwards.
        const QImage before = view->grab().toImage();

        ScriptedPrinterDialogs dialogs;
        const QString printerName = QStringLiteral("Label Printer");
        // Half an inch each way and 10 % larger, so the grab would show it if the preview applied
        // it.
        QVERIFY(writeCalibration(printerName, {36, 36, 1.1, 1.1}));
        dialogs.pushPdf(outPath(QStringLiteral("printed.pdf")), printerName);
        trigger(window.get(), "actPrint");
        QVERIFY(QFile::exists(outPath(QStringLiteral("printed.pdf"))));
        // Forces a repaint, so the grab after printing is freshly drawn.
        view->update();
        QCOMPARE(view->grab().toImage(), before);
    }

    void printRangeOnlyPrintsThosePages()
    {
        RangeDialogs dialogs;
        dialogs.path = outPath(QStringLiteral("range.pdf"));
        const auto window = openPreview(labelReport(70));
        QVERIFY(window);
        trigger(window.get(), "actPrint");
        const PdfText printed = readPdfText(dialogs.path);
        // Pages 2 and 3 of three, so the file has two pages.
        QCOMPARE(printed.pageSizes.size(), 2);
        QVERIFY(!printed.word(QStringLiteral("Doc31")).box.isEmpty());
        QVERIFY(!printed.word(QStringLiteral("Doc70")).box.isEmpty());
        // These checks read an empty box as a word not found: Doc30 must be missing, while Doc31
        // and Doc70 must be present.
        QVERIFY(printed.word(QStringLiteral("Doc30")).box.isEmpty());
    }

    void printerThatFailsShowsAMessage()
    {
        RecordingMessageService messages;
        ScriptedPrinterDialogs dialogs;
        const auto window = openPreview(labelReport(5));
        QVERIFY(window);
        // The subfolders do not exist, so the PDF cannot be written.
        const QString unwritable = outPath(QStringLiteral("missing/folder/out.pdf"));
        dialogs.pushPdf(unwritable, QStringLiteral("Broken Printer"));
        trigger(window.get(), "actPrint");
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.last().title, QStringLiteral("Printing Error!"));
        QCOMPARE(messages.last().icon, MessageIcon::Critical);
        // The message names the file that could not be written.
        QVERIFY2(messages.last().text.contains(unwritable), qPrintable(messages.last().text));
        QVERIFY(!QFile::exists(unwritable));
        QVERIFY(window->isVisible());

        // A cancelled printer dialog prints nothing and says nothing.
        trigger(window.get(), "actPrint");
        QCOMPARE(messages.count(), 1);
        // printRequests counts both attempts, so the second request did reach the dialogs before
        // printing nothing.
        QCOMPARE(dialogs.printRequests(), 2);
    }

    // The program's own printer dialog answers the user's choice; output to a PDF file names no printer, so no
    // calibration applies to it.
    void qtPrinterDialogAnswersTheChoice()
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(outPath(QStringLiteral("file.pdf")));
        bool accepted = false;
        // The real QPrintDialog runs its own event loop; this timer fires inside it and accepts
        // whichever print dialog is showing.
        QTimer::singleShot(0, this, [&accepted] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* dialog = qobject_cast<QPrintDialog*>(widget); dialog && dialog->isVisible()) {
                    dialog->accept();
                    accepted = true;
                }
            }
        });
        // No printer dialog objects are created in this test, and accepted shows that a real
        // QPrintDialog was opened here and answered by the timer.
        const PrinterChoice choice = PrinterDialogs::instance().choosePrinter(printer, 3, nullptr);
        QVERIFY(accepted);
        QVERIFY(choice.accepted);
        // PDF output names no printer, so the choice carries an empty name.
        QCOMPARE(choice.printerName, QString());
    }

    void calibrationIsKeptPerPrinterName_data()
    {
        // The names hold characters that separate settings groups or carry meaning in INI files,
        // or that are not ASCII.
        QTest::addColumn<QString>("printerName");
        QTest::newRow("plain") << QStringLiteral("Office");
        QTest::newRow("slash and blanks") << QStringLiteral("HP LaserJet 4/Room 2");
        QTest::newRow("backslash") << QStringLiteral("\\\\server\\Label Printer");
        QTest::newRow("settings syntax") << QStringLiteral("a=b;c [d] %20 #e");
        QTest::newRow("non-ASCII") << QStringLiteral("Étiquettes Ü");
    }

    void calibrationIsKeptPerPrinterName()
    {
        QFETCH(QString, printerName);
        const Calibration calibration{-7.2, 14.4, 0.95, 1.0125};
        // The store starts empty, so an unknown name reads back as the default calibration.
        QCOMPARE(readCalibration(printerName), Calibration{});
        QVERIFY(writeCalibration(printerName, calibration));
        // A second name that only adds a suffix must neither overwrite the first nor be read in
        // its place.
        QVERIFY(writeCalibration(printerName + QStringLiteral("2"), {1, 1, 1, 1}));
        QCOMPARE(readCalibration(printerName), calibration);
        QCOMPARE(readCalibration(printerName + QStringLiteral("2")), Calibration({1, 1, 1, 1}));
        QCOMPARE(readCalibration(QStringLiteral("Another")), Calibration{});
        // The stored value's name stays one settings value: no group separators.
        QVERIFY(!calibrationValueName(printerName).contains(QLatin1Char('/')));
        QVERIFY(!calibrationValueName(printerName).contains(QLatin1Char('\\')));
    }

    void calibrationOutOfRangeIsRefused_data()
    {
        QTest::addColumn<double>("offsetX");
        QTest::addColumn<double>("scaleY");
        QTest::addColumn<bool>("kept");
        // Offsets up to 72 points (one inch) are kept and 73 is refused. Scales are kept at 0.9
        // but refused at 0.89 and 1.11, and NaN is refused.
        QTest::newRow("inch right") << 72.0 << 1.0 << true;
        QTest::newRow("beyond an inch") << 73.0 << 1.0 << false;
        QTest::newRow("scale 0.9") << 0.0 << 0.9 << true;
        QTest::newRow("scale 0.89") << 0.0 << 0.89 << false;
        QTest::newRow("scale 1.11") << 0.0 << 1.11 << false;
        QTest::newRow("not a number") << qQNaN() << 1.0 << false;
    }

    void calibrationOutOfRangeIsRefused()
    {
        QFETCH(double, offsetX);
        QFETCH(double, scaleY);
        QFETCH(bool, kept);
        const Calibration calibration{offsetX, 0, 1, scaleY};
        QCOMPARE(writeCalibration(QStringLiteral("P"), calibration), kept);
        // A refused write leaves nothing stored, so the value read back differs from the one asked
        // for.
        QCOMPARE(readCalibration(QStringLiteral("P")) == calibration, kept);
        // An empty printer name is refused whatever the values.
        QVERIFY(!writeCalibration(QString(), {}));
    }

    void malformedStoredCalibrationIsIgnored()
    {
        QVERIFY(writeCalibration(QStringLiteral("P"), {5, 5, 1, 1}));
        QSettings store(m_folders.program().settingsPath(), QSettings::IniFormat);
        const QStringList keys = store.allKeys();
        // The key's group prefix is not fixed here, so the stored key is found by how it ends.
        const auto key = std::find_if(keys.begin(), keys.end(), [](const QString& k) {
            return k.endsWith(calibrationValueName(QStringLiteral("P")));
        });
        QVERIFY(key != keys.end());
        // Three numbers instead of four, a non-number, an offset of 500 and a scale of 3: each
        // must read back as the default.
        for (const QString& bad : {QStringLiteral("5 5 1"), QStringLiteral("x 5 1 1"), QStringLiteral("500 5 1 1"),
                                   QStringLiteral("5 5 1 3")}) {
            store.setValue(*key, bad);
            // Synced so the file holds the bad value before readCalibration reads it.
            store.sync();
            QCOMPARE(readCalibration(QStringLiteral("P")), Calibration{});
        }
    }

    void calibrationDialogSavesInTheChosenUnit()
    {
        RecordingMessageService messages;
        CalibrationDialog dialog({QStringLiteral("Office"), QStringLiteral("Labels/1")}, QStringLiteral("Labels/1"),
                                 addressSheet());
        QCOMPARE(dialog.printerName(), QStringLiteral("Labels/1"));
        // In millimetres, 2.54 mm is 0.1 in or 7.2 points, and -1.27 mm is -3.6 points, as the
        // stored values below confirm.
        child<QComboBox>(&dialog, "cmbUnit")->setCurrentIndex(1); // millimetres
        child<QDoubleSpinBox>(&dialog, "txtOffsetX")->setValue(2.54);
        child<QDoubleSpinBox>(&dialog, "txtOffsetY")->setValue(-1.27);
        child<QDoubleSpinBox>(&dialog, "txtScaleY")->setValue(1.01);
        // Far beyond the range: the box keeps to an inch.
        child<QDoubleSpinBox>(&dialog, "txtScaleX")->setValue(5);
        // The scale box is capped at 1.1, inside the range the store accepts.
        QCOMPARE(child<QDoubleSpinBox>(&dialog, "txtScaleX")->value(), 1.1);
        child<QDoubleSpinBox>(&dialog, "txtScaleX")->setValue(0.995);
        QTest::mouseClick(child<QPushButton>(&dialog, "cmdOK"), Qt::LeftButton);
        // Accepting saves only under the dialog's printer, so Office stays at the default.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));

        const Calibration stored = readCalibration(QStringLiteral("Labels/1"));
        QVERIFY(qAbs(stored.offsetX - 7.2) < 1e-9);
        QVERIFY(qAbs(stored.offsetY + 3.6) < 1e-9);
        QCOMPARE(stored.scaleX, 0.995);
        QCOMPARE(stored.scaleY, 1.01);
        QCOMPARE(readCalibration(QStringLiteral("Office")), Calibration{});

        // Opened again, it shows the stored values; in inches, 7.2 points are 0.1".
        CalibrationDialog again({QStringLiteral("Office"), QStringLiteral("Labels/1")}, QStringLiteral("Labels/1"),
                                std::nullopt);
        QCOMPARE(child<QDoubleSpinBox>(&again, "txtOffsetX")->value(), 0.1);
        // Opened with no sheet, the dialog has nothing to print as an alignment test, so the
        // button stays disabled.
        QVERIFY(!child<QPushButton>(&again, "cmdAlignmentTest")->isEnabled());
        // Choosing the other printer loads that printer's values, here the default zero offset.
        child<QComboBox>(&again, "cmbPrinter")->setCurrentIndex(0);
        QCOMPARE(child<QDoubleSpinBox>(&again, "txtOffsetX")->value(), 0.0);
        QCOMPARE(messages.count(), 0);
    }

    // From the preview: the dialog's alignment test prints one page with every label's outline and a cross at
    // its centre, moved by the values in the dialog.
    void alignmentTestPrintsOutlinesAndCrosses()
    {
        RecordingMessageService messages;
        ScriptedPrinterDialogs dialogs;
        const auto window = openPreview(labelReport(5));
        QVERIFY(window);
        const QString path = outPath(QStringLiteral("alignment.pdf"));
        const Calibration calibration{9, 18, 1, 1.02};
        bool driven = false;
        // The dialog runs modally inside trigger(), so these steps are queued to run once it is
        // open; driven confirms they ran.
        QTimer::singleShot(0, window.get(), [&] {
            auto* dialog = window->findChild<CalibrationDialog*>();
            QVERIFY(dialog);
            QVERIFY(child<QPushButton>(dialog, "cmdAlignmentTest")->isEnabled());
            dialog->setCalibration(calibration);
            dialogs.pushPdf(path, dialog->printerName());
            QTest::mouseClick(child<QPushButton>(dialog, "cmdAlignmentTest"), Qt::LeftButton);
            // Rejecting closes the dialog after the test page has printed, which lets trigger()
            // return.
            dialog->reject();
            driven = true;
        });
        trigger(window.get(), "actCalibrate");
        QVERIFY(driven);
        QCOMPARE(messages.count(), 0);

        const PdfText text = readPdfText(path);
        QCOMPARE(text.pageSizes, QList<QSizeF>({QSizeF(612, 792)}));
        // 144 dpi is two pixels per point, so the page renders as 1224 x 1584 pixels.
        const int dpi = 144;
        const QImage page = renderPdfPage(path, dpi);
        QCOMPARE(page.size(), QSize(612 * 2, 792 * 2));
        const double pixels = dpi / 72.0;
        const QList<QRectF> labels = labelRects(addressSheet());
        QCOMPARE(labels.size(), 30);
        for (const QRectF& label : labels) {
            // Each label centre moves to (9 + x, 18 + 1.02 y) in points, then doubles into pixels.
            // For example, a centre at (100, 200) is looked for near (218, 444).
            const QPointF centre(calibration.offsetX + calibration.scaleX * label.center().x(),
                                 calibration.offsetY + calibration.scaleY * label.center().y());
            QVERIFY2(darkestNear(page, centre * pixels, 2) < 160, "a cross at the label's centre");
            // The left edge is checked at the moved centre's height, where the outline crosses it,
            // and passes at a lighter grey than the cross.
            const QPointF leftEdge(calibration.offsetX + calibration.scaleX * label.left(), centre.y());
            QVERIFY2(darkestNear(page, leftEdge * pixels, 2) < 200, "the label's outline");
        }
    }

    // Not a check: with DOSSARO_SHOT_DIR set, saves a picture of a label preview there.
    void screenshotOfALabelPreview()
    {
        const QString folder = qEnvironmentVariable("DOSSARO_SHOT_DIR");
        // Skipped in ordinary runs.
        if (folder.isEmpty()) {
            QSKIP("DOSSARO_SHOT_DIR is not set");
        }
        const auto window = openPreview(labelReport(25));
        QVERIFY(window);
        window->resize(1000, 900);
        trigger(window.get(), "actWholePage");
        QApplication::processEvents();
        QVERIFY(window->grab().save(QDir(folder).filePath(QStringLiteral("label-preview.png"))));
    }
};

QTEST_MAIN(TestPreviewWindow)
#include "TestPreviewWindow.moc"
