/*
 * Runs the find dialog: a folder tree picks the scope, a type combo and a text field give the
 * criteria, and a FindResultsModel shows the found rows. cmdRun_Click checks the criteria and
 * takes the scope from the tree, then RunSearch builds a FindQuery, reads the found rows and hands
 * them to the model with a reader for document entries. Changing the type empties the results,
 * whose columns belong to the previous kind. The results actions call back into PopulateTree and
 * cmdRun_Click to refresh the tree and run the search again.
 */
#include "find/FindWindow.h"
#include "ui_FindWindow.h"

#include "core/AppInfo.h"
#include "core/EntryCode.h"
#include "core/MessageService.h"
#include "core/WaitCursor.h"
#include "db/DatabaseAccess.h"
#include "db/TreeBuilder.h"
#include "find/FindResultsModel.h"
#include "find/FindRules.h"
#include "ui/ExplorerIcons.h"
#include "ui/HelpViewer.h"
#include "ui/ListColumns.h"
#include "ui/StatusClock.h"
#include "ui/TreeModelAdapter.h"

#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>

namespace dossaro {

FindWindow::FindWindow(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::frmFind>()), m_treeModel(new TreeModelAdapter(&m_nodes, this)),
      m_results(new FindResultsModel(this))
{
    // The wait cursor lasts until the constructor returns, through the first tree read.
    WaitCursor busy;
    m_ui->setupUi(this);
    setWindowTitle(appTitle() + QStringLiteral(" - Find  Folder"));
    setSizeGripEnabled(true);
    buildMenus();
    buildStatusBar();
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, &FindWindow::showHelp);
    connect(m_ui->cmdHelp, &QPushButton::clicked, this, &FindWindow::showHelp);
    connect(m_ui->cmdRun, &QPushButton::clicked, this, &FindWindow::cmdRun_Click);
    connect(m_ui->cmdReturn, &QPushButton::clicked, this, &QDialog::reject);

    // The items go in before the combo is connected, so selecting the first one sends no click;
    // cmbFolderType_Click is called by hand below instead.
    m_ui->cmbFolderType->addItems(find_rules::searchTypeNames());
    connect(m_ui->cmbFolderType, &QComboBox::currentIndexChanged, this, &FindWindow::cmbFolderType_Click);
    // Both dates start equal, so a dates search with untouched dates passes the
    // start-not-after-end check.
    const QDate today = QDate::currentDate();
    m_ui->DTStart->setDate(today);
    m_ui->DTEnd->setDate(today);

    // The explorer's level icons, so that the two trees look alike.
    m_treeModel->setIconProvider(&explorerIcon);
    m_ui->tv1->setModel(m_treeModel);
    // Through eventFilter, the Delete key in the tree deletes the selected result rows.
    m_ui->tv1->installEventFilter(this);
    connect(m_ui->tv1->selectionModel(), &QItemSelectionModel::currentChanged, this, &FindWindow::tv1_NodeClick);

    m_results->setRowIcon(explorerIcon(QStringLiteral("FolderOwner")));
    m_ui->ListView1->setModel(m_results);
    m_ui->ListView1->installEventFilter(this);
    // Mouse presses arrive at the viewport, so the right-click that opens the results menu is
    // caught there; keys and focus changes arrive at the list itself.
    m_ui->ListView1->viewport()->installEventFilter(this);
    m_ui->ListView1->header()->setStretchLastSection(false);
    // Runs the same action as the menu's Rename or Modify item.
    connect(m_ui->ListView1, &QAbstractItemView::doubleClicked, this, &FindWindow::mnuPopupRename_Click);
    // The rows are read as they are shown: a failed read is told once the view has finished asking.
    connect(
        m_results, &FindResultsModel::readFailed, this,
        [this](const EngineError& error) { showReadError(appTitle(), error); }, Qt::QueuedConnection);

    m_ui->mlocate->setPlaceholderText(QStringLiteral("Use * for any text, e.g. *Tax*"));

    // Controls are set for the first type, then the tree is read, then the scope is shown from
    // whatever the tree has selected.
    cmbFolderType_Click();
    PopulateTree();
    ShowSearchLocation();
    m_ui->mlocate->setFocus();
}

FindWindow::~FindWindow() = default;

void FindWindow::showModal(QWidget* parent)
{
    // exec blocks until the dialog closes; the window lives on the stack for that time.
    FindWindow window(parent);
    window.exec();
}

