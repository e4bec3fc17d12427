#pragma once

#include "core/MessageService.h"
#include "db/RecordData.h"

#include <QList>
#include <Qt>

// The explorer's own clipboard and the rules of Copy, Cut, Paste and drop, apart from the window. The clipboard
// holds one entry (a cabinet, hanging folder, file folder or document) and whether it was copied or cut; nothing
// goes on the system clipboard. A paste is pending from a Copy or Cut until the entry is pasted or the clipboard
// is cancelled. Names compare exactly, as CanPasteInto does.
namespace dossaro {

// Whether `source` may be pasted or dropped onto `target`: exactly one level below a different parent.
bool CanPasteInto(const RecordData& source, const RecordData& target);

// What Paste does with the node selected in the tree.
enum class PasteDecision {
    Paste,           // ask whether to replace, then paste
    Refuse,          // the "User Error." notice (the tree is active)
    CancelClipboard, // the list is active and has a selected document: the clipboard is given up
    Nothing,         // the list is active without a selected document
};

// What is refreshed after a paste under a target of the given level.
enum class PasteRefresh { RebuildTree, ShowDocuments };

enum class DropAction { Copy, Move, None };

// Auto-scroll zones at the tree's top and bottom edge, in twips.
inline constexpr int kScrollZoneTopTwips = 100;
inline constexpr int kScrollZoneBottomTwips = 200;
inline constexpr int kScrollIntervalMs = 20;

class EntryClipboard
{
public:
    const RecordData& entry() const { return m_entry; }
    bool isCopy() const { return m_copy; }
    bool isPending() const { return m_pending; }

    // Copy (`copy` set) or Cut of `entry`; a paste is pending.
    void take(const RecordData& entry, bool copy);
    // After a successful paste: `entry` is the clipboard's entry, and no paste is pending.
    void settle(const RecordData& entry);
    // Empty, nothing pending.
    void clear();

    // Whether Paste can be offered on `target`: a paste is pending and the entry may go there.
    bool mayPasteOnto(const RecordData& target) const;
    PasteDecision pasteDecision(const RecordData& target, bool treeActive, bool listItemSelected) const;
    // Whether `document` is the entry of a pending Cut (shown ghosted in the list).
    bool isCutDocument(const RecordData& document) const;

    // Copy and Cut take a cabinet, hanging folder, file folder or document; never an owner or the root.
    static bool canTake(const RecordData& entry);
    static PasteRefresh refreshAfterPaste(Level targetLevel);
    // The keyboard state of a drop: Control alone copies; no key, Shift alone or Alt alone moves; any other
    // combination does nothing. The keypad flag is no key.
    static DropAction dropAction(Qt::KeyboardModifiers modifiers);
    // The auto-scroll direction while dragging at `y` over a tree `height` high: -1 (up) in the top zone
    // (0 <= y < top), 1 (down) in the bottom zone (height - bottom < y <= height), else 0 (stop).
    static int scrollDirection(int y, int height, int topZone, int bottomZone);
    // The sources that may go under `target`, in their order.
    static QList<RecordData> droppable(const QList<RecordData>& sources, const RecordData& target);

    static Message refusal();
    static Message replaceQuestion();
    // The clipboard's entry was renamed, moved or deleted since it was taken.
    static Message goneNotice();

private:
    RecordData m_entry;
    bool m_copy = false;
    bool m_pending = false;
};

} // namespace dossaro
