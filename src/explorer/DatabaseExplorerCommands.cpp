// The explorer's entry commands wired to their menu items, keys and the context menu from the keyboard; their
// bodies are ExplorerCommands', which reach the tree through the window as its host.

#include "explorer/DatabaseExplorer.h"
#include "ui_DatabaseExplorer.h"

#include "core/AppInfo.h"
#include "core/MessageService.h"
#include "explorer/DocumentList.h"
#include "explorer/ExplorerCommands.h"
#include "ui/TreeModelAdapter.h"

#include <QKeyEvent>
#include <QMenu>

namespace dossaro {

void DatabaseExplorer::connectCommands()
{
    connect(m_ui->mnuNewFolderOwner, &QAction::triggered, this,
            [this] { m_commands->newFolderEntry(Level::FolderOwner); });
    connect(m_ui->mnuNewFileCabinet, &QAction::triggered, this,
            [this] { m_commands->newFolderEntry(Level::FileCabinet); });
    connect(m_ui->mnuNewHangingFolder, &QAction::triggered, this,
            [this] { m_commands->newFolderEntry(Level::HangingFolder); });
    connect(m_ui->mnuNewFileFolder, &QAction::triggered, this,
            [this] { m_commands->newFolderEntry(Level::FileFolder); });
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

void DatabaseExplorer::editLabel(const TreeNode* node)
{
    m_ui->tv1->edit(m_treeModel->indexOf(node));
}

bool DatabaseExplorer::refreshTreeSortedTo(const NodeTarget& select, const NodeTarget& fallback)
{
    return refreshTreeTo(select, fallback, Siblings::SortedByText);
}

void DatabaseExplorer::mnuNewDocument_Click()
{
    m_commands->newDocument();
}

void DatabaseExplorer::mnuRename_Click()
{
    m_commands->rename();
}

void DatabaseExplorer::tv1_AfterLabelEdit(const QString& key, const QString& text)
{
    m_commands->afterLabelEdit(key, text);
}

void DatabaseExplorer::mnuDelete_Click()
{
    m_commands->deleteSelected();
}

void DatabaseExplorer::mnuOpen_Click()
{
    m_commands->open();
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
