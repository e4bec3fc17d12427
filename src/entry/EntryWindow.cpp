/*
 * Builds one entry dialog for a request's level and runs its Save. formFor picks one of five
 * Designer forms, and controlsOf gathers that form's controls into one set so the rest of the
 * window works the same at every level, with the document-only controls left null elsewhere. The
 * constructor wires the controls, inserts the read-only code row, sets the caption and name
 * lengths, and then fills the fields from the request. Save checks the names, and for a document
 * also the date and comments, then has EntryRules build and store the record. The outcome then
 * closes the window, keeps it open for correction, or offers another entry, while m_link carries a
 * document's electronic version between Browse, Remove Link and Save.
 */
#include "entry/EntryWindow.h"
#include "ui_AddDocument.h"
#include "ui_AddFileCabinet.h"
#include "ui_AddFileFolder.h"
#include "ui_AddFolderOwner.h"
#include "ui_AddHangingFolder.h"

#include "core/AppInfo.h"
#include "core/EntryCode.h"
#include "core/MessageService.h"
#include "core/Settings.h"
#include "core/WaitCursor.h"
#include "db/EntryCodes.h"
#include "db/NameEncoding.h"
#include "links/DocumentLinks.h"
#include "ui/EditMenu.h"
#include "ui/FileDialog.h"
#include "ui/HelpViewer.h"
#include "ui/WindowPlacement.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QClipboard>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>

namespace dossaro {

using entry_codes::readEntryCode;

namespace {

// Builds the generated form's widgets on the window; the returned pointer keeps the form object,
// which holds pointers to those widgets, alive as long as m_form.
template <typename Ui> std::unique_ptr<Ui> setUpForm(QDialog* window)
{
    auto form = std::make_unique<Ui>();
    form->setupUi(window);
    return form;
}

} // namespace

// A window is never opened for the root.
EntryWindow::Form EntryWindow::formFor(Level level, QDialog* window)
{
    // Document and Root both fall out of the switch to the document form.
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
    case Level::Root:
        break;
    }
    return setUpForm<Ui::frmAddDocument>(window);
}

namespace {

// The controls the window works with, whichever of the five forms it shows.
struct FormControls
{
    QMenuBar* menuBar = nullptr;
    QMenu* editMenu = nullptr;
    QAction* cut = nullptr;
    QAction* copy = nullptr;
    QAction* paste = nullptr;
    QPushButton* save = nullptr;
    QPushButton* cancel = nullptr;
    QPushButton* help = nullptr;
    // From the folder owner's down to the form's own.
    QList<QLineEdit*> names;
    // Null on the four folder forms; only a form with a document field fills these, and the window
    // reads them only after checking the level or m_linkPath.
    QLineEdit* date = nullptr;
    QCheckBox* active = nullptr;
    QPlainTextEdit* comments = nullptr;
    QLineEdit* linkPath = nullptr;
    QPushButton* browse = nullptr;
    QPushButton* removeLink = nullptr;
};

// Each requires-expression tests at compile time whether the form has that field, so the list runs
// in level order from the owner down to the form's own; a file folder form, for example, yields
// owner, cabinet, hanging folder and file folder.
template <typename Ui> FormControls controlsOf(const Ui& form)
{
    FormControls controls;
    controls.menuBar = form.menuBar;
    controls.editMenu = form.mnuEdit;
    controls.cut = form.mnuCut;
    controls.copy = form.mnuCopy;
    controls.paste = form.mnuPaste;
    controls.save = form.cmdSave;
    controls.cancel = form.cmdCancel;
    controls.help = form.cmdHelp;
    controls.names << form.mFolder_Owner;
    if constexpr (requires { form.mFile_Cabinet; }) {
        controls.names << form.mFile_Cabinet;
    }
    if constexpr (requires { form.mHanging_Folder; }) {
        controls.names << form.mHanging_Folder;
    }
    if constexpr (requires { form.mFile_Folder; }) {
        controls.names << form.mFile_Folder;
    }
    // A document name field marks the document form, which alone supplies the date, active box,
    // comments and link controls.
    if constexpr (requires { form.mDocument; }) {
        controls.names << form.mDocument;
        controls.date = form.mDocumentDate;
        controls.active = form.mChkActive;
        controls.comments = form.mComments;
        controls.linkPath = form.mDocumentLink;
        controls.browse = form.cmdBrowse;
        controls.removeLink = form.cmdRemoveLink;
    }
    return controls;
}

// A document edit compares and keeps the electronic version as stored, whatever the opener read.
EntryRequest withStoredLink(EntryRequest request)
{
    // Reads the stored link into the request's entry before EntryRules copies it, so m_link for an
    // edit starts from the stored link; a new document instead has its link cleared in fillFields.
    if (request.isRename() && request.level() == Level::Document) {
        ReadDocumentLink(request.entry);
    }
    return request;
}

} // namespace

