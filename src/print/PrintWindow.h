#pragma once

#include "db/PrintReads.h"
#include "db/RecordData.h"
#include "print/LabelBarcode.h"
#include "print/PreviewWindow.h"
#include "print/PrintKind.h"
#include "print/PrintedReport.h"

#include <QDate>
#include <QDialog>
#include <QPointer>
#include <QString>

#include <memory>

namespace Ui {
class frmPrint;
}

namespace dossaro {

class PrintRecordList;

// The print window: one of eight outputs (four label sheets, four index reports) of the entry it was opened on,
// which records go into it (all listed, or the selected ones) and, for labels, where on a partly used sheet
// printing starts. Print Preview reads the rows, marking the selected ones, and opens the preview; the marks
// live while the window is open: closing it, however, clears every mark in the table. Labels may carry the
// entry's code as a barcode (the choice is remembered in the settings); after labels print or go to PDF, the user
// is asked whether they came out right, and on Yes their entries leave the label queue.
class PrintWindow : public QDialog
{
    Q_OBJECT

public:
    // `currentEntry` is the entry whose contents are printed (the root prints the whole table);
    // `selectionDescription` tells the index reports how the records were chosen.
    PrintWindow(const RecordData& currentEntry, const QString& selectionDescription, QWidget* parent = nullptr);
    ~PrintWindow() override;

    // Shows the window modally over `parent` and returns when it has closed.
    static void showModal(const RecordData& currentEntry, const QString& selectionDescription, QWidget* parent);

    static constexpr int kHelpTopic = 73;

    // Enables and chooses the report option of the entry's level and sets the kind for the selected tab.
    void ApplyDefaultKind(const RecordData& entry);
    // Fills the record list with the rows below the current entry for a label kind ("0" to "3"); any other
    // text leaves it without columns. A failed read shows the database-access message, the list empty.
    void FillRecordList(const QString& kindText);
    // The row and column ranges of a label kind, both values 0.
    void SetLabelGrid(int kind);
    void cmdPrint_Click();
    void cmdCancel_Click();

    PrintKind currentKind() const;
    const RecordData& currentEntry() const { return m_currentEntry; }
    PrintRecordList* recordList() const { return m_list; }
    // The preview opened by the last Print Preview, while it is open.
    PreviewWindow* preview() const { return m_preview.data(); }

    // What the last Print Preview handed to the preview.
    struct PrintJob
    {
        std::shared_ptr<const PrintedReport> report;
        int startRow = 0;
        int startColumn = 0;
        ReportTexts texts;
        PrintKind kind = PrintKind::DocumentLabel;
        PrintRange range = PrintRange::All;
        QList<RecordRow> rows;
        LabelBarcodeChoice barcode;
    };
    const PrintJob& lastJob() const { return m_lastJob; }
    // The date printed on the reports; today's when none is set.
    void setPrintDate(const QDate& date) { m_printDate = date; }
    // The barcode chosen for labels.
    LabelBarcodeChoice barcodeChoice() const;
    // After labels of the last Print Preview printed or went to PDF: asks whether they came out right; on Yes
    // their entries no longer need a label.
    void askWhetherLabelsPrinted();

protected:
    // Every way of closing the window (Cancel, Escape, the title bar) ends here.
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void connectControls();
    // The kinds, the default kind of the entry, all records on multiple labels, the record list, the hints.
    void Form_Load();
    void fillKinds();
    void TabStrip1_Click();
    void cmbType_Click();
    void reportOption_Click(PrintKind kind);
    void optAll_Click();
    void optSelection_Click();
    void optNeedsLabel_Click();
    void fillBarcodeChoices();
    void cmbBarcode_Change();
    void optSingleLabel_Click();
    void optMultipleLabels_Click();
    void cmdHelp_Click();
    bool labelsTabSelected() const;
    // The row and column controls and the sheet picture are always enabled together.
    void setStartPositionEnabled(bool on);
    void resetStartPosition();
    void showStartInPicture();
    void fitColumns();
    void releasePreview();
    // cmdPrint_Click's selection step: marks the selected rows; false, with the message shown and no mark
    // left, when the selection does not fit the options.
    bool markSelection(PrintKind kind);
    void openPreview(const ReportDefinition& definition, const QList<RecordRow>& rows, int startRow, int startColumn,
                     PrintRange range);

    std::unique_ptr<Ui::frmPrint> m_ui;
    PrintRecordList* m_list = nullptr;
    RecordData m_currentEntry;
    QString m_selectionDescription;
    QPointer<PreviewWindow> m_preview;
    PrintJob m_lastJob;
    QDate m_printDate;
    QList<double> m_columnShares;
    bool m_fitting = false;
    bool m_closingAfterPreview = false;
};

} // namespace dossaro
