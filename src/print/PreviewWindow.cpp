/*
 * Implements a main window that previews a printed report one page at a time, with a toolbar for
 * paging, zooming, printing, page setup, printer calibration and export. A private struct holds
 * the report, the printer and the name last chosen for it, the current page, the zoom mode and
 * factor, and the toolbar widgets. showPage and applyZoom keep the page view, the labels and the
 * actions in step with that state. Fitted zooms are recomputed whenever the scroll viewport is
 * resized, which an event filter catches. A count of running dialogs, kept by DialogScope, defers
 * a close request until the last of the window's dialogs ends.
 */
#include "print/PreviewWindow.h"

#include "core/AppInfo.h"
#include "core/MessageService.h"
#include "core/WaitCursor.h"
#include "print/CalibrationDialog.h"
#include "print/CalibrationStore.h"
#include "print/PreviewPageView.h"
#include "print/PrintJob.h"
#include "print/PrinterDialogs.h"

#include <QAction>
#include <QCloseEvent>
#include <QEvent>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>

#include <cmath>

// Q_INIT_RESOURCE cannot be used inside a namespace, so it is wrapped in this global function.
static void initPrintResources()
{
    Q_INIT_RESOURCE(print);
}

namespace dossaro {

namespace {

// The zoom factor stays between 10 % and 800 %, and each step multiplies or divides it by 1.25.
constexpr double kMinZoom = 0.1;
constexpr double kMaxZoom = 8;
constexpr double kZoomStep = 1.25;

QIcon printIcon(const QString& name)
{
    // The resources are registered once, when the first icon is asked for, by a function-local
    // static initializer.
    static const bool loaded = [] {
        initPrintResources();
        return true;
    }();
    Q_UNUSED(loaded);
    const QString path = QStringLiteral(":/print/") + name + QStringLiteral(".svg");
    // A missing icon file gives a null icon; fitToScreen then leaves that action's button style as
    // it is.
    return QFile::exists(path) ? QIcon(path) : QIcon();
}

// WholePage and FitWidth are recomputed from the viewport on each resize. Fixed keeps the factor
// last set.
enum class ZoomMode { FitWidth, WholePage, Fixed };

} // namespace

struct PreviewWindow::Private
{
    std::shared_ptr<const PrintedReport> report;
    QPrinter printer{QPrinter::HighResolution};
    QString printerName; // the last printer chosen for this output
    int page = 0;
    // The window opens showing the whole page.
    ZoomMode zoomMode = ZoomMode::WholePage;
    double zoom = 1;

    QScrollArea* scroll = nullptr;
    PreviewPageView* view = nullptr;
    QLabel* pageLabel = nullptr;
    QLabel* zoomLabel = nullptr;
    QAction* first = nullptr;
    QAction* previous = nullptr;
    QAction* next = nullptr;
    QAction* last = nullptr;
    QToolBar* toolBar = nullptr;