// m_form is declared before m_rules, so the form's widgets exist before the rules are built and
// before the body reads them.
EntryWindow::EntryWindow(const EntryRequest& request, QWidget* parent)
    : QDialog(parent), m_form(formFor(request.level(), this)), m_rules(withStoredLink(request))
{
    setObjectName(EntryRules::windowName(request.level()));
    // Calls controlsOf on whichever form pointer the variant holds.
    const FormControls form = std::visit([](const auto& ui) { return controlsOf(*ui); }, m_form);
    // Places the form's menu bar at the top of the layout that setupUi built, above the fields.
    layout()->setMenuBar(form.menuBar);
    m_editMenu = form.editMenu;
    m_names = form.names;
    m_date = form.date;
    m_active = form.active;
    m_comments = form.comments;
    m_linkPath = form.linkPath;
    m_removeLink = form.removeLink;

    // On the window too, so that the shortcuts reach the actions wherever the focus is.
    addActions({form.cut, form.copy, form.paste});
    connect(form.cut, &QAction::triggered, this, &EntryWindow::mnuCut_Click);
    connect(form.copy, &QAction::triggered, this, &EntryWindow::mnuCopy_Click);
    connect(form.paste, &QAction::triggered, this, &EntryWindow::mnuPaste_Click);
    connect(form.save, &QPushButton::clicked, this, &EntryWindow::cmdSave_Click);
    connect(form.cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(form.help, &QPushButton::clicked, this, &EntryWindow::cmdHelp_Click);
    // Only the document form has link controls; on the other forms m_linkPath is null and these
    // buttons are not wired.
    if (m_linkPath) {
        connect(form.browse, &QPushButton::clicked, this, &EntryWindow::cmdBrowse_Click);
        connect(m_removeLink, &QPushButton::clicked, this, &EntryWindow::cmdRemoveLink_Click);
    }
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, &EntryWindow::cmdHelp_Click);

    // The own name field pops the Edit menu on a right click, except in the document window.
    if (request.level() != Level::Document) {
        // The window's own name field is always the last in the list.
        QLineEdit* own = m_names.last();
        own->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(own, &QWidget::customContextMenuRequested, this,
                [this, own](const QPoint& at) { m_editMenu->popup(own->mapToGlobal(at)); });
    }
    // Filters every line and text edit so eventFilter can handle the Edit menu keys and select
    // text on focus; this runs before addCodeRow, so the code field is not filtered.
    for (QWidget* field : findChildren<QWidget*>()) {
        if (qobject_cast<QLineEdit*>(field) || qobject_cast<QPlainTextEdit*>(field)) {
            field->installEventFilter(this);
        }
    }
    // addCodeRow must run before fillFields, whose showCode writes to m_code and m_copyCode.
    addCodeRow();
    Form_Load();
    fillFields();
}

EntryWindow::~EntryWindow() = default;

