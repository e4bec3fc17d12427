#pragma once

#include "print/Calibration.h"

#include <QSizeF>
#include <QString>

class QPrinter;

// Printing on a printer from the paper's edge at 100 %: full-page mode, zero margins, the page size of the
// output in points, one painter unit one point whatever the printer's resolution, no fitting to the page; the
// printer's calibration moves and scales the drawing.
namespace dossaro {

class PrintedReport;
struct LabelStock;

// Full-page mode, zero margins and the page size in points (landscape when wider than high), so that the
// printer and page-setup dialogs show the paper the output is made for.
void setFullPageLayout(QPrinter& printer, const QSizeF& pageSize);

// The pages of the printer's page range (every page when it has none). False with a message for the user when
// the printer cannot be opened or stops part-way.
bool printReport(const PrintedReport& report, QPrinter& printer, const Calibration& calibration, QString* error);

// One page: every label's outline and a cross at its centre.
bool printAlignmentTest(const LabelStock& stock, QPrinter& printer, const Calibration& calibration, QString* error);

} // namespace dossaro
