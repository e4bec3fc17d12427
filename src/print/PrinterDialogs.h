#pragma once

#include <QString>

class QPrinter;
class QWidget;

// The printer and page-setup dialogs of the preview go through the one installed service, as message boxes and
// file dialogs do: the program uses QPrintDialog and QPageSetupDialog; tests install one that points the printer
// at a PDF file and says which printer it stands for.
namespace dossaro {

struct PrinterChoice
{
    bool accepted = false;
    // The printer the output goes to: its calibration is looked up under this name.
    QString printerName;
};

class PrinterDialogs
{
public:
    virtual ~PrinterDialogs() = default;

    // Lets the user choose and set up `printer` for a document of `pageCount` pages (1-based range).
    virtual PrinterChoice choosePrinter(QPrinter& printer, int pageCount, QWidget* owner) = 0;
    virtual bool setUpPage(QPrinter& printer, QWidget* owner) = 0;

    // The installed service; the Qt dialogs when none is installed.
    static PrinterDialogs& instance();
    // Does not take ownership; nullptr restores the Qt dialogs.
    static void install(PrinterDialogs* service);
};

} // namespace dossaro
