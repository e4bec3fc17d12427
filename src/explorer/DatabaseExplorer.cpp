#include "explorer/DatabaseExplorer.h"
#include "ui_DatabaseExplorer.h"

#include "core/AppInfo.h"
#include "core/MessageService.h"
#include "core/ProgramFolder.h"
#include "core/Settings.h"
#include "core/WaitCursor.h"
#include "db/DataFileUpkeep.h"
#include "db/DatabaseAccess.h"
#include "db/RecordReads.h"
#include "db/TreeBuilder.h"
#include "explorer/CommandStates.h"
#include "explorer/DocumentList.h"
#include "explorer/ExplorerLayout.h"
#include "explorer/ExplorerSelection.h"
#include "maintenance/StartupTasks.h"
#include "ui/ExplorerIcons.h"
#include "ui/TreeModelAdapter.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>

namespace dossaro {

namespace {

// Focus that a menu or popup takes for the time it is open; it comes back when the menu closes.
bool isMenuFocusReason(Qt::FocusReason reason)
{
    return reason == Qt::PopupFocusReason || reason == Qt::MenuBarFocusReason;
}

} // namespace

DatabaseExplorer::DatabaseExplorer(QWidget* parent)
    : QMainWindow(parent), m_ui(std::make_unique<Ui::frmDatabaseExplorer>()),
      m_treeModel(new TreeModelAdapter(&m_nodes, this)), m_listModel(new DocumentListModel(this)),
      m_timerPopulateTree(new QTimer(this))
{
    m_ui->setupUi(this);
    m_selection = std::make_unique<ExplorerSelection>(&m_nodes, m_listModel, m_ui->ListView1);
    m_layout = std::make_unique<ExplorerLayout>(this, m_ui->picSplitterContainer, m_ui->picLeftPanel,
                                                m_ui->picRightPanel, m_ui->ListView1);
    m_commands = std::make_unique<ExplorerCommands>(static_cast<ExplorerCommandsHost*>(this), this, m_ui->ListView1,
                                                    m_listModel);
    setWindowTitle(appTitle());
    resize(1000, 660);

    m_treeModel->setIconProvider(&explorerIcon);
    m_ui->tv1->setModel(m_treeModel);
    // A long name is read by scrolling sideways rather than cut short: the one column is as wide as its
    // widest shown name.
    m_ui->tv1->header()->setStretchLastSection(false);
    m_ui->tv1->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    // A label is renamed in place; double-click, F2 and the Rename command start the edit.
    m_ui->tv1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    m_listModel->setIcon(explorerIcon(QStringLiteral("Document")));
    m_ui->ListView1->setModel(m_listModel);
    m_ui->ListView1->header()->setSectionsClickable(true);
    m_ui->ListView1->header()->setStretchLastSection(false);
    m_ui->picSplitterContainer->setStretchFactor(0, 0);
    m_ui->picSplitterContainer->setStretchFactor(1, 1);

    // The hidden labels whose texts the status strips copy.
    m_lblMediaContent = new QLabel(this);
    m_lblMediaContent->setObjectName(QStringLiteral("lblMediaContent"));
    m_lblObjectCount = new QLabel(this);
    m_lblObjectCount->setObjectName(QStringLiteral("lblObjectCount"));
    m_lblDatabase = new QLabel(QStringLiteral("Database content:"), this);
    m_lblDatabase->setObjectName(QStringLiteral("lblDatabase"));
    for (QLabel* label : {m_lblMediaContent, m_lblObjectCount, m_lblDatabase}) {
        label->hide();
    }

    m_timerPopulateTree->setObjectName(QStringLiteral("TimerPopulateTree"));
    m_timerPopulateTree->setSingleShot(true);
    m_timerPopulateTree->setInterval(1);
    connect(m_timerPopulateTree, &QTimer::timeout, this, &DatabaseExplorer::TimerPopulateTree);

    buildToolbar();
    buildStatusBar();
    buildPopupMenu();
    setShortcuts();
    connectMenus();
    connectCommands();
    connectMoves();
    connectPrint();

    connect(m_ui->tv1->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& index) {
        m_nodes.select(m_treeModel->nodeAt(index));
        tv1_Click();
    });
    connect(m_ui->tv1, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        if (const TreeNode* node = m_treeModel->nodeAt(index)) {
            m_expandedKeys.insert(node->key);
        }
    });
    connect(m_ui->tv1, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        if (const TreeNode* node = m_treeModel->nodeAt(index)) {
            m_expandedKeys.remove(node->key);
        }
    });
    connect(m_ui->ListView1->header(), &QHeaderView::sectionClicked, this, &DatabaseExplorer::ListView1_ColumnClick);
    m_ui->tv1->installEventFilter(this);
    m_ui->tv1->viewport()->installEventFilter(this);
    m_ui->ListView1->installEventFilter(this);
    m_ui->ListView1->viewport()->installEventFilter(this);

    RecordData root;
    root.Level = Level::Root;
    SetCommandStates(root);
}

