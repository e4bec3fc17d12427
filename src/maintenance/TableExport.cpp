/*
 * Exports every entry as a row of a CSV file or an .xlsx workbook that the import can read back.
 * tableFormatOfName and tableFormatExtension map between file names and formats. exportedCells
 * lays out one entry's row by walking exportedHeaders() and mapping each header to an ImportField.
 * exportEntriesAsTable opens the filing database, reads each entry into rows while reporting
 * progress through `step`, closes the database, and hands the headers and rows to exportRecords to
 * write the file.
 */
#include "maintenance/TableExport.h"

#include "core/EntryCode.h"
#include "db/DataFileUpkeep.h"
#include "db/DatabaseAccess.h"
#include "maintenance/ImportTable.h"
#include "print/ReportExport.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace dossaro {

QString tableFormatExtension(TableFormat format)
{
    // Any format other than Workbook gives "csv".
    return format == TableFormat::Workbook ? QStringLiteral("xlsx") : QStringLiteral("csv");
}

std::optional<TableFormat> tableFormatOfName(const QString& fileName)
{
    // The suffix is compared in lower case: "Data.XLSX" asks for a Workbook, while "data.txt" or a
    // name with no suffix gives nullopt.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("csv")) {
        return TableFormat::CommaSeparated;
    }
    if (suffix == QLatin1String("xlsx")) {
        return TableFormat::Workbook;
    }
    return std::nullopt;
}

QString exportedCode(const ExportedEntry& entry)
{
    // A code of 0 or less leaves the Code cell empty.
    return entry.Entry_Code > 0 ? entry_code::format(entry.Entry_Code) : QString();
}

QStringList exportedCells(const ExportedEntry& entry)
{
    // Date, Active, Comments and ElectronicVersion are filled only for document-level entries;
    // folder rows leave those cells empty.
    const bool document = entry.level == Level::Document;
    QStringList cells;
    for (const QString& header : exportedHeaders()) {
        // The result of fieldOfHeader is dereferenced, so every header in exportedHeaders() must
        // map to a field.
        switch (*fieldOfHeader(header)) {
        case ImportField::FolderOwner:
            cells << entry.Folder_Owner;
            break;
        case ImportField::FileCabinet:
            cells << entry.File_Cabinet;
            break;
        case ImportField::HangingFolder:
            cells << entry.Hanging_Folder;
            break;
        case ImportField::FileFolder:
            cells << entry.File_Folder;
            break;
        case ImportField::Document:
            cells << entry.Document;
            break;
        case ImportField::Date:
            cells << (document ? entry.Document_Date.toString(Qt::ISODate) : QString());
            break;
        case ImportField::Active:
            cells << (document ? entry.Active_Document : QString());
            break;
        case ImportField::Comments:
            cells << (document ? entry.Comments : QString());
            break;
        case ImportField::Code:
            cells << exportedCode(entry);
            break;
        case ImportField::ElectronicVersion:
            cells << (document ? entry.Document_Link : QString());
            break;
        case ImportField::Ignore:
        // These fields still get a cell, so each row has as many cells as there are headers.
        case ImportField::Path:
            cells << QString();
            break;
        }
    }
    return cells;
}

ExportResult exportEntriesAsTable(TableFormat format, const QString& fileName, const JobStep& step)
{
    ExportResult result;
    QList<QStringList> rows;
    EngineError error;
    std::unique_ptr<Database> db = OpenFilingDatabase(&error);
    qint64 total = 0;
    bool read = db != nullptr;
    // Records are counted only when a step is given; without one, `total` stays 0 and stepEvery
    // becomes 1. A false from step(0) cancels before any row is read.
    if (read && step) {
        read = upkeep::countRecords(*db, &total, &error);
        result.cancelled = read && !step(0);
    }
    // The read takes the first tenth, the cells the next 80 parts, the file the rest.
    const qint64 stepEvery = std::max<qint64>(1, total / 80);
    read = read && !result.cancelled &&
           readExportedEntries(
               *db,
               [&](const ExportedEntry& entry) {
                   rows << exportedCells(entry);
                   if (step && rows.size() % stepEvery == 0) {
                       result.cancelled = !step(static_cast<int>(std::min<qint64>(90, 10 + rows.size() / stepEvery)));
                   }
                   // Returning false stops readExportedEntries, which ends the read early on a
                   // cancel.
                   return !result.cancelled;
               },
               &error);
    // Reports 90 just before the file is written, which gives one last chance to cancel.
    if (read && step && !result.cancelled) {
        result.cancelled = !step(90);
    }
    // A cancelled export writes no file and leaves `ok` false.
    if (result.cancelled) {
        result.message = exportCancelledText();
        return result;
    }
    // The database is closed before the possibly long file write.
    db.reset();
    QString reason;
    if (!read) {
        reason = error.description;
    } else if (exportRecords(format == TableFormat::Workbook ? ExportFormat::Excel : ExportFormat::CommaSeparated,
                             fileName, exportedHeaders(), rows, &reason)) {
        result.ok = true;
        result.lines = rows.size();
        result.message = QStringLiteral("The following export file is created: ") + kCrLf + kCrLf +
                         QStringLiteral("File name: ") + QDir::toNativeSeparators(fileName);
        // A database with no entries still gives a file, holding only the header row, and counts
        // as a success.
        if (rows.isEmpty()) {
            result.message += kCrLf + kCrLf +
                              QStringLiteral("The database holds no folders: the file has only its "
                                             "header.");
        }
        return result;
    }
    result.message = QStringLiteral("The Export operation was not successful: ") + reason + kCrLf + kCrLf +
                     QStringLiteral("The file ") + QDir::toNativeSeparators(fileName) +
                     QStringLiteral(" was not written.");
    return result;
}

} // namespace dossaro
