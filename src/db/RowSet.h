#pragma once

#include <QList>
#include <QStringList>
#include <QVariant>

namespace dossaro {

// A read-only snapshot of a query's rows, held in memory: later changes to the table do not show.
// Values: NULL as a null QVariant, integers as qlonglong, text as QString, dates as ISO text.
class RowSet
{
public:
    RowSet() = default;
    RowSet(QStringList columns, QList<QVariantList> rows);

    qsizetype recordCount() const { return m_rows.size(); }
    // A value of the first row, by column name (letter case ignored when no name matches exactly) or
    // 0-based index; null when there is no row or no such column.
    QVariant value(const QString& column) const;
    QVariant value(int column) const;
    const QStringList& columns() const { return m_columns; }
    const QList<QVariantList>& rows() const { return m_rows; }

private:
    QStringList m_columns;
    QList<QVariantList> m_rows;
};

} // namespace dossaro