void FindWindow::buildMenus()
{
    auto* bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("menuBar"));
    QMenu* view = bar->addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("mnuView"));
    m_mnuStatusBar = view->addAction(QStringLiteral("Status &Bar"));
    m_mnuStatusBar->setObjectName(QStringLiteral("mnuStatusBar"));
    m_mnuStatusBar->setCheckable(true);
    m_mnuStatusBar->setChecked(true);
    // Unchecking the item hides the status bar, checking shows it again.
    connect(m_mnuStatusBar, &QAction::toggled, m_ui->StatusBar1, &QWidget::setVisible);
    layout()->setMenuBar(bar);

    m_popup = new QMenu(QStringLiteral("Popup Menu"), this);
    m_popup->setObjectName(QStringLiteral("mnuPopup"));
    auto item = [this](const char* name, const QString& caption, void (FindWindow::*handler)()) {
        QAction* action = m_popup->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    m_mnuPopupOpen = item("mnuPopupOpen", QStringLiteral("&Open"), &FindWindow::mnuPopupOpen_Click);
    m_mnuPopupDelete = item("mnuPopupDelete", QStringLiteral("&Delete"), &FindWindow::mnuPopupDelete_Click);
    // Its caption turns to Modify for document kinds when the list gains focus, and back to Rename
    // when it loses it to anything but a menu.
    m_mnuPopupRename = item("mnuPopupRename", QStringLiteral("Rena&me"), &FindWindow::mnuPopupRename_Click);
}

void FindWindow::buildStatusBar()
{
    m_statusText = new QLabel(this);
    m_statusText->setObjectName(QStringLiteral("StatusBar1Panel1"));
    auto* date = new QLabel(this);
    date->setObjectName(QStringLiteral("StatusBar1Panel2"));
    auto* time = new QLabel(this);
    time->setObjectName(QStringLiteral("StatusBar1Panel3"));
    for (QLabel* panel : {m_statusText, date, time}) {
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    }
    date->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    time->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The message panel stretches; date and time sit at the right as permanent panels.
    m_ui->StatusBar1->addWidget(m_statusText, 1);
    m_ui->StatusBar1->addPermanentWidget(date);
    m_ui->StatusBar1->addPermanentWidget(time);
    m_ui->StatusBar1->setSizeGripEnabled(false);
    // Given both panels and parented to the window, so it lives as long as the dialog.
    new StatusClock(date, time, this);
}

void FindWindow::showHelp()
{
    HelpViewer::showTopic(HelpViewer::programHelpFilePath(), kHelpTopic);
}

SearchKind FindWindow::currentKind() const
{
    // A name not in the list, an empty combo included, falls back to Document.
    return find_rules::kindFromName(m_ui->cmbFolderType->currentText().trimmed()).value_or(SearchKind::Document);
}

TreeNode* FindWindow::selectedNode() const
{
    const QModelIndexList selected = m_ui->tv1->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? nullptr : m_treeModel->nodeAt(selected.first());
}

void FindWindow::PopulateTree()
{
    // The key, not the node, is carried across the rebuild, which clears m_nodes.
    const TreeNode* before = selectedNode();
    const QString selectedKey = before ? before->key : QString();
    m_treeModel->beginRebuild();
    m_nodes.clear();
    EngineError error;
    const bool built = buildNodeTree(&m_nodes, &error);
    // A failed read leaves an empty tree rather than a partial one.
    if (!built) {
        m_nodes.clear();
    }
    m_treeModel->endRebuild();
    m_ui->tv1->expandAll();
    // A rebuild after a rename or delete keeps the scope the user picked, when it still exists.
    if (TreeNode* node = selectedKey.isEmpty() ? nullptr : m_nodes.find(selectedKey)) {
        m_ui->tv1->setCurrentIndex(m_treeModel->indexOf(node));
    }
    // Shown only after endRebuild, so the message box never runs while the model is mid-rebuild.
    if (!built) {
        showReadError(appTitle(), error);
    }
}

void FindWindow::ShowSearchLocation()
{
    m_ui->mSearchLocation->clear();
    const TreeNode* node = selectedNode();
    // With nothing selected the type goes back to the first entry, Document, which clears the
    // results if the type changed, and the scope becomes an empty record.
    if (!node) {
        m_ui->cmbFolderType->setCurrentIndex(0);
        m_scope = RecordData{};
    } else {
        GetNodePath(node, &m_scope);
    }
    m_ui->mSearchLocation->setText(find_rules::searchLocationText(m_scope));
}

void FindWindow::tv1_NodeClick()
{
    // A cleared tree selection keeps the last scope shown.
    if (selectedNode()) {
        ShowSearchLocation();
    }
}

void FindWindow::cmbFolderType_Click()
{
    // Every type starts from the same defaults, then the switch turns on only what its kind uses:
    // dates for the dates search, the active filter for the document kinds.
    m_ui->Label3->setText(QStringLiteral("&Named"));
    m_ui->DTStart->setEnabled(false);
    m_ui->DTEnd->setEnabled(false);
    m_ui->frmActiveDocuments->setEnabled(false);
    switch (currentKind()) {
    case SearchKind::Document:
        m_ui->frmActiveDocuments->setEnabled(true);
        break;
    case SearchKind::CommentsInDocuments:
        m_ui->Label3->setText(QStringLiteral("&Containing"));
        m_ui->frmActiveDocuments->setEnabled(true);
        break;
    case SearchKind::DocumentDates:
        m_ui->DTStart->setEnabled(true);
        m_ui->DTEnd->setEnabled(true);
        m_ui->frmActiveDocuments->setEnabled(true);
        break;
    case SearchKind::Code:
        m_ui->Label3->setText(QStringLiteral("&Code"));
        break;
    case SearchKind::FileFolder:
    case SearchKind::HangingFolder:
    case SearchKind::FileCabinet:
        break;
    }
    // The old rows' columns belong to the previous kind.
    m_results->clear();
    m_ui->lblObjectCount->clear();
    m_statusText->clear();
}

