#pragma once

#include "print/PrintedReport.h"

#include <QMainWindow>

#include <memory>

// The print preview: the pages as they will print (label outlines drawn here only), page navigation, zoom,
// Print (printer dialog; full page from the paper's edge at 100 %, with the printer's calibration), Page
// Setup, Export (envelope icon) and Close. Export is left to the owner through exportButtonClicked. A window of
// its own (announced as one to assistive technology), sized to fit the screen's available area.
namespace dossaro {

class PreviewWindow : public QMainWindow
{
    Q_OBJECT

public:
    PreviewWindow(std::shared_ptr<const PrintedReport> report, const QString& title, QWidget* parent = nullptr);
    ~PreviewWindow() override;

    // 0-based.
    int currentPage() const;
    int pageCount() const;
    // 1 shows the page at its printed size.
    double zoomFactor() const;
    // While a dialog of its own runs (print, page setup, calibration, export), the window cannot be destroyed
    // under it: a close asked for meanwhile waits until the dialog ends.
    bool runsDialog() const;

Q_SIGNALS:
    void exportButtonClicked();
    // The printer took every page.
    void reportPrinted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void showPage(int page);
    void setZoom(double factor);
    void fitWidth();
    void fitWholePage();
    void applyZoom();
    void print();
    void setUpPage();
    void calibratePrinter();
    void printAlignmentTest(const QString& printerName, const Calibration& calibration, QWidget* owner);
    void fitToScreen();

    // Marks a dialog of the window's as running for its lifetime; a close asked for meanwhile follows it.
    class DialogScope
    {
    public:
        explicit DialogScope(PreviewWindow* window);
        ~DialogScope();
        DialogScope(const DialogScope&) = delete;
        DialogScope& operator=(const DialogScope&) = delete;

    private:
        PreviewWindow* m_window;
    };

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace dossaro