void EntryWindow::addCodeRow()
{
    // Read-only: the code is the entry's for good. A new entry gets its code when it is saved.
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("Code:"), this);
    m_code = new QLineEdit(this);
    m_code->setObjectName(QStringLiteral("mEntryCode"));
    m_code->setReadOnly(true);
    // Out of the tab order, which runs through what is typed and the window's buttons; the button's mnemonic reaches
    // it.
    m_code->setFocusPolicy(Qt::ClickFocus);
    // Sized to the width of a ten-character sample text plus 12 pixels, so the field does not
    // stretch with the row.
    m_code->setMaximumWidth(m_code->fontMetrics().horizontalAdvance(QStringLiteral("D000000000")) + 12);
    label->setBuddy(m_code);
    auto* copy = new QPushButton(QStringLiteral("C&opy"), this);
    copy->setObjectName(QStringLiteral("cmdCopyCode"));
    copy->setAutoDefault(false);
    copy->setFocusPolicy(Qt::ClickFocus);
    // Copies only a code that was actually read, so the "(new)" placeholder never reaches the
    // clipboard.
    connect(copy, &QPushButton::clicked, this, [this] {
        if (m_codeNumber > 0) {
            QGuiApplication::clipboard()->setText(m_code->text());
        }
    });
    row->addWidget(label);
    row->addWidget(m_code);
    row->addWidget(copy);
    row->addStretch(1);
    auto* main = qobject_cast<QBoxLayout*>(layout());
    if (!main) {
        return;
    }
    // The row goes just above the layout named buttonRow when that layout is found, otherwise at
    // the end of the main layout.
    auto* buttons = findChild<QLayout*>(QStringLiteral("buttonRow"));
    const int at = buttons ? main->indexOf(buttons) : -1;
    main->insertLayout(at >= 0 ? at : main->count(), row);
    // Stays disabled until showCode finds a code.
    copy->setEnabled(false);
    m_copyCode = copy;
}

void EntryWindow::showCode()
{
    const EntryRequest& request = m_rules.request();
    // Reset first so that a new entry, or a failed read whose error is ignored, shows "(new)";
    // only an existing entry, met in a rename or edit, has a code to read.
    m_codeNumber = 0;
    if (request.isRename()) {
        EngineError ignored;
        readEntryCode(request.entry, &m_codeNumber, &ignored);
    }
    m_code->setText(m_codeNumber > 0 ? entry_code::format(m_codeNumber) : QStringLiteral("(new)"));
    m_copyCode->setEnabled(m_codeNumber > 0);
}

QLineEdit* EntryWindow::nameField(Level level) const
{
    // Names are indexed from the owner's at 0, matching levelAt(i + 1) in fillFields; any index
    // outside the list gives null.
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
    // Parent fields get the entry's path names and are disabled; the own field is blank for a new
    // entry or holds the current name for a rename, and it is the only field enabled.
    for (qsizetype i = 0; i < m_names.size(); ++i) {
        const Level level = levelAt(static_cast<int>(i) + 1);
        const bool own = i == m_names.size() - 1;
        m_names[i]->setText(own && !request.isRename() ? QString() : pathName(request.entry, level));
        m_names[i]->setEnabled(own);
    }
    if (m_code) {
        showCode();
    }
    if (m_rules.level() != Level::Document) {
        return;
    }
    // m_link starts as the request's entry, which for a document edit already carries the stored
    // link; a new document has its link cleared so it starts without an electronic version.
    m_link = request.entry;
    if (request.isRename()) {
        m_date->setText(EntryRules::dateText(request.entry.Document_Date));
        // Compares with "YES", the text that activeText stores for a checked box.
        m_active->setChecked(request.entry.Active_Document == QLatin1String("YES"));
        m_comments->setPlainText(request.entry.Comments);
    } else {
        clearLink(m_link);
        m_date->setText(EntryRules::dateText(QDate::currentDate()));
        m_active->setChecked(true);
    }
    showLink();
}

void EntryWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Recentred on every show and resize. Focus goes to the first enabled name field, which is the
    // own field because fillFields disables all the others.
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
    // For the Edit menu keys, the filter returns true and leaves the event ignored, so the focused
    // edit does not take the key for itself and the window's Cut, Copy and Paste actions receive
    // it.
    if (event->type() == QEvent::ShortcutOverride && edit_menu::isEditMenuKey(static_cast<QKeyEvent*>(event))) {
        // The Edit menu's keys go to the menu, which acts by the kind of the focused control.
        event->ignore();
        return true;
    }
    if (event->type() == QEvent::FocusIn) {
        auto* line = qobject_cast<QLineEdit*>(watched);
        // Name fields select all their text on focus, except index 3 in the file folder window,
        // which is that window's own file folder field.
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
    // Uses the path set through setHelpFilePath, falling back to the program's help file when none
    // was set.
    HelpViewer::showTopic(m_helpFilePath.isEmpty() ? HelpViewer::programHelpFilePath() : m_helpFilePath,
                          EntryRules::helpTopic(m_rules.level()));
}

