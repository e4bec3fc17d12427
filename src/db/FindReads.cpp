#include "db/FindReads.h"

#include "db/DatabaseAccess.h"
#include "db/EntryCodes.h"
#include "db/NameEncoding.h"
#include "db/RecordStatements.h"
#include "db/TextMatching.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <numeric>
#include <optional>

namespace dossaro {

namespace {

const QString kDocumentColumns =
    QStringLiteral("SELECT Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder, Document, Active_Document,"
                   " Document_Date, Comments, Entry_Code");

bool isScoped(const FindQuery& query)
{
    return query.scope.Level != Level::Root && query.scope.Level != Level::Document;
}

// The column the search text is matched against, as its place among the selected columns.
int matchedColumn(const FindQuery& query)
{
    return query.kind == SearchKind::CommentsInDocuments ? 7 : depthOf(foundLevel(query.kind)) - 1;
}

FindMatch findMatch(const FindQuery& query)
{
    const bool wholeWord = query.mode == MatchMode::WholeWord;
    return FindMatch(wholeWord ? query.text : query.text + QLatin1Char('*'), wholeWord);
}

// The leading characters of the typed text that the display form of every match begins with, letter case aside,
// and that its stored form begins with too when it holds ASCII alone: letters, digits, blanks and hyphens, which no
// token stands for, which fold to themselves alone and which no pattern reads as a wildcard. A last one followed by
// another character is left out, since a combining mark after it would change it.
QString plainPrefix(const QString& text)
{
    qsizetype length = 0;
    while (length < text.size()) {
        const char16_t c = text[length].unicode();
        const bool plain =
            (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u' ' || c == u'-';
        if (!plain) {
            break;
        }
        ++length;
    }
    if (length < text.size() && text[length].unicode() >= 0x80) {
        --length;
    }
    return text.left(std::max<qsizetype>(length, 0));
}

// The characters a token of the stored form stands for. Every other character of a decoded text is a character of
// the stored text, in the same order, and next to the same ones.
bool tokenCharacter(QChar c)
{
    return c == u'\'' || c == u'[' || c == u']' || c == u'#' || c == u'*' || c == u'%' || c == u'|';
}

constexpr qsizetype kTrigram = 3;

qsizetype characterCount(const QString& text)
{
    return text.size() - std::count_if(text.cbegin(), text.cend(), [](QChar c) { return c.isLowSurrogate(); });
}

// The literal runs of a search's pattern that every matching text holds in the index's form, when one of them is
// long enough for the trigram index; none for searches that keep reading every row. A server's index holds the stored
// form with its ASCII folded (find_fold), so there the runs are cut at the characters tokens stand for and at every
// character beyond ASCII.
QList<QString> indexedRuns(const FindQuery& query, EngineKind engine)
{
    if (!query.useIndex || query.mode != MatchMode::Pattern ||
        (query.kind != SearchKind::Document && query.kind != SearchKind::CommentsInDocuments)) {
        return {};
    }
    QList<QString> runs;
    for (const QString& run : NamePattern(query.text + QLatin1Char('*')).literalRuns()) {
        if (engine == EngineKind::Sqlite) {
            runs << run;
            continue;
        }
        qsizetype from = 0;
        for (qsizetype at = 0; at <= run.size(); ++at) {
            if (at == run.size() || tokenCharacter(run[at]) || run[at].unicode() >= 0x80) {
                runs << run.mid(from, at - from);
                from = at + 1;
            }
        }
    }
    runs.removeIf([](const QString& run) { return characterCount(run) < kTrigram; });
    return runs;
}

// The index's query: every trigram of every run, in the searched column. Column detail stores no positions, so the
// trigrams are not required next to each other; the match of each candidate does that.
QString indexMatch(const FindQuery& query, const QList<QString>& runs)
{
    QStringList trigrams;
    for (const QString& run : runs) {
        const QList<uint> characters = run.toUcs4();
        for (qsizetype at = 0; at + kTrigram <= characters.size(); ++at) {
            QString trigram =
                QString::fromUcs4(reinterpret_cast<const char32_t*>(characters.constData() + at), kTrigram);
            trigram.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            trigrams << QLatin1Char('"') + trigram + QLatin1Char('"');
        }
    }
    trigrams.removeDuplicates();
    const QString column =
        query.kind == SearchKind::CommentsInDocuments ? QStringLiteral("Comments") : QStringLiteral("Name");
    return QLatin1Char('{') + column + QStringLiteral("} : (") + trigrams.join(QStringLiteral(" AND ")) +
           QLatin1Char(')');
}

// The LIKE pattern of a server's index: the runs in their order, each escaped.
QString indexLike(const QList<QString>& runs)
{
    QString like = QStringLiteral("%");
    for (QString run : runs) {
        run.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
            .replace(QLatin1Char('%'), QStringLiteral("\\%"))
            .replace(QLatin1Char('_'), QStringLiteral("\\_"));
        like += run + QLatin1Char('%');
    }
    return like;
}

// The server has no FIND_MATCH: there the rows it reads are tested in the program by the same FindMatch
// (readFoundEntries). So that it reads few of them, it leaves out by its byte order alone the rows whose stored name,
// ASCII throughout, does not begin with the text's plain prefix: a superset of the matches, which its case-blind
// collation could not narrow without comparing every name (it can match no pattern against it).
record_sql::Statement findConditions(const FindQuery& query, EngineKind engine, bool indexed)
{
    const Level level = foundLevel(query.kind);
    record_sql::Statement statement{QStringLiteral(" FROM Records WHERE "), {}};
    const QString column =
        query.kind == SearchKind::CommentsInDocuments ? QStringLiteral("Comments") : levelName(level);
    const bool wholeWord = query.mode == MatchMode::WholeWord;
    if (engine == EngineKind::Sqlite) {
        statement.sql += QStringLiteral("FIND_MATCH(") + column + QStringLiteral(", ?, ?)");
        statement.params << (wholeWord ? query.text : query.text + QLatin1Char('*')) << (wholeWord ? 1 : 0);
    } else {
        // FIND_MATCH is NULL, so no match, for a NULL column.
        statement.sql += column + QStringLiteral(" IS NOT NULL");
        if (const QString prefix = plainPrefix(query.text); !prefix.isEmpty()) {
            statement.sql += QStringLiteral(" AND (") + column +
                             QStringLiteral(" COLLATE \"C\" ILIKE ? OR octet_length(") + column +
                             QStringLiteral(") <> char_length(") + column + QStringLiteral("))");
            statement.params << QString(prefix + QLatin1Char('%'));
        }
    }
    if (const QList<QString> runs = indexedRuns(query, engine); indexed && !runs.isEmpty()) {
        if (engine == EngineKind::Sqlite) {
            statement.sql += QStringLiteral(" AND Counter IN (SELECT rowid FROM Find_Index WHERE Find_Index MATCH ?)");
            statement.params << indexMatch(query, runs);
        } else {
            // The indexes' expression, and their condition (the search's own), so that the planner can use them.
            statement.sql += QStringLiteral(" AND find_fold(") + column + QStringLiteral(" COLLATE \"C\") LIKE ?");
            statement.params << indexLike(runs);
            if (query.kind != SearchKind::CommentsInDocuments) {
                statement.sql += QStringLiteral(" AND Document IS NOT NULL");
            }
        }
    }
    if (query.kind == SearchKind::CommentsInDocuments) {
        statement.sql += QStringLiteral(" AND Document IS NOT NULL");
    }
    if (query.kind == SearchKind::DocumentDates) {
        // A stored date may carry a time of day; the whole end day counts.
        statement.sql += QStringLiteral(" AND Document_Date >= ? AND Document_Date < ?");
        statement.params << record_sql::storedDate(query.start) << record_sql::storedDate(query.end.addDays(1));
    }
    if (level == Level::Document && query.active != ActiveFilter::All) {
        statement.sql += QStringLiteral(" AND Active_Document = ?");
        statement.params << (query.active == ActiveFilter::ActiveOnly ? QStringLiteral("YES") : QStringLiteral("NO"));
    }
    if (isScoped(query)) {
        statement.sql += QStringLiteral(" AND ");
        record_sql::appendPath(&statement, query.scope, query.scope.Level);
    }
    return statement;
}

// A server's document rows come with Counter, by which they are put in the file's order. Its folders come once for
// each way of writing their names: its DISTINCT on the byte order needs no collation, and the few names that differ
// in letter case alone are told apart in the program (readFoundEntries).
// `countersOnly`: a document search on the file reads the rows' numbers alone.
record_sql::Statement findStatement(const FindQuery& query, EngineKind engine, bool indexed, bool countersOnly)
{
    const Level level = foundLevel(query.kind);
    const bool onFile = engine == EngineKind::Sqlite;
    countersOnly = countersOnly && onFile && level == Level::Document;
    record_sql::Statement statement;
    if (countersOnly) {
        statement.sql = QStringLiteral("SELECT Counter");
    } else if (level == Level::Document) {
        statement.sql = kDocumentColumns + (onFile ? QString() : QStringLiteral(", Counter"));
    } else {
        // The entry's own row and the rows below it repeat its names.
        statement.sql = QStringLiteral("SELECT DISTINCT ");
        for (int depth = 1; depth <= depthOf(level); ++depth) {
            statement.sql += (depth == 1 ? QString() : QStringLiteral(", ")) + levelName(levelAt(depth)) +
                             (onFile ? QString() : QStringLiteral(" COLLATE \"C\""));
        }
    }
    record_sql::Statement conditions = findConditions(query, engine, indexed);
    if (countersOnly && indexed && !isScoped(query)) {
        // The path index covers the numbers and names: without this its whole sweep may be preferred to fetching the
        // index's few candidates by their numbers.
        conditions.sql.replace(QStringLiteral(" FROM Records WHERE "),
                               QStringLiteral(" FROM Records NOT INDEXED WHERE "));
    }
    statement.sql += conditions.sql;
    statement.params += conditions.params;
    if (onFile && (indexed || countersOnly)) {
        // Read by the index, the rows come in its order: put back in the one of the table or of the path index. The
        // numbers alone could be read from the path index, which covers them: kept in the same order too.
        statement.sql += isScoped(query) ? QStringLiteral(" ORDER BY Folder_Owner, File_Cabinet, Hanging_Folder,"
                                                          " File_Folder, Document, Counter")
                                         : QStringLiteral(" ORDER BY Counter");
    }
    return statement;
}

bool readInteger(Database& db, const QString& sql, const QVariantList& params, qint64* value, EngineError* error)
{
    Query rows = db.query(sql, params, error);
    if (!rows.isValid() || !rows.next()) {
        if (error && rows.isValid()) {
            *error = rows.error();
        }
        return false;
    }
    *value = rows.integer(0);
    return true;
}

// The part of the file's rows beyond which the index's candidates cost more than reading every row: the rows are
// then fetched one by one in the order of their numbers instead of read in a sweep. Up to the floor, either is quick.
constexpr qint64 kIndexedShare = 8;
constexpr qint64 kIndexedFloor = 10000;

// Whether the search reads its candidates from the index. The server's may be missing (pg_trgm was not allowed when
// its layout was made); there its planner weighs the index against a sweep. On the file a pattern whose runs are
// common (the candidates exceed a share of the rows) reads every row: the count stops at that share.
bool readsIndex(Database& db, const FindQuery& query, bool* indexed, EngineError* error)
{
    const QList<QString> runs = indexedRuns(query, db.kind());
    *indexed = false;
    if (runs.isEmpty()) {
        return true;
    }
    qint64 value = 0;
    if (db.kind() != EngineKind::Sqlite) {
        if (!readInteger(
                db, QStringLiteral("SELECT CASE WHEN to_regprocedure('find_fold(text)') IS NULL THEN 0 ELSE 1 END"), {},
                &value, error)) {
            return false;
        }
        *indexed = value != 0;
        return true;
    }
    qint64 rows = 0;
    if (!readInteger(db, QStringLiteral("SELECT COALESCE(MAX(Counter), 0) FROM Records"), {}, &rows, error)) {
        return false;
    }
    const qint64 limit = std::max(rows / kIndexedShare, kIndexedFloor);
    if (!readInteger(db,
                     QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM Find_Index WHERE Find_Index MATCH ? LIMIT ?)"),
                     {indexMatch(query, runs), limit + 1}, &value, error)) {
        return false;
    }
    *indexed = value <= limit;
    return true;
}

// Rows below one folder repeat its names: each stored path name is decoded once per search, and the entries
// found share its text.
class PathNames
{
public:
    QString decoded(QByteArrayView stored)
    {
        if (stored.isEmpty()) {
            return DecodeName(QString::fromUtf8(stored));
        }
        auto known = m_names.constFind(QByteArray::fromRawData(stored.data(), stored.size()));
        if (known == m_names.cend()) {
            known = m_names.insert(stored.toByteArray(), DecodeName(QString::fromUtf8(stored)));
        }
        return *known;
    }

private:
    QHash<QByteArray, QString> m_names;
};

bool isDigits(QByteArrayView text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The day of a stored date ("yyyy-MM-dd", perhaps with a time of day), as QDate reads its first ten characters.
QDate storedDay(QByteArrayView stored)
{
    if (stored.size() >= 10 && stored[4] == '-' && stored[7] == '-' && isDigits(stored.first(4)) &&
        isDigits(stored.sliced(5, 2)) && isDigits(stored.sliced(8, 2))) {
        auto number = [&stored](qsizetype at, qsizetype length) {
            int value = 0;
            for (qsizetype i = at; i < at + length; ++i) {
                value = value * 10 + (stored[i] - '0');
            }
            return value;
        };
        return QDate(number(0, 4), number(5, 2), number(8, 2));
    }
    return QDate::fromString(QString::fromUtf8(stored).left(10), Qt::ISODate);
}

// A document row's entry from the columns of kDocumentColumns.
RecordData documentEntry(const Query& rows, PathNames* pathNames)
{
    RecordData entry;
    entry.Level = Level::Document;
    for (int depth = 1; depth <= depthOf(Level::Document); ++depth) {
        pathName(entry, levelAt(depth)) = depth < depthOf(Level::Document) ? pathNames->decoded(rows.utf8(depth - 1))
                                                                           : DecodeName(rows.text(depth - 1));
    }
    entry.Active_Document = rows.text(5);
    const QByteArrayView date = rows.utf8(6);
    entry.Document_Date = storedDay(date);
    if (date.size() != 10 || !entry.Document_Date.isValid()) {
        // Not a plain day: the row is found again by this text.
        entry.storedDateText = QString::fromUtf8(date);
    }
    entry.Comments = DecodeName(rows.text(7));
    entry.Entry_Code = rows.isNull(8) ? 0 : rows.integer(8);
    return entry;
}

// Where a row stands in the order the file gives a search's rows: its stored path names and Counter.
struct FoundKey
{
    std::array<std::optional<QByteArray>, 5> names;
    qint64 counter = 0;
};

// The file's collation on the names from `from` to before `to`, NULL first; 0 when they are the same names.
int comparePaths(const FoundKey& a, const FoundKey& b, int from, int to)
{
    for (int at = from; at < to; ++at) {
        const std::optional<QByteArray>& x = a.names[at];
        const std::optional<QByteArray>& y = b.names[at];
        if (x.has_value() != y.has_value()) {
            return x.has_value() ? 1 : -1;
        }
        if (x) {
            if (const int order = compareUtf8NoCase(x->constData(), int(x->size()), y->constData(), int(y->size()));
                order != 0) {
                return order;
            }
        }
    }
    return 0;
}

bool sameBytes(const FoundKey& a, const FoundKey& b, int count)
{
    return std::equal(a.names.begin(), a.names.begin() + count, b.names.begin());
}

// Of a folder's ways of writing its names (`variants`, which differ in letter case alone), the place of the one whose
// first row comes first in the file's path index: the one the file's DISTINCT keeps. -1 on a failed read.
qsizetype firstVariant(Database& db, const FindQuery& query, const QList<FoundKey>& keys,
                       const QList<qsizetype>& variants, EngineError* error)
{
    const int count = depthOf(foundLevel(query.kind));
    record_sql::Statement statement{
        QStringLiteral("SELECT Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder, Document, Counter"), {}};
    // The folder searches that need this read no index.
    const record_sql::Statement conditions = findConditions(query, db.kind(), false);
    statement.sql += conditions.sql;
    statement.params += conditions.params;
    const FoundKey& names = keys[variants.first()];
    for (int at = 0; at < count; ++at) {
        statement.sql += QStringLiteral(" AND ") + levelName(levelAt(at + 1)) +
                         (names.names[at] ? QStringLiteral(" = ?") : QStringLiteral(" IS NULL"));
        if (names.names[at]) {
            statement.params << QString::fromUtf8(*names.names[at]);
        }
    }
    Query rows = db.query(statement.sql, statement.params, error);
    if (!rows.isValid()) {
        return -1;
    }
    std::optional<FoundKey> first;
    qsizetype chosen = variants.first();
    while (rows.next()) {
        FoundKey row;
        for (int at = 0; at < 5; ++at) {
            if (!rows.isNull(at)) {
                row.names[at] = rows.utf8(at).toByteArray();
            }
        }
        row.counter = rows.integer(5);
        const auto variant = std::find_if(variants.cbegin(), variants.cend(),
                                          [&](qsizetype at) { return sameBytes(keys[at], row, count); });
        if (variant == variants.cend()) {
            continue;
        }
        const int order = first ? comparePaths(row, *first, count, 5) : -1;
        if (order < 0 || (order == 0 && row.counter < first->counter)) {
            first = std::move(row);
            chosen = *variant;
        }
    }
    if (rows.error().isError()) {
        if (error) {
            *error = rows.error();
        }
        return -1;
    }
    return chosen;
}

// The order of a server's rows in the file's: a search of documents everywhere reads the table in the order its rows
// were added, every other search the path index (the five names, NULL first, then Counter). A search of folders
// keeps the first row of each folder there, as the file's DISTINCT does, so that of two names that differ in letter
// case alone the same one shows on both engines. `order` holds the places of the rows kept, in order.
bool fileOrder(Database& db, const FindQuery& query, const QList<FoundKey>& keys, QList<qsizetype>* order,
               EngineError* error)
{
    const Level level = foundLevel(query.kind);
    const bool folders = level != Level::Document;
    const int count = folders ? depthOf(level) : 5;
    const bool byPath = folders || isScoped(query);
    QList<qsizetype> places(keys.size());
    std::iota(places.begin(), places.end(), 0);
    std::sort(places.begin(), places.end(), [&](qsizetype a, qsizetype b) {
        if (byPath) {
            if (const int order = comparePaths(keys[a], keys[b], 0, count); order != 0) {
                return order < 0;
            }
        }
        return keys[a].counter < keys[b].counter;
    });
    order->clear();
    order->reserve(places.size());
    for (qsizetype at = 0; at < places.size();) {
        qsizetype end = at + 1;
        while (folders && end < places.size() && comparePaths(keys[places[at]], keys[places[end]], 0, count) == 0) {
            ++end;
        }
        qsizetype chosen = places[at];
        if (end - at > 1) {
            chosen = firstVariant(db, query, keys, places.mid(at, end - at), error);
            if (chosen < 0) {
                return false;
            }
        }
        *order << chosen;
        at = end;
    }
    return true;
}

template <typename T> void putInOrder(QList<T>* list, const QList<qsizetype>& order)
{
    QList<T> ordered;
    ordered.reserve(order.size());
    for (const qsizetype at : order) {
        ordered << std::move((*list)[at]);
    }
    *list = std::move(ordered);
}

QString folderKey(const RecordData& entry)
{
    QStringList names;
    for (int depth = 1; depth <= depthOf(entry.Level); ++depth) {
        names << pathName(entry, levelAt(depth)).toCaseFolded();
    }
    return names.join(QChar(0x1f));
}

// Folders whose codes are looked up by their names at once, and the most looked up by one search: beyond, one more
// read of the search's rows costs less.
constexpr qsizetype kFoldersPerLookup = 100;
constexpr qsizetype kLookedUpFolders = 2000;

// The found folders' codes, from their own rows: the rows of their stored names (`stored`, each name as read; a folder
// with an unnamed level above it has none) whose level below is empty.
bool lookUpFolderCodes(Database& db, Level level, const QList<QList<QByteArray>>& stored, QHash<QString, qint64>* codes,
                       EngineError* error)
{
    const int names = depthOf(level);
    QStringList path;
    for (int depth = 1; depth <= names; ++depth) {
        path << levelName(levelAt(depth));
    }
    QString match;
    for (int depth = 1; depth <= names; ++depth) {
        match +=
            (depth == 1 ? QStringLiteral("(") : QStringLiteral(" AND ")) + path[depth - 1] + QStringLiteral(" = ?");
    }
    match += QLatin1Char(')');
    for (qsizetype from = 0; from < stored.size(); from += kFoldersPerLookup) {
        const qsizetype count = std::min(kFoldersPerLookup, stored.size() - from);
        QVariantList params;
        for (qsizetype at = from; at < from + count; ++at) {
            for (const QByteArray& name : stored[at]) {
                params << QString::fromUtf8(name);
            }
        }
        const QString sql = QStringLiteral("SELECT ") + path.join(QStringLiteral(", ")) +
                            QStringLiteral(", MIN(Entry_Code) FROM Records WHERE (") +
                            QStringList(count, match).join(QStringLiteral(" OR ")) + QStringLiteral(") AND ") +
                            levelName(childLevel(level)) + QStringLiteral(" IS NULL GROUP BY ") +
                            path.join(QStringLiteral(", "));
        Query rows = db.query(sql, params, error);
        if (!rows.isValid()) {
            return false;
        }
        while (rows.next()) {
            RecordData own;
            own.Level = level;
            for (int depth = 1; depth <= names; ++depth) {
                pathName(own, levelAt(depth)) = DecodeName(rows.text(depth - 1));
            }
            if (!rows.isNull(names)) {
                codes->insert(folderKey(own), rows.integer(names));
            }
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

// The found folders' codes, from their own rows: those rows match the search as the folder does, so they are looked
// up by the folders' names, or for many folders one more read of the same conditions, narrowed to them, finds every
// code at once.
bool fillFolderCodes(Database& db, const FindQuery& query, QList<RecordData>* found,
                     const QList<QList<QByteArray>>& stored, EngineError* error)
{
    if (found->isEmpty()) {
        return true;
    }
    const Level level = foundLevel(query.kind);
    const int names = depthOf(level);
    if (found->size() <= kLookedUpFolders &&
        std::all_of(stored.cbegin(), stored.cend(), [](const QList<QByteArray>& path) { return !path.isEmpty(); })) {
        QHash<QString, qint64> codes;
        if (!lookUpFolderCodes(db, level, stored, &codes, error)) {
            return false;
        }
        for (RecordData& entry : *found) {
            entry.Entry_Code = codes.value(folderKey(entry));
        }
        return true;
    }
    QStringList path;
    for (int depth = 1; depth <= names; ++depth) {
        path << levelName(levelAt(depth));
    }
    const record_sql::Statement conditions = findConditions(query, db.kind(), false);
    const QString sql = QStringLiteral("SELECT ") + path.join(QStringLiteral(", ")) +
                        QStringLiteral(", MIN(Entry_Code)") + conditions.sql + QStringLiteral(" AND ") +
                        levelName(childLevel(level)) + QStringLiteral(" IS NULL GROUP BY ") +
                        path.join(QStringLiteral(", "));
    Query rows = db.query(sql, conditions.params, error);
    if (!rows.isValid()) {
        return false;
    }
    QHash<QString, qint64> codes;
    while (rows.next()) {
        RecordData own;
        own.Level = level;
        for (int depth = 1; depth <= names; ++depth) {
            pathName(own, levelAt(depth)) = rows.isNull(depth - 1) ? QString() : DecodeName(rows.text(depth - 1));
        }
        if (!rows.isNull(names)) {
            codes.insert(folderKey(own), rows.integer(names));
        }
    }
    if (rows.error().isError()) {
        if (error) {
            *error = rows.error();
        }
        return false;
    }
    for (RecordData& entry : *found) {
        entry.Entry_Code = codes.value(folderKey(entry));
    }
    return true;
}

} // namespace

Level foundLevel(SearchKind kind)
{
    switch (kind) {
    case SearchKind::FileFolder:
        return Level::FileFolder;
    case SearchKind::HangingFolder:
        return Level::HangingFolder;
    case SearchKind::FileCabinet:
        return Level::FileCabinet;
    case SearchKind::Document:
    case SearchKind::CommentsInDocuments:
    case SearchKind::DocumentDates:
    case SearchKind::Code:
        break;
    }
    return Level::Document;
}

namespace {

// The entries a search finds (`found`), or for a document search with `counters` the rows' numbers alone.
bool readFound(Database& db, const FindQuery& query, QList<RecordData>* found, QList<qint64>* counters,
               EngineError* error)
{
    bool indexed = false;
    if (!readsIndex(db, query, &indexed, error)) {
        return false;
    }
    const record_sql::Statement statement = findStatement(query, db.kind(), indexed, counters != nullptr);
    Query rows = db.query(statement.sql, statement.params, error);
    if (!rows.isValid()) {
        return false;
    }
    const Level level = foundLevel(query.kind);
    const int names = depthOf(level);
    found->clear();
    if (counters) {
        counters->clear();
    }
    PathNames pathNames;
    const bool onServer = db.kind() != EngineKind::Sqlite;
    std::optional<FindMatch> filter;
    if (onServer) {
        filter.emplace(findMatch(query));
    }
    const int matched = matchedColumn(query);
    // What puts a server's rows in order: the names of a folder, or of a document searched in a scope, and Counter.
    const int keyNames = level != Level::Document ? names : isScoped(query) ? depthOf(Level::Document) : 0;
    QList<FoundKey> keys;
    // A found folder's names as stored, when none is NULL.
    QList<QList<QByteArray>> stored;
    while (rows.next()) {
        if (filter) {
            const QByteArrayView stored = rows.utf8(matched);
            if (!filter->matchesStoredUtf8(stored.data(), stored.size())) {
                continue;
            }
            FoundKey key;
            for (int at = 0; at < keyNames; ++at) {
                if (!rows.isNull(at)) {
                    key.names[at] = rows.utf8(at).toByteArray();
                }
            }
            if (level == Level::Document) {
                key.counter = rows.integer(9);
            }
            keys << std::move(key);
        }
        if (counters) {
            counters->append(rows.integer(onServer ? 9 : 0));
        } else if (level == Level::Document) {
            found->append(documentEntry(rows, &pathNames));
        } else {
            RecordData entry;
            entry.Level = level;
            QList<QByteArray> path;
            for (int depth = 1; depth <= names; ++depth) {
                const QByteArrayView name = rows.utf8(depth - 1);
                pathName(entry, levelAt(depth)) = pathNames.decoded(name);
                if (!rows.isNull(depth - 1) && (path.size() == depth - 1)) {
                    path << name.toByteArray();
                }
            }
            found->append(entry);
            stored.append(path.size() == names ? path : QList<QByteArray>());
        }
    }
    if (rows.error().isError()) {
        if (error) {
            *error = rows.error();
        }
        return false;
    }
    if (onServer) {
        QList<qsizetype> order;
        if (!fileOrder(db, query, keys, &order, error)) {
            return false;
        }
        if (counters) {
            putInOrder(counters, order);
        } else {
            putInOrder(found, order);
            if (level != Level::Document) {
                putInOrder(&stored, order);
            }
        }
    }
    return level == Level::Document || fillFolderCodes(db, query, found, stored, error);
}

} // namespace

bool readFoundEntries(Database& db, const FindQuery& query, QList<RecordData>* found, EngineError* error)
{
    if (query.kind == SearchKind::Code) {
        return entry_codes::readEntriesByCodes(db, query.firstCode, query.lastCode, query.scope, found, error);
    }
    return readFound(db, query, found, nullptr, error);
}

bool readFoundEntries(const FindQuery& query, QList<RecordData>* found, EngineError* error)
{
    std::unique_ptr<Database> db = OpenFilingDatabase(error);
    return db && readFoundEntries(*db, query, found, error);
}

bool readFoundRows(Database& db, const FindQuery& query, FoundRows* found, EngineError* error)
{
    found->level = foundLevel(query.kind);
    found->byCounter = found->level == Level::Document && query.kind != SearchKind::Code;
    found->counters.clear();
    found->entries.clear();
    if (!found->byCounter) {
        return readFoundEntries(db, query, &found->entries, error);
    }
    return readFound(db, query, &found->entries, &found->counters, error);
}

bool readFoundRows(const FindQuery& query, FoundRows* found, EngineError* error)
{
    std::unique_ptr<Database> db = OpenFilingDatabase(error);
    return db && readFoundRows(*db, query, found, error);
}

bool readDocumentRows(Database& db, const QList<qint64>& counters, QHash<qint64, RecordData>* entries,
                      EngineError* error)
{
    PathNames pathNames;
    return record_sql::readRowsByCounter(
        db, kDocumentColumns + QStringLiteral(", Counter"), counters,
        [&](Query& rows) { entries->insert(rows.integer(9), documentEntry(rows, &pathNames)); }, error);
}

bool readDocumentRows(const QList<qint64>& counters, QHash<qint64, RecordData>* entries, EngineError* error)
{
    std::unique_ptr<Database> db = OpenFilingDatabase(error);
    return db && readDocumentRows(*db, counters, entries, error);
}

} // namespace dossaro
