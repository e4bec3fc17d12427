/*
 * Table model behind the print window's record list. reset takes the kind's columns and either
 * ready-made rows or a list of counters with a reader. In the second case builtRow reads the
 * 256-row page around a requested row in one reader call and keeps it in m_built. data, rowAt and
 * headerData serve the view from these rows, while rowsAt reads a selection at once without
 * keeping it. The first failed read emits readFailed, and that happens again only after the next
 * reset or clear.
 */
#include "print/PrintRecordList.h"

#include "print/PrintRules.h"

#include <algorithm>

namespace dossaro {

PrintRecordList::PrintRecordList(QObject* parent) : QAbstractTableModel(parent) {}

// Ready-made rows are wrapped in a PrintListRows with no reader.
void PrintRecordList::reset(PrintKind kind, QList<RecordRow> rows)
{
    PrintListRows list;
    list.rows = std::move(rows);
    reset(kind, std::move(list), {});
}

void PrintRecordList::reset(PrintKind kind, PrintListRows rows, RowReader reader)
{
    beginResetModel();
    m_kind = kind;
    m_columns = print_rules::recordListColumns(kind);
    // A report kind has no columns, so its rows are dropped and the list stays empty.
    m_rows = m_columns.isEmpty() ? PrintListRows{} : std::move(rows);
    m_reader = std::move(reader);
    // The kept rows and the failure flag belong to the previous list and would otherwise show
    // through or silence its reads.
    m_built.clear();
    m_failed = false;
    endResetModel();
}

void PrintRecordList::clear()
{
    beginResetModel();
    m_columns.clear();
    m_rows = PrintListRows{};
    m_reader = {};
    m_built.clear();
    m_failed = false;
    endResetModel();
}

void PrintRecordList::reportFailure(const EngineError& error) const
{
    // The const_cast lets const getters, which read through the mutable cache, emit the signal.
    if (!m_failed) {
        m_failed = true;
        Q_EMIT const_cast<PrintRecordList*>(this)->readFailed(error);
    }
}

const RecordRow& PrintRecordList::builtRow(int row) const
{
    if (!m_rows.byCounter) {
        return m_rows.rows.at(row);
    }
    if (const auto built = m_built.constFind(row); built != m_built.cend()) {
        return *built;
    }
    // The page the row is on: the view asks for its neighbours next.
    const int first = row - row % kPageRows;
    const int last = std::min<int>(first + kPageRows, static_cast<int>(m_rows.counters.size()));
    // Rows already kept are counted again here, so the cache may be cleared slightly early, but it
    // never exceeds 256 x 8 = 2048 rows.
    if (m_built.size() + (last - first) > kPageRows * kKeptPages) {
        m_built.clear();
    }
    QList<qint64> counters;
    for (int at = first; at < last; ++at) {
        if (!m_built.contains(at)) {
            counters << m_rows.counters.at(at);
        }
    }
    QHash<qint64, RecordRow> read;
    EngineError error;
    // With no reader, or on a failed read, the page's rows are still kept below, as empty rows, so
    // they are not read again until evicted. A counter missing from the result, such as a row
    // deleted since listing, also becomes an empty row.
    if (!m_reader || !m_reader(counters, &read, &error)) {
        reportFailure(error);
    }
    for (int at = first; at < last; ++at) {
        if (!m_built.contains(at)) {
            m_built.insert(at, read.value(m_rows.counters.at(at)));
        }
    }
    // The requested row lies in [first, last), so this lookup always finds it.
    return *m_built.constFind(row);
}

RecordRow PrintRecordList::rowAt(int row) const
{
    return builtRow(row);
}

QList<RecordRow> PrintRecordList::rowsAt(const QList<int>& rows) const
{
    QList<RecordRow> found;
    found.reserve(rows.size());
    if (!m_rows.byCounter) {
        for (const int row : rows) {
            found << m_rows.rows.at(row);
        }
        return found;
    }
    QList<qint64> counters;
    // Only rows not already kept are read, in a single reader call. Unlike builtRow, nothing read
    // here is added to the cache.
    for (const int row : rows) {
        if (!m_built.contains(row)) {
            counters << m_rows.counters.at(row);
        }
    }
    QHash<qint64, RecordRow> read;
    EngineError error;
    // When every requested row is already kept, the reader is not called at all.
    if (!counters.isEmpty() && (!m_reader || !m_reader(counters, &read, &error))) {
        reportFailure(error);
    }
    for (const int row : rows) {
        const auto built = m_built.constFind(row);
        // A kept row wins; otherwise the row just read, or an empty row when it was not returned.
        found << (built != m_built.cend() ? *built : read.value(m_rows.counters.at(row)));
    }
    return found;
}

int PrintRecordList::rowCount(const QModelIndex& parent) const
{
    // A flat table: any valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int PrintRecordList::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant PrintRecordList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_columns.size()) {
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        // The tooltip repeats the cell text. value() gives an empty cell for a column past the
        // row's cells.
        return print_rules::recordListCells(m_kind, builtRow(index.row())).value(index.column());
    }
    if (role == Qt::DecorationRole && index.column() == 0) {
        return m_icon;
    }
    return {};
}

QVariant PrintRecordList::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        // value() gives an empty title for a section outside the columns.
        return m_columns.value(section);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace dossaro
