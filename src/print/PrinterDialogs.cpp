/*
 * Supplies the program's printer and page-setup dialogs through QPrintDialog and QPageSetupDialog.
 * instance() returns whichever service install() last stored, or else one shared built-in object,
 * so callers never construct the dialogs themselves.
 */
#include "print/PrinterDialogs.h"

#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>

namespace dossaro {

namespace {

class QtPrinterDialogs final : public PrinterDialogs
{
public:
    PrinterChoice choosePrinter(QPrinter& printer, int pageCount, QWidget* owner) override
    {
        QPrintDialog dialog(&printer, owner);
        // qMax keeps the allowed range at least 1 to 1, so a document with zero pages still gives
        // the dialog a valid range.
        dialog.setMinMax(1, qMax(1, pageCount));
        dialog.setOption(QAbstractPrintDialog::PrintPageRange);
        dialog.setOption(QAbstractPrintDialog::PrintToFile);
        PrinterChoice choice;
        choice.accepted = dialog.exec() == QDialog::Accepted;
        // Printing to a PDF file is not a printer: no calibration applies.
        if (printer.outputFormat() == QPrinter::NativeFormat) {
            choice.printerName = printer.printerName();
        }
        return choice;
    }

    bool setUpPage(QPrinter& printer, QWidget* owner) override
    {
        QPageSetupDialog dialog(&printer, owner);
        return dialog.exec() == QDialog::Accepted;
    }
};

// Not owned. It stays set until install() is called again, so an installed service must outlive
// its use.
PrinterDialogs* installed = nullptr;

} // namespace

PrinterDialogs& PrinterDialogs::instance()
{
    static QtPrinterDialogs qtDialogs;
    return installed ? *installed : qtDialogs;
}

void PrinterDialogs::install(PrinterDialogs* service)
{
    installed = service;
}

} // namespace dossaro
