/*
 * Shows a file folder's documents in the explorer's list and keeps two texts about them, the
 * folder's path and the document count, each written both to a visible label and to a hidden label
 * made here. show clears the list, posts a wait text, reads the folder's documents and refills the
 * model, sorting again as last chosen. clear empties the same three things. Sorting stays off
 * until sortByColumn first runs; after that, every refill sorts the same way.
 */
#include "explorer/ExplorerDocuments.h"

#include "core/AppInfo.h"
#include "core/MessageService.h"
#include "core/WaitCursor.h"
#include "db/DatabaseAccess.h"
#include "db/RecordReads.h"
#include "explorer/DocumentList.h"
#include "ui/ExplorerIcons.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QTreeView>

namespace dossaro {

// The two hidden labels are parented to the window, which deletes them with itself; the other
// pointers are only borrowed and must outlive this object.
ExplorerDocuments::ExplorerDocuments(QWidget* window, QTreeView* list, DocumentListModel* model, QLabel* caption,
                                     QLabel* statusText)
    : m_list(list), m_model(model), m_caption(caption), m_statusText(statusText), m_lblMediaContent(new QLabel(window)),
      m_lblObjectCount(new QLabel(window))
{
    m_model->setIcon(explorerIcon(QStringLiteral("Document")));
    m_list->setModel(m_model);
    m_list->header()->setSectionsClickable(true);
    m_list->header()->setStretchLastSection(false);
    m_lblMediaContent->setObjectName(QStringLiteral("lblMediaContent"));
    m_lblObjectCount->setObjectName(QStringLiteral("lblObjectCount"));
    m_lblMediaContent->hide();
    m_lblObjectCount->hide();
}

bool ExplorerDocuments::show(const RecordData& folder)
{
    WaitCursor busy;
    m_model->clear();
    setMediaContent(QString());
    setObjectCount(QStringLiteral("Fetching the file folders for Hanging Folder: ") + folder.Hanging_Folder +
                   QStringLiteral(". Please wait..."));
    // Lets the cleared list and the wait text paint before the read blocks, without taking clicks
    // or keys in the meantime.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    EngineError error;
    QList<DocumentIdentity> documents;
    if (!readFolderDocuments(folder, &documents, &error)) {
        busy.release();
        // The list's own wording: the access error without the closing line of the other reads.
        showMessage(appTitle(), accessErrorText(error.description) + kCrLf, MessageIcon::Critical);
        setObjectCount(QString());
        return false;
    }
    // Taken before the list is moved into the rows. A count of 0 or 1 gives the singular, as in "0
    // document found."
    const qsizetype count = documents.size();
    m_model->setRows(documentRows(std::move(documents)));
    if (m_sorted) {
        m_model->sort(m_sortColumn, m_sortOrder);
    }
    setMediaContent(QStringLiteral("Contents of: ") + folder.Folder_Owner + QLatin1Char('\\') + folder.File_Cabinet +
                    QLatin1Char('\\') + folder.Hanging_Folder + QLatin1Char('\\') + folder.File_Folder);
    setObjectCount(QString::number(count) +
                   (count <= 1 ? QStringLiteral(" document found.") : QStringLiteral(" documents found.")));
    return true;
}

void ExplorerDocuments::clear()
{
    m_model->clear();
    setMediaContent(QString());
    setObjectCount(QString());
}

void ExplorerDocuments::sortByColumn(int column)
{
    // Every click turns the order round, a click on another column too; only the very first click
    // is forced to ascending below.
    m_sortOrder = m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    // The first click sorts ascending: the order starts out ascending and is toggled before use.
    if (!m_sorted) {
        m_sortOrder = Qt::AscendingOrder;
    }
    m_sortColumn = column;
    m_sorted = true;
    m_model->sort(m_sortColumn, m_sortOrder);
    m_list->header()->setSortIndicatorShown(true);
    m_list->header()->setSortIndicator(m_sortColumn, m_sortOrder);
}

void ExplorerDocuments::setMediaContent(const QString& text)
{
    m_lblMediaContent->setText(text);
    m_caption->setText(text);
}

void ExplorerDocuments::setObjectCount(const QString& text)
{
    m_lblObjectCount->setText(text);
    m_statusText->setText(text);
}

} // namespace dossaro
