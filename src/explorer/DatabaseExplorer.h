#pragma once

#include "db/EngineError.h"
#include "db/NodeTree.h"
#include "db/RecordData.h"
#include "explorer/CommandStates.h"
#include "explorer/EntryClipboard.h"
#include "explorer/ExplorerCommands.h"
#include "explorer/ExplorerMoves.h"
#include "ui/EntryDrag.h"

#include <QMainWindow>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QEvent;
class QKeyEvent;
class QLabel;
class QMenu;
class QTimer;

namespace Ui {
class frmDatabaseExplorer;
}

namespace dossaro {

class DocumentListModel;
class ExplorerLayout;
class TreeModelAdapter;
struct StartupHooks;

// The main window: menus and toolbar over the tree of the filing system (owners down to file folders)
// beside the list of the selected file folder's documents. Closing it, or File > Exit, asks the
// application for the exit sequence (exitRequested); the window never ends the program itself. What is selected is
// read through ExplorerSelection; the entry commands are ExplorerCommands'; the clipboard and drag and drop are
// ExplorerMoves'; the widths and the window's place are ExplorerLayout's.
class DatabaseExplorer : public QMainWindow, private ExplorerMovesHost, private ExplorerCommandsHost
{
    Q_OBJECT

public:
    explicit DatabaseExplorer(QWidget* parent = nullptr);
    ~DatabaseExplorer() override;

    // The window's load: help path, engine login, preference switches, splitter position, list columns;
    // arms the one-shot timer that checks the data files and fills the tree.
    void load();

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

    QString currentNodeKey() const;
    QString helpFilePath() const { return m_helpFilePath; }
    const NodeTree& nodeTree() const { return m_nodes; }
    DocumentListModel* listModel() const { return m_listModel; }
    bool isTreeLoaded() const { return m_treeLoaded; }
    // What the selection, the focus and the clipboard allow: the states the commands show.
    const CommandStates& commandStates() const { return m_states; }
    // Stores the list's column widths and the tree pane's width, in twips (ExplorerLayout's).
    void saveLayout();
    // Lets the window close without asking for the exit sequence again.
    void allowClose() { m_closing = true; }
    // True when the window asked for the exit sequence because the data files were missing or could not
    // be read, rather than because the user chose to leave.
    bool isFaultExit() const { return m_faultExit; }
    QTimer* populateTimer() const { return m_timerPopulateTree; }
    QTimer* treeScrollTimer() const;
    // -1 (up) or 1 (down): where the auto-scroll timer scrolls the tree at its next tick.
    int treeScrollDirection() const;
    const EntryClipboard& clipboard() const;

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
    // Set-up (DatabaseExplorerLayout.cpp); the widths are handed to ExplorerLayout.
    void buildToolbar();
    void buildStatusBar();
    void buildPopupMenu();
    void setShortcuts();
    void SetupListColumns();
    void setMediaContent(const QString& text);
    void setObjectCount(const QString& text);

    // Menus (DatabaseExplorerMenus.cpp).
    void connectMenus();
    void connectPreference(QAction* item, const QString& settingName);
    void mnuContents_Click();
    void helpOnThisWindow();
    void mnuSearch_Click();
    void mnuHowToUseHelp_Click();
    void mnuRateThisSoftware_Click();
    void mnuVisitKAVRADezi_Click();
    void mnuemailsupport_Click();
    void mnuAbout_Click();
    void mnuFindFiles_Click();
    void mnuCompactDatabase_Click();
    void mnuRepairDatabase_Click();
    void mnuBackupDatabase_Click();
    void mnuExportDatabase_Click();
    // Shows the migration window and rebuilds the tree.
    void mnuMigrateFromVersion2ToVersion3_Click();
    void runMaintenance(const QString& questionTitle, const QString& question, const QString& resultTitle,
                        const QString& progressLabel,
                        bool (*routine)(const QString&, QString*, const std::function<void(int)>&));
    // After a failed open: the repair offer for a damaged file, else the reason and the exit.
    void reportDatabaseFailure(const EngineError& error);
    void offerRepair(const QString& description);
    // What the start-up tasks act on: the migration menu entries and the migration offer.
    StartupHooks startupHooks();
    // Deals with what an interrupted compaction or repair left behind.
    void tidyMaintenanceLeftovers();

