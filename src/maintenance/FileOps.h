#pragma once

#include <QFile>
#include <QString>

// The few file-system calls that Qt does not offer portably: flushing a file to the disk, naming a file without
// replacing another, and telling whether a file was changed or replaced.
namespace dossaro::file_ops {

// Which file a name or an open file is (its device and number), its length and the time of its last change: two
// identities differ when the file was written to or its name now names another file.
struct FileIdentity
{
    quint64 device = 0;
    quint64 node = 0;
    qint64 size = -1;
    qint64 modified = 0;

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// On failure `error` receives the system's description.
bool syncFile(const QString& path, QString* error);
// Gives the file `from` the name `to` only when that name is free, in one step (no check-then-write race): an
// existing file or link at `to` is never replaced, and `taken` then says so. `from` is gone once this succeeds.
bool placeUnderFreeName(const QString& from, const QString& to, bool* taken, QString* error);
// Of the file a name leads to, symbolic links followed.
bool identityOf(const QString& path, FileIdentity* identity, QString* error);
bool identityOf(const QFile& open, FileIdentity* identity, QString* error);

} // namespace dossaro::file_ops
