#pragma once

#include "db/Level.h"
#include "db/PrintReads.h"
#include "db/RecordData.h"
#include "print/PrintKind.h"

#include <QString>
#include <QStringList>

#include <optional>

// The print window's rules that need no window: which kind a level prints by default, the label grid of each
// sheet, the record list's columns, the entry a listed row stands for and the start position typed by the user.
namespace dossaro::print_rules {

// The index report of the entry's contents: a folder owner's cabinets, a cabinet's hanging folders, a hanging
// folder's file folders; the document index for a file folder, a document and the root.
PrintKind reportKindFor(Level level);
// The labels of the entry's contents: cabinet, hanging folder, file folder or document labels.
PrintKind labelKindFor(Level level);
// The kind chosen on opening and on each tab change: the label kind on the labels tab, else the report kind.
PrintKind defaultKind(Level level, bool labelsTab);

// Rows and columns of labels on one sheet of a label kind; 0 x 0 for a report.
struct LabelGrid
{
    int rows = 0;
    int columns = 0;
};
LabelGrid labelGrid(PrintKind kind);

// The record list's column titles for a label kind; none for a report.
QStringList recordListColumns(PrintKind kind);
// The cells of one listed row, in column order ("mm/dd/yyyy" for the document's date).
QStringList recordListCells(PrintKind kind, const RecordRow& row);
// The entry a listed row stands for, at the level the kind prints (a document with its details for kind 0).
RecordData recordForRow(PrintKind kind, const RecordRow& row);

// Where printing starts on the first sheet, from the row and column texts: nothing unless both are whole
// numbers inside the kind's grid. Reports always start at 0, 0.
struct StartPosition
{
    int row = 0;
    int column = 0;
};
std::optional<StartPosition> startPosition(PrintKind kind, const QString& rowText, const QString& columnText);
// What the user is told when the start position is refused.
QString startPositionRefusal(PrintKind kind);

// Labels in the tree's order, whether all of them or a selection print: by cabinet, hanging folder, file folder and
// document, each name as the tree sorts it. Rows that compare equal keep their order.
void sortLabelsInTreeOrder(QList<RecordRow>& rows);

// The refusal when a label selection has nothing selected.
QString nothingSelectedText(PrintKind kind);
// The information shown before the preview opens.
QString previewNoticeText();

} // namespace dossaro::print_rules
