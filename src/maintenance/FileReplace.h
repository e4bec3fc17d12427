#pragma once

#include <QString>

// The few file-system calls that Qt does not offer portably: flushing a file or a folder to the disk, and
// replacing a file by another in one step, so that a crash leaves either the old file or the new one.
namespace dossaro::file_ops {

// On failure `error` receives the system's description.
bool syncFile(const QString& path, QString* error);
// Makes a rename in `folder` durable; nothing to do where the system has no such call.
bool syncFolder(const QString& folder, QString* error);
// Renames `source` over `target`; `target` may exist and is replaced atomically.
bool replaceFile(const QString& source, const QString& target, QString* error);

} // namespace dossaro::file_ops
