#include "entry/EntryWindow.h"
#include "ui_AddDocument.h"
#include "ui_AddFileCabinet.h"
#include "ui_AddFileFolder.h"
#include "ui_AddFolderOwner.h"
#include "ui_AddHangingFolder.h"

#include "core/AppInfo.h"
#include "core/MessageService.h"
#include "core/Settings.h"
#include "core/WaitCursor.h"
#include "db/NameEncoding.h"
#include "links/DocumentLinks.h"
#include "ui/FileDialog.h"
#include "ui/HelpViewer.h"
#include "ui/WindowPlacement.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTextDocumentFragment>

namespace dossaro {

namespace {

template <typename Form> std::shared_ptr<void> setUpForm(QDialog* window)
{
    auto form = std::make_shared<Form>();
    form->setupUi(window);
    return form;
}

std::shared_ptr<void> formFor(Level level, QDialog* window)
{
    switch (level) {
    case Level::FolderOwner:
        return setUpForm<Ui::frmAddFolderOwner>(window);
    case Level::FileCabinet:
        return setUpForm<Ui::frmAddFileCabinet>(window);
    case Level::HangingFolder:
        return setUpForm<Ui::frmAddHangingFolder>(window);
    case Level::FileFolder:
        return setUpForm<Ui::frmAddFileFolder>(window);
    case Level::Document:
        return setUpForm<Ui::frmAddDocument>(window);
    case Level::Root:
        break;
    }
    return {};
}

// A text field for the Edit menu: a line edit without an input mask. The masked date field counts as another
// kind of control, which the Edit menu leaves alone.
QLineEdit* textLine(QWidget* widget)
{
    auto* line = qobject_cast<QLineEdit*>(widget);
    return line && line->inputMask().isEmpty() ? line : nullptr;
}

bool isEditMenuKey(const QKeyEvent* key)
{
    return key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Cut) || key->matches(QKeySequence::Paste);
}

// A document edit compares and keeps the electronic version as stored, whatever the opener read.
EntryRequest withStoredLink(EntryRequest request)
{
    if (request.isRename() && request.level() == Level::Document) {
        ReadDocumentLink(request.entry);
    }
    return request;
}

} // namespace

EntryWindow::EntryWindow(const EntryRequest& request, QWidget* parent)
    : QDialog(parent), m_form(formFor(request.level(), this)), m_rules(withStoredLink(request))
{
    setObjectName(EntryRules::windowName(request.level()));
    if (auto* bar = findChild<QMenuBar*>(QStringLiteral("menuBar"))) {
        layout()->setMenuBar(bar);
    }
    m_editMenu = findChild<QMenu*>(QStringLiteral("mnuEdit"));
    for (Level level : EntryRules::nameLevels(request.level())) {
        m_names << findChild<QLineEdit*>(QStringLiteral("m") + levelName(level));
    }
    m_date = findChild<QLineEdit*>(QStringLiteral("mDocumentDate"));
    m_active = findChild<QCheckBox*>(QStringLiteral("mChkActive"));
    m_comments = findChild<QPlainTextEdit*>(QStringLiteral("mComments"));
    m_linkPath = findChild<QLineEdit*>(QStringLiteral("mDocumentLink"));
    m_removeLink = findChild<QPushButton*>(QStringLiteral("cmdRemoveLink"));

    const auto action = [this](const char* name) {
        return findChild<QAction*>(QString::fromLatin1(name));
    };
    // On the window too, so that the shortcuts reach the actions wherever the focus is.
    addActions({action("mnuCut"), action("mnuCopy"), action("mnuPaste")});
    connect(action("mnuCut"), &QAction::triggered, this, &EntryWindow::mnuCut_Click);
    connect(action("mnuCopy"), &QAction::triggered, this, &EntryWindow::mnuCopy_Click);
    connect(action("mnuPaste"), &QAction::triggered, this, &EntryWindow::mnuPaste_Click);
    const auto button = [this](const char* name) {
        return findChild<QPushButton*>(QString::fromLatin1(name));
    };
    connect(button("cmdSave"), &QPushButton::clicked, this, &EntryWindow::cmdSave_Click);
    connect(button("cmdCancel"), &QPushButton::clicked, this, &QDialog::reject);
    connect(button("cmdHelp"), &QPushButton::clicked, this, &EntryWindow::cmdHelp_Click);
    if (m_linkPath) {
        connect(button("cmdBrowse"), &QPushButton::clicked, this, &EntryWindow::cmdBrowse_Click);
        connect(m_removeLink, &QPushButton::clicked, this, &EntryWindow::cmdRemoveLink_Click);
    }
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, &EntryWindow::cmdHelp_Click);

    // The own name field pops the Edit menu on a right click, except in the document window.
    if (request.level() != Level::Document) {
        QLineEdit* own = m_names.last();
        own->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(own, &QWidget::customContextMenuRequested, this,
                [this, own](const QPoint& at) { m_editMenu->popup(own->mapToGlobal(at)); });
    }
    for (QWidget* field : findChildren<QWidget*>()) {
        if (qobject_cast<QLineEdit*>(field) || qobject_cast<QPlainTextEdit*>(field)) {
            field->installEventFilter(this);
        }
    }
    Form_Load();
    fillFields();
}

