#pragma once

#include "db/RecordReads.h"
#include "maintenance/Progress.h"

#include <QLocale>
#include <QString>

// The export of the whole Records table into a text file: one line per row in hierarchy order, fields separated
// by "^". Shows nothing; the caller shows the message.
namespace dossaro {

// Every line break inside a text (CR LF, a lone LF or a lone CR) becomes one tab.
QString FlattenLineBreaks(const QString& text);

// The chosen name, with ".txt" appended when its file name has no extension.
QString exportFileName(const QString& chosen);

// The line of one row, without its line end: the names down to the row's level, each followed by "^"; a document
// adds its active text, its date in `locale`'s short form and its comments on one line. Empty for a row without
// a folder owner, which is not exported. A row with a code ends in one more "^" and its code, written with
// `codePrefix`.
QString exportLine(const TableRow& row, const QLocale& locale, const QString& codePrefix = QStringLiteral("D"));

struct ExportResult
{
    bool ok = false;
    // Stopped by the user: nothing was written, an earlier file of the name is as it was.
    bool cancelled = false;
    qint64 lines = 0;
    // The text to show, whatever the outcome.
    QString message;
};

// The text of a cancelled export, also when no file was chosen.
QString exportCancelledText();

// The folder the export's save dialog starts in: the user's documents folder, made when it is missing.
QString exportStartFolder();

// Writes the filing database's rows into `fileName`, each line ended by CR LF, in the system's encoding. The file
// replaces the name as a whole once it is complete (see core/FileReplace.h): a failure leaves any earlier file of
// that name as it was, and a link planted at the name is replaced, never written through. `step` hears the progress
// every percent of the rows; its false cancels the export, which then writes nothing.
ExportResult exportRecordsToText(const QString& fileName, const QLocale& locale = QLocale::system(),
                                 const JobStep& step = {});

} // namespace dossaro
