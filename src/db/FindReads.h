#pragma once

#include "db/Database.h"
#include "db/EngineError.h"
#include "db/RecordData.h"

#include <QDate>
#include <QList>
#include <QString>

// The reads of Find: entries of one level whose name (or, for documents, comments) matches what the user typed,
// within a part of the hierarchy. The typed text is compared with what the user sees, the decoded names and
// comments, letter case ignored for all of Unicode; a pattern has a "*" appended, so that it matches names that
// begin with it.
namespace dossaro {

// Code finds the entries of any level whose code lies in [firstCode, lastCode].
enum class SearchKind { Document, FileFolder, HangingFolder, FileCabinet, CommentsInDocuments, DocumentDates, Code };
enum class MatchMode { Pattern, WholeWord };
enum class ActiveFilter { All, ActiveOnly, InactiveOnly };

struct FindQuery
{
    SearchKind kind = SearchKind::Document;
    // Trimmed, as typed.
    QString text;
    MatchMode mode = MatchMode::Pattern;
    // Documents only.
    ActiveFilter active = ActiveFilter::All;
    // DocumentDates only: both ends included.
    QDate start;
    QDate end;
    // Code only: both ends included.
    qint64 firstCode = 0;
    qint64 lastCode = 0;
    // The part searched: everything at or below the scope's path; the root level searches everything.
    RecordData scope;
};

// The level of the entries a search finds: Document for the three document kinds.
Level foundLevel(SearchKind kind);

// Every entry the query finds, names and comments decoded, each with the search's level, in the file's order on
// either engine: the order the rows were added for documents searched everywhere, else the path index's.
// Folder kinds give each entry once (rows below an entry repeat its names); document kinds give every row.
bool readFoundEntries(Database& db, const FindQuery& query, QList<RecordData>* found, EngineError* error);
bool readFoundEntries(const FindQuery& query, QList<RecordData>* found, EngineError* error);

} // namespace dossaro
