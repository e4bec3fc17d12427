// The explorer's moves: Copy, Cut and Paste of one entry through the window's own clipboard (its rows marked in
// the table), and drag and drop of entries onto the tree's nodes, with the tree scrolling while a drag lingers
// near its top or bottom edge. The rules live in EntryClipboard; the row work in one record operation each.

#include "explorer/DatabaseExplorer.h"
#include "ui_DatabaseExplorer.h"

#include "core/MessageService.h"
#include "core/WaitCursor.h"
#include "db/RecordOperations.h"
#include "db/RecordReads.h"
#include "explorer/DocumentList.h"
#include "explorer/Twips.h"
#include "ui/TreeModelAdapter.h"

#include <QDropEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTimer>
#include <QUuid>

#include <algorithm>

namespace dossaro {

namespace {

MessageAnswer ask(const Message& message)
{
    return showMessage(message.title, message.text, message.icon, message.buttons);
}

} // namespace

void DatabaseExplorer::connectMoves()
{
    for (QAction* working : {m_ui->mnuCopy, m_ui->mnuCut, m_ui->mnuPaste}) {
        m_working.insert(working);
    }
    connect(m_ui->mnuCopy, &QAction::triggered, this, &DatabaseExplorer::mnuCopy_Click);
    connect(m_ui->mnuCut, &QAction::triggered, this, &DatabaseExplorer::mnuCut_Click);
    connect(m_ui->mnuPaste, &QAction::triggered, this, &DatabaseExplorer::mnuPaste_Click);

    m_dragToken = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    m_treeModel->setDragToken(m_dragToken);
    m_listModel->setDragToken(m_dragToken);
    m_treeModel->setDropFilter(
        [this](entry_drag::Origin origin, const TreeNode* target) { return canDropOnto(origin, target); });
    connect(m_treeModel, &TreeModelAdapter::dropped, this, [this](TreeNode* target, entry_drag::Origin origin) {
        // Handled once the drag has ended: the question is not asked from inside the drop.
        QMetaObject::invokeMethod(
            this,
            [this, key = target->key, origin, modifiers = m_dropModifiers] { tv1_OLEDragDrop(key, origin, modifiers); },
            Qt::QueuedConnection);
    });
    QTreeView* tree = m_ui->tv1;
    tree->setDragEnabled(true);
    tree->setAcceptDrops(true);
    tree->setDragDropMode(QAbstractItemView::DragDrop);
    // Onto a node, never between two.
    tree->setDragDropOverwriteMode(true);
    tree->setDropIndicatorShown(true);
    // The window's own zones scroll the tree during a drag.
    tree->setAutoScrollMargin(0);
    m_ui->ListView1->setDragEnabled(true);
    m_ui->ListView1->setDragDropMode(QAbstractItemView::DragOnly);
    m_tmrTreeScroll->setInterval(kScrollIntervalMs);
    connect(m_tmrTreeScroll, &QTimer::timeout, this, &DatabaseExplorer::TmrTreeScroll_Timer);
}

QList<RecordData> DatabaseExplorer::selectedDocuments() const
{
    const TreeNode* node = m_nodes.selectedNode();
    QList<int> rows;
    for (const QModelIndex& index : m_ui->ListView1->selectionModel()->selectedRows()) {
        if (index.row() < m_listModel->rowCount()) {
            rows << index.row();
        }
    }
    if (!node || rows.isEmpty()) {
        return {};
    }
    std::sort(rows.begin(), rows.end());
    RecordData folder;
    GetNodePath(node, &folder);
    QList<RecordData> documents;
    for (int row : std::as_const(rows)) {
        const DocumentRow& shown = m_listModel->rowAt(row);
        RecordData document = folder;
        document.Level = Level::Document;
        document.Document = shown.document;
        document.Active_Document = shown.active;
        document.Document_Date = shown.storedDate;
        document.storedDateText = shown.storedDateText;
        document.Comments = shown.comments;
        documents << document;
    }
    return documents;
}

bool DatabaseExplorer::MarkRecords(bool copy)
{
    WaitCursor busy;
    RecordData entry;
    if (isTreeActive()) {
        GetNodePath(m_nodes.selectedNode(), &entry);
    } else if (const QList<RecordData> documents = selectedDocuments(); !documents.isEmpty()) {
        entry = documents.first();
    }
    if (!EntryClipboard::canTake(entry)) {
        return false;
    }
    m_listModel->clearGhosts();
    if (!UnmarkAllEntries() || !MarkEntry(entry, true)) {
        m_clipboard.clear();
        return false;
    }
    m_clipboard.take(entry, copy);
    return true;
}

void DatabaseExplorer::mnuCopy_Click()
{
    takeOntoClipboard(true);
}

void DatabaseExplorer::mnuCut_Click()
{
    if (takeOntoClipboard(false) && m_clipboard.entry().Level == Level::Document) {
        ghostCutDocument(m_clipboard.entry());
    }
}

bool DatabaseExplorer::takeOntoClipboard(bool copy)
{
    const bool taken = MarkRecords(copy);
    // With nothing to take, a pending paste stays as it was.
    if (taken || !m_clipboard.isPending()) {
        enable(m_ui->mnuPaste, taken);
        syncPopupTwins();
    }
    return taken;
}

void DatabaseExplorer::mnuPaste_Click()
{
    if (!PasteEntries()) {
        return;
    }
    // The entry now selected becomes the clipboard's, its rows marked; nothing waits to be pasted.
    const bool copy = m_clipboard.isCopy();
    if (MarkRecords(copy)) {
        m_clipboard.settle(m_clipboard.entry());
    } else {
        m_clipboard.clear();
    }
    m_listModel->clearGhosts();
    enable(m_ui->mnuPaste, false);
    syncPopupTwins();
}

bool DatabaseExplorer::PasteEntries()
{
    const TreeNode* node = m_nodes.selectedNode();
    // The key outlives the node, which the refresh replaces.
    const QString targetKey = node ? node->key : QString();
    // The strip above the list is left alone: a paste that does not happen leaves the list showing its folder, and
    // one that does refreshes both.
    RecordData target;
    GetNodePath(node, &target);
    switch (m_clipboard.pasteDecision(target, isTreeActive(), !selectedDocuments().isEmpty())) {
    case PasteDecision::Refuse:
        ask(EntryClipboard::refusal());
        return false;
    case PasteDecision::CancelClipboard:
        cancelClipboard();
        return false;
    case PasteDecision::Nothing:
        return false;
    case PasteDecision::Paste:
        break;
    }
    // A paste takes the entry by its path: an entry changed since it was taken would paste nothing.
    bool exists = true;
    EngineError error;
    if (readEntryExists(m_clipboard.entry(), &exists, &error) && !exists) {
        ask(EntryClipboard::goneNotice());
        cancelClipboard();
        return false;
    }
    if (ask(EntryClipboard::replaceQuestion()) != MessageAnswer::Yes) {
        return false;
    }
    WaitCursor busy;
    if (!PasteEntry(m_clipboard.entry(), target, m_clipboard.isCopy())) {
        return false;
    }
    if (EntryClipboard::refreshAfterPaste(target.Level) == PasteRefresh::RebuildTree) {
        refreshTree(targetKey);
        m_listModel->clear();
    } else {
        ShowDocuments(target);
    }
    return true;
}

void DatabaseExplorer::cancelClipboard()
{
    UnmarkAllEntries();
    m_clipboard.clear();
    m_listModel->clearGhosts();
    enable(m_ui->mnuPaste, false);
    syncPopupTwins();
}

void DatabaseExplorer::ghostCutDocument(const RecordData& folder)
{
    for (int row = 0; row < m_listModel->rowCount(); ++row) {
        const DocumentRow& shown = m_listModel->rowAt(row);
        RecordData document = folder;
        document.Level = Level::Document;
        document.Document = shown.document;
        document.Active_Document = shown.active;
        document.Document_Date = shown.storedDate;
        document.Comments = shown.comments;
        m_listModel->setGhosted(row, m_clipboard.isCutDocument(document));
    }
}

QList<RecordData> DatabaseExplorer::dragSources(entry_drag::Origin origin) const
{
    if (origin == entry_drag::Origin::List) {
        return selectedDocuments();
    }
    const TreeNode* node = m_nodes.selectedNode();
    if (origin != entry_drag::Origin::Tree || !node) {
        return {};
    }
    RecordData entry;
    GetNodePath(node, &entry);
    return {entry};
}

bool DatabaseExplorer::canDropOnto(entry_drag::Origin origin, const TreeNode* target) const
{
    const QList<RecordData> sources = dragSources(origin);
    if (!target || sources.isEmpty()) {
        return false;
    }
    RecordData destination;
    GetNodePath(target, &destination);
    // The first dragged entry decides, as the highlight can show one answer only.
    return CanPasteInto(sources.first(), destination);
}

void DatabaseExplorer::watchTreeDrag(QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        const QWidget* surface = m_ui->tv1->viewport();
        const int direction = EntryClipboard::scrollDirection(
            static_cast<QDragMoveEvent*>(event)->position().toPoint().y(), surface->height(),
            twipsToPixels(m_ui->tv1, kScrollZoneTopTwips), twipsToPixels(m_ui->tv1, kScrollZoneBottomTwips));
        if (direction == 0) {
            m_tmrTreeScroll->stop();
        } else {
            m_scrollDirection = direction;
            // Started once: restarting at every move would hold off its tick while the pointer moves.
            if (!m_tmrTreeScroll->isActive()) {
                m_tmrTreeScroll->start();
            }
        }
        break;
    }
    case QEvent::Drop:
        m_dropModifiers = static_cast<QDropEvent*>(event)->modifiers();
        m_tmrTreeScroll->stop();
        break;
    case QEvent::DragLeave:
    case QEvent::MouseButtonRelease:
        m_tmrTreeScroll->stop();
        break;
    default:
        break;
    }
}

