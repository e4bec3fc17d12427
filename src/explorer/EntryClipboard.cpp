/*
 * Keeps the explorer's one-entry clipboard and decides whether a Copy, Cut, Paste or drop is
 * allowed, using record levels and path names. It also maps a drop's modifier keys, gives the
 * auto-scroll direction and builds the messages. take() makes a paste pending, settle() ends it
 * but keeps the entry, and clear() empties everything. mayPasteOnto, pasteDecision and
 * isCutDocument read that state; the static helpers need no state.
 */
#include "explorer/EntryClipboard.h"

#include "core/MessageService.h"
#include "db/DatabaseAccess.h"
#include "db/NodeTree.h"

namespace dossaro {

void EntryClipboard::take(const RecordData& entry, bool copy)
{
    m_entry = entry;
    m_copy = copy;
    m_pending = true;
}

void EntryClipboard::settle(const RecordData& entry)
{
    // m_copy is left as it was; clearing m_pending alone is enough to stop mayPasteOnto and
    // isCutDocument from answering true.
    m_entry = entry;
    m_pending = false;
}

void EntryClipboard::clear()
{
    *this = EntryClipboard();
}

bool CanPasteInto(const RecordData& source, const RecordData& target)
{
    // The target must sit exactly one level above the source; a source whose parent level is not
    // an entry level can never be pasted.
    const Level parent = parentLevel(source.Level);
    if (!isEntryLevel(parent) || target.Level != parent) {
        return false;
    }
    // Refused when the target is the source's own parent (names compared exactly).
    for (Level level = parent; isEntryLevel(level); level = parentLevel(level)) {
        // Take a file folder under hanging folder H1. Dropped on hanging folder H2, the names
        // differ at the hanging-folder level, so it is allowed. Dropped on H1 itself, every name
        // up the path matches and the loop ends with false.
        if (pathName(source, level) != pathName(target, level)) {
            return true;
        }
    }
    return false;
}

bool EntryClipboard::mayPasteOnto(const RecordData& target) const
{
    return m_pending && CanPasteInto(m_entry, target);
}

PasteDecision EntryClipboard::pasteDecision(const RecordData& target, bool treeActive, bool listItemSelected) const
{
    // Order matters: an allowed paste wins even when the tree is active, and only a refused one on
    // the tree raises the notice.
    if (mayPasteOnto(target)) {
        return PasteDecision::Paste;
    }
    if (treeActive) {
        return PasteDecision::Refuse;
    }
    return listItemSelected ? PasteDecision::CancelClipboard : PasteDecision::Nothing;
}

bool EntryClipboard::isCutDocument(const RecordData& document) const
{
    // Only a pending Cut of a document can ghost a list row; a Copy, or any folder-level entry,
    // never does.
    if (!m_pending || m_copy || m_entry.Level != Level::Document || document.Level != Level::Document) {
        return false;
    }
    for (Level level = Level::Document; isEntryLevel(level); level = parentLevel(level)) {
        if (pathName(m_entry, level) != pathName(document, level)) {
            return false;
        }
    }
    // A matching path is not enough: date, active flag and comments must match too, so a row whose
    // fields differ from the cut entry is not ghosted.
    return m_entry.Document_Date == document.Document_Date && m_entry.Active_Document == document.Active_Document &&
           m_entry.Comments == document.Comments;
}

bool EntryClipboard::canTake(const RecordData& entry)
{
    return isEntryLevel(entry.Level) && entry.Level != Level::FolderOwner && !GetEntryName(entry).isEmpty();
}

PasteRefresh EntryClipboard::refreshAfterPaste(Level targetLevel)
{
    return targetLevel == Level::Document || targetLevel == Level::FileFolder ? PasteRefresh::ShowDocuments
                                                                              : PasteRefresh::RebuildTree;
}

DropAction EntryClipboard::dropAction(Qt::KeyboardModifiers modifiers)
{
    const Qt::KeyboardModifiers keys =
        modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (keys == Qt::ControlModifier) {
        return DropAction::Copy;
    }
    if (keys == Qt::NoModifier || keys == Qt::ShiftModifier || keys == Qt::AltModifier) {
        return DropAction::Move;
    }
    return DropAction::None;
}

int EntryClipboard::scrollDirection(int y, int height, int topZone, int bottomZone)
{
    if (y >= 0 && y < topZone) {
        return -1;
    }
    // For example, with height 500 and zones 100 and 200: y 50 gives -1, y 250 gives 0, y 350
    // gives 1, and y 510, below the tree, gives 0.
    if (y > height - bottomZone && y <= height) {
        return 1;
    }
    return 0;
}

QList<RecordData> EntryClipboard::droppable(const QList<RecordData>& sources, const RecordData& target)
{
    QList<RecordData> allowed;
    for (const RecordData& source : sources) {
        if (CanPasteInto(source, target)) {
            allowed << source;
        }
    }
    return allowed;
}

Message EntryClipboard::refusal()
{
    return Message{kSelectionErrorTitle,
                   QStringLiteral("Cannot perform the paste operation on this node.") + kCrLf +
                       QStringLiteral("You must selected a corresponding node in order to paste the data."),
                   MessageIcon::Critical, MessageButtons::Ok};
}

Message EntryClipboard::replaceQuestion()
{
    return Message{QStringLiteral("Confirm Replace"),
                   QStringLiteral("If the files in the existing folder have the same name") +
                       QStringLiteral(" as files in the target folder, they will be replaced. Do you still want to "
                                      "continue?"),
                   MessageIcon::Question, MessageButtons::YesNo};
}

Message EntryClipboard::goneNotice()
{
    return Message{kSelectionErrorTitle,
                   QStringLiteral("The entry to paste no longer exists: it was renamed, moved or deleted after it "
                                  "was copied or cut.") +
                       kCrLf + QStringLiteral("Copy or cut it again."),
                   MessageIcon::Critical, MessageButtons::Ok};
}

} // namespace dossaro
