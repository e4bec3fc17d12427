#pragma once

#include "db/PrintReads.h"
#include "print/PrintKind.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QStringList>

#include <functional>

// The print window's record list: the rows read for one label kind, in the columns of that kind.
//
// A list kept by its rows' numbers reads the rows when they are asked for, a page at a time, and keeps a few pages,
// so that an owner of a hundred thousand documents lists them for little more than their numbers.
namespace dossaro {

class PrintRecordList : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit PrintRecordList(QObject* parent = nullptr);

    // Reads the rows of a list's numbers; false on a failed read.
    using RowReader =
        std::function<bool(const QList<qint64>& counters, QHash<qint64, RecordRow>* rows, EngineError* error)>;

    // Replaces the columns and the rows; a report kind has neither.
    void reset(PrintKind kind, QList<RecordRow> rows);
    void reset(PrintKind kind, PrintListRows rows, RowReader reader);
    void clear();
    void setRowIcon(const QIcon& icon) { m_icon = icon; }

    PrintKind kind() const { return m_kind; }
    // A row; one deleted since the list was read, or that could not be read, is empty.
    RecordRow rowAt(int row) const;
    // The rows at `rows`, read at once.
    QList<RecordRow> rowsAt(const QList<int>& rows) const;
    // The rows read and kept, for a list kept by its numbers.
    qsizetype builtRows() const { return m_built.size(); }

    static constexpr int kPageRows = 256;
    static constexpr int kKeptPages = 8;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

Q_SIGNALS:
    // A read of rows failed; once for a list.
    void readFailed(const dossaro::EngineError& error);

private:
    const RecordRow& builtRow(int row) const;
    void reportFailure(const EngineError& error) const;

    PrintKind m_kind = PrintKind::DocumentLabel;
    QStringList m_columns;
    PrintListRows m_rows;
    RowReader m_reader;
    mutable QHash<int, RecordRow> m_built;
    mutable bool m_failed = false;
    QIcon m_icon;
};

} // namespace dossaro
