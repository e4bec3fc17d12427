/*
 * Runs the print dialog's controls. An output kind is picked through the combo box, the tab strip
 * and the report options, and the label start position and sheet picture are kept in step with it.
 * The record list is filled for label kinds, and its columns are kept at fixed shares of the
 * list's width. The combo box's index is the PrintKind value throughout, so handlers that set it
 * block its signals and then call cmbType_Click themselves once. Closing goes through done, which
 * waits for a preview that runs its own dialog, then deletes the preview and clears all marks.
 */
#include "print/PrintWindow.h"
#include "ui_PrintWindow.h"

#include "core/AppInfo.h"
#include "core/MessageService.h"
#include "core/WaitCursor.h"
#include "db/DatabaseAccess.h"
#include "db/PrintReads.h"
#include "db/RecordOperations.h"
#include "print/PreviewWindow.h"
#include "print/PrintRecordList.h"
#include "print/PrintRules.h"
#include "print/ReportDefinition.h"
#include "ui/HelpViewer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QShortcut>
#include <QStyle>

namespace dossaro {

namespace {

// The sheet the picture shows: the kind's own definition when it can be read, else an even grid of the
// kind's rows and columns on a Letter page, so that the start can still be chosen.
LabelStock sheetFor(PrintKind kind)
{
    ReportError error;
    const auto definition = readReportDefinition(reportFilePath(kind), &error);
    // Only a readable labels definition with at least one column is used as it is; a report
    // definition or a failed read falls through to the even grid.
    if (definition && definition->type == ReportDefinition::Type::Labels && definition->stock.columns > 0) {
        return definition->stock;
    }
    const print_rules::LabelGrid grid = print_rules::labelGrid(kind);
    LabelStock stock;
    // Margins of 36 on every side of the 612 by 792 page leave 540 by 720 to split; with 3 columns
    // and 10 rows the pitch is 180 by 72 and each label 165.6 by 66.24, the 8% left over forming
    // the gaps.
    stock.pageSize = QSizeF(612, 792);
    stock.rows = grid.rows;
    stock.columns = grid.columns;
    // A kind with no grid keeps zero rows and columns and no geometry, which also keeps the
    // divisions below from dividing by zero.
    if (grid.rows > 0 && grid.columns > 0) {
        stock.origin = QPointF(36, 36);
        stock.pitch = QSizeF(540.0 / grid.columns, 720.0 / grid.rows);
        stock.labelSize = stock.pitch * 0.92;
    }
    return stock;
}

} // namespace

PrintWindow::PrintWindow(const RecordData& currentEntry, const QString& selectionDescription, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::frmPrint>()), m_list(new PrintRecordList(this)),
      m_currentEntry(currentEntry), m_selectionDescription(selectionDescription)
{
    // Held for the whole construction, which reads the record list in Form_Load.
    WaitCursor busy;
    m_ui->setupUi(this);
    setWindowTitle(appTitle() + QStringLiteral(" - Print"));
    setSizeGripEnabled(true);
    // The text box of each up-down control carries the text box's own name.
    m_ui->UpDnRow->findChild<QLineEdit*>()->setObjectName(QStringLiteral("txtRow"));
    m_ui->UpDnColumn->findChild<QLineEdit*>()->setObjectName(QStringLiteral("txtColumn"));

    m_ui->TabStrip1->addTab(QStringLiteral("Labels"));
    m_ui->TabStrip1->addTab(QStringLiteral("Reports"));
    m_ui->TabStrip1->setCurrentIndex(0);
    m_ui->TabStrip1->setExpanding(false);

    m_list->setRowIcon(style()->standardIcon(QStyle::SP_DirIcon));
    m_ui->ListView1->setModel(m_list);
    m_ui->ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_ui->ListView1->header()->setStretchLastSection(false);
    // Resizes of the list's visible area reach eventFilter, which refits the columns to the new
    // width.
    m_ui->ListView1->viewport()->installEventFilter(this);
    // Rows read as they are shown may fail after the list was filled.
    connect(
        m_list, &PrintRecordList::readFailed, this,
        [this](const EngineError& error) { showReadError(appTitle(), error); }, Qt::QueuedConnection);
    // Connected before Form_Load, so the spin-box changes it makes already redraw the sheet
    // picture.
    connectControls();
    Form_Load();
}

PrintWindow::~PrintWindow()
{
    // The preview goes with this window: it no longer closes it.
    if (m_preview) {
        // The preview is a child of this window and is deleted by the base destructors after this
        // body, when this object is no longer a PrintWindow; cutting its connections first keeps
        // handlers such as the destroyed one that done installs from running then.
        disconnect(m_preview, nullptr, this, nullptr);
    }
}

void PrintWindow::connectControls()
{
    // A column the user resizes keeps its share of the visible width: on a 600-wide view a column
    // dragged to 150 gets 0.25 and becomes 200 wide once the view is 800.
    connect(m_ui->ListView1->header(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        const int width = m_ui->ListView1->viewport()->width();
        // m_fitting is set while fitColumns writes widths, so its rounded widths never replace the
        // stored shares; sections beyond the shares list are ignored.
        if (!m_fitting && width > 0 && section < m_columnShares.size()) {
            m_columnShares[section] = double(size) / width;
        }
    });

    connect(m_ui->TabStrip1, &QTabBar::currentChanged, this, &PrintWindow::TabStrip1_Click);
    connect(m_ui->cmbType, &QComboBox::currentIndexChanged, this, &PrintWindow::cmbType_Click);
    connect(m_ui->optFileCabinetIndexReport, &QRadioButton::clicked, this,
            [this] { reportOption_Click(PrintKind::FileCabinetReport); });
    connect(m_ui->opHangingFolderIndexReport, &QRadioButton::clicked, this,
            [this] { reportOption_Click(PrintKind::HangingFolderReport); });
    connect(m_ui->optFileFolderIndexReport, &QRadioButton::clicked, this,
            [this] { reportOption_Click(PrintKind::FileFolderReport); });
    connect(m_ui->optDocumentIndexReport, &QRadioButton::clicked, this,
            [this] { reportOption_Click(PrintKind::DocumentIndexReport); });
    connect(m_ui->optAll, &QRadioButton::clicked, this, &PrintWindow::optAll_Click);
    connect(m_ui->optSelection, &QRadioButton::clicked, this, &PrintWindow::optSelection_Click);
    connect(m_ui->optNeedsLabel, &QRadioButton::clicked, this, &PrintWindow::optNeedsLabel_Click);
    connect(m_ui->cmbBarcode, &QComboBox::currentIndexChanged, this, &PrintWindow::cmbBarcode_Change);
    connect(m_ui->cmbBarcodePlacement, &QComboBox::currentIndexChanged, this, &PrintWindow::cmbBarcode_Change);
    connect(m_ui->optSingleLabel, &QRadioButton::clicked, this, &PrintWindow::optSingleLabel_Click);
    connect(m_ui->optMultipleLabels, &QRadioButton::clicked, this, &PrintWindow::optMultipleLabels_Click);
    connect(m_ui->UpDnRow, &QSpinBox::valueChanged, this, &PrintWindow::showStartInPicture);
    connect(m_ui->UpDnColumn, &QSpinBox::valueChanged, this, &PrintWindow::showStartInPicture);
    // Clicking a label in the picture moves the spin boxes, whose valueChanged then redraws the
    // start.
    connect(m_ui->picStartPosition, &LabelSheetPicture::startClicked, this, [this](int row, int column) {
        m_ui->UpDnRow->setValue(row);
        m_ui->UpDnColumn->setValue(column);
    });
    connect(m_ui->cmdPrint, &QPushButton::clicked, this, &PrintWindow::cmdPrint_Click);
    connect(m_ui->cmdCancel, &QPushButton::clicked, this, &PrintWindow::cmdCancel_Click);
    connect(m_ui->cmdHelp, &QPushButton::clicked, this, &PrintWindow::cmdHelp_Click);
    // F1 opens the same help topic as the Help button.
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, &PrintWindow::cmdHelp_Click);
}

