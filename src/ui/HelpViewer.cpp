/*
 * Runs the program's single help window and the browser that shows its pages. Each static entry
 * point opens the help file's index through openIndex; on a missing file, topic or page it reports
 * and stops. Otherwise it gets the one window from viewerFor, loads the page and brings the window
 * up through present. HelpPageBrowser reads local files itself and only when the filter HelpViewer
 * installs, the index's isReadableFile, accepts them; openLink applies the same test to clicked
 * links before navigating. present and eventFilter together move the window under whatever modal
 * window is up and back out when that one hides.
 */
#include "ui/HelpViewer.h"
#include "ui_HelpViewer.h"

#include "core/AppInfo.h"
#include "core/MessageService.h"
#include "core/ProgramFolder.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>

#include <optional>

namespace dossaro {

namespace {

// Guarded pointer: it clears itself when the window, deleted on close, is destroyed, so the next
// request builds a new window.
QPointer<HelpViewer> s_viewer;

void reportMissing(const QString& text)
{
    showMessage(appTitle(), text, MessageIcon::Warning);
}

QString shownPath(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// The index of an existing help file, or nothing after telling the user.
std::optional<HelpIndex> openIndex(const QString& helpFilePath)
{
    // Whatever makes isValid false is reported to the user as the file not being found.
    HelpIndex index(helpFilePath);
    if (!index.isValid()) {
        reportMissing(QStringLiteral("The help file ") + shownPath(helpFilePath) + QStringLiteral(" was not found."));
        return std::nullopt;
    }
    return index;
}

} // namespace

QVariant HelpPageBrowser::loadResource(int type, const QUrl& name)
{
    const QUrl url = name.isRelative() ? m_base.resolved(name) : name;
    if (!url.isLocalFile()) {
        return QTextBrowser::loadResource(type, name);
    }
    // Read here, from the very file that was checked.
    const QString path = url.toLocalFile();
    // With no filter set nothing local is read; a refused or unopenable file yields an empty
    // QVariant.
    if (!m_readable || !m_readable(path)) {
        return {};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll();
}

void HelpPageBrowser::doSetSource(const QUrl& url, QTextDocument::ResourceType type)
{
    // Set before the base class loads the page, since that load comes back through loadResource
    // and resolves against m_base.
    m_base = url.isRelative() ? m_base.resolved(url) : url;
    QTextBrowser::doSetSource(url, type);
}

HelpViewer::HelpViewer(const HelpIndex& index) : m_ui(std::make_unique<Ui::frmHelp>()), m_index(index)
{
    m_ui->setupUi(this);
    // Deleted on close, which also clears s_viewer.
    setAttribute(Qt::WA_DeleteOnClose);
    m_ui->splHelp->setStretchFactor(1, 1);
    m_ui->splHelp->setSizes({260, 640});
    showSearchPane(false);

    HelpPageBrowser* page = m_ui->txtPage;
    // The lambda reads m_index on each call, so setHelpIndex changes what may be read without
    // installing the filter again.
    page->setFileFilter([this](const QString& path) { return m_index.isReadableFile(path); });
    connect(page, &QTextBrowser::anchorClicked, this, &HelpViewer::openLink);
    connect(page, &QTextBrowser::backwardAvailable, m_ui->cmdBack, &QWidget::setEnabled);
    connect(page, &QTextBrowser::forwardAvailable, m_ui->cmdForward, &QWidget::setEnabled);
    connect(page, &QTextBrowser::sourceChanged, this, &HelpViewer::updateCaption);
    connect(m_ui->cmdBack, &QPushButton::clicked, page, &QTextBrowser::backward);
    connect(m_ui->cmdForward, &QPushButton::clicked, page, &QTextBrowser::forward);
    connect(m_ui->cmdContents, &QPushButton::clicked, this, [this] { showPage(m_index.contentsUrl()); });
    connect(m_ui->cmdSearch, &QPushButton::clicked, this, [this] { showSearchPane(!isSearchShown()); });
    connect(m_ui->txtKeyword, &QLineEdit::textChanged, this, &HelpViewer::fillKeywords);
    connect(m_ui->txtKeyword, &QLineEdit::returnPressed, this, &HelpViewer::openSelectedKeyword);
    connect(m_ui->lstKeywords, &QListWidget::itemActivated, this, &HelpViewer::openSelectedKeyword);
    connect(m_ui->cmdDisplay, &QPushButton::clicked, this, &HelpViewer::openSelectedKeyword);
    // Arrow and page keys typed in the keyword box are passed on to the list in eventFilter.
    m_ui->txtKeyword->installEventFilter(this);

    // Lists every keyword matching the empty text and sets the caption before any page is loaded.
    fillKeywords({});
    updateCaption();
}

HelpViewer::~HelpViewer() = default;

QString HelpViewer::programHelpFilePath()
{
    return programFilePath(QStringLiteral("dossaro.hlp"));
}

HelpViewer* HelpViewer::current()
{
    return s_viewer.data();
}

QTextBrowser* HelpViewer::browser() const
{
    return m_ui->txtPage;
}

bool HelpViewer::isSearchShown() const
{
    return !m_ui->fraSearch->isHidden();
}

HelpViewer* HelpViewer::viewerFor(const HelpIndex& index)
{
    // Creates the window only when none exists; otherwise the existing one takes the new index.
    if (!s_viewer) {
        s_viewer = new HelpViewer(index);
    } else {
        s_viewer->setHelpIndex(index);
    }
    return s_viewer.data();
}

bool HelpViewer::showTopic(const QString& helpFilePath, int topic)
{
    const auto index = openIndex(helpFilePath);
    if (!index) {
        return false;
    }
    const QUrl url = index->topicUrl(topic);
    if (url.isEmpty()) {
        reportMissing(QStringLiteral("Help topic ") + QString::number(topic) +
                      QStringLiteral(" was not found in the help file ") + shownPath(helpFilePath) + QLatin1Char('.'));
        return false;
    }
    HelpViewer* viewer = viewerFor(*index);
    viewer->showPage(url);
    viewer->present();
    return true;
}

bool HelpViewer::showContents(const QString& helpFilePath)
{
    const auto index = openIndex(helpFilePath);
    if (!index) {
        return false;
    }
    HelpViewer* viewer = viewerFor(*index);
    viewer->showPage(index->contentsUrl());
    viewer->present();
    return true;
}

bool HelpViewer::showSearch(const QString& helpFilePath)
{
    const auto index = openIndex(helpFilePath);
    if (!index) {
        return false;
    }
    HelpViewer* viewer = viewerFor(*index);
    // A page is loaded only when the window shows none, so opening search over a shown page keeps
    // that page.
    if (viewer->browser()->source().isEmpty()) {
        viewer->showPage(index->contentsUrl());
    }
    viewer->showSearchPane(true);
    viewer->present();
    viewer->m_ui->txtKeyword->setFocus();
    viewer->m_ui->txtKeyword->selectAll();
    return true;
}

bool HelpViewer::showHelpOnHelp(const QString& helpFilePath)
{
    const auto index = openIndex(helpFilePath);
    if (!index) {
        return false;
    }
    const QUrl url = index->usingHelpUrl();
    if (url.isEmpty()) {
        reportMissing(QStringLiteral("The page on using help was not found in the help file ") +
                      shownPath(helpFilePath) + QLatin1Char('.'));
        return false;
    }
    HelpViewer* viewer = viewerFor(*index);
    viewer->showPage(url);
    viewer->present();
    return true;
}

void HelpViewer::quitAll()
{
    // Every top-level help window is closed, not only the one in s_viewer; each deletes itself on
    // close.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (auto* viewer = qobject_cast<HelpViewer*>(window)) {
            viewer->close();
        }
    }
}

void HelpViewer::setHelpIndex(const HelpIndex& index)
{
    // Compared as file infos rather than as texts, so only a change of file clears the history.
    const bool otherFile = QFileInfo(index.helpFilePath()) != QFileInfo(m_index.helpFilePath());
    m_index = index;
    if (otherFile) {
        // Back and forward would lead into the other file.
        m_ui->txtPage->clearHistory();
        m_ui->txtPage->setSource(QUrl());
    }
    // The keyword list is rebuilt from the new index with whatever is already typed.
    fillKeywords(m_ui->txtKeyword->text());
}

void HelpViewer::present()
{
    // Reparented before showing so a modal window opened since the last request does not block the
    // help window.
    followModalWindow();
    if (isMinimized()) {
        showNormal();
    }
    show();
    raise();
    activateWindow();
}

// A window opened while a modal window is up would be blocked by it: the help window then becomes a
// window of the modal one, and goes back to being on its own when that one is hidden.
void HelpViewer::followModalWindow()
{
    QWidget* modal = QApplication::activeModalWidget();
    // Nothing to do when already under the active modal window, or when none is up and there is no
    // parent.
    if (modal == this || modal == parentWidget()) {
        return;
    }
    if (parentWidget()) {
        parentWidget()->removeEventFilter(this);
    }
    // setParent hides a widget, so visibility and geometry are taken first and restored after.
    const bool wasVisible = isVisible();
    const QRect frame = geometry();
    // Qt::Window keeps it a separate window; with modal null this makes it top-level again.
    setParent(modal, windowFlags() | Qt::Window);
    if (modal) {
        modal->installEventFilter(this);
    }
    if (wasVisible) {
        setGeometry(frame);
        show();
    }
}

bool HelpViewer::eventFilter(QObject* watched, QEvent* event)
{
    // The parent is watched only once followModalWindow has installed this filter on it.
    if (watched == parentWidget() && event->type() == QEvent::Hide) {
        // Leave before the modal window can be destroyed, which would take this window with it.
        parentWidget()->removeEventFilter(this);
        const QRect frame = geometry();
        setParent(nullptr, windowFlags() | Qt::Window);
        setGeometry(frame);
        show();
        // False lets the modal window go on with its own hide.
        return false;
    }
    if (watched == m_ui->txtKeyword && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
            // The list moves its current row; true keeps the key from the line edit.
            QApplication::sendEvent(m_ui->lstKeywords, event);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void HelpViewer::showPage(const QUrl& url)
{
    // Empty URLs are ignored, so a missing contents page leaves the current page shown.
    if (!url.isEmpty()) {
        m_ui->txtPage->setSource(url);
    }
}

void HelpViewer::showSearchPane(bool on)
{
    m_ui->fraSearch->setVisible(on);
    m_ui->cmdSearch->setText(on ? QStringLiteral("Hide &Search") : QStringLiteral("&Search"));
    if (on) {
        m_ui->txtKeyword->setFocus();
    }
}

void HelpViewer::openLink(const QUrl& link)
{
    // Links resolve against the shown page; anything that is not a local file goes to the
    // desktop's URL handler.
    const QUrl url = m_ui->txtPage->source().resolved(link);
    if (!url.isLocalFile()) {
        QDesktopServices::openUrl(url);
        return;
    }
    // A local link the index does not accept is reported and not followed.
    if (!m_index.isReadableFile(url.toLocalFile())) {
        reportMissing(QStringLiteral("The help page ") + shownPath(url.toLocalFile()) +
                      QStringLiteral(" was not found."));
        return;
    }
    m_ui->txtPage->setSource(url);
}

void HelpViewer::fillKeywords(const QString& typed)
{
    QListWidget* list = m_ui->lstKeywords;
    list->clear();
    // Each item keeps its target under Qt::UserRole for openSelectedKeyword.
    for (const HelpKeyword& entry : m_index.matching(typed)) {
        auto* item = new QListWidgetItem(entry.keyword, list);
        item->setData(Qt::UserRole, entry.target);
    }
    // The first match becomes current so Return opens it; Display is disabled when nothing
    // matches.
    if (list->count() > 0) {
        list->setCurrentRow(0);
    }
    m_ui->cmdDisplay->setEnabled(list->count() > 0);
}

void HelpViewer::openSelectedKeyword()
{
    const QListWidgetItem* item = m_ui->lstKeywords->currentItem();
    if (!item) {
        return;
    }
    const QString target = item->data(Qt::UserRole).toString();
    // An empty URL from urlOf is reported as a missing page instead of being shown.
    const QUrl url = m_index.urlOf(target);
    if (url.isEmpty()) {
        reportMissing(QStringLiteral("The help page ") + target + QStringLiteral(" was not found in the help file ") +
                      shownPath(m_index.helpFilePath()) + QLatin1Char('.'));
        return;
    }
    showPage(url);
}

void HelpViewer::updateCaption()
{
    // Example: a page titled "Index" gives the program title followed by " Help - Index"; an
    // untitled page gives just the program title and " Help".
    const QString title = m_ui->txtPage->documentTitle();
    setWindowTitle(appTitle() + QStringLiteral(" Help") +
                   (title.isEmpty() ? QString() : QStringLiteral(" - ") + title));
}

} // namespace dossaro
