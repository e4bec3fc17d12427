#pragma once

#include "db/RecordData.h"
#include "explorer/EntryClipboard.h"
#include "ui/EntryDrag.h"

#include <QByteArray>
#include <QObject>

class QEvent;
class QTimer;
class QTreeView;

namespace dossaro {

class DocumentListModel;
class ExplorerSelection;
class TreeModelAdapter;
struct TreeNode;

// What the moves need of the explorer window.
class ExplorerMovesHost
{
public:
    virtual ~ExplorerMovesHost() = default;

    virtual const ExplorerSelection& selection() const = 0;
    // Whether the tree (or its label editor) has the focus; otherwise the moves take the list's documents.
    virtual bool isTreeActive() const = 0;
    // Rebuilds the tree and selects the node of `key`, its siblings sorted.
    virtual bool refreshTreeAt(const QString& key) = 0;
    virtual void ShowDocuments(const RecordData& folder) = 0;
    // Empties the list and the two status texts above it.
    virtual void clearDocuments() = 0;
    // The clipboard's offer of Paste changed: the command states are to be set again.
    virtual void pasteOfferChanged() = 0;
};

// The explorer's moves: Copy, Cut and Paste of one entry through the window's own clipboard (its rows marked in
// the table), and drag and drop of entries onto the tree's nodes, with the tree scrolling while a drag lingers
// near its top or bottom edge. It owns the clipboard, the drag token, the keyboard state of the last drop and the
// scroll timer; the rules live in EntryClipboard, the row work in one record operation each.
class ExplorerMoves : public QObject
{
    Q_OBJECT

public:
    ExplorerMoves(ExplorerMovesHost* host, QTreeView* tree, TreeModelAdapter* treeModel, QTreeView* list,
                  DocumentListModel* listModel, QObject* parent = nullptr);

    const EntryClipboard& clipboard() const { return m_clipboard; }
    // Whether Paste is offered: the command states read it.
    bool isPasteOffered() const { return m_pasteOffered; }
    QTimer* scrollTimer() const { return m_tmrTreeScroll; }
    // -1 (up) or 1 (down): where the auto-scroll timer scrolls the tree at its next tick.
    int scrollDirection() const { return m_scrollDirection; }
    // The keyboard state of the last drop onto the tree.
    Qt::KeyboardModifiers dropModifiers() const { return m_dropModifiers; }

    // After the tree's click: Paste is offered wherever the pending entry may go.
    void offerPasteOn(const RecordData& target);
    void copy();
    // A cut document is shown ghosted.
    void cut();
    // Paste under the selected node; then the entry now selected is the clipboard's, its rows marked.
    void paste();
    // Shows the document of a pending Cut ghosted, if the list (the documents of `folder`) shows it.
    void ghostCutDocument(const RecordData& folder);
    // Drag events over the tree's surface: the auto-scroll zones, and the keyboard state of a drop.
    void watchTreeDrag(QEvent* event);
    // A drop of this origin onto the node of `targetKey`, with the keyboard state at the drop.
    void drop(const QString& targetKey, entry_drag::Origin origin, Qt::KeyboardModifiers modifiers);

private:
    // Marks after a paste, which has cleared every mark already, need no clearing of their own.
    enum class Marks { Clear, AlreadyClear };
    // Puts the selected entry (the tree's node, or the list's document when the list is active) on the clipboard
    // and marks its rows; false, with nothing changed, when there is no entry to take.
    bool MarkRecords(bool copy, Marks marks = Marks::Clear);
    // Copy (`copy` set) or Cut: MarkRecords, then Paste is offered.
    bool takeOntoClipboard(bool copy);
    bool PasteEntries();
    // Gives up the clipboard: no marks, no ghosted document, Paste off.
    void cancelClipboard();
    void setPasteOffered(bool offered);
    // What a drag of this origin carries: the tree's selected node, or the list's selected documents.
    QList<RecordData> dragSources(entry_drag::Origin origin) const;
    bool canDropOnto(entry_drag::Origin origin, const TreeNode* target) const;
    void TmrTreeScroll_Timer();

    ExplorerMovesHost* m_host;
    QTreeView* m_tree;
    DocumentListModel* m_listModel;
    QTimer* m_tmrTreeScroll;
    EntryClipboard m_clipboard;
    QByteArray m_dragToken;
    Qt::KeyboardModifiers m_dropModifiers;
    int m_scrollDirection = 1;
    bool m_pasteOffered = false;
};

} // namespace dossaro
