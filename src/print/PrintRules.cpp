/*
 * Print rules that need no window. They cover the default report or label kind for a tree level,
 * the label grid of each sheet, the record list's columns and cells, and the entry a listed row
 * stands for. They also sort labels in tree order, check a typed start position against the grid,
 * and hold the texts shown to the user. Columns and cells share one order (owner, cabinet, hanging
 * folder, file folder, then the document's fields), and cells are cut to the column count so both
 * stay aligned.
 */
#include "print/PrintRules.h"

#include "db/TextMatching.h"
#include "print/StartMargins.h"

#include <algorithm>

namespace dossaro::print_rules {

// Each level maps to the report of the level below it; any other level, including file folder,
// document and the root, gets the document index.
PrintKind reportKindFor(Level level)
{
    switch (level) {
    case Level::FolderOwner:
        return PrintKind::FileCabinetReport;
    case Level::FileCabinet:
        return PrintKind::HangingFolderReport;
    case Level::HangingFolder:
        return PrintKind::FileFolderReport;
    default:
        return PrintKind::DocumentIndexReport;
    }
}

// The same step down for labels; any other level gets document labels.
PrintKind labelKindFor(Level level)
{
    switch (level) {
    case Level::FolderOwner:
        return PrintKind::FileCabinetLabel;
    case Level::FileCabinet:
        return PrintKind::HangingFolderLabel;
    case Level::HangingFolder:
        return PrintKind::FileFolderLabel;
    default:
        return PrintKind::DocumentLabel;
    }
}

PrintKind defaultKind(Level level, bool labelsTab)
{
    return labelsTab ? labelKindFor(level) : reportKindFor(level);
}

// Rows, then columns: document labels are 10 x 3, so 30 on a sheet. Report kinds get 0 x 0.
LabelGrid labelGrid(PrintKind kind)
{
    switch (kind) {
    case PrintKind::DocumentLabel:
        return {10, 3};
    case PrintKind::FileFolderLabel:
        return {15, 2};
    case PrintKind::HangingFolderLabel:
        return {10, 2};
    case PrintKind::FileCabinetLabel:
        return {5, 2};
    default:
        return {};
    }
}

// Document labels list all eight columns, and each higher label kind takes a shorter prefix: file
// folder 4, hanging folder 3, cabinet 2.
QStringList recordListColumns(PrintKind kind)
{
    QStringList columns = {QStringLiteral("Folder Owner"), QStringLiteral("File Cabinet"),
                           QStringLiteral("Hanging Folder"), QStringLiteral("File Folder")};
    switch (kind) {
    case PrintKind::DocumentLabel:
        return columns << QStringLiteral("Document") << QStringLiteral("Active?") << QStringLiteral("Doc. Date")
                       << QStringLiteral("Comments");
    case PrintKind::FileFolderLabel:
        return columns;
    case PrintKind::HangingFolderLabel:
        return columns.mid(0, 3);
    case PrintKind::FileCabinetLabel:
        return columns.mid(0, 2);
    default:
        return {};
    }
}

QStringList recordListCells(PrintKind kind, const RecordRow& row)
{
    // Cells follow the eight-column order; an invalid date shows as an empty cell.
    const QStringList all = {row.Folder_Owner,
                             row.File_Cabinet,
                             row.Hanging_Folder,
                             row.File_Folder,
                             row.Document,
                             row.Active_Document,
                             row.Document_Date.isValid() ? row.Document_Date.toString(QStringLiteral("MM/dd/yyyy"))
                                                         : QString(),
                             row.Comments};
    // Cut to the kind's column count, e.g. cabinet labels keep only owner and cabinet.
    return all.mid(0, recordListColumns(kind).size());
}

void sortLabelsInTreeOrder(QList<RecordRow>& rows)
{
    // The comparator compares the five names in turn with compareNames, and the first that differ
    // decides. Returning false when all are equal keeps the ordering strict, and stable_sort then
    // keeps equal rows in their original order.
    std::stable_sort(rows.begin(), rows.end(), [](const RecordRow& a, const RecordRow& b) {
        for (const auto name : {&RecordRow::Folder_Owner, &RecordRow::File_Cabinet, &RecordRow::Hanging_Folder,
                                &RecordRow::File_Folder, &RecordRow::Document}) {
            if (const int order = compareNames(a.*name, b.*name); order != 0) {
                return order < 0;
            }
        }
        return false;
    });
}

// Owner and cabinet are copied for every kind, and deeper fields only down to the kind's level.
RecordData recordForRow(PrintKind kind, const RecordRow& row)
{
    RecordData record;
    record.Folder_Owner = row.Folder_Owner;
    record.File_Cabinet = row.File_Cabinet;
    switch (kind) {
    case PrintKind::DocumentLabel:
        record.Hanging_Folder = row.Hanging_Folder;
        record.File_Folder = row.File_Folder;
        record.Document = row.Document;
        record.Active_Document = row.Active_Document;
        record.Document_Date = row.Document_Date;
        record.Comments = row.Comments;
        record.Level = Level::Document;
        break;
    case PrintKind::FileFolderLabel:
        record.Hanging_Folder = row.Hanging_Folder;
        record.File_Folder = row.File_Folder;
        record.Level = Level::FileFolder;
        break;
    case PrintKind::HangingFolderLabel:
        record.Hanging_Folder = row.Hanging_Folder;
        record.Level = Level::HangingFolder;
        break;
    case PrintKind::FileCabinetLabel:
        record.Level = Level::FileCabinet;
        break;
    default:
        // A report kind resets the record, discarding the owner and cabinet copied above.
        record = RecordData{};
        break;
    }
    return record;
}

std::optional<StartPosition> startPosition(PrintKind kind, const QString& rowText, const QString& columnText)
{
    // Report kinds accept any text and start at 0, 0.
    if (!isLabelKind(kind)) {
        return StartPosition{};
    }
    // The margins are the whole-number check; the grid is the range check.
    if (!startMargins(kind, rowText, columnText)) {
        return std::nullopt;
    }
    // Example for document labels (10 x 3): " 9 " and "2" give 9, 2 and pass. A row of "10" or
    // "-1" fails the grid check below.
    const StartPosition position{rowText.trimmed().toInt(), columnText.trimmed().toInt()};
    const LabelGrid grid = labelGrid(kind);
    if (position.row < 0 || position.row >= grid.rows || position.column < 0 || position.column >= grid.columns) {
        return std::nullopt;
    }
    return position;
}

QString startPositionRefusal(PrintKind kind)
{
    // The bounds are the grid's size minus one, e.g. 9 and 2 for document labels.
    const LabelGrid grid = labelGrid(kind);
    return QStringLiteral("The row must be a whole number from 0 to %1 and the column a whole number from 0 to %2.")
        .arg(grid.rows - 1)
        .arg(grid.columns - 1);
}

QString nothingSelectedText(PrintKind kind)
{
    // Hanging folder labels get the singular wording; every other kind gets "at least one".
    return kind == PrintKind::HangingFolderLabel ? QStringLiteral("Please select record to print.")
                                                 : QStringLiteral("Please select at least one record to print.");
}

QString previewNoticeText()
{
    // Paragraphs are joined with CR LF, with a blank line between each.
    const QString crLf = QStringLiteral("\r\n");
    return QStringLiteral("- To Print the records, from the Print Preview Window click the Printer Icon.") + crLf +
           crLf + QStringLiteral("- For Printer Setup, from the Print Preview Window click the Printer Setup Icon.") +
           crLf + crLf + QStringLiteral("- To Export your data, from the Print Preview by click the Envelop Icon.") +
           crLf + crLf +
           QStringLiteral("When you are ready to print, make sure the printer is ready and loaded with the proper "
                          "labels or paper.");
}

} // namespace dossaro::print_rules
