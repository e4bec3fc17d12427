#pragma once

#include <Qt>

class QLabel;
class QString;
class QTreeView;
class QWidget;

namespace dossaro {

class DocumentListModel;
struct RecordData;

// The explorer's list of the selected file folder's documents and the two texts that describe it: the folder's
// path above the list ("Contents of: ...") and the count in the status bar, each copied into a hidden label of the
// old form's name (lblMediaContent, lblObjectCount). It owns the list's sort: none until a column is clicked, then
// the clicked column, ascending first, each click turning the order round, kept across refills.
class ExplorerDocuments
{
public:
    ExplorerDocuments(QWidget* window, QTreeView* list, DocumentListModel* model, QLabel* caption, QLabel* statusText);

    // Fills the list with the folder's documents, in the sort last chosen. False, with the reason shown and the list
    // left empty, when they cannot be read.
    bool show(const RecordData& folder);
    // Empties the list and both texts.
    void clear();
    // The status bar's text, for a wait longer than the list's.
    void setObjectCount(const QString& text);
    // A click on the list's column header.
    void sortByColumn(int column);

private:
    void setMediaContent(const QString& text);

    QTreeView* m_list;
    DocumentListModel* m_model;
    QLabel* m_caption;
    QLabel* m_statusText;
    QLabel* m_lblMediaContent;
    QLabel* m_lblObjectCount;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    int m_sortColumn = 0;
    bool m_sorted = false;
};

} // namespace dossaro
