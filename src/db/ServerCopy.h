#pragma once

#include "db/EngineError.h"
#include "db/FilingServer.h"

#include <QString>

#include <functional>

// Moving a filing database between a local data file and a database server, whole: every Records row with its
// Counter, in one transaction on the side written, checked by a row count and a checksum of the rows' names, date,
// comments and link before it is committed; the other filing tables (filing_tables::filingTables(): the Trash) with
// it where the source has them, each checked by its count. Nothing half-copied is ever left: on any failure, a cancel
// or a killed program the server database stays empty, and no target file appears.
namespace dossaro {

// Told how far a copy has come, 0 to 100, about once per percent; answering false cancels the copy.
using CopyProgress = std::function<bool(int percent)>;

struct CopyCount
{
    qint64 rows = 0;
    // The highest Counter either side had given out: the next new row is numbered past it.
    qint64 highestCounter = 0;
};

namespace copy_error {
// The copy was cancelled: nothing was written.
inline constexpr int Cancelled = 100101;
// The server database already holds tables: a copy goes only into an empty database.
inline constexpr int TargetNotEmpty = 100102;
// The target file already exists: a copy never replaces a file.
inline constexpr int TargetExists = 100103;
// What arrived differs from what was read (count or checksum): undone.
inline constexpr int Mismatch = 100104;
// The server holds no filing database, or one of a newer layout than this program knows.
inline constexpr int NoFilingDatabase = 100105;
} // namespace copy_error

// Copies the local data file `localFile` (opened read-only, never written) into the server database `server`,
// which must be empty: the schema and the rows go in one transaction, and the identity is set past the highest
// Counter so that new rows get new numbers.
bool copyFileToServer(const QString& localFile, const ServerAddress& server, const QString& password,
                      const CopyProgress& progress, CopyCount* counted, EngineError* error);

// Writes the server's filing database, as one consistent snapshot, into a new data file `targetFile` that opens with
// the program's database password. The file must not exist yet (and is never the program folder's own data file); it
// is written under a temporary name, readable by its owner only, and named when complete.
bool copyServerToFile(const ServerAddress& server, const QString& password, const QString& targetFile,
                      const CopyProgress& progress, CopyCount* counted, EngineError* error);

} // namespace dossaro
