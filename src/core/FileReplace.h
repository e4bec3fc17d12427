#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QFile;

// Writing a file that takes the place of a name as a whole. The content goes into a new file made under a free
// name in the target's folder (created exclusively, so never through a link), is flushed to the disk, and is then
// renamed to the target's name. The rename replaces the name itself: a symbolic link planted at the name is
// replaced, never the file it leads to; a link that belongs to another user is refused and left alone. On any
// failure the name keeps what it had and the new file is removed. A replaced regular file's permissions are kept;
// a new name gets the usual ones.
namespace dossaro::file_replace {

// Fills the open, unbuffered new file; false on failure (the file's error then says why, unless `error` does).
using DeviceWriter = std::function<bool(QFile& file, QString* error)>;
// For writers that open the file themselves (a library that takes a file name): the new file's path.
using PathWriter = std::function<bool(const QString& path, QString* error)>;

bool replaceWith(const QString& target, const DeviceWriter& write, QString* error);
// Writes all of `bytes` into an open file; on failure `error` says why (writeFailureText), also when the disk
// filled up part-way through.
bool writeBytes(QFile& file, const QByteArray& bytes, QString* error);
bool replaceWithFile(const QString& target, const PathWriter& write, QString* error);
bool replaceWithBytes(const QString& target, const QByteArray& bytes, QString* error);

// Flushes a file (or a folder's entries) to the disk; on failure `error` receives the system's description.
bool syncFile(const QString& path, QString* error);

// The text of a failed write: "The disk is full." when the disk or the file-size limit ran out, else the
// system's description as Qt gives it.
QString writeFailureText(const QString& systemText);

} // namespace dossaro::file_replace