void PrintWindow::Form_Load()
{
    // Starts on the labels tab: label options and record selection shown, report options hidden.
    m_ui->fraLabels->setVisible(true);
    m_ui->fraSelection->setVisible(true);
    m_ui->fraReports->setVisible(false);
    // Kinds and barcode choices are filled before ApplyDefaultKind, which picks a combo index and
    // needs the items to exist.
    fillKinds();
    fillBarcodeChoices();
    ApplyDefaultKind(m_currentEntry);
    m_ui->optAll->setChecked(true);
    // Checking the option does not emit clicked, so the handler is called to set up the selection
    // options for all records.
    optAll_Click();
    // The list is laid out before it is filled, so that its columns share its real width.
    layout()->activate();
    // The combo index is passed as text; only label kinds 0 to 3 fill rows, and a report kind
    // leaves the list empty.
    FillRecordList(QString::number(m_ui->cmbType->currentIndex()));
    m_ui->lblMsg0->setText(QStringLiteral("Before printing, insert labels in your printer's manual feeder."));
    m_ui->lblMsg1->setText(QStringLiteral("Before printing, make sure your printer is loaded with plain paper."));
}

void PrintWindow::showModal(const RecordData& currentEntry, const QString& selectionDescription, QWidget* parent)
{
    PrintWindow window(currentEntry, selectionDescription, parent);
    window.exec();
}