DatabaseExplorer::~DatabaseExplorer()
{
    // The views are deleted after the members: a label editor still open would otherwise end its edit into the
    // freed node tree. Without a model the editor closes without a word.
    m_ui->tv1->selectionModel()->disconnect(this);
    m_ui->tv1->setModel(nullptr);
}

void DatabaseExplorer::load()
{
    m_helpFilePath = programFilePath(QStringLiteral("dossaro.hlp"));
    setupEngineLogin();

    connectPreference(m_ui->mnuPlayKAVRASound, setting::PlaySoundOnExit);
    connectPreference(m_ui->mnuAddMoreData, setting::AddMoreData);
    connectPreference(m_ui->mnuPreserveLookAndFeel, setting::PreserveLookAndFeel);

    m_ui->StatusBarTreeViewTop->setText(QStringLiteral("Database Contents:"));
    SetupListColumns();
    m_layout->restoreTreeWidth();
    RecordData root;
    root.Level = Level::Root;
    SetCommandStates(root);
    m_timerPopulateTree->start();
}

QString DatabaseExplorer::currentNodeKey() const
{
    // Before the tree is filled (the data files were missing, say) the key read at start is kept.
    if (!m_treeLoaded) {
        return m_savedKey.isEmpty() ? kRootKey : m_savedKey;
    }
    const TreeNode* node = m_nodes.selectedNode();
    return node ? node->key : kRootKey;
}

void DatabaseExplorer::TimerPopulateTree()
{
    WaitCursor busy;
    m_savedKey = readSetting(setting::CurrentState);
    if (!checkDataFiles()) {
        m_faultExit = true;
        Q_EMIT exitRequested();
        return;
    }
    tidyMaintenanceLeftovers();
    // A file written before names were ordered as now needs its indexes rebuilt before anything searches it, or
    // searches miss rows; where it cannot be written, the tree's own read reports what is wrong.
    bool reindexed = false;
    upkeep::updateFilingDatabaseIndexOrder(&reindexed, nullptr);
    busy.release();
    if (!runStartupTasks(startupHooks())) {
        m_faultExit = true;
        Q_EMIT exitRequested();
        return;
    }
    WaitCursor filling;
    // At start the tree keeps the database's order.
    refreshTree(m_savedKey, kRootKey, Siblings::AsRead);
}

bool DatabaseExplorer::PopulateTree()
{
    WaitCursor busy;
    m_listModel->clear();
    setMediaContent(QString());
    setObjectCount(QStringLiteral("Fetching the database. Please wait..."));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    EngineError error;
    NodeTree fresh;
    if (!buildNodeTree(&fresh, &error)) {
        busy.release();
        setObjectCount(QString());
        reportDatabaseFailure(error);
        return false;
    }
    m_treeLoaded = true;

    m_treeModel->beginRebuild();
    m_nodes = std::move(fresh);
    m_treeModel->endRebuild();
    // Folders the user had opened stay open across rebuilds.
    m_ui->tv1->expand(m_treeModel->indexOf(m_nodes.root()));
    for (const QString& key : std::as_const(m_expandedKeys)) {
        if (TreeNode* node = m_nodes.find(key)) {
            m_ui->tv1->expand(m_treeModel->indexOf(node));
        }
    }
    setObjectCount(QString());
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return true;
}

bool DatabaseExplorer::refreshTree(const QString& selectKey, const QString& fallbackKey, Siblings siblings)
{
    return refreshTreeTo(targetOf(selectKey), targetOf(fallbackKey), siblings);
}

NodeTarget DatabaseExplorer::targetOf(const QString& key) const
{
    NodeTarget target{key, {}};
    if (const TreeNode* node = key.isEmpty() ? nullptr : m_nodes.find(key)) {
        target.path = ExplorerSelection::pathOf(node);
    }
    return target;
}

TreeNode* DatabaseExplorer::findTarget(const NodeTarget& target) const
{
    if (!target.path) {
        return target.key.isEmpty() ? nullptr : m_nodes.find(target.key);
    }
    return ExplorerSelection::nodeOfPath(m_nodes, *target.path);
}

