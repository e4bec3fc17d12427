#pragma once

#include "db/FindReads.h"
#include "db/NodeTree.h"
#include "db/RecordData.h"

#include <QDialog>
#include <QString>

#include <memory>

class QAction;
class QLabel;
class QMenu;

namespace Ui {
class frmFind;
}

namespace dossaro {

class FindResultsModel;
class TreeModelAdapter;

// The search window: what to look for, where ("Look in", the whole hierarchy down to the file folders) and
// how; the results list, from which entries are deleted, renamed or modified, and documents opened. It reads
// the database through db's reads and changes it only through the record operations and the entry windows.
// It keeps nothing between openings; its opener refreshes its own view when it has closed.
class FindWindow : public QDialog
{
    Q_OBJECT

public:
    explicit FindWindow(QWidget* parent = nullptr);
    ~FindWindow() override;

    // Shows the window modally over `parent` and returns when it has closed.
    static void showModal(QWidget* parent);

    static constexpr int kHelpTopic = 56;

    void PopulateTree();
    void ShowSearchLocation();
    void cmdRun_Click();
    // Runs the search for the type and the trimmed text over the current scope and fills the results; false,
    // after the message and with the list empty, when the database cannot be read.
    bool RunSearch(SearchKind kind, const QString& text, const QDate& start, const QDate& end);

    void mnuPopupDelete_Click();
    void mnuPopupRename_Click();
    void mnuPopupOpen_Click();

    // "Document = Tax" and the like: how the last search chose its rows.
    const QString& selectionDescription() const { return m_selectionDescription; }
    const RecordData& scope() const { return m_scope; }
    const NodeTree& nodeTree() const { return m_nodes; }
    FindResultsModel* results() const { return m_results; }
    QMenu* popupMenu() const { return m_popup; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    void buildStatusBar();
    void cmbFolderType_Click();
    void tv1_NodeClick();
    void ListView1_GotFocus();
    void ListView1_MouseDown(const QPoint& viewportPos);
    void showHelp();
    SearchKind currentKind() const;
    TreeNode* selectedNode() const;
    // Selected rows not greyed, first to last.
    QList<int> takenRows() const;

    std::unique_ptr<Ui::frmFind> m_ui;
    NodeTree m_nodes;
    TreeModelAdapter* m_treeModel = nullptr;
    FindResultsModel* m_results = nullptr;
    QMenu* m_popup = nullptr;
    QAction* m_mnuPopupOpen = nullptr;
    QAction* m_mnuPopupDelete = nullptr;
    QAction* m_mnuPopupRename = nullptr;
    QAction* m_mnuStatusBar = nullptr;
    QLabel* m_statusText = nullptr;
    RecordData m_scope;
    QString m_selectionDescription;
};

} // namespace dossaro
