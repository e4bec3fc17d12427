#pragma once

#include "db/RecordData.h"
#include "explorer/ExplorerSelection.h"

#include <QString>

class QTreeView;
class QWidget;

namespace dossaro {

class DocumentListModel;
struct TreeNode;

// What the entry commands need of the explorer window.
class ExplorerCommandsHost
{
public:
    virtual ~ExplorerCommandsHost() = default;

    virtual const ExplorerSelection& selection() const = 0;
    // Whether the tree was filled from the database at least once.
    virtual bool isTreeLoaded() const = 0;
    // Whether the tree (or its label editor) has the focus; otherwise the commands work on the list.
    virtual bool isTreeActive() const = 0;
    // The target of the node that has `key` now, by its path; by the key alone when no node has it.
    virtual NodeTarget targetOf(const QString& key) const = 0;
    // Rebuilds the tree and selects the node of `select` (else of `fallback`, else the root), its siblings sorted.
    virtual bool refreshTreeSortedTo(const NodeTarget& select, const NodeTarget& fallback) = 0;
    // The refresh after a rename or a delete: the node of `key` (else the root) selected, its children sorted.
    virtual void refreshSortingChildren(const QString& key) = 0;
    virtual void ShowDocuments(const RecordData& folder) = 0;
    virtual void SetCommandStates(const RecordData& record) = 0;
    // Opens the tree's label editor on `node`.
    virtual void editLabel(const TreeNode* node) = 0;
};

// The explorer's commands on the selected entry: New at each level, Rename (the tree's label) or Modify (the
// list's document), Delete, Open and Print Preview. Each reads the selection, calls one record operation or opens one
// entry window, then has the window refresh.
class ExplorerCommands
{
public:
    ExplorerCommands(ExplorerCommandsHost* host, QWidget* window, QTreeView* list, DocumentListModel* listModel);

    // New at a folder level: opens the level's entry window, then selects the entry saved last (else the node
    // selected before) with its siblings sorted.
    void newFolderEntry(Level level);
    void newDocument();
    // Rename on the tree (its label editor), Modify on the list.
    void rename();
    // The tree's label editor closed with `text` on the node of `key`.
    void afterLabelEdit(const QString& key, const QString& text);
    void deleteSelected();
    void open();
    // The print window on the selected entry; not on the root, nor before the tree is filled.
    void printPreview();

private:
    void modifyDocument();
    // Selects the list's document of that name and scrolls to it; nothing when the list has none.
    void selectDocumentNamed(const QString& name);

    ExplorerCommandsHost* m_host;
    QWidget* m_window;
    QTreeView* m_list;
    DocumentListModel* m_listModel;
};

} // namespace dossaro
