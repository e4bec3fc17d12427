#pragma once

#include "print/PrintedReport.h"

#include <QWidget>

#include <memory>

// The print preview: the pages as they will print (label outlines drawn here only), page navigation, zoom,
// Print (printer dialog; full page from the paper's edge at 100 %, with the printer's calibration), Page
// Setup, Export (envelope icon) and Close. Export is left to the owner through exportButtonClicked.
namespace dossaro {

class PreviewWindow : public QWidget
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

Q_SIGNALS:
    void exportButtonClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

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

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace dossaro
