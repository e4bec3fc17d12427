#include "find/FindResultsModel.h"

#include "core/EntryCode.h"
#include "find/FindRules.h"

#include <QBrush>
#include <QPalette>

namespace dossaro {

namespace {

// The last of the document searches' columns.
constexpr int kCommentsColumn = 7;

} // namespace

FindResultsModel::FindResultsModel(QObject* parent)
    : QAbstractTableModel(parent), m_codePrefix(entry_code::configuredPrefix())
{}

void FindResultsModel::setResults(SearchKind kind, QList<RecordData> entries)
{
    beginResetModel();
    m_kind = kind;
    m_columns = find_rules::resultColumns(kind) << QStringLiteral("Code");
    m_entries = std::move(entries);
    m_greyed = QList<bool>(m_entries.size(), false);
    endResetModel();
}

void FindResultsModel::clear()
{
    beginResetModel();
    m_columns.clear();
    m_entries.clear();
    m_greyed.clear();
    endResetModel();
}

void FindResultsModel::setEntry(int row, const RecordData& entry)
{
    m_entries[row] = entry;
    Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void FindResultsModel::setGreyed(int row)
{
    m_greyed[row] = true;
    Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
}

int FindResultsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
}

int FindResultsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant FindResultsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size()) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole: {
        if (index.column() == m_columns.size() - 1) {
            const qint64 code = m_entries.at(index.row()).Entry_Code;
            return code > 0 ? entry_code::format(code, m_codePrefix) : QString();
        }
        QString text = find_rules::resultCells(m_kind, m_entries.at(index.row())).value(index.column());
        if (index.column() == kCommentsColumn && find_rules::isDocumentKind(m_kind)) {
            // As in the explorer list: a comment's line breaks would make the row tall; one line, joined by blanks.
            text.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
        }
        return text;
    }
    case Qt::ToolTipRole:
        return index.column() == kCommentsColumn && find_rules::isDocumentKind(m_kind)
                   ? QVariant(m_entries.at(index.row()).Comments)
                   : QVariant();
    case Qt::DecorationRole:
        return index.column() == 0 ? QVariant(m_icon) : QVariant();
    case Qt::ForegroundRole:
        return m_greyed.at(index.row()) ? QVariant(QPalette().brush(QPalette::Disabled, QPalette::Text)) : QVariant();
    default:
        return {};
    }
}

QVariant FindResultsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        return m_columns.value(section);
    }
    return {};
}

Qt::ItemFlags FindResultsModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace dossaro
