#pragma once

#include "db/RecordData.h"

#include <QDateTime>
#include <QString>

#include <functional>

// A document's linked file (its electronic version): reading the link recorded on the document's row, taking a
// chosen file's details into a record, opening the file with the desktop's program for it, and reading a
// file's times.
namespace dossaro {

// A file time: 100-nanosecond intervals since 1 January 1601 00:00, as two unsigned 32-bit halves.
struct FileTime
{
    quint32 low = 0;
    quint32 high = 0;
};

// Fills the link part of a document record from the first row of its name in its file folder. The link
// flag is always read, the rest only when it is set. A failed read shows the database-access message
// ("Error!.") and leaves the record as it was.
void ReadDocumentLink(RecordData& record);

// Makes `path` the record's linked file: sets the link flag and records the path, the file's times (local
// time), type, size (capped at the largest 32-bit size), folder and attributes. False, the record unchanged,
// when the file cannot be read.
bool linkFileTo(RecordData& record, const QString& path);

// Clears the record's link: no flag, no path, no details.
void clearLink(RecordData& record);

// Shows the desktop's chooser of a program for a file; true when the desktop took the request.
using ProgramChooser = std::function<bool(const QString& path)>;

// The desktop's own chooser: on Linux the freedesktop portal on the session bus, where one runs; false
// where there is none.
bool showProgramChooser(const QString& path);

// Opens the file with the program the desktop associates with it (DesktopOpener.h), waiting for the opener's
// answer. When no program is associated, `chooseProgram` lets the user pick one, and that counts as opened. On
// failure *errorText says why: "Path not found", "File not found.", "Access denied.", when no chooser could be
// shown either "No association for file extension.", else what the opener answered.
bool OpenLinkedFile(const QString& path, QString* errorText, const ProgramChooser& chooseProgram = &showProgramChooser);

// Reads a file's creation, last-access and last-write times, in UTC or, with `toLocalTime`, in local time.
// False, with none of the times set, when the file cannot be opened for reading.
bool GetFileTimes(const QString& path, QDateTime* creation, QDateTime* lastAccess, QDateTime* lastWrite,
                  bool toLocalTime);

// The date and time a file time stands for, in UTC; a zero file time gives 1 January 1601 00:00.
QDateTime FileTimeToDate(FileTime time);

} // namespace dossaro
