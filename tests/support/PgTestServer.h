#pragma once

#include "db/Connection.h"
#include "db/FilingServer.h"

#include <QString>
#include <QtTest>

#include <memory>

namespace dossaro::test {

// The throw-away server of the tests (scripts/pg-test-server.sh, started by the pg_server CTest fixture): the
// fixture's folder comes in DOSSARO_PG_SERVER, and its `conninfo` file says how to reach the server as superuser.
QString pgServerConninfo();
// DOSSARO_REQUIRE_SERVER=1 (scripts/test.sh sets it): a missing server fails a test instead of skipping it.
bool pgServerRequired();

// A database of its own for one test case on the test server, made by create() and dropped when the object goes
// (connections to it are ended first).
class PgScratchDatabase
{
public:
    PgScratchDatabase() = default;
    ~PgScratchDatabase();
    PgScratchDatabase(const PgScratchDatabase&) = delete;
    PgScratchDatabase& operator=(const PgScratchDatabase&) = delete;

    // Empty on success, otherwise why there is no database; see PG_CREATE_SCRATCH.
    QString create();
    void drop();

    const QString& name() const { return m_name; }
    // libpq's connection text for the database, with `extra` keywords appended.
    QString conninfo(const QString& extra = {}) const;
    std::unique_ptr<Connection> open(EngineError* error = nullptr) const;
    // The database as the program names a server: the test server's socket folder, port and user.
    ServerAddress address() const;
    // One statement on a connection of its own; the first column of its first row (a null QVariant without one).
    QVariant scalar(const QString& sql, const QVariantList& params = {}) const;

private:
    QString m_name;
};

} // namespace dossaro::test

// Creates the scratch database of a test case in init() or a test: skips the case when no server is configured,
// fails it when DOSSARO_REQUIRE_SERVER=1 or the server refuses.
#define PG_CREATE_SCRATCH(scratch)                                                                                     \
    do {                                                                                                               \
        if (dossaro::test::pgServerConninfo().isEmpty() && !dossaro::test::pgServerRequired()) {                       \
            QSKIP("no test server configured (the pg_server CTest fixture starts one)");                               \
        }                                                                                                              \
        const QString scratchFailure = (scratch).create();                                                             \
        if (!scratchFailure.isEmpty()) {                                                                               \
            QFAIL(qPrintable(scratchFailure));                                                                         \
        }                                                                                                              \
    } while (false)
