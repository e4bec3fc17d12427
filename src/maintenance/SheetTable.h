#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// The cells of one sheet as text, row by row, as the comma-separated and workbook readers hand them over. The
// readers know nothing of what the columns mean.
namespace dossaro {

struct SheetTable
{
    QList<QStringList> rows;
    // Where each row starts in its file: the line of a text file, the row number of a workbook (both from 1).
    QList<qint64> lines;
    // The cells of a workbook that hold a formula without the value it last gave (a program that does not calculate
    // wrote them), by index into `rows`: their text is empty, and means nothing.
    QHash<qsizetype, QList<int>> uncomputed = {};
};

// What a reader accepts at most: a hostile or mistaken file is stopped with a message, never read into memory whole.
struct SheetLimits
{
    qint64 cellCharacters = 1024 * 1024;
    qint64 rows = 1'000'000;
    // The uncompressed size of one part of a workbook, and of all parts read together.
    qint64 partBytes = qint64(256) * 1024 * 1024;
    qint64 fileBytes = qint64(1024) * 1024 * 1024;
};

// "A", "B", ... "Z", "AA": the spreadsheet name of a 0-based column.
QString sheetColumnName(int column);

} // namespace dossaro
