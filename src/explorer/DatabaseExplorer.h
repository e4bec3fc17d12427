#pragma once

#include "db/RecordData.h"
#include "explorer/CommandStates.h"
#include "explorer/EntryClipboard.h"
#include "explorer/ExplorerActions.h"
#include "explorer/ExplorerCommands.h"
#include "explorer/ExplorerDocuments.h"
#include "explorer/ExplorerLayout.h"
#include "explorer/ExplorerMaintenance.h"
#include "explorer/ExplorerMoves.h"
#include "explorer/ExplorerTree.h"
#include "ui/EntryDrag.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QString>

#include <memory>
#include <optional>

class QEvent;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMouseEvent;
class QTimer;

namespace dossaro {

class DocumentListModel;
class TreePrefetch;

// The main window: menus and toolbar over the tree of the filing system (owners down to file folders)
// beside the list of the selected file folder's documents. Closing it, or File > Exit, asks the
// application for the exit sequence (exitRequested); the window never ends the program itself. The window wires
// events to the design's handlers and refreshes; the work is its collaborators': the tree's nodes and open folders
// ExplorerTree's, the list's documents and their texts ExplorerDocuments', what is selected ExplorerSelection's,
// the entry commands ExplorerCommands', the clipboard and drag and drop ExplorerMoves', toolbar, context menu,
// shortcuts and which commands are on ExplorerActions', the widths and the window's place ExplorerLayout's, and the
// start, the repair offer and the maintenance commands ExplorerMaintenance's.
class DatabaseExplorer : public QMainWindow,
                         private ExplorerMovesHost,
                         private ExplorerCommandsHost,
                         private ExplorerMaintenanceHost
{
    Q_OBJECT

public:
    explicit DatabaseExplorer(QWidget* parent = nullptr);
    ~DatabaseExplorer() override;

    // The window's load: help path, engine login, preference switches, splitter position, list columns;
    // arms the one-shot timer that checks the data files and fills the tree.
    void load();
    // The tree read ahead while the splash showed: the start's fill takes it instead of reading, when it still stands
    // after the start's upkeep. The start set the engine's login up for it; the load leaves it as it is.
    void setStartTree(std::unique_ptr<TreePrefetch> read);

    // Rebuilds the whole tree from the database. On a database that cannot be read it offers the repair
    // and asks for the exit sequence; the answer is then false.
    bool PopulateTree();
    // The refresh after a change: PopulateTree, then the node of `selectKey` is made current and selected
    // (the node of `fallbackKey` when there is none, the root when neither exists), its siblings are sorted
    // by text unless they are to keep the database's order, and the click handling runs. False when the tree
    // could not be rebuilt.
    enum class Siblings { AsRead, SortedByText };
    bool refreshTree(const QString& selectKey, const QString& fallbackKey = {},
                     Siblings siblings = Siblings::SortedByText);
    void ShowDocuments(const RecordData& folder) override;
    void SetCommandStates(const RecordData& record) override;

    QString currentNodeKey() const override;
    QString helpFilePath() const { return m_helpFilePath; }
    const NodeTree& nodeTree() const { return m_tree->nodes(); }
    DocumentListModel* listModel() const { return m_listModel; }
    bool isTreeLoaded() const override { return m_tree->isLoaded(); }
    // What the selection, the focus and the clipboard allow: the states the commands show.
    const CommandStates& commandStates() const { return m_actions->states(); }
    // Stores the list's column widths and the tree pane's width, in twips (ExplorerLayout's).
    void saveLayout() { m_layout->save(); }
    // Lets the window close without asking for the exit sequence again.
    void allowClose() { m_closing = true; }
    // True when the window asked for the exit sequence because the data files were missing or could not
    // be read, rather than because the user chose to leave.
    bool isFaultExit() const { return m_faultExit; }
    QTimer* populateTimer() const { return m_timerPopulateTree; }
    QTimer* treeScrollTimer() const { return m_moves->scrollTimer(); }
    // -1 (up) or 1 (down): where the auto-scroll timer scrolls the tree at its next tick.
    int treeScrollDirection() const { return m_moves->scrollDirection(); }
    const EntryClipboard& clipboard() const { return m_moves->clipboard(); }

    // Selects the entry of a code (a document: its file folder in the tree and the document in the list) and brings
    // the window forward; a code that is unreadable, of another prefix or of no entry is told in the status bar with a
    // beep. Either way the box keeps the text selected, for the next scan to replace.
    bool goToCode(const QString& text);
    QLineEdit* goToCodeBox() const { return m_goToCodeBox; }

    // The help topic of this window, the one F1 opens.
    static constexpr int kExplorerHelpTopic = 1;

Q_SIGNALS:
    void exitRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The status bar's panels; its text panel is returned for ExplorerDocuments.
    QLabel* buildStatusBar();
    void SetupListColumns() { m_layout->setupListColumns(); }

    // Menus (DatabaseExplorerMenus.cpp); maintenance is handed to ExplorerMaintenance.
    void connectMenus();
    // F1: help on the window the user is in.
    void connectHelpKey();
    void connectPreference(QAction* item, const QString& settingName);
    // The Go to Code box and menu item (DatabaseExplorerGoToCode.cpp).
    void connectGoToCode();
    // A key on the tree or the list that belongs to a scanned code; true when it was taken.
    bool scannerKey(QKeyEvent* key);
    void mnuContents_Click();
    void helpOnThisWindow();
    // The help file read at load; the program's before.
    QString helpFile() const;
    void mnuSearch_Click();
    void mnuHowToUseHelp_Click();
    void mnuRateThisSoftware_Click();
    void mnuVisitKAVRADezi_Click();
    void mnuemailsupport_Click();
    void mnuAbout_Click();
    void mnuFindFiles_Click();
    // The Trash window, over this one.
    void mnuTrash_Click();
    void mnuCompactDatabase_Click() { m_maintenance->compact(); }
    void mnuRepairDatabase_Click() { m_maintenance->repair(); }
    void mnuBackupDatabase_Click() { m_maintenance->backup(); }
    void mnuImport_Click() { m_maintenance->importFolders(); }
    void mnuExportDatabase_Click() { m_maintenance->exportToText(); }
    void mnuCopyToServer_Click() { m_maintenance->copyToServer(); }
    void mnuCopyFromServer_Click() { m_maintenance->copyFromServer(); }
    void mnuRestoreFromBackup_Click() { m_maintenance->restoreFromBackup(); }
    void mnuMigrateFromVersion2ToVersion3_Click() { m_maintenance->migrate(); }
    void mnuDatabaseConnection_Click() { m_maintenance->changeConnection(); }
    // The title names the server the data lives on; Repair is off there.
    void placeChanged() override;
    void refreshTreeAsRead(const QString& key) override { refreshTree(key, {}, Siblings::AsRead); }
    void requestExit(bool fault) override;
    void showStatus(const QString& text) override;

    // Commands (DatabaseExplorerCommands.cpp), their bodies handed to ExplorerCommands.
    void connectCommands();
    // Whether the tree (or its label editor) has the focus; otherwise commands work on the list.
    bool isTreeActive() const override;
    const ExplorerSelection& selection() const override { return *m_selection; }
    void refreshSortingChildren(const QString& key) override;
    bool refreshTreeSortedTo(const NodeTarget& select, const NodeTarget& fallback) override
    {
        return refreshTreeTo(select, fallback, Siblings::SortedByText);
    }
    void editLabel(const TreeNode* node) override { m_tree->editLabel(node); }
    void mnuNewDocument_Click() { m_commands->newDocument(); }
    void mnuRename_Click() { m_commands->rename(); }
    void tv1_AfterLabelEdit(const QString& key, const QString& text) { m_commands->afterLabelEdit(key, text); }
    void mnuDelete_Click() { m_commands->deleteSelected(); }
    void mnuOpen_Click() { m_commands->open(); }
    void mnuPrint_Click() { m_commands->printPreview(); }
    void mnuUndo_Click();
    void mnuRedo_Click();
    void refreshKeepingSelection();
    // Delete, Enter (the list's Modify) and the context-menu keys on the tree or the list.
    bool commandKey(QObject* watched, QKeyEvent* key);

    // Cut, copy, paste and the tree's drop, handed to ExplorerMoves (DatabaseExplorerCommands.cpp).
    void connectMoves();
    void mnuCopy_Click() { m_moves->copy(); }
    void mnuCut_Click() { m_moves->cut(); }
    void mnuPaste_Click() { m_moves->paste(); }
    void tv1_OLEDragDrop(const QString& targetKey, entry_drag::Origin origin, Qt::KeyboardModifiers modifiers)
    {
        m_moves->drop(targetKey, origin, modifiers);
    }
    bool refreshTreeAt(const QString& key) override { return refreshTree(key); }
    void clearDocuments() override { m_documents->clear(); }
    void pasteOfferChanged() override { m_actions->apply(); }

    // Tree and list.
    // The target of the node that has `key` now, by its path; by the key alone when no node has it.
    NodeTarget targetOf(const QString& key) const override { return m_tree->targetOf(key); }
    bool refreshTreeTo(const NodeTarget& select, const NodeTarget& fallback, Siblings siblings);
    void TimerPopulateTree();
    // The tree read ahead, once, when it still stands.
    std::optional<NodeTree> takeStartTree();
    // Logs the first paints of the tree for the start's timing.
    void traceTreePaint();
    void tv1_Click();
    void ListView1_ColumnClick(int column) { m_documents->sortByColumn(column); }
    void tv1_GotFocus() { m_actions->treeFocused(); }
    void ListView1_GotFocus() { m_actions->listFocused(); }
    void ListView1_LostFocus() { m_actions->listLostFocus(); }
    // A right click on the tree or the list: the context menu; true when it was one.
    bool contextClick(bool tree, QMouseEvent* mouse);

    std::unique_ptr<Ui::frmDatabaseExplorer> m_ui;
    std::unique_ptr<ExplorerTree> m_tree;
    DocumentListModel* m_listModel = nullptr;
    QTimer* m_timerPopulateTree = nullptr;
    std::unique_ptr<ExplorerSelection> m_selection;
    std::unique_ptr<ExplorerLayout> m_layout;
    std::unique_ptr<ExplorerCommands> m_commands;
    std::unique_ptr<ExplorerMaintenance> m_maintenance;
    std::unique_ptr<ExplorerDocuments> m_documents;
    std::unique_ptr<ExplorerActions> m_actions;
    ExplorerMoves* m_moves = nullptr;
    std::unique_ptr<TreePrefetch> m_startTree;
    QString m_savedKey;
    QString m_helpFilePath;
    QLineEdit* m_goToCodeBox = nullptr;
    QAction* m_goToCodeAction = nullptr;
    QElapsedTimer m_keyGap;
    QString m_keyBurst;
    bool m_scanning = false;
    bool m_tracedPaint = false;
    bool m_closing = false;
    bool m_faultExit = false;
};

} // namespace dossaro
