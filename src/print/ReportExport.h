#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Writes the records of a printed output to a file: text (fixed columns), an .xlsx workbook, or comma-separated
// values with "," between fields and "'" around texts. False with a readable reason when the file cannot be
// written; a failed export leaves no partial file under the target name.
namespace dossaro {

// Pdf is the pages themselves (PrintedReport::writePdf); exportRecords refuses it.
enum class ExportFormat { Text, Excel, CommaSeparated, Pdf };

bool exportRecords(ExportFormat format, const QString& path, const QStringList& header, const QList<QStringList>& rows,
                   QString* error);

} // namespace dossaro