EntryWindow::~EntryWindow() = default;

QLineEdit* EntryWindow::nameField(Level level) const
{
    const qsizetype index = depthOf(level) - 1;
    return index >= 0 && index < m_names.size() ? m_names[index] : nullptr;
}

void EntryWindow::Form_Load()
{
    WaitCursor busy;
    setWindowTitle(appTitle() + EntryRules::captionText(m_rules.level()));
    for (QLineEdit* name : m_names) {
        name->setMaxLength(kMaxNameLength);
    }
}

void EntryWindow::fillFields()
{
    // What the openers of these windows put in: the parent path, disabled; the own name (empty for a new
    // entry); a document's details, today's date and a checked box for a new one.
    const EntryRequest& request = m_rules.request();
    for (qsizetype i = 0; i < m_names.size(); ++i) {
        const Level level = levelAt(static_cast<int>(i) + 1);
        const bool own = i == m_names.size() - 1;
        m_names[i]->setText(own && !request.isRename() ? QString() : pathName(request.entry, level));
        m_names[i]->setEnabled(own);
    }
    if (m_rules.level() != Level::Document) {
        return;
    }
    m_link = request.entry;
    if (request.isRename()) {
        m_date->setText(EntryRules::dateText(request.entry.Document_Date));
        m_active->setChecked(request.entry.Active_Document == QLatin1String("YES"));
        m_comments->setPlainText(request.entry.Comments);
    } else {
        ClearLink(m_link);
        m_date->setText(EntryRules::dateText(QDate::currentDate()));
        m_active->setChecked(true);
    }
    showLink();
}

void EntryWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    centreOnScreen(this);
    for (QLineEdit* name : m_names) {
        if (name->isEnabled()) {
            name->setFocus();
            break;
        }
    }
}

void EntryWindow::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    centreOnScreen(this);
}

bool EntryWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride && isEditMenuKey(static_cast<QKeyEvent*>(event))) {
        // The Edit menu's keys go to the menu, which acts by the kind of the focused control.
        event->ignore();
        return true;
    }
    if (event->type() == QEvent::FocusIn) {
        auto* line = qobject_cast<QLineEdit*>(watched);
        const bool selects =
            m_names.contains(line) && !(m_rules.level() == Level::FileFolder && line == m_names.value(3));
        if (selects) {
            line->selectAll();
        } else if (line && m_names.contains(line)) {
            // The line edit selects a field entered by Tab on its own; this one is entered unselected.
            QMetaObject::invokeMethod(line, &QLineEdit::deselect, Qt::QueuedConnection);
        } else if (watched == m_comments) {
            m_comments->selectAll();
        }
    }
    return QDialog::eventFilter(watched, event);
}