PrintKind PrintWindow::currentKind() const
{
    const int index = m_ui->cmbType->currentIndex();
    // An index of -1, as left by fillKinds, or one past the kinds falls back to DocumentLabel.
    return index >= 0 && index < kPrintKindCount ? static_cast<PrintKind>(index) : PrintKind::DocumentLabel;
}

bool PrintWindow::labelsTabSelected() const
{
    return m_ui->TabStrip1->currentIndex() == 0;
}

void PrintWindow::fillKinds()
{
    // Blocked so clearing and refilling never runs cmbType_Click on a passing index.
    const QSignalBlocker block(m_ui->cmbType);
    m_ui->cmbType->clear();
    for (int kind = 0; kind < kPrintKindCount; ++kind) {
        m_ui->cmbType->addItem(printKindText(static_cast<PrintKind>(kind)));
    }
    // No kind is chosen until ApplyDefaultKind sets one.
    m_ui->cmbType->setCurrentIndex(-1);
}

void PrintWindow::ApplyDefaultKind(const RecordData& entry)
{
    const PrintKind report = print_rules::reportKindFor(entry.Level);
    const std::pair<QRadioButton*, PrintKind> options[] = {
        {m_ui->optFileCabinetIndexReport, PrintKind::FileCabinetReport},
        {m_ui->opHangingFolderIndexReport, PrintKind::HangingFolderReport},
        {m_ui->optFileFolderIndexReport, PrintKind::FileFolderReport},
        {m_ui->optDocumentIndexReport, PrintKind::DocumentIndexReport}};
    for (const auto& [option, kind] : options) {
        // Only the report option of the entry's level can be chosen; the other three are disabled.
        option->setEnabled(kind == report);
        if (kind == report) {
            option->setChecked(true);
        }
    }
    {
        const QSignalBlocker block(m_ui->cmbType);
        // The index is set silently and cmbType_Click called below, so the grid update runs once
        // even when the index is unchanged and would emit nothing.
        m_ui->cmbType->setCurrentIndex(static_cast<int>(print_rules::defaultKind(entry.Level, labelsTabSelected())));
    }
    cmbType_Click();
}

void PrintWindow::cmbType_Click()
{
    // Every label run may start on a partly used sheet; reports never use the start.
    const PrintKind kind = currentKind();
    // A label kind loads its sheet and ranges; a report kind gets the start back at 0, 0 and the
    // start controls disabled.
    if (isLabelKind(kind)) {
        SetLabelGrid(static_cast<int>(kind));
    } else {
        resetStartPosition();
    }
    setStartPositionEnabled(isLabelKind(kind));
}

void PrintWindow::SetLabelGrid(int kind)
{
    const print_rules::LabelGrid grid = print_rules::labelGrid(static_cast<PrintKind>(kind));
    m_ui->picStartPosition->setStock(sheetFor(static_cast<PrintKind>(kind)));
    // With 10 rows and 3 columns the row box runs 0 to 9 and the column box 0 to 2; a kind with no
    // grid allows only 0.
    m_ui->UpDnRow->setRange(0, std::max(0, grid.rows - 1));
    m_ui->UpDnColumn->setRange(0, std::max(0, grid.columns - 1));
    // The picture's new sheet then shows its start at row 0, column 0.
    resetStartPosition();
}

void PrintWindow::reportOption_Click(PrintKind kind)
{
    {
        const QSignalBlocker block(m_ui->cmbType);
        // Blocked for the same reason as in ApplyDefaultKind: cmbType_Click below runs exactly
        // once.
        m_ui->cmbType->setCurrentIndex(static_cast<int>(kind));
    }
    cmbType_Click();
}

