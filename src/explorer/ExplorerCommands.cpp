/*
 * Carries out the explorer's entry commands on the current selection, reached through the host
 * interface. Each command checks the selection and shows a notice when it does not fit. It then
 * opens an entry window, runs a record operation inside a RecordedChange, or opens the print or
 * electronic-version window. Finally it asks the host to refresh the tree or the document list.
 * Tree focus decides whether Rename, Delete and Open work on a tree node or on the list's
 * documents. Where a WaitCursor is used, it is released before any message or window appears.
 */
#include "explorer/ExplorerCommands.h"

#include "core/AppInfo.h"
#include "core/MessageService.h"
#include "core/WaitCursor.h"
#include "db/ChangeJournal.h"
#include "db/DatabaseAccess.h"
#include "db/NodeKey.h"
#include "db/NodeTree.h"
#include "db/RecordOperations.h"
#include "db/RecordReads.h"
#include "db/TextMatching.h"
#include "entry/EntryForms.h"
#include "explorer/DocumentList.h"
#include "explorer/TreeLabelEdit.h"
#include "links/DocumentLinks.h"
#include "print/PrintWindow.h"
#include "ui/ElectronicVersion.h"
#include "ui/StepProgress.h"

#include <QCoreApplication>
#include <QTreeView>

namespace dossaro {

namespace {

void notice(const QString& title, const QString& text)
{
    showMessage(title, text, MessageIcon::Information);
}

// What New says when the selected node lies above the new entry's parent level.
QString missingParentNotice(Level level)
{
    // Folder owners have no parent, so any other level gets empty text; newFolderEntry never asks
    // for it at that level.
    switch (level) {
    case Level::FileCabinet:
        return QStringLiteral("You must selected a corresponding Folder Owner in order to add a new File Cabinet.");
    case Level::HangingFolder:
        return QStringLiteral("You must selected a corresponding File Cabinet in order to add a new Hanging Folder.");
    case Level::FileFolder:
        return QStringLiteral("You must selected a corresponding Hanging Folder in order to add a new File Folder.");
    case Level::Document:
        return QStringLiteral("You must select a File Folder in order to add a new Document.");
    default:
        return {};
    }
}

} // namespace

ExplorerCommands::ExplorerCommands(ExplorerCommandsHost* host, QWidget* window, QTreeView* list,
                                   DocumentListModel* listModel)
    : m_host(host), m_window(window), m_list(list), m_listModel(listModel)
{}

void ExplorerCommands::newFolderEntry(Level level)
{
    WaitCursor busy;
    const TreeNode* node = m_host->selection().node();
    // The node selected now is remembered before the entry window opens; the refresh falls back to
    // it when nothing new was saved.
    const NodeTarget remembered = m_host->targetOf(node ? node->key : kRootKey);
    const RecordData selected = m_host->selection().entry();
    // The selection must name an entry at the new level's parent; for example, a new hanging
    // folder needs a selection with a file cabinet name in its path. A folder owner needs no
    // parent.
    if (level != Level::FolderOwner && pathName(selected, parentLevel(level)).isEmpty()) {
        busy.release();
        notice(kSelectionErrorTitle, missingParentNotice(level));
        return;
    }
    busy.release();
    // Queued events other than user input are handled before the modal window opens, so the
    // restored cursor and pending paints take effect.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const EntryResult result = EntryForms::open(m_window, EntryRequest::add(selected, level));
    // An empty target when nothing was saved makes the refresh fall back to the remembered node.
    m_host->refreshTreeSortedTo(result.newNodeKey.isEmpty() ? NodeTarget{} : NodeTarget{{}, result.newNode},
                                remembered);
}

void ExplorerCommands::newDocument()
{
    const RecordData folder = m_host->selection().entry();
    // Only the file folder name is checked, so any selection whose path holds one qualifies.
    if (folder.File_Folder.isEmpty()) {
        notice(kSelectionErrorTitle, missingParentNotice(Level::Document));
        return;
    }
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const EntryResult result = EntryForms::open(m_window, EntryRequest::add(folder, Level::Document));
    // The list is refilled whether or not the window saved; a saved document is then selected by
    // the name it was saved under.
    m_host->ShowDocuments(folder);
    if (result.saved) {
        selectDocumentNamed(result.entry.Document);
    }
}

void ExplorerCommands::rename()
{
    // Without tree focus, Rename means Modify on the list's first selected document.
    if (!m_host->isTreeActive()) {
        modifyDocument();
        return;
    }
    const TreeNode* node = m_host->selection().node();
    if (!node) {
        notice(kSelectionErrorTitle, QStringLiteral("You must selected an entry in order to modify it."));
        return;
    }
    m_host->editLabel(node);
}

void ExplorerCommands::modifyDocument()
{
    const std::optional<RecordData> selected = m_host->selection().firstDocument();
    if (!selected) {
        notice(kSelectionErrorTitle, QStringLiteral("You must selected an entry in order to modify it."));
        return;
    }
    const RecordData& document = *selected;
    // The document window reads the stored link itself.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const EntryResult result = EntryForms::open(m_window, EntryRequest::rename(document));
    // The document's record, with its level set to file folder, names the folder whose documents
    // ShowDocuments refills.
    RecordData folder = document;
    folder.Level = Level::FileFolder;
    m_host->ShowDocuments(folder);
    // The refilled list keeps the document in view, under its new name when it has one.
    selectDocumentNamed(result.saved ? result.entry.Document : document.Document);
}

void ExplorerCommands::selectDocumentNamed(const QString& name)
{
    int found = -1;
    // The exact-name pass runs first, and the loop condition stops each pass at its first match.
    for (int row = 0; row < m_listModel->rowCount() && found < 0; ++row) {
        if (m_listModel->rowAt(row).document.name == name) {
            found = row;
        }
    }
    // Names are unique in a folder without regard to letter case; the stored one may differ from the typed one.
    for (int row = 0; row < m_listModel->rowCount() && found < 0; ++row) {
        if (sameNames(m_listModel->rowAt(row).document.name, name)) {
            found = row;
        }
    }
    if (found < 0) {
        return;
    }
    const QModelIndex index = m_listModel->index(found, 0);
    m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_list->scrollTo(index);
}

void ExplorerCommands::afterLabelEdit(const QString& key, const QString& text)
{
    const TreeNode* node = m_host->selection().nodeOf(key);
    const LabelEditCheck check =
        checkLabelEdit(node ? levelOfKey(key) : Level::Root, node ? node->text : QString(), text);
    // A refusal without a name is shown before the node check, so it wins even when no node, or
    // the root, was edited.
    if (check.outcome == LabelEditCheck::Outcome::Refused && check.name.isEmpty()) {
        showMessage(check.refusal.title, check.refusal.text, check.refusal.icon);
        return;
    }
    // The root node cannot be renamed.
    if (!node || node == m_host->selection().root()) {
        notice(kSelectionErrorTitle, QStringLiteral("You must select an entry to rename it."));
        return;
    }
    if (check.outcome == LabelEditCheck::Outcome::Refused) {
        showMessage(check.refusal.title, check.refusal.text, check.refusal.icon);
        return;
    }
    if (check.outcome == LabelEditCheck::Outcome::Unchanged) {
        return;
    }
    WaitCursor busy;
    // The parent's key is read before the rename, from the node as it stands, for the refresh
    // afterwards.
    const QString parentKey = node->parent ? node->parent->key : kRootKey;
    const RecordData record = ExplorerSelection::pathOf(node);
    bool renamed = false;
    {
        // The block ends the RecordedChange right after the rename call, before the tree is
        // refreshed.
        RecordedChange change(renameChange(record, check.name));
        // Folder owners go through their own rename routine; every other level goes through
        // RenameEntryIfFree.
        renamed = record.Level == Level::FolderOwner ? RenameFolderOwner(record, check.name)
                                                     : RenameEntryIfFree(record, check.name);
    }
    if (renamed) {
        m_host->refreshSortingChildren(parentKey);
    }
}

void ExplorerCommands::deleteSelected()
{
    WaitCursor busy;
    const QString refusal = QStringLiteral("You must select an entry to delete it.") + kCrLf +
                            QStringLiteral("The entry cannot be the database.");
    // Without tree focus, the command works on every document selected in the list.
    if (!m_host->isTreeActive()) {
        const QList<RecordData> documents = m_host->selection().documents();
        if (documents.isEmpty()) {
            busy.release();
            notice(kSelectionErrorTitle, refusal);
            return;
        }
        {
            // The question names no document: it asks once for the whole selection, deleted in one transaction.
            StepProgress progress(m_window, QStringLiteral("Deleting the selected documents. Please wait..."),
                                  documents.size());
            RecordedChange change(deleteChange(documents));
            deleteEntriesConfirmed(documents, true, progress.callback());
        }
        // The first document, with its level raised to file folder, names the folder to refill;
        // the list is known to be non-empty here.
        RecordData folder = documents.first();
        folder.Level = Level::FileFolder;
        m_host->ShowDocuments(folder);
        m_host->SetCommandStates(folder);
        return;
    }
    const TreeNode* node = m_host->selection().node();
    const RecordData record = m_host->selection().entry();
    // The delete is refused unless a node at an entry level is selected and its path has a folder
    // owner; the command states are still recomputed for that record.
    if (!node || !isEntryLevel(record.Level) || record.Folder_Owner.isEmpty()) {
        m_host->SetCommandStates(record);
        busy.release();
        notice(kSelectionErrorTitle, refusal);
        return;
    }
    const QString parentKey = node->parent ? node->parent->key : kRootKey;
    bool deleted = false;
    {
        RecordedChange change(deleteChange({record}));
        deleted = record.Level == Level::FolderOwner ? DeleteFolderOwnerConfirmed(record, true)
                                                     : DeleteEntryConfirmed(record, true);
    }
    if (deleted) {
        // A deleted folder owner sits under the root, so the root's children are re-sorted; for
        // any other level, the parent's children are.
        m_host->refreshSortingChildren(record.Level == Level::FolderOwner ? kRootKey : parentKey);
    }
}

void ExplorerCommands::open()
{
    WaitCursor busy;
    // Open works only on the list: with tree focus nothing is selected for it, and the notice
    // shows.
    const std::optional<RecordData> selected =
        m_host->isTreeActive() ? std::nullopt : m_host->selection().firstDocument();
    if (!selected) {
        busy.release();
        notice(appTitle(), QStringLiteral("You must select a document in order to open it."));
        return;
    }
    RecordData document = *selected;
    EngineError error;
    // The link columns are read into this copy of the record before the electronic version is
    // opened.
    if (!readLinkColumns(document, &error)) {
        // Without its row's link the document would be reported as having none.
        busy.release();
        showReadError(kErrorTitle, error);
        return;
    }
    busy.release();
    openElectronicVersion(document);
}

void ExplorerCommands::printPreview()
{
    const QString title = QStringLiteral("Printing...");
    if (!m_host->isTreeLoaded()) {
        showMessage(title, QStringLiteral("No records to print."), MessageIcon::Information);
        return;
    }
    const TreeNode* node = m_host->selection().node();
    // The root key is matched without regard to letter case.
    if (!node || node->key.compare(kRootKey, Qt::CaseInsensitive) == 0) {
        showMessage(title, QStringLiteral("You must select an item, other then Database to print."),
                    MessageIcon::Information);
        return;
    }
    // Nothing was searched for here: the reports say no more about how their records were chosen.
    PrintWindow::showModal(ExplorerSelection::pathOf(node), QString(), m_window);
}

} // namespace dossaro
