#pragma once

#include "db/PrintReads.h"
#include "print/PrintKind.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QList>
#include <QStringList>

// The print window's record list: the rows read for one label kind, in the columns of that kind.
namespace dossaro {

class PrintRecordList : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit PrintRecordList(QObject* parent = nullptr);

    // Replaces the columns and the rows; a report kind has neither.
    void reset(PrintKind kind, QList<RecordRow> rows);
    void clear();
    void setRowIcon(const QIcon& icon) { m_icon = icon; }

    PrintKind kind() const { return m_kind; }
    const RecordRow& rowAt(int row) const { return m_rows.at(row); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    PrintKind m_kind = PrintKind::DocumentLabel;
    QStringList m_columns;
    QList<RecordRow> m_rows;
    QIcon m_icon;
};

} // namespace dossaro
