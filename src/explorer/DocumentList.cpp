/*
 * Turns a file folder's documents into rows and shows them as the explorer list's five-column
 * table. documentRows formats each date once, and setRows swaps the rows in with a model reset.
 * data and sort both read a cell through shownText, so sorting follows what is shown, except the
 * code column, which sorts by number. Ghosting changes one row's text colour without a reset, and
 * mimeData turns the selected rows into a drag of their names.
 */
#include "explorer/DocumentList.h"

#include "core/EntryCode.h"
#include "db/TextMatching.h"

#include <QMimeData>
#include <QPalette>

#include <algorithm>
#include <vector>

namespace dossaro {

namespace {

// The text of one cell. A code of zero or less shows as empty, so such a document looks uncoded,
// and a column past the code column gives empty text.
QString shownText(const DocumentRow& row, int column, const QString& codePrefix)
{
    switch (column) {
    case 0:
        return row.document.name;
    case 1:
        return row.document.active;
    case 2:
        return row.shownDate;
    case 3:
        return row.document.comments;
    case DocumentListModel::kCodeColumn:
        return row.document.code > 0 ? entry_code::format(row.document.code, codePrefix) : QString();
    default:
        return {};
    }
}

} // namespace

// Takes the list by value and moves each document into its row. An invalid date becomes empty text
// rather than a formatted one.
QList<DocumentRow> documentRows(QList<DocumentIdentity> documents)
{
    QList<DocumentRow> rows;
    rows.reserve(documents.size());
    for (DocumentIdentity& document : documents) {
        QString date = document.date.isValid() ? document.date.toString(QStringLiteral("MM/dd/yyyy")) : QString();
        rows.append(DocumentRow{std::move(document), std::move(date)});
    }
    return rows;
}

// The prefix is read once here, so a later change to the configured prefix reaches the list only
// through setCodePrefix.
DocumentListModel::DocumentListModel(QObject* parent)
    : QAbstractTableModel(parent), m_codePrefix(entry_code::configuredPrefix())
{}

QStringList DocumentListModel::columnTitles()
{
    return {QStringLiteral("Document"), QStringLiteral("Active?"), QStringLiteral("Doc. Date"),
            QStringLiteral("Comments"), QStringLiteral("Code")};
}

void DocumentListModel::setRows(QList<DocumentRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int DocumentListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int DocumentListModel::columnCount(const QModelIndex& parent) const
{
    // Five, matching columnTitles. The list is flat, so a valid parent has no rows or columns.
    return parent.isValid() ? 0 : 5;
}

QVariant DocumentListModel::data(const QModelIndex& index, int role) const
{
    // A stale index past the last row gives no data rather than reading out of range.
    if (!index.isValid() || index.row() >= m_rows.size()) {
        return {};
    }
    const DocumentRow& row = m_rows[index.row()];
    if (role == Qt::DisplayRole) {
        QString text = shownText(row, index.column(), m_codePrefix);
        if (index.column() == 3) {
            // A comment's line breaks would make the row tall; the list shows one line.
            text.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
        }
        return text;
    }
    // The tooltip keeps the line breaks that the cell's text replaced with spaces.
    if (role == Qt::ToolTipRole && index.column() == 3) {
        return row.document.comments;
    }
    if (role == Qt::DecorationRole && index.column() == 0) {
        return m_icon;
    }
    if (role == Qt::ForegroundRole && row.ghosted) {
        return QPalette().brush(QPalette::Disabled, QPalette::Text);
    }
    return {};
}

// An out-of-range row or a call that changes nothing does no work. Otherwise only the foreground
// role of the whole row is reported changed, so views repaint its colour without reloading.
void DocumentListModel::setGhosted(int row, bool ghosted)
{
    if (row < 0 || row >= m_rows.size() || m_rows[row].ghosted == ghosted) {
        return;
    }
    m_rows[row].ghosted = ghosted;
    Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1), {Qt::ForegroundRole});
}

void DocumentListModel::clearGhosts()
{
    for (int row = 0; row < m_rows.size(); ++row) {
        setGhosted(row, false);
    }
}

Qt::ItemFlags DocumentListModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid()) {
        flags |= Qt::ItemIsDragEnabled;
    }
    return flags;
}

QStringList DocumentListModel::mimeTypes() const
{
    return {entry_drag::kFormat};
}

// Indexes come one per selected cell, so a five-column row appears five times and is kept once.
// For example, rows 3 and 1 selected give ten indexes and the names of rows 1 then 3, joined by a
// newline. With no valid row, no drag data is made.
QMimeData* DocumentListModel::mimeData(const QModelIndexList& indexes) const
{
    QList<int> rows;
    for (const QModelIndex& index : indexes) {
        if (index.isValid() && index.row() < m_rows.size() && !rows.contains(index.row())) {
            rows << index.row();
        }
    }
    if (rows.isEmpty()) {
        return nullptr;
    }
    std::sort(rows.begin(), rows.end());
    QStringList names;
    for (int row : std::as_const(rows)) {
        names << m_rows[row].document.name;
    }
    auto* data = new QMimeData;
    entry_drag::write(data, entry_drag::Origin::List, m_dragToken, names.join(QLatin1Char('\n')));
    return data;
}

QVariant DocumentListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        return columnTitles().value(section);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

// The permutation is sorted stably, so rows that compare equal keep their current order in either
// direction. For example, a permutation of [2,0,1] gives newRowOf[2]=0, newRowOf[0]=1 and
// newRowOf[1]=2, which moves each persistent index from its old row to its new one.
void DocumentListModel::sort(int column, Qt::SortOrder order)
{
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> permutation(static_cast<size_t>(m_rows.size()));
    for (size_t i = 0; i < permutation.size(); ++i) {
        permutation[i] = static_cast<int>(i);
    }
    std::stable_sort(permutation.begin(), permutation.end(), [&](int a, int b) {
        // The code comparison yields -1, 0 or 1, like compareNames, so the one test below serves
        // both.
        const int c = column == kCodeColumn ? (m_rows[a].document.code > m_rows[b].document.code) -
                                                  (m_rows[a].document.code < m_rows[b].document.code)
                                            : compareNames(shownText(m_rows[a], column, m_codePrefix),
                                                           shownText(m_rows[b], column, m_codePrefix));
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    QList<DocumentRow> sorted;
    std::vector<int> newRowOf(permutation.size());
    for (size_t i = 0; i < permutation.size(); ++i) {
        sorted << m_rows[permutation[i]];
        newRowOf[static_cast<size_t>(permutation[i])] = static_cast<int>(i);
    }
    m_rows = std::move(sorted);
    // Selected and current items stay on their documents.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    for (const QModelIndex& index : before) {
        after << this->index(newRowOf[static_cast<size_t>(index.row())], index.column());
    }
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

} // namespace dossaro
