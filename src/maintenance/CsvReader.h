#pragma once

#include "maintenance/SheetTable.h"

#include <QByteArray>
#include <QChar>
#include <QString>

// Reads comma-separated values as spreadsheets and other programs write them: the separator (comma, semicolon or
// tab) found in the first line, UTF-8 with or without a byte-order mark, else the system's 8-bit encoding; fields in
// double quotes may hold separators, doubled quotes and line breaks. Blank lines are skipped.
namespace dossaro {

struct CsvDialect
{
    QChar separator = QLatin1Char(',');
    bool utf8 = true;
    bool byteOrderMark = false;
};

// The separator among comma, semicolon and tab that the first line (outside quotes) uses most; a comma when it has
// none of them.
QChar detectSeparator(const QString& text);

// False with a message naming the line when the bytes are no text (a NUL byte), a quoted field is never closed or a
// limit is passed; the table is then empty.
bool readCsv(const QByteArray& bytes, SheetTable* table, CsvDialect* dialect, QString* error,
             const SheetLimits& limits = {});

// The same for a file, which is not read beyond limits.fileBytes.
bool readCsvFile(const QString& path, SheetTable* table, CsvDialect* dialect, QString* error,
                 const SheetLimits& limits = {});

} // namespace dossaro
