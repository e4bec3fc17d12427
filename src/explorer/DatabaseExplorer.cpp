/*
 * Wires the main window together and drives the tree's refresh. The constructor builds the
 * collaborators in dependency order, connects menus, commands, moves and Go to Code, and installs
 * event filters on the tree and the list. `load` prepares settings and arms a one-shot timer.
 * `TimerPopulateTree` runs the start's checks and then `refreshTree`. `PopulateTree` takes the
 * read-ahead tree or rebuilds from the database, and `refreshTreeTo` selects a node and runs
 * `tv1_Click`. `tv1_Click` shows the documents of a file folder and sets the command states.
 */
#include "explorer/DatabaseExplorer.h"
#include "ui_DatabaseExplorer.h"

#include "core/AppInfo.h"
#include "core/ProgramFolder.h"
#include "core/Settings.h"
#include "core/StartTrace.h"
#include "core/WaitCursor.h"
#include "db/DatabaseAccess.h"
#include "db/FilingLogin.h"
#include "db/TreePrefetch.h"
#include "explorer/DocumentList.h"
#include "explorer/ExplorerSelection.h"
#include "ui/StatusClock.h"
#include "ui/TreeModelAdapter.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>

namespace dossaro {

namespace {

// Focus that a menu or popup takes for the time it is open; it comes back when the menu closes.
bool isMenuFocusReason(Qt::FocusReason reason)
{
    // Used by the list's FocusOut handling, so a menu opening over the list does not count as the
    // list losing focus.
    return reason == Qt::PopupFocusReason || reason == Qt::MenuBarFocusReason;
}

} // namespace

DatabaseExplorer::DatabaseExplorer(QWidget* parent)
    : QMainWindow(parent), m_ui(std::make_unique<Ui::frmDatabaseExplorer>()), m_listModel(new DocumentListModel(this)),
      m_timerPopulateTree(new QTimer(this))
{
    m_ui->setupUi(this);
    m_tree = std::make_unique<ExplorerTree>(m_ui->tv1, this);
    // The selection keeps a pointer to `m_tree`'s node tree, so `m_tree` has to exist before this
    // line.
    m_selection = std::make_unique<ExplorerSelection>(&m_tree->nodes(), m_listModel, m_ui->ListView1);
    m_layout = std::make_unique<ExplorerLayout>(this, m_ui->picSplitterContainer, m_ui->picLeftPanel,
                                                m_ui->picRightPanel, m_ui->ListView1);
    m_commands = std::make_unique<ExplorerCommands>(static_cast<ExplorerCommandsHost*>(this), this, m_ui->ListView1,
                                                    m_listModel);
    m_maintenance = std::make_unique<ExplorerMaintenance>(static_cast<ExplorerMaintenanceHost*>(this), this,
                                                          m_ui->mnuMigrateFromVersion2ToVersion3, m_ui->mnuSepOption);
    setWindowTitle(appTitle());
    resize(1000, 660);

    // The hidden label of the old form over the tree.
    auto* lblDatabase = new QLabel(QStringLiteral("Database content:"), this);
    lblDatabase->setObjectName(QStringLiteral("lblDatabase"));
    lblDatabase->hide();
    m_documents = std::make_unique<ExplorerDocuments>(this, m_ui->ListView1, m_listModel, m_ui->StatusBarListViewTop,
                                                      buildStatusBar());
    // `m_moves` is only created in `connectMoves` further down, so this lambda must not be called
    // before that point; until then the pointer is null.
    m_actions = std::make_unique<ExplorerActions>(this, m_ui.get(), [this] { return m_moves->isPasteOffered(); });

    m_timerPopulateTree->setObjectName(QStringLiteral("TimerPopulateTree"));
    m_timerPopulateTree->setSingleShot(true);
    // With a 1 ms single shot, the tree is filled from the event loop once `load` has returned,
    // not inside `load`.
    m_timerPopulateTree->setInterval(1);
    connect(m_timerPopulateTree, &QTimer::timeout, this, &DatabaseExplorer::TimerPopulateTree);

    connectHelpKey();
    connectMenus();
    connectCommands();
    connectMoves();
    connectGoToCode();

    // Each change of the tree's current index selects that node in the node tree first and then
    // runs the same handling as a click, so the list and the command states follow the keyboard
    // too.
    connect(m_ui->tv1->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& index) {
        m_tree->nodes().select(m_tree->model()->nodeAt(index));
        tv1_Click();
    });
    connect(m_ui->ListView1->header(), &QHeaderView::sectionClicked, this, &DatabaseExplorer::ListView1_ColumnClick);
    // Filters go on both each view and its viewport, because `eventFilter` takes focus and keys
    // from the view itself and mouse presses and paints from the viewport.
    m_ui->tv1->installEventFilter(this);
    m_ui->tv1->viewport()->installEventFilter(this);
    m_ui->ListView1->installEventFilter(this);
    m_ui->ListView1->viewport()->installEventFilter(this);

