#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// Workbooks and other zip archives written part by part in a test, for the import's readers.
namespace dossaro::test {

using ZipParts = QList<QPair<QString, QByteArray>>;

// Writes the parts, compressed, into a new zip archive at `path`.
bool writeZip(const QString& path, const ZipParts& parts);

// The parts of a one-sheet workbook around the given sheet XML (the rows inside <sheetData>), with shared strings
// and styles (style 1 is a date "mm/dd/yyyy", style 2 the built-in date format 14).
ZipParts workbookParts(const QByteArray& sheetRows, const QByteArray& sharedStrings = {},
                       const QByteArray& workbookProperties = {});

} // namespace dossaro::test
