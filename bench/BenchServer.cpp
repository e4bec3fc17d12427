/*
 * Mirrors the generated data file on a PostgreSQL server for the server benchmarks, and switches
 * benchmarks between the two engines. loadServerDatabase reads the administrator's address from a
 * conninfo file. It keeps an existing dossaro_bench_<documents> database when that database's
 * schema version and row count match the file; otherwise it recreates the database and copies
 * every row through copyRows. The chosen address sits in a function-local static that benchServer
 * returns and that EngineScope and openRawDatabase read. loadServerDatabase must therefore succeed
 * before either of them is used with Engine::Server.
 */
#include "BenchServer.h"

#include "db/DataFileBuilder.h"
#include "db/ServerSchema.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>

#include <cstdio>

namespace dossaro::bench {

namespace {

// Rows per INSERT: 8 parameters each, well below the server's limit of 65,535 per statement.
constexpr int kRowsPerInsert = 1000;
// The eight copied columns, in the order shared by the SELECT on the file and the INSERT
// placeholders on the server.
const QString kColumns = QStringLiteral(
    "Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder, Document, Active_Document, Document_Date, Comments");

std::optional<ServerAddress>& server()
{
    // Stays empty until loadServerDatabase succeeds.
    static std::optional<ServerAddress> address;
    return address;
}

// The conninfo file holds plain key=value pairs without blanks in the values.
std::optional<ServerAddress> readConninfo(const QString& serverFolder, QString* problem)
{
    QFile file(QDir(serverFolder).filePath(QStringLiteral("conninfo")));
    if (!file.open(QIODevice::ReadOnly)) {
        *problem = QStringLiteral("no conninfo file in ") + serverFolder;
        return std::nullopt;
    }
    ServerAddress address;
    // Splits the whole file at blanks, then each pair at its first '='. Trimming removes a
    // trailing line break from the last value. Unknown keys are ignored, and a port that is not a
    // number reads as 0.
    for (const QString& pair : QString::fromUtf8(file.readAll()).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString key = pair.section(QLatin1Char('='), 0, 0);
        const QString value = pair.section(QLatin1Char('='), 1).trimmed();
        if (key == QLatin1String("host")) {
            address.host = value;
        } else if (key == QLatin1String("port")) {
            address.port = value.toInt();
        } else if (key == QLatin1String("user")) {
            address.user = value;
        } else if (key == QLatin1String("dbname")) {
            address.database = value;
        }
    }
    if (!address.isComplete()) {
        *problem = QStringLiteral("the conninfo file in ") + serverFolder + QStringLiteral(" names no database");
        return std::nullopt;
    }
    return address;
}

qint64 scalar(Database& db, const QString& sql, const QVariantList& params = {})
{
    Query query = db.query(sql, params);
    // Returns the first column of the first row, or -1 when the query yields no row.
    return query.next() ? query.integer(0) : -1;
}

QString insertStatement(int rows)
{
    QStringList values;
    for (int i = 0; i < rows; ++i) {
        values << QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?)");
    }
    return QStringLiteral("INSERT INTO Records (") + kColumns + QStringLiteral(") VALUES ") +
           values.join(QStringLiteral(", "));
}

// The generated columns of every file row, in the file's order, so that the server's counters come out the same.
// The indexes are built once at the end, then the statistics and the visibility map once for all.
bool copyRows(Database& file, Database& target, EngineError* error)
{
    // The schema is created in the same transaction as the rows, so the caller's rollback after a
    // failure undoes both.
    if (!target.begin(error) || !server_schema::createServerSchema(target.connection(), error)) {
        return false;
    }
    QStringList names;
    QStringList indexes;
    {
        // Reads the names and definitions of the indexes the schema just created, leaving out the
        // primary key. They are dropped now and rebuilt from the same definitions after the load.
        Query definitions =
            target.query(QStringLiteral("SELECT indexname, indexdef FROM pg_indexes WHERE tablename = 'records'"
                                        " AND indexname <> 'records_pkey'"),
                         {}, error);
        while (definitions.next()) {
            names << definitions.text(0);
            indexes << definitions.text(1);
        }
    }
    for (const QString& name : std::as_const(names)) {
        if (!target.execute(QStringLiteral("DROP INDEX ") + name, {}, error)) {
            return false;
        }
    }
    Query rows =
        file.query(QStringLiteral("SELECT ") + kColumns + QStringLiteral(" FROM Records ORDER BY Counter"), {}, error);
    // A query that failed to run is reported here, rather than being read as an empty table.
    if (!rows.isValid()) {
        return false;
    }
    const QString fullInsert = insertStatement(kRowsPerInsert);
    QVariantList params;
    params.reserve(kRowsPerInsert * 8);
    int pending = 0;
    // flush sends the pending rows, using the prebuilt statement for a full batch, and resets the
    // batch even when the send fails. With nothing pending it does nothing and succeeds.
    auto flush = [&]() {
        const bool ok =
            pending == 0 ||
            target.execute(pending == kRowsPerInsert ? fullInsert : insertStatement(pending), params, error);
        params.clear();
        pending = 0;
        return ok;
    };
    while (rows.next()) {
        for (int column = 0; column < 8; ++column) {
            params << rows.value(column);
        }
        // A batch is sent as soon as it reaches 1,000 rows; e.g. 2,500 rows go as two full
        // inserts, and the last 500 go in the flush after the loop.
        if (++pending == kRowsPerInsert && !flush()) {
            return false;
        }
    }
    // Reading also stops on an error, which is told apart from the end of the rows here.
    if (rows.error().isError()) {
        *error = rows.error();
        return false;
    }
    if (!flush()) {
        return false;
    }
    for (const QString& index : std::as_const(indexes)) {
        if (!target.execute(index, {}, error)) {
            return false;
        }
    }
    // VACUUM runs after the commit because PostgreSQL does not allow it inside a transaction
    // block. ANALYZE refreshes the statistics for the rebuilt indexes.
    return target.commit(error) && target.execute(QStringLiteral("VACUUM (ANALYZE) Records"), {}, error);
}

} // namespace

