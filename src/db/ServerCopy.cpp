#include "db/ServerCopy.h"

#include "core/FileReplace.h"
#include "core/Settings.h"
#include "db/DataFileBuilder.h"
#include "db/Database.h"
#include "db/DatabaseAccess.h"
#include "db/EntryCodes.h"
#include "db/FilingTables.h"
#include "db/PgConnection.h"
#include "db/ServerSchema.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <iterator>

#ifndef Q_OS_WIN
#include <cerrno>
#include <unistd.h>
#endif

namespace dossaro {

namespace {

struct Column
{
    const char* name;
    // Copied as the bytes read; the others as the engine's integers.
    bool text;
    // Part of the checksum that both sides compare.
    bool checked;
    // What a source of an older layout, without the column, gives instead; none for a column every layout has.
    const char* absent = nullptr;
};

// The Records table's columns, the same on both engines.
constexpr Column kColumns[] = {
    {"Counter", false, true},
    {"Folder_Owner", true, true},
    {"File_Cabinet", true, true},
    {"Hanging_Folder", true, true},
    {"File_Folder", true, true},
    {"Document", true, true},
    {"Active_Document", true, true},
    {"Document_Date", true, true},
    {"Comments", true, true},
    {"Record_Marked", false, false},
    {"Document_Link_HadDocumentLink", false, false},
    {"Document_Link", true, true},
    {"Document_Link_CreationDate", true, false},
    {"Document_Link_LastAccessDate", true, false},
    {"Document_Link_LastModified", true, false},
    {"Document_Link_Type", true, false},
    {"Document_Link_Size", false, false},
    {"Document_Link_Directory", true, false},
    {"Document_Link_IsReadOnly", false, false},
    {"Document_Link_IsNormal", false, false},
    {"Document_Link_IsHidden", false, false},
    {"Document_Link_IsDirectory", false, false},
    {"Document_Link_IsCompressed", false, false},
    {"Document_Link_IsTemporary", false, false},
    {"Document_Link_IsSystem", false, false},
    {"Document_Link_IsArchived", false, false},
    {"Entry_Code", false, true},
    // An older file's entries have their labels.
    {"Needs_Label", false, false, "0"},
};
constexpr int kColumnCount = static_cast<int>(std::size(kColumns));

// Rows per INSERT. A statement of many rows saves a round trip and a parse per row: at 100,000 rows about three
// times faster to the server, and twice as fast into the file, than a statement a row. Past these sizes the longer
// texts cost more than they save; the server takes at most 65,535 parameters a statement.
constexpr int kServerRowsPerStatement = 500;
constexpr int kFileRowsPerStatement = 200;

// The checksum keeps 62 bits of a sum of 60-bit row hashes: the server sums exactly, we sum modulo 2^64.
constexpr quint64 kChecksumMask = (quint64(1) << 62) - 1;

QString columnList()
{
    QStringList names;
    for (const Column& column : kColumns) {
        names << QString::fromLatin1(column.name);
    }
    return names.join(QStringLiteral(", "));
}

QString checkedColumnList()
{
    QStringList names;
    for (const Column& column : kColumns) {
        if (column.checked) {
            names << QString::fromLatin1(column.name);
        }
    }
    return names.join(QStringLiteral(", "));
}

EngineError copyFailure(int number, const QString& text)
{
    return EngineError{number, text};
}

bool fail(EngineError* error, const EngineError& failure)
{
    if (error) {
        *error = failure;
    }
    return false;
}

// What both sides compare before the copy is committed: the number of rows, and a sum over the rows of a hash of
// each row's Counter, names, date, comments and link. A sum does not depend on the order the rows are read in.
struct Checksum
{
    qint64 rows = 0;
    quint64 sum = 0;

