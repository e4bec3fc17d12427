/*
 * Maps the search type names shown in the window to SearchKind values, checks a search's criteria
 * in a fixed order, and builds the window's texts and the results list's titles and cells. Titles
 * and cells are both laid out by depth: name columns from depth 1 down to the found level, then,
 * for document kinds, the active flag, the date and the comments.
 */
#include "find/FindRules.h"

#include "db/NameEncoding.h"

namespace dossaro::find_rules {

namespace {

// Month, day, four-digit year; an invalid date gives an empty cell, as QDate::toString does.
const QString kDateFormat = QStringLiteral("MM/dd/yyyy");

} // namespace

const QStringList& searchTypeNames()
{
    // kindFromName maps by position into its kinds array, so the two lists must keep the same
    // order and length.
    static const QStringList names = {QStringLiteral("Document"),
                                      QStringLiteral("File Folder"),
                                      QStringLiteral("Hanging Folder"),
                                      QStringLiteral("File Cabinet"),
                                      QStringLiteral("Comments in Documents"),
                                      QStringLiteral("Document with Document Dates"),
                                      QStringLiteral("Code")};
    return names;
}

std::optional<SearchKind> kindFromName(const QString& name)
{
    // An exact, case-sensitive match of the whole name; anything else is no kind.
    const qsizetype index = searchTypeNames().indexOf(name);
    if (index < 0) {
        return std::nullopt;
    }
    static const SearchKind kinds[] = {
        SearchKind::Document,    SearchKind::FileFolder,          SearchKind::HangingFolder,
        SearchKind::FileCabinet, SearchKind::CommentsInDocuments, SearchKind::DocumentDates,
        SearchKind::Code};
    return kinds[index];
}

bool isDocumentKind(SearchKind kind)
{
    return foundLevel(kind) == Level::Document;
}

Refusal checkCriteria(const QString& typeText, const QString& text, const QDate& start, const QDate& end)
{
    const std::optional<SearchKind> kind = kindFromName(typeText);
    // The checks run type, text, dates, and the first failure is returned: empty text with the
    // start after the end is refused as Text, not Dates.
    if (typeText.isEmpty() || !HasNoSpecialCharacters(typeText) || !kind) {
        return Refusal::Type;
    }
    if (text.isEmpty() || !HasNoSpecialCharacters(text)) {
        return Refusal::Text;
    }
    if (*kind == SearchKind::DocumentDates && start > end) {
        return Refusal::Dates;
    }
    return Refusal::None;
}

QString selectionDescription(SearchKind kind, const QString& text)
{
    // The three document kinds fall through to the Document wording.
    switch (kind) {
    case SearchKind::FileFolder:
        return QStringLiteral("File Folders = ") + text;
    case SearchKind::HangingFolder:
        return QStringLiteral("Hanging Folders = ") + text;
    case SearchKind::FileCabinet:
        return QStringLiteral("File Cabinets = ") + text;
    case SearchKind::Code:
        return QStringLiteral("Code = ") + text;
    case SearchKind::Document:
    case SearchKind::CommentsInDocuments:
    case SearchKind::DocumentDates:
        break;
    }
    return QStringLiteral("Document = ") + text;
}

QString objectCountText(qsizetype count)
{
    return QString::number(count) +
           (count == 0 || count == 1 ? QStringLiteral(" object found.") : QStringLiteral(" objects found."));
}

QString searchLocationText(const RecordData& scope)
{
    if (scope.Level == Level::Root) {
        return QStringLiteral("My Folders");
    }
    QStringList names;
    // The path stops at the file folder level even when the scope lies deeper.
    const int deepest = std::min(depthOf(scope.Level), depthOf(Level::FileFolder));
    for (int depth = 1; depth <= deepest; ++depth) {
        names << pathName(scope, levelAt(depth));
    }
    return names.join(QLatin1Char('\\'));
}

QStringList resultColumns(SearchKind kind)
{
    static const QStringList all = {QStringLiteral("Folder Owner"),   QStringLiteral("File Cabinet"),
                                    QStringLiteral("Hanging Folder"), QStringLiteral("File Folder"),
                                    QStringLiteral("Document"),       QStringLiteral("Active?"),
                                    QStringLiteral("Doc. Date"),      QStringLiteral("Comments")};
    // Document kinds take all eight titles; the others take the first depthOf(found level) name
    // titles, matching the cells resultCells gives them.
    return all.first(isDocumentKind(kind) ? all.size() : depthOf(foundLevel(kind)));
}

QStringList resultCells(SearchKind kind, const RecordData& entry)
{
    QStringList cells;
    // For the eight document titles to line up, the name cells down to the document level plus the
    // three added below must come to eight.
    const int names = depthOf(foundLevel(kind));
    for (int depth = 1; depth <= names; ++depth) {
        cells << pathName(entry, levelAt(depth));
    }
    if (isDocumentKind(kind)) {
        cells << entry.Active_Document << entry.Document_Date.toString(kDateFormat) << entry.Comments;
    }
    return cells;
}

} // namespace dossaro::find_rules