void EntryWindow::cmdHelp_Click()
{
    HelpViewer::showTopic(m_helpFilePath.isEmpty() ? HelpViewer::programHelpFilePath() : m_helpFilePath,
                          EntryRules::helpTopic(m_rules.level()));
}

bool EntryWindow::validNames(QStringList* trimmed)
{
    for (QLineEdit* field : m_names) {
        const QString text = field->text().trimmed();
        field->setText(text);
        const EntryRules::NameProblem problem = EntryRules::checkName(text);
        if (problem != EntryRules::NameProblem::None) {
            field->selectAll();
            field->setFocus();
            showMessage(kFieldErrorTitle, EntryRules::nameMessage(problem), MessageIcon::Critical);
            return false;
        }
        *trimmed << text;
    }
    return true;
}

bool EntryWindow::validDate(QDate* date)
{
    const QString text = m_date->text().trimmed();
    m_date->setText(text);
    *date = EntryRules::parseDate(m_date->displayText());
    if (date->isValid()) {
        return true;
    }
    m_date->selectAll();
    m_date->setFocus();
    showMessage(kFieldErrorTitle, kInvalidDateMessage, MessageIcon::Critical);
    return false;
}

void EntryWindow::cmdSave_Click()
{
    QStringList names;
    if (!validNames(&names)) {
        return;
    }
    RecordData record = m_rules.buildRecord(names);
    if (m_rules.level() == Level::Document) {
        if (!validDate(&record.Document_Date)) {
            return;
        }
        m_comments->setPlainText(m_comments->toPlainText().trimmed());
        if (!EntryRules::commentsFit(m_comments->toPlainText(), m_link.Comments)) {
            m_comments->selectAll();
            m_comments->setFocus();
            showMessage(kFieldErrorTitle, kCommentsTooLongMessage, MessageIcon::Critical);
            return;
        }
        record.Comments = EntryRules::commentsToStore(m_comments->toPlainText(), m_link.Comments);
        record.Active_Document = EntryRules::activeText(m_active->isChecked());
        record.Document_Link = m_link.Document_Link;
        record.Link = m_link.Link;
    }
    WaitCursor busy;
    if (m_rules.keyBeforeStoring()) {
        m_result.newNodeKey = EntryRules::nodeKey(record);
        m_result.newNode = record;
    }
    const EntryRules::Outcome outcome = m_rules.store(record);
    busy.release();
    switch (outcome) {
    case EntryRules::Outcome::FailedClose:
        close();
        return;
    case EntryRules::Outcome::Refused:
        readyForNext(m_rules.level() == Level::Document && !m_rules.isRename());
        return;
    case EntryRules::Outcome::Stored:
        break;
    }
    m_result.saved = true;
    if (m_rules.keyAfterStoring()) {
        m_result.newNodeKey = EntryRules::nodeKey(record);
        m_result.newNode = record;
    }
    if (m_rules.isRename()) {
        m_result.entry = m_rules.updatedEntry(record);
        accept();
        return;
    }
    m_result.entry = record;
    offerAnother();
}

void EntryWindow::offerAnother()
{
    if (!EntryRules::asksForMore(readSetting(setting::AddMoreData)) ||
        showMessage(kMoreDataTitle, EntryRules::moreDataQuestion(m_rules.level()), MessageIcon::Question,
                    MessageButtons::YesNo) != MessageAnswer::Yes) {
        accept();
        return;
    }
    readyForNext(m_rules.level() == Level::Document);
}

void EntryWindow::readyForNext(bool resetDocumentFields)
{
    QLineEdit* own = m_names.last();
    own->selectAll();
    own->setFocus();
    if (resetDocumentFields) {
        m_date->setText(EntryRules::dateText(QDate::currentDate()));
        m_active->setChecked(true);
    }
}