    int dialogs = 0; // the window's own dialogs running now
    // This is set when a close arrives while a dialog runs. The last DialogScope to end clears it
    // and queues the close.
    bool closeAsked = false;
};

PreviewWindow::DialogScope::DialogScope(PreviewWindow* window) : m_window(window)
{
    // Scopes may nest: each one adds to the count, and only the one that brings it back to zero
    // can trigger the deferred close.
    ++m_window->d->dialogs;
}

PreviewWindow::DialogScope::~DialogScope()
{
    if (--m_window->d->dialogs == 0 && m_window->d->closeAsked) {
        // The flag is cleared before the close is queued, so the queued close finds no pending
        // request and closeEvent lets it through.
        m_window->d->closeAsked = false;
        // From the event loop: whoever ran the dialog returns first.
        QTimer::singleShot(0, m_window, &QWidget::close);
    }
}

PreviewWindow::PreviewWindow(std::shared_ptr<const PrintedReport> report, const QString& title, QWidget* parent)
    : QMainWindow(parent), d(std::make_unique<Private>())
{
    d->report = std::move(report);
    setObjectName(QStringLiteral("repWindow"));
    // Qt::Window makes this a top-level window of its own even though it has a parent.
    setWindowFlag(Qt::Window);
    setWindowTitle(title);
    // The toolbar stays where it is: no menu to hide it, no handle to move it.
    setContextMenuPolicy(Qt::NoContextMenu);

    auto* toolBar = new QToolBar(this);
    d->toolBar = toolBar;
    toolBar->setObjectName(QStringLiteral("tbPreview"));
    toolBar->setMovable(false);
    toolBar->setFloatable(false);
    toolBar->setIconSize(QSize(22, 22));
    // Adds a toolbar action with the given object name, tooltip and shortcuts. showText puts the
    // text beside the icon on that action's button.
    const auto addAction = [&](const char* name, const QIcon& icon, const QString& text, const QString& tip,
                               const QList<QKeySequence>& keys, bool showText = false) {
        QAction* action = toolBar->addAction(icon, text);
        action->setObjectName(QLatin1String(name));
        action->setToolTip(tip);
        action->setShortcuts(keys);
        if (showText) {
            if (auto* button = qobject_cast<QToolButton*>(toolBar->widgetForAction(action))) {
                button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            }
        }
        return action;
    };

    d->first = addAction("actFirstPage", style()->standardIcon(QStyle::SP_MediaSkipBackward),
                         QStringLiteral("First Page"), QStringLiteral("First page (Home)"), {Qt::Key_Home});
    d->previous =
        addAction("actPreviousPage", style()->standardIcon(QStyle::SP_MediaSeekBackward),
                  QStringLiteral("Previous Page"), QStringLiteral("Previous page (Page Up)"), {Qt::Key_PageUp});
    d->pageLabel = new QLabel(toolBar);
    d->pageLabel->setObjectName(QStringLiteral("lblPage"));
    d->pageLabel->setContentsMargins(6, 0, 6, 0);
    toolBar->addWidget(d->pageLabel);
    d->next = addAction("actNextPage", style()->standardIcon(QStyle::SP_MediaSeekForward), QStringLiteral("Next Page"),
                        QStringLiteral("Next page (Page Down)"), {Qt::Key_PageDown});
    d->last = addAction("actLastPage", style()->standardIcon(QStyle::SP_MediaSkipForward), QStringLiteral("Last Page"),
                        QStringLiteral("Last page (End)"), {Qt::Key_End});
    toolBar->addSeparator();
    QAction* fitWidthAction = addAction("actFitWidth", printIcon(QStringLiteral("FitWidth")),
                                        QStringLiteral("Fit Width"), QStringLiteral("Fit the page's width"), {});
    QAction* wholePageAction = addAction("actWholePage", printIcon(QStringLiteral("WholePage")),
                                         QStringLiteral("Whole Page"), QStringLiteral("Show the whole page"), {});
    QAction* actualSizeAction =
        addAction("actActualSize", printIcon(QStringLiteral("ActualSize")), QStringLiteral("100 %"),
                  QStringLiteral("Show the page at its printed size (Ctrl+0)"), {QKeySequence(Qt::CTRL | Qt::Key_0)});
    QAction* zoomInAction =
        addAction("actZoomIn", printIcon(QStringLiteral("ZoomIn")), QStringLiteral("Zoom In"),
                  QStringLiteral("Zoom in (Ctrl++)"), {QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    QAction* zoomOutAction = addAction("actZoomOut", printIcon(QStringLiteral("ZoomOut")), QStringLiteral("Zoom Out"),
                                       QStringLiteral("Zoom out (Ctrl+-)"), {QKeySequence::ZoomOut});
    d->zoomLabel = new QLabel(toolBar);
    d->zoomLabel->setObjectName(QStringLiteral("lblZoom"));
    d->zoomLabel->setContentsMargins(6, 0, 6, 0);
    // The label is sized for "8888 %" plus its margins, so its width does not change as the zoom
    // changes.
    d->zoomLabel->setMinimumWidth(d->zoomLabel->fontMetrics().horizontalAdvance(QStringLiteral("8888 %")) + 12);
    toolBar->addWidget(d->zoomLabel);
    toolBar->addSeparator();
    QAction* printAction = addAction("actPrint", printIcon(QStringLiteral("Print")), QStringLiteral("Print..."),
                                     QStringLiteral("Print the report (Ctrl+P)"), {QKeySequence::Print}, true);
    QAction* pageSetupAction = addAction("actPageSetup", printIcon(QStringLiteral("PageSetup")),
                                         QStringLiteral("Page Setup..."), QStringLiteral("Printer setup"), {}, true);
    QAction* calibrateAction = addAction("actCalibrate", QIcon(), QStringLiteral("Calibrate Printer..."),
                                         QStringLiteral("Correct where a printer places the labels"), {});
    QAction* exportAction = addAction("actExport", printIcon(QStringLiteral("Export")), QStringLiteral("Export..."),
                                      QStringLiteral("Export the records to a file"), {}, true);
    toolBar->addSeparator();
    QAction* closeAction =
        addAction("actClose", style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("Close"),
                  QStringLiteral("Close the preview (Esc)"), {Qt::Key_Escape}, true);

    // The view shares the report with the window. setWidget below gives it its parent.
    d->view = new PreviewPageView(d->report);
    d->scroll = new QScrollArea(this);
    d->scroll->setObjectName(QStringLiteral("scrPages"));
    d->scroll->setBackgroundRole(QPalette::Dark);
    // Centring places a page smaller than the viewport in the middle of the dark background.
    d->scroll->setAlignment(Qt::AlignCenter);
    d->scroll->setWidget(d->view);
    // The viewport's wheel and resize events pass through eventFilter, for Ctrl+wheel zoom and for
    // refitting.
    d->scroll->viewport()->installEventFilter(this);

    addToolBar(Qt::TopToolBarArea, toolBar);
    setCentralWidget(d->scroll);

    connect(d->first, &QAction::triggered, this, [this] { showPage(0); });
    // showPage clamps its argument, so page - 1 at the first page or page + 1 at the last stays in
    // range.
    connect(d->previous, &QAction::triggered, this, [this] { showPage(d->page - 1); });
    connect(d->next, &QAction::triggered, this, [this] { showPage(d->page + 1); });
    connect(d->last, &QAction::triggered, this, [this] { showPage(pageCount() - 1); });
    connect(fitWidthAction, &QAction::triggered, this, &PreviewWindow::fitWidth);
    connect(wholePageAction, &QAction::triggered, this, &PreviewWindow::fitWholePage);
    connect(actualSizeAction, &QAction::triggered, this, [this] { setZoom(1); });
    connect(zoomInAction, &QAction::triggered, this, [this] { setZoom(d->zoom * kZoomStep); });
    connect(zoomOutAction, &QAction::triggered, this, [this] { setZoom(d->zoom / kZoomStep); });
    connect(printAction, &QAction::triggered, this, &PreviewWindow::print);
    connect(pageSetupAction, &QAction::triggered, this, &PreviewWindow::setUpPage);
    connect(calibrateAction, &QAction::triggered, this, &PreviewWindow::calibratePrinter);
    connect(exportAction, &QAction::triggered, this, [this] {
        // While the export signal's directly connected receivers run, the scope counts them as a
        // dialog, so a close asked meanwhile waits.
        const DialogScope running(this);
        Q_EMIT exportButtonClicked();
    });
    connect(closeAction, &QAction::triggered, this, &QWidget::close);

    // The printer's layout is set from the report's page size before any print or page setup uses
    // it.
    setFullPageLayout(d->printer, d->report->pageSize());
    // The window is sized first, then the first page is shown, then the zoom is fitted to that
    // size; later viewport resizes refit through eventFilter.
    fitToScreen();
    showPage(0);
    applyZoom();
}

PreviewWindow::~PreviewWindow() = default;

void PreviewWindow::fitToScreen()
{
    // The parent's screen is used so the preview opens where its parent is. Without any screen, a
    // 900 x 960 area is assumed.
    QScreen* shown = parentWidget() ? parentWidget()->screen() : screen();
    const QRect area = shown ? shown->availableGeometry() : QRect(0, 0, 900, 960);
    // Room for the window's frame and title bar, which the window system adds around it.
    const QSize frame(16, 48);
    QSize size(900, 960);
    // The 900 x 960 default shrinks to the free area less the frame, but never below the minimum
    // size hint. On a 1366 x 728 area it becomes 900 x 680.
    size = size.boundedTo(area.size() - frame).expandedTo(minimumSizeHint());
    // A toolbar wider than the window hides its last commands (Close among them) in its overflow: the buttons
    // then show their icons alone.
    if (d->toolBar->sizeHint().width() > size.width()) {
        for (QToolButton* button : d->toolBar->findChildren<QToolButton*>()) {
            // Only buttons for actions that have an icon lose their text; a button whose icon is
            // null keeps its style.
            if (button->defaultAction() && !button->icon().isNull()) {
                button->setToolButtonStyle(Qt::ToolButtonIconOnly);
            }
        }
    }
    resize(size);
    // The window is centred in the available area, measured from that area's top-left, with the
    // frame's height taken off the vertical space first.
    move(area.topLeft() +
         QPoint((area.width() - size.width()) / 2, (area.height() - frame.height() - size.height()) / 2));
}

int PreviewWindow::currentPage() const
{
    return d->page;
}

int PreviewWindow::pageCount() const
{
    return d->report->pageCount();
}

double PreviewWindow::zoomFactor() const
{
    return d->zoom;
}

bool PreviewWindow::runsDialog() const
{
    return d->dialogs > 0;
}

void PreviewWindow::closeEvent(QCloseEvent* event)
{
    if (d->dialogs > 0) {
        d->closeAsked = true;
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void PreviewWindow::showPage(int page)
{
    const int count = pageCount();
    // The page is clamped into range. An empty report stays at page 0, shows "Page 0 of 0" and
    // disables all four paging actions.
    d->page = count > 0 ? qBound(0, page, count - 1) : 0;
    d->view->setPage(d->page);
    // Each page change starts at the top of the page.
    d->scroll->verticalScrollBar()->setValue(0);
    d->pageLabel->setText(QStringLiteral("Page %1 of %2").arg(count > 0 ? d->page + 1 : 0).arg(count));
    d->first->setEnabled(d->page > 0);
    d->previous->setEnabled(d->page > 0);
    d->next->setEnabled(d->page + 1 < count);
    d->last->setEnabled(d->page + 1 < count);
}

void PreviewWindow::setZoom(double factor)
{
    d->zoomMode = ZoomMode::Fixed;
    // Any explicit zoom leaves the fitting modes, and the factor is clamped: zooming in from 8
    // stays at 8.
    d->zoom = qBound(kMinZoom, factor, kMaxZoom);
    applyZoom();
}

void PreviewWindow::fitWidth()
{
    d->zoomMode = ZoomMode::FitWidth;
    applyZoom();
}

void PreviewWindow::fitWholePage()
{
    d->zoomMode = ZoomMode::WholePage;
    applyZoom();
}

void PreviewWindow::applyZoom()
{
    // 100 % is the printed size: a point is 1/72 of the screen's inch.
    const double actualSize = logicalDpiX() / 72.0;
    const QSizeF page = d->report->pageSize() * actualSize;
    if (d->zoomMode != ZoomMode::Fixed && !page.isEmpty()) {
        // The view's two margins, its shadow and one spare pixel are taken off the largest
        // viewport the scroll area can offer, which is its size without scroll bars.
        const int frame = 2 * PreviewPageView::kMargin + PreviewPageView::kShadow;
        const QSize room = d->scroll->maximumViewportSize() - QSize(frame + 1, frame + 1);
        // A page fitted to the width is taller than the window, so room is left for the vertical scroll bar.
        const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        const double byWidth = room.width() / page.width();
        const double byHeight = room.height() / page.height();
        // For a 612 x 792 page at 96 dpi (816 x 1056 pixels) in a 900 x 700 room, whole page is
        // min(1.10, 0.66) = 0.66. Fit width with a 16-pixel scroll bar is 884 / 816 = 1.08.
        const double fitted =
            d->zoomMode == ZoomMode::FitWidth ? (room.width() - scrollBar) / page.width() : qMin(byWidth, byHeight);
        d->zoom = qBound(kMinZoom, fitted, kMaxZoom);
    }
    // The view is given pixels per point: the zoom times the screen's pixels per point.
    d->view->setPixelsPerPoint(d->zoom * actualSize);
    // The label shows the factor rounded to a whole per cent: 0.663 shows as 66 %.
    d->zoomLabel->setText(QStringLiteral("%1 %").arg(std::lround(d->zoom * 100)));
}

bool PreviewWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == d->scroll->viewport()) {
        if (event->type() == QEvent::Wheel) {
            auto* wheel = static_cast<QWheelEvent*>(event);
            if (wheel->modifiers() & Qt::ControlModifier) {
                // One notch (120) is one zoom step; touchpads send parts of a notch.
                const int delta = wheel->angleDelta().y();
                // A zero vertical delta, such as from a purely sideways scroll, leaves the zoom
                // unchanged but the event is still consumed.
                if (delta != 0) {
                    // Two notches (240) multiply the zoom by 1.25² = 1.5625, and -60 divides it by
                    // about 1.118.
                    setZoom(d->zoom * std::pow(kZoomStep, delta / 120.0));
                }
                // Returning true keeps a Ctrl+wheel from also scrolling the area.
                return true;
            }
        } else if (event->type() == QEvent::Resize && d->zoomMode != ZoomMode::Fixed) {
            applyZoom();
        }
    }
    // Plain wheel events and all other events go on to normal handling, so the wheel still
    // scrolls.
    return QMainWindow::eventFilter(watched, event);
}

void PreviewWindow::print()
{
    // The scope lasts through the printer dialog, the printing and any error box, so a close asked
    // meanwhile waits until print returns.
    const DialogScope running(this);
    const PrinterChoice choice = PrinterDialogs::instance().choosePrinter(d->printer, pageCount(), this);
    if (!choice.accepted) {
        return;
    }
    // The chosen name is kept so that a later calibration offers the printer last printed to.
    d->printerName = choice.printerName;
    WaitCursor busy;
    QString error;
    // The calibration stored for the chosen printer is applied to this print.
    const bool printed = printReport(*d->report, d->printer, readCalibration(choice.printerName), &error);
    // The wait cursor is released before any error box is shown.
    busy.release();
    if (!printed) {
        showMessage(QStringLiteral("Printing Error!"), error, MessageIcon::Critical);
        return;
    }
    // The signal is sent only after a successful print.
    Q_EMIT reportPrinted();
}

void PreviewWindow::setUpPage()
{
    const DialogScope running(this);
    PrinterDialogs::instance().setUpPage(d->printer, this);
}

void PreviewWindow::calibratePrinter()
{
    const DialogScope running(this);
    QString current = d->printerName;
    // If no printer has been chosen in this window yet, the system's default printer is offered.
    if (current.isEmpty()) {
        current = QPrinterInfo::defaultPrinterName();
    }
    std::optional<LabelStock> stock;
    // Only a label report passes its stock to the dialog; any other report passes none.
    if (d->report->definition().type == ReportDefinition::Type::Labels) {
        stock = d->report->definition().stock;
    }
    CalibrationDialog dialog(QPrinterInfo::availablePrinterNames(), current, stock, this);
    // The connection belongs to the dialog, which is destroyed when this method returns, so the
    // captured reference is used only while exec runs.
    connect(&dialog, &CalibrationDialog::alignmentTestRequested, this,
            [this, &dialog](const QString& printerName, const Calibration& calibration) {
                printAlignmentTest(printerName, calibration, &dialog);
            });
    dialog.exec();
}

void PreviewWindow::printAlignmentTest(const QString& printerName, const Calibration& calibration, QWidget* owner)
{
    const LabelStock& stock = d->report->definition().stock;
    // A separate printer object keeps the test's choices off the report's printer. The named
    // printer is preselected only if the system knows it.
    QPrinter printer(QPrinter::HighResolution);
    if (!QPrinterInfo::printerInfo(printerName).isNull()) {
        printer.setPrinterName(printerName);
    }
    // One page is asked for, with the calibration dialog as owner, so the printer dialog opens
    // over it.
    const PrinterChoice choice = PrinterDialogs::instance().choosePrinter(printer, 1, owner);
    if (!choice.accepted) {
        return;
    }
    QString error;
    // The qualified name calls the free function rather than this member, which has the same name.
    if (!dossaro::printAlignmentTest(stock, printer, calibration, &error)) {
        showMessage(QStringLiteral("Printing Error!"), error, MessageIcon::Critical);
    }
}

} // namespace dossaro