void FindWindow::cmdRun_Click()
{
    const QString type = m_ui->cmbFolderType->currentText().trimmed();
    const QString text = m_ui->mlocate->text().trimmed();
    // The trimmed text is written back, so the field shows what was searched for.
    m_ui->mlocate->setText(text);
    // Each refusal focuses the control it concerns before the message.
    switch (find_rules::checkCriteria(type, text, m_ui->DTStart->date(), m_ui->DTEnd->date())) {
    case find_rules::Refusal::Type:
        m_ui->cmbFolderType->setFocus();
        showMessage(find_rules::kCriteriaTitle, find_rules::kCriteriaMessage, MessageIcon::Critical);
        return;
    case find_rules::Refusal::Text:
        m_ui->mlocate->selectAll();
        m_ui->mlocate->setFocus();
        showMessage(find_rules::kCriteriaTitle, find_rules::kCriteriaMessage, MessageIcon::Critical);
        return;
    case find_rules::Refusal::Dates:
        m_ui->DTStart->setFocus();
        showMessage(appTitle(), find_rules::kDatesMessage, MessageIcon::Critical);
        return;
    case find_rules::Refusal::None:
        break;
    }
    WaitCursor busy;
    // The scope is taken from the tree at run time; mnuPopupDelete_Click also calls this to run
    // the same search again after a delete.
    if (const TreeNode* node = selectedNode()) {
        GetNodePath(node, &m_scope);
    } else {
        m_scope = RecordData{};
    }
    RunSearch(currentKind(), text, m_ui->DTStart->date(), m_ui->DTEnd->date());
}

bool FindWindow::RunSearch(SearchKind kind, const QString& text, const QDate& start, const QDate& end)
{
    WaitCursor busy;
    FindQuery query;
    query.kind = kind;
    query.text = text;
    // The first matching option means whole words; otherwise the text is a pattern.
    query.mode = m_ui->optPatternMatching0->isChecked() ? MatchMode::WholeWord : MatchMode::Pattern;
    // Neither active-only nor inactive-only checked means all documents.
    query.active = m_ui->optActiveDocumentsOnly1->isChecked()   ? ActiveFilter::ActiveOnly
                   : m_ui->optActiveDocumentsOnly2->isChecked() ? ActiveFilter::InactiveOnly
                                                                : ActiveFilter::All;
    query.start = start;
    query.end = end;
    query.scope = m_scope;
    // A code search needs the text to parse as a code range under the configured prefix; the
    // parser's own reason is shown and the old rows cleared.
    if (kind == SearchKind::Code) {
        QString reason;
        if (!entry_code::parseRange(text, entry_code::configuredPrefix(), &query.firstCode, &query.lastCode, &reason)) {
            // Released before each message, so the message box does not run under the wait cursor.
            busy.release();
            m_results->clear();
            m_ui->mlocate->selectAll();
            m_ui->mlocate->setFocus();
            showMessage(find_rules::kCriteriaTitle, reason, MessageIcon::Critical);
            return false;
        }
    }
    m_selectionDescription = find_rules::selectionDescription(kind, text);
    // Cleared before the read, so a failed read leaves an empty list.
    m_results->clear();
    m_ui->lblObjectCount->clear();
    m_statusText->clear();
    FoundRows found;
    EngineError error;
    if (!readFoundRows(query, &found, &error)) {
        busy.release();
        showReadError(appTitle(), error);
        return false;
    }
    // The count text is made before found is moved into the model.
    const QString count = find_rules::objectCountText(found.size());
    // The model calls this reader only for rows kept by counter.
    m_results->setResults(kind, std::move(found),
                          [](const QList<qint64>& counters, QHash<qint64, RecordData>* entries, EngineError* error) {
                              return readDocumentRows(counters, entries, error);
                          });
    // The code column, last, keeps the width a code needs; the others share the rest.
    const int columns = m_results->columnCount() - 1;
    const int codeWidth = codeColumnWidth(m_ui->ListView1);
    setKeptWidth(m_ui->ListView1, codeWidth);
    const int width = columnsWidth(m_ui->ListView1);
    // Example: with eight columns before Code and 700 pixels to share, each gets 87 and 4 pixels
    // go unused.
    for (int column = 0; column < columns; ++column) {
        m_ui->ListView1->setColumnWidth(column, width / columns);
    }
    // The code column gets exactly the width measured for a code.
    m_ui->ListView1->setColumnWidth(columns, codeWidth);
    m_ui->lblObjectCount->setText(count);
    m_statusText->setText(count);
    return true;
}

} // namespace dossaro
