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

    void moveFirst() { m_position = 0; }
    void moveLast() { m_position = m_rows.isEmpty() ? 0 : m_rows.size() - 1; }
    void moveNext() { ++m_position; }
    bool eof() const { return m_position >= m_rows.size(); }
    qsizetype recordCount() const { return m_rows.size(); }
    QVariant value(const QString& column) const;
    QVariant value(int column) const;
    const QStringList& columns() const { return m_columns; }
    const QList<QVariantList>& rows() const { return m_rows; }
    void close();

private:
    QStringList m_columns;
    QList<QVariantList> m_rows;
    qsizetype m_position = 0;
};

} // namespace dossaro
