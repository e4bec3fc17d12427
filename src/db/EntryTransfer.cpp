#include "db/EntryTransfer.h"

#include "db/BulkFill.h"
#include "db/EntryCodes.h"
#include "db/NameEncoding.h"
#include "db/RecordStatements.h"
#include "db/TextMatching.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>
#include <vector>

namespace dossaro {

namespace {

constexpr QChar kKeySeparator = QChar(0x1F);
// Rows per insert statement, well under either engine's limit of parameters. On the file each statement's end also
// writes out the search index's pending terms, so that fewer, larger statements cost far less than many small ones.
constexpr int kRowsPerInsert = 1000;
// Up to this many owners, their rows are read owner by owner through the path index; more, and the table is read.
constexpr int kOwnersReadOneByOne = 50;
const QString kInsertColumns = QStringLiteral("INSERT INTO Records (Folder_Owner, File_Cabinet, Hanging_Folder,"
                                              " File_Folder, Document, Active_Document, Document_Date, Comments,"
                                              " Document_Link_HadDocumentLink, Document_Link, Entry_Code) VALUES ");
// The code's type is named: a server cannot tell it from a column of nulls alone.
const QString kRowPlaceholders = QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, CAST(? AS BIGINT))");

const Level kLevels[] = {Level::FolderOwner, Level::FileCabinet, Level::HangingFolder, Level::FileFolder,
                         Level::Document};

// The rows of the filing database as keys of every path they hold, each with its name as spelled there: the rows of
// the owners named (display names), or of every owner when there are many.
bool readKnownPaths(Database& db, const QStringList& owners, QHash<QString, QString>* known, EngineError* error)
{
    const QString select = QStringLiteral("SELECT Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder, Document"
                                          " FROM Records WHERE Folder_Owner ");
    QList<record_sql::Statement> reads;
    if (owners.size() > kOwnersReadOneByOne) {
        reads << record_sql::Statement{select + QStringLiteral("IS NOT NULL"), {}};
    } else {
        for (const QString& owner : owners) {
            reads << record_sql::Statement{select + QStringLiteral("= ?"), {record_sql::storedName(owner)}};
        }
    }
    for (const record_sql::Statement& read : std::as_const(reads)) {
        Query rows = db.query(read.sql, read.params, error);
        if (!rows.isValid()) {
            return false;
        }
        // Rows of one folder mostly follow each other: the keys of the names a row shares with the one before are
        // not made again.
        std::array<QByteArray, 5> previous;
        std::array<QString, 5> keys;
        int previousDepth = 0;
        while (rows.next()) {
            bool same = true;
            int column = 0;
            for (; column < 5 && !rows.isNull(column); ++column) {
                const QByteArrayView stored = rows.utf8(column);
                same = same && column < previousDepth && stored == previous[column];
                if (same) {
                    continue;
                }
                previous[column] = stored.toByteArray();
                const QString name = DecodeName(QString::fromUtf8(stored));
                keys[column] = (column == 0 ? QString() : keys[column - 1]) + kKeySeparator + nameKey(name);
                if (!known->contains(keys[column])) {
                    known->insert(keys[column], name);
                }
            }
            previousDepth = column;
        }
        if (rows.error().isError()) {
            if (error) {
                *error = rows.error();
            }
            return false;
        }
    }
    return true;
}

// The codes of the table that an entry of the database (or of its Trash) has already, and 0: those entries are
// numbered anew rather than given a code twice. The preview lists such rows in error, but on a server another desk
// may have taken a code between the preview and the import: that row is then numbered anew, not the import failed.
bool readTakenCodes(Database& db, const QList<ImportEntry>& entries, QSet<qint64>* taken, EngineError* error)
{
    taken->insert(0);
    qint64 lowest = 0;
    qint64 highest = 0;
    for (const ImportEntry& entry : entries) {
        if (entry.Entry_Code > 0) {
            lowest = lowest == 0 ? entry.Entry_Code : std::min(lowest, entry.Entry_Code);
            highest = std::max(highest, entry.Entry_Code);
        }
    }
    if (highest == 0) {
        return true;
    }
    for (const QString& table : {QStringLiteral("Records"), QStringLiteral("Trash_Records")}) {
        Query rows = db.query(QStringLiteral("SELECT Entry_Code FROM ") + table +
                                  QStringLiteral(" WHERE Entry_Code BETWEEN ? AND ?"),
                              {lowest, highest}, error);
        if (!rows.isValid()) {
            return false;
        }
        while (rows.next()) {
            taken->insert(rows.integer(0));
        }
        if (rows.error().isError()) {
            if (error) {
                *error = rows.error();
            }
            return false;
        }
    }
    return true;
}

// The entries to add whose code a row of the database or of its Trash has, found by one read of every such code.
bool readCodeClashes(Database& db, const QList<ImportEntry>& entries, const QList<bool>& present,
                     QList<CodeClash>* clashes, EngineError* error)
{
    clashes->clear();
    QHash<qint64, qsizetype> wanted;
    QStringList codes;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const qint64 code = entries.at(i).Entry_Code;
        if (code > 0 && !present.value(i) && !wanted.contains(code)) {
            wanted.insert(code, i);
            codes << QString::number(code);
        }
    }
    if (codes.isEmpty()) {
        return true;
    }
    // The codes go as one parameter, a list each engine unpacks, so that the read is one statement however many.
    const bool file = db.kind() == EngineKind::Sqlite;
    const QString list = file ? QLatin1Char('[') + codes.join(QLatin1Char(',')) + QLatin1Char(']')
                              : QLatin1Char('{') + codes.join(QLatin1Char(',')) + QLatin1Char('}');
    const QString among =
        file ? QStringLiteral(" IN (SELECT value FROM json_each(?))") : QStringLiteral(" = ANY (CAST(? AS BIGINT[]))");
    const QString columns =
        QStringLiteral("Entry_Code, Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder, Document FROM ");
    Query rows = db.query(QStringLiteral("SELECT 0, ") + columns + QStringLiteral("Records WHERE Entry_Code") + among +
                              QStringLiteral(" UNION ALL SELECT 1, ") + columns +
                              QStringLiteral("Trash_Records WHERE Entry_Code") + among + QStringLiteral(" ORDER BY 1"),
                          {list, list}, error);
    if (!rows.isValid()) {
        return false;
    }
    QSet<qint64> reported;
    while (rows.next()) {
        const qint64 code = rows.integer(1);
        // A code in Records and again in the Trash is told once, by the entry in use.
        if (reported.contains(code)) {
            continue;
        }
        reported.insert(code);
        CodeClash clash;
        clash.entry = wanted.value(code);
        clash.inTrash = rows.integer(0) != 0;
        for (int column = 0; column < 5 && !rows.isNull(column + 2); ++column) {
            clash.holder.level = kLevels[column];
            clash.holder.name(kLevels[column]) = DecodeName(rows.text(column + 2));
        }
        clashes->append(clash);
    }
    if (rows.error().isError()) {
        if (error) {
            *error = rows.error();
        }
        return false;
    }
    std::sort(clashes->begin(), clashes->end(),
              [](const CodeClash& a, const CodeClash& b) { return a.entry < b.entry; });
    return true;
}

