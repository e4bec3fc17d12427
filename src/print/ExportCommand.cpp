/*
 * Runs the preview's export. A save dialog picks a name and a filter, and exportTargetFor turns
 * them into a file name carrying the filter's extension and a format. exportWithDialog then asks
 * about overwriting a file the dialog never showed. It writes either the report's pages as PDF
 * through a whole-file replacement, or its header and rows through exportRecords. It ends with a
 * message for success or failure, and each cancel path shows the same cancellation message and
 * returns no format.
 */
#include "print/ExportCommand.h"

#include "core/AppInfo.h"
#include "core/FileReplace.h"
#include "core/MessageService.h"
#include "core/ProgramFolder.h"
#include "core/WaitCursor.h"
#include "print/PrintedReport.h"
#include "print/ReportExport.h"
#include "ui/FileDialog.h"

#include <QFileInfo>

#include <array>

namespace dossaro {

namespace {

// One entry of the save dialog's filter list; kFilters is indexed by the dialog's 1-based filter
// index minus one.
struct ExportFilter
{
    ExportFormat format;
    QLatin1String extension; // as compared: upper case with the leading "."
    // Shown after "File Type: " in the success message.
    QLatin1String typeName;
};

// In the order of the save dialog's filter list.
constexpr std::array<ExportFilter, 4> kFilters{{
    {ExportFormat::Text, QLatin1String(".TXT"), QLatin1String("Text File")},
    {ExportFormat::Excel, QLatin1String(".XLSX"), QLatin1String("Excel File")},
    {ExportFormat::CommaSeparated, QLatin1String(".CSV"), QLatin1String("Comma Separated Values")},
    {ExportFormat::Pdf, QLatin1String(".PDF"), QLatin1String("PDF File")},
}};

// The line break used in every message this file builds.
const QString kCrLf = QStringLiteral("\r\n");

QString extensionOf(const QString& fileName)
{
    // Only the file name is searched, not the folder path, so "C:/a.b/report" gives an empty
    // extension rather than ".B/REPORT".
    const QString name = QFileInfo(fileName).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // "report.Csv" gives ".CSV", and a trailing dot gives "." alone, which matches no filter, so
    // the extension is appended.
    return dot < 0 ? QString() : QLatin1Char('.') + name.mid(dot + 1).toUpper();
}

void showCancelled()
{
    showMessage(appTitle(), QStringLiteral("The Export operation is canceled."), MessageIcon::Critical);
}

} // namespace

ExportTarget exportTargetFor(int filterIndex, const QString& chosenName)
{
    // An index outside 1..4 falls back to the first filter (Text); index 3 selects .CSV, while 0
    // or 7 select .TXT.
    const ExportFilter& filter =
        kFilters[static_cast<size_t>(filterIndex >= 1 && filterIndex <= 4 ? filterIndex - 1 : 0)];
    ExportTarget target{chosenName, filter.format, filter.typeName};
    // The extension is compared upper-cased: with filter 3, "data.csv" and "data.CSV" stay as
    // typed, but "data.txt" becomes "data.txt.csv".
    if (extensionOf(chosenName) != filter.extension) {
        target.fileName += QString(filter.extension).toLower();
    }
    return target;
}

std::optional<ExportFormat> exportWithDialog(const PrintedReport& report, QWidget* parent)
{
    CDialog dialog;
    dialog.DialogTitle = QStringLiteral("Save Exported File As");
    dialog.setFilter(QStringLiteral("Text File (*.txt)|*.txt|Excel File (*.xlsx)|*.xlsx|"
                                    "Comma Separated Values File (*.csv)|*.csv|PDF File (*.pdf)|*.pdf"));
    // The dialog opens on the Text filter.
    dialog.FilterIndex = 1;
    dialog.InitDir = programFolder();
    dialog.setFileMustExist(6); // the folder must exist; ask before overwriting
    dialog.lHwnd = parent;
    // A refused dialog and an empty name are both handled as a cancel.
    if (!dialog.ShowSave() || dialog.FileName.isEmpty()) {
        showCancelled();
        return std::nullopt;
    }
    const ExportTarget target = exportTargetFor(dialog.FilterIndex, dialog.FileName);
    // The dialog asked about the name as typed; a file under the name with the extension added was never shown.
    if (target.fileName != dialog.FileName && QFileInfo::exists(target.fileName)) {
        // Any answer other than Yes cancels; Yes goes on to overwrite the file.
        const MessageAnswer answer = showMessage(QStringLiteral("Save Exported File As"),
                                                 target.fileName + QStringLiteral(" already exists.") + kCrLf +
                                                     QStringLiteral("Do you want to replace it?"),
                                                 MessageIcon::Warning, MessageButtons::YesNo);
        if (answer != MessageAnswer::Yes) {
            showCancelled();
            return std::nullopt;
        }
    }

    // Held only while the file is written and released before the outcome message is shown.
    WaitCursor busy;
    // Collects the writer's reason, which is shown after the file name when writing fails.
    QString error;
    // The pages go, like the records, into a new file that replaces the name as a whole, never through a link.
    const bool written =
        target.format == ExportFormat::Pdf
            ? file_replace::replaceWithFile(
                  target.fileName,
                  [&report](const QString& path, QString* failure) { return report.writePdf(path, failure); }, &error)
            : exportRecords(target.format, target.fileName, report.exportHeader(), report.exportRows(), &error);
    busy.release();
    if (!written) {
        showMessage(appTitle(),
                    QStringLiteral("The export file could not be created.") + kCrLf + kCrLf +
                        QStringLiteral("File name: ") + target.fileName + kCrLf + kCrLf + error,
                    MessageIcon::Critical);
        return std::nullopt;
    }
    showMessage(appTitle(),
                QStringLiteral("The following export file is created: ") + kCrLf + kCrLf +
                    QStringLiteral("File name: ") + target.fileName + kCrLf + kCrLf + QStringLiteral("File Type: ") +
                    target.typeName,
                MessageIcon::Information);
    // Tells the caller which format was written, for example Pdf for filter 4.
    return target.format;
}

} // namespace dossaro
