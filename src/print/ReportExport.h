#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Writes the records of a printed output to a file: text (fixed columns), an .xlsx workbook (every cell a text), or
// standard comma-separated values (double quotes, UTF-8 with a byte-order mark, CR LF; a cell that a spreadsheet
// would run as a formula gets an apostrophe in front). False with a readable reason when the file cannot be
// written. The file replaces the name as a whole (see core/FileReplace.h): a failed export leaves the name as it
// was, and a link planted at the name is replaced, never written through.
namespace dossaro {

// Pdf is the pages themselves (PrintedReport::writePdf); exportRecords refuses it.
enum class ExportFormat { Text, Excel, CommaSeparated, Pdf };

// A spreadsheet runs a cell that starts like a formula (= + - @, a tab or a carriage return); an apostrophe in front
// makes it text. A text that starts with an apostrophe before such a character gets one more, so that taking the
// guard off gives back every text exactly.
bool needsFormulaGuard(const QString& text);
QString withFormulaGuard(const QString& text);
QString withoutFormulaGuard(const QString& text);

bool exportRecords(ExportFormat format, const QString& path, const QStringList& header, const QList<QStringList>& rows,
                   QString* error);

} // namespace dossaro