// The owners of the entries, each once.
QStringList ownersOf(const QList<ImportEntry>& entries)
{
    QStringList owners;
    QSet<QString> seen;
    QString previous;
    for (const ImportEntry& entry : entries) {
        if (entry.Folder_Owner == previous) {
            continue;
        }
        previous = entry.Folder_Owner;
        if (!seen.contains(nameKey(previous))) {
            seen.insert(nameKey(previous));
            owners << previous;
        }
    }
    return owners;
}

// Collects new rows and writes them many to a statement.
class RowBatch
{
public:
    explicit RowBatch(Database& db) : m_db(db), m_fill(db) {}

    // `code` 0: the row is numbered after the import with the other new rows.
    bool add(const EntryPath& path, const ImportEntry* document, qint64 code, EngineError* error)
    {
        for (Level level : kLevels) {
            m_params << (depthOf(level) <= depthOf(path.level) ? record_sql::storedName(path.name(level)) : QVariant());
        }
        if (document) {
            const bool linked = !document->Document_Link.isEmpty();
            m_params << document->Active_Document << record_sql::storedDate(document->Document_Date)
                     << record_sql::storedName(document->Comments) << linked
                     << (linked ? record_sql::storedName(document->Document_Link) : QVariant());
        } else {
            m_params << QVariant() << QVariant() << QVariant() << false << QVariant();
        }
        m_params << (code > 0 ? QVariant(code) : QVariant());
        return ++m_rows < kRowsPerInsert || flush(error);
    }

    bool flush(EngineError* error)
    {
        if (m_rows == 0) {
            return true;
        }
        QStringList rows;
        rows.fill(kRowPlaceholders, m_rows);
        const bool ok =
            m_fill.start(error) && m_db.execute(kInsertColumns + rows.join(QStringLiteral(", ")), m_params, error);
        m_rows = 0;
        m_params.clear();
        return ok;
    }