bool EntryWindow::validNames(QStringList* trimmed)
{
    // Each trimmed name is written back so the field shows what was checked. The disabled parent
    // fields are checked too, and the loop stops at the first failure with the earlier names
    // already appended.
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
    // Names are checked before anything else, and for a document the date and then the comments
    // come next; each check returns early with the window left open.
    QStringList names;
    if (!validNames(&names)) {
        return;
    }
    RecordData record = m_rules.buildRecord(names);
    if (m_rules.level() == Level::Document) {
        if (!validDate(&record.Document_Date)) {
            return;
        }
        // The trimmed comments are written back before the length check, so surrounding whitespace
        // never counts against the limit.
        m_comments->setPlainText(m_comments->toPlainText().trimmed());
        // m_link.Comments holds the stored comments, so stored comments longer than the typed
        // limit still pass while the field shows them unchanged.
        if (!EntryRules::commentsFit(m_comments->toPlainText(), m_link.Comments)) {
            m_comments->selectAll();
            m_comments->setFocus();
            showMessage(kFieldErrorTitle, kCommentsTooLongMessage, MessageIcon::Critical);
            return;
        }
        record.Comments = EntryRules::commentsToStore(m_comments->toPlainText(), m_link.Comments);
        record.Active_Document = EntryRules::activeText(m_active->isChecked());
        // The link fields come from m_link, which Browse and Remove Link have kept current.
        record.Document_Link = m_link.Document_Link;
        record.Link = m_link.Link;
    }
    WaitCursor busy;
    // The lower folder windows report the record's node key before storing, so the opener has it
    // whatever the outcome.
    if (m_rules.keyBeforeStoring()) {
        m_result.newNodeKey = EntryRules::nodeKey(record);
        m_result.newNode = record;
    }
    const EntryRules::Outcome outcome = m_rules.store(record);
    busy.release();
    switch (outcome) {
    // close() rejects the dialog, and m_result.saved stays false.
    case EntryRules::Outcome::FailedClose:
        close();
        return;
    case EntryRules::Outcome::Refused:
        // After a refusal only a new document has its date reset to today and its box checked; an
        // edit keeps what was typed.
        readyForNext(m_rules.level() == Level::Document && !m_rules.isRename());
        return;
    case EntryRules::Outcome::Stored:
        break;
    }
    // The owner window's key is set only here, after a successful add.
    m_result.saved = true;
    if (m_rules.keyAfterStoring()) {
        m_result.newNodeKey = EntryRules::nodeKey(record);
        m_result.newNode = record;
    }
    // A rename or document edit closes with the updated entry, while an add keeps the new record
    // and may stay open for another.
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
    // The window closes unless the AddMoreData setting allows the question and the answer is Yes;
    // on Yes it stays open with the own name selected, and a document window also resets its date
    // and box.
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
    // Each Edit menu action works on whichever widget has focus.
    edit_menu::copyFrom(focusWidget());
}

void EntryWindow::mnuCut_Click()
{
    edit_menu::cutFrom(focusWidget());
}

void EntryWindow::mnuPaste_Click()
{
    edit_menu::pasteInto(focusWidget());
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
    // The chosen file is linked on a copy, so an unreadable file or an over-long path leaves
    // m_link as it was; m_link is replaced only once both checks pass.
    RecordData chosen = m_link;
    if (!linkFileTo(chosen, dialog.FileName)) {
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
    // After clearing, showLink blanks the path and disables Remove Link.
    clearLink(m_link);
    showLink();
}

void EntryWindow::showLink()
{
    // The path is shown only while a link is set, and the cursor is moved to position 0 so a long
    // path shows its beginning.
    m_linkPath->setText(m_link.Link.HadDocumentLink ? m_link.Document_Link : QString());
    m_linkPath->setCursorPosition(0);
    m_removeLink->setEnabled(m_link.Link.HadDocumentLink);
}

} // namespace dossaro
