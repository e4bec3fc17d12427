/*
 * Carries entries between places in the explorer by the clipboard (copy, cut, paste) and by drag
 * and drop onto the tree. Taking an entry marks its rows and stores it in m_clipboard. A paste or
 * drop writes the entry to the target inside a recorded change, then has the host refresh the tree
 * or the list. Both models share one random drag token, and the tree model asks canDropOnto which
 * nodes may take a drop. While a drag hovers near the tree's top or bottom edge, a timer scrolls
 * the tree one step per tick.
 */
#include "explorer/ExplorerMoves.h"

#include "core/MessageService.h"
#include "core/WaitCursor.h"
#include "db/ChangeJournal.h"
#include "db/NodeTree.h"
#include "db/RecordOperations.h"
#include "db/RecordReads.h"
#include "explorer/DocumentList.h"
#include "explorer/ExplorerSelection.h"
#include "explorer/Twips.h"
#include "ui/TreeModelAdapter.h"

#include <QDropEvent>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>
#include <QUuid>

namespace dossaro {

namespace {

MessageAnswer ask(const Message& message)
{
    return showMessage(message.title, message.text, message.icon, message.buttons);
}

} // namespace

ExplorerMoves::ExplorerMoves(ExplorerMovesHost* host, QTreeView* tree, TreeModelAdapter* treeModel, QTreeView* list,
                             DocumentListModel* listModel, QObject* parent)
    : QObject(parent), m_host(host), m_tree(tree), m_listModel(listModel), m_tmrTreeScroll(new QTimer(this)),
      m_dragToken(QUuid::createUuid().toByteArray(QUuid::WithoutBraces))
{
    treeModel->setDragToken(m_dragToken);
    m_listModel->setDragToken(m_dragToken);
    treeModel->setDropFilter(
        [this](entry_drag::Origin origin, const TreeNode* target) { return canDropOnto(origin, target); });
    tree->setDragEnabled(true);
    tree->setAcceptDrops(true);
    tree->setDragDropMode(QAbstractItemView::DragDrop);
    // Onto a node, never between two.
    tree->setDragDropOverwriteMode(true);
    tree->setDropIndicatorShown(true);
    // The zones here scroll the tree during a drag.
    tree->setAutoScrollMargin(0);
    list->setDragEnabled(true);
    list->setDragDropMode(QAbstractItemView::DragOnly);
    m_tmrTreeScroll->setObjectName(QStringLiteral("TmrTreeScroll"));
    m_tmrTreeScroll->setInterval(kScrollIntervalMs);
    connect(m_tmrTreeScroll, &QTimer::timeout, this, &ExplorerMoves::TmrTreeScroll_Timer);
}

void ExplorerMoves::offerPasteOn(const RecordData& target)
{
    // Sets the flag without telling the host, unlike setPasteOffered.
    m_pasteOffered = m_clipboard.mayPasteOnto(target);
}

void ExplorerMoves::setPasteOffered(bool offered)
{
    m_pasteOffered = offered;
    m_host->pasteOfferChanged();
}

bool ExplorerMoves::MarkRecords(bool copy, Marks marks)
{
    WaitCursor busy;
    RecordData entry;
    // The entry is the selected tree entry when the tree is active, else the first selected
    // document; with neither, a default entry goes to canTake.
    if (m_host->isTreeActive()) {
        entry = m_host->selection().entry();
    } else if (const std::optional<RecordData> document = m_host->selection().firstDocument()) {
        entry = *document;
    }
    if (!EntryClipboard::canTake(entry)) {
        return false;
    }
    m_listModel->clearGhosts();
    // With Marks::Clear every mark is removed first; a failure there or in marking this entry
    // empties the clipboard. With AlreadyClear the unmarking is skipped.
    if ((marks == Marks::Clear && !unmarkAllEntries()) || !MarkEntry(entry, true)) {
        m_clipboard.clear();
        return false;
    }
    m_clipboard.take(entry, copy);
    return true;
}

void ExplorerMoves::copy()
{
    takeOntoClipboard(true);
}

void ExplorerMoves::cut()
{
    // Only a cut document is ghosted in the list; a cut entry of any other level ghosts nothing.
    if (takeOntoClipboard(false) && m_clipboard.entry().Level == Level::Document) {
        ghostCutDocument(m_clipboard.entry());
    }
}

bool ExplorerMoves::takeOntoClipboard(bool copy)
{
    const bool taken = MarkRecords(copy);
    // With nothing to take, a pending paste stays as it was.
    if (taken || !m_clipboard.isPending()) {
        setPasteOffered(taken);
    }
    return taken;
}

void ExplorerMoves::paste()
{
    if (!PasteEntries()) {
        return;
    }
    // The entry now selected becomes the clipboard's, its rows marked; nothing waits to be pasted.
    const bool copy = m_clipboard.isCopy();
    if (MarkRecords(copy, Marks::AlreadyClear)) {
        m_clipboard.settle(m_clipboard.entry());
    } else {
        m_clipboard.clear();
    }
    m_listModel->clearGhosts();
    setPasteOffered(false);
}

bool ExplorerMoves::PasteEntries()
{
    const TreeNode* node = m_host->selection().node();
    // The key outlives the node, which the refresh replaces.
    const QString targetKey = node ? node->key : QString();
    // The strip above the list is left alone: a paste that does not happen leaves the list showing its folder, and
    // one that does refreshes both.
    const RecordData target = ExplorerSelection::pathOf(node);
    const bool listItemSelected = !m_host->selection().documents().isEmpty();
    // The decision weighs the target, which pane is active and whether any document is selected;
    // only Paste goes on.
    switch (m_clipboard.pasteDecision(target, m_host->isTreeActive(), listItemSelected)) {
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
    // Only a read that succeeds and finds the entry gone cancels the clipboard; a failed read
    // leaves exists true, and the paste goes on to the question.
    if (readEntryExists(m_clipboard.entry(), &exists, &error) && !exists) {
        ask(EntryClipboard::goneNotice());
        cancelClipboard();
        return false;
    }
    if (ask(EntryClipboard::replaceQuestion()) != MessageAnswer::Yes) {
        return false;
    }
    WaitCursor busy;
    {
        // The block ends the recorded change before the tree or list is refreshed, also when
        // pasteEntry fails and returns from inside it.
        RecordedChange change(pasteChange({m_clipboard.entry()}, target, m_clipboard.isCopy()));
        if (!pasteEntry(m_clipboard.entry(), target, m_clipboard.isCopy())) {
            return false;
        }
    }
    // The target's level decides: a rebuild reselects the node by its saved key and empties the
    // list; otherwise only the target's documents are shown again.
    if (EntryClipboard::refreshAfterPaste(target.Level) == PasteRefresh::RebuildTree) {
        m_host->refreshTreeAt(targetKey);
        m_listModel->clear();
    } else {
        m_host->ShowDocuments(target);
    }
    return true;
}

void ExplorerMoves::cancelClipboard()
{
    unmarkAllEntries();
    m_clipboard.clear();
    m_listModel->clearGhosts();
    setPasteOffered(false);
}

void ExplorerMoves::ghostCutDocument(const RecordData& folder)
{
    // Each row is turned into a record under the given entry's path and ghosted when it is the
    // document the clipboard cut; every other row loses any ghosting.
    for (int row = 0; row < m_listModel->rowCount(); ++row) {
        const RecordData document = ExplorerSelection::documentOf(folder, m_listModel->rowAt(row));
        m_listModel->setGhosted(row, m_clipboard.isCutDocument(document));
    }
}

QList<RecordData> ExplorerMoves::dragSources(entry_drag::Origin origin) const
{
    // A list drag carries every selected document, and a tree drag the selected node's path; any
    // other origin, or a tree drag with no selected node, carries nothing.
    if (origin == entry_drag::Origin::List) {
        return m_host->selection().documents();
    }
    const TreeNode* node = m_host->selection().node();
    if (origin != entry_drag::Origin::Tree || !node) {
        return {};
    }
    return {ExplorerSelection::pathOf(node)};
}

bool ExplorerMoves::canDropOnto(entry_drag::Origin origin, const TreeNode* target) const
{
    const QList<RecordData> sources = dragSources(origin);
    if (!target || sources.isEmpty()) {
        return false;
    }
    // The first dragged entry decides, as the highlight can show one answer only.
    return CanPasteInto(sources.first(), ExplorerSelection::pathOf(target));
}

void ExplorerMoves::watchTreeDrag(QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        const QWidget* surface = m_tree->viewport();
        // QDragEnterEvent derives from QDragMoveEvent, so the cast holds for both. The zones,
        // given in twips, are converted to pixels for the tree's viewport, and 0 means the pointer
        // is in neither zone.
        const int direction = EntryClipboard::scrollDirection(
            static_cast<QDragMoveEvent*>(event)->position().toPoint().y(), surface->height(),
            twipsToPixels(m_tree, kScrollZoneTopTwips), twipsToPixels(m_tree, kScrollZoneBottomTwips));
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

void ExplorerMoves::TmrTreeScroll_Timer()
{
    // A negative direction steps up and any other one steps down, one single step per tick.
    m_tree->verticalScrollBar()->triggerAction(m_scrollDirection < 0 ? QAbstractSlider::SliderSingleStepSub
                                                                     : QAbstractSlider::SliderSingleStepAdd);
}

void ExplorerMoves::drop(const QString& targetKey, entry_drag::Origin origin, Qt::KeyboardModifiers modifiers)
{
    m_tmrTreeScroll->stop();
    // The drop needs both the target node found by its key and a selected node, since the sources
    // come from the selection.
    const TreeNode* target = m_host->selection().nodeOf(targetKey);
    if (!target || !m_host->selection().node()) {
        return;
    }
    // The modifiers pick the action; DropAction::None ends the drop with nothing asked.
    const DropAction action = EntryClipboard::dropAction(modifiers);
    if (action == DropAction::None) {
        return;
    }
    const RecordData destination = ExplorerSelection::pathOf(target);
    // droppable keeps only the sources that may go to the destination; with none left, no question
    // is asked.
    const QList<RecordData> sources = EntryClipboard::droppable(dragSources(origin), destination);
    if (sources.isEmpty() || ask(EntryClipboard::replaceQuestion()) != MessageAnswer::Yes) {
        return;
    }
    WaitCursor busy;
    {
        RecordedChange change(pasteChange(sources, destination, action == DropAction::Copy));
        if (!dropEntries(sources, destination, action == DropAction::Copy)) {
            return;
        }
    }
    m_host->clearDocuments();
    m_host->refreshTreeAt(targetKey);
}

} // namespace dossaro
