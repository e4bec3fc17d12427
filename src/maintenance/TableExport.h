#pragma once

#include "db/EntryTransfer.h"
#include "maintenance/TextExport.h"

#include <QString>
#include <QStringList>

#include <optional>

// The export of every entry as one row of a table that Import reads back: comma-separated values by the print
// preview's rules (UTF-8 with a byte-order mark, fields quoted, formula-like texts guarded) or an .xlsx workbook,
// with the headers of exportedHeaders(). Empty folders are rows of their own. Shows nothing.
namespace dossaro {

enum class TableFormat { CommaSeparated, Workbook };

// The extension of the format's files, without the dot.
QString tableFormatExtension(TableFormat format);
// The format a chosen name's extension asks for, when it names one.
std::optional<TableFormat> tableFormatOfName(const QString& fileName);

// The Code cell of an entry's row: empty while entries have no code.
QString exportedCode(const ExportedEntry& entry);
// The cells of an entry's row, in the order of exportedHeaders(); dates as yyyy-mm-dd.
QStringList exportedCells(const ExportedEntry& entry);

// Writes every row of the filing database into `fileName`, which replaces the name as a whole once complete.
// `step` hears the progress while the rows become cells (the read and the writing of the file are one step each);
// its false cancels the export, which then writes nothing.
ExportResult exportEntriesAsTable(TableFormat format, const QString& fileName, const JobStep& step = {});

} // namespace dossaro
