#pragma once

#include "db/Database.h"
#include "db/EngineError.h"
#include "db/RecordData.h"

#include <QDate>
#include <QHash>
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
    // False: every row is read and matched, as before there was an index (the check of the index, and its measure).
    bool useIndex = true;
};

// The level of the entries a search finds: Document for the three document kinds.
Level foundLevel(SearchKind kind);

// Document names and comments searched by a pattern that holds a literal run of three characters or more read their
// candidate rows from a trigram index (the file's Find_Index, a server's pg_trgm indexes when it has them), each then
// matched as every row is without it: the index only leaves out rows that cannot match.
//
// Every entry the query finds, names and comments decoded, each with the search's level, in the file's order on
// either engine: the order the rows were added for documents searched everywhere, else the path index's.
// Folder kinds give each entry once (rows below an entry repeat its names); document kinds give every row.
bool readFoundEntries(Database& db, const FindQuery& query, QList<RecordData>* found, EngineError* error);
bool readFoundEntries(const FindQuery& query, QList<RecordData>* found, EngineError* error);

// What a search found, kept small: a document search keeps the number (Counter) of each row found, in the order
// readFoundEntries gives them, and its entries are read when they are shown (readDocumentRows); the other searches,
// whose entries are few (each folder once), keep their entries.
struct FoundRows
{
    Level level = Level::Document;
    // Whether the rows are kept by their numbers (counters) rather than as entries.
    bool byCounter = false;
    QList<qint64> counters;
    QList<RecordData> entries;

    qsizetype size() const { return byCounter ? counters.size() : entries.size(); }
};

// readFoundEntries without building the entries of a document search.
bool readFoundRows(Database& db, const FindQuery& query, FoundRows* found, EngineError* error);
bool readFoundRows(const FindQuery& query, FoundRows* found, EngineError* error);

// The entries of document rows by their numbers, each as readFoundEntries gives it; a row deleted since is missing.
bool readDocumentRows(Database& db, const QList<qint64>& counters, QHash<qint64, RecordData>* entries,
                      EngineError* error);
bool readDocumentRows(const QList<qint64>& counters, QHash<qint64, RecordData>* entries, EngineError* error);

} // namespace dossaro