    // Writes the rows held, and adds every row written to Tree_Paths and Find_Index: before a row is updated, and at
    // the end. One fill for the whole import costs half of what the triggers cost row by row.
    bool finish(EngineError* error) { return flush(error) && m_fill.finish(error); }

private:
    Database& m_db;
    bulk_fill::BulkFill m_fill;
    QVariantList m_params;
    int m_rows = 0;
};

bool updateDocument(Database& db, const EntryPath& path, const ImportEntry& entry, EngineError* error)
{
    RecordData record;
    path.placeIn(record);
    record_sql::Statement update{
        QStringLiteral("UPDATE Records SET Active_Document = ?, Document_Date = ?, Comments = ? WHERE "),
        {entry.Active_Document, record_sql::storedDate(entry.Document_Date), record_sql::storedName(entry.Comments)}};
    record_sql::appendPath(&update, record, Level::Document);
    if (!db.execute(update.sql, update.params, error)) {
        return false;
    }
    // An empty electronic version leaves the document's link as it is.
    if (entry.Document_Link.isEmpty()) {
        return true;
    }
    record.Document_Link = entry.Document_Link;
    record.Link.HadDocumentLink = true;
    return record_sql::writeDocumentLink(db, record, error);
}

ImportOutcome failed(Database& db)
{
    db.rollback();
    change_journal::transactionEnded(false);
    return ImportOutcome::Failed;
}

} // namespace

QString nameKey(const QString& name)
{
    return name.normalized(QString::NormalizationForm_C).toCaseFolded();
}

QString pathKey(const EntryPath& path)
{
    QString key;
    for (Level level : kLevels) {
        if (depthOf(level) > depthOf(path.level)) {
            break;
        }
        key += kKeySeparator + nameKey(path.name(level));
    }
    return key;
}

bool findPresentEntries(Database& db, const QList<ImportEntry>& entries, QList<bool>* present,
                        QList<CodeClash>* clashes, EngineError* error)
{
    QHash<QString, QString> known;
    if (!readKnownPaths(db, ownersOf(entries), &known, error)) {
        return false;
    }
    present->clear();
    present->reserve(entries.size());
    for (const ImportEntry& entry : entries) {
        present->append(known.contains(pathKey(entry)));
    }
    return !clashes || readCodeClashes(db, entries, *present, clashes, error);
}

ImportOutcome importEntries(Database& db, const QList<ImportEntry>& entries, const ImportOptions& options,
                            ImportCounts* counts, EngineError* error)
{
    *counts = {};
    if (!db.begin(error)) {
        return ImportOutcome::Failed;
    }
    // On a server the counter's lock comes first, before the transaction's snapshot.
    qint64 highestBefore = 0;
    QSet<qint64> takenCodes;
    if (!entry_codes::waitForCounter(db, error) || !change_journal::transactionBegun(db, error) ||
        !entry_codes::readHighestCounter(db, &highestBefore, error) ||
        !readTakenCodes(db, entries, &takenCodes, error)) {
        return failed(db);
    }
    QHash<QString, QString> known;
    if (!readKnownPaths(db, ownersOf(entries), &known, error)) {
        return failed(db);
    }
    // What the entry before had: entries of one folder mostly follow each other, and share their folders' keys.
    const ImportEntry* previous = nullptr;
    EntryPath previousPath;
    std::array<QString, 5> keys;
    RowBatch batch(db);
    const qsizetype total = std::max<qsizetype>(1, entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if ((i & 255) == 0) {
            if (options.cancelRequested && options.cancelRequested()) {
                db.rollback();
                change_journal::transactionEnded(false);
                return ImportOutcome::Cancelled;
            }
            if (options.progress) {
                options.progress(static_cast<int>(95 * i / total));
            }
        }
        const ImportEntry& entry = entries.at(i);
        const int depth = depthOf(entry.level);
        if (depth < 1) {
            continue;
        }
        EntryPath path;
        bool present = false;
        bool shared = previous != nullptr;
        for (Level level : kLevels) {
            const int at = depthOf(level);
            if (at > depth) {
                break;
            }
            path.level = level;
            const QString& name = entry.name(level);
            shared = shared && at <= depthOf(previous->level) && previous->name(level) == name;
            if (shared) {
                path.name(level) = previousPath.name(level);
                present = at == depth;
                continue;
            }
            keys[at - 1] = (at == 1 ? QString() : keys[at - 2]) + kKeySeparator + nameKey(name);
            const auto found = known.constFind(keys[at - 1]);
            if (found != known.constEnd()) {
                // Under a folder already present the import writes its spelling.
                path.name(level) = found.value();
                present = at == depth;
                continue;
            }
            path.name(level) = name;
            known.insert(keys[at - 1], name);
            const qint64 code = at == depth && !takenCodes.contains(entry.Entry_Code) ? entry.Entry_Code : 0;
            takenCodes.insert(code);
            if (!batch.add(path, at == depth && level == Level::Document ? &entry : nullptr, code, error)) {
                return failed(db);
            }
        }
        previous = &entry;
        previousPath = path;
        if (!present) {
            ++counts->added;
        } else if (entry.level == Level::Document && options.updateExisting) {
            if (!batch.finish(error) || !updateDocument(db, path, entry, error)) {
                return failed(db);
            }
            ++counts->updated;
        } else {
            ++counts->skipped;
        }
    }
    // The table's codes stay below the counter, so that it never gives one of them again.
    if (!batch.finish(error) || !entry_codes::keepCounterAbove(db, 0, error) ||
        !entry_codes::assignNewCodes(db, highestBefore, error)) {
        return failed(db);
    }
    if (options.cancelRequested && options.cancelRequested()) {
        db.rollback();
        change_journal::transactionEnded(false);
        return ImportOutcome::Cancelled;
    }
    if (!change_journal::transactionFinishing(db, error) || !db.commit(error)) {
        return failed(db);
    }
    change_journal::transactionEnded(true);
    if (options.progress) {
        options.progress(100);
    }
    return ImportOutcome::Done;
}

