#pragma once

#include "BenchData.h"

#include "db/Database.h"
#include "db/FilingServer.h"

#include <QString>

#include <memory>
#include <optional>
#include <string>

// The server half of the benchmarks: a database on a PostgreSQL server holding the same rows as the generated
// file, and the means to run a benchmark on either engine.
namespace dossaro::bench {

enum class Engine { File, Server };

// The server database the server benchmarks use, once loadServerDatabase() made it ready.
const std::optional<ServerAddress>& benchServer();

// Makes the database dossaro_bench_<documents> on the server named by the `conninfo` file in `serverFolder`
// (scripts/pg-test-server.sh writes it) hold the rows of the generated file at `filePath`, unless it already holds as
// many rows in the current layout; then remembers it as benchServer(). Empty on success, otherwise why not.
QString loadServerDatabase(const QString& serverFolder, const FilingShape& shape, const QString& filePath);

// The name of a benchmark on `engine`: the file's as it is, the server's under "Server/".
std::string benchName(const std::string& name, Engine engine);

// While it lives, OpenFilingDatabase (and so every operation of the program) opens `engine`'s database.
class EngineScope
{
public:
    explicit EngineScope(Engine engine);
    ~EngineScope();
    EngineScope(const EngineScope&) = delete;
    EngineScope& operator=(const EngineScope&) = delete;

private:
    bool m_server = false;
};

// `engine`'s database opened without the program's login: the file at `filePath`, or the server database.
std::unique_ptr<Database> openRawDatabase(Engine engine, const QString& filePath, bool readOnly, EngineError* error);

} // namespace dossaro::bench