void PrintWindow::TabStrip1_Click()
{
    // Refilled and re-defaulted so the combo shows the new tab's default kind, which depends on
    // labelsTabSelected.
    fillKinds();
    ApplyDefaultKind(m_currentEntry);
    const bool labels = labelsTabSelected();
    m_ui->fraLabels->setVisible(labels);
    m_ui->fraSelection->setVisible(true);
    // On the reports tab the selection options and record list stay visible but disabled, since
    // cmdPrint_Click prints every row for report kinds.
    m_ui->fraSelection->setEnabled(labels);
    m_ui->ListView1->setEnabled(labels);
    m_ui->fraReports->setVisible(!labels);
}

void PrintWindow::optAll_Click()
{
    // All records cannot go on one label, so multiple labels are forced and the single option
    // disabled.
    m_ui->optMultipleLabels->setChecked(true);
    optMultipleLabels_Click();
    m_ui->optSingleLabel->setEnabled(false);
    resetStartPosition();
    m_ui->fraSelection->setEnabled(false);
}

void PrintWindow::optSelection_Click()
{
    // Single label becomes possible again once rows are picked by hand.
    m_ui->optSingleLabel->setEnabled(true);
    resetStartPosition();
    m_ui->fraSelection->setEnabled(true);
}

void PrintWindow::optNeedsLabel_Click()
{
    // Like all items: the queue decides which labels print, not the list.
    optAll_Click();
}

void PrintWindow::fillBarcodeChoices()
{
    // Blocked so restoring the remembered choice does not write it back through cmbBarcode_Change.
    const QSignalBlocker blockKind(m_ui->cmbBarcode);
    const QSignalBlocker blockPlacement(m_ui->cmbBarcodePlacement);
    m_ui->cmbBarcode->clear();
    for (const BarcodeKind kind : {BarcodeKind::None, BarcodeKind::Code128, BarcodeKind::Qr}) {
        // Each item's data holds the enum value, which barcodeChoice reads back.
        m_ui->cmbBarcode->addItem(barcodeKindText(kind), static_cast<int>(kind));
    }
    m_ui->cmbBarcodePlacement->clear();
    m_ui->cmbBarcodePlacement->addItem(QStringLiteral("Beside the text"), static_cast<int>(BarcodePlacement::Beside));
    m_ui->cmbBarcodePlacement->addItem(QStringLiteral("Under the text"), static_cast<int>(BarcodePlacement::Under));
    const LabelBarcodeChoice remembered = readLabelBarcodeChoice();
    // findData locates the remembered value; a value not in the list gives -1, which leaves no
    // item current.
    m_ui->cmbBarcode->setCurrentIndex(m_ui->cmbBarcode->findData(static_cast<int>(remembered.kind)));
    m_ui->cmbBarcodePlacement->setCurrentIndex(
        m_ui->cmbBarcodePlacement->findData(static_cast<int>(remembered.placement)));
    // Placement only matters while a barcode is on.
    m_ui->cmbBarcodePlacement->setEnabled(remembered.isOn());
    m_ui->lblBarcodePlacement->setEnabled(remembered.isOn());
}

LabelBarcodeChoice PrintWindow::barcodeChoice() const
{
    LabelBarcodeChoice choice;
    choice.kind = static_cast<BarcodeKind>(m_ui->cmbBarcode->currentData().toInt());
    choice.placement = static_cast<BarcodePlacement>(m_ui->cmbBarcodePlacement->currentData().toInt());
    return choice;
}

void PrintWindow::cmbBarcode_Change()
{
    const LabelBarcodeChoice choice = barcodeChoice();
    m_ui->cmbBarcodePlacement->setEnabled(choice.isOn());
    m_ui->lblBarcodePlacement->setEnabled(choice.isOn());
    // Every change of either combo is stored at once, so the next window starts from it.
    writeLabelBarcodeChoice(choice);
}

void PrintWindow::optSingleLabel_Click()
{
    m_ui->ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    // A selection left over from multiple-label mode is dropped, so at most one row stays
    // selected.
    m_ui->ListView1->clearSelection();
}

void PrintWindow::optMultipleLabels_Click()
{
    resetStartPosition();
    m_ui->ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
}

