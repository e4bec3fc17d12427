#pragma once

#include "db/FindReads.h"
#include "db/RecordData.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QSet>

#include <functional>

namespace dossaro {

// The rows of the last search, one found entry each, with the columns of its search type and last the entry's code
// ("Code"). A row whose entry
// was deleted stays, greyed, until the next search replaces the rows.
//
// A document search keeps only its rows' numbers: the entries are read when asked for, a page at a time, and a few
// pages of them kept, so that a search finding a third of a million documents costs little more than their numbers.
// Rows changed or greyed in the window keep their entries until the next search.
class FindResultsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit FindResultsModel(QObject* parent = nullptr);

    void setRowIcon(const QIcon& icon) { m_icon = icon; }
    // Reads the entries of document rows by their numbers; false on a failed read.
    using RowReader =
        std::function<bool(const QList<qint64>& counters, QHash<qint64, RecordData>* entries, EngineError* error)>;

    void setResults(SearchKind kind, QList<RecordData> entries);
    void setResults(SearchKind kind, FoundRows found, RowReader reader);
    void clear();

    SearchKind kind() const { return m_kind; }
    // A row's entry; a document deleted since the search, and one that could not be read, is empty.
    RecordData entry(int row) const;
    // The entries of the rows, read at once.
    QList<RecordData> entries(const QList<int>& rows) const;
    void setEntry(int row, const RecordData& entry);
    bool isGreyed(int row) const { return m_greyed.contains(row); }
    // The row of an entry deleted, which keeps showing it as `shown`.
    void setGreyed(int row, const RecordData& shown);
    // The entries read and kept, for rows kept by their numbers.
    qsizetype builtRows() const { return m_built.size(); }

    static constexpr int kPageRows = 256;
    static constexpr int kKeptPages = 8;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

Q_SIGNALS:
    // A read of rows failed; once for a search.
    void readFailed(const dossaro::EngineError& error);

private:
    // Reads the entries of `rows` not kept yet, dropping the pages kept before when they would be too many.
    void build(const QList<int>& rows) const;
    const RecordData& builtEntry(int row) const;

    SearchKind m_kind = SearchKind::Document;
    QStringList m_columns;
    FoundRows m_found;
    RowReader m_reader;
    mutable QHash<int, RecordData> m_built;
    // Rows the window changed or greyed: kept as they are until the next search.
    QHash<int, RecordData> m_kept;
    mutable bool m_failed = false;
    QSet<int> m_greyed;
    QIcon m_icon;
    QString m_codePrefix;
};

} // namespace dossaro
