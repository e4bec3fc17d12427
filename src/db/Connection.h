#pragma once

#include "db/EngineError.h"

#include <QByteArrayView>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <memory>

// What the data access layer needs of a database engine, beneath Database: one interface, one adapter per
// engine. Only the adapters see an engine's C API; the rest of db chooses a statement by kind() where the
// dialects differ.
namespace dossaro {

enum class EngineKind { Sqlite, Postgres };

// A forward-only cursor over one statement's rows. Columns are 0-based; values are valid until the next step.
class Cursor
{
public:
    virtual ~Cursor() = default;
    // Steps to the next row; false at the end or on an error (then `error` is set).
    virtual bool next(EngineError* error) = 0;
    virtual int columnCount() const = 0;
    virtual QString columnName(int column) const = 0;
    virtual bool isNull(int column) const = 0;
    virtual QByteArrayView utf8(int column) const = 0;
    virtual qint64 integer(int column) const = 0;
    // NULL as a null QVariant, integers as qlonglong, reals as double, blobs as QByteArray, text as QString.
    virtual QVariant value(int column) const = 0;
};

// One open connection. Statements take 1-based `?` placeholders on every engine (an adapter translates them);
// values bind as Database documents. A statement text with a second statement is refused
// (engine_error::SeveralStatements) and nothing of it runs.
class Connection
{
public:
    virtual ~Connection() = default;
    virtual EngineKind kind() const = 0;

    virtual std::unique_ptr<Cursor> query(const QString& sql, const QVariantList& params, EngineError* error) = 0;
    // Several statements without parameters, e.g. a schema.
    virtual bool executeScript(const QString& sql, EngineError* error) = 0;

    virtual bool begin(EngineError* error) = 0;
    // Fails with engine_error::NoTransaction when the engine already undid the transaction.
    virtual bool commit(EngineError* error) = 0;
    virtual void rollback() = 0;
    virtual bool inTransaction() const = 0;

    // Rows changed by the last statement, and the key the last insert gave its row.
    virtual qint64 changes() const = 0;
    virtual qint64 lastInsertId() const = 0;
};

} // namespace dossaro
