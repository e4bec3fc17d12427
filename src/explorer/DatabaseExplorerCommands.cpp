// The explorer's commands on the selected entry: New at each level, Rename (the tree's label) or Modify (the
// list's document), Delete and Open, with the keys that run them and the context menu from the keyboard. Each
// reads the selection, calls one record operation or opens one entry window, then refreshes.

#include "explorer/DatabaseExplorer.h"
#include "ui_DatabaseExplorer.h"

#include "core/AppInfo.h"
#include "core/MessageService.h"
#include "core/WaitCursor.h"
#include "db/DatabaseAccess.h"
#include "db/RecordOperations.h"
#include "db/RecordReads.h"
#include "db/TextMatching.h"
#include "entry/EntryForms.h"
#include "explorer/DocumentList.h"
#include "explorer/ExplorerSelection.h"
#include "explorer/TreeLabelEdit.h"
#include "links/DocumentLinks.h"
#include "ui/ElectronicVersion.h"
#include "ui/StepProgress.h"
#include "ui/TreeModelAdapter.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>

namespace dossaro {

namespace {

void notice(const QString& title, const QString& text)
{
    showMessage(title, text, MessageIcon::Information);
}

// What New says when the selected node lies above the new entry's parent level.
QString missingParentNotice(Level level)
{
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

void DatabaseExplorer::connectCommands()
{
    connect(m_ui->mnuNewFolderOwner, &QAction::triggered, this, [this] { newFolderEntry(Level::FolderOwner); });
    connect(m_ui->mnuNewFileCabinet, &QAction::triggered, this, [this] { newFolderEntry(Level::FileCabinet); });
    connect(m_ui->mnuNewHangingFolder, &QAction::triggered, this, [this] { newFolderEntry(Level::HangingFolder); });
    connect(m_ui->mnuNewFileFolder, &QAction::triggered, this, [this] { newFolderEntry(Level::FileFolder); });
    connect(m_ui->mnuNewDocument, &QAction::triggered, this, &DatabaseExplorer::mnuNewDocument_Click);
    connect(m_ui->mnuRename, &QAction::triggered, this, &DatabaseExplorer::mnuRename_Click);
    connect(m_ui->mnuDelete, &QAction::triggered, this, &DatabaseExplorer::mnuDelete_Click);
    connect(m_ui->mnuOpen, &QAction::triggered, this, &DatabaseExplorer::mnuOpen_Click);
    connect(m_ui->ListView1, &QAbstractItemView::doubleClicked, this, &DatabaseExplorer::mnuRename_Click);
    connect(m_treeModel, &TreeModelAdapter::labelEdited, this, [this](TreeNode* node, const QString& text) {
        // Handled once the editor has closed: a message shown while the editor still holds the focus would
        // end the edit a second time.
        QMetaObject::invokeMethod(
            this, [this, key = node->key, text] { tv1_AfterLabelEdit(key, text); }, Qt::QueuedConnection);
    });
}

bool DatabaseExplorer::isTreeActive() const
{
    const QWidget* focus = focusWidget();
    return focus && (focus == m_ui->tv1 || m_ui->tv1->isAncestorOf(focus));
}

void DatabaseExplorer::refreshSortingChildren(const QString& key)
{
    if (!refreshTree(key, kRootKey, Siblings::AsRead)) {
        return;
    }
    if (TreeNode* node = m_nodes.selectedNode()) {
        m_nodes.sortChildren(node);
        m_treeModel->childrenReordered(node);
    }
}

void DatabaseExplorer::newFolderEntry(Level level)
{
    WaitCursor busy;
    const TreeNode* node = m_selection->node();
    const NodeTarget remembered = targetOf(node ? node->key : kRootKey);
    const RecordData selected = m_selection->entry();
    if (level != Level::FolderOwner && pathName(selected, parentLevel(level)).isEmpty()) {
        busy.release();
        notice(kSelectionErrorTitle, missingParentNotice(level));
        return;
    }
    busy.release();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const EntryResult result = EntryForms::open(this, EntryRequest::add(selected, level));
    refreshTreeTo(result.newNodeKey.isEmpty() ? NodeTarget{} : targetOfPath(result.newNode), remembered,
                  Siblings::SortedByText);
}

void DatabaseExplorer::mnuNewDocument_Click()
{
    const RecordData folder = m_selection->entry();
    if (folder.File_Folder.isEmpty()) {
        notice(kSelectionErrorTitle, missingParentNotice(Level::Document));
        return;
    }
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const EntryResult result = EntryForms::open(this, EntryRequest::add(folder, Level::Document));
    ShowDocuments(folder);
    if (result.saved) {
        selectDocumentNamed(result.entry.Document);
    }
}

void DatabaseExplorer::mnuRename_Click()
{
    if (!isTreeActive()) {
        modifyDocument();
        return;
    }
    const TreeNode* node = m_nodes.selectedNode();
    if (!node) {
        notice(kSelectionErrorTitle, QStringLiteral("You must selected an entry in order to modify it."));
        return;
    }
    m_ui->tv1->edit(m_treeModel->indexOf(node));
}

void DatabaseExplorer::modifyDocument()
{
    const std::optional<RecordData> selected = m_selection->firstDocument();
    if (!selected) {
        notice(kSelectionErrorTitle, QStringLiteral("You must selected an entry in order to modify it."));
        return;
    }
    const RecordData& document = *selected;
    // The document window reads the stored link itself.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const EntryResult result = EntryForms::open(this, EntryRequest::rename(document));
    RecordData folder = document;
    folder.Level = Level::FileFolder;
    ShowDocuments(folder);
    // The refilled list keeps the document in view, under its new name when it has one.
    selectDocumentNamed(result.saved ? result.entry.Document : document.Document);
}

void DatabaseExplorer::selectDocumentNamed(const QString& name)
{
    int found = -1;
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
    m_ui->ListView1->selectionModel()->setCurrentIndex(index,
                                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_ui->ListView1->scrollTo(index);
}

void DatabaseExplorer::tv1_AfterLabelEdit(const QString& key, const QString& text)
{
    const TreeNode* node = m_nodes.find(key);
    const LabelEditCheck check =
        checkLabelEdit(node ? levelOfKey(key) : Level::Root, node ? node->text : QString(), text);
    if (check.outcome == LabelEditCheck::Outcome::Refused && check.name.isEmpty()) {
        showMessage(check.refusal.title, check.refusal.text, check.refusal.icon);
        return;
    }
    if (!node || node == m_nodes.root()) {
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
    const QString parentKey = node->parent ? node->parent->key : kRootKey;
    const RecordData record = ExplorerSelection::pathOf(node);
    const bool renamed = record.Level == Level::FolderOwner ? RenameFolderOwner(record, check.name)
                                                            : RenameEntryIfFree(record, check.name);
    if (renamed) {
        refreshSortingChildren(parentKey);
    }
}

void DatabaseExplorer::mnuDelete_Click()
{
    WaitCursor busy;
    const QString refusal = QStringLiteral("You must select an entry to delete it.") + kCrLf +
                            QStringLiteral("The entry cannot be the database.");
    if (!isTreeActive()) {
        const QList<RecordData> documents = m_selection->documents();
        if (documents.isEmpty()) {
            busy.release();
            notice(kSelectionErrorTitle, refusal);
            return;
        }
        {
            // The question names no document: it asks once for the whole selection, deleted in one transaction.
            StepProgress progress(this, QStringLiteral("Deleting the selected documents. Please wait..."),
                                  documents.size());
            deleteEntriesConfirmed(documents, true, progress.callback());
        }
        RecordData folder = documents.first();
        folder.Level = Level::FileFolder;
        ShowDocuments(folder);
        SetCommandStates(folder);
        return;
    }
    const TreeNode* node = m_selection->node();
    const RecordData record = m_selection->entry();
    if (!node || !isEntryLevel(record.Level) || record.Folder_Owner.isEmpty()) {
        SetCommandStates(record);
        busy.release();
        notice(kSelectionErrorTitle, refusal);
        return;
    }
    const QString parentKey = node->parent ? node->parent->key : kRootKey;
    if (record.Level == Level::FolderOwner) {
        if (DeleteFolderOwnerConfirmed(record, true)) {
            refreshSortingChildren(kRootKey);
        }
    } else if (DeleteEntryConfirmed(record, true)) {
        refreshSortingChildren(parentKey);
    }
}

void DatabaseExplorer::mnuOpen_Click()
{
    WaitCursor busy;
    const std::optional<RecordData> selected = isTreeActive() ? std::nullopt : m_selection->firstDocument();
    if (!selected) {
        busy.release();
        notice(appTitle(), QStringLiteral("You must select a document in order to open it."));
        return;
    }
    RecordData document = *selected;
    EngineError error;
    if (!readLinkColumns(document, &error)) {
        // Without its row's link the document would be reported as having none.
        busy.release();
        showReadError(kErrorTitle, error);
        return;
    }
    busy.release();
    openElectronicVersion(document);
}

bool DatabaseExplorer::commandKey(QObject* watched, QKeyEvent* key)
{
    const bool tree = watched == m_ui->tv1;
    const bool plain = key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier;
    const bool menuKey =
        key->key() == Qt::Key_Menu || (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier);
    // The Delete key runs Delete even where the menu item is off (the root selected), which then says why.
    const bool deleteKey = key->key() == Qt::Key_Delete && plain;
    const bool enterKey = !tree && plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter);
    if (key->type() == QEvent::ShortcutOverride) {
        if (deleteKey) {
            key->accept();
            return true;
        }
        return false;
    }
    if (deleteKey) {
        mnuDelete_Click();
    } else if (enterKey) {
        mnuRename_Click();
    } else if (menuKey) {
        popupFromKeyboard(tree);
    } else {
        return false;
    }
    return true;
}

void DatabaseExplorer::popupFromKeyboard(bool tree)
{
    QTreeView* view = tree ? m_ui->tv1 : m_ui->ListView1;
    if (!tree && !view->selectionModel()->hasSelection()) {
        if (m_listModel->rowCount() > 0) {
            showMessage(kSelectionErrorTitle, QStringLiteral("Please select a record."), MessageIcon::Critical);
        }
        return;
    }
    // Under the current item, where a mouse would have been; the view's middle when there is none.
    const QRect item = view->visualRect(view->currentIndex());
    const QRect area = view->viewport()->rect();
    const QPoint at = item.isValid() && area.intersects(item) ? QPoint(item.left() + 16, item.bottom()) : area.center();
    m_popup->popup(view->viewport()->mapToGlobal(at));
}

} // namespace dossaro