    bool operator==(const Checksum&) const = default;
};

// The hash of one row as the server's checksum statement computes it: the first 15 hex digits of the MD5 of the
// checked values, each "n" when NULL or "v" and its text, joined by a unit separator.
quint64 rowHash(const QByteArray& rowText)
{
    const QByteArray digest = QCryptographicHash::hash(rowText, QCryptographicHash::Md5);
    return qFromBigEndian<quint64>(digest.constData()) >> 4;
}

bool fileChecksum(Database& file, Checksum* checksum, EngineError* error)
{
    Query rows =
        file.query(QStringLiteral("SELECT ") + checkedColumnList() + QStringLiteral(" FROM Records"), {}, error);
    if (!rows.isValid()) {
        return false;
    }
    Checksum sum;
    QByteArray text;
    while (rows.next()) {
        text.clear();
        for (int column = 0; column < rows.columnCount(); ++column) {
            if (column > 0) {
                text += '\x1f';
                text += rows.isNull(column) ? QByteArrayView("n") : QByteArrayView("v");
            }
            text += rows.utf8(column);
        }
        ++sum.rows;
        sum.sum += rowHash(text);
    }
    if (rows.error().isError()) {
        return fail(error, rows.error());
    }
    sum.sum &= kChecksumMask;
    *checksum = sum;
    return true;
}

bool serverChecksum(Database& server, Checksum* checksum, EngineError* error)
{
    QString rowText = QStringLiteral("Counter::text");
    for (const Column& column : kColumns) {
        if (column.checked && QLatin1String(column.name) != QLatin1String("Counter")) {
            rowText += QStringLiteral(" || chr(31) || COALESCE('v' || ") + QString::fromLatin1(column.name) +
                       QStringLiteral(", 'n')");
        }
    }
    RowSet rows;
    if (!server.snapshot(QStringLiteral("SELECT COUNT(*), COALESCE(mod(SUM(('x' || substr(md5(") + rowText +
                             QStringLiteral("), 1, 15))::bit(60)::bigint), 4611686018427387904), 0) FROM Records"),
                         {}, &rows, error)) {
        return false;
    }
    checksum->rows = rows.value(0).toLongLong();
    checksum->sum = rows.value(1).toULongLong();
    return true;
}

bool compareChecksums(const Checksum& read, const Checksum& written, EngineError* error)
{
    if (read == written) {
        return true;
    }
    const QString what = read.rows != written.rows
                             ? QString::number(read.rows) + QStringLiteral(" rows were read and ") +
                                   QString::number(written.rows) + QStringLiteral(" arrived")
                             : QStringLiteral("the rows that arrived differ from the rows that were read");
    return fail(error, copyFailure(copy_error::Mismatch, QStringLiteral("The copy does not match its source (") + what +
                                                             QStringLiteral("). Nothing was copied.")));
}

// Calls the caller's progress about once per percent of `total` rows.
class RowProgress
{
public:
    RowProgress(const CopyProgress& progress, qint64 total) : m_progress(progress), m_total(total) {}

    // False when the caller cancelled.
    bool rowsDone(qint64 done)
    {
        const int percent = m_total > 0 ? static_cast<int>(done * 99 / m_total) : 99;
        return percent == m_percent || report(percent);
    }
    bool report(int percent)
    {
        m_percent = percent;
        return !m_progress || m_progress(percent);
    }

private:
    const CopyProgress& m_progress;
    qint64 m_total;
    int m_percent = -1;
};

bool cancelled(EngineError* error)
{
    return fail(error,
                copyFailure(copy_error::Cancelled, QStringLiteral("The copy was cancelled. Nothing was copied.")));
}

// Collects rows into multi-row INSERT statements on the target.
class RowInserter
{
public:
    RowInserter(Database& target, int rowsPerStatement) : m_target(target), m_rowsPerStatement(rowsPerStatement)
    {
        m_values.reserve(rowsPerStatement * kColumnCount);
    }

    bool add(const Query& row, EngineError* error)
    {
        for (int column = 0; column < kColumnCount; ++column) {
            if (row.isNull(column)) {
                m_values << QVariant();
            } else if (kColumns[column].text) {
                // The bytes as read: the checksum hashes them on both sides.
                m_values << QString::fromUtf8(row.utf8(column));
            } else {
                m_values << QVariant(qlonglong(row.integer(column)));
            }
        }
        return m_values.size() < m_rowsPerStatement * kColumnCount || flush(error);
    }