void EntryWindow::mnuCopy_Click()
{
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->clear();
    QWidget* focused = focusWidget();
    if (QLineEdit* line = textLine(focused)) {
        clipboard->setText(line->selectedText());
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(focused)) {
        clipboard->setText(text->textCursor().selection().toPlainText());
    } else if (auto* combo = qobject_cast<QComboBox*>(focused)) {
        clipboard->setText(combo->currentText());
    } else if (auto* picture = qobject_cast<QLabel*>(focused)) {
        clipboard->setPixmap(picture->pixmap());
    } else if (auto* list = qobject_cast<QListWidget*>(focused); list && list->currentItem()) {
        clipboard->setText(list->currentItem()->text());
    }
}

void EntryWindow::mnuCut_Click()
{
    mnuCopy_Click();
    QWidget* focused = focusWidget();
    if (QLineEdit* line = textLine(focused)) {
        if (!line->isReadOnly()) {
            line->insert(QString());
        }
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(focused)) {
        if (!text->isReadOnly()) {
            text->textCursor().removeSelectedText();
        }
    } else if (auto* combo = qobject_cast<QComboBox*>(focused)) {
        combo->setEditText(QString());
    } else if (auto* picture = qobject_cast<QLabel*>(focused)) {
        picture->clear();
    } else if (auto* list = qobject_cast<QListWidget*>(focused); list && list->currentItem()) {
        delete list->takeItem(list->currentRow());
    }
}

void EntryWindow::mnuPaste_Click()
{
    const QClipboard* clipboard = QApplication::clipboard();
    QWidget* focused = focusWidget();
    if (QLineEdit* line = textLine(focused)) {
        if (!line->isReadOnly()) {
            line->insert(clipboard->text());
        }
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(focused)) {
        if (!text->isReadOnly()) {
            text->insertPlainText(clipboard->text());
        }
    } else if (auto* combo = qobject_cast<QComboBox*>(focused)) {
        combo->setEditText(clipboard->text());
    } else if (auto* picture = qobject_cast<QLabel*>(focused)) {
        picture->setPixmap(clipboard->pixmap());
    } else if (auto* list = qobject_cast<QListWidget*>(focused)) {
        list->addItem(clipboard->text());
    }
}

void EntryWindow::cmdBrowse_Click()
{
    CDialog dialog;
    dialog.DialogTitle = QStringLiteral("Electronic Version");
    dialog.lHwnd = this;
    dialog.setFilter(QStringLiteral("All Files (*.*)|*.*"));
    dialog.setFileMustExist(1);
    // A link is only recorded, never opened from here: an "Open as read-only" box would mean nothing.
    dialog.Flags |= CDialog::kHideReadOnly;
    if (m_link.Link.HadDocumentLink) {
        dialog.InitDir = m_link.Link.Directory;
    }
    if (!dialog.ShowOpen()) {
        return;
    }
    RecordData chosen = m_link;
    if (!LinkFileTo(chosen, dialog.FileName)) {
        showMessage(appTitle(), QStringLiteral("The file ") + dialog.FileName + QStringLiteral(" cannot be read."),
                    MessageIcon::Critical);
        return;
    }
    if (const QString problem = EntryRules::linkPathProblem(chosen.Document_Link); !problem.isEmpty()) {
        showMessage(kFieldErrorTitle, problem, MessageIcon::Critical);
        return;
    }
    m_link = chosen;
    showLink();
}

void EntryWindow::cmdRemoveLink_Click()
{
    ClearLink(m_link);
    showLink();
}

void EntryWindow::showLink()
{
    m_linkPath->setText(m_link.Link.HadDocumentLink ? m_link.Document_Link : QString());
    m_linkPath->setCursorPosition(0);
    m_removeLink->setEnabled(m_link.Link.HadDocumentLink);
}

} // namespace dossaro
