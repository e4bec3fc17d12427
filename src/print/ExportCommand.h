#pragma once

#include <QString>

#include <optional>

class QWidget;

// The preview's Export: asks for a file ("Save Exported File As") and writes the records of the report in the
// format of the chosen filter, with the messages the user sees on success and on cancel.
namespace dossaro {

class PrintedReport;

enum class ExportFormat;

// The file name and format a save-dialog answer stands for: by the 1-based filter index, the format and its
// type name; the filter's extension is appended unless the name already ends in it (any letter case).
struct ExportTarget
{
    QString fileName;
    ExportFormat format;
    QString typeName; // "Text File", "Excel File", "Comma Separated Values", "PDF File"
};
ExportTarget exportTargetFor(int filterIndex, const QString& chosenName);

// The format written, or nothing when the user cancelled or the file could not be written.
std::optional<ExportFormat> exportWithDialog(const PrintedReport& report, QWidget* parent);

} // namespace dossaro
