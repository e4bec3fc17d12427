#pragma once

#include "db/Database.h"
#include "db/EngineError.h"
#include "db/EntryPath.h"
#include "db/RecordData.h"

#include <QByteArrayView>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>

// Every read of the Records table that the program runs, so that windows neither open connections nor write
// statements. Most reads come in two forms: on a database the caller holds (tests, benchmarks), and on the
// filing database of the program folder, opened for the read and closed after it. A failed read answers false
// with the engine's error and shows nothing; the caller decides on the message.
namespace dossaro {

// The tree's rows: the four container names of every row, ordered by them (letter case ignored), stepped
// through one row at a time without holding the table. A NULL name ends a row's path.
class TreeRows
{
public:
    TreeRows() = default;

    bool isValid() const { return m_query.isValid(); }
    bool next() { return m_query.next(); }
    // `level` is one of the four container levels.
    bool isNull(Level level) const { return m_query.isNull(depthOf(level) - 1); }
    // The name as stored (encoded), as UTF-8; valid until the next step.
    QByteArrayView storedName(Level level) const { return m_query.utf8(depthOf(level) - 1); }
    const EngineError& error() const { return m_query.error(); }
    // The engine that ordered the rows: a server's collation orders some names differently from the file's.
    EngineKind engine() const { return m_engine; }

private:
    friend TreeRows readTreeRows(Database& db, EngineError* error);
    friend TreeRows readTreeRows(EngineError* error);
    friend TreeRows readTreePaths(Database& db, EngineError* error);

    // Declared first so that the statement is finished before its connection closes.
    std::unique_ptr<Database> m_ownDatabase;
    Query m_query;
    EngineKind m_engine = EngineKind::Sqlite;
};

TreeRows readTreeRows(Database& db, EngineError* error);
TreeRows readTreeRows(EngineError* error);

// The same for the rows of Tree_Paths: each container path that rows of Records end in, once per stored form, in the
// tree's order. Names that differ in letter case alone come in no particular order.
TreeRows readTreePaths(Database& db, EngineError* error);

// The stored name at `level` (a container level) of the first row in the tree's order (the five names, NULL first,
// then Counter) whose names down to `level` equal `storedNames` (owner first, letter case ignored): the form in which
// the tree shows an entry whose rows spell it in more than one way. False on a failed read, or when no row matches.
bool readFirstSpelling(Database& db, Level level, const QStringList& storedNames, QString* storedName,
                       EngineError* error);

// The distinct stored names at `level` of the rows under the parent path `storedParentNames` (stored names from
// the owner down, one per level above `level`), ordered as the file's collation orders them, on either engine; NULL
// names are left out. One query per parent: the
// slow way to fill the tree, kept as the reference for the fast one.
bool readChildNames(Database& db, Level level, const QStringList& storedParentNames, QStringList* storedNames,
                    EngineError* error);

// Every document row of the file folder `folder` names (owner to file folder), ordered by document name as the
// file's collation orders them (rows of one name by Counter), on either engine: names decoded, the active text and
// date as stored.
bool readFolderDocuments(Database& db, const RecordData& folder, QList<DocumentIdentity>* documents,
                         EngineError* error);
bool readFolderDocuments(const RecordData& folder, QList<DocumentIdentity>* documents, EngineError* error);

// One row of the whole table, for the export: names and comments decoded, the active text as stored; a NULL column
// is an absent value.
struct TableRow
{
    // Owner, cabinet, hanging folder, file folder, document.
    std::optional<QString> names[5];
    std::optional<QString> active;
    std::optional<QDate> date;
    std::optional<QString> comments;
    std::optional<qint64> code;
};

// Hands every row of the table to `take`, ordered by the five names (letter case ignored), one row at a time
// without holding the table; `take` answers false to stop early. False on a failed read.
bool readAllRows(Database& db, const std::function<bool(const TableRow&)>& take, EngineError* error);
bool readAllRows(const std::function<bool(const TableRow&)>& take, EngineError* error);

// The same rows as stored: names and comments still encoded, each column's UTF-8 bytes (the date as stored, the code
// in decimal). Valid only during the call of `take`.
struct StoredTableRow
{
    static constexpr int kColumns = 9;
    // Owner, cabinet, hanging folder, file folder, document, active text, date, comments, code.
    std::array<QByteArrayView, kColumns> bytes;
    std::array<bool, kColumns> null{};
};
bool readAllStoredRows(Database& db, const std::function<bool(const StoredTableRow&)>& take, EngineError* error);

// Fills the link part of a document record from the first row (by Counter) of its name in its file folder: the
// link flag always, the rest only when it is set. No such row is an error (engine_error::NoCurrentRecord). The
// record is changed only when the read succeeds.
bool readLinkColumns(RecordData& record, EngineError* error);

// Whether the entry still has its rows: a folder's path, or a document with its date, active flag and comments.
bool readEntryExists(const RecordData& record, bool* exists, EngineError* error);

// Whether a row lies at or below the record's parent path with `name` at the record's level, which must be one
// of the five.
bool readNameTaken(const RecordData& record, const QString& name, bool* taken, EngineError* error);

} // namespace dossaro
