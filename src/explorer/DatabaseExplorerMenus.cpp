// The explorer's menu items that are not tree or list commands: preferences, view toggles, help, the
// maker's pages, the about box, and database maintenance handed to ExplorerMaintenance.

#include "explorer/DatabaseExplorer.h"
#include "ui_DatabaseExplorer.h"

#include "core/AppInfo.h"
#include "core/MessageService.h"
#include "core/Settings.h"
#include "db/ChangeJournal.h"
#include "db/EntryPath.h"
#include "db/FilingServer.h"
#include "find/FindWindow.h"
#include "maintenance/ServerConnection.h"
#include "maintenance/TrashWindow.h"
#include "ui/AboutBox.h"
#include "ui/HelpViewer.h"

#include <QToolBar>

namespace dossaro {

// Enables the listed items outright and connects each menu item to its handler. The database
// connection, repair, import, server copy and restore items are connected but keep the enabled
// state they have elsewhere. Exit is connected to the exitRequested signal itself, so the window
// only announces it.
void DatabaseExplorer::connectMenus()
{
    for (QAction* item : {m_ui->mnuExit, m_ui->mnuToolbar, m_ui->mnuStatusbar, m_ui->mnuAddMoreData,
                          m_ui->mnuPlayKAVRASound, m_ui->mnuPreserveLookAndFeel, m_ui->mnuContents, m_ui->mnuSearch,
                          m_ui->mnuHowToUseHelp, m_ui->mnuRateThisSoftware, m_ui->mnuVisitKAVRADezi,
                          m_ui->mnuemailsupport, m_ui->mnuAbout, m_ui->mnuCompactDatabase, m_ui->mnuBackupDatabase,
                          m_ui->mnuExportDatabase, m_ui->mnuMigrateFromVersion2ToVersion3, m_ui->mnuTrash}) {
        item->setEnabled(true);
    }
    connect(m_ui->mnuExit, &QAction::triggered, this, &DatabaseExplorer::exitRequested);
    connect(m_ui->mnuDatabaseConnection, &QAction::triggered, this, &DatabaseExplorer::mnuDatabaseConnection_Click);
    connect(m_ui->mnuContents, &QAction::triggered, this, &DatabaseExplorer::mnuContents_Click);
    connect(m_ui->mnuSearch, &QAction::triggered, this, &DatabaseExplorer::mnuSearch_Click);
    connect(m_ui->mnuHowToUseHelp, &QAction::triggered, this, &DatabaseExplorer::mnuHowToUseHelp_Click);
    connect(m_ui->mnuRateThisSoftware, &QAction::triggered, this, &DatabaseExplorer::mnuRateThisSoftware_Click);
    connect(m_ui->mnuVisitKAVRADezi, &QAction::triggered, this, &DatabaseExplorer::mnuVisitKAVRADezi_Click);
    connect(m_ui->mnuemailsupport, &QAction::triggered, this, &DatabaseExplorer::mnuemailsupport_Click);
    connect(m_ui->mnuAbout, &QAction::triggered, this, &DatabaseExplorer::mnuAbout_Click);
    connect(m_ui->mnuFindFiles, &QAction::triggered, this, &DatabaseExplorer::mnuFindFiles_Click);
    connect(m_ui->mnuTrash, &QAction::triggered, this, &DatabaseExplorer::mnuTrash_Click);
    connect(m_ui->mnuCompactDatabase, &QAction::triggered, this, &DatabaseExplorer::mnuCompactDatabase_Click);
    connect(m_ui->mnuRepairDatabase, &QAction::triggered, this, &DatabaseExplorer::mnuRepairDatabase_Click);
    connect(m_ui->mnuBackupDatabase, &QAction::triggered, this, &DatabaseExplorer::mnuBackupDatabase_Click);
    connect(m_ui->mnuImport, &QAction::triggered, this, &DatabaseExplorer::mnuImport_Click);
    connect(m_ui->mnuExportDatabase, &QAction::triggered, this, &DatabaseExplorer::mnuExportDatabase_Click);
    connect(m_ui->mnuCopyToServer, &QAction::triggered, this, &DatabaseExplorer::mnuCopyToServer_Click);
    connect(m_ui->mnuCopyFromServer, &QAction::triggered, this, &DatabaseExplorer::mnuCopyFromServer_Click);
    connect(m_ui->mnuRestoreFromBackup, &QAction::triggered, this, &DatabaseExplorer::mnuRestoreFromBackup_Click);
    connect(m_ui->mnuMigrateFromVersion2ToVersion3, &QAction::triggered, this,
            &DatabaseExplorer::mnuMigrateFromVersion2ToVersion3_Click);
    // These are checked before the toggled connections exist, so start-up does not call
    // setVisible; the toolbar and status bar are taken to be visible.
    m_ui->mnuToolbar->setChecked(true);
    m_ui->mnuStatusbar->setChecked(true);
    // No loop follows from the pair of connections. Hiding the bar checks the item to the value it
    // already has, and a QAction whose state is unchanged emits no toggled.
    connect(m_ui->mnuToolbar, &QAction::toggled, m_ui->Toolbar1, &QWidget::setVisible);
    // The toolbar can also be hidden from its own context menu: the item follows it.
    connect(m_ui->Toolbar1, &QToolBar::visibilityChanged, m_ui->mnuToolbar, &QAction::setChecked);
    connect(m_ui->mnuStatusbar, &QAction::toggled, m_ui->StatusBar1, &QWidget::setVisible);
}

// The F1 action belongs to no menu, so it is added to the window for its shortcut to be heard.
void DatabaseExplorer::connectHelpKey()
{
    // F1 gives help on the window the user is in; the contents stay on the Help menu and the toolbar.
    auto* helpKey = new QAction(this);
    helpKey->setObjectName(QStringLiteral("helpOnThisWindow"));
    helpKey->setShortcut(QKeySequence::HelpContents);
    helpKey->setShortcutContext(Qt::WindowShortcut);
    connect(helpKey, &QAction::triggered, this, &DatabaseExplorer::helpOnThisWindow);
    addAction(helpKey);
}

// Ties a checkable item to a setting. The blocker keeps the item's own toggled from firing while
// the stored value is loaded, so loading writes nothing back. The old toggled connections to this
// window are dropped first, so a second call still writes once per click. The setting is stored as
// the text True or False.
void DatabaseExplorer::connectPreference(QAction* item, const QString& settingName)
{
    const QSignalBlocker block(item);
    item->setChecked(ensureSwitchDefault(settingName));
    disconnect(item, &QAction::toggled, this, nullptr);
    connect(item, &QAction::toggled, this, [settingName](bool checked) {
        writeSetting(settingName, checked ? QStringLiteral("True") : QStringLiteral("False"));
    });
}

void DatabaseExplorer::mnuContents_Click()
{
    HelpViewer::showContents(helpFile());
}

void DatabaseExplorer::helpOnThisWindow()
{
    HelpViewer::showTopic(helpFile(), kExplorerHelpTopic);
}

// A help file path set on the window wins; with none, the program's own help file is used by every
// help item below.
QString DatabaseExplorer::helpFile() const
{
    return m_helpFilePath.isEmpty() ? HelpViewer::programHelpFilePath() : m_helpFilePath;
}

void DatabaseExplorer::mnuSearch_Click()
{
    HelpViewer::showSearch(helpFile());
}

void DatabaseExplorer::mnuHowToUseHelp_Click()
{
    HelpViewer::showHelpOnHelp(helpFile());
}

// Both web items open their page through openWebPage.
void DatabaseExplorer::mnuRateThisSoftware_Click()
{
    openWebPage(ratePageUrl());
}

void DatabaseExplorer::mnuVisitKAVRADezi_Click()
{
    openWebPage(homePageUrl());
}

void DatabaseExplorer::mnuemailsupport_Click()
{
    openSupportMail();
}

void DatabaseExplorer::mnuAbout_Click()
{
    showAboutBox(this);
}

void DatabaseExplorer::mnuFindFiles_Click()
{
    // Find may rename or delete entries: the tree is rebuilt and the node reselected afterwards.
    const QString key = currentNodeKey();
    // refreshTree is given the key read before Find ran, so the same node is sought again.
    FindWindow::showModal(this);
    refreshTree(key);
}

// The window is modal and lives on the stack, so the restore connection ends with it when exec
// returns.
void DatabaseExplorer::mnuTrash_Click()
{
    TrashWindow window(this);
    // The tree behind the window follows each restore, the restored entry selected.
    connect(&window, &TrashWindow::entryRestored, this,
            [this](const RecordData& entry) { refreshTree(EntryPath::of(entry).nodeKey(), currentNodeKey()); });
    window.exec();
}

// Empties the change journal, retitles the window from the filing server if there is one, and
// tells the actions whether a server is in use.
void DatabaseExplorer::placeChanged()
{
    // The steps name rows of the database the program used until now.
    change_journal::clear();
    const std::optional<ServerAddress> server = filingServer();
    setWindowTitle(placeTitle(server));
    m_actions->setOnServer(server.has_value());
}

// With no timeout, the message stays until another replaces it, unlike Go to Code's ten-second
// messages.
void DatabaseExplorer::showStatus(const QString& text)
{
    m_ui->StatusBar1->showMessage(text);
}

// This call only raises the fault flag; a later call with false leaves it set.
void DatabaseExplorer::requestExit(bool fault)
{
    if (fault) {
        m_faultExit = true;
    }
    Q_EMIT exitRequested();
}

} // namespace dossaro