    bool flush(EngineError* error)
    {
        const int rows = static_cast<int>(m_values.size() / kColumnCount);
        if (rows == 0) {
            return true;
        }
        if (rows != m_statementRows) {
            m_statement = statementFor(rows);
            m_statementRows = rows;
        }
        const bool ok = m_target.execute(m_statement, m_values, error);
        m_values.clear();
        return ok;
    }

private:
    static QString statementFor(int rows)
    {
        QString one = QStringLiteral("(?");
        for (int column = 1; column < kColumnCount; ++column) {
            one += QStringLiteral(",?");
        }
        one += QLatin1Char(')');
        QString sql = QStringLiteral("INSERT INTO Records (") + columnList() + QStringLiteral(") VALUES ") + one;
        sql.reserve(sql.size() + rows * (one.size() + 1));
        for (int row = 1; row < rows; ++row) {
            sql += QLatin1Char(',') + one;
        }
        return sql;
    }

    Database& m_target;
    int m_rowsPerStatement;
    QVariantList m_values;
    QString m_statement;
    int m_statementRows = 0;
};

// Reads every row of `source` into `target`, reporting progress against `total`.
bool copyRows(Database& source, Database& target, int rowsPerStatement, qint64 total, const CopyProgress& progress,
              qint64* copied, EngineError* error)
{
    QStringList present;
    if (!filing_tables::tableColumns(source, QStringLiteral("Records"), &present, error)) {
        return false;
    }
    QStringList selected;
    for (const Column& column : kColumns) {
        const QString name = QString::fromLatin1(column.name);
        selected << (column.absent && !present.contains(name, Qt::CaseInsensitive) ? QString::fromLatin1(column.absent)
                                                                                   : name);
    }
    Query rows = source.query(
        QStringLiteral("SELECT ") + selected.join(QStringLiteral(", ")) + QStringLiteral(" FROM Records"), {}, error);
    if (!rows.isValid()) {
        return false;
    }
    RowInserter inserter(target, rowsPerStatement);
    RowProgress steps(progress, total);
    if (!steps.report(0)) {
        return cancelled(error);
    }
    qint64 done = 0;
    while (rows.next()) {
        if (!inserter.add(rows, error)) {
            return false;
        }
        if (!steps.rowsDone(++done)) {
            return cancelled(error);
        }
    }
    if (rows.error().isError()) {
        return fail(error, rows.error());
    }
    *copied = done;
    return inserter.flush(error);
}

qint64 scalar(Database& db, const QString& sql, EngineError* error, bool* ok)
{
    RowSet rows;
    *ok = db.snapshot(sql, {}, &rows, error);
    return *ok ? rows.value(0).toLongLong() : 0;
}

// The filing tables beside Records (filing_tables::filingTables()), each checked by its count; Records goes its own
// way, checked by its checksum. A table the source lacks (an older layout) stays empty.
bool copyOtherTables(Database& source, Database& target, EngineError* error)
{
    for (const filing_tables::FilingTable& table : filing_tables::filingTables()) {
        QStringList columns;
        if (table.name == QLatin1String("Records")) {
            continue;
        }
        if (!filing_tables::tableColumns(source, table.name, &columns, error)) {
            return false;
        }
        if (columns.isEmpty()) {
            continue;
        }
        qint64 copied = 0;
        bool ok = false;
        if ((table.oneRow && !target.execute(QStringLiteral("DELETE FROM ") + table.name, {}, error)) ||
            !filing_tables::copyTableRows(source, target, table.name, &copied, error)) {
            return false;
        }
        const qint64 arrived = scalar(target, QStringLiteral("SELECT COUNT(*) FROM ") + table.name, error, &ok);
        if (!ok) {
            return false;
        }
        if (arrived != copied) {
            return fail(error,
                        copyFailure(copy_error::Mismatch,
                                    QStringLiteral("The copy does not match its source (") + QString::number(copied) +
                                        QStringLiteral(" rows of ") + table.name + QStringLiteral(" were read and ") +
                                        QString::number(arrived) + QStringLiteral(" arrived). Nothing was copied.")));
        }
        if (target.kind() == EngineKind::Postgres && !table.counter.isEmpty()) {
            const qint64 highest = scalar(source,
                                          QStringLiteral("SELECT COALESCE(MAX(") + table.counter +
                                              QStringLiteral("), 0) FROM ") + table.name,
                                          error, &ok);
            if (!ok || !filing_tables::keepServerIdentity(target, table, highest, error)) {
                return false;
            }
        }
    }
    return true;
}

// ---- file to server

bool serverDatabaseIsEmpty(Database& server, EngineError* error)
{
    bool ok = false;
    // The catalogue, not information_schema: that shows only the tables this login may use.
    const qint64 tables =
        scalar(server,
               QStringLiteral("SELECT COUNT(*) FROM pg_catalog.pg_class c"
                              " JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace"
                              " WHERE n.nspname = 'public' AND c.relkind IN ('r', 'p', 'v', 'm', 'f')"),
               error, &ok);
    if (!ok) {
        return false;
    }
    if (tables > 0) {
        return fail(error, copyFailure(copy_error::TargetNotEmpty,
                                       QStringLiteral("The database ") + server.path() +
                                           QStringLiteral(" already holds ") + QString::number(tables) +
                                           (tables == 1 ? QStringLiteral(" table") : QStringLiteral(" tables")) +
                                           QStringLiteral(". A filing database is copied only into an empty database; "
                                                          "nothing was written.")));
    }
    return true;
}

// The highest Counter the file has given out: its rows', or a higher one of rows deleted since.
qint64 fileHighestCounter(Database& file, qint64 highestRow)
{
    bool ok = false;
    EngineError ignored;
    const qint64 sequence =
        scalar(file, QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'Records'"), &ignored, &ok);
    return std::max(highestRow, ok ? sequence : 0);
}

bool setServerIdentity(Database& server, qint64 highest, EngineError* error)
{
    if (highest <= 0) {
        return true;
    }
    return server.execute(QStringLiteral("SELECT setval(pg_get_serial_sequence('records', 'counter'), ?)"), {highest},
                          error);
}

// The file read as one snapshot: a read transaction from the first read to the end.
class FileSnapshot
{
public:
    explicit FileSnapshot(std::unique_ptr<Database> file) : m_file(std::move(file)) {}
    ~FileSnapshot()
    {
        if (m_file) {
            m_file->rollback();
        }
    }
    FileSnapshot(const FileSnapshot&) = delete;
    FileSnapshot& operator=(const FileSnapshot&) = delete;

    bool begin(EngineError* error) { return m_file->executeScript(QStringLiteral("BEGIN DEFERRED"), error); }
    Database& db() { return *m_file; }

private:
    std::unique_ptr<Database> m_file;
};

// ---- server to file

bool serverHoldsFilingDatabase(Database& server, EngineError* error)
{
    bool ok = false;
    const qint64 version = scalar(server,
                                  QStringLiteral("SELECT CASE WHEN to_regclass('schemaversion') IS NULL"
                                                 " OR to_regclass('records') IS NULL THEN 0 ELSE 1 END"),
                                  error, &ok);
    if (!ok) {
        return false;
    }
    const int layout = version > 0 ? server_schema::serverSchemaVersion(server.connection(), error) : 0;
    if (layout <= 0 || layout > data_files::kSchemaVersion) {
        const QString why = layout <= 0 ? QStringLiteral(" holds no filing database.")
                                        : QStringLiteral(" holds a filing database of a newer version.");
        return fail(error,
                    copyFailure(copy_error::NoFilingDatabase, QStringLiteral("The database ") + server.path() + why));
    }
    return true;
}

// Numbers given out by the server's identity stay given out in the file.
bool carryServerIdentity(Database& server, Database& file, qint64 highestRow, qint64* highest, EngineError* error)
{
    bool ok = false;
    const qint64 sequence = scalar(
        server,
        QStringLiteral(
            "SELECT COALESCE(pg_sequence_last_value(pg_get_serial_sequence('records', 'counter')::regclass), 0)"),
        error, &ok);
    if (!ok) {
        return false;
    }
    *highest = std::max(highestRow, sequence);
    if (sequence <= highestRow) {
        return true;
    }
    if (!file.execute(QStringLiteral("UPDATE sqlite_sequence SET seq = ? WHERE name = 'Records'"), {sequence}, error)) {
        return false;
    }
    return file.changes() > 0 ||
           file.execute(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES ('Records', ?)"), {sequence},
                        error);
}

bool isProgramDataFile(const QString& target)
{
    const QFileInfo wanted(target);
    const QFileInfo own(databaseFilePath());
    const QString wantedFolder = QFileInfo(wanted.absolutePath()).canonicalFilePath();
    const QString ownFolder = QFileInfo(own.absolutePath()).canonicalFilePath();
    return wanted.absoluteFilePath() == own.absoluteFilePath() ||
           (!wantedFolder.isEmpty() && wantedFolder == ownFolder &&
            wanted.fileName().compare(own.fileName(), Qt::CaseInsensitive) == 0);
}

// Gives the finished file its name, only when the name is free: never replaces what appeared there meanwhile.
bool placeUnderFreeName(const QString& from, const QString& to, EngineError* error)
{
#ifndef Q_OS_WIN
    if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0) {
        ::unlink(QFile::encodeName(from).constData());
        return true;
    }
    const int code = errno;
    return fail(error,
                copyFailure(code == EEXIST ? copy_error::TargetExists : engine_error::MaintenanceFailed,
                            QStringLiteral("The file ") + QDir::toNativeSeparators(to) +
                                QStringLiteral(" cannot be written (") + qt_error_string(code) + QStringLiteral(").")));
#else
    if (QFile::rename(from, to)) {
        return true;
    }
    return fail(error, copyFailure(engine_error::MaintenanceFailed, QStringLiteral("The file ") +
                                                                        QDir::toNativeSeparators(to) +
                                                                        QStringLiteral(" cannot be written.")));
#endif
}

bool checkTarget(const QString& targetFile, EngineError* error)
{
    const QFileInfo target(targetFile);
    if (targetFile.isEmpty() || isProgramDataFile(targetFile)) {
        return fail(error, copyFailure(copy_error::TargetExists,
                                       QStringLiteral("A copy is never written over the program's own data file.")));
    }
    if (target.exists() || target.isSymLink()) {
        return fail(error, copyFailure(copy_error::TargetExists, QStringLiteral("The file ") +
                                                                     QDir::toNativeSeparators(targetFile) +
                                                                     QStringLiteral(" already exists. A copy never "
                                                                                    "replaces a file.")));
    }
    if (!QFileInfo(target.absolutePath()).isDir()) {
        return fail(error, copyFailure(engine_error::MaintenanceFailed,
                                       QStringLiteral("The folder ") + QDir::toNativeSeparators(target.absolutePath()) +
                                           QStringLiteral(" does not exist.")));
    }
    return true;
}

std::unique_ptr<Database> openServer(const ServerAddress& server, const QString& password, EngineError* error)
{
    std::unique_ptr<Connection> connection = openPgConnection(server.conninfo(password), error);
    if (!connection) {
        return nullptr;
    }
    return std::make_unique<Database>(std::move(connection), server.display());
}

// Writes the server's rows into the new file at `path` and checks them against the server's, all in the file's one
// transaction; `server` reads in its snapshot.
bool fillFile(Database& server, const QString& path, const CopyProgress& progress, CopyCount* counted,
              EngineError* error)
{
    Checksum onServer;
    bool ok = false;
    const qint64 highestRow =
        scalar(server, QStringLiteral("SELECT COALESCE(MAX(Counter), 0) FROM Records"), error, &ok);
    if (!ok || !serverChecksum(server, &onServer, error)) {
        return false;
    }
    if (!data_files::createFilingDatabase(path, databasePassword(), error)) {
        return false;
    }
    std::unique_ptr<Database> file = Database::openFile(path, false, false, error);
    if (!file || !file->begin(error)) {
        return false;
    }
    CopyCount count;
    Checksum inFile;
    ok = copyRows(server, *file, kFileRowsPerStatement, onServer.rows, progress, &count.rows, error) &&
         copyOtherTables(server, *file, error) && entry_codes::keepCounterAbove(*file, 0, error) &&
         carryServerIdentity(server, *file, highestRow, &count.highestCounter, error) &&
         fileChecksum(*file, &inFile, error) && compareChecksums(onServer, inFile, error) && file->commit(error);
    if (!ok) {
        file->rollback();
        return false;
    }
    if (counted) {
        *counted = count;
    }
    return true;
}

} // namespace

bool copyFileToServer(const QString& localFile, const ServerAddress& server, const QString& password,
                      const CopyProgress& progress, CopyCount* counted, EngineError* error)
{
    std::unique_ptr<Database> opened = Database::openFile(localFile, false, true, error);
    if (!opened) {
        return false;
    }
    FileSnapshot file(std::move(opened));
    Checksum inFile;
    bool ok = false;
    if (!file.begin(error)) {
        return false;
    }
    const qint64 highestRow =
        scalar(file.db(), QStringLiteral("SELECT COALESCE(MAX(Counter), 0) FROM Records"), error, &ok);
    if (!ok || !fileChecksum(file.db(), &inFile, error)) {
        return false;
    }
    std::unique_ptr<Database> target = openServer(server, password, error);
    if (!target || !target->begin(error)) {
        return false;
    }
    CopyCount count;
    count.highestCounter = fileHighestCounter(file.db(), highestRow);
    Checksum onServer;
    // The schema is made in the same transaction as the rows: a failure, a cancel or a lost connection leaves the
    // database as empty as it was.
    ok = serverDatabaseIsEmpty(*target, error) && server_schema::createServerSchema(target->connection(), error) &&
         copyRows(file.db(), *target, kServerRowsPerStatement, inFile.rows, progress, &count.rows, error) &&
         setServerIdentity(*target, count.highestCounter, error) && copyOtherTables(file.db(), *target, error) &&
         entry_codes::keepCounterAbove(*target, 0, error) && serverChecksum(*target, &onServer, error) &&
         compareChecksums(inFile, onServer, error) && target->commit(error);
    if (!ok) {
        target->rollback();
        return false;
    }
    if (progress) {
        progress(100);
    }
    if (counted) {
        *counted = count;
    }
    return true;
}

bool copyServerToFile(const ServerAddress& server, const QString& password, const QString& targetFile,
                      const CopyProgress& progress, CopyCount* counted, EngineError* error)
{
    if (!checkTarget(targetFile, error)) {
        return false;
    }
    const QFileInfo target(targetFile);
    // The file is written inside a private folder beside its place, with its journal, and named when complete; the
    // folder goes with whatever is left in it.
    QTemporaryDir work(QDir(target.absolutePath()).filePath(QStringLiteral(".dossaro-copy-XXXXXX")));
    if (!work.isValid()) {
        return fail(error, copyFailure(engine_error::MaintenanceFailed,
                                       QStringLiteral("The file cannot be written in ") +
                                           QDir::toNativeSeparators(target.absolutePath()) + QStringLiteral(" (") +
                                           work.errorString() + QStringLiteral(").")));
    }
    const QString partial = work.filePath(QStringLiteral("copy.mdb"));
    std::unique_ptr<Database> source = openServer(server, password, error);
    if (!source || !source->begin(error)) {
        return false;
    }
    // One snapshot for the count, the checksum and the rows; nothing is written on the server.
    bool ok =
        source->executeScript(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY"), error) &&
        serverHoldsFilingDatabase(*source, error) && fillFile(*source, partial, progress, counted, error);
    source->rollback();
    if (!ok) {
        return false;
    }
    QString reason;
    if (!file_replace::syncFile(partial, &reason)) {
        return fail(error, copyFailure(engine_error::MaintenanceFailed, reason));
    }
    if (!placeUnderFreeName(partial, targetFile, error)) {
        return false;
    }
    file_replace::syncFile(target.absolutePath(), &reason);
    if (progress) {
        progress(100);
    }
    return true;
}

} // namespace dossaro