const std::optional<ServerAddress>& benchServer()
{
    return server();
}

QString loadServerDatabase(const QString& serverFolder, const FilingShape& shape, const QString& filePath)
{
    QString problem;
    const std::optional<ServerAddress> admin = readConninfo(serverFolder, &problem);
    if (!admin) {
        return problem;
    }
    EngineError error;
    auto failed = [&error](const QString& what) {
        return what + QStringLiteral(": ") + error.description;
    };
    const std::unique_ptr<Database> adminDb = Database::openServer(*admin, QString(), &error);
    if (!adminDb) {
        return failed(QStringLiteral("connecting to the server"));
    }
    // Opened read-only; its row count decides whether an existing server database can be kept.
    const std::unique_ptr<Database> file = Database::openFile(filePath, false, true, &error);
    if (!file) {
        return failed(QStringLiteral("opening ") + filePath);
    }
    const qint64 fileRows = scalar(*file, QStringLiteral("SELECT COUNT(*) FROM Records"));

    ServerAddress address = *admin;
    address.database = QStringLiteral("dossaro_bench_") + QString::number(shape.documents);
    // An existing database is reused only if it opens, reports the current schema version and
    // holds exactly the file's row count. Every other case falls through to a full reload.
    if (scalar(*adminDb, QStringLiteral("SELECT COUNT(*) FROM pg_database WHERE datname = ?"), {address.database}) ==
        1) {
        if (const auto kept = Database::openServer(address, QString(), &error)) {
            if (server_schema::serverSchemaVersion(kept->connection(), nullptr) == data_files::kSchemaVersion &&
                scalar(*kept, QStringLiteral("SELECT COUNT(*) FROM Records")) == fileRows) {
                server() = address;
                return {};
            }
        }
    }
    std::fprintf(stderr, "Loading %lld rows into %s ...\n", static_cast<long long>(fileRows),
                 qPrintable(address.display()));
    QElapsedTimer timer;
    timer.start();
    // The name is made here alone, so it needs no quoting.
    if (!adminDb->execute(QStringLiteral("DROP DATABASE IF EXISTS ") + address.database +
                              QStringLiteral(" WITH (FORCE)"),
                          {}, &error) ||
        !adminDb->execute(QStringLiteral("CREATE DATABASE ") + address.database + QStringLiteral(" TEMPLATE template0"),
                          {}, &error)) {
        return failed(QStringLiteral("making the database ") + address.database);
    }
    const std::unique_ptr<Database> target = Database::openServer(address, QString(), &error);
    if (!target) {
        return failed(QStringLiteral("connecting to ") + address.database);
    }
    if (!copyRows(*file, *target, &error)) {
        // The address is remembered only on success, so after a failure benchServer keeps whatever
        // it held before.
        target->rollback();
        return failed(QStringLiteral("loading the rows"));
    }
    std::fprintf(stderr, "Loaded in %.1f s\n", double(timer.elapsed()) / 1000.0);
    server() = address;
    return {};
}

std::string benchName(const std::string& name, Engine engine)
{
    return engine == Engine::Server ? "Server/" + name : name;
}

// Points the program's filing server at benchServer() for the scope's lifetime and clears it again
// in the destructor. A file scope changes nothing.
EngineScope::EngineScope(Engine engine) : m_server(engine == Engine::Server)
{
    if (m_server) {
        setFilingServerForThisRun(benchServer());
    }
}

EngineScope::~EngineScope()
{
    if (m_server) {
        setFilingServerForThisRun(std::nullopt);
    }
}

std::unique_ptr<Database> openRawDatabase(Engine engine, const QString& filePath, bool readOnly, EngineError* error)
{
    if (engine == Engine::Server) {
        // Dereferences benchServer(), so loadServerDatabase must have succeeded first.
        return Database::openServer(*benchServer(), QString(), error);
    }
    return Database::openFile(filePath, false, readOnly, error);
}

} // namespace dossaro::bench
