#pragma once

#include "db/EntryPath.h"
#include "ui/EntryDrag.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QIcon>
#include <QList>

namespace dossaro {

// One document of a file folder as the explorer list shows it: the document as stored, and its date's text.
struct DocumentRow
{
    DocumentIdentity document;
    QString shownDate;    // "MM/dd/yyyy"
    bool ghosted = false; // shown dimmed: the document of a pending Cut
};

// The list's rows of a file folder's documents, in the same order.
QList<DocumentRow> documentRows(QList<DocumentIdentity> documents);

// The explorer list: "Document", "Active?", "Doc. Date", "Comments", "Code". Sorting compares the shown texts,
// so dates sort as their "mm/dd/yyyy" text; codes sort by their number. A ghosted row is shown in the dimmed text
// colour. Its documents can be dragged (the copy effect only); the drag carries their names and the window's drag
// token.
class DocumentListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit DocumentListModel(QObject* parent = nullptr);

    void setRows(QList<DocumentRow> rows);
    void clear() { setRows({}); }
    const DocumentRow& rowAt(int row) const { return m_rows[row]; }
    void setIcon(const QIcon& icon) { m_icon = icon; }
    void setGhosted(int row, bool ghosted);
    void clearGhosts();
    void setDragToken(const QByteArray& token) { m_dragToken = token; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

    static QStringList columnTitles();
    static constexpr int kCodeColumn = 4;
    // What the codes are shown with (core/EntryCode.h); the configured prefix unless set.
    void setCodePrefix(const QString& prefix) { m_codePrefix = prefix; }

private:
    QList<DocumentRow> m_rows;
    QIcon m_icon;
    QByteArray m_dragToken;
    QString m_codePrefix;
};

} // namespace dossaro
