#pragma once

#include "db/Database.h"
#include "db/Engine.h"
#include "db/EngineError.h"
#include "db/FilingServer.h"

#include <QString>

#include <memory>
#include <optional>

namespace dossaro {

// Where the filing database is and how it is logged into, as the settings and the program folder say at one moment:
// taken on the main thread, it opens the same database on another.
struct FilingLogin
{
    std::optional<ServerAddress> server;
    QString serverPassword;
    QString file;
    EngineAccount engine;
    QString databasePassword;

    bool operator==(const FilingLogin&) const = default;
};

FilingLogin currentFilingLogin();
// What OpenFilingDatabase opens, without touching the engine's own login: safe on another thread.
std::unique_ptr<Database> openFilingDatabase(const FilingLogin& login, EngineError* error);

} // namespace dossaro
