#pragma once

#include "db/FindReads.h"
#include "db/RecordData.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QList>

namespace dossaro {

// The rows of the last search, one found entry each, with the columns of its search type and last the entry's code
// ("Code"). A row whose entry
// was deleted stays, greyed, until the next search replaces the rows.
class FindResultsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit FindResultsModel(QObject* parent = nullptr);

    void setRowIcon(const QIcon& icon) { m_icon = icon; }
    void setResults(SearchKind kind, QList<RecordData> entries);
    void clear();

    SearchKind kind() const { return m_kind; }
    const RecordData& entry(int row) const { return m_entries.at(row); }
    void setEntry(int row, const RecordData& entry);
    bool isGreyed(int row) const { return m_greyed.at(row); }
    void setGreyed(int row);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    SearchKind m_kind = SearchKind::Document;
    QStringList m_columns;
    QList<RecordData> m_entries;
    QList<bool> m_greyed;
    QIcon m_icon;
    QString m_codePrefix;
};

} // namespace dossaro
