// The explorer window's furniture: toolbar, status bars, context menu and shortcuts; the widths are ExplorerLayout's.

#include "explorer/DatabaseExplorer.h"
#include "ui_DatabaseExplorer.h"

#include "explorer/ExplorerLayout.h"
#include "ui/ExplorerIcons.h"
#include "ui/StatusClock.h"

#include <QLabel>
#include <QMenu>

namespace dossaro {

// Gives each listed menu action its toolbar icon and tip, then puts that same action on the
// toolbar. A click on the button and on the menu item therefore runs one slot and shares one
// enabled state. A row of nulls in the table adds a separator. The popup's twins copy their main
// action's icon when they are made, so this runs before buildPopupMenu or they show none. Rename
// and Open get icons here without a toolbar button.
void DatabaseExplorer::buildToolbar()
{
    // A row of the button table; a row of nulls stands for a separator.
    struct Button
    {
        QAction* action;
        const char* image;
        const char* tip;
    };
    const Button buttons[] = {
        {m_ui->mnuNewFolderOwner, "FolderOwner", "New Folder Owner"},
        {m_ui->mnuNewFileCabinet, "FileCabinet", "New File Cabinet"},
        {m_ui->mnuNewHangingFolder, "HangingFolder", "New Hanging Folder"},
        {m_ui->mnuNewFileFolder, "FileFolder", "New File Folder"},
        {m_ui->mnuNewDocument, "Document", "New Document"},
        {nullptr, nullptr, nullptr},
        {m_ui->mnuCut, "Cut", "Cut"},
        {m_ui->mnuCopy, "Copy", "Copy"},
        {m_ui->mnuPaste, "Paste", "Paste"},
        {m_ui->mnuDelete, "Delete", "Delete"},
        {nullptr, nullptr, nullptr},
        {m_ui->mnuFindFiles, "Find", "Find"},
        {m_ui->mnuPrint, "Print", "Print"},
        {nullptr, nullptr, nullptr},
        {m_ui->mnuContents, "Help", "Help"},
    };
    m_ui->Toolbar1->setIconSize(QSize(24, 24));
    for (const Button& button : buttons) {
        if (!button.action) {
            m_ui->Toolbar1->addSeparator();
            continue;
        }
        button.action->setIcon(explorerIcon(QString::fromLatin1(button.image)));
        button.action->setToolTip(QString::fromLatin1(button.tip));
        m_ui->Toolbar1->addAction(button.action);
    }
    m_ui->mnuRename->setIcon(explorerIcon(QStringLiteral("Rename")));
    m_ui->mnuOpen->setIcon(explorerIcon(QStringLiteral("Open")));
}

// Builds three sunken panels. The text panel stretches over the free width, while the date and
// time are permanent widgets. A temporary showMessage therefore hides the text panel but leaves
// the date and time in view.
void DatabaseExplorer::buildStatusBar()
{
    m_statusText = new QLabel(this);
    m_statusText->setObjectName(QStringLiteral("StatusBar1Panel1"));
    m_statusDate = new QLabel(this);
    m_statusDate->setObjectName(QStringLiteral("StatusBar1Panel2"));
    m_statusTime = new QLabel(this);
    m_statusTime->setObjectName(QStringLiteral("StatusBar1Panel3"));
    for (QLabel* panel : {m_statusText, m_statusDate, m_statusTime}) {
        panel->setFrameShape(QFrame::StyledPanel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setContentsMargins(4, 0, 4, 0);
    }
    // Plain text, so an entry name or count that looks like markup is shown as typed rather than
    // rendered.
    m_statusText->setTextFormat(Qt::PlainText);
    m_ui->StatusBar1->addWidget(m_statusText, 1);
    m_ui->StatusBar1->addPermanentWidget(m_statusDate);
    m_ui->StatusBar1->addPermanentWidget(m_statusTime);
    // The clock is owned by the window through its parent, so no member keeps it.
    new StatusClock(m_statusDate, m_statusTime, this);
}

// Each popup item is a twin of a main action: triggering it triggers the main action, so the main
// action's connected slot does the work and each command has one handler. The twin copies the main
// action's icon as it is at this moment and keeps the main action in its "mainAction" property.
void DatabaseExplorer::buildPopupMenu()
{
    m_popup = new QMenu(QStringLiteral("Popup Menu"), this);
    m_popup->setObjectName(QStringLiteral("mnuPopup"));
    auto twin = [this](QMenu* menu, const char* name, const char* text, QAction* main) {
        QAction* action = menu->addAction(QString::fromLatin1(text));
        action->setObjectName(QString::fromLatin1(name));
        action->setIcon(main->icon());
        action->setProperty("mainAction", QVariant::fromValue(main));
        connect(action, &QAction::triggered, main, &QAction::trigger);
        return action;
    };
    QMenu* newMenu = m_popup->addMenu(QStringLiteral("New"));
    newMenu->setObjectName(QStringLiteral("mnuPopupNew"));
    newMenu->setIcon(explorerIcon(QStringLiteral("New")));
    twin(newMenu, "mnuPopupNewFolderOwner", "Folder &Owner", m_ui->mnuNewFolderOwner);
    twin(newMenu, "mnuPopupFileCabinet", "File &Cabinet", m_ui->mnuNewFileCabinet);
    twin(newMenu, "mnuPopupHangingFolder", "&Hanging Folder", m_ui->mnuNewHangingFolder);
    twin(newMenu, "mnuPopupFileFolder", "File Fol&der", m_ui->mnuNewFileFolder);
    twin(newMenu, "mnuPopupDocument", "&Document", m_ui->mnuNewDocument);
    m_popup->addSeparator();
    twin(m_popup, "mnuPopupOpen", "Open", m_ui->mnuOpen)->setVisible(false);
    twin(m_popup, "mnuPopupDelete", "Delete", m_ui->mnuDelete);
    twin(m_popup, "mnuPopupRename", "Re&name", m_ui->mnuRename);
    m_popup->addSeparator();
    twin(m_popup, "mnuPopupCopy", "Copy", m_ui->mnuCopy);
    twin(m_popup, "mnuPopupCut", "Cu&t", m_ui->mnuCut);
    twin(m_popup, "mnuPopupPaste", "Paste", m_ui->mnuPaste);
    m_popup->addSeparator();
    twin(m_popup, "mnuPopupFind", "Find", m_ui->mnuFindFiles);
    m_popup->addSeparator();
    twin(m_popup, "mnuPopupPrintPreview", "Print Pre&view", m_ui->mnuPrint);
}

// The window-shortcut context makes each key work anywhere in this window, but not while another
// top-level window, such as a dialog, is active. The F1 action belongs to no menu, so it is added
// to the window; without that, Qt would not listen for its shortcut.
void DatabaseExplorer::setShortcuts()
{
    // F1 gives help on the window the user is in; the contents stay on the Help menu and the toolbar.
    auto* helpKey = new QAction(this);
    helpKey->setObjectName(QStringLiteral("helpOnThisWindow"));
    helpKey->setShortcut(QKeySequence::HelpContents);
    helpKey->setShortcutContext(Qt::WindowShortcut);
    connect(helpKey, &QAction::triggered, this, &DatabaseExplorer::helpOnThisWindow);
    addAction(helpKey);
    m_ui->mnuRename->setShortcut(QKeySequence(Qt::Key_F2));
    m_ui->mnuDelete->setShortcut(QKeySequence::Delete);
    m_ui->mnuCopy->setShortcut(QKeySequence::Copy);
    m_ui->mnuCut->setShortcut(QKeySequence::Cut);
    m_ui->mnuPaste->setShortcut(QKeySequence::Paste);
    m_ui->mnuFindFiles->setShortcut(QKeySequence::Find);
    m_ui->mnuPrint->setShortcut(QKeySequence::Print);
    m_ui->mnuExit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // The quit and about roles let Qt move these items into the application menu on macOS.
    m_ui->mnuExit->setMenuRole(QAction::QuitRole);
    m_ui->mnuAbout->setMenuRole(QAction::AboutRole);
    for (QAction* action : {m_ui->mnuRename, m_ui->mnuDelete, m_ui->mnuCopy, m_ui->mnuCut, m_ui->mnuPaste,
                            m_ui->mnuFindFiles, m_ui->mnuPrint, m_ui->mnuExit}) {
        action->setShortcutContext(Qt::WindowShortcut);
    }
}

// The same text goes to the label and to the list's top status bar.
void DatabaseExplorer::setMediaContent(const QString& text)
{
    m_lblMediaContent->setText(text);
    m_ui->StatusBarListViewTop->setText(text);
}

// The count is shown both on its label and in the main status bar's stretching text panel.
void DatabaseExplorer::setObjectCount(const QString& text)
{
    m_lblObjectCount->setText(text);
    m_statusText->setText(text);
}

// Column setup and saving belong to ExplorerLayout; the window only forwards.
void DatabaseExplorer::SetupListColumns()
{
    m_layout->setupListColumns();
}

void DatabaseExplorer::saveLayout()
{
    m_layout->save();
}

} // namespace dossaro
