/*
 * Serves the find window's results list as a table: a search hands it either the found entries
 * themselves or, for document searches, only the rows' counters plus a reader that fetches entries
 * by counter. Every cell goes through builtEntry, which for counter rows looks in m_kept first,
 * then in the page cache m_built, and otherwise reads the 256-row page around the row through
 * build. entries reads a batch for the window's actions without touching the cache. setEntry and
 * setGreyed pin rows in m_kept, which the cache's dropping never touches, and readFailed goes out
 * at most once between one setResults or clear and the next.
 */
#include "find/FindResultsModel.h"

#include "core/EntryCode.h"
#include "find/FindRules.h"

#include <QBrush>
#include <QPalette>

#include <algorithm>

namespace dossaro {

namespace {

// The last of the document searches' columns.
constexpr int kCommentsColumn = 7;

} // namespace

// The code prefix is read once, here, and used for every Code cell after.
FindResultsModel::FindResultsModel(QObject* parent)
    : QAbstractTableModel(parent), m_codePrefix(entry_code::configuredPrefix())
{}

// Wraps whole entries in a FoundRows at the kind's found level and passes no reader.
void FindResultsModel::setResults(SearchKind kind, QList<RecordData> entries)
{
    FoundRows found;
    found.level = foundLevel(kind);
    found.entries = std::move(entries);
    setResults(kind, std::move(found), {});
}

void FindResultsModel::setResults(SearchKind kind, FoundRows found, RowReader reader)
{
    beginResetModel();
    m_kind = kind;
    // Code is always the last column; data and the window's width setup both find it at
    // columnCount() - 1.
    m_columns = find_rules::resultColumns(kind) << QStringLiteral("Code");
    m_found = std::move(found);
    m_reader = std::move(reader);
    // A new search starts with nothing cached, kept or greyed, and may report a failed read again.
    m_built.clear();
    m_kept.clear();
    m_greyed.clear();
    m_failed = false;
    endResetModel();
}

void FindResultsModel::clear()
{
    beginResetModel();
    // With no columns and no rows the view shows nothing; m_kind keeps the last search's kind.
    m_columns.clear();
    m_found = FoundRows{};
    m_reader = {};
    m_built.clear();
    m_kept.clear();
    m_greyed.clear();
    m_failed = false;
    endResetModel();
}

void FindResultsModel::build(const QList<int>& rows) const
{
    // The cache holds at most kPageRows * kKeptPages = 2048 entries and is dropped whole, not page
    // by page: with 1900 cached and a 256-row page asked for, 2156 > 2048 empties it before the
    // read.
    if (m_built.size() + rows.size() > kPageRows * kKeptPages) {
        m_built.clear();
    }
    QList<qint64> counters;
    for (const int row : rows) {
        if (!m_built.contains(row) && !m_kept.contains(row)) {
            counters << m_found.counters.at(row);
        }
    }
    // Every asked row is already cached or kept, so nothing is read.
    if (counters.isEmpty()) {
        return;
    }
    QHash<qint64, RecordData> read;
    EngineError error;
    // No reader, or a false return, counts as a failure; only the first failure since the last
    // setResults or clear raises the signal.
    if (!m_reader || !m_reader(counters, &read, &error)) {
        if (!m_failed) {
            m_failed = true;
            Q_EMIT const_cast<FindResultsModel*>(this)->readFailed(error);
        }
    }
    // Rows missing from the read, whether deleted since the search or lost to a failed read, are
    // cached as empty document-level entries, so they are not read again until the cache is
    // dropped.
    for (const int row : rows) {
        if (!m_kept.contains(row) && !m_built.contains(row)) {
            RecordData entry = read.value(m_found.counters.at(row));
            entry.Level = Level::Document;
            m_built.insert(row, std::move(entry));
        }
    }
}

const RecordData& FindResultsModel::builtEntry(int row) const
{
    // Rows given as whole entries need no reading.
    if (!m_found.byCounter) {
        return m_found.entries.at(row);
    }
    if (const auto kept = m_kept.constFind(row); kept != m_kept.cend()) {
        return *kept;
    }
    // Example: a request for row 600 reads rows 512 to 767, or up to the last row when fewer were
    // found.
    if (!m_built.contains(row)) {
        // The page the row is on: the view asks for its neighbours next.
        const int first = row - row % kPageRows;
        const int last = std::min<int>(first + kPageRows, static_cast<int>(m_found.counters.size()));
        QList<int> page;
        for (int at = first; at < last; ++at) {
            page << at;
        }
        build(page);
    }
    // The reference points into m_built and lasts only until the next build changes it; entry
    // copies it at once.
    return *m_built.constFind(row);
}

RecordData FindResultsModel::entry(int row) const
{
    return builtEntry(row);
}

QList<RecordData> FindResultsModel::entries(const QList<int>& rows) const
{
    QList<RecordData> entries;
    entries.reserve(rows.size());
    if (!m_found.byCounter) {
        for (const int row : rows) {
            entries << m_found.entries.at(row);
        }
        return entries;
    }
    // Reads into a local hash, not the cache, so acting on many selected rows does not push out
    // the pages the view is showing.
    QHash<qint64, RecordData> read;
    QList<qint64> counters;
    for (const int row : rows) {
        if (!m_kept.contains(row) && !m_built.contains(row)) {
            counters << m_found.counters.at(row);
        }
    }
    EngineError error;
    // The reader is still called after an earlier failure; only the signal is held back.
    if (!counters.isEmpty() && (!m_reader || !m_reader(counters, &read, &error)) && !m_failed) {
        m_failed = true;
        Q_EMIT const_cast<FindResultsModel*>(this)->readFailed(error);
    }
    // Kept rows win over cached ones, as in builtEntry, so a renamed or deleted row gives what the
    // window last set.
    for (const int row : rows) {
        if (const auto kept = m_kept.constFind(row); kept != m_kept.cend()) {
            entries << *kept;
        } else if (const auto built = m_built.constFind(row); built != m_built.cend()) {
            entries << *built;
        } else {
            RecordData entry = read.value(m_found.counters.at(row));
            entry.Level = Level::Document;
            entries << std::move(entry);
        }
    }
    return entries;
}

void FindResultsModel::setEntry(int row, const RecordData& entry)
{
    // A counter row's change goes to m_kept, which build never drops, so a later page read cannot
    // bring back the old entry.
    if (m_found.byCounter) {
        m_kept.insert(row, entry);
    } else {
        m_found.entries[row] = entry;
    }
    Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void FindResultsModel::setGreyed(int row, const RecordData& shown)
{
    if (m_found.byCounter) {
        // Its row is gone: there is nothing left to read.
        m_kept.insert(row, shown);
    }
    // Greyed rows are drawn in the palette's disabled text colour through ForegroundRole.
    m_greyed.insert(row);
    Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
}

int FindResultsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_found.size());
}

int FindResultsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant FindResultsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_found.size()) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole: {
        // The last column; an entry without a positive code shows an empty cell.
        if (index.column() == m_columns.size() - 1) {
            const qint64 code = builtEntry(index.row()).Entry_Code;
            return code > 0 ? entry_code::format(code, m_codePrefix) : QString();
        }
        QString text = find_rules::resultCells(m_kind, builtEntry(index.row())).value(index.column());
        // Column 7 is Comments only for document kinds, which show all eight titles; "\r\n" is
        // replaced before a lone '\n' so one Windows line break becomes one blank, not two.
        if (index.column() == kCommentsColumn && find_rules::isDocumentKind(m_kind)) {
            // As in the explorer list: a comment's line breaks would make the row tall; one line, joined by blanks.
            text.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
        }
        return text;
    }
    // The full comment, with its line breaks, is the tooltip of the flattened cell.
    case Qt::ToolTipRole:
        return index.column() == kCommentsColumn && find_rules::isDocumentKind(m_kind)
                   ? QVariant(builtEntry(index.row()).Comments)
                   : QVariant();
    case Qt::DecorationRole:
        return index.column() == 0 ? QVariant(m_icon) : QVariant();
    case Qt::ForegroundRole:
        return m_greyed.contains(index.row()) ? QVariant(QPalette().brush(QPalette::Disabled, QPalette::Text))
                                              : QVariant();
    default:
        return {};
    }
}

QVariant FindResultsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        // value gives an empty string for a section past the titles.
        return m_columns.value(section);
    }
    return {};
}

Qt::ItemFlags FindResultsModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace dossaro