    // Until the tree is loaded, the commands show the root's states with `treeLoaded` false.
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

QLabel* DatabaseExplorer::buildStatusBar()
{
    auto* text = new QLabel(this);
    text->setObjectName(QStringLiteral("StatusBar1Panel1"));
    auto* date = new QLabel(this);
    date->setObjectName(QStringLiteral("StatusBar1Panel2"));
    auto* time = new QLabel(this);
    time->setObjectName(QStringLiteral("StatusBar1Panel3"));
    for (QLabel* panel : {text, date, time}) {
        panel->setFrameShape(QFrame::StyledPanel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setContentsMargins(4, 0, 4, 0);
    }
    // Plain text, so that status messages are never read as rich text.
    text->setTextFormat(Qt::PlainText);
    m_ui->StatusBar1->addWidget(text, 1);
    m_ui->StatusBar1->addPermanentWidget(date);
    m_ui->StatusBar1->addPermanentWidget(time);
    // The clock is parented to the window, which owns it; nothing else keeps a pointer to it.
    new StatusClock(date, time, this);
    return text;
}

void DatabaseExplorer::load()
{
    m_helpFilePath = programFilePath(QStringLiteral("dossaro.hlp"));
    // A start that read the tree ahead set the login up before that read, from the same settings: the logins it
    // checked then stand, and checking them again would cost the window its first paint.
    if (!m_startTree) {
        // The login is set up here only when no read-ahead tree was handed over through
        // `setStartTree`.
        setupEngineLogin();
    }

    connectPreference(m_ui->mnuPlayKAVRASound, setting::PlaySoundOnExit);
    connectPreference(m_ui->mnuAddMoreData, setting::AddMoreData);
    connectPreference(m_ui->mnuPreserveLookAndFeel, setting::PreserveLookAndFeel);

    m_ui->StatusBarTreeViewTop->setText(QStringLiteral("Database Contents:"));
    SetupListColumns();
    m_layout->restoreTreeWidth();
    placeChanged();
    RecordData root;
    root.Level = Level::Root;
    SetCommandStates(root);
    // The timer fires once, after the window is back in the event loop.
    m_timerPopulateTree->start();
}

void DatabaseExplorer::setStartTree(std::unique_ptr<TreePrefetch> read)
{
    m_startTree = std::move(read);
}

std::optional<NodeTree> DatabaseExplorer::takeStartTree()
{
    if (!m_startTree) {
        return std::nullopt;
    }
    // Moving the read into a local leaves `m_startTree` empty, so any later call returns nullopt
    // and the tree is rebuilt from the database instead.
    const std::unique_ptr<TreePrefetch> read = std::move(m_startTree);
    WaitCursor busy;
    // The read is checked against the current login; when `take` gives no tree, `PopulateTree`
    // falls back to the full rebuild.
    return read->take(currentFilingLogin());
}

QString DatabaseExplorer::currentNodeKey() const
{
    // Before the tree is filled (the data files were missing, say) the key read at start is kept.
    if (!m_tree->isLoaded()) {
        // The saved key is empty when no state was stored; the root key is answered then.
        return m_savedKey.isEmpty() ? kRootKey : m_savedKey;
    }
    const TreeNode* node = m_tree->nodes().selectedNode();
    return node ? node->key : kRootKey;
}

void DatabaseExplorer::TimerPopulateTree()
{
    // Read again each time the timer fires, so the saved key is in place before the checks, even
    // when those checks stop the start.
    m_savedKey = readSetting(setting::CurrentState);
    traceStartStep("start's checks begin");
    // When the start's checks fail, the tree stays unfilled and `isLoaded` stays false.
    if (!m_maintenance->startUp()) {
        return;
    }
    traceStartStep("start's checks done");
    WaitCursor filling;
    // At start the tree keeps the database's order.
    refreshTree(m_savedKey, kRootKey, Siblings::AsRead);
}

bool DatabaseExplorer::PopulateTree()
{
    // Read ahead and still what the database holds: shown before the window is first painted.
    if (std::optional<NodeTree> ready = takeStartTree()) {
        traceStartStep("tree taken from the read ahead");
        // The read-ahead path skips the "Fetching" message and the event processing, so the tree
        // is ready before the first paint.
        m_documents->clear();
        m_tree->rebuildFrom(std::move(*ready));
        return true;
    }
    WaitCursor busy;
    m_documents->clear();
    m_documents->setObjectCount(QStringLiteral("Fetching the database. Please wait..."));
    // Excluding user input lets the message paint without clicks or keys acting on a half-built
    // tree.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    EngineError error;
    if (!m_tree->rebuild(&error)) {
        // The wait cursor ends before the failure is reported.
        busy.release();
        m_documents->setObjectCount(QString());
        m_maintenance->reportDatabaseFailure(error);
        return false;
    }
    m_documents->setObjectCount(QString());
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return true;
}

bool DatabaseExplorer::refreshTree(const QString& selectKey, const QString& fallbackKey, Siblings siblings)
{
    return refreshTreeTo(targetOf(selectKey), targetOf(fallbackKey), siblings);
}

bool DatabaseExplorer::refreshTreeTo(const NodeTarget& select, const NodeTarget& fallback, Siblings siblings)
{
    if (!PopulateTree()) {
        return false;
    }
    // Tries the select target, then the fallback, then the root, so the code below treats the
    // result as a node.
    TreeNode* node = m_tree->nodeOf(select, fallback);
    // Only the selected node's siblings are sorted; a node without a parent, such as the root,
    // sorts nothing.
    if (siblings == Siblings::SortedByText && node->parent) {
        m_tree->sortChildren(node->parent);
    }
    m_tree->select(node);
    // Called directly, so the list and the command states match the new selection after every
    // refresh.
    tv1_Click();
    return true;
}

void DatabaseExplorer::tv1_Click()
{
    const TreeNode* node = m_tree->nodes().selectedNode();
    if (!node) {
        return;
    }
    const RecordData record = ExplorerSelection::pathOf(node);
    // Paste is offered wherever the pending entry may go, not only until the first node where it may not.
    m_moves->offerPasteOn(record);
    // Only a file folder's key shows documents; at every other level the list is emptied.
    if (levelOfKey(node->key) == Level::FileFolder) {
        ShowDocuments(record);
    } else {
        m_documents->clear();
    }
    SetCommandStates(record);
}

void DatabaseExplorer::ShowDocuments(const RecordData& folder)
{
    if (m_documents->show(folder)) {
        // A cut document is greyed only when the list was actually filled for this folder.
        m_moves->ghostCutDocument(folder);
    }
}

void DatabaseExplorer::SetCommandStates(const RecordData& record)
{
    // Only the level and the loaded flag come from here; `ExplorerActions` supplies the focus and
    // the clipboard's part.
    m_actions->setEntry(record.Level, m_tree->isLoaded());
}

bool DatabaseExplorer::eventFilter(QObject* watched, QEvent* event)
{
    const bool tree = watched == m_ui->tv1 || watched == m_ui->tv1->viewport();
    const bool list = watched == m_ui->ListView1 || watched == m_ui->ListView1->viewport();
    // Every event on the tree's viewport goes to the drag watcher, whatever the event type.
    if (watched == m_ui->tv1->viewport()) {
        m_moves->watchTreeDrag(event);
        // `m_tracedPaint` becomes true only once a paint shows owners, so empty paints keep being
        // traced until then.
        if (event->type() == QEvent::Paint && !m_tracedPaint && isStartTraced()) {
            traceTreePaint();
        }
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
        // Scanned codes arrive as key presses only, and the scanner sees them before command keys.
        if (event->type() == QEvent::KeyPress && scannerKey(static_cast<QKeyEvent*>(event))) {
            return true;
        }
        if (commandKey(watched, static_cast<QKeyEvent*>(event))) {
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonPress && (tree || list) &&
               contextClick(tree, static_cast<QMouseEvent*>(event))) {
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void DatabaseExplorer::traceTreePaint()
{
    const TreeNode* root = m_tree->nodes().root();
    const bool owners = root && !root->children.empty();
    traceStartStep(owners ? "tree painted with its owners" : "tree painted empty");
    // Set only when there were owners, so the trace keeps waiting for a tree with owners.
    m_tracedPaint = owners;
}

bool DatabaseExplorer::contextClick(bool tree, QMouseEvent* mouse)
{
    if (mouse->button() != Qt::RightButton) {
        return false;
    }
    QTreeView* view = tree ? m_ui->tv1 : m_ui->ListView1;
    // The focus moves first because `isTreeActive` picks the tree or the list from the focus;
    // without this, the menu's commands could act on the other view.
    view->setFocus(Qt::MouseFocusReason);
    m_actions->popupAt(view, mouse->globalPosition().toPoint());
    return true;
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
    // Set by `allowClose` once the exit sequence has run, so the second close goes through.
    if (m_closing) {
        event->accept();
        return;
    }
    // The exit sequence hides the window itself once it has read the layout.
    event->ignore();
    Q_EMIT exitRequested();
}

} // namespace dossaro