void DatabaseExplorer::TmrTreeScroll_Timer()
{
    m_ui->tv1->verticalScrollBar()->triggerAction(m_scrollDirection < 0 ? QAbstractSlider::SliderSingleStepSub
                                                                        : QAbstractSlider::SliderSingleStepAdd);
}

void DatabaseExplorer::tv1_OLEDragDrop(const QString& targetKey, entry_drag::Origin origin,
                                       Qt::KeyboardModifiers modifiers)
{
    m_tmrTreeScroll->stop();
    const TreeNode* target = m_nodes.find(targetKey);
    if (!target || !m_nodes.selectedNode()) {
        return;
    }
    const DropAction action = EntryClipboard::dropAction(modifiers);
    if (action == DropAction::None) {
        return;
    }
    RecordData destination;
    GetNodePath(target, &destination);
    const QList<RecordData> sources = EntryClipboard::droppable(dragSources(origin), destination);
    if (sources.isEmpty() || ask(EntryClipboard::replaceQuestion()) != MessageAnswer::Yes) {
        return;
    }
    WaitCursor busy;
    if (!DropEntries(sources, destination, action == DropAction::Copy)) {
        return;
    }
    m_listModel->clear();
    setMediaContent(QString());
    setObjectCount(QString());
    refreshTree(targetKey);
}

} // namespace dossaro
