#pragma once

#include "db/FindReads.h"
#include "db/RecordData.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

// The rules of the search window that need no window: the search types and their names, the check of the
// criteria before a search runs, the texts it shows (scope, counts, the selection description) and the
// results list's columns and cells.
namespace dossaro::find_rules {

inline const QString kCriteriaMessage =
    QStringLiteral("Incorrect entry or invalid pattern string.  Please enter a value.");
inline const QString kCriteriaTitle = QStringLiteral("User Entry Error!");
inline const QString kDatesMessage = QStringLiteral("Incorrect Entry!. Start date must be less or equal to End date.");

// The search types in the order the window lists them.
const QStringList& searchTypeNames();
std::optional<SearchKind> kindFromName(const QString& name);
bool isDocumentKind(SearchKind kind);

// What a refused search points at; None when the criteria may run.
enum class Refusal { None, Type, Text, Dates };
// `typeText` and `text` trimmed. The dates count only for the dates search; equal dates are accepted.
Refusal checkCriteria(const QString& typeText, const QString& text, const QDate& start, const QDate& end);

// "Document = Tax", "File Folders = Tax" and so on, for printing.
QString selectionDescription(SearchKind kind, const QString& text);
// "0 object found.", "1 object found.", "2 objects found.".
QString objectCountText(qsizetype count);
// The scope as a path of display names joined by "\", "My Folders" for the root.
QString searchLocationText(const RecordData& scope);

// The results list's column titles, and a found entry's cells in the same order.
QStringList resultColumns(SearchKind kind);
QStringList resultCells(SearchKind kind, const RecordData& entry);

} // namespace dossaro::find_rules
