#include "print/PrintRecordList.h"

#include "print/PrintRules.h"

namespace dossaro {

PrintRecordList::PrintRecordList(QObject* parent) : QAbstractTableModel(parent) {}

void PrintRecordList::reset(PrintKind kind, QList<RecordRow> rows)
{
    beginResetModel();
    m_kind = kind;
    m_columns = print_rules::recordListColumns(kind);
    m_rows = m_columns.isEmpty() ? QList<RecordRow>{} : std::move(rows);
    endResetModel();
}

void PrintRecordList::clear()
{
    beginResetModel();
    m_columns.clear();
    m_rows.clear();
    endResetModel();
}

int PrintRecordList::rowCount(const QModelIndex& parent) const
{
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
        return print_rules::recordListCells(m_kind, m_rows[index.row()]).value(index.column());
    }
    if (role == Qt::DecorationRole && index.column() == 0) {
        return m_icon;
    }
    return {};
}

QVariant PrintRecordList::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        return m_columns.value(section);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace dossaro