void PrintWindow::setStartPositionEnabled(bool on)
{
    m_ui->UpDnRow->setEnabled(on);
    m_ui->UpDnColumn->setEnabled(on);
    m_ui->lblRow->setEnabled(on);
    m_ui->lblColumn->setEnabled(on);
    m_ui->picStartPosition->setEnabled(on);
}

void PrintWindow::resetStartPosition()
{
    m_ui->UpDnRow->setValue(0);
    m_ui->UpDnColumn->setValue(0);
    // setValue emits nothing when the value is already 0, so the picture is updated here, for
    // example after a new sheet was loaded.
    showStartInPicture();
}

void PrintWindow::showStartInPicture()
{
    m_ui->picStartPosition->setStart(m_ui->UpDnRow->value(), m_ui->UpDnColumn->value());
}

void PrintWindow::FillRecordList(const QString& kindText)
{
    WaitCursor busy;
    bool ok = false;
    // Text that is not a number or lies outside 0..3 gives a report-style list: FileCabinetReport
    // columns and no rows.
    const int number = kindText.toInt(&ok);
    const bool labelKind = ok && number >= 0 && number <= 3;
    const PrintKind kind = labelKind ? static_cast<PrintKind>(number) : PrintKind::FileCabinetReport;
    // The first reset sets the kind's columns with no rows, so the list has its columns even if
    // the read below fails.
    m_list->reset(kind, {});
    const int columns = m_list->columnCount();
    // Equal shares to start: 4 columns get 0.25 each, 200 pixels apiece on an 800-wide view.
    m_columnShares = QList<double>(columns, columns > 0 ? 1.0 / columns : 0.0);
    fitColumns();
    if (!labelKind) {
        return;
    }
    PrintListRows rows;
    EngineError error;
    if (!readPrintListRows(m_currentEntry, number, &rows, &error)) {
        // The busy cursor is dropped before the message so it does not stay over the message box.
        busy.release();
        showMessage(appTitle(), accessErrorText(error.description), MessageIcon::Critical);
        return;
    }
    // The second reset takes the listed rows and a reader that fetches rows by their counters as
    // they are shown; failures there come back through readFailed.
    m_list->reset(kind, std::move(rows),
                  [](const QList<qint64>& counters, QHash<qint64, RecordRow>* read, EngineError* error) {
                      return readRecordListRows(counters, read, error);
                  });
    fitColumns();
}

void PrintWindow::fitColumns()
{
    const int width = m_ui->ListView1->viewport()->width();
    m_fitting = true;
    for (int column = 0; column < m_columnShares.size(); ++column) {
        // Widths are truncated: a share of 1/3 on a 100-wide view gives 33.
        m_ui->ListView1->setColumnWidth(column, static_cast<int>(width * m_columnShares[column]));
    }
    m_fitting = false;
}

bool PrintWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_ui->ListView1->viewport() && event->type() == QEvent::Resize) {
        fitColumns();
    }
    // The event is handed on to the base filter, not consumed here.
    return QDialog::eventFilter(watched, event);
}

void PrintWindow::cmdHelp_Click()
{
    HelpViewer::showTopic(HelpViewer::programHelpFilePath(), kHelpTopic);
}

void PrintWindow::releasePreview()
{
    if (m_preview) {
        // Closed and deleted at once rather than left to WA_DeleteOnClose's later deletion, so no
        // old preview outlives the call; m_preview clears itself when the object goes.
        m_preview->close();
        delete m_preview.data();
    }
}

void PrintWindow::cmdCancel_Click()
{
    reject();
}

void PrintWindow::done(int result)
{
    // No window is destroyed under its own dialog: while the preview's runs, this window closes after the preview.
    if (m_preview && m_preview->runsDialog()) {
        m_preview->close();
        if (!m_closingAfterPreview) {
            // The flag keeps a second close attempt while waiting, such as Escape pressed again,
            // from connecting a second handler.
            m_closingAfterPreview = true;
            // From the event loop, once the preview is gone.
            connect(m_preview, &QObject::destroyed, this, [this, result] {
                m_preview.clear();
                m_closingAfterPreview = false;
                // Queued so done runs again from the event loop after the preview's deletion has
                // finished, when m_preview is null and nothing holds it back.
                QMetaObject::invokeMethod(
                    this, [this, result] { done(result); }, Qt::QueuedConnection);
            });
        }
        return;
    }
    releasePreview();
    // Closing clears every mark made by Print Preview.
    unmarkAllEntries();
    QDialog::done(result);
}

} // namespace dossaro