ChangeDescription importChange(const QList<ImportEntry>& entries)
{
    ChangeScope scope;
    QSet<QString> owners;
    for (const ImportEntry& entry : entries) {
        if (entry.Folder_Owner.isEmpty() || owners.contains(nameKey(entry.Folder_Owner))) {
            continue;
        }
        owners.insert(nameKey(entry.Folder_Owner));
        EntryPath owner;
        owner.Folder_Owner = entry.Folder_Owner;
        owner.level = Level::FolderOwner;
        scope.paths << owner;
    }
    // Many owners would mean as many reads before and after: the whole table is read once instead.
    if (scope.paths.size() > 50) {
        scope = ChangeScope{{}, true};
    }
    return {QStringLiteral("Import"), scope};
}

bool readExportedEntries(Database& db, const std::function<bool(const ExportedEntry&)>& take, EngineError* error)
{
    Query rows =
        db.query(QStringLiteral("SELECT Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder, Document,"
                                " Active_Document, Document_Date, Comments, Document_Link_HadDocumentLink,"
                                " Document_Link, Counter, Entry_Code FROM Records WHERE Folder_Owner IS NOT NULL"),
                 {}, error);
    if (!rows.isValid()) {
        return false;
    }
    std::vector<std::pair<qint64, ExportedEntry>> held;
    while (rows.next()) {
        ExportedEntry entry;
        for (int column = 0; column < 5 && !rows.isNull(column); ++column) {
            entry.level = kLevels[column];
            entry.name(entry.level) = DecodeName(rows.text(column));
        }
        entry.Active_Document = rows.text(5);
        entry.Document_Date = record_sql::storedDay(rows.text(6));
        entry.Comments = DecodeName(rows.text(7));
        if (rows.integer(8) != 0) {
            entry.Document_Link = DecodeName(rows.text(9));
        }
        entry.Entry_Code = rows.isNull(11) ? 0 : rows.integer(11);
        held.emplace_back(rows.integer(10), std::move(entry));
    }
    if (rows.error().isError()) {
        if (error) {
            *error = rows.error();
        }
        return false;
    }
    std::sort(held.begin(), held.end(), [](const auto& a, const auto& b) {
        for (Level level : kLevels) {
            const bool aNull = depthOf(a.second.level) < depthOf(level);
            const bool bNull = depthOf(b.second.level) < depthOf(level);
            if (aNull != bNull) {
                return aNull;
            }
            if (aNull) {
                break;
            }
            if (const int order = compareNames(a.second.name(level), b.second.name(level)); order != 0) {
                return order < 0;
            }
        }
        return a.first < b.first;
    });
    for (const auto& row : held) {
        if (!take(row.second)) {
            break;
        }
    }
    return true;
}

} // namespace dossaro
