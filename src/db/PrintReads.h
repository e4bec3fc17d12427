#pragma once

#include "db/Database.h"
#include "db/EngineError.h"
#include "db/EntryPath.h"
#include "db/RecordData.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

// The rows the print window lists and prints. Kinds are the print window's output kinds: 0 document labels,
// 1 file folder labels, 2 hanging folder labels, 3 file cabinet labels, 4 to 7 the cabinet, hanging folder,
// file folder and document index reports. Names come back decoded; a column the kind does not select stays
// empty. A failed read answers false with the engine's error and shows nothing.
namespace dossaro {

// The print window's record list for a label kind (0 to 3): the distinct rows one level below `entry` (every
// row of the table for the root or a document), in the order the table gives them.
bool readPrintRecordList(const RecordData& entry, int kind, QList<RecordRow>* rows, EngineError* error);
bool readPrintRecordList(Database& db, const RecordData& entry, int kind, QList<RecordRow>* rows, EngineError* error);

// The record list kept small: on the file the document labels' list keeps the number (Counter) of each row, in
// readPrintRecordList's order, and its rows are read when they are shown (readRecordListRows); the folder kinds, whose
// rows are few, and a server keep their rows.
struct PrintListRows
{
    // Whether the rows are kept by their numbers (counters) rather than as rows.
    bool byCounter = false;
    QList<qint64> counters;
    QList<RecordRow> rows;

    qsizetype size() const { return byCounter ? counters.size() : rows.size(); }
};

// readPrintRecordList without building the rows of the document labels' list.
bool readPrintListRows(Database& db, const RecordData& entry, int kind, PrintListRows* list, EngineError* error);
bool readPrintListRows(const RecordData& entry, int kind, PrintListRows* list, EngineError* error);

// The rows of the document labels' list by their numbers, each as readPrintRecordList gives it; a row deleted since
// is missing.
bool readRecordListRows(Database& db, const QList<qint64>& counters, QHash<qint64, RecordRow>* rows,
                        EngineError* error);
bool readRecordListRows(const QList<qint64>& counters, QHash<qint64, RecordRow>* rows, EngineError* error);

// NeedsLabel: the entries below `entry` added, renamed or moved since their label last printed.
enum class PrintRange { All, Marked, NeedsLabel };

// The rows of one printed output: for a label kind (0 to 3) the distinct labels below `entry` (All), the
// marked rows (Marked) or those needing a label (NeedsLabel); for a report kind (4 to 7) the report's rows under
// `entry`, ordered as the report groups them (`range` is ignored).
bool readPrintRows(int kind, PrintRange range, const RecordData& entry, QList<RecordRow>* rows, EngineError* error);
bool readPrintRows(Database& db, int kind, PrintRange range, const RecordData& entry, QList<RecordRow>* rows,
                   EngineError* error);

// After labels of a label kind printed well: the entries of `rows` no longer need a label. `range` and `entry` are
// those the rows were read with (a marked row is found by its mark, which the print window keeps while its
// preview is open). Inside the caller's transaction, if any.
bool clearNeedsLabel(Database& db, int kind, PrintRange range, const RecordData& entry, const QList<RecordRow>& rows,
                     EngineError* error);

} // namespace dossaro
