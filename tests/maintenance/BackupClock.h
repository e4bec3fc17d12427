#pragma once

#include "maintenance/AutoBackup.h"

#include <QDateTime>

namespace dossaro::test {

// Backup options whose clock stands still at `time`: the names and the rotation of backups follow it.
inline AutoBackupOptions clockAt(const QDateTime& time)
{
    AutoBackupOptions options;
    options.now = [time] {
        return time;
    };
    return options;
}

} // namespace dossaro::test