    // Commands (DatabaseExplorerCommands.cpp), their bodies handed to ExplorerCommands.
    void connectCommands();
    // Whether the tree (or its label editor) has the focus; otherwise commands work on the list.
    bool isTreeActive() const override;
    const ExplorerSelection& selection() const override { return *m_selection; }
    void refreshSortingChildren(const QString& key) override;
    bool refreshTreeSortedTo(const NodeTarget& select, const NodeTarget& fallback) override;
    void editLabel(const TreeNode* node) override;
    void mnuNewDocument_Click();
    void mnuRename_Click();
    void tv1_AfterLabelEdit(const QString& key, const QString& text);
    void mnuDelete_Click();
    void mnuOpen_Click();
    // Delete, Enter (the list's Modify) and the context-menu keys on the tree or the list.
    bool commandKey(QObject* watched, QKeyEvent* key);
    void popupFromKeyboard(bool tree);

    // Cut, copy, paste and the tree's drop, handed to ExplorerMoves (DatabaseExplorerMoves.cpp).
    void connectMoves();
    void mnuCopy_Click();
    void mnuCut_Click();
    void mnuPaste_Click();
    void tv1_OLEDragDrop(const QString& targetKey, entry_drag::Origin origin, Qt::KeyboardModifiers modifiers);
    bool refreshTreeAt(const QString& key) override;
    void clearDocuments() override;
    void pasteOfferChanged() override;

    // Print Preview (DatabaseExplorerPrint.cpp).
    void connectPrint();
    void mnuPrint_Click();

    // Tree and list.
    // The target of the node that has `key` now, by its path; by the key alone when no node has it.
    NodeTarget targetOf(const QString& key) const override;
    TreeNode* findTarget(const NodeTarget& target) const;
    bool refreshTreeTo(const NodeTarget& select, const NodeTarget& fallback, Siblings siblings);
    void TimerPopulateTree();
    // Makes `node` current and selected, opening its ancestors, and runs the click handling.
    void selectNode(TreeNode* node);
    void tv1_Click();
    void ListView1_ColumnClick(int column);
    void ListView1_GotFocus();
    void ListView1_LostFocus();
    void selectDocumentAt(const QPoint& viewportPos);
    void tv1_GotFocus();
    // Sets every command, and its twins, from the inputs as they stand.
    void applyCommandStates();
    void syncPopupTwins();

    std::unique_ptr<Ui::frmDatabaseExplorer> m_ui;
    NodeTree m_nodes;
    TreeModelAdapter* m_treeModel = nullptr;
    DocumentListModel* m_listModel = nullptr;
    QTimer* m_timerPopulateTree = nullptr;
    std::unique_ptr<ExplorerSelection> m_selection;
    std::unique_ptr<ExplorerLayout> m_layout;
    std::unique_ptr<ExplorerCommands> m_commands;
    ExplorerMoves* m_moves = nullptr;
    QMenu* m_popup = nullptr;
    QLabel* m_lblMediaContent = nullptr;
    QLabel* m_lblObjectCount = nullptr;
    QLabel* m_lblDatabase = nullptr;
    QLabel* m_statusText = nullptr;
    QLabel* m_statusDate = nullptr;
    QLabel* m_statusTime = nullptr;
    CommandInputs m_inputs;
    CommandStates m_states;
    QString m_savedKey;
    QString m_helpFilePath;
    QSet<QString> m_expandedKeys;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    int m_sortColumn = 0;
    bool m_sorted = false;
    bool m_treeLoaded = false;
    bool m_closing = false;
    bool m_faultExit = false;
};

} // namespace dossaro
