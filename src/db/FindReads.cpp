#include "db/FindReads.h"

#include "db/DatabaseAccess.h"
#include "db/NameEncoding.h"
#include "db/RecordStatements.h"
#include "db/TextMatching.h"

#include <QHash>

#include <algorithm>
#include <optional>

namespace dossaro {

namespace {

const QString kDocumentColumns =
    QStringLiteral("SELECT Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder, Document, Active_Document,"
                   " Document_Date, Comments FROM Records WHERE ");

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

// The server has no FIND_MATCH: there the statement leaves the text out, and the rows it reads are tested in the
// program by the same FindMatch (readFoundEntries).
record_sql::Statement findStatement(const FindQuery& query, EngineKind engine)
{
    const Level level = foundLevel(query.kind);
    record_sql::Statement statement;
    if (level == Level::Document) {
        statement.sql = kDocumentColumns;
    } else {
        // The entry's own row and the rows below it repeat its names.
        statement.sql = QStringLiteral("SELECT DISTINCT Folder_Owner");
        for (int depth = 2; depth <= depthOf(level); ++depth) {
            statement.sql += QStringLiteral(", ") + levelName(levelAt(depth));
        }
        statement.sql += QStringLiteral(" FROM Records WHERE ");
    }
    const QString column =
        query.kind == SearchKind::CommentsInDocuments ? QStringLiteral("Comments") : levelName(level);
    const bool wholeWord = query.mode == MatchMode::WholeWord;
    if (engine == EngineKind::Sqlite) {
        statement.sql += QStringLiteral("FIND_MATCH(") + column + QStringLiteral(", ?, ?)");
        statement.params << (wholeWord ? query.text : query.text + QLatin1Char('*')) << (wholeWord ? 1 : 0);
    } else {
        // FIND_MATCH is NULL, so no match, for a NULL column.
        statement.sql += column + QStringLiteral(" IS NOT NULL");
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
    const Level scope = query.scope.Level;
    if (scope != Level::Root && scope != Level::Document) {
        statement.sql += QStringLiteral(" AND ");
        record_sql::appendPath(&statement, query.scope, scope);
    }
    return statement;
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
        break;
    }
    return Level::Document;
}

bool readFoundEntries(Database& db, const FindQuery& query, QList<RecordData>* found, EngineError* error)
{
    const record_sql::Statement statement = findStatement(query, db.kind());
    Query rows = db.query(statement.sql, statement.params, error);
    if (!rows.isValid()) {
        return false;
    }
    const Level level = foundLevel(query.kind);
    const int names = depthOf(level);
    found->clear();
    PathNames pathNames;
    std::optional<FindMatch> filter;
    if (db.kind() != EngineKind::Sqlite) {
        filter.emplace(findMatch(query));
    }
    const int matched = matchedColumn(query);
    while (rows.next()) {
        if (filter) {
            const QByteArrayView stored = rows.utf8(matched);
            if (!filter->matchesStoredUtf8(stored.data(), stored.size())) {
                continue;
            }
        }
        RecordData entry;
        entry.Level = level;
        for (int depth = 1; depth <= names; ++depth) {
            pathName(entry, levelAt(depth)) = depth < depthOf(Level::Document) ? pathNames.decoded(rows.utf8(depth - 1))
                                                                               : DecodeName(rows.text(depth - 1));
        }
        if (level == Level::Document) {
            entry.Active_Document = rows.text(5);
            const QByteArrayView date = rows.utf8(6);
            entry.Document_Date = storedDay(date);
            if (date.size() != 10 || !entry.Document_Date.isValid()) {
                // Not a plain day: the row is found again by this text.
                entry.storedDateText = QString::fromUtf8(date);
            }
            entry.Comments = DecodeName(rows.text(7));
        }
        found->append(entry);
    }
    if (rows.error().isError()) {
        if (error) {
            *error = rows.error();
        }
        return false;
    }
    return true;
}

bool readFoundEntries(const FindQuery& query, QList<RecordData>* found, EngineError* error)
{
    std::unique_ptr<Database> db = OpenFilingDatabase(error);
    return db && readFoundEntries(*db, query, found, error);
}

} // namespace dossaro