bool DatabaseExplorer::refreshTreeTo(const NodeTarget& select, const NodeTarget& fallback, Siblings siblings)
{
    if (!PopulateTree()) {
        return false;
    }
    TreeNode* node = findTarget(select);
    if (!node) {
        node = findTarget(fallback);
    }
    if (!node) {
        node = m_nodes.root();
    }
    if (siblings == Siblings::SortedByText && node->parent) {
        m_nodes.sortChildren(node->parent);
        m_treeModel->childrenReordered(node->parent);
    }
    selectNode(node);
    return true;
}

void DatabaseExplorer::selectNode(TreeNode* node)
{
    m_nodes.select(node);
    const QModelIndex index = m_treeModel->indexOf(node);
    for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent()) {
        m_ui->tv1->expand(parent);
    }
    const QSignalBlocker block(m_ui->tv1->selectionModel());
    m_ui->tv1->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    m_ui->tv1->scrollTo(index);
    m_ui->tv1->viewport()->update();
    tv1_Click();
}

void DatabaseExplorer::tv1_Click()
{
    const TreeNode* node = m_nodes.selectedNode();
    if (!node) {
        return;
    }
    const RecordData record = ExplorerSelection::pathOf(node);
    // Paste is offered wherever the pending entry may go, not only until the first node where it may not.
    m_moves->offerPasteOn(record);
    setMediaContent(QString());
    setObjectCount(QString());
    if (levelOfKey(node->key) == Level::FileFolder) {
        ShowDocuments(record);
    } else {
        m_listModel->clear();
        setMediaContent(QString());
        setObjectCount(QString());
    }
    SetCommandStates(record);
}

void DatabaseExplorer::ShowDocuments(const RecordData& folder)
{
    WaitCursor busy;
    m_listModel->clear();
    setMediaContent(QString());
    setObjectCount(QStringLiteral("Fetching the file folders for Hanging Folder: ") + folder.Hanging_Folder +
                   QStringLiteral(". Please wait..."));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    EngineError error;
    QList<DocumentIdentity> documents;
    if (!readFolderDocuments(folder, &documents, &error)) {
        busy.release();
        // The list's own wording: the access error without the closing line of the other reads.
        showMessage(appTitle(), accessErrorText(error.description) + kCrLf, MessageIcon::Critical);
        setObjectCount(QString());
        return;
    }
    const qsizetype count = documents.size();
    m_listModel->setRows(documentRows(std::move(documents)));
    if (m_sorted) {
        m_listModel->sort(m_sortColumn, m_sortOrder);
    }
    m_moves->ghostCutDocument(folder);
    setMediaContent(QStringLiteral("Contents of: ") + folder.Folder_Owner + QLatin1Char('\\') + folder.File_Cabinet +
                    QLatin1Char('\\') + folder.Hanging_Folder + QLatin1Char('\\') + folder.File_Folder);
    setObjectCount(QString::number(count) +
                   (count <= 1 ? QStringLiteral(" document found.") : QStringLiteral(" documents found.")));
}

void DatabaseExplorer::ListView1_ColumnClick(int column)
{
    m_sortOrder = m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    // The first click sorts ascending: the order starts out ascending and is toggled before use.
    if (!m_sorted) {
        m_sortOrder = Qt::AscendingOrder;
    }
    m_sortColumn = column;
    m_sorted = true;
    m_listModel->sort(m_sortColumn, m_sortOrder);
    m_ui->ListView1->header()->setSortIndicatorShown(true);
    m_ui->ListView1->header()->setSortIndicator(m_sortColumn, m_sortOrder);
}

void DatabaseExplorer::SetCommandStates(const RecordData& record)
{
    m_inputs.level = record.Level;
    m_inputs.treeLoaded = m_treeLoaded;
    m_inputs.listFocused = false;
    applyCommandStates();
}

void DatabaseExplorer::applyCommandStates()
{
    m_inputs.pasteOffered = m_moves->isPasteOffered();
    m_states = commandStatesFor(m_inputs);
    const std::pair<QAction*, bool> commands[] = {
        {m_ui->mnuNewFolderOwner, m_states.newFolderOwner},
        {m_ui->mnuNewFileCabinet, m_states.newFileCabinet},
        {m_ui->mnuNewHangingFolder, m_states.newHangingFolder},
        {m_ui->mnuNewFileFolder, m_states.newFileFolder},
        {m_ui->mnuNewDocument, m_states.newDocument},
        {m_ui->mnuCopy, m_states.copy},
        {m_ui->mnuCut, m_states.cut},
        {m_ui->mnuPaste, m_states.paste},
        {m_ui->mnuDelete, m_states.deleteRename},
        {m_ui->mnuRename, m_states.deleteRename},
        {m_ui->mnuOpen, m_states.open},
        {m_ui->mnuFindFiles, m_states.find},
        {m_ui->mnuPrint, m_states.printPreview},
    };
    for (const auto& [command, on] : commands) {
        command->setEnabled(on);
    }
    syncPopupTwins();
}

