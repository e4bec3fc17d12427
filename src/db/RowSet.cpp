/*
 * Answers lookups into the first row of a held result. A name lookup tries an exact match, then a
 * case-insensitive scan, and hands the found position to the index lookup, which returns null when
 * there is no row or no such column.
 */
#include "db/RowSet.h"

#include <utility>

namespace dossaro {

RowSet::RowSet(QStringList columns, QList<QVariantList> rows) : m_columns(std::move(columns)), m_rows(std::move(rows))
{}

QVariant RowSet::value(const QString& column) const
{
    const qsizetype index = m_columns.indexOf(column, 0);
    if (index < 0) {
        for (qsizetype i = 0; i < m_columns.size(); ++i) {
            // Only reached when no name matches exactly; the first name that matches without
            // regard to case wins.
            if (m_columns[i].compare(column, Qt::CaseInsensitive) == 0) {
                return value(static_cast<int>(i));
            }
        }
        return {};
    }
    return value(static_cast<int>(index));
}

QVariant RowSet::value(int column) const
{
    if (m_rows.isEmpty() || column < 0 || column >= m_rows.first().size()) {
        return {};
    }
    return m_rows.first()[column];
}

} // namespace dossaro