void DatabaseExplorer::syncPopupTwins()
{
    // The context menu's twins follow the main items.
    for (QAction* twin : m_popup->findChildren<QAction*>()) {
        if (auto* main = twin->property("mainAction").value<QAction*>()) {
            twin->setEnabled(main->isEnabled());
        }
    }
}

void DatabaseExplorer::tv1_GotFocus()
{
    m_ui->mnuRename->setText(QStringLiteral("&Rename"));
    if (QAction* popupRename = m_popup->findChild<QAction*>(QStringLiteral("mnuPopupRename"))) {
        popupRename->setText(QStringLiteral("Rename"));
    }
    m_ui->mnuOpen->setVisible(false);
    if (QAction* popupOpen = m_popup->findChild<QAction*>(QStringLiteral("mnuPopupOpen"))) {
        popupOpen->setVisible(false);
    }
}

void DatabaseExplorer::ListView1_GotFocus()
{
    m_ui->mnuRename->setText(QStringLiteral("&Modify"));
    if (QAction* popupRename = m_popup->findChild<QAction*>(QStringLiteral("mnuPopupRename"))) {
        popupRename->setText(QStringLiteral("Modify"));
    }
    m_ui->mnuOpen->setVisible(true);
    if (QAction* popupOpen = m_popup->findChild<QAction*>(QStringLiteral("mnuPopupOpen"))) {
        popupOpen->setVisible(true);
    }
    m_inputs.listFocused = true;
    applyCommandStates();
}

void DatabaseExplorer::ListView1_LostFocus()
{
    m_ui->mnuRename->setText(QStringLiteral("&Rename"));
    if (QAction* popupRename = m_popup->findChild<QAction*>(QStringLiteral("mnuPopupRename"))) {
        popupRename->setText(QStringLiteral("Rename"));
    }
}

void DatabaseExplorer::selectDocumentAt(const QPoint& viewportPos)
{
    // As the left button does, so that the context menu acts on the document under the pointer; a
    // document already among the selected ones keeps the whole selection.
    const QModelIndex under = m_ui->ListView1->indexAt(viewportPos);
    QItemSelectionModel* selection = m_ui->ListView1->selectionModel();
    if (under.isValid() && !selection->isSelected(under)) {
        selection->setCurrentIndex(under, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
}

bool DatabaseExplorer::eventFilter(QObject* watched, QEvent* event)
{
    const bool tree = watched == m_ui->tv1 || watched == m_ui->tv1->viewport();
    const bool list = watched == m_ui->ListView1 || watched == m_ui->ListView1->viewport();
    if (watched == m_ui->tv1->viewport()) {
        m_moves->watchTreeDrag(event);
    }
    if (event->type() == QEvent::FocusIn && watched == m_ui->tv1) {
        tv1_GotFocus();
    } else if (event->type() == QEvent::FocusIn && watched == m_ui->ListView1) {
        ListView1_GotFocus();
    } else if (event->type() == QEvent::FocusOut && watched == m_ui->ListView1 &&
               !isMenuFocusReason(static_cast<QFocusEvent*>(event)->reason())) {
        ListView1_LostFocus();
    } else if ((event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) &&
               (watched == m_ui->tv1 || watched == m_ui->ListView1)) {
        if (commandKey(watched, static_cast<QKeyEvent*>(event))) {
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonPress && (tree || list)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            const QPoint global = mouse->globalPosition().toPoint();
            if (tree) {
                // The context menu acts on the selected node; a right click does not move the selection.
                m_ui->tv1->setFocus(Qt::MouseFocusReason);
                m_popup->popup(QPoint(global.x() - m_popup->sizeHint().width() / 2, global.y()));
                return true;
            }
            m_ui->ListView1->setFocus(Qt::MouseFocusReason);
            selectDocumentAt(m_ui->ListView1->viewport()->mapFromGlobal(global));
            if (m_ui->ListView1->selectionModel()->hasSelection()) {
                m_popup->popup(QPoint(global.x() - m_popup->sizeHint().width() / 2, global.y()));
            } else if (m_listModel->rowCount() > 0) {
                showMessage(kSelectionErrorTitle, QStringLiteral("Please select a record."), MessageIcon::Critical);
            }
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void DatabaseExplorer::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    m_layout->windowShown();
}

void DatabaseExplorer::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    m_layout->windowResized();
}

void DatabaseExplorer::closeEvent(QCloseEvent* event)
{
    if (m_closing) {
        event->accept();
        return;
    }
    // The exit sequence hides the window itself once it has read the layout.
    event->ignore();
    Q_EMIT exitRequested();
}

} // namespace dossaro
